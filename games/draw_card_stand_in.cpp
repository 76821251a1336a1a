// Stand-in until the card faces arrive: the grey face and the rank's name only.
#include <array>

#include "cards/deck.h"
#include "display/raster.h"

namespace quafflin {

void DrawCard(double x, double y, int card) {
  static constexpr std::array<const char*, 13> kNames = {"2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                         "JACK", "QUEEN", "KING", "ACE"};
  FillBox(x + 1, y + 1, x + 69, y + 119, 7);
  SetCardName(kNames[(card - 1) / 4]);
}

}  // namespace quafflin
