// Drives: the drive letters of the DOS view, each standing for a host
// directory.
//
// The table comes from the environment variable ZEK_DRIVES when it is set
// and not empty, otherwise from the mounted filesystems. A drive holds every
// host path below its host directory; where drives nest, the longest host
// directory wins.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/run_end.h"
#include "support/text.h"

enum class DriveKind { Local, Remote, CdRom };

struct Drive {
  char letter = 0;        // 'A'..'Z'
  std::string host_dir;   // absolute host path, no trailing "/" (but "/" itself)
  DriveKind kind = DriveKind::Local;
  Text<11> label;         // CP437, upper case; empty when the drive has none
  dev_t dev = 0;          // filesystem of host_dir, for staying on it
};

// One entry of /dev/disk/by-label: the link's name as udev wrote it (blanks
// and other bytes as \xNN), the device path it resolves to and that
// device's number (0 when unknown).
struct DiskLabel {
  std::string escaped_name;
  std::string device_path;
  dev_t device = 0;
};

// Builds the drive table from the environment (ZEK_DRIVES or
// /proc/self/mountinfo). An unusable ZEK_DRIVES ends the run with exit
// code 2 and a line quoting the entry.
RunEnd StartDrives();

// Parsers, exposed for tests. ParseDriveSetting replaces drives with the
// table of a ZEK_DRIVES value, or returns false and sets error (a German
// line in UTF-8 naming the entry) when the text is unusable.
bool ParseDriveSetting(std::string_view setting, std::vector<Drive>& drives,
                       std::string& error);
// mountinfo: the text of /proc/self/mountinfo; labels: the entries of
// /dev/disk/by-label. dev is the device number mountinfo gives.
std::vector<Drive> DrivesFromMountInfo(std::string_view mountinfo,
                                       const std::vector<DiskLabel>& labels);

// Replaces the table (tests).
void SetDrives(std::vector<Drive> drives);

// The table, in letter order.
const std::vector<Drive>& AllDrives();
// The drive of a letter (either case), or nullptr.
const Drive* FindDrive(char letter);
bool DriveExists(char letter);
bool IsRemoteDrive(char letter);
bool IsCdRomDrive(char letter);

// The drive that holds an absolute host path (longest host_dir that is the
// path or a parent of it), or nullptr; rest receives the part of the path
// below the drive's host directory, without a leading "/".
const Drive* DriveOfHostPath(std::string_view abs_path, std::string* rest);
