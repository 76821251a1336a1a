// The title screen, showing a page in the window's colours, and a whole run in virtual time.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "display/screen.h"
#include "display/display_state.h"
#include "machine/page_pixels.h"
#include "machine/sim/sim_machine.h"
#include "shell/title_sequence.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

void BM_TitleScreen(benchmark::State& state) {
  SimMachine machine;
  DisplayState sys(machine);
  SetScreenMode(Mode640x350, 0, 0);
  for (auto _ : state) {
    ClearScreen();
    DrawTitleScreen();
    benchmark::DoNotOptimize(sys.screen.pages[0].pixels.data());
  }
}
BENCHMARK(BM_TitleScreen)->Unit(benchmark::kMicrosecond);

void BM_ShowPage640x480(benchmark::State& state) {
  SimMachine machine;
  DisplayState sys(machine);
  SetScreenMode(Mode640x480, 0, 0);
  const ShownPicture pic = VisiblePicture();
  std::vector<uint32_t> out(640 * 480);
  for (auto _ : state) {
    PageToArgb(pic.pixels, pic.width, pic.height, pic.rgb, out.data(), 640 * sizeof(uint32_t));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ShowPage640x480)->Unit(benchmark::kMicrosecond);

// Title, menu, EXIT and the closing screen: about 10 virtual seconds.
void BM_WholeRunInVirtualTime(benchmark::State& state) {
  SimOptions options;
  options.script = "wait 8 space wait 1 up enter wait 1 space until-exit";
  options.script_name = "bench";
  for (auto _ : state) {
    std::ostringstream err;
    if (RunSim(options, err) != 0) state.SkipWithError("the run did not end normally");
  }
}
BENCHMARK(BM_WholeRunInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
