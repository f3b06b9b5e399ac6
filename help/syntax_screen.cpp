/*
 * Writes the two-line usage hint, shows the cursor and returns an end already marked due.
 */
#include "help/syntax_screen.h"

#include "tui/cursor.h"
#include "tui/screen_writer.h"

RunEnd ShowSyntax() {
  WriteMarked(7, 0, 15, "Syntax: ZEK Suchmaske [@][Suchmasken] [Optionen]\r\n");
  WriteMarkedLn(7, 0, 15, "        ZEK ? zeigt weitere Informationen an.");
  ShowCursor();
  return {.due = true, .exit_code = 0};
}
