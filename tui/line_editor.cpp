/*
 * Edits one line of text in place on the screen, driven by editor codes from ReadEditKey. EditLine
 * works on the caller's text at the current cursor position: each code changes the text or the
 * cursor, the changed part is redrawn, and the loop ends with a code in ExitKeys. ReadLineAt wraps
 * it with prompt, colours and starting mode, and pads the result. Cursor shape, page colours and
 * last key are shared with the rest of the program, so the order in which they are saved and
 * restored matters.
 */
#include "tui/line_editor.h"

#include "support/convert.h"
#include "tui/cursor.h"
#include "tui/key_codes.h"
#include "tui/screen_writer.h"
#include "tui/text_page.h"

namespace {

// Overwrite mode shows a block cursor.
constexpr int kOverwriteStart = 10, kOverwriteEnd = 20;

struct Field {
  Text<80>& text;
  const CharSet& accepted;
  int col, row;  // field start, window coordinates
  int width;
  int pos = 0;   // cursor, 0 = field start

  int Length() const { return text.size(); }
  bool Accepted(int i) const { return accepted.test(text[i]); }

  void PlaceCursor() const { GotoXY(col + pos, row); }

  // Rewrites the text from the cursor on and clears the cells that
  // deleted characters freed.
  void Redraw(int from, int freed) const {
    // Deleting 'b' from "abcd" writes "cd" and one blank from column 1 of the field on; without
    // the blank the old 'd' would stay visible.
    WriteAt(col + from, row, text.Sub(from) + RepeatChar(freed, ' '));
    PlaceCursor();
  }

  void Delete(int at, int count) {
    text.Delete(at, count);
    pos = at;
    Redraw(pos, count);
  }

  // Behind the end of the run of accepted characters from i on, then of
  // the characters that are not accepted after it.
  int NextWordStart(int i) const {
    while (i < Length() && Accepted(i)) ++i;
    while (i < Length() && !Accepted(i)) ++i;
    return i;
  }
  // Mirror of NextWordStart: skips the characters that are not accepted first, then the run before
  // them. A word is a run of accepted characters, whatever they are.
  int PreviousWordStart(int i) const {
    while (i > 0 && !Accepted(i - 1)) --i;
    while (i > 0 && Accepted(i - 1)) --i;
    return i;
  }
};

}  // namespace

CharSet InputTypeChars(int input_type) {
  CharSet set;
  // Another type gives an empty set: the text can still be deleted from, but no key types a
  // character.
  if (input_type == 1) {
    for (int c = 0x20; c <= 0x7E; ++c) set.set(c);
    for (int c : {0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1}) set.set(c);
  }
  return set;
}

bool EditLine(Text<80>& text, int width, const CharSet& accepted) {
  Field f{text, accepted, WhereX(), WhereY(), width};
  int screen_col = Page.win_left + f.col - 1;
  // Keeps the field on the page: 10 columns before the edge a width of 20 becomes 10. A start
  // beyond the edge would make it negative, hence the next check.
  if (screen_col + f.width > kPageCols) f.width = kPageCols - screen_col;
  if (f.width < 0) f.width = 0;
  text.Cut(f.width);
  // Copied after the cut, so PgUp restores a text that fits, and the cut itself does not count as
  // a change.
  const Text<80> entry_text = text;
  const CursorShape entry_shape = GetCursorShape();
  bool insert = true;

  f.Redraw(0, f.width - f.Length());
  f.pos = f.Length();
  f.PlaceCursor();

  uint8_t c;
  do {
    c = ReadEditKey();
    switch (c) {
      case kEditLeft:
        if (f.pos > 0) --f.pos;
        else KeyClick();
        break;
      case kEditRight:
        if (f.pos < f.Length()) ++f.pos;
        else KeyClick();
        break;
      case kEditWordLeft:  // (and the end of the input)
        f.pos = f.PreviousWordStart(f.pos);
        break;
      case kEditWordRight:
        f.pos = f.NextWordStart(f.pos);
        break;
      case kEditPrefix: {  // ^Q: to the end or the start
        // Kept apart from c, so the loop condition sees the prefix. Ctrl+End comes as ^Q ^X, and
        // its ^X must not end the editor as Down does.
        uint8_t second = ReadEditKey();
        if (second == kEditRight || second == 'D' || second == 'd')
          f.pos = f.Length();
        if (second == kEditLeft || second == 'S' || second == 's') f.pos = 0;
        break;
      }
      case kEditDel:
        if (f.pos < f.Length()) f.Delete(f.pos, 1);
        else KeyClick();
        break;
      case kEditBackspace:
        if (f.pos > 0) f.Delete(f.pos - 1, 1);
        else KeyClick();
        break;
      case kEditDeleteWord:  // to the start of the next word
        f.Delete(f.pos, f.NextWordStart(f.pos) - f.pos);
        break;
      case kEditDeleteLine:  // all of it
        f.text.Clear();
        f.pos = 0;
        f.Redraw(0, f.width);
        break;
      case kEditPgUp:  // the text as it came
        f.text = entry_text;
        f.Redraw(0, f.width - f.Length());
        f.pos = f.Length();
        break;
      case kEditIns:
        insert = !insert;
        if (insert) SetCursorShape(entry_shape.start, entry_shape.end);
        else SetCursorShape(kOverwriteStart, kOverwriteEnd);
        break;
      default:
        // Control codes that no case took, Enter among them, type nothing and do not click; those
        // in ExitKeys then end the loop.
        if (c != kSectionSign && c < 32) break;
        if (f.Length() >= f.width || !accepted.test(c)) {
          KeyClick();
          break;
        }
        char typed = static_cast<char>(c);
        if (insert) f.text.Insert(f.pos, std::string_view(&typed, 1));
        else if (f.pos < f.Length()) f.text.Set(f.pos, c);
        else f.text += c;
        ++f.pos;
        // pos has already moved on, so drawing starts at the typed character, one to the left,
        // while the cursor lands behind it.
        f.Redraw(f.pos - 1, 0);
        break;
    }
    f.PlaceCursor();
  } while (!ExitKeys.test(c));

  SetCursorShape(entry_shape.start, entry_shape.end);
  SetLastKey(Str::Repeat(1, c));
  // True means unchanged. Trailing blanks do not count, so "ab" and "ab  " are equal.
  return TrimRight(text) == TrimRight(entry_text);
}

Str ReadLineAt(int col, int row, int width, int input_type, const Str& prompt,
               const Str& default_text, bool* given_back) {
  SetCursorShape(10, 11);
  CharSet accepted = InputTypeChars(input_type);
  // Ins and Home, two bytes each, are the first keys EditLine gets if the queue was empty. They
  // switch to overwrite mode and move the cursor from the end of the default text to its start.
  const char ins_home[] = {0, kScanIns, 0, kScanHome};
  QueueKeys(Str::FromBytes(std::string_view(ins_home, 4)));
  // Comes before EditLine, which takes its field start from the cursor, and before SetColors, so
  // the prompt keeps the page's colours.
  WriteAt(col, row, prompt);
  Text<80> text = TrimRight(default_text);
  uint8_t colors = Page.attr;
  int fg, bg;
  GetInputColors(fg, bg);
  SetColors(fg, bg);
  bool unchanged = EditLine(text, width, accepted);
  if (given_back) *given_back = unchanged;
  Page.attr = colors;
  // Pads to the width asked for, even if EditLine narrowed the field: "abc" with width 5 returns
  // "abc  ".
  return text + RepeatChar(width - text.size(), ' ');
}
