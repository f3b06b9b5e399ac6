#include "support/dos_time.h"

#include "support/convert.h"

static constexpr uint32_t kEarliest = PackDosTime(1980, 1, 1, 0, 0, 0);
static constexpr uint32_t kLatest = PackDosTime(2107, 12, 31, 23, 59, 58);

uint32_t DosTimeFromUnix(std::time_t t) {
  std::tm tm{};
  // A time too far out for the host's calendar lies beyond either end.
  if (!localtime_r(&t, &tm)) return t < 0 ? kEarliest : kLatest;
  int year = tm.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  return PackDosTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec);
}

std::time_t UnixFromDosTime(uint32_t packed) {
  DosDateTime d = UnpackDosTime(packed);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  tm.tm_isdst = -1;  // whatever the zone's rule says for that day
  return std::mktime(&tm);
}

static std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

Text<10> DateText(const std::tm& now) {
  Text<10> t = TwoDigits(static_cast<uint16_t>(now.tm_mday));
  t += '-';
  t += TwoDigits(static_cast<uint16_t>(now.tm_mon + 1));
  t += '-';
  t += WordText(static_cast<uint16_t>(now.tm_year + 1900), 4);
  return t;
}

Text<8> TimeText(const std::tm& now) {
  Text<8> t = TwoDigits(static_cast<uint16_t>(now.tm_hour));
  t += ':';
  t += TwoDigits(static_cast<uint16_t>(now.tm_min));
  t += ':';
  t += TwoDigits(static_cast<uint16_t>(now.tm_sec));
  return t;
}

Text<10> DateText() { return DateText(LocalNow()); }
Text<8> TimeText() { return TimeText(LocalNow()); }
