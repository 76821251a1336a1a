// A whole race of HORSE RACES in virtual time: set-up, notice, fanfare, 32 steps with their
// pauses, the medals and the closing tune, about 40 virtual seconds.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "cards/deck.h"
#include "display/random.h"
#include "display/display_state.h"
#include "games/games.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

void BM_WholeHorseRaceInVirtualTime(benchmark::State& state) {
  double seed = 1;
  PlayWholeGames(state, [&seed](BenchTable&) {
    SeedRandom(seed++);  // a different race each time
    HorseRaces();
  });
}
BENCHMARK(BM_WholeHorseRaceInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
