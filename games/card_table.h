#pragma once
// The pieces the card games share: the card backs and, beside them, the table's choices,
// the slide-in, the rank stacks and the continue prompt.

#include <string>

namespace quafflin {

// The full-size card back, drawn from the pen position: a white 70 x 120 outline filled blue,
// with eight framed squares.
const std::string& CardBackCommands();

}  // namespace quafflin
