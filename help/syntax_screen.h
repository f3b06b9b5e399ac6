// The syntax screen: two lines for a call that gives nothing to search.
#pragma once

#include "support/run_end.h"

// Writes the syntax lines; the run ends there with exit code 0.
RunEnd ShowSyntax();
