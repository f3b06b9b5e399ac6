// The host name of a directory entry, as a listing keeps it for every
// entry: sixteen bytes, holding a name of up to fifteen bytes (nearly
// every name) in place and a longer one in a block of its own exact size.
// A std::string takes thirty-two bytes and, past fifteen bytes, a block
// with room to grow; a directory of 400,000 entries holds 400,000 of them.
//
// It owns its bytes, so a copy kept after its listing is gone (a hit, a
// file action) stays valid. The bytes are always followed by a zero byte.
//
// Only a listing may lend a name its bytes instead (Borrow): a listing's
// long names then share one block with it, which spares a block and its
// freeing per name. A borrowed name stays so only where it was made: a
// copy or a move of it owns its bytes, and only swap, which keeps both
// names in the listing, passes the loan on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class HostName {
 public:
  // The longest name held in place.
  static constexpr std::size_t kInlineMost = 15;

  HostName() { SetInline(0); }
  HostName(std::string_view s) { Assign(s); }
  HostName(const char* s) : HostName(std::string_view(s)) {}
  HostName(const std::string& s) : HostName(std::string_view(s)) {}
  HostName(const HostName& other) { Assign(other.view()); }
  HostName(HostName&& other) noexcept;
  HostName& operator=(const HostName& other);
  HostName& operator=(HostName&& other) noexcept;
  ~HostName() { Release(); }

  const char* c_str() const { return OnHeap() ? heap_.bytes : inline_; }
  const char* data() const { return c_str(); }
  std::size_t size() const {
    return OnHeap() ? heap_.size : kInlineMost - Tag();
  }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return std::string_view(c_str(), size()); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  // Takes s without copying it when it is too long to be held in place:
  // its bytes, followed by a zero byte, must stay until this name is gone.
  void Borrow(std::string_view s);
  friend void swap(HostName& a, HostName& b) noexcept;

  friend bool operator==(const HostName& a, std::string_view b) {
    return a.view() == b;
  }
  friend std::ostream& operator<<(std::ostream& out, const HostName& name) {
    return out << name.view();
  }

 private:
  // The last byte: for a name in place, how many of the fifteen bytes are
  // unused (so a name of fifteen bytes ends in the zero it needs);
  // kOnHeap for a name in a block of its own, kBorrowed for one in a block
  // its listing owns.
  static constexpr uint8_t kOnHeap = 0xFF;
  static constexpr uint8_t kBorrowed = 0xFE;

  uint8_t Tag() const { return static_cast<uint8_t>(inline_[kInlineMost]); }
  bool OnHeap() const { return Tag() >= kBorrowed; }
  void Take(HostName& other);
  void SetInline(std::size_t n) {
    inline_[n] = '\0';
    inline_[kInlineMost] = static_cast<char>(kInlineMost - n);
  }
  void Assign(std::string_view s);
  void Release();

  struct Heap {
    char* bytes;
    uint32_t size;
  };
  union {
    char inline_[kInlineMost + 1];
    Heap heap_;
  };
};
static_assert(sizeof(HostName) == 16);
