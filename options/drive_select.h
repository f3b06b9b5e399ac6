// Which drives a run searches.
//
// The option texts IncludeDrives and ExcludeDrives of the settings become
// the list of drive letters the run walks one after the other. Drives are
// always taken in alphabetical order; A: and B: only when named.
#pragma once

#include "support/text.h"

// The drive letters of the run, upper case, alphabetical, each once.
extern Str DriveList;

void StartDriveSelect();

// Empties both texts and fills them with the existing drives C: to Z:: the
// network drives go to net, the local and CD-ROM drives to local.
void SplitDrivesByKind(Str& net, Str& local);

// Fills DriveList from IncludeDrives and ExcludeDrives and returns its
// display form: each letter followed by ": " ("C: D: ").
Str BuildDriveList();
