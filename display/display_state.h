#pragma once
// The display layer's state for one run: the machine it drives, the screen, the keys, the
// clock's poll state, the random numbers and the music. Every operation of the layer acts on
// the state that is current; a test makes a fresh one with its own machine. The layers above
// keep their own states (the deck's in cards/).

#include "display/current_state.h"
#include "display/keyboard.h"
#include "display/music_string.h"
#include "display/note_queue.h"
#include "display/polling.h"
#include "display/random.h"
#include "display/screen.h"
#include "machine/machine.h"

namespace quafflin {

struct DisplayState : CurrentState<DisplayState> {
  static constexpr const char* kStateName = "display state";

  explicit DisplayState(Machine& m);
  ~DisplayState();

  Machine& machine;
  ScreenState screen;
  KeyBuffer keys;
  PollState poll;
  RandomState random;
  MusicSettings music;
  NoteQueuePlayer player;
};

// The state in use. Only one exists at a time: DisplayState's constructor makes it current and
// its destructor clears it; asking with none in use throws std::logic_error.
inline DisplayState& Display() { return DisplayState::Current(); }
inline bool HaveDisplay() { return DisplayState::Exists(); }

}  // namespace quafflin
