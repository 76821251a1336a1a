// Random texts through the drawing-command interpreter, in both graphics modes, on a fresh
// program state: whatever the text, the only way out is the program's own "Illegal function
// call". The text runs twice, so the second pass starts from the pen, colour, turn angle and
// no-draw prefix the first one left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/draw_commands.h"
#include "display/errors.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "machine/sim/sim_machine.h"

namespace {

void Run(std::string_view text) {
  try {
    quafflin::DrawCommands(text);
  } catch (const quafflin::ProgramError& e) {
    if (std::strcmp(e.what(), quafflin::kIllegalFunctionCall) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  // Long enough for every string of the program many times over; longer texts only repeat
  // whole-page fills, which would make each run slow without reaching anything new.
  if (size > 2048) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SimMachine machine;
    DisplayState sys(machine);
    SetScreenMode(mode, mode == Mode640x350 ? 1 : 0, 0);
    Run(text);
    Run(text);
    if (sys.screen.draw.draw_colour < 0 || sys.screen.draw.draw_colour > 15) std::abort();
    if (sys.screen.draw.turn_angle < 0 || sys.screen.draw.turn_angle > 360) std::abort();
  }
  return 0;
}
