#include "cards/card_face.h"

#include <array>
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
#include "lettering/gprint.h"

namespace quafflin {
namespace {

const std::array<std::string, 13> kRankLabels = {"2", "3", "4", "5", "6", "7", "8",
                                                 "9", "10", "J", "Q", "K", "A"};
const std::array<std::string, 13> kRankNames = {"2", "3", "4",  "5",    "6",     "7",   "8",
                                                "9", "10", "JACK", "QUEEN", "KING", "ACE"};

// A coordinate as a command string takes it: its digits without the leading blank.
std::string Digits(int v) {
  const std::string text = NumberText(v);
  return text[0] == ' ' ? text.substr(1) : text;
}

void MovePenTo(int x, int y) { DrawCommands("BM" + Digits(x) + "," + Digits(y)); }

}  // namespace

const std::string& RankLabel(int rank) { return kRankLabels.at(rank); }
const std::string& RankName(int rank) { return kRankNames.at(rank); }
int SuitColour(int suit) { return suit <= 1 ? 4 : 0; }

void DrawCardEmblem(int x, int y, int suit) {
  switch (suit) {
    case 0:  // diamond: six straight edges, filled red from just below the top corner
      MovePenTo(x + 35, y + 35);
      DrawCommands("C4 G15 D20 F15 E15 U20 H15 BD1 P4,4");
      break;
    case 1:  // heart: two edges to the point and two half ellipses on top
      DrawLine(x + 35, y + 85, x + 20, y + 50, 4);
      DrawLine(x + 35, y + 85, x + 50, y + 50, 4);
      DrawCircle(x + 28, y + 50, 16, 4, 0.0, 180 * DEG, 2.0);
      DrawCircle(x + 42, y + 50, 16, 4, 0.0, 180 * DEG, 2.0);
      PaintRegion(x + 35, y + 80, 4, 4);
      break;
    case 2:  // club: the stem and the straight edges leave three gaps that the lobes close
      MovePenTo(x + 30, y + 85);
      DrawCommands("C0 R10 U10 R5 BU20 L5 U15 BL10 D15 L5 BD20 R5 D10");
      DrawCircle(x + 35, y + 40, 5, 0, 0.0, 180 * DEG);  // the mode's own aspect
      DrawCircle(x + 45, y + 65, 10, 0, 270 * DEG, 90 * DEG, 2.0);
      DrawCircle(x + 25, y + 65, 10, 0, 90 * DEG, 270 * DEG, 2.0);
      PaintRegion(x + 31, y + 84, 0, 0);
      break;
    case 3:  // spade: the stem and base, open at the top, under a dome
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
  if (card < 1 || card > 52) {
    throw ProgramError("DrawCard: card " + std::to_string(card) + " is not 1..52");
  }
  const int cx = RoundCoord(x), cy = RoundCoord(y);
  const int rank = (card - 1) / 4, suit = (card - 1) % 4;
  const int ink = SuitColour(suit);
  const std::string& label = kRankLabels[rank];

  FillBox(cx + 1, cy + 1, cx + 69, cy + 119, 7);
  GPRINT(cx + 5, cy + 5, label, ink);
  // The lower label ends at x+64 whatever its width: the two-character "10" starts a cell
  // further left.
  GPRINT(label.size() == 2 ? cx + 49 : cx + 57, cy + 103, label, ink);
  SetCardName(kRankNames[rank]);
  DrawCardEmblem(cx, cy, suit);

  if (Tracing()) {
    TraceEvent("card " + std::to_string(cx) + " " + std::to_string(cy) + " " +
               std::to_string(card));
  }
}

}  // namespace quafflin
