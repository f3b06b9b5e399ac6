/*
 * Builds the run's DriveList from the include and exclude texts, and separately sorts existing
 * drives into network and local ones. Both walk the letters upwards, which gives the alphabetical
 * order.
 */
#include "options/drive_select.h"

#include "options/settings.h"
#include "support/drives.h"

Str DriveList;

void StartDriveSelect() { DriveList.Clear(); }

void SplitDrivesByKind(Str& net, Str& local) {
  net.Clear();
  local.Clear();
  for (char d = 'C'; d <= 'Z'; ++d) {
    if (!DriveExists(d)) continue;
    bool remote = IsRemoteDrive(d);
    bool cdrom = IsCdRomDrive(d);
    // A CD-ROM drive may report as remote; it is still searched as local.
    if (remote && !cdrom)
      net += d;
    else
      local += d;
  }
}

Str BuildDriveList() {
  const Str& include = SearchSettings.IncludeDrives;
  const Str& exclude = SearchSettings.ExcludeDrives;
  DriveList.Clear();
  Str display;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (!DriveExists(d)) continue;
    // Exclude wins: include "CD" with exclude "D" leaves C alone.
    bool wanted = include.empty() ? d >= 'C' : include.Find(d) >= 0;
    if (!wanted || exclude.Find(d) >= 0) continue;
    DriveList += d;
    display += d;
    display.Append(": ");
  }
  return display;
}
