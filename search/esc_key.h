// The keyboard while the run searches: between directories, after a file
// action and between the reads of the content search.
#pragma once

// Takes one waiting key, if any: Esc sets RunState.Abort, which ends the
// run; anything else is dropped, an extended key with its scan code. When
// standard input is no terminal, only an Esc is taken; any other key stays
// for the next prompt.
void TakeWaitingKey();
