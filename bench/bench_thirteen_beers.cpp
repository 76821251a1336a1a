// A whole THIRTEEN BEERS on the simulated machine: the cans, six players, 52 turns with their
// slides and faces, and the closing tune, about 80 virtual seconds.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include <cstdint>

#include "cards/deck.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/games.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

void BM_WholeThirteenBeers(benchmark::State& state) {
  PlayWholeGames(state, [&state](BenchTable& table) {
    SimMachine& machine = table.machine;
    SeedRandom(1);
    const auto at = [](double s) { return static_cast<uint64_t>(s * kTimerHz); };
    // Six players: four moves right and Enter; then one key a turn, each after its prompt
    // (a turn's slide takes about a second).
    for (int i = 1; i <= 4; ++i) machine.PressKeyAt(at(0.1 * i), kRightKey);
    machine.PressKeyAt(at(0.5), kEnterKey);
    for (int turn = 1; turn <= 52; ++turn) machine.PressKeyAt(at(0.5 + 1.5 * turn), " ");
    ThirteenBeers();
    int dealt = 0;
    for (int card = 1; card <= 52; ++card) dealt += table.deck.dealt[card];
    if (dealt != 52 || machine.NowCycles() < at(78)) state.SkipWithError("the game did not play out");
  });
}
BENCHMARK(BM_WholeThirteenBeers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
