#include "support/dos_time.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "support/convert.h"

static constexpr uint32_t kEarliest = PackDosTime(1980, 1, 1, 0, 0, 0);
static constexpr uint32_t kLatest = PackDosTime(2107, 12, 31, 23, 59, 58);

namespace {

// Days since 1 January 1970 of a date of the Gregorian calendar, from
// 1970 on.
constexpr int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  int64_t era = year / 400, year_of_era = year - era * 400;
  int64_t day_of_year =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  return era * 146097 + year_of_era * 365 + year_of_era / 4 -
         year_of_era / 100 + day_of_year - 719468;
}

// The clock of a local time from 1970 on, counted like Unix time. (In
// unsigned numbers: the divisions by constants need no sign correction.)
DosDateTime ClockOf(int64_t local) {
  uint64_t l = static_cast<uint64_t>(local);
  uint32_t days = static_cast<uint32_t>(l / 86400) + 719468;
  uint32_t secs = static_cast<uint32_t>(l % 86400);
  uint32_t era = days / 146097, day_of_era = days - era * 146097;
  uint32_t year_of_era = (day_of_era - day_of_era / 1460 +
                          day_of_era / 36524 - day_of_era / 146096) / 365;
  uint32_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  uint32_t mp = (5 * day_of_year + 2) / 153;
  int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int year = static_cast<int>(year_of_era + era * 400) + (month <= 2);
  int s = static_cast<int>(secs);
  return DosDateTime{year, month, day, s / 3600, s / 60 % 60, s % 60};
}

uint32_t PackClamped(const DosDateTime& c) {
  if (c.year < 1980) return kEarliest;
  if (c.year > 2107) return kLatest;
  return PackDosTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

DosDateTime ClockOf(const std::tm& tm) {
  return DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

bool SameClock(const DosDateTime& a, const DosDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// A walk asks for the local time of every entry, and localtime_r takes a
// lock and searches the zone's rules each time. The dates fall on a few
// thousand days, so the zone's offset from UTC is found once per UTC day:
// where localtime_r gives the same offset at the day's first second and at
// the next day's, and the zone counts no leap seconds there, that offset
// holds for the whole day (no zone changes its offset and back within a
// day). A day on which the offset changes is left to localtime_r.
//
// The days are found a block at a time, each day boundary asked once:
// the workers that read directories at once would otherwise queue on
// localtime_r's lock for nearly every day of their dates.
//
// The days are looked up in no order, between system calls that push
// everything else out of the caches: a byte per day, the number of the
// offset in a short list, keeps the table small enough to stay there.
constexpr int64_t kFirstDay = DaysFromCivil(1979, 1, 1);
constexpr int64_t kEndDay = DaysFromCivil(2109, 1, 1);
constexpr uint8_t kNotKnown = 0;
constexpr uint8_t kChanges = 255;

constexpr int kMaxOffsets = kChanges;
constexpr int64_t kDaysPerFill = 32;

// Worker threads read directories too: a day's number is written once,
// after its offset, and read without a lock; finding a new one takes the
// lock, so two threads never add the same offset twice.
struct ZoneCache {
  std::atomic<uint8_t> day_offset[kEndDay - kFirstDay];  // per UTC day
  int32_t offsets[kMaxOffsets];  // [0] unused, then each offset seen
  std::atomic<int> offset_count{1};
  std::mutex lock;
};
// Never destroyed: a worker stopped by an exit hook may still ask.
ZoneCache& zone = *new ZoneCache;

// The offset at t; false where localtime_r would not agree with it.
bool OffsetAt(std::time_t t, int32_t& offset) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  offset = static_cast<int32_t>(tm.tm_gmtoff);
  return SameClock(ClockOf(static_cast<int64_t>(t) + offset), ClockOf(tm));
}

// The number of the offset in the list, added when new; kChanges when the
// list is full. zone.lock held.
uint8_t OffsetNumber(int32_t offset) {
  int count = zone.offset_count.load(std::memory_order_relaxed);
  for (int i = 1; i < count; ++i)
    if (zone.offsets[i] == offset) return static_cast<uint8_t>(i);
  if (count == kMaxOffsets) return kChanges;
  zone.offsets[count] = offset;
  zone.offset_count.store(count + 1, std::memory_order_relaxed);
  return static_cast<uint8_t>(count);
}

// The offset at the first second of a UTC day; false as for OffsetAt.
bool OffsetAtDayStart(int64_t day, int32_t& offset) {
  return OffsetAt(static_cast<std::time_t>(day * 86400), offset);
}

// Numbers every day of the block that holds day; zone.lock held. Blocks
// are numbered whole, so a day already known means its block is.
void NumberDayBlock(int64_t day) {
  int64_t first = day - (day - kFirstDay) % kDaysPerFill;
  int64_t end = first + kDaysPerFill < kEndDay ? first + kDaysPerFill : kEndDay;
  int32_t at_start = 0, at_next = 0;
  bool start_agrees = OffsetAtDayStart(first, at_start);
  for (int64_t d = first; d < end; ++d) {
    bool next_agrees = OffsetAtDayStart(d + 1, at_next);
    uint8_t number = start_agrees && next_agrees && at_start == at_next
                         ? OffsetNumber(at_start)
                         : kChanges;
    // After the offset it names: a thread that sees the number without
    // the lock sees the offset too.
    zone.day_offset[d - kFirstDay].store(number, std::memory_order_release);
    at_start = at_next;
    start_agrees = next_agrees;
  }
}

// Whether the offset at t is known for its whole day.
bool DayOffset(std::time_t t, int32_t& offset) {
  if (t < kFirstDay * 86400 || t >= kEndDay * 86400) return false;
  std::atomic<uint8_t>& slot = zone.day_offset[t / 86400 - kFirstDay];
  uint8_t number = slot.load(std::memory_order_acquire);
  if (number == kNotKnown) {
    std::lock_guard<std::mutex> hold(zone.lock);
    number = slot.load(std::memory_order_relaxed);
    if (number == kNotKnown) {
      NumberDayBlock(t / 86400);
      number = slot.load(std::memory_order_relaxed);
    }
  }
  if (number == kChanges) return false;
  offset = zone.offsets[number];
  return true;
}

}  // namespace

void StartDosTime() {
  // Called with no worker running.
  for (std::atomic<uint8_t>& d : zone.day_offset)
    d.store(kNotKnown, std::memory_order_relaxed);
  zone.offset_count.store(1, std::memory_order_relaxed);
}

uint32_t DosTimeFromUnix(std::time_t t) {
  int32_t offset;
  if (DayOffset(t, offset))
    return PackClamped(ClockOf(static_cast<int64_t>(t) + offset));
  std::tm tm{};
  // A time too far out for the host's calendar lies beyond either end.
  if (!localtime_r(&t, &tm)) return t < 0 ? kEarliest : kLatest;
  return PackClamped(ClockOf(tm));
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
