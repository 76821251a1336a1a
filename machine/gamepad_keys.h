#pragma once
// Gamepads as keys: what a pad holds, as its driver (SDL's game controllers in the window,
// the browser's Gamepad API in the page) reports it, turned into the keyboard's key texts in
// the machine's key input. The D-pad and the left stick give the four arrows, repeating while
// held (first after 0.4 s, then every 0.2 s); the south button and Start give Enter, the east
// button and Back give Escape, the west and north buttons a space.

#include <cstdint>
#include <map>
#include <string>

#include "machine/key_input.h"

namespace quafflin {

// The buttons a pad reports, in the standard layout (south is A on one maker's pads, Cross on
// another's).
enum PadButton : uint32_t {
  kPadSouth = 1u << 0,
  kPadEast = 1u << 1,
  kPadWest = 1u << 2,
  kPadNorth = 1u << 3,
  kPadBack = 1u << 4,
  kPadStart = 1u << 5,
  kPadUp = 1u << 6,
  kPadDown = 1u << 7,
  kPadLeft = 1u << 8,
  kPadRight = 1u << 9,
};

struct PadState {
  uint32_t buttons = 0;  // PadButton bits held
  // The left stick, -1 to 1 on each axis, y growing downwards.
  float stick_x = 0;
  float stick_y = 0;
};

// The stick counts as pushed beyond this share of its travel, and as back in the middle
// below the second, so that a stick held near the edge of the dead zone does not chatter.
inline constexpr float kStickPushed = 0.5f;
inline constexpr float kStickReleased = 0.35f;

class GamepadKeys {
 public:
  explicit GamepadKeys(KeyInput& input) : input_(input) {}

  // Pad `pad` (any number that stays the pad's while it is there) holds `state` at `now`
  // (in timer cycles): a key it now holds and did not is pressed, one it let go is released.
  void Update(int pad, const PadState& state, uint64_t now);
  // The pad is gone: whatever it held is let go, and nothing of it repeats.
  void Remove(int pad);
  // Hands over the repeats of held directions due by `now`; returns the moment the next one
  // is due, UINT64_MAX when no direction is held.
  uint64_t RepeatDue(uint64_t now);

 private:
  enum Key { kUp, kDown, kLeft, kRight, kEnter, kEscape, kSpace, kKeyCount };
  struct Pad {
    uint32_t held = 0;        // bits of Key
    int stick = -1;           // the direction the stick holds, or -1
    int repeating = -1;       // the direction that repeats, or -1
    uint64_t next_repeat = 0;
  };
  static int Source(int pad, int key) { return (1 << 20) + pad * kKeyCount + key; }
  static std::string TextOf(int key);

  KeyInput& input_;
  std::map<int, Pad> pads_;
};

}  // namespace quafflin
