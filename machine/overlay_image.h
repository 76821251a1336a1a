#pragma once
// A picture the window lays over its own corner, outside the program's pages (the remote's
// joining card): the program never sees it, and the shots of the picture never hold it.

#include <cstdint>
#include <vector>

namespace quafflin {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // width * height pixels, row by row, 0xAARRGGBB (alpha 255)
};

}  // namespace quafflin
