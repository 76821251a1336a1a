#pragma once
// The seven games of the main menu. Each owns the screen until its game is over or the
// players leave it with Escape, then returns; it may leave any screen mode, page set-up and
// text cursor behind, because the menu draws itself again from scratch.

namespace quafflin {

void ThirteenBeers();
void ScrewTheDealer();
void HorseRaces();
void PowerHour();
void DrinkingSeven();
void Links();
void War();

}  // namespace quafflin
