#pragma once
// The drawing state that every drawing operation reads and leaves behind: the pen in 1/256
// pixels, the drawing colour, the turn angle of command strings and the no-draw prefix.

#include <cstdint>

namespace quafflin {

// Everything a string reads and leaves behind.
struct DrawState {
  int64_t pen_x_fix = 128;  // 1/256 pixels
  int64_t pen_y_fix = 128;
  int draw_colour = 15;
  int turn_angle = 0;  // 0..360
  // Held in single precision, as computed when the angle is set.
  float turn_cos = 1.0f;
  float turn_sin_over_aspect = 0.0f;
  float turn_neg_sin_times_aspect = 0.0f;
  bool no_draw_prefix = false;
  double aspect = 1.0;  // the mode's aspect factor

  int64_t PenX() const;  // the pen's pixel
  int64_t PenY() const;
};

}  // namespace quafflin
