#pragma once
// The full-size card back as the card table pieces assemble it, for the drawing tests and
// benchmarks: a white 70 x 120 outline filled blue, with eight framed squares.

#include <string>

namespace quafflin {

inline std::string CardBackCommands() {
  std::string s = "C15 R70 D120 L70 U120 BF3 P1,15 BF2 BR5 C15 R20 D20 L20 U20 BF5 R10";
  s += "D10 L10 U10 BF5 R1 BU10 BR19";
  for (int i = 0; i < 3; ++i) {
    s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1 BD20 BL41";
    s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1 BU10 BR19";
  }
  s += "R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1";
  return s;
}

}  // namespace quafflin
