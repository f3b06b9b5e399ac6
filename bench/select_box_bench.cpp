// The result browser's machinery over a selector list of 200,000 hits: the
// line index built by the text base, and the selection box redrawing its
// page on the text page for End, PgDn and Home (in-process, no terminal).
//
// Each box benchmark starts the box on the open window, gives it one key
// and ends it with the Esc that an ended input gives, so one iteration is
// two full page draws (the start and the key's); BM_BoxStartOnly is the
// start alone, for the difference. The index benchmark reports lines per
// second; every benchmark reports the process's peak resident set, which
// stays flat because neither unit keeps the list in memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "browse/result_browser.h"
#include "support/test_temp_dir.h"
#include "support/text_base.h"
#include "tui/color_maps.h"
#include "tui/frames.h"
#include "tui/cursor.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/screen_save.h"
#include "tui/screen_writer.h"
#include "tui/select_box.h"
#include "tui/test_keyboard.h"
#include "tui/text_page.h"
#include "tui/windows.h"

namespace {

constexpr int32_t kHits = 200000;

// A selector list as a search writes it: the 78-byte entry (the DOS path
// filled with FAh, attributes, size, date and time), a TAB, the host path.
struct SelectorList {
  TestTempDir dir;
  std::string text = dir / "VIEW.MMO";
  std::string index = dir / "ZEK.NDX";

  SelectorList() {
    FILE* f = fopen(text.c_str(), "wb");
    char dos[64], host[128], line[256];
    for (int32_t i = 1; i <= kHits; ++i) {
      snprintf(dos, sizeof dos, "C:\\PROJEKTE\\TEIL%03d\\DATEI%03d.TXT",
               i / 1000, i % 1000);
      std::string entry = dos;
      entry.resize(48, '\xfa');
      snprintf(line, sizeof line, "%s ...A %10d 12.03.97 14:22",
               entry.c_str(), i * 37);
      std::string l = line;
      l.resize(78, ' ');
      snprintf(host, sizeof host, "/srv/projekte/teil%03d/Datei%03d.txt",
               i / 1000, i % 1000);
      fprintf(f, "%s\t%s\r\n", l.c_str(), host);
    }
    fclose(f);
    SetIndexName(index);
    SetTextName(text);
  }
};

SelectorList& List() {
  static SelectorList list;
  return list;
}

void ReportMemory(benchmark::State& state) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["maxrss_kB"] = static_cast<double>(ru.ru_maxrss);
}

void BM_BuildIndex(benchmark::State& state) {
  List();
  for (auto _ : state) BuildIndex();
  state.SetItemsProcessed(state.iterations() * LineCount());
  ReportMemory(state);
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

// The browser's display line of the list line.
std::string DisplayLine(int32_t n) { return DisplayLineOf(ReadLine(n)).str(); }

int OpenBrowserWindow() {
  static int window = 0;
  List();
  if (window == 0) {
    BuildIndex();
    OpenTextBase();
    StartTextPage();
    StartColorMaps();
    StartFrames();
    StartScreenWriter();
    StartCursor();
    StartWindows();
    StartScreenSave();
    StartKeys();
    StartSelectBox();
    SetSelectAttrib(0, 0, 0x18, 0x19, 0xF0, 0xB1, 0xFE, 7, 0, 14, 8, 7);
    SetBoxSearch(0);
    SetBoxPlainLines(1);
    SetBoxStatus(0, 7, 15, Str::FromBytes(" $ESC% = Ende  $\x11\xd9% = Auswahl "));
    window = AddWin(2, 3, 77, WinRows - 4, 2, 8, 7, 1, 0, 7, " Ergebnis ");
    OpenWin(window, " ");
    SetBoxWindowOpen(1);
  }
  return window;
}

void RunBox(benchmark::State& state, int32_t start, const char* key) {
  int window = OpenBrowserWindow();
  int32_t line = 0;
  for (auto _ : state) {
    StartTestKeyboard(false);
    FeedKeys(key);
    xSetWinKoord(3, window, static_cast<uint8_t>(WinRows - 4));
    line = SBoxSelect(window, start, kHits, DisplayLine);
    benchmark::DoNotOptimize(line);
  }
  state.counters["line"] = line;
  ReportMemory(state);
}

void BM_BoxStartOnly(benchmark::State& state) { RunBox(state, 1, ""); }
void BM_BoxEnd(benchmark::State& state) { RunBox(state, 1, "\x1b[F"); }
void BM_BoxPgDn(benchmark::State& state) { RunBox(state, 1, "\x1b[6~"); }
void BM_BoxHome(benchmark::State& state) {
  RunBox(state, kHits - 30, "\x1b[H");
}
BENCHMARK(BM_BoxStartOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxPgDn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxHome)->Unit(benchmark::kMicrosecond);

}  // namespace
