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

bool ReadDosDir(int dir_fd, const Drive* root_of, std::vector<DosEntry>& out,
                LongNameBlock* long_names) {
  out.clear();
  struct stat dir_st;
  if (fstat(dir_fd, &dir_st) != 0 || lseek(dir_fd, 0, SEEK_SET) < 0)
    return false;
  return ReadNewDosDir(dir_fd, dir_st, root_of, out, long_names);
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
      blocks.emplace_back().reserve(4096);  // grown as names come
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
  // Empty again, keeping the room of the first block for the next
  // directory.
  void Clear() {
    if (blocks.size() > 1) blocks.resize(1);
    if (!blocks.empty()) blocks[0].clear();
    starts.clear();
    dropped = 0;
  }
};

bool ReadPackedNames(int dir_fd, PackedNames& names) {
  return ForEachHostName(dir_fd, [&](std::string_view name) {
    names.Add(name);
  });
}

// An entry's place in DOS order: the first twelve bytes of its DOS name,
// zero-padded, read as big-endian numbers.
struct SortKey {
  uint64_t high;
  uint32_t low, index;
};

// What reading one directory needs besides the listing it makes. Each
// thread keeps its own from one directory to the next, so a directory of
// a few dozen entries costs no allocation for them; after a large
// directory it is given back, so a walk holds no more than before.
struct ReadScratch {
  PackedNames hosts;
  std::vector<std::string_view> views;
  std::vector<Text<12>> names;
  std::vector<SortKey> order;
  std::vector<uint8_t> gone;
};
constexpr std::size_t kScratchKeptMost = 256;
// Up to this many entries a listing's long names go into one block made
// before its names are copied (see ReadNewDosDir).
constexpr std::size_t kLentMost = 4096;
thread_local ReadScratch read_scratch;

// The DOS names of the names, in their order, into names. Names are
// mapped over every name read, before any entry is dropped, so a path
// resolved through the same names gets the same aliases.
void DosNamesOf(const PackedNames& hosts, ReadScratch& scratch) {
  scratch.views.resize(hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) scratch.views[i] = hosts[i];
  MapDosNames(scratch.views, scratch.names);
}

// Exchanges two entries of one listing; their host names may be borrowed
// from the listing's block, which a move would copy.
void SwapEntries(DosEntry& a, DosEntry& b) {
  std::swap(a.name, b.name);
  std::swap(a.attr, b.attr);
  std::swap(a.time, b.time);
  std::swap(a.dev, b.dev);
  swap(a.host_name, b.host_name);
  std::swap(a.size, b.size);
  std::swap(a.ino, b.ino);
}

// Sorts the entries into the byte order of their DOS names, which are
// distinct. The keys are sorted, then the entries swapped into place.
void SortByDosName(DosEntry* e, std::size_t n, std::vector<SortKey>& order) {
  order.resize(n);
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
  // followed once, the entry that started it swapped along to its end.
  constexpr uint32_t kPlaced = UINT32_MAX;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i;;) {
      std::size_t k = order[j].index;
      if (k == kPlaced) break;
      order[j].index = kPlaced;
      if (k == i) break;
      SwapEntries(e[j], e[k]);
      j = k;
    }
  }
}

// The bytes the long names among hosts take with their zero bytes, which
// a block for them needs.
std::size_t LongNameBytes(const PackedNames& hosts) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (hosts[i].size() > HostName::kInlineMost) bytes += hosts[i].size() + 1;
  return bytes;
}

}  // namespace

bool ReadNewDosDir(int dir_fd, const struct stat& dir_st, const Drive* root_of,
                   std::vector<DosEntry>& out, LongNameBlock* long_names) {
  out.clear();
  if (long_names) long_names->reset();
  ReadScratch& scratch = read_scratch;
  PackedNames& hosts = scratch.hosts;
  hosts.Clear();
  bool read = ReadPackedNames(dir_fd, hosts);
  std::size_t count = hosts.size();
  bool large = count > kScratchKeptMost;
  if (!read) {
    if (large) hosts = PackedNames();
    return false;
  }
  // Mapped before the listing is made: in a directory of many thousand
  // entries the mapping's own tables and the listing are the largest
  // things the walk ever holds, and they are never held at once.
  DosNamesOf(hosts, scratch);
  std::vector<Text<12>>& names = scratch.names;
  if (large) scratch.views = std::vector<std::string_view>();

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
  // The names of a directory of many thousand entries are given back
  // block by block as they are copied; a block for all its long names
  // made first would hold them twice, so there each entry owns its name.
  char* lent = nullptr;
  if (long_names && count <= kLentMost) {
    if (std::size_t bytes = LongNameBytes(hosts)) {
      long_names->reset(new char[bytes]);
      lent = long_names->get();
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[first + i].name = names[i];
    std::string_view host = hosts[i];
    if (lent && host.size() > HostName::kInlineMost) {
      std::memcpy(lent, host.data(), host.size());
      lent[host.size()] = '\0';
      out[first + i].host_name.Borrow(std::string_view(lent, host.size()));
      lent += host.size() + 1;
    } else {
      out[first + i].host_name = host;
    }
    if (i % 1024 == 0) hosts.DropBefore(i);
  }
  if (large) {
    names = std::vector<Text<12>>();
    hosts = PackedNames();
  }
  SortByDosName(out.data() + first, count, scratch.order);
  if (large) scratch.order = std::vector<SortKey>();

  // The status of each entry: in a directory of many entries, shared with
  // the idle workers, each filling its own range of the listing.
  std::vector<uint8_t>& gone = scratch.gone;
  gone.assign(count, 0);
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
      if (kept != first + i) SwapEntries(out[kept], out[first + i]);
      ++kept;
    }
  out.resize(kept);
  if (large) gone = std::vector<uint8_t>();
  return true;
}

int OpenDosSubdir(int parent_fd, const char* host_name, dev_t dev,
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

int OpenDosSubdir(int parent_fd, const DosEntry& e, dev_t dev) {
  return OpenDosSubdir(parent_fd, e.host_name.c_str(), dev, nullptr);
}
