// Showing a page: its colour numbers to 32-bit pixels, and the enlargement to the window's size,
// whole and when a card's worth of rows has changed.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"

namespace quafflin {
namespace {

std::array<uint32_t, 16> Palette() {
  std::array<uint32_t, 16> rgb{};
  for (uint32_t i = 0; i < 16; ++i) rgb[i] = (i * 17) << 16 | (255 - i * 15) << 8 | (i * 5);
  return rgb;
}

std::vector<uint8_t> Page(int w, int h) {
  std::vector<uint8_t> page(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i / 7 + i / 640) % 16);
  return page;
}

void BM_PageToArgb640x480(benchmark::State& state) {
  const std::vector<uint8_t> page = Page(640, 480);
  const std::array<uint32_t, 16> rgb = Palette();
  std::vector<uint32_t> out(640 * 480);
  for (auto _ : state) {
    PageToArgb(page.data(), 640, 480, rgb, out.data(), 640 * sizeof(uint32_t));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PageToArgb640x480)->Unit(benchmark::kMicrosecond);

// The whole page enlarged into a window of the given size (every row drawn), and with one
// card's worth (150 page rows) changed between draws.
void ScaleInto(benchmark::State& state, int page_h, bool whole) {
  const int out_w = static_cast<int>(state.range(0));
  const int out_h = out_w * 3 / 4;
  const PagePlacement p = PlacePage(out_w, out_h, 640, page_h);
  std::vector<uint8_t> page = Page(640, page_h);
  std::array<uint32_t, 16> colours = Palette();
  std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h);
  PageScaler scaler;
  scaler.Place(640, page_h, p);
  int frame = 0;
  for (auto _ : state) {
    if (whole) {
      scaler.Forget();
    } else {
      for (int y = 100; y < 250; ++y) page[static_cast<size_t>(y) * 640 + (frame % 600)] ^= 1;
    }
    ++frame;
    benchmark::DoNotOptimize(scaler.Draw(page.data(), colours, out.data(), out_w * sizeof(uint32_t)));
  }
}
void BM_Scale480Whole(benchmark::State& state) { ScaleInto(state, 480, true); }
void BM_Scale350Whole(benchmark::State& state) { ScaleInto(state, 350, true); }
void BM_Scale350CardRows(benchmark::State& state) { ScaleInto(state, 350, false); }
BENCHMARK(BM_Scale480Whole)->Arg(640)->Arg(960)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale350Whole)->Arg(640)->Arg(960)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale350CardRows)->Arg(640)->Arg(960)->Arg(1280)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quafflin
