#pragma once
// Flood fill by horizontal runs.
//
// From a pixel, a run reaches left and right up to, not including, the nearest border pixel
// or the page edge. A run is painted if any of its pixels differs from the paint colour; the
// rows above and below a painted run are then searched across its width, and every stretch
// of non-border pixels there seeds a further run (whose overhang past its parent is searched
// on the parent's row too). The run through the start always seeds both rows; any later run
// already all in the paint colour is left alone and seeds nothing. Pixels connect only left,
// right, up and down, so paint never slips through a diagonal gap between border pixels.
// Paint and border may be the same colour: everything reachable then takes the border colour.

#include <cstddef>  // page.h uses size_t

#include "display/page.h"

namespace quafflin {

// The fill on any page; colours already 0..15. Does nothing when (x, y) is off the page or
// holds the border colour. Any shape on any page completes: the pending runs are kept in a
// growing list, never a fixed one.
void PaintRegion(Page& page, int x, int y, int paint_colour, int border_colour);

// The program's operation on the active page. The pen moves to the start point; when that
// lies on the page the drawing colour becomes the paint colour and the fill runs.
void PaintRegion(double x, double y, long long paint_colour, long long border_colour);

}  // namespace quafflin
