#pragma once
// Placeholder until the music strings land.

namespace quafflin {

struct MusicSettings {
  bool foreground = true;
  int tempo = 120;
  int length = 4;
  int octave = 4;
};

}  // namespace quafflin
