// Card faces: the ace of each suit and the ten of clubs (two labels' worth of strokes), in the
// 350-line mode where the slower games draw them, and the slowest again at 640x480.
#include <benchmark/benchmark.h>

#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

struct Table {
  explicit Table(ScreenMode mode) { SetScreenMode(mode, 0, 0); }
  SimMachine machine;
  DisplayState sys{machine};
  DeckState deck;
};

void DrawOneCard(benchmark::State& state, ScreenMode mode) {
  Table table(mode);
  const int card = static_cast<int>(state.range(0));
  for (auto _ : state) DrawCard(300, 200, card);
  benchmark::DoNotOptimize(table.sys.screen.pages[0].pixels.data());
}
void BM_DrawCard640x350(benchmark::State& state) { DrawOneCard(state, Mode640x350); }
void BM_DrawCard640x480(benchmark::State& state) { DrawOneCard(state, Mode640x480); }
// 49..52: the aces of diamonds, hearts, clubs and spades; 35: the ten of clubs.
BENCHMARK(BM_DrawCard640x350)->Arg(49)->Arg(50)->Arg(51)->Arg(52)->Arg(35)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCard640x480)->Arg(52)->Arg(35)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quafflin
