#pragma once
// Stand-in until the card faces land: the declaration the games compile against.

namespace quafflin {

void DrawCard(double x, double y, int card);

}  // namespace quafflin
