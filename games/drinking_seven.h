#pragma once
// DRINKING SEVEN, the game of menu item 5, is `DrinkingSeven` in games.h. The frames of its
// dealing paddle are here on their own so the benchmarks can measure them as the game draws
// them. Each composes its frame on page 1 (the active page) and shows it with one copy onto
// page 0; the caller holds it to the next clock tick.

#include "display/raster.h"

namespace quafflin {

// The board's rounded left end comes in from the right, k = 0..18, its left edge at
// x = 629 - 10 k, the board reaching to the page's right edge, the two backs riding on it.
// The last one (k = 18) only lays the board down for SaveBoardFrame: no backs, no copy.
void DrawBoardComingInFrame(int k);

// With the board of k = 18 on the page: saves it, shows it with the backs on it, and
// returns the saved part.
BlockImage SaveBoardFrame();

// Puts the saved part back 10 pixels further left and closes the board's right end around
// the opening for the handle; returns the whole board (201 x 161) and shows it with the backs.
BlockImage CloseBoardFrame(const BlockImage& front);

// The whole board and its handle move left, j = 0..19: the board at x = 429 - 10 j, the handle
// from its right end to the page's edge, the backs at 459 - 10 j and 539 - 10 j.
void DrawPaddleSlideFrame(const BlockImage& board, int j);

// The handle's rounded end comes in, j = 0..5: the board at x = 229 - 10 j, the backs at
// 259 - 10 j and 339 - 10 j.
void DrawHandleEndFrame(const BlockImage& board, int j);

// The paddle gone: only the two backs, at (199, 140) and (279, 140).
void DrawBacksSetDownFrame();

}  // namespace quafflin
