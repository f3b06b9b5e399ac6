/*
 * Lets program code run many times in one process: input is cut into views, a program end becomes
 * an exception, and a temporary tree serves as drives C: and D:. The tree is built once; Start and
 * CatchProgramEnd are called again for each input.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "options/drive_select.h"
#include "options/settings.h"
#include "support/dos_path.h"
#include "support/drives.h"
#include "support/exit_hooks.h"
#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/frames.h"
#include "tui/cursor.h"
#include "tui/keyboard_input.h"
#include "tui/test_keyboard.h"
#include "tui/keys.h"
#include "tui/text_page.h"

// The views point into text, which must outlive them. At least one part comes back, even for empty
// text; "a,,b" cut at commas gives "a", "" and "b".
std::vector<std::string_view> SplitInput(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

namespace {

bool end_hook_armed = false;

void ThrowProgramEnded() {
  // Cleared before the throw leaves the function, so that the next CatchProgramEnd adds the hook
  // again.
  end_hook_armed = false;
  throw ProgramEnded{};
}

void ErrorLineToNowhere(const Str&) {}

}  // namespace

void CatchProgramEnd() {
  // A hook runs once and leaves the list, so it is armed again after it ran.
  if (!end_hook_armed) AddExitHook(ThrowProgramEnded);
  end_hook_armed = true;
  SetErrorLineWriter(ErrorLineToNowhere);
}

FuzzDrives::FuzzDrives() {
  char templ[] = "/tmp/zek-fuzz-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  root = templ;
  // Parents come before their children, since mkdir makes one level only.
  for (const char* d : {"c", "c/WORK", "c/WORK/Long Name", "d"})
    mkdir(Path(d).c_str(), 0755);
  FILE* f = std::fopen(Path("c/WORK/LISTE.TXT").c_str(), "w");
  if (f) {
    std::fputs("*.TXT\r\n;Kommentar\r\nA?C.*\n", f);
    std::fclose(f);
  }
  std::vector<Drive> drives;
  for (auto [letter, dir] : {std::pair{'C', "c"}, std::pair{'D', "d"}}) {
    Drive d;
    d.letter = letter;
    d.host_dir = Path(dir);
    struct stat st;
    stat(d.host_dir.c_str(), &st);
    d.dev = st.st_dev;
    drives.push_back(d);
  }
  SetDrives(drives);
  setenv("TMPDIR", Path("d").c_str(), 1);
}

FuzzDrives::~FuzzDrives() {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void FuzzDrives::Start() const {
  if (chdir(Path("c/WORK").c_str()) != 0) std::abort();
  StartDosPaths();
  StartTextPage();
  StartColorMaps();
  StartFrames();
  StartCursor();
  StartSettings();
  StartDriveSelect();
  StartTestKeyboard(false);
  StartKeys();
}

const FuzzDrives& TheFuzzDrives() {
  // Built on the first call; as a static it is destroyed at normal exit, which removes the tree.
  static FuzzDrives drives;
  return drives;
}
