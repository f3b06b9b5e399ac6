/*
 * Sends a printout to the device or file of ZEK_LPT1 or, when that is unset or empty, to lpr. The
 * choice is made anew on each call, so nothing is kept between printouts. Either way a failure
 * leaves a German reason in why, which PrinterErrorLine wraps into the message that PrinterError
 * writes before ending the program.
 */
#include "support/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "support/child_process.h"
#include "support/exit_hooks.h"
#include "support/program_args.h"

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
    default:
      return "Schreibfehler";
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write took nothing and is repeated; a short one goes on from done, 10 of 30
    // bytes leaving 20.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// The device or file of ZEK_LPT1, appended to.
bool PrintToDevice(const std::string& path, const std::string& cp437,
                   std::string& why) {
  int fd = open(path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  bool ok = fd >= 0 && WriteAll(fd, cp437);
  // Saved before close, which may overwrite errno and with it the reason for a failed open or
  // write.
  int err = errno;
  // A failed close counts only when the writing went well, so the first error is the one reported.
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) why = "ZEK_LPT1=" + path + ": " + Reason(err);
  return ok;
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
  ChildResult r = RunChild(call);
  if (!r.Ran())
    why = lpr + " nicht startbar";
  else if (r.exit_code != 0)
    why = "lpr endete mit Code " + std::to_string(r.exit_code);
  else if (r.input_error != 0)
    why = "lpr hat den Ausdruck nicht angenommen";
  return r.Succeeded();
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

std::string PrinterErrorLine(const std::string& why) {
  return "Fehler : Der Drucker ist nicht erreichbar (" + why + ").";
}

void PrinterError(const std::string& why) {
  // The hooks run before the line is written; FailProgram runs the same list again but finds them
  // already taken off.
  RunExitHooks();
  std::string line = PrinterErrorLine(why) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  FailProgram(kPrinterNotReady);
}
