#include "cards/card_face.h"

#include <string>

#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/errors.h"
#include "display/number_text.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/trace.h"
#include "lettering/glyph_table.h"
#include "lettering/gprint.h"

namespace quafflin {
namespace {

// A coordinate as a command string takes it: its digits without the leading blank.
std::string Digits(int v) {
  const std::string text = NumberText(v);
  return text[0] == ' ' ? text.substr(1) : text;
}

void MovePenTo(int x, int y) { DrawCommands("BM" + Digits(x) + "," + Digits(y)); }

}  // namespace

int LowerLabelX(int one_character_x, const std::string& label) {
  return one_character_x - kGlyphCellWidth * (static_cast<int>(label.size()) - 1);
}

void DrawCardEmblem(int x, int y, int suit) {
  switch (suit) {
    case kDiamonds:  // six straight edges, filled red from just below the top corner
      MovePenTo(x + 35, y + 35);
      DrawCommands("C4 G15 D20 F15 E15 U20 H15 BD1 P4,4");
      break;
    case kHearts:  // two edges to the point and two half ellipses on top
      DrawLine(x + 35, y + 85, x + 20, y + 50, 4);
      DrawLine(x + 35, y + 85, x + 50, y + 50, 4);
      DrawCircle(x + 28, y + 50, 16, 4, 0.0, 180 * DEG, 2.0);
      DrawCircle(x + 42, y + 50, 16, 4, 0.0, 180 * DEG, 2.0);
      PaintRegion(x + 35, y + 80, 4, 4);
      break;
    case kClubs:  // the stem and the straight edges leave three gaps that the lobes close
      MovePenTo(x + 30, y + 85);
      DrawCommands("C0 R10 U10 R5 BU20 L5 U15 BL10 D15 L5 BD20 R5 D10");
      DrawCircle(x + 35, y + 40, 5, 0, 0.0, 180 * DEG);  // the mode's own aspect
      DrawCircle(x + 45, y + 65, 10, 0, 270 * DEG, 90 * DEG, 2.0);
      DrawCircle(x + 25, y + 65, 10, 0, 90 * DEG, 270 * DEG, 2.0);
      PaintRegion(x + 31, y + 84, 0, 0);
      break;
    case kSpades:  // the stem and base, open at the top, under a dome
      MovePenTo(x + 20, y + 70);
      DrawCommands("C0 R10 D15 R10 U15 R10 U5 BL30 D5");
      DrawCircle(x + 35, y + 65, 30, 0, 0.0, 180 * DEG, 2.0);
      PaintRegion(x + 35, y + 65, 0, 0);
      break;
    default:
      throw ProgramError("DrawCardEmblem: suit " + std::to_string(suit) + " is not 0..3");
  }
}

void DrawCard(double x, double y, int card) {
  if (!IsCard(card)) {
    throw ProgramError("DrawCard: card " + std::to_string(card) + " is not 1..52");
  }
  const int cx = RoundCoord(x), cy = RoundCoord(y);
  const int rank = RankOf(card), suit = SuitOf(card);
  const int ink = SuitColour(suit);
  const std::string& label = RankLabel(rank);

  FillBox(cx + 1, cy + 1, cx + 69, cy + 119, 7);
  GPRINT(cx + 5, cy + 5, label, ink);
  GPRINT(LowerLabelX(cx + 57, label), cy + 103, label, ink);  // ending at x+64
  SetCardName(RankName(rank));
  DrawCardEmblem(cx, cy, suit);

  if (Tracing()) {
    TraceEvent("card " + std::to_string(cx) + " " + std::to_string(cy) + " " +
               std::to_string(card));
  }
}

}  // namespace quafflin
