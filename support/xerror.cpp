/*
 * Turns a fatal error into one line of text and an exit code, then ends the program. A unit error
 * is built as a CP437 Str and goes to the registered writer, or as UTF-8 to standard error when
 * there is none. A file or directory error is built as a std::string, its name filtered, and
 * either goes to standard error or is handed back in a RunEnd. Whatever goes to standard error
 * from here waits until the exit hooks have run, and FailProgram comes last. The registered writer
 * is the only state kept between calls.
 */
#include "support/xerror.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/exit_hooks.h"

namespace {

// Indexed by unit number; the numbers without a unit of their own are empty.
constexpr std::string_view kUnitPrefix[] = {
    "",           "xConvert : ", "xdBase : ", "xDos : ",   "xList : ",
    "xMenu : ",   "xPrinter : ", "xScr : ",   "xSort : ",  "xWin : ",
    "xLog : ",    "xPass : ",    "xSBox : ",  "xView : ",  "xEvent : ",
    "",           "xText : ",
};
// Counted from the table, so an entry added at its end widens what UnitPrefix accepts; 17 entries
// give the numbers 0 to 16.
constexpr int kUnitCount = sizeof(kUnitPrefix) / sizeof(kUnitPrefix[0]);

ErrorLineWriter error_line_writer = nullptr;

// Called once the exit hooks have put the terminal back, so the line is not
// drawn over or wiped by them.
void WriteToStderr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// The range is checked before the lookup, so -1 and 17 give the same empty text as the gap at 15.
Str UnitPrefix(int unit) {
  if (unit < 0 || unit >= kUnitCount) return Str();
  return Str::FromBytes(kUnitPrefix[unit]);
}

}  // namespace

Str UnitErrorLine(int unit, const Str& message) {
  Str t = UnitPrefix(unit) + message;
  return Str("ERROR in Unit ") + t;
}

void SetErrorLineWriter(ErrorLineWriter writer) { error_line_writer = writer; }

ErrorLineWriter CurrentErrorLineWriter() { return error_line_writer; }

void XError(int unit, const Str& message) {
  Str line = UnitErrorLine(unit, message);
  // The writer needs the screen as it stands, so no hook runs on this branch before it; that is
  // left to FailProgram.
  if (error_line_writer) {
    error_line_writer(line);
  } else {
    RunExitHooks();
    WriteToStderr(Cp437ToUtf8(line.view()) + "\n");
  }
  FailProgram(1);
}

int DosErrorFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    default:
      // EIO and ENOSPC end here: with kDosWriteError as fallback, a full disk gives 101.
      return fallback;
  }
}

namespace {

// The length of the UTF-8 character at s[i] (2 to 4 bytes, no overlong
// form, no surrogate, at most U+10FFFF), 0 when none begins there.
std::size_t Utf8CharLength(std::string_view s, std::size_t i) {
  // Past the end this yields 0, which is no continuation byte, so a character cut off by the end
  // fails cont without a length check.
  auto byte = [&](std::size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  auto cont = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  unsigned b0 = byte(0), b1 = byte(1);
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // E0 before a byte under A0 would encode less than U+0800, which fits two bytes; ED before A0
    // or more gives the surrogates from U+D800.
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // F0 before a byte under 90h stays below U+10000, and F4 before 90h or more passes U+10FFFF.
    if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string SafeHostText(std::string_view host) {
  std::string out;
  // No branch writes more bytes than it reads, so the input's size is enough.
  out.reserve(host.size());
  for (std::size_t i = 0; i < host.size();) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    std::size_t len = c >= 0x80 ? Utf8CharLength(host, i) : 1;
    // C2 80 to C2 9F encode U+0080 to U+009F, while C2 A0 passes. A len of 2 already proves that
    // host[i + 1] exists.
    bool c1 = len == 2 && c == 0xC2 &&
              static_cast<unsigned char>(host[i + 1]) < 0xA0;
    if (len == 0) {
      // A byte that is no UTF-8: kept unless the terminal may read it as a
      // C1 control.
      out += c <= 0x9F ? '?' : static_cast<char>(c);
      // Only one byte is used up, so the next is judged by itself: in a cut E2 80 the E2 stays and
      // the 80 becomes "?".
      ++i;
    } else if (c < 0x20 || c == 0x7F || c1) {
      out += '?';
      i += len;
    } else {
      out.append(host.substr(i, len));
      i += len;
    }
  }
  return out;
}

namespace {

// "Fehler bei ", the kind ("Datei", "Verzeichnis"), the name, the message
// of dos_code and the code.
std::string ErrorLineAbout(std::string_view kind, std::string_view host_name,
                           int dos_code) {
  Str what;
  switch (dos_code) {
    case kDosFileNotFound: what = "Datei nicht gefunden"; break;
    case kDosPathNotFound: what = "Pfad nicht gefunden"; break;
    case kDosTooManyFiles: what = "zu viele offene Dateien"; break;
    case kDosAccessDenied: what = "Zugriff verweigert"; break;
    case kDosReadError: what = "Lesefehler"; break;
    case kDosWriteError: what = "Schreibfehler"; break;
    default: what = "Ein-/Ausgabefehler"; break;
  }
  std::string line = "Fehler bei ";
  line += kind;
  line += ' ';
  line += SafeHostText(host_name);
  line += ": " + Cp437ToUtf8(what.view());
  line += " (Code " + std::to_string(dos_code) + ")";
  return line;
}

[[noreturn]] void FailWithLine(const std::string& line, int dos_code) {
  RunExitHooks();
  WriteToStderr(line + "\n");
  FailProgram(dos_code);
}

}  // namespace

std::string IoErrorLine(std::string_view host_name, int dos_code) {
  return ErrorLineAbout("Datei", host_name, dos_code);
}

std::string DirErrorLine(std::string_view dir_name, int dos_code) {
  return ErrorLineAbout("Verzeichnis", dir_name, dos_code);
}

void IoError(std::string_view host_name, int dos_code) {
  FailWithLine(IoErrorLine(host_name, dos_code), dos_code);
}

// Runs no hook and writes nothing; the message has no line end, which FailWithLine would have
// added.
RunEnd IoErrorEnd(std::string_view host_name, int dos_code) {
  return {.due = true,
          .exit_code = dos_code,
          .message = IoErrorLine(host_name, dos_code)};
}

void DirError(std::string_view dir_name, int dos_code) {
  FailWithLine(DirErrorLine(dir_name, dos_code), dos_code);
}
