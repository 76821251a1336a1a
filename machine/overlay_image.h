#pragma once
// A card the window shows beside the program's pages (the remote's joining card): the program
// never sees it, and the shots of the picture never hold it.

#include <cstdint>
#include <vector>

#include "machine/placement.h"

namespace quafflin {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // width * height pixels, row by row, 0xAARRGGBB (alpha 255)
};

// What draws the card for the window, at the size that suits each output. The window calls it
// on its own thread only.
class OverlayCard {
 public:
  virtual ~OverlayCard() = default;
  // Takes in what changed since (told from outside; see SdlMachine::OverlayChanged).
  virtual void Refresh() {}
  virtual CardShapes Shapes(int out_w, int out_h) const = 0;
  virtual OverlayImage Draw(int out_w, int out_h, bool lying) const = 0;
};

}  // namespace quafflin
