#include "search/dir_listing.h"

#include <sys/stat.h>

DirListing ReadDirListing(int dir_fd, const Drive* root_of) {
  DirListing l;
  l.readable = ReadDosDir(dir_fd, root_of, l.entries);
  return l;
}

OpenedDir ReadOpenedDir(int fd, const Drive* root_of) {
  OpenedDir d;
  d.fd = fd;
  if (fd < 0) return d;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    d.dev = st.st_dev;
    d.ino = st.st_ino;
  }
  d.listing = ReadDirListing(fd, root_of);
  return d;
}
