#pragma once
// The phrase a game plays when it has been played to its end: "L2AL6BBBL4AFE".
//
// Whether it starts with "MF" matters only after a tune has left the background mode, which
// only HORSE RACES' fanfare ("MB ...") does, when the race is left with Escape before its own
// closing tune. Then the games that play the phrase as the mode was left return as soon as it
// is queued, and the menu is drawn while it plays; with "MF" the game waits, as every
// foreground tune does, until the tone of the second-to-last note has ended, and leaves the
// foreground mode behind.

namespace quafflin {

enum class ClosingTuneMode {
  kForeground,  // "MF L2AL6BBBL4AFE": HORSE RACES, POWER HOUR, DRINKING SEVEN, LINKS
  kAsLeft,      // "L2AL6BBBL4AFE": THIRTEEN BEERS, SCREW THE DEALER, WAR
};

void PlayClosingTune(ClosingTuneMode mode);

}  // namespace quafflin
