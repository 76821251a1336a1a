#pragma once
// WAR's slide frame, on its own so that its cost can be measured; the game is War() in games.h.

#include "display/raster.h"

namespace quafflin {

// One frame of a battle's slide, composed on page 1 and shown with one page copy: the piles of
// count1 and count2 cards (a pile of one card is not drawn, that card is the one moving) and
// the moving card `offset` pixels out of each pile. The moving card is pile one's top card as
// it stands on the page, taken afresh while pile two is drawn, so while pile one is not drawn
// both moving cards come out blank.
void DrawSlideFrame(int count1, int count2, int offset, BlockImage& moving_card);

}  // namespace quafflin
