// Short texts: the program's one string type.
//
// Every text the program handles is a CP437 byte string of at most 255
// bytes whose length is kept with it. A Text<N> holds at most N bytes and
// cuts whatever is stored into it (assignment, append, insert), so the many
// "cut to N characters" rules of the program are this type's job.
//
// Literals: a plain ASCII literal converts by itself ("ZEK.OUT"); a literal
// with German letters or box characters is written readably in UTF-8 with
// the suffix _cp ("Größe"_cp) and converted to CP437 at compile time. A
// non-ASCII literal without _cp does not compile, so no UTF-8 byte reaches
// a text by accident. Bytes from outside (files, the host) enter through
// Text<N>::FromBytes, or through the converters of cp437.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/cp437.h"

template <int N>
class Text {
  static_assert(N >= 0 && N <= 255, "short texts hold at most 255 bytes");

 public:
  static constexpr int kCapacity = N;

  constexpr Text() : len_(0) { ZeroIfConstant(); }

  // An ASCII literal. Non-ASCII bytes make this a compile error.
  template <std::size_t K>
  consteval Text(const char (&s)[K]) : len_(0), data_{} {
    for (std::size_t i = 0; i + 1 < K; ++i) {
      if (static_cast<unsigned char>(s[i]) >= 0x80)
        throw "non-ASCII literal: write it with the _cp suffix";
    }
    Assign(std::string_view(s, K - 1));
  }

  // A text of another capacity: cut to this one's.
  template <int M>
  constexpr Text(const Text<M>& other) : len_(0) {
    ZeroIfConstant();
    Assign(other.view());
  }

  // Bytes that are already CP437 (read from a file, built by the program).
  static constexpr Text FromBytes(std::string_view bytes) {
    Text t;
    t.Assign(bytes);
    return t;
  }

  // A text of n copies of c.
  static constexpr Text Repeat(int n, uint8_t c) {
    Text t;
    if (n > N) n = N;
    for (int i = 0; i < n; ++i) t.data_[i] = static_cast<char>(c);
    t.len_ = static_cast<uint8_t>(n < 0 ? 0 : n);
    return t;
  }

  constexpr int size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr uint8_t operator[](int i) const {
    return static_cast<uint8_t>(data_[i]);
  }
  constexpr void Set(int i, uint8_t c) { data_[i] = static_cast<char>(c); }
  constexpr std::string_view view() const {
    return std::string_view(data_, len_);
  }
  std::string str() const { return std::string(data_, len_); }
  constexpr const char* data() const { return data_; }
  // A text reads as its bytes wherever a CP437 text of any length
  // (LongStr) is taken.
  constexpr operator std::string_view() const { return view(); }

  constexpr void Clear() { len_ = 0; }
  constexpr void Assign(std::string_view bytes) {
    std::size_t n = bytes.size() < static_cast<std::size_t>(N) ? bytes.size()
                                                                : N;
    for (std::size_t i = 0; i < n; ++i) data_[i] = bytes[i];
    len_ = static_cast<uint8_t>(n);
  }

  constexpr Text& Append(std::string_view bytes) {
    std::size_t room = static_cast<std::size_t>(N - len_);
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    for (std::size_t i = 0; i < n; ++i) data_[len_ + i] = bytes[i];
    len_ = static_cast<uint8_t>(len_ + n);
    return *this;
  }
  template <int M>
  constexpr Text& operator+=(const Text<M>& other) {
    return Append(other.view());
  }
  constexpr Text& operator+=(uint8_t c) {
    if (len_ < N) data_[len_++] = static_cast<char>(c);
    return *this;
  }
  constexpr Text& operator+=(char c) { return *this += static_cast<uint8_t>(c); }

  // Keeps at most n bytes.
  constexpr void Cut(int n) {
    if (n < 0) n = 0;
    if (n < len_) len_ = static_cast<uint8_t>(n);
  }
  // The bytes from pos (0-based), at most count of them.
  constexpr Text Sub(int pos, int count = 255) const {
    Text t;
    if (pos < 0) pos = 0;
    if (pos >= len_ || count <= 0) return t;
    int n = len_ - pos < count ? len_ - pos : count;
    t.Assign(std::string_view(data_ + pos, n));
    return t;
  }
  // Deletes count bytes at pos (0-based).
  constexpr void Delete(int pos, int count) {
    if (pos < 0 || pos >= len_ || count <= 0) return;
    if (count > len_ - pos) count = len_ - pos;
    for (int i = pos; i + count < len_; ++i) data_[i] = data_[i + count];
    len_ = static_cast<uint8_t>(len_ - count);
  }
  // Inserts bytes at pos (0-based); what no longer fits is cut at the end.
  constexpr void Insert(int pos, std::string_view bytes) {
    if (pos < 0) pos = 0;
    if (pos > len_) pos = len_;
    Text tail = Sub(pos);
    len_ = static_cast<uint8_t>(pos);
    Append(bytes);
    Append(tail.view());
  }

  // Index (0-based) of the first c at or after from, or -1.
  constexpr int Find(uint8_t c, int from = 0) const {
    for (int i = from < 0 ? 0 : from; i < len_; ++i)
      if (static_cast<uint8_t>(data_[i]) == c) return i;
    return -1;
  }
  constexpr int Find(std::string_view s, int from = 0) const {
    std::size_t p = view().find(s, from < 0 ? 0 : from);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
  }
  template <int M>
  constexpr int Find(const Text<M>& s, int from = 0) const {
    return Find(s.view(), from);
  }
  constexpr bool Contains(std::string_view s) const { return Find(s) >= 0; }
  constexpr bool StartsWith(std::string_view s) const {
    return view().substr(0, s.size()) == s;
  }
  constexpr bool EndsWith(std::string_view s) const {
    return len_ >= s.size() && view().substr(len_ - s.size()) == s;
  }
  constexpr uint8_t Last() const {
    return len_ ? static_cast<uint8_t>(data_[len_ - 1]) : 0;
  }

  template <int M>
  constexpr bool operator==(const Text<M>& other) const {
    return view() == other.view();
  }
  template <std::size_t K>
  constexpr bool operator==(const char (&s)[K]) const {
    return view() == std::string_view(s, K - 1);
  }

 private:
  // A text built at compile time must have every byte set; at run time
  // the unused bytes are never read and stay as they are.
  constexpr void ZeroIfConstant() {
    if (std::is_constant_evaluated())
      for (int i = 0; i < (N > 0 ? N : 1); ++i) data_[i] = 0;
  }

  uint8_t len_;
  char data_[N > 0 ? N : 1];
};

// The usual text of 255 bytes.
using Str = Text<255>;

// A CP437 text of any length: DOS paths and option words. Paths of a Linux
// tree pass every fixed limit (a cut path could name another file or
// directory), so whatever names a file is held whole; a Text<N> is made
// from it only where a field of fixed width shows it.
using LongStr = std::string;

// Joining texts gives a text of 255 bytes, cut as the program's texts are.
template <int A, int B>
constexpr Str operator+(const Text<A>& a, const Text<B>& b) {
  Str r(a);
  r += b;
  return r;
}
// An ASCII literal joined to a text; checked where the literal is written.
struct AsciiLiteral {
  template <std::size_t K>
  consteval AsciiLiteral(const char (&s)[K]) : bytes(s, K - 1) {
    for (std::size_t i = 0; i + 1 < K; ++i)
      if (static_cast<unsigned char>(s[i]) >= 0x80)
        throw "non-ASCII literal: write it with the _cp suffix";
  }
  std::string_view bytes;
};
template <int A>
constexpr Str operator+(const Text<A>& a, AsciiLiteral s) {
  Str r(a);
  r.Append(s.bytes);
  return r;
}
template <int B>
constexpr Str operator+(AsciiLiteral s, const Text<B>& b) {
  Str r = Str::FromBytes(s.bytes);
  r += b;
  return r;
}
template <int A>
constexpr Str operator+(const Text<A>& a, uint8_t c) {
  Str r(a);
  r += c;
  return r;
}
template <int A>
constexpr Str operator+(const Text<A>& a, char c) {
  return a + static_cast<uint8_t>(c);
}

// A UTF-8 literal converted to CP437 at compile time; a character CP437
// cannot hold is a compile error.
consteval Str operator""_cp(const char* s, std::size_t n) {
  Str t;
  std::size_t i = 0;
  while (i < n) {
    char32_t cp = 0;
    std::size_t len = Utf8Decode(std::string_view(s, n), i, cp);
    if (len == 0) throw "invalid UTF-8 in literal";
    int b = Cp437FromUnicode(cp);
    if (b < 0) throw "character has no CP437 code";
    t += static_cast<uint8_t>(b);
    i += len;
  }
  return t;
}
