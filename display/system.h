#pragma once
// The one program-wide state: the display, the keys, the clock's poll state, the random
// numbers, the music and the deck. Every operation of the program acts on the state that is
// current; a test makes a fresh one with its own machine.

#include <array>
#include <cstdint>
#include <string>

#include "display/clock.h"
#include "display/keyboard.h"
#include "display/music_string.h"
#include "display/note_queue.h"
#include "display/raster.h"
#include "display/screen.h"
#include "machine/machine.h"

namespace quafflin {

struct PollState {
  uint64_t last_tick = UINT64_MAX;  // the clock tick the last poll saw
  int quiet_polls = 0;              // polls in a row that found nothing new
};

struct System {
  explicit System(Machine& m);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Machine& machine;
  DisplayState display;
  KeyBuffer keys;
  PollState poll;
  RandomState random;
  MusicSettings music;
  NotePlayer player;
  std::array<uint8_t, 53> dealt{};  // the dealt flags of cards 1..52 (index 0 unused)
  std::string card_name;
  BlockImage joystick_sprite;  // captured by the title sequence, kept for the whole run
  float PI = 3.1415927f;
  float DEG = 2.0f * 3.1415927f / 360.0f;
};

// The state in use. Only one exists at a time: System's constructor makes it current and
// its destructor clears it.
System& Sys();
bool HaveSystem();

}  // namespace quafflin
