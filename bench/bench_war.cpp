// WAR: one frame of a battle's slide (composed on page 1 and shown with one page copy), and a
// whole game in virtual time.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "cards/deck.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/games.h"
#include "games/war.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

// Piles of count1 and count2 cards (two extra edges each at 26, four and none at 45 and 7), the moving cards
// halfway; the frame as the slide draws it, without the pause to the next tick.
void BM_WarSlideFrame(benchmark::State& state) {
  BenchTable table(Mode640x350, 1, 0);
  const int count1 = static_cast<int>(state.range(0));
  const int count2 = 52 - count1;
  BlockImage moving_card{71, 121, std::vector<uint8_t>(71 * 121, 0)};
  for (auto _ : state) DrawSlideFrame(count1, count2, 90, moving_card);
  table.KeepPages();
}
BENCHMARK(BM_WarSlideFrame)->Arg(26)->Arg(45)->Unit(benchmark::kMicrosecond);

// The game of seed 284: 18 battles, three wars, about 25 virtual seconds; the keys come
// faster than the battles, so the game never waits for one.
void BM_WarWholeGameInVirtualTime(benchmark::State& state) {
  PlayWholeGames(state, [](BenchTable& table) {
    SetScreenMode(Mode640x350, 1, 0);
    for (int i = 1; i <= 40; ++i) table.machine.PressKeyAt(i * kTimerHz / 2, " ");
    SeedRandom(284);
    War();
  });
}
BENCHMARK(BM_WarWholeGameInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
