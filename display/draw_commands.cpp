/*
 * Runs strings of drawing commands: DrawLexer reads one command at a time, and ApplyDrawCommand
 * updates a DrawState and hands strokes and fills to a DrawSink. PageSink draws them and Recorder
 * only lists them, so planning and drawing share one interpreter. The pen is kept in 1/256 pixels
 * and becomes whole pixels only on its way to the sink. Each command acts as soon as it is read,
 * so whatever stands before an error has already taken effect.
 */
#include "display/draw_commands.h"

#include <cmath>

#include "display/command_text.h"
#include "display/errors.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"

namespace quafflin {
namespace {

// Rounds down for negative values as well, where plain division would go toward zero: -1 gives
// pixel -1, not 0.
int64_t FloorPixel(int64_t fix) { return fix >= 0 ? fix / 256 : -((-fix + 255) / 256); }

// The nearest integer, an exact half to the even neighbour.
int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

constexpr float kRadiansPerDegree = 0.017453292f;

}  // namespace

// --- reading ----------------------------------------------------------------------------

bool DrawLexer::NumberMissing() {
  SkipBlanks();
  // Only the end of the text or a letter counts as a missing number. A stray comma goes on to
  // ReadNumber and fails there, so "U" moves by 1 but "U," is an error.
  return pos_ >= text_.size() || IsLetter(text_[pos_]);
}

bool DrawLexer::ReadNumber(int32_t& value) { return CommandText::ReadNumber(value) == NumberRead::kNumber; }

bool DrawLexer::ReadRequired(int32_t& value) { return !NumberMissing() && ReadNumber(value); }

bool DrawLexer::ReadCount(int32_t& value) {
  if (NumberMissing()) {
    value = 1;
    return true;
  }
  return ReadNumber(value);
}

bool DrawLexer::Expect(char c) {
  SkipBlanks();
  if (pos_ >= text_.size() || Upper(text_[pos_]) != c) return false;
  ++pos_;
  return true;
}

// Builds the command in a local and copies it to `out` only when it is complete, so an error
// leaves the caller's command as it was.
DrawLexer::Result DrawLexer::Next(DrawCommand& out) {
  SkipBlanks();
  if (pos_ >= text_.size()) return kEnd;
  const size_t start = pos_;
  const char letter = Upper(text_[pos_++]);
  DrawCommand c;
  bool ok = true;
  switch (letter) {
    case 'U': c.op = DrawOp::kUp; ok = ReadCount(c.a); break;
    case 'D': c.op = DrawOp::kDown; ok = ReadCount(c.a); break;
    case 'L': c.op = DrawOp::kLeft; ok = ReadCount(c.a); break;
    case 'R': c.op = DrawOp::kRight; ok = ReadCount(c.a); break;
    case 'E': c.op = DrawOp::kUpRight; ok = ReadCount(c.a); break;
    case 'F': c.op = DrawOp::kDownRight; ok = ReadCount(c.a); break;
    case 'G': c.op = DrawOp::kDownLeft; ok = ReadCount(c.a); break;
    case 'H': c.op = DrawOp::kUpLeft; ok = ReadCount(c.a); break;
    // The prefix is a command of its own: "BM10,20" comes out as kNoDraw and then kMoveTo.
    case 'B': c.op = DrawOp::kNoDraw; break;
    case 'M': {
      SkipBlanks();
      // Only looks at the sign and leaves it for ReadRequired. The first number alone decides:
      // "M5,-3" is an absolute move to y = -3.
      const bool relative =
          pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-');
      c.op = relative ? DrawOp::kMoveBy : DrawOp::kMoveTo;
      ok = ReadRequired(c.a) && Expect(',') && ReadRequired(c.b);
      break;
    }
    case 'C': c.op = DrawOp::kColour; ok = ReadRequired(c.a); break;
    case 'P':
      c.op = DrawOp::kPaint;
      ok = ReadRequired(c.a) && Expect(',') && ReadRequired(c.b);
      break;
    case 'T':
      c.op = DrawOp::kTurn;
      ok = Expect('A') && ReadRequired(c.a) && c.a >= -360 && c.a <= 360;
      // Brings negative angles into 0..359, so -90 becomes 270 and -360 becomes 0.
      if (ok && c.a < 0) c.a += 360;
      break;
    default:
      ok = false;
  }
  if (!ok) {
    if (pos_ < start + 1) pos_ = start + 1;
    return kError;
  }
  out = c;
  return kCommand;
}

// Reads without running anything; the commands before an error are kept alongside the failed flag.
ParsedCommands ParseDrawCommands(std::string_view text) {
  ParsedCommands parsed;
  DrawLexer lexer(text);
  DrawCommand c;
  for (;;) {
    const DrawLexer::Result r = lexer.Next(c);
    if (r == DrawLexer::kEnd) break;
    if (r == DrawLexer::kError) {
      parsed.failed = true;
      break;
    }
    parsed.commands.push_back(c);
  }
  return parsed;
}

std::string DescribeDrawCommand(const DrawCommand& c) {
  // Indexed by the value of the op, so the order must follow DrawOp; both kinds of move are
  // written "M".
  static constexpr const char* kNames[] = {"U", "D", "L", "R", "E", "F", "G",
                                           "H", "M", "M", "B", "C", "P", "TA"};
  std::string s = kNames[static_cast<int>(c.op)];
  switch (c.op) {
    case DrawOp::kNoDraw:
      break;
    case DrawOp::kMoveBy:
      // Without the plus sign the text would read back as an absolute move.
      if (c.a >= 0) s += '+';
      s += std::to_string(c.a);
      s += ',';
      s += std::to_string(c.b);
      break;
    case DrawOp::kMoveTo:
    case DrawOp::kPaint:
      s += std::to_string(c.a);
      s += ',';
      s += std::to_string(c.b);
      break;
    default:
      s += std::to_string(c.a);
  }
  return s;
}

// --- interpreting -----------------------------------------------------------------------

int64_t DrawState::PenX() const { return FloorPixel(pen_x_fix); }
int64_t DrawState::PenY() const { return FloorPixel(pen_y_fix); }

DrawState DrawStateAt(int64_t x, int64_t y, int draw_colour, double aspect) {
  DrawState s;
  // Puts the pen at the middle of the pixel: x = 10 is stored as 2688, which FloorPixel turns back
  // into 10.
  s.pen_x_fix = 256 * x + 128;
  s.pen_y_fix = 256 * y + 128;
  s.draw_colour = draw_colour;
  s.aspect = aspect;
  return s;
}

// Works out the factors from the aspect held at this moment, so a later change of aspect needs
// another call. The two cross terms use it in opposite ways: at 90 degrees and aspect 0.5, U10
// moves 20 left and R10 moves 5 up.
void SetTurnAngle(DrawState& state, int degrees) {
  state.turn_angle = degrees;
  const float radians = static_cast<float>(degrees) * kRadiansPerDegree;
  const double sine = std::sin(static_cast<double>(radians));
  state.turn_cos = static_cast<float>(std::cos(static_cast<double>(radians)));
  state.turn_sin_over_aspect = static_cast<float>(sine / state.aspect);
  state.turn_neg_sin_times_aspect = static_cast<float>(-sine * state.aspect);
}

namespace {

void MoveTo(DrawState& s, DrawSink& sink, int64_t x_fix, int64_t y_fix) {
  if (!s.no_draw_prefix) {
    // The stroke starts from the old pen position, so it must come before the pen is updated.
    sink.Stroke(s.PenX(), s.PenY(), FloorPixel(x_fix), FloorPixel(y_fix), s.draw_colour);
  }
  s.pen_x_fix = x_fix;
  s.pen_y_fix = y_fix;
  // The prefix covers one move only. Colour, paint and turn commands do not clear it, so in "B C4
  // R5" the R5 is still not drawn.
  s.no_draw_prefix = false;
}

void MoveBy(DrawState& s, DrawSink& sink, int64_t dx, int64_t dy) {
  // The factors are single precision; the products and the sum are exact in double.
  const double x = static_cast<double>(dx) * s.turn_cos +
                   static_cast<double>(dy) * s.turn_sin_over_aspect;
  const double y = static_cast<double>(dy) * s.turn_cos +
                   static_cast<double>(dx) * s.turn_neg_sin_times_aspect;
  // Rounds to 1/256 pixel rather than to a pixel, so fractions carry over between moves. At 45
  // degrees and aspect 1, each R1 adds 181 to x: from 128 the pen goes to 309, 490 and 671, which
  // are pixels 1, 1 and 2.
  MoveTo(s, sink, s.pen_x_fix + RoundHalfEven(256.0 * x), s.pen_y_fix + RoundHalfEven(256.0 * y));
}

}  // namespace

void ApplyDrawCommand(const DrawCommand& c, DrawState& s, DrawSink& sink) {
  const int64_t n = c.a;
  switch (c.op) {
    case DrawOp::kUp: MoveBy(s, sink, 0, -n); break;
    case DrawOp::kDown: MoveBy(s, sink, 0, n); break;
    case DrawOp::kLeft: MoveBy(s, sink, -n, 0); break;
    case DrawOp::kRight: MoveBy(s, sink, n, 0); break;
    // Diagonals go the full count along both axes: E15 is 15 right and 15 up.
    case DrawOp::kUpRight: MoveBy(s, sink, n, -n); break;
    case DrawOp::kDownRight: MoveBy(s, sink, n, n); break;
    case DrawOp::kDownLeft: MoveBy(s, sink, -n, n); break;
    case DrawOp::kUpLeft: MoveBy(s, sink, -n, -n); break;
    case DrawOp::kMoveBy: MoveBy(s, sink, c.a, c.b); break;
    case DrawOp::kMoveTo:
      // Absolute moves skip MoveBy, so the turn angle does not affect them, and the pen is centred
      // in its pixel again.
      MoveTo(s, sink, 256 * int64_t{c.a} + 128, 256 * int64_t{c.b} + 128);
      break;
    case DrawOp::kNoDraw: s.no_draw_prefix = true; break;
    case DrawOp::kColour: s.draw_colour = ReduceColour(c.a); break;
    case DrawOp::kPaint:
      // The paint colour stays on as the drawing colour for later strokes.
      s.draw_colour = ReduceColour(c.a);
      sink.Paint(s.PenX(), s.PenY(), s.draw_colour, ReduceColour(c.b));
      break;
    case DrawOp::kTurn: SetTurnAngle(s, c.a); break;
  }
}

bool RunDrawCommands(std::string_view text, DrawState& state, DrawSink& sink) {
  DrawLexer lexer(text);
  DrawCommand c;
  for (;;) {
    switch (lexer.Next(c)) {
      case DrawLexer::kEnd: return true;
      case DrawLexer::kError: return false;
      case DrawLexer::kCommand: ApplyDrawCommand(c, state, sink); break;
    }
  }
}

namespace {

// Writes into the caller's vector by reference, so that vector must outlive the recorder.
class Recorder : public DrawSink {
 public:
  explicit Recorder(std::vector<DrawAction>& out) : out_(out) {}
  void Stroke(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) override {
    out_.push_back(DrawAction{false, x1, y1, x2, y2, colour, 0});
  }
  void Paint(int64_t x, int64_t y, int paint, int border) override {
    out_.push_back(DrawAction{true, x, y, 0, 0, paint, border});
  }

 private:
  std::vector<DrawAction>& out_;
};

class PageSink : public DrawSink {
 public:
  explicit PageSink(Page& page) : page_(page) {}
  void Stroke(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) override {
    DrawLine(page_, x1, y1, x2, y2, colour);
    changed_ = true;
  }
  void Paint(int64_t x, int64_t y, int paint, int border) override {
    // A fill that starts off the page is passed over without an error, and the test comes before
    // the 64-bit coordinates are narrowed to int.
    if (x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
    PaintRegion(page_, static_cast<int>(x), static_cast<int>(y), paint, border);
    changed_ = true;
  }
  bool changed() const { return changed_; }

 private:
  Page& page_;
  bool changed_ = false;
};

}  // namespace

std::string DescribeDrawAction(const DrawAction& a) {
  if (a.paint) {
    return "paint " + std::to_string(a.x1) + "," + std::to_string(a.y1) + " c" +
           std::to_string(a.colour) + " b" + std::to_string(a.border);
  }
  return "line " + std::to_string(a.x1) + "," + std::to_string(a.y1) + "-" +
         std::to_string(a.x2) + "," + std::to_string(a.y2) + " c" + std::to_string(a.colour);
}

// Nothing is drawn, but `state` still advances as in a real run; pass a copy to keep the original.
DrawPlan PlanDrawCommands(std::string_view text, DrawState& state) {
  DrawPlan plan;
  Recorder recorder(plan.actions);
  plan.ok = RunDrawCommands(text, state, recorder);
  return plan;
}

void DrawCommands(std::string_view text) {
  auto& d = Display().screen;
  PageSink sink(ActivePage());
  // Works on the screen's own state, so pen, colour and turn angle carry over from one string to
  // the next.
  const bool ok = RunDrawCommands(text, d.draw, sink);
  // Comes before the error is raised, because strokes made ahead of a bad command are already on
  // the page.
  if (sink.changed()) TouchActivePage();
  if (!ok) IllegalFunctionCall();
}

}  // namespace quafflin
