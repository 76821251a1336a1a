/*
 * Draws and moves a choice marker in text cells and wraps the choice's index; no position is kept
 * here, so callers pass both cells.
 */
#include "games/selection_marker.h"

#include "display/music.h"
#include "display/screen.h"

namespace quafflin {
namespace {

constexpr int kMoveBeepHz = 500;
constexpr int kMoveBeepTicks = 3;

}  // namespace

void PlaceSelectionMarker(TextCell cell) {
  LocateCursor(cell.row, cell.column);
  PrintText(kSelectionMarker, false);
}

void MoveSelectionMarker(TextCell from, TextCell to) {
  // Blanking comes first, so a move onto the same cell still leaves it marked.
  LocateCursor(from.row, from.column);
  PrintText(" ", true);
  LocateCursor(to.row, to.column);
  PrintText(kSelectionMarker, true);
  SoundTone(kMoveBeepHz, kMoveBeepTicks);
}

int StepWrapping(int value, int step, int first, int last) {
  value += step;
  // In 0..12, 12 + 1 gives 0 and 0 - 1 gives 12.
  if (value < first) return last;
  if (value > last) return first;
  return value;
}

}  // namespace quafflin
