// LINKS: one slide frame as the game draws it (clear, move and turn, card back, page copy),
// and a whole game of 52 turns in virtual time.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "cards/deck.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/games.h"
#include "games/links.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

// The 19 frames in turn, from lying on its side at x = 480 to upright at x = 300.
void BM_LinksSlideFrame(benchmark::State& state) {
  BenchTable table(Mode640x350, 1, 0);
  int x = 480;
  for (auto _ : state) {
    DrawLinksSlideFrame(x);
    x = x == 300 ? 480 : x - 10;
  }
  table.KeepPages();
}
BENCHMARK(BM_LinksSlideFrame)->Unit(benchmark::kMicrosecond);

// Every turn answered 1.2 s after the one before, so each prompt waits about 0.15 s; then
// the closing tune. About 65 virtual seconds.
void BM_LinksWholeGameInVirtualTime(benchmark::State& state) {
  PlayWholeGames(state, [](BenchTable& table) {
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(82);
    for (int turn = 1; turn <= 52; ++turn) table.machine.PressKeyAt(turn * 12 * kTimerHz / 10, " ");
    Links();
  });
}
BENCHMARK(BM_LinksWholeGameInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
