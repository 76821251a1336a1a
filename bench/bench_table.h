#pragma once
// A fresh program state on a simulated machine for the benchmarks (the display layer's and the
// deck's), and whole games played on one in virtual time.

#include <benchmark/benchmark.h>

#include "cards/deck.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {

struct BenchTable {
  BenchTable() = default;
  BenchTable(ScreenMode mode, int active_page, int visible_page) { SetScreenMode(mode, active_page, visible_page); }

  // Keeps what was drawn from being optimised away.
  void KeepPages() { benchmark::DoNotOptimize(sys.screen.pages[0].pixels.data()); }
  double VirtualSeconds() { return static_cast<double>(machine.NowCycles()) / kTimerHz; }

  SimMachine machine;
  DisplayState sys{machine};
  DeckState deck;
};

// One whole game an iteration, each on a fresh table: `game(table)` presses its keys, seeds the
// random numbers and plays. The counter virtual_s is how long a game takes in virtual time.
template <class Game>
void PlayWholeGames(benchmark::State& state, Game&& game) {
  double virtual_s = 0;
  for (auto _ : state) {
    BenchTable table;
    game(table);
    table.KeepPages();
    virtual_s = table.VirtualSeconds();
  }
  state.counters["virtual_s"] = virtual_s;
}

}  // namespace quafflin
