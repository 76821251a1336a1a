#pragma once
// The selection marker of the menu and the card games' choices: character 16 (a solid
// triangle pointing right) in the text cell just before the marked choice, erased by printing
// one blank over it. Every move of it beeps 500 Hz for 3 clock ticks.

#include <string>

namespace quafflin {

inline const std::string kSelectionMarker(1, '\x10');

struct TextCell {
  int row;
  int column;
};

// Prints the marker at `cell` without a line break, so the choice's text can follow it.
void PlaceSelectionMarker(TextCell cell);

// A blank over the marker at `from`, the marker at `to` (each printed with a line break), then
// the move's beep, which does not wait for its own tone.
void MoveSelectionMarker(TextCell from, TextCell to);

// `value` stepped by `step` (+1 or -1) within first..last, past either end to the other.
int StepWrapping(int value, int step, int first, int last);

}  // namespace quafflin
