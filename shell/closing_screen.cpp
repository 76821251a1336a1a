#include "shell/closing_screen.h"

#include "display/keyboard.h"
#include "display/screen.h"
#include "shell/quafflin.h"

namespace quafflin {

void ClosingScreen() {
  // Drawn on the hidden page so the menu stays in view until the prompt is complete.
  SetScreenMode(Mode640x350, 1, 0);
  ClearScreen();
  LocateCursor(18, 1);
  PrintText("Press any key to exit...", true);
  CopyPage(1, 0);
  SleepSeconds(0);
  ResetPalette();
  SetScreenMode(TextMode, 0, 0);
  throw ProgramEnd{0};
}

}  // namespace quafflin
