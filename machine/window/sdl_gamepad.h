#pragma once
// The window's gamepads, through SDL's game controllers: each opened as it is plugged in (any
// number of them, at any time), and what it holds turned into keys in the machine's key input.
//
// SDL is told not to read the controllers at each look for events: with a controller open, its
// own wait would then look every millisecond. They are read here instead, at the clock's
// ticks (when a waiting program wakes anyway): at each tick while one is open, at every ninth
// for a new one while none is, so gamepads add no wake to an idle wait.

#include <SDL.h>

#include <cstdint>
#include <map>

#include "machine/gamepad_keys.h"
#include "machine/key_input.h"

namespace quafflin {

class SdlGamepads {
 public:
  explicit SdlGamepads(KeyInput& keys) : pad_keys_(keys) {}
  ~SdlGamepads() { Close(); }
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Starts SDL's game controllers; without them the window runs on with the keyboard alone.
  void Start();
  void Close();

  // Reads the controllers into SDL's events when a read is due at `now`; true when it did.
  bool ReadIfDue(uint64_t now);
  // Takes in a controller event; false for any other event.
  bool Handle(const SDL_Event& e, uint64_t now);
  // Adds the held directions' repeats due by `now`.
  void Repeat(uint64_t now);
  // When the machine's wait must look at the controllers next (a read or a repeat due), or
  // UINT64_MAX.
  uint64_t NextLook() const;

  size_t Open() const { return pads_.size(); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadState state;
  };
  void Add(int device_index, uint64_t now);
  void Remove(SDL_JoystickID id);

  GamepadKeys pad_keys_;
  std::map<SDL_JoystickID, Pad> pads_;
  bool started_ = false;
  uint64_t next_read_ = 0;
  uint64_t next_repeat_ = UINT64_MAX;
};

}  // namespace quafflin
