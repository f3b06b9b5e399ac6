/*
 * Gives access by line number to a text file through an index file of 32-bit offsets. BuildIndex
 * scans the text once and writes the index; OpenTextBase opens both files, and ReadRawLine takes a
 * line's start and end from the index and its bytes from one buffer. All calls share the single
 * text_base, so one text is in use at a time. The order is StartTextBase, the two names,
 * BuildIndex, OpenTextBase, then the reads.
 */
#include "support/text_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "support/cp437.h"
#include "support/dos_files.h"
#include "support/write_all.h"
#include "support/xerror.h"

namespace {

constexpr int kReadBlock = 8096;
constexpr int kWriteBatch = 1000;

struct TextBase {
  std::string text_name;
  std::string index_name;
  // Set by BuildIndex only: opening an index that was not built since StartTextBase leaves every
  // read empty.
  int32_t line_count = 0;
  bool is_open = false;
  int text_fd = -1;
  int index_fd = -1;
  // The line buffer: the text from file offset buf_start (-1 when empty)
  // up to buf_end (0 when empty).
  std::unique_ptr<uint8_t[]> buffer;
  int64_t buf_start = -1;
  int64_t buf_end = 0;
  int loads = 0;
};

TextBase text_base;

// Reads errno, so no other call may come between the failure and this one.
[[noreturn]] void Fail(const std::string& name, int fallback) {
  IoError(name, DosErrorFromErrno(errno, fallback));
}

int OpenForReading(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name, kDosReadError);
  return fd;
}

void WriteOrFail(int fd, const uint8_t* p, size_t n, const std::string& name) {
  if (!WriteAll(fd, reinterpret_cast<const char*>(p), n))
    Fail(name, kDosWriteError);
}

// Reads up to n bytes at offset; fewer only at the end of the file.
size_t ReadAt(int fd, uint8_t* p, size_t n, int64_t offset,
              const std::string& name) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, offset + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail(name, kDosReadError);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Low byte first on any machine: 258 is stored as 2, 1, 0, 0.
void PutRecord(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetRecord(const uint8_t* p) {
  uint32_t u = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(u);
}

// The index records as the build hands them out, written in batches.
struct IndexWriter {
  IndexWriter(int out, const std::string& out_name) : fd(out), name(out_name) {}

  int fd;
  const std::string& name;
  uint8_t batch[kWriteBatch * 4];
  int n = 0;

  void Add(int32_t offset) {
    // A full batch goes out only when the next record comes, so the caller must end with Flush.
    if (n == kWriteBatch) Flush();
    PutRecord(batch + 4 * n++, offset);
  }
  void Flush() {
    WriteOrFail(fd, batch, 4 * static_cast<size_t>(n), name);
    n = 0;
  }
};

}  // namespace

void StartTextBase() {
  CloseTextBase();
  text_base.text_name.clear();
  text_base.index_name.clear();
  text_base.line_count = 0;
}

void SetIndexName(const std::string& host_path) {
  text_base.index_name = host_path;
}

void SetTextName(const std::string& host_path) {
  text_base.text_name = host_path;
  if (!HostFileExists(host_path)) {
    Str name = Str::FromBytes(Utf8ToCp437(host_path, Utf8Input::Name));
    XError(kUnitText, Str("Datei : ") + name + Str(" nicht gefunden."));
  }
}

void BuildIndex() {
  const std::string& text_name = text_base.text_name;
  const std::string& index_name = text_base.index_name;
  // Removing the old index first makes open create a new file, and only a new file gets the mode
  // 0600.
  if (unlink(index_name.c_str()) != 0 && errno != ENOENT)
    Fail(index_name, kDosAccessDenied);
  int in = OpenForReading(text_name);
  int out = open(index_name.c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) Fail(index_name, kDosWriteError);

  // Record 0, then line 1 at offset 0.
  IndexWriter index(out, index_name);
  index.Add(0);
  index.Add(0);
  int32_t lines = 1;
  // Offsets are 32-bit records: a text of 2 GiB or more is beyond the
  // format, and its offsets wrap.
  int64_t p = 0;
  // Kept across blocks, so a CR at the end of one block still pairs with an LF at the start of the
  // next.
  bool seen_cr = false, seen_lf = false;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlock]);
  for (;;) {
    ssize_t got = read(in, block.get(), kReadBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(text_name, kDosReadError);
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      uint8_t c = block[i];
      if (c == 13) seen_cr = true;
      if (c == 10) seen_lf = true;
      ++p;
      if (seen_cr && seen_lf) {
        seen_cr = seen_lf = false;
        index.Add(static_cast<int32_t>(p));
        ++lines;
      }
    }
  }
  // Line n runs from record n to record n + 1, so the size closes the last line: "ab\r\ncd" gives
  // 0, 0, 4, 6 and two lines.
  index.Add(static_cast<int32_t>(p));  // the file size
  index.Flush();

  // The index is as old as the text it describes.
  struct stat st;
  if (fstat(in, &st) != 0) Fail(text_name, kDosReadError);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Comes after the last write, which would set a new modification time.
  if (futimens(out, times) != 0) Fail(index_name, kDosWriteError);
  if (close(out) != 0) Fail(index_name, kDosWriteError);
  close(in);
  text_base.line_count = lines;
}

int32_t LineCount() { return text_base.line_count; }

void OpenTextBase() {
  CloseTextBase();
  text_base.text_fd = OpenForReading(text_base.text_name);
  text_base.index_fd = OpenForReading(text_base.index_name);
  text_base.buffer.reset(new uint8_t[kTextBaseBufferSize + 1]);
  text_base.buf_start = -1;
  text_base.buf_end = 0;
  text_base.loads = 0;
  text_base.is_open = true;
}

// Keeps the names and the line count, so OpenTextBase can open the same text again.
void CloseTextBase() {
  if (text_base.text_fd >= 0) close(text_base.text_fd);
  if (text_base.index_fd >= 0) close(text_base.index_fd);
  text_base.text_fd = text_base.index_fd = -1;
  text_base.buffer.reset();
  text_base.is_open = false;
}

bool TextBaseIsOpen() { return text_base.is_open; }

std::string ReadRawLine(int32_t n) {
  TextBase& tb = text_base;
  if (!tb.is_open) XError(kUnitText, Str("Use OpenTextBase !") + '\a');
  if (n < 1 || n > tb.line_count) return {};
  uint8_t records[8];
  if (ReadAt(tb.index_fd, records, 8, int64_t{n} * 4, tb.index_name) < 8)
    return {};
  int64_t s = GetRecord(records);
  int64_t length = int64_t{GetRecord(records + 4)} - s;
  // A damaged index must not lead outside the buffer.
  if (s < 0 || length <= 0) return {};
  if (length > kTextBaseBufferSize) length = kTextBaseBufferSize;
  int64_t e = s + length;
  // The buffer serves a line only when it holds all of it. A load begins at the line asked for, so
  // reading forward reuses it, while a line before buf_start loads again. After opening, buf_end
  // is 0 and e at least 1, so the first read always loads.
  if (s < tb.buf_start || e > tb.buf_end) {
    size_t got = ReadAt(tb.text_fd, tb.buffer.get(), kTextBaseBufferSize, s,
                        tb.text_name);
    tb.buf_start = s;
    tb.buf_end = s + static_cast<int64_t>(got);
    ++tb.loads;
  }
  // The text may have shrunk since the build.
  if (e > tb.buf_end) e = tb.buf_end;
  if (e <= s) return {};
  const char* at = reinterpret_cast<const char*>(tb.buffer.get()) +
                   (s - tb.buf_start);
  return std::string(at, static_cast<size_t>(e - s));
}

std::string ReadLine(int32_t n) {
  std::string line = ReadRawLine(n);
  // Only a CR LF at the very end goes; a line closed by LF and then CR keeps both.
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
    line.resize(line.size() - 2);
  if (line.find('\x1a') != std::string::npos)
    std::erase(line, '\x1a');
  return line;
}

int TextBaseLoads() { return text_base.loads; }
