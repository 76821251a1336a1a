// Games not yet on the menu's table: each returns at once, so choosing one shows the menu
// again. A game's own file replaces its definition here.
#include "games/games.h"

namespace quafflin {

void ThirteenBeers() {}
void ScrewTheDealer() {}
void HorseRaces() {}
void PowerHour() {}
void DrinkingSeven() {}
void Links() {}
void War() {}

}  // namespace quafflin
