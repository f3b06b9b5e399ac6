#include "support/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "support/dos_names.h"
#include "support/dos_time.h"
#include "support/worker_pool.h"

bool IsReadOnly(const struct stat& st) {
  return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR);
}

namespace {

// A directory of at least kSplitLeast entries shares its status calls with
// the idle workers, kStatPiece entries at a time: below that, waking them
// costs more than they save.
constexpr std::size_t kSplitLeast = 4096;
constexpr std::size_t kStatPiece = 1024;

// The DOS attribute byte of a host entry (lstat data).
uint8_t AttrOf(const struct stat& st, std::string_view host_name) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= kAttrDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= kAttrArchive;
  else
    attr |= kAttrSystem;
  if (IsReadOnly(st)) attr |= kAttrReadOnly;
  if (host_name.starts_with('.')) attr |= kAttrHidden;
  return attr;
}

// The label entry of a drive that has one, dated time.
void MakeLabelEntry(const Drive& drive, uint32_t time, DosEntry& entry) {
  entry = DosEntry();
  entry.attr = kAttrLabel;
  entry.time = time;
  entry.name = drive.label;
  if (entry.name.size() > 8) entry.name.Insert(8, ".");
}

}  // namespace

bool LabelEntry(const Drive& drive, int root_fd, DosEntry& entry) {
  if (drive.label.empty()) return false;
  struct stat st;
  int rc = root_fd >= 0 ? fstat(root_fd, &st)
                        : stat(drive.host_dir.c_str(), &st);
  MakeLabelEntry(drive, rc == 0 ? DosTimeFromUnix(st.st_mtime) : 0, entry);
  return true;
}

bool ReadDosDir(int dir_fd, const Drive* root_of, std::vector<DosEntry>& out) {
  out.clear();
  struct stat dir_st;
  if (fstat(dir_fd, &dir_st) != 0 || lseek(dir_fd, 0, SEEK_SET) < 0)
    return false;
  return ReadNewDosDir(dir_fd, dir_st, root_of, out);
}

namespace {

// The names of a directory packed into blocks, each name ended by a zero
// byte and never split between blocks: a directory of many thousand
// entries costs a few bytes per name instead of a string each, and the
// blocks already copied into the listing are given back while the rest is
// copied, so the names are never held twice.
struct PackedNames {
  static constexpr int kBlockBits = 16;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;
  std::vector<std::string> blocks;
  // Where each name starts: its block's number, then its offset there.
  std::vector<uint32_t> starts;
  std::size_t dropped = 0;  // the blocks given back, from the first

  std::size_t size() const { return starts.size(); }
  static uint32_t BlockOf(uint32_t start) { return start >> kBlockBits; }
  std::string_view operator[](std::size_t i) const {
    uint32_t block = BlockOf(starts[i]);
    const std::string& bytes = blocks[block];
    std::size_t begin = starts[i] & (kBlockBytes - 1);
    std::size_t end = i + 1 < starts.size() && BlockOf(starts[i + 1]) == block
                          ? (starts[i + 1] & (kBlockBytes - 1)) - 1
                          : bytes.size() - 1;
    return std::string_view(bytes).substr(begin, end - begin);
  }
  void Add(std::string_view name) {
    if (blocks.empty() || blocks.back().size() + name.size() + 1 > kBlockBytes)
      blocks.emplace_back().reserve(kBlockBytes);
    std::string& bytes = blocks.back();
    starts.push_back(static_cast<uint32_t>((blocks.size() - 1) << kBlockBits |
                                           bytes.size()));
    bytes.append(name).push_back('\0');
  }
  // Gives back the blocks that only names before name i are in.
  void DropBefore(std::size_t i) {
    std::size_t end = i < starts.size() ? BlockOf(starts[i]) : blocks.size();
    for (; dropped < end; ++dropped) std::string().swap(blocks[dropped]);
  }
};

bool ReadPackedNames(int dir_fd, PackedNames& names) {
  return ForEachHostName(dir_fd, [&](std::string_view name) {
    names.Add(name);
  });
}

// The DOS names of the names, in their order. Names are mapped over every
// name read, before any entry is dropped, so a path resolved through the
// same names gets the same aliases.
std::vector<Text<12>> DosNamesOf(const PackedNames& hosts) {
  std::vector<std::string_view> views(hosts.size());
  for (std::size_t i = 0; i < views.size(); ++i) views[i] = hosts[i];
  return MapDosNames(views);
}

// Sorts the entries into the byte order of their DOS names, which are
// distinct: that of their first twelve bytes, zero-padded, read as
// big-endian numbers. The keys are sorted, then the entries moved once.
void SortByDosName(DosEntry* e, std::size_t n) {
  struct SortKey {
    uint64_t high;
    uint32_t low, index;
  };
  std::vector<SortKey> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t bytes[12] = {};
    std::memcpy(bytes, e[i].name.data(), e[i].name.size());
    SortKey& k = order[i];
    k.high = 0;
    k.low = 0;
    for (int j = 0; j < 8; ++j) k.high = k.high << 8 | bytes[j];
    for (int j = 8; j < 12; ++j) k.low = k.low << 8 | bytes[j];
    k.index = static_cast<uint32_t>(i);
  }
  std::sort(order.begin(), order.end(), [](const SortKey& a, const SortKey& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  // Entry i goes where its key went: each cycle of the permutation is
  // followed once, with one entry held aside.
  constexpr uint32_t kPlaced = UINT32_MAX;
  for (std::size_t i = 0; i < n; ++i) {
    if (order[i].index == kPlaced) continue;
    DosEntry held = std::move(e[i]);
    std::size_t j = i;
    for (;;) {
      std::size_t k = order[j].index;
      order[j].index = kPlaced;
      if (k == i) {
        e[j] = std::move(held);
        break;
      }
      e[j] = std::move(e[k]);
      j = k;
    }
  }
}

}  // namespace

bool ReadNewDosDir(int dir_fd, const struct stat& dir_st, const Drive* root_of,
                   std::vector<DosEntry>& out) {
  out.clear();
  PackedNames hosts;
  if (!ReadPackedNames(dir_fd, hosts)) return false;
  // Mapped before the listing is made: in a directory of many thousand
  // entries the mapping's own tables and the listing are the largest
  // things the walk ever holds, and they are never held at once.
  std::vector<Text<12>> names = DosNamesOf(hosts);
  std::size_t count = names.size();

  out.reserve(count + 2);
  uint32_t dir_time = DosTimeFromUnix(dir_st.st_mtime);
  if (root_of) {
    if (!root_of->label.empty())
      MakeLabelEntry(*root_of, dir_time, out.emplace_back());
  } else {
    for (const char* dots : {".", ".."}) {
      DosEntry& e = out.emplace_back();
      e.attr = kAttrDirectory;
      e.time = dir_time;
      e.name = Text<12>::FromBytes(dots);
    }
  }
  std::size_t first = out.size();
  out.resize(first + count);
  for (std::size_t i = 0; i < count; ++i) {
    out[first + i].name = names[i];
    out[first + i].host_name = hosts[i];
    if (i % 1024 == 0) hosts.DropBefore(i);
  }
  names = std::vector<Text<12>>();
  hosts = PackedNames();
  SortByDosName(out.data() + first, count);

  // The status of each entry: in a directory of many entries, shared with
  // the idle workers, each filling its own range of the listing.
  std::vector<uint8_t> gone(count, 0);
  SplitWork(count, kStatPiece, kSplitLeast,
            [&](std::size_t begin, std::size_t end) {
              for (std::size_t i = begin; i < end; ++i) {
                DosEntry& e = out[first + i];
                struct stat st;
                if (fstatat(dir_fd, e.host_name.c_str(), &st,
                            AT_SYMLINK_NOFOLLOW) != 0) {
                  gone[i] = 1;
                  continue;
                }
                e.attr = AttrOf(st, e.host_name);
                e.time = DosTimeFromUnix(st.st_mtime);
                e.size = S_ISDIR(st.st_mode) ? 0
                                             : static_cast<int64_t>(st.st_size);
                e.dev = static_cast<uint32_t>(st.st_dev);
                e.ino = st.st_ino;
              }
            });
  // Entries that vanished while the directory was read are left out.
  std::size_t kept = first;
  for (std::size_t i = 0; i < count; ++i)
    if (!gone[i]) {
      if (kept != first + i) out[kept] = std::move(out[first + i]);
      ++kept;
    }
  out.resize(kept);
  return true;
}

namespace {

int OpenSubdirNamed(int parent_fd, const char* host_name, dev_t dev,
                    struct stat* st_out) {
  // errno tells the caller why: a want of descriptors is not a directory
  // that cannot be entered.
  if (host_name[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  int fd = openat(parent_fd, host_name,
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != dev) {
    close(fd);
    errno = EXDEV;
    return -1;
  }
  if (st_out) *st_out = st;
  return fd;
}

}  // namespace

int OpenDosSubdir(int parent_fd, const std::string& host_name, dev_t dev,
                  struct stat* st_out) {
  return OpenSubdirNamed(parent_fd, host_name.c_str(), dev, st_out);
}

int OpenDosSubdir(int parent_fd, const HostName& host_name, dev_t dev,
                  struct stat* st_out) {
  return OpenSubdirNamed(parent_fd, host_name.c_str(), dev, st_out);
}

int OpenDosSubdir(int parent_fd, const DosEntry& e, dev_t dev) {
  return OpenDosSubdir(parent_fd, e.host_name, dev, nullptr);
}
