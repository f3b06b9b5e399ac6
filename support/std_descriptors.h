// Standard input, output and error, whatever the caller left of them.
//
// A program started with standard output closed would hand descriptor 1 to
// the first file it opens, and the screen text would go into that file (a
// file list with the title and the summary inside it). So before anything
// is opened, each of the descriptors 0, 1 and 2 that is closed is opened on
// /dev/null.
#pragma once

// Opens the closed standard descriptors on /dev/null. False when one of
// them cannot be opened (the caller ends the program).
bool OpenStandardDescriptors();
