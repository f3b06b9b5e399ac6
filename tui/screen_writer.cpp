/*
 * Turns logical colours and marked text into attributes and cells of the page. The cursor writers
 * keep their colour state in Page.attr, which SetColors builds, and pass characters to the console
 * writer. The direct writers share StoreCells, which holds the colours in locals and so leaves
 * Page.attr and the cursor alone. WriteMarked and CutMarked must agree on what counts as a printed
 * character, or WriteMarkedPieces miscounts its columns.
 */
#include "tui/screen_writer.h"

#include "support/xerror.h"
#include "tui/color_maps.h"
#include "tui/speaker.h"
#include "tui/text_page.h"

namespace {

bool blink_enabled = true;

// The error reporter's line, as the library shows it: the whole 80 x 25
// screen as the window, an empty line below whatever stands there, then the
// line in the current colours.
void WriteErrorLine(const Str& line) {
  // The window comes first because GotoXY counts within it. From row 25 the first line end scrolls
  // the screen up and the last one scrolls again, so the message ends on row 24 above an empty
  // row.
  SetWindow(1, 1, kPageCols, 25);
  GotoXY(1, 25);
  ConsoleWriteText("\r\n");
  ConsoleWriteText(line.view());
  ConsoleWriteText("\r\n");
}

// The direct writers' common loop. Cells are counted along the page from
// the window position, as they follow each other in screen memory.
void StoreCells(int col, int row, int normal_fg, int bg, int highlight_fg,
                const Str& text, bool markup) {
  PageWriteScope scope;
  // Window origin and position both count from 1, hence the 2 taken off each sum. Window (5,3)
  // with column 2, row 3 gives 4 * 80 + 5 = 325, which is screen column 6, row 5.
  int cell = (Page.win_top + row - 2) * kPageCols + (Page.win_left + col - 2);
  int last_cell = Page.rows * kPageCols;
  ScreenColors normal = MapColors(normal_fg, bg);
  ScreenColors now = normal;
  bool one_char = false;
  for (int i = 0; i < text.size(); ++i) {
    uint8_t c = text[i];
    if (markup) {
      switch (c) {
        case '&':
          // The logical colours are swapped before mapping, since a colour can map differently as
          // foreground and as background.
          now = {MapForeground(bg), MapBackground(normal_fg)};
          continue;
        case '$':
          now = {MapForeground(highlight_fg), normal.bg};
          continue;
        case '%':
          now = normal;
          continue;
        case '#':
          now = {MapForeground(highlight_fg), normal.bg};
          one_char = true;
          continue;
      }
    }
    // Cells off the page are still counted, so a text that starts one cell early shows from its
    // second character. Without the lower bound, cell -1 would become column -1 of row 0.
    if (cell >= 0 && cell < last_cell)
      PutCell(cell % kPageCols, cell / kPageCols, c,
              static_cast<uint8_t>(now.bg * 16 + now.fg));
    ++cell;
    if (one_char) {
      now = normal;
      one_char = false;
    }
  }
}

}  // namespace

void SetColors(int fg, int bg) {
  ScreenColors c = MapColors(fg, bg);
  // Built from zero, not from the old Page.attr, so an earlier blink bit cannot stick. Foreground
  // 143 on 1, if the map leaves both alone, gives 0x0F, then 0x8F, then 0x9F.
  uint8_t attr = static_cast<uint8_t>(c.fg & 0x0F);
  if (c.fg > 15) attr |= 0x80;
  attr |= static_cast<uint8_t>((c.bg & 0x07) << 4);
  Page.attr = attr;
}

// These are mapped colours, the foreground without its blink bit. Passing them to SetColors would
// map them a second time.
int CurrentForeground() { return Page.attr & 0x0F; }
int CurrentBackground() { return (Page.attr >> 4) & 0x07; }

void WriteMarked(int normal_fg, int bg, int highlight_fg, const Str& text) {
  PageWriteScope scope;
  SetColors(normal_fg, bg);
  bool one_char = false;
  auto write = [&](uint8_t c) {
    ConsoleWrite(c);
    if (one_char) {
      SetColors(normal_fg, bg);
      one_char = false;
    }
  };
  for (int i = 0; i < text.size(); ++i) {
    uint8_t c = text[i];
    bool marker = c == '&' || c == '$' || c == '%' || c == '#';
    // In "##x" the first marker switches to the highlight, the second is printed in it and uses up
    // the single character, and x is normal again.
    if (!marker || (i > 0 && text[i - 1] == c)) {
      write(c);
      continue;
    }
    switch (c) {
      case '&': SetColors(bg, normal_fg); break;
      case '$': SetColors(highlight_fg, bg); break;
      case '%': SetColors(normal_fg, bg); break;
      case '#':
        SetColors(highlight_fg, bg);
        one_char = true;
        break;
    }
  }
}

namespace {

// Cuts a marked text after cols printed columns, as WriteMarked prints it
// (a doubled marker prints once); returns the columns left printed.
int CutMarked(Str& t, int cols) {
  int printed = 0;
  for (int i = 0; i < t.size(); ++i) {
    uint8_t c = t[i];
    bool marker = c == '$' || c == '%' || c == '&' || c == '#';
    if (marker && !(i > 0 && t[i - 1] == c)) continue;
    // Tested only when a further character would print, so markers right after the last column
    // stay: "ab%c" cut to 2 columns becomes "ab%", and the colour change still takes effect.
    if (printed == cols) {
      t.Cut(i);
      break;
    }
    ++printed;
  }
  return printed;
}

}  // namespace

void WriteMarkedPieces(int normal_fg, int bg, int highlight_fg, int limit,
                       std::initializer_list<MarkedPiece> pieces, int cols) {
  PageWriteScope scope;
  int left = limit;
  for (const MarkedPiece& p : pieces) {
    if (left <= 0) break;
    // With limit 6, "$ab" uses 3 bytes, the name "cdef" is cut to "cde", and the next piece is not
    // reached.
    Str t = p.text.Sub(0, left);
    left -= t.size();
    if (p.is_unmarked) {
      t.Cut(cols);
      cols -= t.size();
      ConsoleWriteText(t.view());
      continue;
    }
    Str marked;
    // Added after the byte count, so it costs nothing of the limit. It is needed because
    // WriteMarked starts every piece in the normal colours.
    if (p.resume) marked += p.resume;
    marked += t;
    cols -= CutMarked(marked, cols);
    WriteMarked(normal_fg, bg, highlight_fg, marked);
  }
}

void WriteMarkedLn(int normal_fg, int bg, int highlight_fg, const Str& text) {
  PageWriteScope scope;
  WriteMarked(normal_fg, bg, highlight_fg, text);
  ConsoleWriteText("\r\n");
}

Str BlankRowText() { return "\r" + Str::Repeat(79, ' ') + "\r"; }

void WriteAt(int col, int row, const Str& text) {
  GotoXY(col, row);
  ConsoleWriteText(text.view());
}

void WriteAtColored(int col, int row, int fg, int bg, const Str& text) {
  GotoXY(col, row);
  SetColors(fg, bg);
  ConsoleWriteText(text.view());
}

void ClearLineFrom(int col, int row) {
  GotoXY(col, row);
  ClearToLineEnd();
}

void WriteMarkedAt(int col, int row, int normal_fg, int bg, int highlight_fg,
                   const Str& text) {
  StoreCells(col, row, normal_fg, bg, highlight_fg, text, true);
}

void WriteDirect(int col, int row, int fg, int bg, const Str& text) {
  // With markup off the highlight colour is never looked at, so fg merely fills the parameter.
  StoreCells(col, row, fg, bg, fg, text, false);
}

Str BuildTitleLine(const Str& name, const Str& version, const Str& years) {
  // The padding gives at least 22 characters even for an empty name and version, and the 21-column
  // field cuts the surplus. The line adds up to 21 + 31 + 11 + 17 = 80.
  Text<21> head(Str(" ") + name + Str(" ") + version + Str::Repeat(20, ' '));
  Text<11> year_field(years + Str::Repeat(11, ' '));
  return head + "Dateisuche für Linux-Terminals "_cp + year_field +
         Str("Autor: ") + Str("ZEK-Team") + Str("  ");
}

int DisplayCombination() { return 8; }

void SetBlink(int on) { blink_enabled = on != 0; }
bool BlinkEnabled() { return blink_enabled; }

void ErrorTone() { Tone(80, 50); }
void KeyClick() { Tone(150, 20); }
void AttentionTone() {
  Tone(300, 100);
  Tone(400, 50);
}

// May be called again, which also undoes an earlier SetBlink(0).
void StartScreenWriter() {
  SetBlink(1);
  SetErrorLineWriter(WriteErrorLine);
}
