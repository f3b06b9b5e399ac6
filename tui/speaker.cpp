#include "tui/speaker.h"

#include "tui/terminal_output.h"

void Tone(int, int) { TerminalBell(); }
