#pragma once
// LINKS, the game of menu item 6, is `Links` in games.h. Its slide frame is here on its own
// so the benchmarks can measure one frame as the game draws it.

namespace quafflin {

// One frame of the card sliding in on page 1, at x = 480 .. 300 (turned by (x - 300) / 2
// degrees), then shown with one copy onto page 0. The caller holds it to the next tick.
void DrawLinksSlideFrame(int x);

}  // namespace quafflin
