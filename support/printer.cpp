#include "support/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/child_process.h"
#include "support/exit_hooks.h"
#include "support/program_args.h"
#include "support/write_all.h"

namespace {

std::string Reason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "nicht vorhanden";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Zugriff verweigert";
    case ENOSPC:
      return "kein Platz";
    case ENXIO:  // a FIFO nobody reads, a device not connected
      return "nicht erreichbar";
    default:
      return "Schreibfehler";
  }
}

// Opens the device or file of ZEK_LPT1 for appending. The open does not
// wait: a FIFO without a reader would block it for ever (ENXIO instead).
// The writes do wait, so a slow reader or device gets every byte.
int OpenPrinterFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY |
                                  O_NONBLOCK | O_CLOEXEC,
                0666);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The device or file of ZEK_LPT1, appended to.
bool PrintToDevice(const std::string& path, const std::string& cp437,
                   std::string& why) {
  int fd = OpenPrinterFile(path);
  bool ok = fd >= 0 && WriteAll(fd, cp437.data(), cp437.size());
  int err = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) why = "ZEK_LPT1=" + path + ": " + Reason(err);
  return ok;
}

// The text broken into rows of at most width characters, at blanks; a
// word longer than a row keeps its own row.
std::vector<std::string> RowsAtBlanks(const std::string& utf8, int width) {
  std::vector<std::string> rows;
  std::string row;
  int row_chars = 0;
  std::istringstream words(utf8);
  std::string word;
  while (words >> word) {
    int chars = 0;
    for (unsigned char c : word) chars += (c & 0xC0) != 0x80;
    if (row_chars > 0 && row_chars + 1 + chars > width) {
      rows.push_back(row);
      row.clear();
      row_chars = 0;
    }
    if (row_chars > 0) {
      row += ' ';
      ++row_chars;
    }
    row += word;
    row_chars += chars;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// The spooler: lpr with the printout on its standard input. It has
// nothing to say on success; what it says on failure goes where the
// program's errors go.
bool PrintToSpooler(const std::string& lpr, const std::string& cp437,
                    std::string& why) {
  std::string text = WordToUtf8(cp437);
  ChildCall call;
  call.program = lpr;
  call.args = {"lpr"};
  call.input = &text;
  call.out_fd = kChildNullDevice;
  call.interrupt_ends_child = true;
  ChildResult r = RunChild(call);
  if (r.interrupted)
    why = "Druck mit Strg+C abgebrochen";
  else if (!r.Ran())
    why = lpr + " nicht startbar";
  else if (r.exit_code != 0)
    why = "lpr endete mit Code " + std::to_string(r.exit_code);
  else if (r.input_error != 0)
    why = "lpr hat den Ausdruck nicht angenommen";
  return r.Succeeded() && !r.interrupted;
}

}  // namespace

bool PrintOnLpt1(const std::string& cp437, std::string& why) {
  why.clear();
  const char* device = std::getenv("ZEK_LPT1");
  if (device && *device) return PrintToDevice(device, cp437, why);
  std::string lpr = FindOnPath("lpr");
  if (!lpr.empty()) return PrintToSpooler(lpr, cp437, why);
  why = "ZEK_LPT1 nicht gesetzt, kein lpr im PATH";
  return false;
}

std::string PrinterErrorLines(const std::string& why) {
  std::string text = "Fehler : Der Drucker ist nicht erreichbar.\n";
  for (const std::string& row : RowsAtBlanks(why, 80)) text += row + "\n";
  return text;
}

RunEnd PrinterErrorEnd(const std::string& why) {
  std::string lines = PrinterErrorLines(why);
  lines.pop_back();
  return {.due = true, .exit_code = kPrinterNotReady, .message = lines};
}
