// Giving the terminal to someone else and taking it back: a child program
// started from a view, and the shell while the program is stopped
// (Ctrl-Z). Whoever gets it gets it as the shell left it: main screen,
// default colours, the cursor shown in the terminal's own shape,
// bracketed paste off.
#pragma once

// A child program gets the terminal: the page brought up to date, the
// alternate screen left, the first show_rows rows of the page written as
// lines on the main screen, the cursor shown in the terminal's own shape.
// Until TakeTerminalFromChild the signal handlers leave the terminal to
// the child; taking it again enters the alternate screen afresh, so the
// next flush draws the whole view.
void HandTerminalToChild(int show_rows);
void TakeTerminalFromChild();

// For the signal handlers: give the terminal back before a stop and take
// it again after.
void SuspendTerminal();
void ResumeTerminal();
