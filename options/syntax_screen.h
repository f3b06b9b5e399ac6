// The syntax screen: two lines for a call that gives nothing to search.
#pragma once

// Writes the syntax lines and ends the program with exit code 0.
[[noreturn]] void ShowSyntax();
