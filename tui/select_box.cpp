#include "tui/select_box.h"

#include <cmath>

#include "support/convert.h"
#include "support/xerror.h"
#include "tui/cursor.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/screen_writer.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"
#include "tui/windows.h"

namespace {

constexpr uint8_t kF1Mark = 0xFE;  // LastKey after F1

// The span markers of a list line.
constexpr uint8_t kTilde = '~';
constexpr uint8_t kCaret = '^';
constexpr uint8_t kDegree = 0xF8;    // °
constexpr uint8_t kQuestion = 0xA8;  // ¿

struct Look {
  bool set = false;
  int bar_style = 0;
  int help_window = 0;
  uint8_t up_arrow = 0x18, down_arrow = 0x19, off_char = 0xF0;
  uint8_t track_char = 0xB1, thumb_char = 0xFE;
  int select_fg = 7, select_bg = 0;
  int highlight_fg = 14;
  int bar_fg = 8, bar_bg = 7;
};

struct KeyBar {
  int fg = 0, bg = 7, highlight = 15;
  Text<100> text;
};

struct Settings {
  Look look;
  KeyBar key_bar;
  Text<kMaxBoxExitKeys> exit_keys;
  Text<25> exit_labels[kMaxBoxExitKeys];
  Text<kMaxBoxHotKeys> hot_keys;
  HotKeyHandler hot_handlers[kMaxBoxHotKeys] = {};
  int window_open = 0, keep_window = 0, plain_lines = 0, search = 1;
  BarLineHook bar_hook = nullptr;
};
Settings settings;

// One run of the box. Line numbers are 32-bit, as the list's.
struct Run {
  bool running;  // from StartRun to EndRun
  bool select_mode;
  int window;
  LineSource source;
  int32_t first, last;
  int32_t page_rows;
  int32_t top, bottom;
  int32_t current;
  int32_t drawn_current;  // the line that has the bar on the screen
  int32_t start;
  int text_width;
  int normal_fg, normal_bg;
  // The scroll bar: in the right frame column, what it shows now.
  bool bar_shown;
  int bar_col;
  int thumb_row;  // the track cell with the thumb, 0 none yet
  bool top_arrow_on, bottom_arrow_on;
};
Run box;

bool IsExitKey(uint8_t key) {
  return UpperCase(Str(settings.exit_keys)).Find(UpperChar(key)) >= 0;
}

int HotKeyIndex(uint8_t key) {
  return UpperCase(Str(settings.hot_keys)).Find(UpperChar(key));
}

bool IsMarker(uint8_t c) {
  return c == kTilde || c == kCaret || c == kDegree || c == kQuestion;
}

// The marker that occurs first in t.
uint8_t FirstMarker(const Str& t) {
  for (int i = 0; i < t.size(); ++i)
    if (IsMarker(t[i])) return t[i];
  return kTilde;
}

// Writes the line from column 1 of an inside row in f on b, its marked
// spans in their colours; returns the columns it covered. Nothing goes past
// the inside: the scroll bar and the frame stand right of it.
int WriteListLine(int row, int f, int b, int h, const Str& line) {
  const int room = box.text_width + 1;
  int col = 1;
  auto put = [&](int fg, int bg, const Str& piece) {
    if (col <= room) WriteDirect(col, row, fg, bg, piece.Sub(0, room - col + 1));
  };
  bool marked = false;
  for (int i = 0; i < line.size() && !marked; ++i) marked = IsMarker(line[i]);
  if (!marked) {
    put(f, b, line);
    return line.size();
  }
  if (settings.plain_lines) {
    put(f, b, line + ' ');
    return line.size() + 1;
  }
  Str t = line;
  uint8_t marker = FirstMarker(t);
  int offset = 0;
  bool inside = false;
  while (!t.empty()) {
    Str piece = NextField(t, marker);
    int fg = f, bg = b;
    if (inside) {
      switch (marker) {
        case kTilde: fg = h; break;
        case kQuestion: fg = b; bg = f; break;
        default: fg = 0; bg = 0; break;  // "^" and "°": unused here
      }
    }
    col = 1 + offset;
    put(fg, bg, piece + ' ');
    if (inside) {
      inside = false;
      for (uint8_t m : {kQuestion, kTilde, kCaret, kDegree})
        if (t.Find(m) >= 0) marker = m;
    } else {
      inside = true;
    }
    offset += piece.size();
  }
  return offset + 1;
}

int RowOf(int32_t line) { return static_cast<int>(line - box.top + 1); }

// A line in the bar's colours or the normal ones. The rest of the text
// width is blanked in the same colours, and the inside's last column (only
// a marked line reaches it) in the normal ones, so a short line leaves
// nothing of the line drawn there before.
void WriteLine(int32_t line, bool selected, const Str& t) {
  int f = selected ? settings.look.select_fg : box.normal_fg;
  int b = selected ? settings.look.select_bg : box.normal_bg;
  int row = RowOf(line);
  int used = WriteListLine(row, f, b, settings.look.highlight_fg, t);
  if (used < box.text_width)
    WriteDirect(1 + used, row, f, b, Str::Repeat(box.text_width - used, ' '));
  if (used <= box.text_width)
    WriteDirect(box.text_width + 1, row, box.normal_fg, box.normal_bg, " ");
}

// The bar moves onto a line or off it: cut to the bare text width.
void DrawListLine(int32_t line, bool selected) {
  WriteLine(line, selected,
            Str::FromBytes(std::string_view(box.source(line))
                               .substr(0, box.text_width)));
}

// Markers take no column, so a line is cut at the text width plus its
// markers. Where lines are written as they are, the markers show and take
// their columns: no allowance then.
void DrawListPage() {
  for (int32_t i = box.top; i <= box.bottom; ++i) {
    std::string text = box.source(i);
    size_t markers = 0;
    if (!settings.plain_lines)
      for (char ch : text) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (IsMarker(c) || c == 0x02) ++markers;
      }
    std::string_view cut = std::string_view(text).substr(
        0, static_cast<size_t>(box.text_width) + markers);
    WriteLine(i, box.select_mode && i == box.current, Str::FromBytes(cut));
  }
  box.drawn_current = box.current;
}

void BarCell(int row, uint8_t c) {
  WriteDirect(box.bar_col, row, settings.look.bar_fg, settings.look.bar_bg,
              Str::Repeat(1, c));
}

void DrawScrollInfo(bool first) {
  const Look& look = settings.look;
  if (first)
    WriteMarkedAt(1, box.page_rows + 1, settings.key_bar.fg,
                  settings.key_bar.bg, settings.key_bar.highlight,
                  settings.key_bar.text);
  if (!box.bar_shown) return;
  int track = box.page_rows - 2;
  if (track > 1) {
    if (first)
      for (int r = 2; r <= box.page_rows - 1; ++r) BarCell(r, look.track_char);
    double p = static_cast<double>(track) * box.current /
               static_cast<double>(box.last - box.first);
    if (p < 1) p = 1;
    if (p > track) p = track;
    int thumb = static_cast<int>(std::lround(p));
    if (thumb != box.thumb_row) {
      BarCell(thumb + 1, look.thumb_char);
      if (box.thumb_row > 0) BarCell(box.thumb_row + 1, look.track_char);
      box.thumb_row = thumb;
    }
  }
  // With one row the arrows stand on the frame lines above and below it.
  int top_row = box.page_rows == 1 ? 0 : 1;
  int bottom_row = box.page_rows == 1 ? 2 : box.page_rows;
  bool down = box.bottom < box.last;
  if (down != box.bottom_arrow_on) {
    BarCell(bottom_row, down ? look.down_arrow : look.off_char);
    box.bottom_arrow_on = down;
  }
  bool up = box.top > box.first;
  if (up != box.top_arrow_on) {
    BarCell(top_row, up ? look.up_arrow : look.off_char);
    box.top_arrow_on = up;
  }
}

void SetPage(int32_t top) {
  box.top = top;
  box.bottom = top + box.page_rows - 1;
}
void FirstPage() { SetPage(box.first); }
void LastPage() { SetPage(box.last - box.page_rows + 1); }

// Scrolls the inside by one row: up (the first row goes) or down (a blank
// row comes in at the top), in the current colours.
void ScrollInside(bool up) {
  GotoXY(1, 1);
  if (up)
    DeleteLine();
  else
    InsertLine();
}

void KeyDown() {
  if (box.current < box.bottom) {
    box.current = box.select_mode ? box.current + 1 : box.bottom;
    return;
  }
  if (box.bottom >= box.last) return;
  // A page of one row that starts at line 0 has the bar below it, on line
  // 1: the page scrolls onto the bar, which stays on its line (moved on,
  // it would leave the list).
  bool bar_below = box.current > box.bottom;
  if (box.select_mode && !bar_below) DrawListLine(box.current, false);
  if (!bar_below) ++box.current;
  SetPage(box.top + 1);
  ScrollInside(true);
  DrawListLine(box.bottom, box.select_mode);
  box.drawn_current = box.current;
}

void KeyUp() {
  if (box.current > box.top) {
    box.current = box.select_mode ? box.current - 1 : box.top;
    return;
  }
  if (box.top <= box.first) return;
  if (box.select_mode) DrawListLine(box.current, false);
  --box.current;
  SetPage(box.top - 1);
  ScrollInside(false);
  DrawListLine(box.top, box.select_mode);
  box.drawn_current = box.current;
}

void KeyPageDown() {
  if (box.bottom + box.page_rows <= box.last) {
    box.current += box.page_rows - 1;
    SetPage(box.top + box.page_rows - 1);
  } else {
    LastPage();
    box.current = box.last;
  }
  DrawListPage();
}

void KeyPageUp() {
  if (box.top - box.page_rows >= box.first) {
    box.current -= box.page_rows - 1;
    SetPage(box.top - (box.page_rows - 1));
  } else if (box.top != box.first) {
    FirstPage();
    box.current = box.first;
  } else {
    return;
  }
  DrawListPage();
}

void KeyHome() {
  FirstPage();
  box.current = box.select_mode ? box.first : box.bottom;
  DrawListPage();
}

void KeyEnd() {
  LastPage();
  box.current = box.last;
  DrawListPage();
}

// G, S, W: the start line back into view, in the middle where it can be.
void BackToStart() {
  int32_t s = box.start, half = box.page_rows / 2;
  int32_t top = s - half;
  box.current = s;
  if (s - half <= box.first) top = box.first;
  if (s + half >= box.last) top = box.last - box.page_rows + 1;
  if (s > box.last) {
    top = box.last - box.page_rows + 1;
    box.current = box.last;
  }
  if (s < box.first) {
    top = box.first;
    box.current = box.first;
  }
  SetPage(top);
  DrawListPage();
}

void F1Key() { SetLastKey(Str::Repeat(1, kF1Mark)); }

// The extended keys the box acts on, in the order of its accepted text.
struct ExtendedKeyAction {
  uint8_t scan;
  void (*act)();
};
constexpr ExtendedKeyAction kExtendedKeyActions[] = {
    {kScanDown, KeyDown},     {kScanUp, KeyUp},     {kScanPgUp, KeyPageUp},
    {kScanPgDn, KeyPageDown}, {kScanHome, KeyHome}, {kScanEnd, KeyEnd},
    {kScanF1, F1Key},
};

void ExtendedKey(uint8_t scan) {
  SetLastKey(Str::Repeat(1, kExtendedKeyMark));
  for (const ExtendedKeyAction& key : kExtendedKeyActions) {
    if (key.scan == scan) {
      key.act();
      return;
    }
  }
}

Str AcceptedKeys() {
  Str a = Str::Repeat(1, kCtrlQ);
  for (const ExtendedKeyAction& key : kExtendedKeyActions)
    a += ExtendedKeyText(key.scan);
  a.Append("WwGgSs");
  a += LowerCase(Str(settings.exit_keys));
  a += UpperCase(Str(settings.exit_keys));
  a += LowerCase(Str(settings.hot_keys));
  a += UpperCase(Str(settings.hot_keys));
  return a;
}

// The page's rows from the window's height; a list shorter than the
// window shrinks the window to it.
void FitPage() {
  int32_t rows = xGetWinKoord(3, box.window) - 1;
  box.bar_shown = rows < box.last;
  box.page_rows = box.bar_shown ? rows : box.last;
  xSetWinKoord(3, box.window, static_cast<uint8_t>(box.page_rows + 1));
}

// The line under the bar, for the caller's row below the window.
void TellBarLine() {
  if (box.select_mode && settings.bar_hook) settings.bar_hook(box.current);
}

// The window, the page, the key bar and the scroll bar, all drawn afresh.
void DrawBox() {
  box.top_arrow_on = box.bottom_arrow_on = true;
  box.thumb_row = 0;
  if (settings.window_open != 1) OpenWin(box.window, " ");
  SetColors(box.normal_fg, box.normal_bg);
  DrawListPage();

  // The first call shows the whole list as the page: both arrow cells get
  // the off character, then the update puts the arrows that apply.
  int32_t top = box.top, bottom = box.bottom;
  box.top = box.first;
  box.bottom = box.last;
  DrawScrollInfo(true);
  box.top = top;
  box.bottom = bottom;
  DrawScrollInfo(false);
  HideCursor();
  box.drawn_current = box.current;
  TellBarLine();
}

void StartRun(bool select_mode, int window, int32_t start, int32_t count,
              LineSource source) {
  box = Run{};
  box.running = true;
  box.select_mode = select_mode;
  box.window = window;
  box.source = source;
  box.first = 1;
  box.last = count;
  box.start = start;
  box.text_width = xGetWinKoord(4, window) - 3;
  box.normal_fg = xGetWinKoord(9, window);
  box.normal_bg = xGetWinKoord(10, window);
  box.bar_col = xGetWinKoord(4, window) - 1;
  if (!settings.look.set) XError(kUnitSBox, "SetSelectAttrib vergessen !");

  FitPage();
  SetPage(start);
  if (box.bottom > box.last) LastPage();
  box.current = start < 0 ? -start : start;
  if (box.current == 0) box.current = 1;
  if (!select_mode && start == 1) box.current = box.bottom;
  DrawBox();
}

void KeyLoop() {
  const Str accepted = AcceptedKeys();
  for (;;) {
    Str k = WaitKey(accepted);
    if (k[0] == kCtrlQ) k = ExtendedKeyText(kScanEnd);
    uint8_t first = k[0];
    // On a terminal too small for the box only Esc acts: no key may pick
    // or start a tool on a line the user cannot see.
    if (FullScreenTooSmall() && first != kEsc) continue;
    int hot = HotKeyIndex(first);
    if (hot >= 0) {
      settings.hot_handlers[hot](box.current, box.source(box.current));
      DrawListPage();
    } else if (IsExitKey(first)) {
      FlushKeys();
      return;
    } else if (UpperChar(first) == 'G' || UpperChar(first) == 'S' ||
               UpperChar(first) == 'W') {
      BackToStart();
    } else if (first == kExtendedKeyMark && k.size() > 1) {
      ExtendedKey(k[1]);
    }
    if (box.select_mode && box.current != box.drawn_current &&
        box.current >= box.top && box.current <= box.bottom) {
      if (box.drawn_current >= box.top && box.drawn_current <= box.bottom)
        DrawListLine(box.drawn_current, false);
      DrawListLine(box.current, true);
      box.drawn_current = box.current;
    }
    if (box.bar_shown) DrawScrollInfo(false);
    TellBarLine();
    if (IsExitKey(LastKey())) return;
  }
}

int32_t EndRun() {
  box.running = false;
  if (settings.window_open != 1 && settings.keep_window != 1)
    CloseWin(box.window);
  int32_t result = IsExitKey(LastKey()) ? box.current : 0;
  SetCursorShape(10, 11);
  ShowCursor();
  return result;
}

int32_t RunBox(bool select_mode, int window, int32_t start, int32_t count,
               LineSource source) {
  StartRun(select_mode, window, start, count, source);
  KeyLoop();
  return EndRun();
}

}  // namespace

int32_t SBoxSelect(int window, int32_t start, int32_t count,
                   LineSource source) {
  AddBoxExitKey(kEnter, "Auswählen"_cp);
  AddBoxExitKey(kEsc, "Abbruch");
  return RunBox(true, window, start, count, source);
}

void SBoxResized() {
  if (!box.running) return;
  FitPage();
  // The bar's line stays on the page (in view mode the page's top stays).
  int32_t top = box.top;
  if (box.select_mode && box.current > top + box.page_rows - 1)
    top = box.current - box.page_rows + 1;
  SetPage(top);
  if (box.bottom > box.last) LastPage();
  if (box.top < box.first) FirstPage();
  if (!box.select_mode) box.current = box.bottom;
  DrawBox();
}

int32_t SBoxView(int window, int32_t start, int32_t count, LineSource source) {
  AddBoxExitKey(kEsc, "Abbruch");
  return RunBox(false, window, start, count, source);
}

void SetSelectAttrib(int bar_style, int help_window, uint8_t up_arrow,
                     uint8_t down_arrow, uint8_t off_char, uint8_t track_char,
                     uint8_t thumb_char, int select_fg, int select_bg,
                     int highlight_fg, int bar_fg, int bar_bg) {
  settings.look = {true,       bar_style,   help_window, up_arrow,
                   down_arrow, off_char,    track_char,  thumb_char,
                   select_fg,  select_bg,   highlight_fg, bar_fg,
                   bar_bg};
}

void ClearBoxExitKeys() { settings.exit_keys.Clear(); }

void AddBoxExitKey(uint8_t key, const Str& label) {
  Text<kMaxBoxExitKeys>& keys = settings.exit_keys;
  if (keys.Find(key) >= 0 || keys.size() == kMaxBoxExitKeys) return;
  settings.exit_labels[keys.size()] = label;
  keys += key;
}

void AddBoxHotKey(uint8_t key, HotKeyHandler handler) {
  Text<kMaxBoxHotKeys>& keys = settings.hot_keys;
  if (keys.size() == kMaxBoxHotKeys) return;
  settings.hot_handlers[keys.size()] = handler;
  keys += key;
}

void SetBoxStatus(int fg, int bg, int highlight, const Str& text) {
  settings.key_bar = {fg, bg, highlight, Text<100>(text)};
}

void SetBoxWindowOpen(int on) { settings.window_open = on; }
void SetBoxKeepWindow(int on) { settings.keep_window = on; }
void SetBoxPlainLines(int on) { settings.plain_lines = on; }
void SetBoxSearch(int on) { settings.search = on; }
void SetBoxBarHook(BarLineHook hook) { settings.bar_hook = hook; }

void StartSelectBox() { settings = Settings{}; }
