#pragma once
// The program's sound operations: music strings and single tones, played through the note
// queue in the background while the program goes on.
//
// Both are called from the program thread and may block in a polling wait (keys and the
// window keep flowing; closing the window ends the wait with QuitRequest):
// - PlayMusic waits whenever the queue is full, for the player to take an entry out, and
//   in the foreground mode, once all is queued, until at most one tone entry is still to
//   come and the sounding entry is in its last tick.
// - SoundTone, in the foreground mode, first waits the same way; it never waits for its
//   own tone.
// Invalid text or arguments raise "Illegal function call".

#include <string_view>

namespace quafflin {

void PlayMusic(std::string_view text);
// Plays a string that names no mode in the foreground mode, whatever mode the strings before
// it left, and leaves that mode in force afterwards: for a signal that must stay on screen for
// as long as its notes sound, even after a background tune.
void PlayMusicInForeground(std::string_view text);
// frequency 37..32767 Hz (0 is silence); duration in clock ticks, 0 stops all sound at once.
void SoundTone(double frequency_hz, double duration_ticks);

}  // namespace quafflin
