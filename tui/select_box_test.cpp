#include "tui/select_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tui/frames.h"
#include "tui/keyboard_input.h"
#include "tui/keys.h"
#include "tui/test_keyboard.h"
#include "tui/test_screen.h"
#include "tui/windows.h"

namespace {

const std::string kDown = "\x1b[B", kUp = "\x1b[A", kPgDn = "\x1b[6~",
                  kPgUp = "\x1b[5~", kHome = "\x1b[H", kEnd = "\x1b[F",
                  kF1 = "\x1bOP", kEnter = "\r", kCtrlQ = "\x11";

constexpr uint8_t kOff = 0xF0, kUpArrow = 0x18, kDownArrow = 0x19,
                  kTrack = 0xB1, kThumb = 0xFE;

// The lines the box asked for, to show it keeps none of its own.
int lines_asked = 0;
std::string Numbered(int32_t n) {
  ++lines_asked;
  return n == 0 ? std::string() : "Zeile " + std::to_string(n);
}

std::vector<std::string> list_lines;  // for lines of a test's own
std::string Listed(int32_t n) {
  if (n < 1 || n > static_cast<int32_t>(list_lines.size())) return {};
  return list_lines[n - 1];
}

// The list window of the browsers: frame 8 on 7, text 0 on 7, from row 3,
// so the inside is columns 3..77 and rows 4.. (inside row r on screen row
// r + 3); the scroll bar stands in column 78.
int ListWindow(int inside_rows) {
  return AddWin(2, 3, 77, inside_rows + 1, 2, 8, 7, 1, 0, 7, " Liste ");
}
std::string InsideRow(int r) {
  std::string s = RowText(r + 3, 3, 74);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// The inside row with the bar (light grey on black), 0 for none.
int BarRow(int rows) {
  for (int r = 1; r <= rows; ++r)
    if (AttrAt(3, r + 3) == 0x07) return r;
  return 0;
}
// The scroll-bar column from inside row 0 (the top frame line) down.
std::string BarColumn(int rows) {
  std::string s;
  for (int r = 0; r <= rows + 1; ++r) s += static_cast<char>(CharAt(78, r + 3));
  return s;
}

// What a hot key X sees of the box.
struct Seen {
  int32_t line;
  std::string text;
  std::string top_row;
  int bar_row;
  std::string bar_column;
  std::string second_row;  // inside row 2, as it stands
  std::vector<std::string> rows;
};
std::vector<Seen> seen;
int seen_rows = 20;
void Look(int32_t line, const std::string& text) {
  std::vector<std::string> rows;
  for (int r = 1; r <= seen_rows; ++r) rows.push_back(InsideRow(r));
  seen.push_back({line, text, InsideRow(1), BarRow(seen_rows),
                  BarColumn(seen_rows), RowText(5, 3, 75), rows});
}

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

class SelectBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTestScreen();
    StartKeys();
    StartSelectBox();
    SetSelectAttrib(0, 0, kUpArrow, kDownArrow, kOff, kTrack, kThumb, 7, 0,
                    14, 8, 7);
    SetBoxSearch(0);
    SetBoxKeepWindow(1);
    AddBoxHotKey('X', Look);
    seen.clear();
    seen_rows = 20;
    lines_asked = 0;
  }
  void Keys(const std::string& keys, bool is_terminal = false) {
    StartTestKeyboard(is_terminal);
    FeedKeys(keys);
  }
};

// A short list: the window shrinks to it, no scroll bar, the key bar on
// the bottom frame line.
TEST_F(SelectBoxTest, ShortListShrinksTheWindow) {
  int w = ListWindow(20);
  SetBoxStatus(0, 7, 15, " $ESC% = Ende ");
  Keys(kEnter);
  EXPECT_EQ(SBoxSelect(w, 1, 5, Numbered), 1);
  EXPECT_EQ(LastKey(), 13);
  EXPECT_EQ(xGetWinKoord(3, w), 6);
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(InsideRow(r), "Zeile " + std::to_string(r));
  EXPECT_EQ(BarRow(5), 1);
  EXPECT_EQ(BarColumn(5), "\xB8\xB3\xB3\xB3\xB3\xB3\xBE");  // the frame only
  EXPECT_EQ(RowText(9, 2, 16), "\xD4 ESC = Ende \xCD\xCD\xCD");
  EXPECT_EQ(AttrAt(4, 9), 0x7F);  // "ESC" highlighted
  EXPECT_EQ(AttrAt(8, 9), 0x70);
  // The cursor is back as the normal underline.
  EXPECT_FALSE(Page.cursor_hidden);
  EXPECT_EQ(GetCursorShape().start, 10);
  EXPECT_EQ(GetCursorShape().end, 11);
}

// 61 lines in 21 rows, view mode from line 1: the hidden current line is
// the bottom one; the thumb stands on inside row 8 (19 * 21 / 60 = 6.65).
TEST_F(SelectBoxTest, ViewModeScrollBarAndHiddenLine) {
  int w = ListWindow(21);
  seen_rows = 21;
  Keys("X" + kDown + "X" + kUp + "X" + kUp + "X");
  EXPECT_EQ(SBoxView(w, 1, 61, Numbered), 1);
  ASSERT_EQ(seen.size(), 4u);
  std::string bar = BarColumn(21);
  EXPECT_EQ(seen[0].line, 21);
  EXPECT_EQ(seen[0].top_row, "Zeile 1");
  EXPECT_EQ(seen[0].bar_row, 0);  // no bar in view mode
  std::string expected = "\xB8" + std::string(1, static_cast<char>(kOff)) +
                         std::string(19, static_cast<char>(kTrack)) +
                         std::string(1, static_cast<char>(kDownArrow)) + "\xBE";
  expected[8] = static_cast<char>(kThumb);
  EXPECT_EQ(seen[0].bar_column, expected);
  // The first Down scrolls; the first Up only moves the hidden line to the
  // top row; the second Up scrolls back.
  EXPECT_EQ(seen[1].top_row, "Zeile 2");
  EXPECT_EQ(seen[1].line, 22);
  EXPECT_EQ(seen[1].bar_column[1], static_cast<char>(kUpArrow));
  EXPECT_EQ(seen[2].top_row, "Zeile 2");
  EXPECT_EQ(seen[2].line, 2);
  EXPECT_EQ(seen[3].top_row, "Zeile 1");
  EXPECT_EQ(seen[3].line, 1);
  EXPECT_EQ(seen[3].bar_column[1], static_cast<char>(kOff));
  EXPECT_EQ(InsideRow(21), "Zeile 21");
}

// The result browser's first round starts at line 0.
TEST_F(SelectBoxTest, StartLineZero) {
  int w = ListWindow(20);
  Keys("X" + kUp + "X" + kEnter);
  EXPECT_EQ(SBoxSelect(w, 0, 60, Numbered), 0);
  EXPECT_EQ(LastKey(), 13);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].top_row, "");  // line 0
  EXPECT_EQ(seen[0].bar_row, 2);
  EXPECT_EQ(seen[0].line, 1);
  EXPECT_EQ(seen[1].bar_row, 1);
  EXPECT_EQ(seen[1].line, 0);
}

TEST_F(SelectBoxTest, StartLineZeroInAShortList) {
  int w = ListWindow(20);
  Keys("X" + kDown + kDown + kDown + "X" + kDown + "X" + kHome + kUp + "X");
  SBoxSelect(w, 0, 5, Numbered);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(xGetWinKoord(3, w), 6);
  EXPECT_EQ(seen[0].top_row, "");
  EXPECT_EQ(seen[1].bar_row, 5);  // line 4 on the last row
  EXPECT_EQ(seen[1].top_row, "");
  EXPECT_EQ(seen[2].top_row, "Zeile 1");  // Down at the bottom scrolled
  EXPECT_EQ(seen[2].line, 5);
  EXPECT_EQ(seen[2].bar_row, 5);
  EXPECT_EQ(seen[3].line, 1);  // line 0 is out of reach now
  EXPECT_EQ(seen[3].top_row, "Zeile 1");
}

// A single line from start 0: the page of one row shows line 0 and the
// bar stands below it on line 1; Down brings line 1 onto the row, the bar
// with it, and Enter returns it (moved on too, the bar would leave the
// list, and the frame line below would get the line).
TEST_F(SelectBoxTest, StartLineZeroWithASingleLine) {
  int w = ListWindow(20);
  Keys("X" + kDown + "X" + kDown + kEnter);
  EXPECT_EQ(SBoxSelect(w, 0, 1, Numbered), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].top_row, "");
  EXPECT_EQ(seen[0].line, 1);
  EXPECT_EQ(seen[1].top_row, "Zeile 1");
  EXPECT_EQ(seen[1].line, 1);
  EXPECT_EQ(seen[1].bar_row, 1);
  // The bottom frame line kept its key bar.
  EXPECT_EQ(CharAt(2, 5), 0xD4);
}

struct MoveCase {
  const char* name;
  int32_t start, count;
  std::string keys;
  std::string top_row;  // after the keys
  int32_t line;
  int bar_row;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class SelectBoxMoveTest : public SelectBoxTest,
                          public testing::WithParamInterface<MoveCase> {};

TEST_P(SelectBoxMoveTest, KeysMoveBarAndPage) {
  const MoveCase& c = GetParam();
  int w = ListWindow(20);
  Keys(c.keys + "X");
  SBoxSelect(w, c.start, c.count, Numbered);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].top_row, c.top_row);
  EXPECT_EQ(seen[0].line, c.line);
  EXPECT_EQ(seen[0].bar_row, c.bar_row);
  EXPECT_EQ(seen[0].text, "Zeile " + std::to_string(c.line));
  // Scrolled or drawn afresh, the page shows consecutive lines.
  int top = std::stoi(c.top_row.substr(6));
  for (int r = 1; r <= 20; ++r)
    EXPECT_EQ(seen[0].rows[r - 1], "Zeile " + std::to_string(top + r - 1)) << r;
}

struct ViewCase {
  const char* name;
  int32_t start;
  std::string keys;
  std::string top_row;
  int32_t line;  // the hidden current line
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class ListViewTest : public SelectBoxTest,
                     public testing::WithParamInterface<ViewCase> {};

TEST_P(ListViewTest, KeysScrollThePage) {
  const ViewCase& c = GetParam();
  int w = ListWindow(20);
  Keys(c.keys + "X");
  SBoxView(w, c.start, 60, Numbered);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].top_row, c.top_row);
  EXPECT_EQ(seen[0].line, c.line);
  EXPECT_EQ(seen[0].bar_row, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ListViewTest,
    testing::Values(
        ViewCase{"StartOne", 1, "", "Zeile 1", 20},
        ViewCase{"StartTen", 10, "", "Zeile 10", 10},
        ViewCase{"DownMovesTheHiddenLineFirst", 10, kDown, "Zeile 10", 29},
        ViewCase{"SecondDownScrolls", 10, kDown + kDown, "Zeile 11", 30},
        ViewCase{"UpAtTheTopScrolls", 10, kUp, "Zeile 9", 9},
        ViewCase{"PgDn", 1, kPgDn, "Zeile 20", 39},
        ViewCase{"PgDnToTheEnd", 1, kPgDn + kPgDn + kPgDn, "Zeile 41", 60},
        ViewCase{"PgUp", 41, kPgUp, "Zeile 22", 22},
        ViewCase{"HomeHidesTheLineAtTheBottom", 41, kHome, "Zeile 1", 20},
        ViewCase{"End", 1, kEnd, "Zeile 41", 60},
        ViewCase{"CtrlQ", 1, kCtrlQ, "Zeile 41", 60},
        ViewCase{"SBackToTheStart", 30, kEnd + "S", "Zeile 20", 30}),
    [](const testing::TestParamInfo<ViewCase>& i) { return i.param.name; });

// A hot key that puts a screen of its own up and takes it down again, as
// the browser's tools do: the box goes on where it was.
void OwnScreen(int32_t, const std::string&) {
  Freeze();
  SetWinShadow('e');
  OpenWin(AddWin(10, 5, 40, 10, 4, 15, 4, 1, 14, 4, " Werkzeug "), " ");
  WriteMarked(14, 4, 15, "läuft ..."_cp);
  Unfreeze();
}

TEST_F(SelectBoxTest, HotKeyWithAScreenOfItsOwn) {
  int w = ListWindow(20);
  AddBoxHotKey('V', OwnScreen);
  Keys("v" + kDown + "X");
  EXPECT_EQ(SBoxSelect(w, 1, 60, Numbered), 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].bar_row, 2);
  for (int r = 1; r <= 20; ++r)
    EXPECT_EQ(seen[0].rows[r - 1], "Zeile " + std::to_string(r));
  EXPECT_EQ(AttrAt(3, 4), 0x70);  // the bar left line 1
  EXPECT_EQ(CharAt(78, 4), 0xF0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SelectBoxMoveTest,
    testing::Values(
        MoveCase{"Start57", 57, 60, "", "Zeile 41", 57, 17},
        MoveCase{"Down", 1, 60, kDown + kDown, "Zeile 1", 3, 3},
        MoveCase{"DownScrollsAtTheBottom", 1, 60, Repeat(kDown, 20),
                 "Zeile 2", 21, 20},
        MoveCase{"PgDnThenDown", 1, 60, kPgDn + kDown + kDown, "Zeile 20",
                 22, 3},
        MoveCase{"UpScrollsAtTheTop", 30, 60, kPgUp + kUp, "Zeile 10", 10, 1},
        MoveCase{"PgDn", 1, 60, kPgDn, "Zeile 20", 20, 1},
        MoveCase{"PgDnNearTheEnd", 1, 60, kPgDn + kPgDn + kPgDn, "Zeile 41",
                 60, 20},
        MoveCase{"PgUp", 50, 60, kPgUp, "Zeile 22", 31, 10},
        MoveCase{"PgUpNearTheStart", 10, 60, kDown + kPgUp, "Zeile 1", 1, 1},
        MoveCase{"PgUpOnTheFirstPage", 1, 60, kDown + kPgUp, "Zeile 1", 2, 2},
        MoveCase{"End", 1, 60, kEnd, "Zeile 41", 60, 20},
        MoveCase{"EndThenHome", 1, 60, kEnd + kHome, "Zeile 1", 1, 1},
        MoveCase{"CtrlQIsEnd", 1, 60, kCtrlQ, "Zeile 41", 60, 20},
        MoveCase{"WBringsTheStartBack", 30, 60, kEnd + "w", "Zeile 20", 30,
                 11},
        MoveCase{"GUpperCase", 30, 60, kHome + "G", "Zeile 20", 30, 11},
        MoveCase{"SNearTheEnd", 57, 60, kHome + "s", "Zeile 41", 57, 17},
        MoveCase{"WWithStartOne", 1, 60, kEnd + "W", "Zeile 1", 1, 1},
        MoveCase{"F1ChangesNothing", 5, 60, kF1, "Zeile 5", 5, 1},
        MoveCase{"OtherLettersChangeNothing", 5, 60, "P@", "Zeile 5", 5, 1}),
    [](const testing::TestParamInfo<MoveCase>& i) { return i.param.name; });

// The thumb moves over the track as the bar goes down the list; the arrows
// switch to the off character at either end.
TEST_F(SelectBoxTest, ThumbAndArrowsFollowTheList) {
  int w = ListWindow(20);
  Keys("X" + kPgDn + "X" + kEnd + "X");
  SBoxSelect(w, 1, 100, Numbered);
  ASSERT_EQ(seen.size(), 3u);
  // 18 track cells: 18 * 1 / 99 is below 1, so cell 1 (inside row 2).
  EXPECT_EQ(seen[0].bar_column[1], static_cast<char>(kOff));
  EXPECT_EQ(seen[0].bar_column[2], static_cast<char>(kThumb));
  EXPECT_EQ(seen[0].bar_column[20], static_cast<char>(kDownArrow));
  // Line 20: 18 * 20 / 99 = 3.6, cell 4, inside row 5; one thumb only.
  EXPECT_EQ(seen[1].bar_column[5], static_cast<char>(kThumb));
  EXPECT_EQ(seen[1].bar_column[2], static_cast<char>(kTrack));
  EXPECT_EQ(seen[1].bar_column[1], static_cast<char>(kUpArrow));
  // Line 100: limited to 18, inside row 19; the bottom arrow is off.
  EXPECT_EQ(seen[2].bar_column[19], static_cast<char>(kThumb));
  EXPECT_EQ(seen[2].bar_column[20], static_cast<char>(kOff));
  std::string track = seen[2].bar_column.substr(2, 18);
  EXPECT_EQ(std::count(track.begin(), track.end(), static_cast<char>(kThumb)),
            1);
}

TEST_F(SelectBoxTest, ThreeRowsHaveArrowsButNoTrack) {
  int w = ListWindow(3);
  seen_rows = 3;
  Keys("X" + kDown + kDown + kDown + "X");
  SBoxSelect(w, 1, 10, Numbered);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].bar_column, "\xB8\xF0\xB3\x19\xBE");
  EXPECT_EQ(seen[1].bar_column, "\xB8\x18\xB3\x19\xBE");
  int w4 = ListWindow(4);
  seen.clear();
  seen_rows = 4;
  Keys("X" + kEnd + "X");
  SBoxSelect(w4, 1, 10, Numbered);
  EXPECT_EQ(seen[0].bar_column, "\xB8\xF0\xFE\xB1\x19\xBE");
  EXPECT_EQ(seen[1].bar_column, "\xB8\x18\xB1\xFE\xF0\xBE");
}

TEST_F(SelectBoxTest, ExitKeyInEitherCaseDropsTheKeysTypedAhead) {
  int w = ListWindow(20);
  ClearBoxExitKeys();
  AddBoxExitKey('D', "Drucken");
  Keys(kDown + "d" + kDown + kDown + "x", true);
  // View mode: the hidden line is the bottom one, so Down scrolls.
  EXPECT_EQ(SBoxView(w, 1, 60, Numbered), 21);
  EXPECT_EQ(LastKey(), 'd');
  EXPECT_FALSE(KeyWaiting());
  ClearBoxExitKeys();
  AddBoxExitKey('q', "Quit");
  Keys(kDown + "Q");
  EXPECT_EQ(SBoxSelect(w, 1, 60, Numbered), 2);
  EXPECT_EQ(LastKey(), 'Q');
}

std::vector<int32_t> waited;
void WaitsForAKey(int32_t line, const std::string&) {
  waited.push_back(line);
  WaitAnyKey();
}

TEST_F(SelectBoxTest, HotKeyHandlerThatGetsEscEndsTheBox) {
  int w = ListWindow(20);
  AddBoxHotKey('v', WaitsForAKey);
  waited.clear();
  Keys(kDown + "V" + "\x1b");
  EXPECT_EQ(SBoxSelect(w, 1, 60, Numbered), 2);
  EXPECT_EQ(waited, std::vector<int32_t>{2});
  EXPECT_EQ(LastKey(), 27);
}

// A hot key on "s" takes the key from "back to the start line".
TEST_F(SelectBoxTest, HotKeyBeforeStartLineKey) {
  int w = ListWindow(20);
  AddBoxHotKey('S', WaitsForAKey);
  waited.clear();
  Keys(kEnd + "s" + "a" + kEnter);
  EXPECT_EQ(SBoxSelect(w, 1, 60, Numbered), 60);
  EXPECT_EQ(waited, std::vector<int32_t>{60});
}

TEST_F(SelectBoxTest, MarkedAndPlainLines) {
  int w = ListWindow(20);
  list_lines = {"           ~/DEL~        l\x94scht gefundene Datei(en)",
                "a~b", "Zeile 3"};
  Keys("");
  SetBoxPlainLines(0);
  SBoxView(w, 1, 3, Listed);
  EXPECT_EQ(InsideRow(1), "           /DEL        l\x94scht gefundene Datei(en)");
  EXPECT_EQ(AttrAt(3 + 10, 4), 0x70);
  for (int c = 11; c < 15; ++c) EXPECT_EQ(AttrAt(3 + c, 4), 0x7E) << c;
  EXPECT_EQ(AttrAt(3 + 15, 4), 0x70);
  EXPECT_EQ(InsideRow(2), "ab");
  EXPECT_EQ(AttrAt(4, 5), 0x7E);
  SetBoxPlainLines(1);
  Keys("");
  SBoxView(w, 1, 3, Listed);
  EXPECT_EQ(InsideRow(1), list_lines[0]);
  EXPECT_EQ(AttrAt(3 + 11, 4), 0x70);
  EXPECT_EQ(InsideRow(2), "a~b");
}

// The whole page cuts a marked line at the text width plus its markers;
// the bar moving onto it cuts at the bare width. Nothing ever reaches the
// scroll-bar column.
TEST_F(SelectBoxTest, MarkedLineCut) {
  int w = ListWindow(2);
  seen_rows = 2;
  std::string marked = "~" + std::string(80, 'm') + "~";
  list_lines = {"eins", marked, "drei"};
  SetBoxPlainLines(0);
  Keys("X" + kDown + "X");
  SBoxSelect(w, 1, 3, Listed);
  ASSERT_EQ(seen.size(), 2u);
  // Page: cut at 74 + 2 markers, which leaves the opening one and 75 m, in
  // the highlight, up to the inside's last column.
  EXPECT_EQ(seen[0].second_row, std::string(75, 'm'));
  EXPECT_EQ(AttrAt(77, 5), 0x0E);  // at the end the bar is on it
  EXPECT_EQ(seen[0].bar_column[2], static_cast<char>(kDownArrow));
  // Bar: cut at 74 before the markers go, so 73 m. (The hot key drew the
  // page again afterwards.)
  EXPECT_EQ(seen[1].line, 2);
  EXPECT_EQ(seen[1].second_row, std::string(73, 'm') + "  ");
  EXPECT_EQ(CharAt(78, 5), kDownArrow);
  SetBoxPlainLines(1);
  Keys("");
  SBoxSelect(w, 1, 3, Listed);
  EXPECT_EQ(RowText(5, 3, 75), "~" + std::string(73, 'm') + " ");
}

// A short line drawn where a long one stood leaves nothing of it.
TEST_F(SelectBoxTest, ShortLineBlanksTheRestOfItsRow) {
  int w = ListWindow(2);
  list_lines = {std::string(74, 'L'), std::string(74, 'L'), "k", "k"};
  Keys(kEnd + kEnter);
  EXPECT_EQ(SBoxSelect(w, 1, 4, Listed), 4);
  EXPECT_EQ(InsideRow(1), "k");
  EXPECT_EQ(InsideRow(2), "k");
  EXPECT_EQ(AttrAt(50, 5), 0x07);  // the bar spans the text width
}

// Only the lines on the page are asked for, however long the list.
TEST_F(SelectBoxTest, AsksOnlyForTheLinesItDraws) {
  int w = ListWindow(20);
  Keys(kEnd + kHome + kPgDn + kDown + kEnter);
  EXPECT_EQ(SBoxSelect(w, 1, 2000000000, Numbered), 21);
  EXPECT_LE(lines_asked, 5 * 20 + 10);
}

TEST_F(SelectBoxTest, ClosesTheWindowUnlessKept) {
  FillPattern();
  SetBoxKeepWindow(0);
  int w = ListWindow(20);
  Keys("");
  SBoxSelect(w, 1, 5, Numbered);
  for (int r = 3; r <= 9; ++r) EXPECT_EQ(CharAt(40, r), 0xB1) << r;
  EXPECT_EQ(CharAt(40, 10), PatternChar(40, 10));
  // With the window opened by the caller the box leaves it alone.
  StartTestScreen();
  int v = ListWindow(20);
  OpenWin(v, " ");
  SetBoxWindowOpen(1);
  Keys("");
  SBoxSelect(v, 1, 60, Numbered);
  EXPECT_EQ(InsideRow(1), "Zeile 1");
}

TEST_F(SelectBoxTest, ExitKeysAreAddedOnce) {
  int w = ListWindow(20);
  ClearBoxExitKeys();
  for (int i = 0; i < 3; ++i) AddBoxExitKey('D', "Drucken");
  AddBoxExitKey('e', "Ende");
  Keys("E");
  SBoxView(w, 1, 60, Numbered);
  EXPECT_EQ(LastKey(), 'E');
}

TEST(SelectBoxDeathTest, RefusesToRunWithoutItsLook) {
  StartTestScreen();
  StartSelectBox();
  int w = AddWin(2, 3, 77, 21, 2, 8, 7, 1, 0, 7, " ");
  EXPECT_EXIT(SBoxSelect(w, 1, 5, Numbered), testing::ExitedWithCode(1),
              "^ERROR in Unit xSBox : SetSelectAttrib vergessen !\n$");
}

}  // namespace

namespace {

// The window's new height as a resize would set it, while the box runs.
int resized_window = 0;
void GrowTo30(int32_t, const std::string&) {
  xSetWinKoord(3, resized_window, 31);
  SBoxResized();
}
void ShrinkTo10(int32_t, const std::string&) {
  xSetWinKoord(3, resized_window, 11);
  SBoxResized();
}

}  // namespace

// A new height while the box runs: the page takes it with the bar's line
// still on it, the key bar moves to the new bottom frame line, and the
// page keys go by the new height.
TEST_F(SelectBoxTest, ResizedWindowKeepsTheBarsLineAndPagesByTheNewHeight) {
  // A page of 40 rows, as a taller terminal gives the views.
  SetPageRows(40);
  SetScreenRows(40);
  WinRows = 40;
  resized_window = ListWindow(20);
  AddBoxHotKey('R', GrowTo30);
  AddBoxHotKey('K', ShrinkTo10);
  SetBoxStatus(0, 7, 15, " $ESC% = Ende ");
  Keys(kEnd + "RX" + "KX" + kHome + kPgDn + "X" + kEnter);
  seen_rows = 30;
  EXPECT_EQ(SBoxSelect(resized_window, 1, 60, Numbered), 10);
  ASSERT_EQ(seen.size(), 3u);
  // 30 rows: lines 31 to 60, the bar on the last.
  EXPECT_EQ(seen[0].top_row, "Zeile 31");
  EXPECT_EQ(seen[0].rows[29], "Zeile 60");
  EXPECT_EQ(seen[0].bar_row, 30);
  // 10 rows: lines 51 to 60; Home and PgDn then go by 9 lines.
  EXPECT_EQ(seen[1].top_row, "Zeile 51");
  EXPECT_EQ(seen[1].rows[9], "Zeile 60");
  EXPECT_EQ(seen[2].top_row, "Zeile 10");
  EXPECT_EQ(seen[2].bar_row, 1);
  EXPECT_EQ(xGetWinKoord(3, resized_window), 11);
  EXPECT_EQ(RowText(14, 2, 16), "\xD4 ESC = Ende \xCD\xCD\xCD");
  EXPECT_EQ(CharAt(78, 13), kDownArrow);
}
