// A text as one word for the POSIX shell: in single quotes, a single quote
// in it closed, escaped and opened again. What the program writes into a
// shell script never becomes shell code of its own.
#pragma once

#include <string>
#include <string_view>

std::string ShellQuote(std::string_view text);
