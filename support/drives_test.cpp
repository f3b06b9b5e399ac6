/*
 * Checks the drive table along both of its sources, a ZEK_DRIVES text and mountinfo text, and then
 * the look-ups made on it. The setting tests need real directories, because parsing resolves each
 * path on disk; the mountinfo tests work on text alone and never touch the stored table.
 * StartDrives and SetDrives replace one table that lasts as long as the process, so a test that
 * looks anything up fills the table itself first. Tables returned by the parsers go through
 * ExpectTable, which leaves out device numbers; those are checked separately.
 */
#include "support/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "support/test_temp_dir.h"

namespace {

// Asks stat for the device, as ParseDriveSetting and StartDrives do. EXPECT_EQ is used because the
// ASSERT_ macros work only in functions returning void.
dev_t DevOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_dev;
}

// Has no dev field, since the device of a real directory differs from machine to machine.
struct Expected {
  char letter;
  std::string host_dir;
  DriveKind kind;
  std::string label;  // CP437 bytes
};

// Compares row by row, so the order of the drives counts too. The size check must stay fatal: the
// loop indexes expected with positions taken from drives. It leaves only this function, and the
// calling test goes on.
void ExpectTable(const std::vector<Drive>& drives,
                 const std::vector<Expected>& expected) {
  ASSERT_EQ(drives.size(), expected.size());
  for (std::size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE(expected[i].letter);
    EXPECT_EQ(drives[i].letter, expected[i].letter);
    EXPECT_EQ(drives[i].host_dir, expected[i].host_dir);
    EXPECT_EQ(drives[i].kind, expected[i].kind);
    EXPECT_EQ(drives[i].label.str(), expected[i].label);
  }
}

// Each test gets a new fixture object and with it its own directories, a link to one of them and a
// plain file.
class DriveSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary directory itself may lie behind a symbolic link.
    char* real = realpath(tmp.path.c_str(), nullptr);
    // Parsing stores the realpath of a directory, so expected paths built on an unresolved root
    // would not compare equal. The buffer was allocated by realpath, hence the copy before free.
    root = real;
    free(real);
    for (const char* d : {"data", "usb", "share", "cd"})
      ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
    ASSERT_EQ(symlink((root + "/data").c_str(), (root + "/link").c_str()), 0);
    // A path that exists but is no directory: realpath succeeds on it and only the S_ISDIR test
    // turns it down. The temporary stream closes at the end of the statement, so the file is
    // complete when a test starts.
    std::ofstream(root + "/file") << "x";
  }

  TestTempDir tmp;
  std::string root;
};

// Entries are split at ";" and their flags at ",", with no way to escape either, so these cases
// rely on a temporary path that contains neither. The label grüße is 7 bytes of UTF-8 and 5 of
// CP437. Its expected literal is broken before the last E because E is a hex digit and would
// otherwise join the \xE1 escape.
TEST_F(DriveSetting, ReadsTheTable) {
  const std::string t = root;
  struct Case {
    std::string setting;
    std::vector<Expected> table;
  } cases[] = {
      {"C=" + t + "/data,label=daten;D=" + t + "/usb;N=" + t +
           "/share,remote;R=" + t + "/cd,cdrom",
       {{'C', t + "/data", DriveKind::Local, "DATEN"},
        {'D', t + "/usb", DriveKind::Local, ""},
        {'N', t + "/share", DriveKind::Remote, ""},
        {'R', t + "/cd", DriveKind::CdRom, ""}}},
      // Lower-case letters and empty entries; the table comes out sorted.
      {";;e=" + t + "/usb;;c=" + t + "/data;",
       {{'C', t + "/data", DriveKind::Local, ""},
        {'E', t + "/usb", DriveKind::Local, ""}}},
      // Trailing slashes go, "/" stays, a symbolic link is resolved.
      {"C=" + t + "/data//;D=/;E=" + t + "/link",
       {{'C', t + "/data", DriveKind::Local, ""},
        {'D', "/", DriveKind::Local, ""},
        {'E', t + "/data", DriveKind::Local, ""}}},
      // A CD-ROM stays one, whichever flag comes first.
      {"C=" + t + "/cd,cdrom,remote;D=" + t + "/cd,remote,cdrom",
       {{'C', t + "/cd", DriveKind::CdRom, ""},
        {'D', t + "/cd", DriveKind::CdRom, ""}}},
      // Labels become CP437 capitals (ß has none); 11 characters fit, also
      // when UTF-8 needs more bytes for them.
      {"C=" + t + "/data,label=grüße;D=" + t +
           "/usb,label=äääääääääää;E=" + t + "/cd,label=Mein Archiv",
       {{'C', t + "/data", DriveKind::Local, "GR\x9A\xE1" "E"},
        {'D', t + "/usb", DriveKind::Local, std::string(11, '\x8E')},
        {'E', t + "/cd", DriveKind::Local, "MEIN ARCHIV"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<Drive> drives;
    std::string error;
    ASSERT_TRUE(ParseDriveSetting(c.setting, drives, error)) << error;
    ExpectTable(drives, c.table);
    for (const Drive& d : drives) EXPECT_EQ(d.dev, DevOf(d.host_dir));
  }
}

// The letter must be exactly one byte before the "=": "CD" and the two UTF-8 bytes of "Ä" put the
// "=" at index 2, an empty name puts it at 0, and all three fail alike. The path is resolved
// before any flag is read, so the control-byte case, which contains a comma, fails on its path and
// not on the flag behind it. A trailing comma yields one empty flag, which is unknown.
TEST_F(DriveSetting, RejectsWhatIsOff) {
  const std::string t = root;
  struct Case {
    std::string setting;
    std::string error;
  } cases[] = {
      {"N=relativ",
       "Fehler in ZEK_DRIVES: \"N=relativ\" - kein absoluter Pfad eines "
       "vorhandenen Verzeichnisses"},
      {"C=" + t + "/nowhere", "\"C=" + t + "/nowhere\" - kein absoluter Pfad"},
      {"C=" + t + "/file", "\"C=" + t + "/file\" - kein absoluter Pfad"},
      {"C=", "\"C=\" - kein absoluter Pfad"},
      {"1=" + t, "\"1=" + t + "\" - kein Laufwerksbuchstabe von A bis Z"},
      {"CD=" + t, "\"CD=" + t + "\" - kein Laufwerksbuchstabe"},
      {"Ä=" + t, "kein Laufwerksbuchstabe"},
      {"=" + t, "kein Laufwerksbuchstabe"},
      {"C" + t, "\"C" + t + "\" - erwartet wird BUCHSTABE=VERZEICHNIS"},
      {"C=" + t + "/data;D=" + t + "/usb;c=" + t + "/cd",
       "\"c=" + t + "/cd\" - Laufwerk C: ist doppelt angegeben"},
      {"C=" + t + ",readonly", "unbekannte Angabe \"readonly\""},
      {"C=" + t + ",remotely", "unbekannte Angabe \"remotely\""},
      {"C=" + t + ",label", "unbekannte Angabe \"label\""},
      {"C=" + t + ",", "unbekannte Angabe \"\""},
      {"C=" + t + ",label=ABCDEFGHIJKL",
       "\"C=" + t + ",label=ABCDEFGHIJKL\" - Bezeichnung länger als 11 "
       "Zeichen"},
      {";;", "\";;\" - kein Laufwerk angegeben"},
      {"C=/\x1b]2,x\x07\x9b" "2J", "\"C=/?]2,x??2J\" - kein absoluter Pfad"},
      {"C=" + t + ",\x1b[1m", "unbekannte Angabe \"?[1m\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<Drive> drives;
    std::string error;
    EXPECT_FALSE(ParseDriveSetting(c.setting, drives, error));
    // A substring is enough, so a case lists just the telling part of the message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind("Fehler in ZEK_DRIVES: \"", 0), 0u) << error;
  }
}

// The block runs in a child process, so its setenv does not reach the other tests. The first entry
// is valid; the message must quote the second one alone.
TEST_F(DriveSetting, StartDrivesEndsOnABadSetting) {
  EXPECT_EXIT(
      {
        setenv("ZEK_DRIVES", ("C=" + root + "/data;N=relativ").c_str(), 1);
        EndRun(StartDrives());
      },
      ::testing::ExitedWithCode(2),
      "Fehler in ZEK_DRIVES: \"N=relativ\" - kein absoluter Pfad");
}

TEST_F(DriveSetting, StartDrivesTakesTheSetting) {
  setenv("ZEK_DRIVES", ("D=" + root + "/usb;C=" + root + "/data").c_str(), 1);
  StartDrives();
  // Cleared before the first assertion, which could leave the test early and let the setting leak
  // into later ones. The table itself stays filled.
  unsetenv("ZEK_DRIVES");
  ASSERT_EQ(AllDrives().size(), 2u);
  EXPECT_EQ(AllDrives()[0].host_dir, root + "/data");
  EXPECT_EQ(AllDrives()[1].host_dir, root + "/usb");
}

// Reads the mounts of the machine running the test, so it checks only what holds everywhere: C: is
// added with or without a root line, and further letters start at D.
TEST(Drives, StartDrivesWithoutSettingHasTheRootAsC) {
  unsetenv("ZEK_DRIVES");
  StartDrives();
  const Drive* c = FindDrive('C');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->host_dir, "/");
  EXPECT_EQ(c->dev, DevOf("/"));
  EXPECT_FALSE(DriveExists('A'));
  EXPECT_FALSE(DriveExists('B'));
}

// A desktop machine's mount table, pseudo filesystems and all.
const char kDesktopMounts[] =
    "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "22 21 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "23 21 0:22 / /sys rw shared:2 - sysfs sysfs rw\n"
    "24 21 0:5 / /dev rw - devtmpfs udev rw,size=100k\n"
    "25 24 0:25 / /dev/pts rw - devpts devpts rw\n"
    "26 21 0:26 / /tmp rw shared:5 - tmpfs tmpfs rw\n"
    "27 23 0:27 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "28 21 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "29 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
    "30 21 8:3 /alice/share /srv/share rw - ext4 /dev/sda3 rw\n"
    "31 21 8:3 / /mnt/home-again rw - ext4 /dev/sda3 rw\n"
    "32 21 8:17 / /media/My\\040Disk rw - exfat /dev/sdb1 rw\n"
    "33 21 0:40 / /mnt/net rw - nfs4 server:/export rw\n"
    "34 21 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "35 21 0:41 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
    "36 21 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "37 21 0:42 / /mnt/cifs rw - cifs //nas/share rw\n"
    "38 29 0:43 / /home/alice/remote rw - fuse.sshfs alice@host:/ rw\n"
    "39 21 0:44 / /proc/sys/fs/binfmt_misc rw - autofs systemd-1 rw\n"
    "\n"
    "not a mount line\n";

// /srv/share drops out because it shows only /alice/share of its filesystem, /mnt/home-again
// because 8:3 with root "/" was already taken by /home. Mount points sort by byte value, so
// "/media/My Disk" comes before "/media/cdrom".
TEST(DrivesFromMountInfo, DesktopTable) {
  std::vector<DiskLabel> labels = {
      {"root", "/dev/sda2", makedev(8, 2)},
      {"efi", "/dev/sda1", 0},
      // Matched through the device number: the mount names another path.
      {"m\xC3\xBCll\\x20und\\x20mehr", "/dev/other", makedev(8, 17)},
      {"Urlaubsfotos\\x202024", "/dev/sr0", makedev(11, 0)},
      {"unused", "/dev/sdz1", makedev(8, 99)},
  };
  // Labels from disk are cut to 11 characters, where ZEK_DRIVES would reject them: "MÜLL UND MEHR"
  // has 13 and loses its last two.
  ExpectTable(DrivesFromMountInfo(kDesktopMounts, labels),
              {{'C', "/", DriveKind::Local, "ROOT"},
               {'D', "/boot/efi", DriveKind::Local, "EFI"},
               {'E', "/home", DriveKind::Local, ""},
               {'F', "/home/alice/remote", DriveKind::Remote, ""},
               {'G', "/media/My Disk", DriveKind::Local, "M\x9ALL UND ME"},
               {'H', "/media/cdrom", DriveKind::CdRom, "URLAUBSFOTO"},
               {'I', "/mnt/cifs", DriveKind::Remote, ""},
               {'J', "/mnt/net", DriveKind::Remote, ""}});
}

// The parser keeps the major:minor pair of the text; only StartDrives replaces it with the device
// from stat. Index 2 is /home, after C: and /boot/efi.
TEST(DrivesFromMountInfo, DeviceNumbersComeFromTheTable) {
  std::vector<Drive> drives = DrivesFromMountInfo(kDesktopMounts, {});
  ASSERT_GE(drives.size(), 3u);
  EXPECT_EQ(drives[0].dev, makedev(8, 2));
  EXPECT_EQ(drives[2].dev, makedev(8, 3));
}

// The root becomes C: without passing the filters, so an overlay there counts while the one on
// /tmp/cache does not. For btrfs, /@home matches its subvol option, /@home/alice/x does not, and
// /home2 repeats a known device and root. In the last case \134 is 64 + 24 + 4 = 92, a backslash,
// and \011 is 9, a tab.
TEST(DrivesFromMountInfo, RootCases) {
  struct Case {
    const char* name;
    std::string mountinfo;
    std::vector<Expected> table;
  } cases[] = {
      {"a later mount hides the earlier one at the same place",
       "1 0 0:1 / / rw - rootfs rootfs rw\n"
       "2 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
       "3 2 8:5 / /data rw - xfs /dev/sda5 rw\n"
       "4 2 8:6 / /data rw - ext4 /dev/sda6 rw\n"
       "5 2 8:1 / /again rw - ext4 /dev/sda1 rw\n",
       {{'C', "/", DriveKind::Local, ""},
        {'D', "/data", DriveKind::Local, "SIX"}}},
      {"a container: overlay at the root, bind-mounted files",
       "600 500 0:50 / / rw - overlay overlay rw,lowerdir=/x\n"
       "601 600 0:51 / /proc rw - proc proc rw\n"
       "602 600 254:0 /docker/containers/ab/hosts /etc/hosts rw - ext4 "
       "/dev/vda rw\n"
       "603 600 254:0 /volumes/work /work rw - ext4 /dev/vda rw\n"
       "604 600 0:52 / /tmp/cache rw - overlay overlay rw\n",
       {{'C', "/", DriveKind::Local, ""}}},
      {"btrfs subvolumes are drives, a bind inside one is not",
       "1 0 0:30 /@ / rw - btrfs /dev/sda2 rw,subvol=/@\n"
       "2 1 0:30 /@home /home rw - btrfs /dev/sda2 rw,subvolid=257,"
       "subvol=/@home\n"
       "3 1 0:30 /@home/alice/x /srv/x rw - btrfs /dev/sda2 rw,subvol=/@home\n"
       "4 1 0:30 /@home /home2 rw - btrfs /dev/sda2 rw,subvol=/@home\n",
       {{'C', "/", DriveKind::Local, ""}, {'D', "/home", DriveKind::Local, ""}}},
      {"a table without the root still has C:",
       "3 2 8:5 / /data rw - xfs /dev/sda5 rw\n",
       {{'C', "/", DriveKind::Local, ""}, {'D', "/data", DriveKind::Local, ""}}},
      {"an unreadable table gives C: alone", "",
       {{'C', "/", DriveKind::Local, ""}}},
      {"a network root is remote",
       "1 0 0:60 / / rw - nfs4 srv:/root rw\n",
       {{'C', "/", DriveKind::Remote, ""}}},
      {"optional fields before the separator",
       "1 0 8:1 / / rw shared:1 master:2 propagate_from:3 - ext4 /dev/a rw\n"
       "2 1 8:2 / /b\\134c\\011d rw shared:4 - ext4 /dev/b rw\n",
       {{'C', "/", DriveKind::Local, ""},
        {'D', "/b\\c\td", DriveKind::Local, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The one label belongs to /dev/sda6, so "SIX" on /data proves that the later of the two
    // mounts there was kept.
    ExpectTable(DrivesFromMountInfo(c.mountinfo, {{"six", "/dev/sda6", 0}}),
                c.table);
  }
}

TEST(DrivesFromMountInfo, LettersEndAtZ) {
  std::string mountinfo = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
  // 30 filesystems, listed in reverse: the letters follow the mount points.
  for (int i = 30; i >= 1; --i) {
    char line[100];
    // Each line needs its own minor number, or it would be dropped as a repeat of the same
    // filesystem. The zero padding makes byte order agree with number order; unpadded, d10 would
    // sort before d2.
    std::snprintf(line, sizeof line,
                  "%d 1 9:%d / /mnt/d%02d rw - ext4 /dev/md%d rw\n", i + 1, i,
                  i, i);
    mountinfo += line;
  }
  std::vector<Drive> drives = DrivesFromMountInfo(mountinfo, {});
  // C: plus the 23 letters D to Z; d24 to d30 get none.
  ASSERT_EQ(drives.size(), 24u);
  EXPECT_EQ(drives[1].letter, 'D');
  EXPECT_EQ(drives[1].host_dir, "/mnt/d01");
  EXPECT_EQ(drives[23].letter, 'Z');
  EXPECT_EQ(drives[23].host_dir, "/mnt/d23");
}

// Nothing here touches the disk, so the directories need not exist. A letter without a drive is
// neither remote nor CD-ROM.
TEST(Drives, KindsAndLookUp) {
  SetDrives({{'R', "/media/cd", DriveKind::CdRom, {}, 0},
             {'C', "/", DriveKind::Local, {}, 0},
             {'N', "/mnt/net", DriveKind::Remote, {}, 0}});
  ASSERT_EQ(AllDrives().size(), 3u);
  EXPECT_EQ(AllDrives()[0].letter, 'C');  // kept in letter order
  struct Case {
    char letter;
    bool exists, remote, cdrom;
  } cases[] = {
      {'C', true, false, false}, {'c', true, false, false},
      {'N', true, true, false},  {'n', true, true, false},
      {'R', true, false, true},  {'D', false, false, false},
      {'A', false, false, false}, {'1', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(DriveExists(c.letter), c.exists);
    EXPECT_EQ(IsRemoteDrive(c.letter), c.remote);
    EXPECT_EQ(IsCdRomDrive(c.letter), c.cdrom);
  }
}

// The host directory "/" is compared as an empty prefix and so holds every absolute path, but any
// longer match beats it. A match must end at a "/" or at the end of the path: in /srv/data2/x a
// "2" follows, so D: does not hold it and C: does. D: and F: tie, and only a strictly longer
// directory replaces the first one found.
TEST(Drives, DriveOfHostPath) {
  SetDrives({{'C', "/", DriveKind::Local, {}, 0},
             {'D', "/srv/data", DriveKind::Local, {}, 0},
             {'E', "/srv/data/inner", DriveKind::Local, {}, 0},
             {'F', "/srv/data", DriveKind::Local, {}, 0}});
  struct Case {
    const char* path;
    char letter;  // 0: no drive
    const char* rest;
  } cases[] = {
      {"/", 'C', ""},
      {"/etc/passwd", 'C', "etc/passwd"},
      {"/srv/data2/x", 'C', "srv/data2/x"},
      {"/srv/data", 'D', ""},  // the same directory twice: the lower letter
      {"/srv/data/", 'D', ""},
      {"/srv/data/a/b", 'D', "a/b"},
      {"/srv/data/innerx", 'D', "innerx"},
      {"/srv/data/inner", 'E', ""},
      {"/srv/data/inner/z.txt", 'E', "z.txt"},
      {"relative/path", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The filler shows that rest is really overwritten, even when the result is empty.
    std::string rest = "unchanged";
    const Drive* d = DriveOfHostPath(c.path, &rest);
    if (c.letter == 0) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->letter, c.letter);
    EXPECT_EQ(rest, c.rest);
  }

  // Without a drive on "/", a path above all host directories belongs to none. Results point into
  // the table, so pointers obtained before this call must not be used after it.
  SetDrives({{'D', "/srv/data", DriveKind::Local, {}, 0}});
  EXPECT_EQ(DriveOfHostPath("/srv", nullptr), nullptr);
  EXPECT_EQ(DriveOfHostPath("/srv/data/x", nullptr), FindDrive('D'));
}

}  // namespace
