// The files the run itself writes while it walks (its output file, the
// selector list, standard output and error) and its scratch directory.
// They may lie inside the walked tree and change as the run goes on, so
// whatever is read ahead of the walk leaves them to the main thread, which
// examines them as they stand when it gets there.
#pragma once

#include <sys/types.h>

// Notes them; at the start of a walk, before any worker runs.
void NoteOwnFiles();

bool IsOwnFile(dev_t dev, ino_t ino);
bool IsScratchDir(dev_t dev, ino_t ino);
