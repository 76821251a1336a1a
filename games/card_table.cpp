#include "games/card_table.h"

namespace quafflin {
namespace {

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

}  // namespace

const std::string& CardBackCommands() {
  static const std::string back = BuildCardBack();
  return back;
}

}  // namespace quafflin
