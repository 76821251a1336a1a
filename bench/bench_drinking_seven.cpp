// DRINKING SEVEN: paddle frames as the game draws them (the saved board put back, the handle
// and the two backs drawn afresh, one page copy), and a whole game of 26 turns in virtual
// time.
#include <benchmark/benchmark.h>

#include "bench/bench_table.h"
#include "cards/deck.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "games/drinking_seven.h"
#include "games/games.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

// The board as a turn saves it, on page 1 of the two-page mode.
BlockImage SavedBoard() {
  SetScreenMode(Mode640x350, 1, 0);
  DrawBoardComingInFrame(18);
  return CloseBoardFrame(SaveBoardFrame());
}

// The frames of one phase in turn, from the saved board: the 20 of the board and its handle
// moving left, or the 6 of the handle's rounded end coming in, the busiest of the paddle's.
template <void (*kDrawFrame)(const BlockImage&, int), int kFramesOfPhase>
void BM_PaddleFrameFromTheBoard(benchmark::State& state) {
  BenchTable table;
  const BlockImage board = SavedBoard();
  int j = 0;
  for (auto _ : state) {
    kDrawFrame(board, j);
    j = (j + 1) % kFramesOfPhase;
  }
  table.KeepPages();
}
BENCHMARK(BM_PaddleFrameFromTheBoard<DrawPaddleSlideFrame, 20>)->Name("BM_PaddleSlideFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaddleFrameFromTheBoard<DrawHandleEndFrame, 6>)->Name("BM_PaddleHandleEndFrame")->Unit(benchmark::kMicrosecond);

// The 18 frames of the board's left end coming in, drawn and filled afresh each time.
void BM_PaddleComingInFrame(benchmark::State& state) {
  BenchTable table(Mode640x350, 1, 0);
  int k = 0;
  for (auto _ : state) {
    DrawBoardComingInFrame(k);
    k = (k + 1) % 18;
  }
  table.KeepPages();
}
BENCHMARK(BM_PaddleComingInFrame)->Unit(benchmark::kMicrosecond);

// Two players, every turn answered 2.8 s after the one before (a turn's paddle and faces
// take 48 ticks, about 2.64 s), then the closing tune. About 77 virtual seconds.
void BM_DrinkingSevenWholeGameInVirtualTime(benchmark::State& state) {
  PlayWholeGames(state, [](BenchTable& table) {
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(2690);
    table.machine.PressKeyAt(kTimerHz / 5, "\r");
    for (int turn = 1; turn <= 26; ++turn) {
      table.machine.PressKeyAt(kTimerHz / 5 + turn * 28 * kTimerHz / 10, " ");
    }
    DrinkingSeven();
  });
}
BENCHMARK(BM_DrinkingSevenWholeGameInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
