#pragma once
// Circles, axis-aligned ellipses and their arcs.
//
// The outline is a midpoint circle of radius r walked through one octant and mirrored eight
// ways; the offsets along one axis are then shrunk by the scale fraction f/256. Each point
// has a position along the outline, counter-clockwise from the right end of the horizontal
// axis (0, 2L at the top, 4L left, 6L bottom, 8L right again, L = r / sqrt 2); an arc keeps
// the points whose positions lie between the positions of its start and end angles. Filled
// shapes join these arcs to straight lines, so every pixel of the rule matters.

#include <cstddef>  // page.h uses size_t
#include <cstdint>
#include <optional>

#include "display/page.h"

namespace quafflin {

// The program's two angle constants, in single precision as the program computes them: every
// arc angle it draws is written as a number of degrees times DEG.
inline constexpr float PI = 3.1415927f;
inline constexpr float DEG = 2.0f * PI / 360.0f;

struct CircleShape {
  int radius = 0;            // r, 0..32767
  int scale = 256;           // f, 0..256
  bool scale_vertical = true;  // which axis f shrinks
  // The positions kept, or none for the whole outline; a negative angle at an end draws a
  // line from the centre to the first point at that end's position instead of the point.
  bool arc = false;
  int start_position = 0;
  int end_position = 65535;
  bool start_line = false;
  bool end_line = false;
};

// The position of an angle in radians (its absolute value, at most 2 pi) on an outline of
// radius r, in single precision.
int ArcPosition(float angle, int radius);
// S(v): an offset on the scaled axis, shrunk by f/256 and rounded, halves upward.
inline int ScaleOffset(int f, int v) { return (f * v + 128) >> 8; }

// Works out radius, scale and arc from the arguments; "Illegal function call" for a negative
// radius, an angle beyond 2 pi or an aspect that is not positive, "Overflow" for a radius
// above 32767. `default_scale` is the mode's fraction on the vertical axis (187 or 256).
CircleShape MakeCircleShape(double radius, std::optional<double> start_angle,
                            std::optional<double> end_angle, std::optional<double> aspect,
                            int default_scale);

// The outline on any page, centred on (cx, cy); points off the page are skipped.
void DrawCircle(Page& page, int cx, int cy, const CircleShape& shape, int colour);

// The program's operation on the active page. The drawing colour becomes the colour and the
// pen moves to the centre. Angles are radians, -2 pi..2 pi; the aspect is the ratio of the
// vertical to the horizontal radius (by default the mode's own).
void DrawCircle(double x, double y, double radius, long long colour,
                std::optional<double> start_angle = std::nullopt,
                std::optional<double> end_angle = std::nullopt,
                std::optional<double> aspect = std::nullopt);

}  // namespace quafflin
