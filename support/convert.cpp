#include "support/convert.h"

#include <charconv>
#include <cmath>
#include <string>

Str RepeatChar(int n, uint8_t c) { return Str::Repeat(n, c); }

Str TrimRight(const Str& t) {
  Str r(t);
  int n = r.size();
  while (n > 0 && r[n - 1] == ' ') --n;
  r.Cut(n);
  return r;
}

Str TrimLeft(const Str& t) {
  int i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  // A text of blanks only stays as it is: callers pad fields with it.
  if (i == t.size()) return t;
  return t.Sub(i);
}

Str ReplaceBlanks(const Str& t, uint8_t c) {
  Str r(t);
  for (int i = 0; i < r.size(); ++i)
    if (r[i] == ' ') r.Set(i, c);
  return r;
}

Str UpperCase(const Str& t) {
  Str r(t);
  for (int i = 0; i < r.size(); ++i) r.Set(i, UpperCaseTable[r[i]]);
  return r;
}

Str LowerCase(const Str& t) {
  Str r(t);
  for (int i = 0; i < r.size(); ++i) {
    uint8_t c = r[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    else if (c == 0x8E) c = 0x84;  // Ä ä
    else if (c == 0x99) c = 0x94;  // Ö ö
    else if (c == 0x9A) c = 0x81;  // Ü ü
    r.Set(i, c);
  }
  return r;
}

int CountChar(uint8_t c, const Str& t) {
  int n = 0;
  for (int i = 0; i < t.size(); ++i)
    if (t[i] == c) ++n;
  return n;
}

Str RemoveChar(const Str& t, uint8_t c) {
  Str r;
  for (int i = 0; i < t.size(); ++i)
    if (t[i] != c) r += t[i];
  return r;
}

// The digits of n right-aligned in width, the width capped at max_len.
static Str NumberText(int64_t n, int width, int max_len) {
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, n);
  int len = static_cast<int>(res.ptr - digits);
  if (width > max_len) width = max_len;
  Str r = Str::Repeat(width - len, ' ');
  r.Append(std::string_view(digits, len));
  return r;
}

Text<3> ByteText(uint8_t n, int width) { return NumberText(n, width, 3); }
Text<5> WordText(uint16_t n, int width) { return NumberText(n, width, 5); }
Text<20> LongText(int64_t n, int width) { return NumberText(n, width, 20); }

Text<5> TwoDigits(uint16_t n) {
  Text<5> t;
  if (n < 10) t += '0';
  t += WordText(n, 1);
  return t;
}

// The fixed-point text of r with d decimals, rounded half away from zero.
// The rounding works on the exact decimal expansion of the double, so a
// value that is exactly a half goes up in magnitude and one a hair below a
// half (0.15 is 0.1499...) goes down.
static std::string FixedText(double r, int d) {
  if (std::isnan(r)) return "nan";
  if (std::isinf(r)) return r < 0 ? "-inf" : "inf";
  double a = std::fabs(r);
  // A double has no more fractional decimal digits than fractional bits.
  int e = 0;
  std::frexp(a, &e);
  int exact = 53 - e > 0 ? 53 - e : 0;
  int precision = exact > d ? exact : d;
  // 309 integer digits at most, the point, and the fraction.
  std::string buf(312 + precision, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a,
                           std::chars_format::fixed, precision);
  buf.resize(res.ptr - buf.data());
  std::size_t point = buf.find('.');
  std::string digits = buf.substr(0, point);
  std::string frac = point == std::string::npos ? "" : buf.substr(point + 1);
  digits += frac.substr(0, d);
  if (static_cast<int>(frac.size()) > d && frac[d] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) ++digits[i];
    else digits.insert(digits.begin(), '1');
  }
  std::size_t int_len = digits.size() - d;
  std::string s = std::signbit(r) ? "-" : "";
  s += digits.substr(0, int_len);
  if (d > 0) s += "." + digits.substr(int_len);
  return s;
}

Str RealText(double r, int width, int d) {
  if (d < 0) d = 0;
  std::string s = FixedText(r, d);
  // A number is never cut: the 64-bit counters give sizes of many digits.
  int pad = width - static_cast<int>(s.size());
  Str t = Str::Repeat(pad, ' ');
  t.Append(s);
  // Bring the decimal point to column width + 1 when it stands within the
  // width, so that columns of such numbers line up on their points.
  int p = t.Find('.');
  if (p >= 0 && p + 1 <= width) return Str::Repeat(width - p, ' ') + t;
  return t;
}

bool TestBit(uint16_t value, int n) {
  static constexpr uint16_t kMask[17] = {
      0,     1,     2,     4,     8,      16,     32,     64,   128,
      256,   512,   1024,  2048,  4096,   8192,   16384,  32768};
  if (n < 0 || n > 16) return false;
  return (value & kMask[n]) == kMask[n];
}

// Reads a number as TextToLong describes it; false when t is none or its
// value lies outside [lo, hi].
static bool ReadNumber(const Str& t, int64_t lo, int64_t hi, int64_t& out) {
  int i = 0;
  int n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int base = 10;
  if (i < n && t[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == n) return false;
  // The magnitude may reach |lo|, one more than hi.
  uint64_t limit = negative ? uint64_t{0} - static_cast<uint64_t>(lo)
                            : static_cast<uint64_t>(hi);
  uint64_t v = 0;
  for (; i < n; ++i) {
    uint8_t c = t[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    if (v > (limit - digit) / base) return false;
    v = v * base + digit;
  }
  out = negative ? static_cast<int64_t>(uint64_t{0} - v)
                 : static_cast<int64_t>(v);
  return true;
}

int64_t TextToLong(const Str& t) {
  int64_t v = 0;
  return ReadNumber(t, INT64_MIN, INT64_MAX, v) ? v : 0;
}

uint8_t TextToByte(const Str& t) {
  int64_t v = 0;
  if (!ReadNumber(t, INT32_MIN, INT32_MAX, v)) return 0;
  return static_cast<uint8_t>(v);
}

int16_t TextToInt(const Str& t) {
  int64_t v = 0;
  if (!ReadNumber(t, INT32_MIN, INT32_MAX, v)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}
