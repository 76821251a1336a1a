// WAR: two players, the whole deck dealt into two face-down piles; one battle per key until
// a pile is empty. Every frame is composed on page 1 and shown with one page copy.
#include <array>
#include <string>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/closing_tune.h"
#include "games/games.h"
#include "games/war.h"

namespace quafflin {
namespace {

constexpr int kPileY = 130;
constexpr int kPileOneX = 50;
constexpr int kPileTwoX = 500;
// Where the two moving cards stop and the faces are turned up.
constexpr int kPlayOneX = 220;
constexpr int kPlayTwoX = 330;
constexpr int kSlideFrames = 18;
constexpr int kSlideStep = 10;
constexpr int kStakeCards = 4;
constexpr int kMessageRow = 22;
constexpr int kPromptRow = 23;
constexpr int kMessageColumn = 28;
constexpr int kWarWonColumn = 22;

constexpr const char* kPlayerOneDrinks = "PLAYER ONE DRINKS!";
constexpr const char* kPlayerTwoDrinks = "PLAYER TWO DRINKS!";
constexpr const char* kPrompt = "PRESS ANY KEY...";

// A row of card values with places 1..52; the places above the count hold 0.
struct Cards {
  std::array<int, kCardsInDeck + 1> at{};  // index 0 unused
  int count = 0;

  void Append(int card) { at[++count] = card; }
  // Later cards move down one place.
  void RemoveAt(int place) {
    for (int i = place; i < count; ++i) at[i] = at[i + 1];
    at[count] = 0;
    --count;
  }
  void Clear() {
    at.fill(0);
    count = 0;
  }
};

// A player's pile and the place of the card it played last (0 before the first battle).
struct Pile {
  Cards cards;
  int place = 0;
  int x0 = 0;
  const char* drinks = "";  // the message when this player loses
  int player = 0;
};

// A face-down card with one to five extra edges below and left of it, the more the fuller the
// pile, and the back's eight framed squares.
void DrawPile(int x0, int count) {
  DrawCommands("BM" + std::to_string(x0) + "," + std::to_string(kPileY) +
               " C15 R70 D120 L70 U120 BF1 P1,15 BH1");
  for (int threshold = 10; threshold <= 50; threshold += 10) {
    if (count > threshold) DrawCommands("BG1 C8 D120 R70 BG1 C15 L70 U120");
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 2; ++column) {
      const int square_x = x0 + 10 + 30 * column;
      const int square_y = kPileY + 5 + 30 * row;
      DrawCommands("BM" + std::to_string(square_x) + "," + std::to_string(square_y) +
                   " C15 R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1");
    }
  }
}

}  // namespace

void DrawSlideFrame(int count1, int count2, int offset, BlockImage& moving_card) {
  ClearScreen();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);
  if (count1 > 1) DrawPile(kPileOneX, count1);
  if (count2 > 1) {
    DrawPile(kPileTwoX, count2);
    moving_card = GetBlock(kPileOneX, kPileY, kPileOneX + 70, kPileY + 120);
  }
  PutBlock(kPileOneX + offset, kPileY, moving_card, PutReplace);
  PutBlock(kPileTwoX - offset, kPileY, moving_card, PutReplace);
  CopyPage(1, 0);
}

namespace {

// The two next cards slide out of the piles towards the middle, one frame a clock tick.
void SlideCards(const Pile& one, const Pile& two, BlockImage& moving_card) {
  for (int frame = 0; frame < kSlideFrames; ++frame) {
    DrawSlideFrame(one.cards.count, two.cards.count, kSlideStep * frame, moving_card);
    Delay(0.02);
  }
}

// The next place, back to 1 after the last card.
void AdvancePlace(Pile& pile) {
  ++pile.place;
  if (pile.place > pile.cards.count) pile.place = 1;
}

void PrintResult(const char* message, int column) {
  LocateCursor(kMessageRow, column);
  PrintText(message, true);
  LocateCursor(kPromptRow, column);
  PrintText(kPrompt, true);
}

// The winner takes the loser's card at the end of its pile. The loser's place stays where it
// was, so its next card is the one two places after the lost card.
void WinBattle(Pile& winner, Pile& loser, int lost_card) {
  winner.cards.Append(lost_card);
  loser.cards.RemoveAt(loser.place);
}

// Puts four cards of a pile into the pot, from its play place on: the tied card first.
void PayStake(Pile& pile, Cards& pot) {
  for (int i = 0; i < kStakeCards; ++i) {
    pot.Append(pile.cards.at[pile.place]);
    pile.cards.RemoveAt(pile.place);
    if (pile.place > pile.cards.count) pile.place = 1;
  }
}

// Stages of four cards each until the fourth cards differ. The stake grows by four a stage and
// is counted from the war's start, so stage k needs 4k cards in each pile although the earlier
// stages have already taken theirs; a player who cannot pay it loses the game at once, and the
// pot is lost with it. The player who drinks.
int FightWar(Pile& one, Pile& two) {
  Cards pot;
  int stake = 0;
  for (;;) {
    LocateCursor(kMessageRow, kMessageColumn);
    PrintText("WAR!", true);
    CopyPage(1, 0);
    Tell(WarCalled{});
    LocateCursor(kMessageRow, kMessageColumn);
    PrintText("    ", true);
    PlayMusic("DDC");

    stake += kStakeCards;
    if (one.cards.count < stake) {
      one.cards.Clear();
      break;
    }
    if (two.cards.count < stake) {
      two.cards.Clear();
      break;
    }
    PayStake(one, pot);
    PayStake(two, pot);
    const int fourth_one = pot.at[pot.count - kStakeCards];
    const int fourth_two = pot.at[pot.count];
    DrawCard(kPlayOneX, kPileY, fourth_one);
    DrawCard(kPlayTwoX, kPileY, fourth_two);
    if (RankOf(fourth_one) != RankOf(fourth_two)) break;
  }

  // Paying one's last cards into the pot loses the game as surely as being unable to pay.
  if (one.cards.count == 0 || two.cards.count == 0) {
    const Pile& loser = one.cards.count == 0 ? one : two;
    PrintResult(loser.drinks, kMessageColumn);
    return loser.player;
  }
  const bool one_wins = RankOf(pot.at[pot.count - kStakeCards]) > RankOf(pot.at[pot.count]);
  Pile& winner = one_wins ? one : two;
  Pile& loser = one_wins ? two : one;
  for (int i = 1; i <= pot.count; ++i) winner.cards.Append(pot.at[i]);
  PrintResult(loser.drinks, kWarWonColumn);
  return loser.player;
}

// Shows the battle's result, told with its drink, and waits for a key; false on Escape.
bool ShowAndWait(int battle, int drinker) {
  CopyPage(1, 0);
  Tell(Battle{battle});
  Tell(Drink{{drinker}});
  SoundTone(900, 5);
  return WaitForKey() != kEscapeKey;
}

}  // namespace

void War() {
  Pile one{Cards{}, 0, kPileOneX, kPlayerOneDrinks, 1};
  Pile two{Cards{}, 0, kPileTwoX, kPlayerTwoDrinks, 2};
  BlockImage moving_card{71, 121, std::vector<uint8_t>(71 * 121, 0)};

  SetScreenMode(Mode640x350, 1, 0);
  ResetDeck(kCardsInDeck);
  for (int i = 0; i < kCardsInDeck / 2; ++i) {
    one.cards.Append(DealCard());
    two.cards.Append(DealCard());
  }

  for (int battle = 1; one.cards.count != 0 && two.cards.count != 0; ++battle) {
    SlideCards(one, two, moving_card);
    AdvancePlace(one);
    AdvancePlace(two);
    const int c1 = one.cards.at[one.place];
    const int c2 = two.cards.at[two.place];
    DrawCard(kPlayOneX, kPileY, c1);
    DrawCard(kPlayTwoX, kPileY, c2);
    int drinker = 0;
    if (RankOf(c1) > RankOf(c2)) {
      PrintResult(kPlayerTwoDrinks, kMessageColumn);
      drinker = 2;
      WinBattle(one, two, c2);
    } else if (RankOf(c1) < RankOf(c2)) {
      PrintResult(kPlayerOneDrinks, kMessageColumn);
      drinker = 1;
      WinBattle(two, one, c1);
    } else {
      drinker = FightWar(one, two);
    }
    if (!ShowAndWait(battle, drinker)) return;
  }

  // The end picture: the winner's pile is cleared from the table; the last faces stay.
  if (one.cards.count == 0) {
    FillBox(490, 130, 570, 260, 0);
  } else {
    FillBox(40, 130, 120, 260, 0);
  }
  CopyPage(1, 0);
  PlayClosingTune(ClosingTuneMode::kAsLeft);
}

}  // namespace quafflin
