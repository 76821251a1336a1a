#pragma once
// Drawing-command strings: a turtle language that moves a pen in pixel steps, drawing or
// not, sets the drawing colour, turns every relative move by the turn angle and flood-fills
// the shape just outlined.
//
// Three layers, each usable on its own:
//   DrawLexer / ParseDrawCommands   text in, commands out (no state at all);
//   ApplyDrawCommand / RunDrawCommands   commands and a DrawState in, strokes and fills out
//                                   through a DrawSink (no page, no shared state);
//   DrawCommands                    the program's operation: the shared pen, colour and
//                                   turn angle, drawing on the active page.
//
// The pen is kept in 1/256 pixels, so a chain of turned moves accumulates its rounding
// exactly and the end of a turned outline meets its start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/command_text.h"
#include "display/draw_state.h"

namespace quafflin {

enum class DrawOp : uint8_t {
  kUp,         // U n: (0, -n)
  kDown,       // D n: (0, +n)
  kLeft,       // L n: (-n, 0)
  kRight,      // R n: (+n, 0)
  kUpRight,    // E n: (+n, -n)
  kDownRight,  // F n: (+n, +n)
  kDownLeft,   // G n: (-n, +n)
  kUpLeft,     // H n: (-n, -n)
  kMoveTo,     // M x,y
  kMoveBy,     // M +x,y or M -x,y
  kNoDraw,     // B: the next move does not draw
  kColour,     // C n
  kPaint,      // P paint,border
  kTurn,       // TA n, already brought to 0..360
};

// One command with its numbers as written: the count or colour or angle in `a`; M and P
// carry their second number in `b`. Colours are not reduced yet.
struct DrawCommand {
  DrawOp op = DrawOp::kNoDraw;
  int32_t a = 0;
  int32_t b = 0;
  bool operator==(const DrawCommand&) const = default;
};
std::string DescribeDrawCommand(const DrawCommand& command);  // "R5", "M+3,-4", "TA270"

// Reads commands one at a time. Blanks (space, tab) are skipped everywhere, even between
// the digits of a number; letters may be either case; a number is an optional sign and at
// most four digits (a fifth only as the very last character of the text), and a semicolon
// right after it is dropped. A count left out is 1; the numbers of M, C, P and TA must be
// there.
class DrawLexer : private CommandText {
 public:
  enum Result { kCommand, kEnd, kError };

  explicit DrawLexer(std::string_view text) : CommandText(text) {}
  Result Next(DrawCommand& out);
  // Where reading stopped: after the last command read, or at the fault.
  size_t Offset() const { return pos_; }

 private:
  bool NumberMissing();
  bool ReadNumber(int32_t& value);
  bool ReadRequired(int32_t& value);
  bool ReadCount(int32_t& value);
  bool Expect(char c);
};

struct ParsedCommands {
  std::vector<DrawCommand> commands;  // those before the fault, if any
  bool failed = false;
};
ParsedCommands ParseDrawCommands(std::string_view text);

// A state with the pen on the middle of pixel (x, y) and no turn.
DrawState DrawStateAt(int64_t x, int64_t y, int draw_colour, double aspect);
// Sets the angle (0..360) and its three rotation factors.
void SetTurnAngle(DrawState& state, int degrees);

// Receives what a string draws, in order.
class DrawSink {
 public:
  virtual ~DrawSink() = default;
  // A line, both end pixels included, in a colour already reduced.
  virtual void Stroke(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) = 0;
  // A flood fill at the pen's pixel, which may lie off the page.
  virtual void Paint(int64_t x, int64_t y, int paint_colour, int border_colour) = 0;
};

void ApplyDrawCommand(const DrawCommand& command, DrawState& state, DrawSink& sink);
// The whole text; false at the first fault, with everything before it applied.
bool RunDrawCommands(std::string_view text, DrawState& state, DrawSink& sink);

// What a text draws from a state, recorded: the form tests read.
struct DrawAction {
  bool paint = false;  // a fill at (x1, y1) with colours colour and border; else a stroke
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int colour = 0;
  int border = 0;
  bool operator==(const DrawAction&) const = default;
};
std::string DescribeDrawAction(const DrawAction& action);  // "line 1,2-3,4 c15", "paint 5,6 c1 b15"
struct DrawPlan {
  std::vector<DrawAction> actions;
  bool ok = true;
};
DrawPlan PlanDrawCommands(std::string_view text, DrawState& state);

// The program's operation: interprets the text from the shared pen, colour and turn angle
// and draws on the active page; strokes off the page are clipped, a fill whose pen is off
// the page does nothing. A fault stops with "Illegal function call" after what came before
// it has been drawn.
void DrawCommands(std::string_view text);

}  // namespace quafflin
