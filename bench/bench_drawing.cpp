// The drawing hot paths: a flood fill of a whole page, the full-size card back of the dealing
// slide upright and turned, a page copy, and a half-ellipse arc.
#include <benchmark/benchmark.h>

#include <string>

#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/card_table.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

struct Screen {
  explicit Screen(ScreenMode mode, int active = 0) { SetScreenMode(mode, active, 0); }
  SimMachine machine;
  DisplayState sys{machine};
};

void BM_PaintWholePage640x480(benchmark::State& state) {
  Screen screen(Mode640x480);
  int colour = 1;
  for (auto _ : state) {
    // Alternating colours, so every pass repaints all 307200 pixels.
    PaintRegion(320, 240, colour, 15);
    colour = 3 - colour;
  }
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PaintWholePage640x480)->Unit(benchmark::kMicrosecond);

// One frame of the dealing slide without its wait: clear the card's box, move and turn, draw
// the back (outline, blue fill, eight framed squares).
void CardBackFrame(benchmark::State& state, int angle) {
  Screen screen(Mode640x480);
  const std::string back = CardBackCommands();
  const std::string head = "BM 390,280 TA" + std::string(angle >= 0 ? " " : "") + std::to_string(angle);
  for (auto _ : state) {
    FillBox(250, 140, 530, 420, 0);
    DrawCommands(head);
    DrawCommands(back);
  }
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
}
void BM_CardBackUpright(benchmark::State& state) { CardBackFrame(state, 0); }
void BM_CardBackTurned45(benchmark::State& state) { CardBackFrame(state, 45); }
BENCHMARK(BM_CardBackUpright)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardBackTurned45)->Unit(benchmark::kMicrosecond);

// The clearing box of the frames above on its own, to tell it apart from the drawing.
void BM_CardBackClearingBox(benchmark::State& state) {
  Screen screen(Mode640x480);
  for (auto _ : state) FillBox(250, 140, 530, 420, 0);
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
}
BENCHMARK(BM_CardBackClearingBox)->Unit(benchmark::kMicrosecond);

void BM_CopyPage640x350(benchmark::State& state) {
  Screen screen(Mode640x350, 1);
  FillBox(0, 0, 639, 349, 3);
  for (auto _ : state) CopyPage(1, 0);
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
  state.SetBytesProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_CopyPage640x350)->Unit(benchmark::kMicrosecond);

// The spade's dome: radius 30, aspect 2, from 0 to 180 degrees.
void BM_HalfEllipseArc30(benchmark::State& state) {
  Screen screen(Mode640x350);
  for (auto _ : state) DrawCircle(320, 175, 30, 0, 0.0, 180 * DEG, 2.0);
  benchmark::DoNotOptimize(screen.sys.screen.pages[0].pixels.data());
}
BENCHMARK(BM_HalfEllipseArc30)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quafflin
