#include "help/online_help.h"

#include <string>

#include "help/help_text.h"
#include "help/title_block.h"
#include "support/convert.h"
#include "support/printer.h"
#include "tui/cursor.h"
#include "tui/full_screen.h"
#include "tui/key_codes.h"
#include "tui/keys.h"
#include "tui/press_any_key.h"
#include "tui/screen_writer.h"
#include "tui/select_box.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"
#include "tui/windows.h"

namespace {

std::string HelpLineSource(int32_t i) { return HelpLine(i).str(); }

int help_window = 0;

// The help window reaches the page's last row, however many it has.
void FitHelpWindow() {
  xSetWinKoord(3, help_window, static_cast<uint8_t>(Page.rows - 3));
}

void DrawHelpDesk() {
  SetWindow(1, 1, kPageCols, Page.rows);
  SetColors(7, 0);
  ClearWindow();
  WriteTitleBlock();
}

// A resize while the help is shown: the screen for the new rows.
void LayOutHelp() {
  DrawHelpDesk();
  FitHelpWindow();
  SBoxResized();
}

}  // namespace

RunEnd ShowOnlineHelp() {
  const RunEnd shown{.due = true, .exit_code = 0, .message = {}};
  if (!OutputIsTerminal()) {
    WriteHelpAsText();
    return shown;
  }
  if (RunEnd printed = RunHelpWindow(); printed.due) return printed;
  WriteHelpClosingBlock();
  PressAnyKey();
  ShowCursor();
  return shown;
}

RunEnd RunHelpWindow() {
  OpenFullScreenView();
  SetTextMode(CurrentTextMode());  // the terminal's rows
  DrawHelpDesk();
  SetWinEffect('f', 5, 8, 1, 5, 5);
  SetBoxWindowOpen(0);
  SetSelectAttrib(0, 0, 0x18, 0x19, 0xF0, 0xB1, 0xFE, 7, 0, 15, 8, 7);
  SetBoxSearch(0);
  SetBoxPlainLines(0);
  ClearBoxExitKeys();
  AddBoxExitKey(kEsc, "Ende");
  AddBoxExitKey('D', "Drucken");
  // Defined once: a window is never removed, and the help opens once a run.
  if (help_window == 0)
    help_window = AddWin(1, 3, 79, 22, 2, 7, 0, 1, 7, 0, " Onlinehilfe ");
  SetBoxStatus(7, 0, 15,
               " #\x1e#\x1f $BILD\x1e BILD\x1f% Zeile wechseln, Onlinehilfe "
               "$d%rucken, $ESC% zum Beenden "_cp);
  SetViewLayout(LayOutHelp);
  do {
    FitHelpWindow();
    SBoxView(help_window, 1, kHelpLineCount, HelpLineSource);
    // The end's exit hooks put the terminal back, the view with it.
    if (UpperChar(LastKey()) == 'D')
      if (RunEnd printed = PrintOnlineHelp(); printed.due) return printed;
  } while (LastKey() != kEsc);
  CloseFullScreenView();
  ShowCursor();
  return {};
}

void WriteHelpClosingBlock() {
  for (int i = 1; i <= kHelpClosingLines; ++i)
    WriteMarkedLn(7, 0, 15, HelpClosingLine(i));
}

void WriteHelpAsText() {
  SetColors(7, 0);
  for (int i = 1; i <= kHelpLineCount; ++i) {
    ConsoleWriteText(TrimRight(WithoutHighlight(HelpLine(i))).view());
    ConsoleWriteText("\r\n");
  }
  WriteHelpClosingBlock();
}

RunEnd PrintOnlineHelp() {
  std::string why;
  if (!PrintOnLpt1(BuildHelpPrintout(), why)) return PrinterErrorEnd(why);
  return {};
}

void StartOnlineHelp() { help_window = 0; }
