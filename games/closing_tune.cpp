#include "games/closing_tune.h"

#include "display/music.h"

namespace quafflin {

// Plays the same notes for either mode; only kForeground prepends MF.
void PlayClosingTune(ClosingTuneMode mode) {
  PlayMusic(mode == ClosingTuneMode::kForeground ? "MF L2AL6BBBL4AFE" : "L2AL6BBBL4AFE");
}

}  // namespace quafflin
