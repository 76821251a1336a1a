// HORSE RACES: the four aces race, one lane per suit. Each card dealt from the forty cards
// 2 to jack moves its suit's horse one step to the right, shown by laying a card of that suit
// lettered with the dealt rank; the first three horses home get a medal. The program takes
// no bets: it only asks for them for two seconds before the start.
#include <array>
#include <string>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/closing_tune.h"
#include "games/games.h"
#include "lettering/gprint.h"

namespace quafflin {
namespace {

constexpr int kLanes = kSuits;  // lane k belongs to suit k: diamonds, hearts, clubs, spades
constexpr int kFinish = 8;      // steps a horse takes to come home
constexpr int kStepPx = 56;     // step p lays its card at x = 56 p
// The cards 2 to jack, the first 40; queens, kings and aces stay out.
constexpr int kRaceDeck = kSuits * kRankOfQueens;

// The race's cards are 47 x 81, and each emblem is drawn for a face's corner 12 pixels left of
// and 20 above the card's own, so that it stands in the middle of the narrower card.
constexpr int kCardWidth = 47;
constexpr int kCardHeight = 81;
constexpr int kEmblemCornerX = -12;
constexpr int kEmblemCornerDropY = -20;
// The race's heart stands 5 pixels lower on its card than the other three emblems do on theirs,
// and than a full face has it. This is the race's own picture, kept as it has always been: every
// heart card of the race, on the track and in the court row, is a copy of this ace.
constexpr int kHeartLowerY = 5;

struct Lane {
  int top_y;
  int medal_x, medal_y;
  // The ribbon under the medal for the 1st, 2nd and 3rd place, each starting on the medal's
  // outline and filled in that place's colour.
  std::array<const char*, 3> ribbons;
};

constexpr std::array<Lane, kLanes> kLaneTable = {{
    {20, 529, 45,
     {"BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,58 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {110, 529, 130,
     {"BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,143 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {200, 529, 220,
     {"BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,233 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
    {290, 529, 310,
     {"BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P14,15", "BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P8,15",
      "BM514,323 C15 D47 E15 F15 U47 BD20 BL5 P12,15"}},
}};

// Medal colours of the 1st, 2nd and 3rd finisher; the 4th gets none.
constexpr std::array<int, 3> kMedalColours = {14, 8, 12};

struct CourtCard {
  int x;
  int suit;  // whose image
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

// The four aces in the start column, each a light grey card with its suit's emblem.
void DrawStartColumn() {
  for (int suit = 0; suit < kLanes; ++suit) {
    const int top = kLaneTable[suit].top_y;
    FillBox(0, top, kCardWidth - 1, top + kCardHeight - 1, 7);
    const int drop = kEmblemCornerDropY + (suit == kHearts ? kHeartLowerY : 0);
    DrawCardEmblem(kEmblemCornerX, top + drop, suit);
  }
}

// A card's labels in its suit's colour: at the top left and, ending at the same column
// whatever its width, at the bottom right.
void LetterCard(int x, int top_y, int suit, const std::string& label) {
  GPRINT(x + 5, top_y + 5, label, SuitColour(suit));
  GPRINT(LowerLabelX(x + 34, label), top_y + 65, label, SuitColour(suit));
}

void LetterAces() {
  for (int suit = 0; suit < kLanes; ++suit) {
    LetterCard(0, kLaneTable[suit].top_y, suit, RankLabel(kRankOfAces));
  }
}

void LayCourtRow(const std::array<BlockImage, kLanes>& cards) {
  for (const CourtCard& court : kCourtRow) {
    PutBlock(court.x, 380, cards[court.suit], PutReplace);
    const int colour = SuitColour(court.suit);
    GPRINT(court.upper_x, 385, court.letter, colour);
    GPRINT(court.lower_x, 445, court.letter, colour);
  }
}

void ShowBettingNotice() {
  DrawBox(225, 200, 400, 240, 15);
  PaintRegion(226, 201, 5, 15);
  GPRINT(235, 213, "PLACE YOUR BETS NOW!", 15);
  Tell(BetsCall{true});
  SleepSeconds(2);  // a key cuts it short and waits for the first turn
  FillBox(225, 200, 400, 240, 0);
  Tell(BetsCall{false});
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
  for (int k = 0; k < kLanes; ++k) {
    const int top = kLaneTable[k].top_y;
    cards[k] = GetBlock(0, top, kCardWidth - 1, top + kCardHeight - 1);
  }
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
    const std::string& label = RankLabel(RankOf(card));
    const int k = SuitOf(card);
    const Lane& lane = kLaneTable[k];
    // A card of a horse already home passes without a trace and without a pause.
    if (position[k] < kFinish) {
      ++position[k];
      const int x = kStepPx * position[k];
      PutBlock(x, lane.top_y, cards[k], PutReplace);
      LetterCard(x, lane.top_y, k, label);
      if (position[k] == kFinish) {
        if (place < static_cast<int>(kMedalColours.size())) AwardMedal(lane, place);
        ++place;
        Tell(HorseHome{k + 1, place});
      }
      SleepSeconds(1);
    }
  } while (key != kEscapeKey && steps_taken() < kLanes * kFinish);

  if (key != kEscapeKey) PlayClosingTune(ClosingTuneMode::kForeground);
}

}  // namespace quafflin
