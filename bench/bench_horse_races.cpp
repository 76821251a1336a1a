// A whole race of HORSE RACES in virtual time: set-up, notice, fanfare, 32 steps with their
// pauses, the medals and the closing tune, about 40 virtual seconds.
#include <benchmark/benchmark.h>

#include "cards/deck.h"
#include "display/random.h"
#include "display/system.h"
#include "games/games.h"
#include "machine/sim_machine.h"

namespace quafflin {
namespace {

void BM_WholeHorseRaceInVirtualTime(benchmark::State& state) {
  double seed = 1;
  for (auto _ : state) {
    SimMachine machine;
    System sys(machine);
    DeckState deck;
    SeedRandom(seed++);  // a different race each time
    HorseRaces();
    benchmark::DoNotOptimize(sys.display.pages[0].pixels.data());
    state.counters["virtual_s"] = static_cast<double>(machine.NowCycles()) / kTimerHz;
  }
}
BENCHMARK(BM_WholeHorseRaceInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
