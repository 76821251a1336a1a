#include "games/card_table.h"

#include <array>

#include "cards/card.h"
#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/errors.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/number_text.h"
#include "display/raster.h"
#include "display/screen.h"
#include "games/selection_marker.h"

namespace quafflin {
namespace {

constexpr int kMarkerStartColumn = 30;

std::string BuildCardBack() {
  std::string s = "C15 R70 D120 L70 U120 BF3 P1,15 BF2 BR5 C15 R20 D20 L20 U20 BF5 R10";
  s += "D10 L10 U10 BF5 R1 BU10 BR19";
  for (int i = 0; i < 3; ++i) {
    s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1 BD20 BL41";
    s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1 BU10 BR19";
  }
  s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1";
  return s;
}

std::string BuildSmallCardBack() {
  std::string s = "C15 R35 D60 L35 U60 BF3 P1,15 BR2 C15 R10 D10 L10 U10 BF3 R4 D4 L4";
  for (int i = 0; i < 3; ++i) {
    s += "U4 BH3 BR15 R10 D10 L10 U10 BF3 R4 D4 L4 U4 BH3 BL15 BD14";
    s += "C15 R10 D10 L10 U10 BF3 R4 D4 L4";
  }
  s += "U4 BH3 BR15 R10 D10 L10 U10 BF3 R4 D4 L4 U4";
  return s;
}

// Takes the marker off value v's column and puts it on the next value in `direction`,
// wrapping at either end, with the move's beep.
void MoveMarker(int row, int& v, int direction, int first, int last, int step, int base) {
  const int before = v;
  v = StepWrapping(v, direction, first, last);
  MoveSelectionMarker({row, step * before + base}, {row, step * v + base});
}

constexpr int kPlayerBoxLeft = 225;
constexpr int kPlayerBoxRight = 430;
constexpr int kFewestPlayers = 2;

// The deal area: the back slides in from the right and comes to rest upright here.
constexpr int kSlideStartX = 480;
constexpr int kSlideEndX = 300;
constexpr int kSlideStepX = 10;
constexpr int kSlideY = 280;
constexpr double kFramePause_s = 0.002;  // less than a tick, so each frame lasts to the next tick

constexpr int kFirstBottomRank = 10;
constexpr int kStackStepY = 5;
constexpr int kStackClearWidth = 55;  // a little wider than a small back (35)
constexpr int kSmallBackHeight = 60;

}  // namespace

std::optional<int> SelectOnRow(int row, std::string_view list, int first, int last, int step, int base) {
  PlaceSelectionMarker({row, kMarkerStartColumn});
  PrintText(list, true);
  int v = first;
  for (;;) {
    const std::string key = WaitForKey();
    if (key == kLeftKey) MoveMarker(row, v, -1, first, last, step, base);
    if (key == kRightKey) MoveMarker(row, v, +1, first, last, step, base);
    if (key == kEnterKey) return v;
    if (key == kEscapeKey) return std::nullopt;
  }
}

std::optional<int> ChoosePlayerCount(int box_top_y, int box_bottom_y, int heading_row, std::string_view list,
                                     int last, int step, int base) {
  DrawBox(kPlayerBoxLeft, box_top_y, kPlayerBoxRight, box_bottom_y, 15);
  LocateCursor(heading_row, kMarkerStartColumn);
  PrintText("SELECT NUMBER OF PLAYERS", true);
  const std::optional<int> players = SelectOnRow(heading_row + 1, list, kFewestPlayers, last, step, base);
  // On Escape the box stays: the menu redraws the whole screen anyway.
  if (!players) return std::nullopt;
  FillBox(kPlayerBoxLeft, box_top_y, kPlayerBoxRight, box_bottom_y, 0);
  return players;
}

const std::string& CardBackCommands() {
  static const std::string back = BuildCardBack();
  return back;
}

const std::string& SmallCardBackCommands() {
  static const std::string back = BuildSmallCardBack();
  return back;
}

void SlideInCard() {
  for (int x = kSlideStartX; x >= kSlideEndX; x -= kSlideStepX) {
    // Lying on its side at the start, upright at the end, 5 degrees per frame.
    const int angle = (x - kSlideEndX) / 2;
    // The clearing box also takes the message rows of the turn before.
    FillBox(185, 210, 639, 479, 0);
    DrawCommands("BM" + NumberText(x) + "," + std::to_string(kSlideY) + " TA" + NumberText(angle));
    DrawCommands(CardBackCommands());
    Delay(kFramePause_s);
  }
}

RankSlot RankSlotOf(int rank_index) {
  if (rank_index < 0 || rank_index >= kRanks) IllegalFunctionCall();
  if (rank_index < kFirstBottomRank) return {12 + 60 * rank_index, 110};
  return {12 + 60 * (rank_index - kFirstBottomRank), 298};
}

int RankCount(int card) {
  if (!IsCard(card)) IllegalFunctionCall();
  return CardsOutOfRank(RankOf(card));
}

void DrawRankStack(int card) {
  const int n = RankCount(card);
  const RankSlot slot = RankSlotOf(RankOf(card));
  const int y = slot.base_y + kStackStepY * n;
  // Erases the lower part of the back before, which the new one only partly covers.
  FillBox(slot.x, y, slot.x + kStackClearWidth, y + kSmallBackHeight, 0);
  DrawCommands("BM" + std::to_string(slot.x) + "," + NumberText(y) + SmallCardBackCommands());
}

ContinueKey WaitForContinue() {
  LocateCursor(28, 25);
  PrintText("PRESS ANY KEY TO CONTINUE...", true);
  SoundTone(900, 5);
  return WaitForKey() == kEscapeKey ? ContinueKey::kEscape : ContinueKey::kOther;
}

}  // namespace quafflin
