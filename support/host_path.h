// Host paths: joining a directory and a name.
#pragma once

#include <string>
#include <string_view>

// dir, a "/" unless dir ends in one already, and name.
std::string JoinHost(std::string_view dir, std::string_view name);
