#include "support/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Central European time with summer time, written out so that no zone
// database is needed.
class DosTime : public ::testing::Test {
 protected:
  // The old value is copied into a string because the pointer from getenv may not survive the
  // setenv that follows. In the rule string the sign counts westward, so CET-1 is UTC+1; summer
  // time runs from the last Sunday of March to the last Sunday of October.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_tz_ = old != nullptr;
    if (had_tz_) old_tz_ = old;
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  }
  // An unset TZ and an empty one mean different things, so a variable that was not there is
  // removed again rather than set to "".
  void TearDown() override {
    if (had_tz_) setenv("TZ", old_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    StartDosTime();
  }
  // The order matters: tzset reads the new TZ, and only then may the remembered offsets be
  // dropped. Without StartDosTime, days already asked for would keep the offset of the former
  // zone.
  static void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
    StartDosTime();
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// The Unix time of a UTC calendar time.
static std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  // timegm takes the fields as UTC whatever TZ says, so the inputs do not depend on the zone being
  // tested.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return timegm(&tm);
}

TEST_F(DosTime, BitLayout) {
  // Date 25*512 + 1*32 + 1 in the high half, 0*2048 + 5*32 + 0 in the low.
  EXPECT_EQ(PackDosTime(2005, 1, 1, 0, 5, 0), 0x322100A0u);
  // Month 1 * 32 + day 1 = 33, which is 0x21 in the high half. The next value is the top of the
  // range: 127 * 512 + 12 * 32 + 31 = 0xFF9F and 23 * 2048 + 59 * 32 + 29 = 0xBF7D.
  EXPECT_EQ(PackDosTime(1980, 1, 1, 0, 0, 0), 0x00210000u);
  EXPECT_EQ(PackDosTime(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du);
  // Seconds are kept in two-second steps.
  EXPECT_EQ(PackDosTime(2000, 6, 15, 12, 30, 31),
            PackDosTime(2000, 6, 15, 12, 30, 30));

  DosDateTime d = UnpackDosTime(0xFF9FBF7Du);
  EXPECT_EQ(d.year, 2107);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.hour, 23);
  EXPECT_EQ(d.minute, 59);
  EXPECT_EQ(d.second, 58);
  // 2044 is 64 years after 1980, and 64 * 512 reaches the top bit of the date. A signed shift
  // would spread that bit into the year, so the packed form must stay unsigned.
  d = UnpackDosTime(PackDosTime(2044, 2, 29, 1, 2, 4));  // bit 31 set
  EXPECT_EQ(d.year, 2044);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.hour, 1);
  EXPECT_EQ(d.minute, 2);
  EXPECT_EQ(d.second, 4);
}

TEST_F(DosTime, FromUnixUsesLocalTime) {
  EXPECT_EQ(DosTimeFromUnix(Utc(2005, 1, 1, 0, 5, 0)),
            PackDosTime(2005, 1, 1, 1, 5, 0));  // winter: UTC+1
  EXPECT_EQ(DosTimeFromUnix(Utc(2005, 7, 1, 22, 59, 59)),
            PackDosTime(2005, 7, 2, 0, 59, 58));  // summer: UTC+2
  // The same moment is asked again on purpose: its day is already remembered as UTC+2, and the
  // answer is right only if that was forgotten.
  UseZone("UTC0");
  EXPECT_EQ(DosTimeFromUnix(Utc(2005, 7, 1, 22, 59, 59)),
            PackDosTime(2005, 7, 1, 22, 59, 58));
}

TEST_F(DosTime, FromUnixAroundTheChangesOfSummerTime) {
  // The days of the changes, and the days before and after them, each
  // asked twice so that the second answer comes from what the first found.
  struct Case {
    std::time_t t;
    uint32_t want;
  };
  // Offsets are kept by UTC day, not local day: 26 March 23:30 UTC is already 27 March here. On 27
  // March the day begins at UTC+1 and ends at UTC+2, so no single offset fits it. At 01:00 UTC the
  // clock jumps from 1:59:59 to 3:00; on 30 October it falls back from 2:59:59 to 2:00.
  const Case cases[] = {
      {Utc(2005, 3, 26, 23, 30, 0), PackDosTime(2005, 3, 27, 0, 30, 0)},
      {Utc(2005, 3, 27, 0, 59, 59), PackDosTime(2005, 3, 27, 1, 59, 58)},
      {Utc(2005, 3, 27, 1, 0, 0), PackDosTime(2005, 3, 27, 3, 0, 0)},
      {Utc(2005, 3, 27, 23, 59, 59), PackDosTime(2005, 3, 28, 1, 59, 58)},
      {Utc(2005, 3, 28, 0, 0, 0), PackDosTime(2005, 3, 28, 2, 0, 0)},
      {Utc(2005, 10, 29, 12, 0, 0), PackDosTime(2005, 10, 29, 14, 0, 0)},
      {Utc(2005, 10, 30, 0, 59, 59), PackDosTime(2005, 10, 30, 2, 59, 58)},
      {Utc(2005, 10, 30, 1, 0, 0), PackDosTime(2005, 10, 30, 2, 0, 0)},
      {Utc(2005, 10, 31, 0, 0, 0), PackDosTime(2005, 10, 31, 1, 0, 0)},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases)
      EXPECT_EQ(DosTimeFromUnix(c.t), c.want) << c.t << " round " << round;
}

TEST_F(DosTime, FromUnixOnEveryDayOfTheRange) {
  // Each day from 1979 to 2108 at a time that moves through the day,
  // against the C library's local time: the summer-time days and the
  // ends of the range included.
  const std::time_t first = Utc(1979, 1, 1, 0, 0, 0);
  const std::time_t end = Utc(2109, 1, 1, 0, 0, 0);
  int wrong = 0;
  for (std::time_t day = first; day < end; day += 86400) {
    // The time of day moves on by 3607 seconds, an hour and seven seconds, with each day, and the
    // remainder keeps it inside that day. Day 3287, 1 January 1979, is asked at 05:23:29 and the
    // next at 06:23:36.
    std::time_t t = day + (day / 86400 * 3607) % 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    // The local year decides about clamping, since the packed form holds local time.
    uint32_t want = year < 1980   ? PackDosTime(1980, 1, 1, 0, 0, 0)
                    : year > 2107 ? PackDosTime(2107, 12, 31, 23, 59, 58)
                                  : PackDosTime(year, tm.tm_mon + 1,
                                                tm.tm_mday, tm.tm_hour,
                                                tm.tm_min, tm.tm_sec);
    // The count rises only on a mismatch. The first five are reported one by one, the rest only
    // counted, so a broken rule does not flood the output with thousands of lines.
    if (DosTimeFromUnix(t) != want && ++wrong <= 5)
      ADD_FAILURE() << "at " << t;
  }
  EXPECT_EQ(wrong, 0);
}

// The packed local time of t as the C library gives it.
static uint32_t LibraryTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return PackDosTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

TEST_F(DosTime, FromUnixAtEveryHourInZonesThatChangeAtAnyTime) {
  // Offsets are found a block of days at a time: the hours are asked in
  // a scattered order, so blocks are begun in their middle, and the
  // zones change their offset at midnight UTC, at night, in the west and
  // by half hours.
  const char* zones[] = {
      "CET-1CEST,M3.5.0,M10.5.0/3",
      "AAA0BBB,M3.5.0/0,M10.5.0/1",  // both changes at 00:00 UTC
      "EST5EDT,M3.2.0,M11.1.0",
      "IST-5:30",
      "XXX-13:45YYY,M9.5.0/2:45,M4.1.0/3:45",
  };
  const std::time_t first = Utc(2004, 12, 1, 0, 30, 0);
  const int hours = 366 * 24 + 24 * 40;
  for (const char* zone : zones) {
    UseZone(zone);
    int wrong = 0;
    for (int i = 0; i < hours; ++i) {
      // 7919 is prime to the count: every hour once.
      std::time_t t = first + static_cast<std::time_t>(i * 7919L % hours) * 3600;
      if (DosTimeFromUnix(t) != LibraryTime(t) && ++wrong <= 5)
        ADD_FAILURE() << zone << " at " << t;
    }
    EXPECT_EQ(wrong, 0) << zone;
  }
}

TEST_F(DosTime, FromUnixClampsToTheRange) {
  const uint32_t earliest = PackDosTime(1980, 1, 1, 0, 0, 0);
  const uint32_t latest = PackDosTime(2107, 12, 31, 23, 59, 58);
  struct Case {
    std::time_t t;
    uint32_t want;
  };
  // The limits apply after the shift to local time, so an hour before midnight UTC decides at both
  // ends. The year 3000 lies beyond the remembered days and is clamped after localtime_r; for the
  // INT64 extremes the year does not fit a tm, and the sign alone picks the end.
  const Case cases[] = {
      {0, earliest},
      {Utc(1979, 12, 31, 22, 59, 59), earliest},  // 23:59:59 local
      {Utc(1979, 12, 31, 23, 0, 2), PackDosTime(1980, 1, 1, 0, 0, 2)},
      {Utc(2107, 12, 31, 22, 59, 56), PackDosTime(2107, 12, 31, 23, 59, 56)},
      {Utc(2107, 12, 31, 23, 0, 0), latest},      // 2108 local
      {Utc(3000, 1, 1, 0, 0, 0), latest},
      {INT64_MAX, latest},
      {INT64_MIN, earliest},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosTimeFromUnix(c.t), c.want) << c.t;
}

TEST_F(DosTime, RoundTrip) {
  // None of these falls into the hour skipped in March, which no host time maps to and which could
  // not come back unchanged.
  const uint32_t packed[] = {
      PackDosTime(1980, 1, 1, 0, 0, 0),   PackDosTime(2005, 1, 1, 0, 5, 0),
      PackDosTime(2005, 7, 1, 14, 0, 10), PackDosTime(2024, 2, 29, 23, 59, 58),
      PackDosTime(2044, 1, 1, 0, 0, 0),   PackDosTime(2107, 12, 31, 23, 59, 58),
  };
  for (uint32_t p : packed)
    EXPECT_EQ(DosTimeFromUnix(UnixFromDosTime(p)), p) << std::hex << p;
  EXPECT_EQ(UnixFromDosTime(PackDosTime(2005, 7, 1, 14, 0, 10)),
            Utc(2005, 7, 1, 12, 0, 10));
  UseZone("UTC0");
  // 1970 to 1979 has 3652 days, two of them leap days, and 3652 * 86400 = 315532800.
  EXPECT_EQ(UnixFromDosTime(PackDosTime(1980, 1, 1, 0, 0, 0)), 315532800);
}

TEST_F(DosTime, ClockTexts) {
  std::tm tm{};
  tm.tm_year = 2005 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 5;
  tm.tm_hour = 7;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  // One-digit fields must be padded with a zero, and the month counts from 0 in a tm but from 1 in
  // the text.
  EXPECT_EQ(DateText(tm).view(), "05-01-2005");
  EXPECT_EQ(TimeText(tm).view(), "07:05:09");
  tm.tm_year = 2107 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  EXPECT_EQ(DateText(tm).view(), "31-12-2107");
  EXPECT_EQ(TimeText(tm).view(), "23:59:58");
}

TEST_F(DosTime, ClockTextsOfNow) {
  std::time_t before_t = std::time(nullptr);
  Text<10> date = DateText();
  Text<8> time = TimeText();
  std::time_t after_t = std::time(nullptr);
  std::tm before{}, after{};
  localtime_r(&before_t, &before);
  localtime_r(&after_t, &after);
  // The clock may tick between the calls, so a text may match the moment before or the one after;
  // date and time are compared separately because midnight can fall between them.
  EXPECT_TRUE(date == DateText(before) || date == DateText(after));
  EXPECT_TRUE(time == TimeText(before) || time == TimeText(after));
}
