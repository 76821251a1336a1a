#pragma once
// A page: a grid of colour numbers 0..15, one byte per pixel, row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quafflin {

struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Page() = default;
  Page(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

}  // namespace quafflin
