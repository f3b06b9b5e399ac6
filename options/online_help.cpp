#include "options/online_help.h"

#include <string>

#include "options/help_text.h"
#include "support/convert.h"
#include "support/exit_hooks.h"
#include "support/printer.h"
#include "tui/screen_writer.h"
#include "tui/terminal_output.h"
#include "tui/text_page.h"

void ShowOnlineHelp() {
  // The help window needs a terminal to be read in; on one, the run ends
  // after the title until the window is there.
  if (!OutputIsTerminal()) WriteHelpAsText();
  EndProgram(0);
}

void WriteHelpAsText() {
  SetColors(7, 0);
  for (int i = 1; i <= kHelpLineCount; ++i) {
    ConsoleWriteText(TrimRight(WithoutHighlight(HelpLine(i))).view());
    ConsoleWriteText("\r\n");
  }
  for (int i = 1; i <= kHelpClosingLines; ++i)
    WriteMarkedLn(7, 0, 15, HelpClosingLine(i));
}

void PrintOnlineHelp() {
  std::string why;
  if (!PrintOnLpt1(BuildHelpPrintout(), why)) PrinterError(why);
}
