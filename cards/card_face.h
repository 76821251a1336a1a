#pragma once
// The face of a playing card: a grey face inside the 70 x 120 frame of the card back drawn
// at the same corner, the rank's label at the top left and the bottom right, and the suit's
// emblem in the middle, outlined and filled. The same in both graphics modes but for the
// club's top lobe, a circle in the mode's own aspect.

#include <string>

#include "cards/card.h"

namespace quafflin {

// Where a rank label starts for it to end where a one-character label started at
// `one_character_x` ends: the two-character "10" starts one cell (8 pixels) further left.
// The lower label of every face, and of the race's track cards, ends so.
int LowerLabelX(int one_character_x, const std::string& label);

// The emblem of suit 0..3 (diamond, heart, club, spade) for a card whose corner is (x, y):
// drawn within x+20..x+50, y+34..y+85 and filled. The strings assume no turn angle, as every
// caller leaves it.
void DrawCardEmblem(int x, int y, int suit);

// Paints card 1..52 with its frame's top-left corner at (x, y) (whole pixels; a fraction is
// rounded) on the active page: the face x+1..x+69, y+1..y+119 in grey over whatever was
// there, both labels upright (the lower one ending at x+64), the emblem; then the card name
// becomes the rank's full name and the trace gets "card X Y CARD". Any other card is a
// programming error.
void DrawCard(double x, double y, int card);

}  // namespace quafflin
