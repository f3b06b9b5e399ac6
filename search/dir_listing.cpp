#include "search/dir_listing.h"

DirListing ReadDirListing(int dir_fd, const Drive* root_of) {
  DirListing l;
  l.readable = ReadDosDir(dir_fd, root_of, l.entries);
  return l;
}

DirListing ReadNewDirListing(int dir_fd, const struct stat& dir_st,
                             const Drive* root_of) {
  DirListing l;
  l.readable = ReadNewDosDir(dir_fd, dir_st, root_of, l.entries);
  return l;
}
