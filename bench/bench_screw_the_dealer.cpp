// SCREW THE DEALER: a whole game of 52 turns in virtual time, from the player count to the
// closing tune.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include <string>
#include <string_view>

#include "cards/deck.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/games.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

// Three players; every guess is "2", taken 0.3 s after its box appears, so an ace gives the
// longest drink; every prompt answered 0.2 s after it appears. About 95 virtual seconds.
void BM_ScrewTheDealerWholeGameInVirtualTime(benchmark::State& state) {
  constexpr uint64_t kTenth = kTimerHz / 10;
  PlayWholeGames(state, [](BenchTable& table) {
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(21);
    SimMachine& machine = table.machine;
    machine.SetTraceSink([&machine](uint64_t cycle, std::string_view event) {
      if (event == "print 24 31 \"2      3      4\"") {
        machine.PressKeyAt(cycle + 2 * kTenth, kRightKey);
        machine.PressKeyAt(cycle + 4 * kTenth, kEnterKey);
      } else if (event.starts_with("print 23 30 ")) {
        machine.PressKeyAt(cycle + 3 * kTenth, kEnterKey);
      } else if (event == "tone 900 5") {
        machine.PressKeyAt(cycle + 2 * kTenth, " ");
      }
    });
    ScrewTheDealer();
  });
}
BENCHMARK(BM_ScrewTheDealerWholeGameInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
