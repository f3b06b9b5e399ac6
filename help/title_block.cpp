/*
 * Builds the title line around ZEK_VERSION, limits it with Sub, and writes it, leaving colours 7
 * on 0 set.
 */
#include "help/title_block.h"

#include "tui/screen_writer.h"
#include "tui/text_page.h"

Str ProgramVersion() { return ZEK_VERSION; }

Str ProgramTitleLine() {
  return BuildTitleLine(" ZEK", ProgramVersion() + " ", "93-97").Sub(1, 79);
}

void WriteTitleBlock() {
  SetColors(15, 1);
  ConsoleWriteText(ProgramTitleLine().view());
  SetColors(7, 0);
  ConsoleWriteText("\r\n\r\n\r\n");
}
