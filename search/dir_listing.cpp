/*
 * Wraps the DOS directory readers so that the entries and the name block they borrow from are
 * returned together.
 */
#include "search/dir_listing.h"

#include <sys/stat.h>

DirListing ReadDirListing(int dir_fd, const Drive* root_of) {
  DirListing l;
  l.readable = ReadDosDir(dir_fd, root_of, l.entries, &l.long_names);
  return l;
}

DirListing ReadNewDirListing(int dir_fd, const struct stat& dir_st,
                             const Drive* root_of) {
  DirListing l;
  l.readable =
      ReadNewDosDir(dir_fd, dir_st, root_of, l.entries, &l.long_names);
  return l;
}

OpenedDir ReadOpenedDir(int fd, const struct stat& st, const Drive* root_of) {
  OpenedDir d;
  d.fd = fd;
  // With fd negative, st is never read: dev and ino stay 0, readable false.
  if (fd < 0) return d;
  d.dev = st.st_dev;
  d.ino = st.st_ino;
  d.listing = ReadNewDirListing(fd, st, root_of);
  return d;
}
