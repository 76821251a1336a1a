// SCREW THE DEALER: one player deals, the others guess the rank of each card in turn. A
// wrong first guess gets a hint, higher or lower, and a second try. A right guess makes the
// dealer drink, 10 seconds at the first try and 5 at the second; a wrong second guess makes
// the guesser drink a second for each rank between guess and card. After three wrong
// guessers in a row the deal passes on. The whole deck is played, and the ranks that came
// out pile up as small backs under thirteen big rank figures.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/number_text.h"
#include "display/random.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/card_table.h"
#include "games/closing_tune.h"
#include "games/games.h"

namespace quafflin {
namespace {

constexpr int kTurns = 52;
constexpr int kMostPlayers = 4;
// The deal passes after this many wrong guessers in a row.
constexpr int kWrongGuessersPerDeal = 3;
constexpr int kFirstTryDrink_s = 10;
constexpr int kSecondTryDrink_s = 5;

// The figures of the ranks 2 .. A over their stacks, white outlines filled yellow, cyan and
// magenta in turn. Where a figure has a hole (6, 8, 9, 10, A) or a stroke still to close (10,
// Q), a second string goes on from where the first left the pen and fills around it, so the
// holes stay black.
struct RankFigure {
  const char* outline;
  const char* more;  // nullptr when the outline string fills the figure itself
};
constexpr std::array<RankFigure, kRanks> kRankFigures = {{
    {"BM5,20 C15 R50 D50 L40 D30 R40 D10 L50 U50 R40 U30 L40 U10 BF1 P14,15", nullptr},
    {"BM65,20 C15 R50 D90 L50 U10 R40 U30 L40 U10 R40 U30 L40 U10 BF1 P3,15", nullptr},
    {"BM125,20 C15 D50 R40 D40 R10 U90 L10 D40 L30 U40 L10 BF1 P5,15", nullptr},
    {"BM185,20 C15 D50 R40 D30 L40 D10 R50 U50 L40 U30 R40 U10 L50 BF1 P14,15", nullptr},
    {"BM245,20 C15 R50 D10 L40 D30 R40 D50 L50 U90 BR10 BD50 R30 D30 L30 U30", "BH1 P3,15"},
    {"BM305,20 C15 R50 D90 L10 U80 L40 U10 BF1 P5,15", nullptr},
    {"BM365,20 C15 R50 D90 L50 U90 BF10 R30 D30 L30 U30 BD40 R30 D30 L30 U30", "BH1 P14,15"},
    {"BM425,20 C15 R50 D90 L10 U40 L40 U50 BF10 R30 D30 L30 U30 BH1 P3,15", nullptr},
    {"BM485,20 C15 BD80 D10 R30 U10 L10 U80 L20 D10 R10 D70 L10 BU80 BR30",
     "R20 D70 L20 U70 BF5 R10 D60 L10 U60 BH1 P5,15 BL15 P5,15"},
    {"BM545,20 C15 R50 D10 L20 D80 L30 U20 R10 D10 R10 U70 L20 U10 BF1 P14,15", nullptr},
    {"BM5,200 C15 R30 D70 F20 L10 H10 D10 L30 U90 BF10 R10 D70 L10", "U70 BH1 P3,15"},
    {"BM65,200 C15 D90 R10 U30 F30 R10 H40 U10 E40 L10 G30 U30 L10 BF1 P5,15", nullptr},
    {"BM125,200 C15 D90 R10 U40 R30 D40 R10 U90 L50 BF10 R30 D30 L30 U30", "BH1 P14,15"},
}};

constexpr int kGuessBoxLeft = 225;
constexpr int kGuessBoxTop = 325;
constexpr int kGuessBoxRight = 540;
constexpr int kGuessBoxBottom = 390;
constexpr int kGuessColumn = 30;
constexpr int kGuessRow = 24;
// Each rank's marker stands just before its label: rank index v at column 3 v + 30.
constexpr const char* kRankChoices = "2  3  4  5  6  7  8  9  10 J  Q  K  A";
constexpr int kRankStep = 3;

// The face-up card, where the slide leaves the back, and the drink message under it.
constexpr int kCardX = 300;
constexpr int kCardY = 280;
constexpr int kMessageRow = 27;
constexpr int kMessageColumn = 25;

// The player after `player`, player 1 after the last.
int NextPlayer(int player, int players) { return player + 1 > players ? 1 : player + 1; }

void DrawRankFigures() {
  for (const RankFigure& figure : kRankFigures) {
    DrawCommands(figure.outline);
    if (figure.more != nullptr) DrawCommands(figure.more);
  }
}

// The guess box with the dealer on its first line and `second_line` below, then the rank
// choice with the marker on "2". A rank index, or std::nullopt on Escape.
std::optional<int> AskForRank(const Guess& guess, const std::string& second_line) {
  DrawBox(kGuessBoxLeft, kGuessBoxTop, kGuessBoxRight, kGuessBoxBottom, 15);
  LocateCursor(22, kGuessColumn);
  PrintText("DEALER: PLAYER" + NumberText(guess.dealer), true);
  LocateCursor(23, kGuessColumn);
  PrintText(second_line, true);
  Tell(guess);
  return SelectOnRow(kGuessRow, kRankChoices, 0, kRanks - 1, kRankStep, kGuessColumn);
}

}  // namespace

void ScrewTheDealer() {
  SetScreenMode(Mode640x480);
  ClearScreen();
  DrawRankFigures();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);

  const std::optional<int> chosen = ChoosePlayerCount(345, 390, 23, "2      3      4", kMostPlayers, 7, 16);
  if (!chosen) return;
  const int players = *chosen;
  int dealer = static_cast<int>(RandomUnit() * static_cast<float>(players)) + 1;
  int guesser = NextPlayer(dealer, players);
  ResetDeck();
  int wrong_count = 0;

  for (int turn = 1; turn <= kTurns; ++turn) {
    // Dealt face down: nothing shows it until after the guesses.
    const int card = DealCard();
    const int rank = RankOf(card);

    std::optional<int> guess = AskForRank({dealer, guesser, 1}, "PLAYER" + NumberText(guesser) + " GUESS THE CARD");
    if (!guess) return;
    FillBox(kGuessBoxLeft, kGuessBoxTop, kGuessBoxRight, kGuessBoxBottom, 0);
    int tries = 1;
    if (*guess != rank) {
      tries = 2;
      guess = AskForRank({dealer, guesser, 2}, *guess < rank ? "GUESS HIGHER" : "GUESS LOWER");
      if (!guess) return;
      // The box stays: the slide's first frame clears it.
    }

    SlideInCard();
    DrawCard(kCardX, kCardY, card);

    // Only the last guess counts for the drink; the first one only chose the hint.
    const int seconds = std::abs(*guess - rank);
    LocateCursor(kMessageRow, kMessageColumn);
    if (seconds == 0) {
      const int dealer_drink_s = tries == 1 ? kFirstTryDrink_s : kSecondTryDrink_s;
      PrintText("PLAYER" + NumberText(dealer) + " DRINKS FOR " + std::to_string(dealer_drink_s) + " SECONDS!",
                true);
      Tell(Drink{{dealer}, dealer_drink_s});
      wrong_count = 0;
    } else {
      PrintText("PLAYER" + NumberText(guesser) + " DRINKS FOR" + NumberText(seconds) + " SECONDS!", true);
      Tell(Drink{{guesser}, seconds});
      ++wrong_count;
    }

    if (wrong_count >= kWrongGuessersPerDeal) {
      wrong_count = 0;
      dealer = NextPlayer(dealer, players);
      guesser = NextPlayer(dealer, players);
    } else {
      guesser = NextPlayer(guesser, players);
      if (guesser == dealer) guesser = NextPlayer(guesser, players);
    }

    if (WaitForContinue() == ContinueKey::kEscape) return;
    DrawRankStack(card);
    // The card, the message and the prompt go before the next turn.
    FillBox(186, 220, 639, 479, 0);
  }

  FillBox(185, 210, 639, 479, 0);
  PlayClosingTune(ClosingTuneMode::kAsLeft);
}

}  // namespace quafflin
