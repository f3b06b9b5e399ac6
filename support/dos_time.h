// The packed DOS date and time of directory entries and file stamps, and
// the clock texts of the program.
//
// Packed time: 32 bits, the date in the high half ((year - 1980) * 512 +
// month * 32 + day), the time in the low half (hour * 2048 + minute * 32 +
// second / 2). It counts in local time, two-second steps, years 1980 to
// 2107.
#pragma once

#include <cstdint>
#include <ctime>

#include "support/text.h"

struct DosDateTime {
  int year, month, day, hour, minute, second;
};

constexpr uint32_t PackDosTime(int year, int month, int day, int hour,
                               int minute, int second) {
  uint32_t date = static_cast<uint32_t>(year - 1980) * 512 +
                  static_cast<uint32_t>(month) * 32 +
                  static_cast<uint32_t>(day);
  uint32_t time = static_cast<uint32_t>(hour) * 2048 +
                  static_cast<uint32_t>(minute) * 32 +
                  static_cast<uint32_t>(second / 2);
  return date << 16 | (time & 0xFFFF);
}

constexpr DosDateTime UnpackDosTime(uint32_t packed) {
  return DosDateTime{static_cast<int>(packed >> 25) + 1980,
                     static_cast<int>(packed >> 21 & 0x0F),
                     static_cast<int>(packed >> 16 & 0x1F),
                     static_cast<int>(packed >> 11 & 0x1F),
                     static_cast<int>(packed >> 5 & 0x3F),
                     static_cast<int>(packed & 0x1F) * 2};
}

// Forgets what DosTimeFromUnix knows of the time zone, which it takes to
// stay as the first call finds it; after a change of TZ and tzset() this
// makes the next call read the zone in force.
void StartDosTime();

// A host time in local time. Times before 1 January 1980 become that day's
// midnight, times after 2107 become 31 December 2107 23:59:58, the ends of
// what the packed form holds; odd seconds go down to the even one.
uint32_t DosTimeFromUnix(std::time_t t);
// The host time of a packed local time.
std::time_t UnixFromDosTime(uint32_t packed);

// "dd-mm-yyyy" and "hh:mm:ss" of now, or of the given local time.
Text<10> DateText();
Text<10> DateText(const std::tm& now);
Text<8> TimeText();
Text<8> TimeText(const std::tm& now);
