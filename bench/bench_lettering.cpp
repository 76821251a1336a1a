// The stroke font: one line of lettering, the race's call to bet and a full 80-character line
// of every kind of glyph.
#include <benchmark/benchmark.h>

#include <string>

#include "display/screen.h"
#include "display/display_state.h"
#include "lettering/gprint.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

struct Screen {
  explicit Screen(ScreenMode mode) { SetScreenMode(mode, 0, 0); }
  SimMachine machine;
  DisplayState sys{machine};
};

void BM_GprintPlaceYourBets(benchmark::State& state) {
  Screen screen(Mode640x350);
  for (auto _ : state) GPRINT(240, 300, "PLACE YOUR BETS NOW!", 14);
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
}
BENCHMARK(BM_GprintPlaceYourBets)->Unit(benchmark::kMicrosecond);

void BM_GprintFullLine(benchmark::State& state) {
  Screen screen(Mode640x480);
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>(33 + (i * 7) % 93);
  for (auto _ : state) GPRINT(0, 200, line, 15);
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
  state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_GprintFullLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quafflin
