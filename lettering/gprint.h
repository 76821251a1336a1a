#pragma once
// GPRINT: lettering at any pixel in any colour, with the stroke font of 8 x 14 cells.
//
// Unlike printed text it ignores the text grid, the text cursor and the text colour, and
// works the same in both graphics modes; the card labels and the race's texts use it.

#include <string_view>

namespace quafflin {

// Draws `text` on the active page with the top-left pixel of the first cell at (x, y), every
// stroke in `colour` (reduced as every colour is). Each character advances 8 pixels; after a
// character drawn at an x beyond 631 the next one goes to x = 0, 14 pixels lower, whatever x
// the text began at. Characters without a glyph (space, "~", codes below 33 or above 125)
// only advance. Each point is rounded to the nearest pixel on its own (halves to even) and
// everything off the page is clipped, however far off it lies.
//
// Leaves the text cursor and the text colour alone. Like the strokes it is made of, it
// leaves the drawing colour at `colour` and the pen on the last point of the last stroke
// drawn; a text with nothing to draw changes neither.
void GPRINT(double x, double y, std::string_view text, long long colour);

}  // namespace quafflin
