// The card table's drawing without its waits: one frame of the dealing slide (the clearing
// box plus the turned back) and one rank stack's new small back.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include <string>

#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/number_text.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/card_table.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

// The frame of the slide at pen x (480 lies on its side, 390 at 45 degrees, 300 upright),
// drawn as the slide draws it, without the pause to the next tick.
void BM_SlideFrame(benchmark::State& state) {
  BenchTable table(Mode640x480, 0, 0);
  const int x = static_cast<int>(state.range(0));
  const std::string head = "BM" + NumberText(x) + ",280 TA" + NumberText((x - 300) / 2);
  for (auto _ : state) {
    FillBox(185, 210, 639, 479, 0);
    DrawCommands(head);
    DrawCommands(CardBackCommands());
  }
  table.KeepPages();
}
BENCHMARK(BM_SlideFrame)->Arg(480)->Arg(390)->Arg(300)->Unit(benchmark::kMicrosecond);

// The fourth back of the aces' stack, over the three before it.
void BM_DrawRankStack(benchmark::State& state) {
  BenchTable table(Mode640x480, 0, 0);
  ResetDeck();
  for (int card = 49; card <= 52; ++card) table.deck.dealt[card] = 1;
  for (auto _ : state) DrawRankStack(52);
  table.KeepPages();
}
BENCHMARK(BM_DrawRankStack)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quafflin
