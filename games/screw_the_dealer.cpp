// Not yet on the menu: returns at once, so choosing it shows the menu again.
#include "games/games.h"

namespace quafflin {

void ScrewTheDealer() {}

}  // namespace quafflin
