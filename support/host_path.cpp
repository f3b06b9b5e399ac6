/*
 * Joins by text alone; the file system is not consulted.
 */
#include "support/host_path.h"

std::string JoinHost(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}
