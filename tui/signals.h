// The signals that end, stop or resize the program.
//
// Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, a broken pipe, SIGUSR1, SIGUSR2 and the
// timer and CPU-limit signals end the program as they end every Linux tool: the exit hooks run (the terminal put back, the
// page's last rows written where the output is no terminal, the scratch
// directory removed), then the signal is raised again with its default
// action, so the shell sees how the program ended. Ctrl-Z gives the
// terminal back (output and keyboard modes) before the stop and takes it
// again after it, also where the program is not in the shell's job of its
// own (started from a script); a resize is noted for the next flush. A
// signal that was ignored when the program started stays ignored, as nohup
// asks. SIGXFSZ is ignored: a file beyond the size limit is a write error.
#pragma once

void StartSignals();
