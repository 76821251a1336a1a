#pragma once
// The text form of a number wherever the program joins one into a message or a
// drawing-command string.

#include <string>

namespace quafflin {

// The decimal digits of v, after one blank when v >= 0 and after "-" when v < 0.
std::string NumberText(int v);

}  // namespace quafflin
