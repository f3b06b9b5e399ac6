/*
 * Prints a short usage hint, shows the cursor and ends the run.
 */
#include "options/syntax_screen.h"

#include "support/exit_hooks.h"
#include "tui/cursor.h"
#include "tui/screen_writer.h"

void ShowSyntax() {
  WriteMarked(7, 0, 15, "Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]\r\n");
  WriteMarkedLn(7, 0, 15, "        ZEK ? zeigt weitere Informationen an.");
  ShowCursor();
  // Must stay last: ShowSyntax is declared [[noreturn]], so control may not run past here.
  EndProgram(0);
}
