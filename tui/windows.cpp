#include "tui/windows.h"

#include <new>

#include "support/convert.h"
#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/frames.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

WindowList WindowTable;
int WinRows = 25;

namespace {

uint8_t shadow_switch = 'f';

// Commands 11 to 16 of xSetWinKoord, in command order.
struct Effect {
  uint8_t mode, open_steps, close_steps, open_delay, close_delay, on;
};
Effect effect;

constexpr int kFirstEffectCommand = 11;
constexpr int kLastCommand = 16;

// The window a defined number names; nullptr for any other number.
WindowRecord* Defined(int n) {
  if (n < 1 || n > WindowTable.WinAnz) return nullptr;
  return WindowTable.slot[n - 1].get();
}

// Frame styles outside the table draw no frame.
const FrameChars* StyleChars(const WindowRecord& w) {
  if (w.Style < 1 || w.Style > 11) return nullptr;
  return &FrameStyle[w.Style];
}

// One frame line: a corner, W - 2 times the middle character, a corner.
// The whole screen is the console window, so window and screen
// coordinates agree.
void FrameLine(const WindowRecord& w, int row, uint8_t left, uint8_t middle,
               uint8_t right) {
  Str line;
  line += left;
  line += Str::Repeat(w.W - 2, middle);
  line += right;
  WriteDirect(w.X, row, w.FrameFg, w.FrameBg, line);
}

void WholeScreen() { SetWindow(1, 1, kPageCols, WinRows); }

void DrawFrame(const WindowRecord& w) {
  const FrameChars* f = StyleChars(w);
  if (!f) return;
  WholeScreen();
  FrameLine(w, w.Y, f->top_left, f->horizontal, f->top_right);
  FrameLine(w, w.Y + w.H, f->bottom_left, f->horizontal, f->bottom_right);
  Str side = Str::Repeat(1, f->vertical);
  for (int row = w.Y + 1; row <= w.Y + w.H - 1; ++row) {
    WriteDirect(w.X, row, w.FrameFg, w.FrameBg, side);
    WriteDirect(w.X + w.W - 1, row, w.FrameFg, w.FrameBg, side);
  }
}

// The title between two tees, two cells in from the left corner; it goes
// through the console writer, as on the PC.
void DrawWinTitle(const WindowRecord& w, const Str& title) {
  const FrameChars* f = StyleChars(w);
  if (f && !TrimRight(title).empty()) {
    WholeScreen();
    FrameLine(w, w.Y, f->top_left, f->horizontal, f->top_right);
    Str shown = title.Sub(0, w.W - 6);
    GotoXY(w.X + 2, w.Y);
    SetColors(w.FrameFg, w.FrameBg);
    ConsoleWrite(f->right_tee);
    SetColors(w.TextFg, w.TextBg);
    ConsoleWriteText(shown.view());
    SetColors(w.FrameFg, w.FrameBg);
    ConsoleWrite(f->left_tee);
  }
  SetWindow(w.X + 1, w.Y + 1, w.X + w.W - 2, w.Y + w.H - 1);
}

[[noreturn]] void NoWindow(const char* what, int n) {
  XError(kUnitWin, Str::FromBytes(what) + " Win " +
                       WordText(static_cast<uint16_t>(n), 3) +
                       " nicht vorhanden");
}

[[noreturn]] void NoCommand(const char* what, int command) {
  XError(kUnitWin, Str::FromBytes(what) + " Kommando " +
                       WordText(static_cast<uint16_t>(command), 2) +
                       " nicht vorhanden");
}

// The field a command names; the window number is checked against the
// table's size first, then the command. A window command for a number that
// no AddWin gave out ends the program like a number above 50, instead of
// reaching a record that is not there.
uint8_t& Field(const char* op, int command, int n) {
  if (n < 0 || n > kMaxWindows) NoWindow("xWinKoord", n);
  if (command < 1 || command > kLastCommand) NoCommand(op, command);
  if (command >= kFirstEffectCommand) {
    uint8_t* e = &effect.mode;
    return e[command - kFirstEffectCommand];
  }
  WindowRecord* w = Defined(n);
  if (!w) NoWindow("xWinKoord", n);
  uint8_t* fields[] = {&w->X,       &w->Y,       &w->H,        &w->W,
                       &w->Style,   &w->FrameFg, &w->FrameBg,  &w->TitlePos,
                       &w->TextFg,  &w->TextBg};
  return *fields[command - 1];
}

}  // namespace

int AddWin(int x, int y, int w, int h, int style, int frame_fg, int frame_bg,
           int title_pos, int text_fg, int text_bg, const Str& title) {
  if (WindowTable.WinAnz + 1 > kMaxWindows)
    XError(kUnitWin, "AddWin Max. WinAnz erreicht !");
  WindowRecord* r = new (std::nothrow) WindowRecord;
  if (!r) XError(kUnitWin, "AddWin zuwenig Speicher");
  r->X = static_cast<uint8_t>(x);
  r->Y = static_cast<uint8_t>(y);
  r->H = static_cast<uint8_t>(h);
  r->W = static_cast<uint8_t>(w);
  r->FrameFg = static_cast<uint8_t>(MapForeground(frame_fg));
  r->FrameBg = static_cast<uint8_t>(MapBackground(frame_bg));
  r->TextFg = static_cast<uint8_t>(MapForeground(text_fg));
  r->TextBg = static_cast<uint8_t>(MapBackground(text_bg));
  r->Style = static_cast<uint8_t>(style);
  r->TitlePos = static_cast<uint8_t>(title_pos);
  r->Title = title;
  WindowTable.slot[WindowTable.WinAnz++].reset(r);
  return WindowTable.WinAnz;
}

void OpenWin(int n, const Str& title) {
  // Window 0 was never given out either.
  WindowRecord* w = Defined(n);
  if (!w) NoWindow("OpenWin", n);
  Str shown = TrimRight(title).empty() ? Str(w->Title) : Str(Text<79>(title));

  SetWindow(w->X, w->Y, w->X + w->W - 1, w->Y + w->H);
  SetColors(w->FrameFg, w->FrameBg);
  ClearWindow();
  DrawFrame(*w);
  DrawWinTitle(*w, shown);

  if (shadow_switch == 'e') {
    ShadowWindow(w->X, w->Y, w->X + w->W - 1, w->Y + w->H,
                 w->BottomShadowSave, w->RightShadowSave);
  } else {
    // No shadow is on the screen, so a later close must put none back.
    w->BottomShadowSave.Clear();
    w->RightShadowSave.Clear();
  }
  SetColors(w->TextFg, w->TextBg);
  if (w->H > 1) ClearWindow();
}

void CloseWin(int n) {
  WindowRecord* w = Defined(n);
  if (!w) return;
  // The first column of the right shadow is filled too. A window that
  // reaches column 80 has no such column: the fill stops at the page's
  // edge instead of missing the window altogether.
  int right = w->X + w->W;
  if (right > kPageCols) right = kPageCols;
  int bottom = w->Y + w->H;
  if (bottom > Page.rows) bottom = Page.rows;
  SetWindow(w->X, w->Y, right, bottom);
  SetColors(7, 0);
  FillWindow();
  if (shadow_switch == 'e') {
    RemoveShadow(w->BottomShadowSave, w->RightShadowSave);
    // Given back once: a second close must not paint old colours again.
    w->BottomShadowSave.Clear();
    w->RightShadowSave.Clear();
  }
}

void xSetWinKoord(int command, int n, uint8_t value) {
  Field("xSetWinKoord", command, n) = value;
}

uint8_t xGetWinKoord(int command, int n) {
  return Field("xGetWinKoord", command, n);
}

void SetWinShadow(uint8_t on) { shadow_switch = on; }

void SetWinEffect(uint8_t on, int mode, int open_delay, int close_delay,
                  int open_steps, int close_steps) {
  effect.on = on;
  effect.mode = static_cast<uint8_t>(mode);
  effect.open_delay = static_cast<uint8_t>(open_delay);
  effect.close_delay = static_cast<uint8_t>(close_delay);
  effect.open_steps = static_cast<uint8_t>(open_steps);
  effect.close_steps = static_cast<uint8_t>(close_steps);
}

void StartWindows() {
  for (auto& s : WindowTable.slot) s.reset();
  WindowTable.WinAnz = 0;
  WinRows = ScreenRows();
  SetWinEffect('f', 1, 10, 2, 10, 5);
  SetWinShadow('f');
}
