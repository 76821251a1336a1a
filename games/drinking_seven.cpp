// DRINKING SEVEN: 2 to 6 players, 26 turns of two cards. A brown paddle carries the two
// backs in from the right and sets them down; face up, a 7 as first card makes the player
// of the turn drink, one of the fourteen sevens pairs makes everybody drink. Escape at the
// player count or at any prompt leaves at once.
#include "games/drinking_seven.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/number_text.h"
#include "display/paint.h"
#include "display/random.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/card_table.h"
#include "games/closing_tune.h"
#include "games/games.h"

namespace quafflin {
namespace {

constexpr int kTurns = 26;

constexpr int kBoardColour = 6;  // brown
constexpr int kEdgeColour = 15;
// Less than a tick, so each frame is held until the clock's next tick.
constexpr double kFramePause_s = 0.01;

// The two faces, where the paddle sets the backs down.
constexpr int kFirstCardX = 199;
constexpr int kSecondCardX = 279;
constexpr int kCardY = 140;

constexpr int kVerdictColumn = 16;

// The sevens pairs as (rank index of the first card, of the second): 2 and 5, 3 and 4,
// 6 and J, 5 and Q, 4 and K, 6 and A, 3 and A, each in both orders, tested in this order.
struct SevensPair {
  int first_rank;
  int second_rank;
};
constexpr std::array<SevensPair, 14> kSevensPairs = {{
    {0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 9}, {9, 4}, {3, 10},
    {10, 3}, {2, 11}, {11, 2}, {4, 12}, {12, 4}, {1, 12}, {12, 1},
}};

// Players 1 to `players`: the whole table.
std::vector<int> PlayersUpTo(int players) {
  std::vector<int> out;
  for (int p = 1; p <= players; ++p) out.push_back(p);
  return out;
}

bool IsSevensPair(int first_rank, int second_rank) {
  for (const SevensPair& p : kSevensPairs) {
    if (p.first_rank == first_rank && p.second_rank == second_rank) return true;
  }
  return false;
}

// A card back with its corner at (x, 140); beyond the page's right edge it is clipped.
void DrawBackAt(int x) {
  DrawCommands("BM" + NumberText(x) + "," + std::to_string(kCardY));
  DrawCommands(CardBackCommands());
}

void DrawBacksAndShow(int first_x, int second_x) {
  DrawBackAt(first_x);
  DrawBackAt(second_x);
  CopyPage(1, 0);
}

// The area the paddle moves in, from the top of the board down to its bottom.
void ClearPaddleArea() { FillBox(0, 120, 639, 280, 0); }

}  // namespace

void DrawBoardComingInFrame(int k) {
  const int x = 639 - 10 * k;  // the centre of the rounded end's arcs
  // Down to the page's bottom: this also clears the previous turn's verdict and prompt.
  FillBox(0, 120, 639, 349, 0);
  DrawCircle(x, 130, 10, kEdgeColour, 90 * DEG, 180 * DEG);
  DrawCircle(x, 270, 10, kEdgeColour, 180 * DEG, 270 * DEG);
  DrawLine(x - 10, 130, x - 10, 270, kEdgeColour);
  DrawLine(x, 122, 639, 122, kEdgeColour);
  DrawLine(x, 278, 639, 278, kEdgeColour);
  PaintRegion(x, 130, kBoardColour, kEdgeColour);
  if (k < 18) DrawBacksAndShow(669 - 10 * k, 749 - 10 * k);
}

BlockImage SaveBoardFrame() {
  BlockImage front = GetBlock(449, 120, 639, 280);
  DrawBacksAndShow(479, 559);
  return front;
}

BlockImage CloseBoardFrame(const BlockImage& front) {
  ClearPaddleArea();
  PutBlock(439, 120, front, PutReplace);
  // The right end, rounded like the left, open from y 180 to 220 where the handle joins.
  DrawCircle(629, 130, 10, kEdgeColour, 0, 90 * DEG);
  DrawCircle(629, 270, 10, kEdgeColour, 270 * DEG, 0);
  DrawLine(639, 130, 639, 180, kEdgeColour);
  DrawLine(639, 220, 639, 270, kEdgeColour);
  PaintRegion(629, 130, kBoardColour, kEdgeColour);
  BlockImage board = GetBlock(439, 120, 639, 280);
  DrawBacksAndShow(469, 549);
  return board;
}

void DrawPaddleSlideFrame(const BlockImage& board, int j) {
  ClearPaddleArea();
  PutBlock(429 - 10 * j, 120, board, PutReplace);
  DrawLine(629 - 10 * j, 180, 639, 180, kEdgeColour);
  DrawLine(629 - 10 * j, 220, 639, 220, kEdgeColour);
  PaintRegion(638, 200, kBoardColour, kEdgeColour);
  DrawBacksAndShow(459 - 10 * j, 539 - 10 * j);
}

void DrawHandleEndFrame(const BlockImage& board, int j) {
  const int end_x = 629 - 10 * j;  // the centre of the handle end's arcs
  ClearPaddleArea();
  PutBlock(229 - 10 * j, 120, board, PutReplace);
  DrawLine(429 - 10 * j, 180, end_x, 180, kEdgeColour);
  DrawLine(429 - 10 * j, 220, end_x, 220, kEdgeColour);
  DrawCircle(end_x, 190, 12, kEdgeColour, 0, 90 * DEG);
  DrawCircle(end_x, 210, 12, kEdgeColour, 270 * DEG, 0);
  DrawLine(end_x + 12, 190, end_x + 12, 210, kEdgeColour);
  PaintRegion(end_x - 1, 200, kBoardColour, kEdgeColour);
  DrawBacksAndShow(259 - 10 * j, 339 - 10 * j);
}

void DrawBacksSetDownFrame() {
  ClearPaddleArea();
  DrawBacksAndShow(kFirstCardX, kSecondCardX);
}

void DrinkingSeven() {
  // The saved board lives only for this call and goes with it, whichever way it ends.
  BlockImage paddle;

  SetScreenMode(Mode640x350, 0, 0);
  ClearScreen();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);
  const std::optional<int> players = ChoosePlayerCount(195, 230, 15, "2    3    4    5    6", 6, 5, 20);
  if (!players) return;
  int player = static_cast<int>(std::floor(RandomUnit() * static_cast<float>(*players))) + 1;
  ResetDeck();

  // From here every frame is composed on page 1 and shown with one copy onto page 0.
  SetScreenMode(Mode640x350, 1, 0);
  ClearScreen();

  for (int turn = 1; turn <= kTurns; ++turn) {
    LocateCursor(1, 1);
    PrintText("PRESS ESC TO EXIT", true);
    const int c1 = DealCard();
    const int c2 = DealCard();

    // The board comes in; once it is wholly in it is saved, and from then on it moves by
    // putting the saved image, with only the handle and the backs drawn afresh.
    for (int k = 0; k <= 18; ++k) {
      DrawBoardComingInFrame(k);
      if (k < 18) Delay(kFramePause_s);
    }
    paddle = SaveBoardFrame();
    Delay(kFramePause_s);
    paddle = CloseBoardFrame(paddle);
    Delay(kFramePause_s);
    for (int j = 0; j <= 19; ++j) {
      DrawPaddleSlideFrame(paddle, j);
      Delay(kFramePause_s);
    }
    for (int j = 0; j <= 5; ++j) {
      DrawHandleEndFrame(paddle, j);
      Delay(kFramePause_s);
    }
    DrawBacksSetDownFrame();
    Delay(kFramePause_s);

    DrawCard(kFirstCardX, kCardY, c1);
    DrawCard(kSecondCardX, kCardY, c2);

    // The verdict is told when the page copy shows it.
    const int r1 = RankOf(c1);
    const int r2 = RankOf(c2);
    std::optional<Drink> drink;
    if (r1 == kRankOfSevens) {
      LocateCursor(22, kVerdictColumn);
      PrintText("PLAYER" + NumberText(player) + " DRINKS FOR SEVEN SECONDS!", true);
      drink = Drink{{player}, 7};
    } else if (IsSevensPair(r1, r2)) {
      LocateCursor(22, kVerdictColumn);
      PrintText("ALL PLAYERS DRINK FOR SEVEN SECONDS!", true);
      drink = Drink{.players = PlayersUpTo(*players), .seconds = 7, .everybody = true};
    }
    LocateCursor(23, kVerdictColumn);
    PrintText("PRESS ANY KEY TO CONTINUE...", true);
    CopyPage(1, 0);
    Tell(Turn{player});
    if (drink) Tell(*drink);

    // No beep here: the faces and the verdict are the signal.
    if (WaitForKey() == kEscapeKey) return;

    player = player % *players + 1;
  }
  PlayClosingTune(ClosingTuneMode::kForeground);
}

}  // namespace quafflin
