// HORSE RACES: the four aces race, one lane per suit. Each card dealt from the forty cards
// 2 to jack moves its suit's horse one step to the right, shown by laying a card of that suit
// lettered with the dealt rank; the first three horses home get a medal. The program takes
// no bets: it only asks for them for two seconds before the start.
#include <array>
#include <string>

#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "games/games.h"
#include "lettering/gprint.h"

namespace quafflin {
namespace {

constexpr int kLanes = 4;     // lane k belongs to suit k: diamonds, hearts, clubs, spades
constexpr int kFinish = 8;    // steps a horse takes to come home
constexpr int kStepPx = 56;   // step p lays its card at x = 56 p
constexpr int kRaceDeck = 40; // the cards 2 to jack; queens, kings and aces stay out

struct Lane {
  int top_y;
  int letter_colour;
  int medal_x, medal_y;
  // The ribbon under the medal for the 1st, 2nd and 3rd place, each starting on the medal's
  // outline and filled in that place's colour.
  std::array<const char*, 3> ribbons;
};

constexpr std::array<Lane, kLanes> kLaneTable = {{
    {20, 4, 529, 45,
     {"BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {110, 4, 529, 130,
     {"BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {200, 0, 529, 220,
     {"BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {290, 0, 529, 310,
     {"BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
}};

// Medal colours of the 1st, 2nd and 3rd finisher; the 4th gets none.
constexpr std::array<int, 3> kMedalColours = {14, 8, 12};

// The labels of the ranks that can be dealt here, by rank index.
constexpr std::array<const char*, 10> kRankLabels = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J"};

struct CourtCard {
  int x;
  int lane;  // whose image: the suit
  const char* letter;
  int upper_x, lower_x;  // the upper letter at y = 385, the lower one at y = 445
};

// The row of queens and kings along the bottom. The first queen's lower letter sits two
// pixels further right than the others'.
constexpr std::array<CourtCard, 8> kCourtRow = {{
    {56, 0, "Q", 61, 92},
    {114, 1, "Q", 119, 148},
    {170, 2, "Q", 175, 204},
    {226, 3, "Q", 231, 260},
    {282, 0, "K", 287, 316},
    {338, 1, "K", 343, 372},
    {394, 2, "K", 399, 428},
    {450, 3, "K", 455, 484},
}};

constexpr const char* kFanfare = "MB T240 G N0 C N0 E N0 FFFFF EEEEE C N0 E N0 C G N0 GCE FFFFF T120";
constexpr const char* kClosingTune = "MF L2AL6BBBL4AFE";

// The four aces in the start column, each a light grey card with its suit's emblem.
void DrawStartColumn() {
  FillBox(0, 20, 46, 100, 7);
  DrawCommands("BM23,35 C4 G15 D20 F15 E15 U20 H15 BD1 P4,4");  // diamond

  FillBox(0, 110, 46, 190, 7);
  DrawLine(23, 180, 8, 145, 4);  // heart: the point, then two lobes
  DrawLine(23, 180, 38, 145, 4);
  DrawCircle(16, 145, 16, 4, 0, 180 * DEG, 2);
  DrawCircle(30, 145, 16, 4, 0, 180 * DEG, 2);
  PaintRegion(23, 175, 4, 4);

  FillBox(0, 200, 46, 280, 7);
  // Club: stem and straight edges, then the three lobes close the gaps.
  DrawCommands("BM18,265 C0 R10 U10 R5 BU20 L5 U15 BL10 D15 L5 BD20 R5 D10");
  DrawCircle(23, 220, 5, 0, 0, 180 * DEG);
  DrawCircle(33, 245, 10, 0, 270 * DEG, 90 * DEG, 2);
  DrawCircle(13, 245, 10, 0, 90 * DEG, 270 * DEG, 2);
  PaintRegion(19, 264, 0, 0);

  FillBox(0, 290, 46, 370, 7);
  DrawCommands("BM8,340 C0 R10 D15 R10 U15 R10 U5 BL30 D5");  // spade: stem and base, then the dome
  DrawCircle(23, 335, 30, 0, 0, 180 * DEG, 2);
  PaintRegion(23, 335, 0, 0);
}

void LetterAces() {
  for (const Lane& lane : kLaneTable) {
    GPRINT(5, lane.top_y + 5, "A", lane.letter_colour);
    GPRINT(34, lane.top_y + 65, "A", lane.letter_colour);
  }
}

void LayCourtRow(const std::array<BlockImage, kLanes>& cards) {
  for (const CourtCard& court : kCourtRow) {
    PutBlock(court.x, 380, cards[court.lane], PutReplace);
    const int colour = kLaneTable[court.lane].letter_colour;
    GPRINT(court.upper_x, 385, court.letter, colour);
    GPRINT(court.lower_x, 445, court.letter, colour);
  }
}

void ShowBettingNotice() {
  DrawBox(225, 200, 400, 240, 15);
  PaintRegion(226, 201, 5, 15);
  GPRINT(235, 213, "PLACE YOUR BETS NOW!", 15);
  SleepSeconds(2);  // a key cuts it short and waits for the first turn
  FillBox(225, 200, 400, 240, 0);
}

void AwardMedal(const Lane& lane, int place) {
  const int colour = kMedalColours[place];
  DrawCircle(lane.medal_x, lane.medal_y, 20, 15);
  PaintRegion(lane.medal_x, lane.medal_y, colour, 15);
  DrawCommands(lane.ribbons[place]);
}

}  // namespace

void HorseRaces() {
  // Card images with their emblems and no letters: the track cards are lettered as laid.
  std::array<BlockImage, kLanes> cards;

  SetScreenMode(Mode640x480);
  ClearScreen();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);
  DrawStartColumn();
  for (int k = 0; k < kLanes; ++k) cards[k] = GetBlock(0, 20 + 90 * k, 46, 100 + 90 * k);
  LetterAces();
  LayCourtRow(cards);
  ShowBettingNotice();
  PlayMusic(kFanfare);  // the race starts while it plays
  ResetDeck(kRaceDeck);

  std::array<int, kLanes> position{};
  int place = 0;  // horses home so far
  std::string key;
  const auto steps_taken = [&position] {
    int sum = 0;
    for (int p : position) sum += p;
    return sum;
  };
  // The Escape read at the top of a turn ends the race only when that turn is over.
  do {
    key = ReadKey();
    const int card = DealCard();
    const std::string label = kRankLabels[(card - 1) / 4];
    const int k = (card - 1) % 4;
    const Lane& lane = kLaneTable[k];
    // A card of a horse already home passes without a trace and without a pause.
    if (position[k] < kFinish) {
      ++position[k];
      const int x = kStepPx * position[k];
      PutBlock(x, lane.top_y, cards[k], PutReplace);
      GPRINT(x + 5, lane.top_y + 5, label, lane.letter_colour);
      // Two digits would run off the card's corner: the "10" starts one cell further left.
      GPRINT(x + (label == "10" ? 26 : 34), lane.top_y + 65, label, lane.letter_colour);
      if (position[k] == kFinish) {
        if (place < static_cast<int>(kMedalColours.size())) AwardMedal(lane, place);
        ++place;
      }
      SleepSeconds(1);
    }
  } while (key != kEscapeKey && steps_taken() < kLanes * kFinish);

  if (key != kEscapeKey) PlayMusic(kClosingTune);
}

}  // namespace quafflin
