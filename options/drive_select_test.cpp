#include "options/drive_select.h"

#include <gtest/gtest.h>

#include <vector>

#include "options/settings.h"
#include "support/drives.h"

namespace {

Drive MakeDrive(char letter, DriveKind kind) {
  Drive d;
  d.letter = letter;
  d.host_dir = "/";
  d.kind = kind;
  return d;
}

// A: a floppy, C: and D: local, E: on the network, F: a CD-ROM.
void SetFixtureDrives() {
  SetDrives({MakeDrive('A', DriveKind::Local), MakeDrive('C', DriveKind::Local),
             MakeDrive('D', DriveKind::Local), MakeDrive('E', DriveKind::Remote),
             MakeDrive('F', DriveKind::CdRom)});
}

struct ListCase {
  const char* include;
  const char* exclude;
  const char* list;
  const char* display;
};

TEST(BuildDriveList, ChoosesExistingWantedDrivesInOrder) {
  const ListCase cases[] = {
      {"", "", "CDEF", "C: D: E: F: "},      // all from C: on, no A:
      {"A", "", "A", "A: "},                 // a floppy only when named
      {"CD", "D", "C", "C: "},               // exclude wins
      {"DCC", "", "CD", "C: D: "},           // alphabetical, each once
      {"XZ", "", "", ""},                    // missing drives are left out
      {"C1?:", "", "C", "C: "},              // non-letters are ignored
      {"", "CE", "DF", "D: F: "},
  };
  SetFixtureDrives();
  for (const ListCase& c : cases) {
    StartSettings();
    StartDriveSelect();
    SearchSettings.IncludeDrives = Str::FromBytes(c.include);
    SearchSettings.ExcludeDrives = Str::FromBytes(c.exclude);
    Str display = BuildDriveList();
    EXPECT_EQ(DriveList.str(), c.list) << c.include << " / " << c.exclude;
    EXPECT_EQ(display.str(), c.display) << c.include << " / " << c.exclude;
  }
}

TEST(SplitDrivesByKind, NetworkAgainstLocalAndCdRom) {
  SetFixtureDrives();
  Str net = "old";
  Str local = "old";
  SplitDrivesByKind(net, local);
  EXPECT_EQ(net.str(), "E");
  EXPECT_EQ(local.str(), "CDF");  // A: is never classified

  SetDrives({MakeDrive('C', DriveKind::Local)});
  SplitDrivesByKind(net, local);
  EXPECT_EQ(net.str(), "");
  EXPECT_EQ(local.str(), "C");
}

}  // namespace
