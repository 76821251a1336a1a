// Whole games in virtual time, from the menu to the closing screen.
#include <benchmark/benchmark.h>

#include <sstream>

#include "tools/sim_runner.h"

namespace quafflin {
namespace {

// POWER HOUR to its closing tune: sixty minutes and sixty signals, a little over an hour of
// virtual time, with the title and the menu before it and the exit after.
void BM_PowerHourInVirtualTime(benchmark::State& state) {
  SimOptions options;
  options.script =
      "wait 8 space wait 1 down wait 0.4 down wait 0.4 down wait 0.4 enter "
      "wait 3670 up wait 0.4 enter wait 1 space until-exit";
  options.script_name = "bench";
  for (auto _ : state) {
    std::ostringstream err;
    if (RunSim(options, err) != 0) state.SkipWithError("the run did not end normally");
  }
}
BENCHMARK(BM_PowerHourInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
