// For the renderer's tests: a small VT terminal that replays the bytes,
// a fixture that starts the renderer into strings, and a search run as
// the screen shows it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/cp437.h"
#include "tui/screen_writer.h"
#include "tui/terminal_output.h"
#include "tui/test_terminal.h"
#include "tui/text_page.h"

// A small VT terminal: enough of one to replay the renderer's bytes and see
// what the user would see. It records every move the renderer must never
// make: above the line the program started on, off the screen, an
// automatic wrap, an absolute position on the main screen.
struct FakeTerminal {
  int cols, rows;
  std::vector<std::u32string> screen;
  std::vector<std::u32string> scrollback;
  int r, c;
  bool wrap_pending = false;
  int first_own_row;  // the program's first line; it moves up on scrolls
  bool alt = false;
  std::vector<std::u32string> main_screen;
  int saved_r = 0, saved_c = 0;
  bool cursor_visible = true;
  bool bracketed_paste = false;
  int cursor_shape = 0;
  int bells = 0;
  std::vector<std::string> errors;

  // The shell's prompt on the row above the cursor.
  FakeTerminal(int cols_, int rows_, int start_row)
      : cols(cols_), rows(rows_), r(start_row), c(0),
        first_own_row(start_row) {
    screen.assign(rows, std::u32string(cols, U' '));
    if (start_row > 0) Put(start_row - 1, U"$ zek");
  }

  void Put(int row, const std::u32string& s) {
    for (size_t i = 0; i < s.size() && static_cast<int>(i) < cols; ++i)
      screen[row][i] = s[i];
  }

  void Error(const std::string& what) {
    errors.push_back(what + " at row " + std::to_string(r) + " col " +
                     std::to_string(c));
  }

  void LineFeed() {
    wrap_pending = false;
    if (r < rows - 1) {
      ++r;
      return;
    }
    if (!alt) scrollback.push_back(screen[0]);
    screen.erase(screen.begin());
    screen.push_back(std::u32string(cols, U' '));
    --first_own_row;
  }

  void Csi(const std::string& params, char final) {
    bool priv = !params.empty() && params[0] == '?';
    std::string p = priv ? params.substr(1) : params;
    int n = p.empty() ? 1 : std::atoi(p.c_str());
    if (priv) {
      bool on = final == 'h';
      if (p == "25") cursor_visible = on;
      if (p == "2004") bracketed_paste = on;
      if (p == "1049" && on != alt) {
        if (on) {
          main_screen = screen;
          saved_r = r;
          saved_c = c;
          screen.assign(rows, std::u32string(cols, U'?'));
        } else {
          screen = main_screen;
          r = saved_r;
          c = saved_c;
        }
        alt = on;
      }
      return;
    }
    switch (final) {
      case 'A':
        r -= n;
        if (r < 0 || (!alt && r < first_own_row)) Error("up too far");
        break;
      case 'B':
        r += n;
        if (r >= rows) Error("down off the screen");
        break;
      case 'C':
        c = std::min(c + n, cols - 1);
        break;
      case 'K':
        for (int i = c; i < cols; ++i) screen[r][i] = U' ';
        break;
      case 'X':
        for (int i = c; i < std::min(cols, c + n); ++i) screen[r][i] = U' ';
        break;
      case 'H': {
        if (!alt) Error("absolute move on the main screen");
        size_t semi = p.find(';');
        r = std::max(0, std::atoi(p.c_str()) - 1);
        c = semi == std::string::npos
                ? 0
                : std::max(0, std::atoi(p.c_str() + semi + 1) - 1);
        if (r >= rows || c >= cols) Error("position off the screen");
        break;
      }
      case 'J':
        if (!alt) Error("screen cleared on the main screen");
        for (auto& line : screen) line.assign(cols, U' ');
        break;
      case 'q':
        cursor_shape = n == 1 && p.empty() ? 1 : std::atoi(p.c_str());
        break;
      case 'm':
        break;
      default:
        Error(std::string("unknown sequence ") + final);
    }
    wrap_pending = false;
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = bytes[i];
      if (b == 0x1B) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
          Error("bare escape");
          ++i;
          continue;
        }
        size_t j = i + 2;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
        std::string params = bytes.substr(i + 2, j - i - 2);
        if (!params.empty() && params.back() == ' ') params.pop_back();
        Csi(params, bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        c = 0;
        wrap_pending = false;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        ++i;
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b < 0x20) {
        Error("control character " + std::to_string(b));
        ++i;
      } else {
        char32_t cp = 0;
        size_t len = Utf8Decode(bytes, i, cp);
        if (len == 0) {
          Error("bad UTF-8");
          len = 1;
        }
        i += len;
        if (wrap_pending) {
          Error("line wrapped");
          LineFeed();
          c = 0;
        }
        if (!alt && r < first_own_row) Error("wrote above the program");
        screen[r][c] = cp;
        if (c == cols - 1)
          wrap_pending = true;
        else
          ++c;
      }
    }
  }

  static std::string Utf8(const std::u32string& line) {
    std::u32string t = line;
    while (!t.empty() && t.back() == U' ') t.pop_back();
    std::string s;
    for (char32_t cp : t) {
      int code = Cp437FromUnicode(cp);
      if (code < 0) code = '?';
      AppendCp437Glyph(s, static_cast<uint8_t>(code));
    }
    return s;
  }

  std::string Line(int row) const { return Utf8(screen[row]); }

  // Scrollback and screen from the program's first line on, trailing empty
  // lines dropped.
  std::vector<std::string> Transcript(int skip_scrollback) const {
    std::vector<std::string> all;
    for (size_t i = skip_scrollback; i < scrollback.size(); ++i)
      all.push_back(Utf8(scrollback[i]));
    for (const auto& line : screen) all.push_back(Utf8(line));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }
};

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTextPage(); }
  void TearDown() override { FinishTerminalOutput(); }

  void Start(TerminalMode mode, int cols = 80, int rows = 25,
             ColorMode colors = ColorMode::kAnsi16) {
    TerminalSetup s = CaptureSetup(mode, &out, &prompt);
    s.colors = colors;
    s.cols = cols;
    s.rows = rows;
    s.prompt_cols = 40;
    StartTerminalOutputWith(s);
  }

  // The bytes written since the last call.
  std::string Take() {
    std::string s = out;
    out.clear();
    return s;
  }

  static void W(std::string_view cp437) { ConsoleWriteText(cp437); }

  std::string out, prompt;
};

inline std::string HitPath(int i) {
  return "C:\\TREFFER" + std::to_string(i) + ".TXT";
}

// A hit's line: 78 characters, the path filled up with 0xFA.
inline std::string HitEntry(int i) {
  return HitPath(i) + std::string(78 - HitPath(i).size(), '\xFA');
}

// A run as the search shows it: title block, summary lines, hits that
// overwrite the progress line, the progress line erased at the end, the
// summary.
inline void SearchSession(int hits) {
  std::string progress = "Durchsuche Laufwerk C:  [DATEN] bitte warten";
  ConsoleWriteText(" ZEK 2.36 Titel\r\n\r\n\r\n");
  ConsoleWriteText("Parameter .. : *.TXT\r\n");
  ConsoleWriteText(std::string(79, '\xC4') + "\r\n");
  ConsoleWriteText("Bisher gefundene Dateien : 0\r\n");
  ConsoleWriteText(progress + "\r");
  for (int i = 1; i <= hits; ++i) {
    ConsoleWriteText("\r" + HitEntry(i) + "\r\n");
    ConsoleWriteText(progress + "\r");
  }
  ConsoleWriteText("\r" + std::string(79, ' ') + "\r");
  ConsoleWriteText("Ergebniss: fertig\r\n");
}

inline std::vector<std::string> SessionLines(int hits) {
  std::vector<std::string> want = {" ZEK 2.36 Titel", "", "",
                                   "Parameter .. : *.TXT"};
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "─";
  want.push_back(rule);
  want.push_back("Bisher gefundene Dateien : 0");
  for (int i = 1; i <= hits; ++i) {
    std::string line = HitPath(i);
    for (size_t k = line.size(); k < 78; ++k) line += "·";
    want.push_back(line);
  }
  want.push_back("Ergebniss: fertig");
  return want;
}
