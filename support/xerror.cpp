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
constexpr int kUnitCount = sizeof(kUnitPrefix) / sizeof(kUnitPrefix[0]);

ErrorLineWriter error_line_writer = nullptr;

// Called once the exit hooks have put the terminal back, so the line is not
// drawn over or wiped by them.
void WriteToStderr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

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
      return fallback;
  }
}

std::string IoErrorLine(std::string_view host_name, int dos_code) {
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
  std::string line = "Fehler bei Datei ";
  line += host_name;
  line += ": " + Cp437ToUtf8(what.view());
  line += " (Code " + std::to_string(dos_code) + ")";
  return line;
}

void IoError(std::string_view host_name, int dos_code) {
  RunExitHooks();
  WriteToStderr(IoErrorLine(host_name, dos_code) + "\n");
  FailProgram(dos_code);
}
