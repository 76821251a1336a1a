/*
 * Runs the game on a given machine and turns the exceptions that end it into an exit status.
 * RunQuafflin sets up the display and deck state, then calls QUAFFLIN or the replacement module;
 * the menu never returns, so a normal run leaves by a throw.
 */
#include "shell/quafflin.h"

#include <cstdio>
#include <string>

#include "cards/deck.h"
#include "display/clock.h"
#include "display/errors.h"
#include "display/random.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "shell/main_menu.h"
#include "shell/title_sequence.h"

namespace quafflin {

void QUAFFLIN(const RunOptions& options) {
  SetScreenMode(Mode640x350, 1, 0);
  // The optional is tested, not its value, so a seed of 0 counts as given.
  SeedRandom(options.seed ? *options.seed : static_cast<double>(ClockSeconds()));
  BlockImage joystick_sprite;  // lives for the whole run: MainMenu never returns
  TitleSequence(joystick_sprite);
  MainMenu();
}

int RunQuafflin(Machine& machine, const RunOptions& options) {
  int status = 0;
  {
    // The inner block destroys the deck and display state before the exit is traced.
    DisplayState system(machine);
    DeckState deck;
    try {
      if (options.main_module) {
        options.main_module();
      } else {
        QUAFFLIN(options);
      }
    } catch (const ProgramEnd& end) {
      status = end.status;
    } catch (const QuitRequest&) {
      status = 0;
    } catch (const ProgramError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      machine.ReportFatal(error.what());
      status = 1;
    }
  }
  machine.Trace("exit " + std::to_string(status));
  return status;
}

}  // namespace quafflin
