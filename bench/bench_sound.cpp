// The sound callback's work: a second of the speaker's output rendered from its changes in
// callbacks of 480 frames, for a note (edges to band-limit) and for silence. The audio thread of
// a program playing its title tune does this all the time, so it is part of the idle cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/synth.h"

namespace quafflin {
namespace {

void RenderSecond(benchmark::State& state, uint32_t hz) {
  SpeakerSynth synth;
  std::vector<int16_t> out(480);
  for (auto _ : state) {
    const FrameChange start[] = {{static_cast<double>(synth.Frame()), hz}};
    synth.Render(start, out.data(), 480);
    for (int i = 1; i < 100; ++i) synth.Render({}, out.data(), 480);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_RenderASecondOfANote(benchmark::State& state) { RenderSecond(state, 1047); }
void BM_RenderASecondOfSilence(benchmark::State& state) { RenderSecond(state, 0); }
BENCHMARK(BM_RenderASecondOfANote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderASecondOfSilence)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quafflin
