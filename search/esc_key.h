// The keyboard while the run searches: between directories, after a file
// action and between the reads of the content search.
#pragma once

// Takes one waiting key, if any: Esc sets RunState.Abort, which ends the
// run; anything else is dropped, an extended key with its scan code. The
// keys come from the terminal: when standard input is no terminal, it is
// not read here and its keys stay for the prompts.
void TakeWaitingKey();
