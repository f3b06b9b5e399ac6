// Around every wait for a key. When standard output is not a terminal but
// standard input is, the page's current row (the prompt) is shown on the
// terminal during the wait and cleared after it, so the user sees what is
// asked while the pipe gets only the lines.
#pragma once

void BeginKeyWait();
void EndKeyWait();
