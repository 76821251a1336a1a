#include "machine/gamepad_keys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "machine/key_codes.h"
#include "machine/machine.h"

namespace quafflin {
namespace {

constexpr uint64_t kFirstRepeatCycles = kTimerHz * 2 / 5;
constexpr uint64_t kRepeatCycles = kTimerHz / 5;

// The direction the stick holds (0 up, 1 down, 2 left, 3 right, as GamepadKeys counts its
// keys) or -1: the one it held stays until the stick comes back inside the inner zone on its
// axis; a new one is the stick's stronger axis, once past the outer zone.
int StickDirection(float x, float y, int held) {
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  const float along[4] = {-y, y, -x, x};
  if (held >= 0 && along[held] > kStickReleased) return held;
  if (std::fabs(x) >= std::fabs(y)) {
    if (x > kStickPushed) return 3;
    if (x < -kStickPushed) return 2;
  } else {
    if (y > kStickPushed) return 1;
    if (y < -kStickPushed) return 0;
  }
  return -1;
}

}  // namespace

std::string GamepadKeys::TextOf(int key) {
  switch (key) {
    case kUp: return ScanKeyText(kScanUp);
    case kDown: return ScanKeyText(kScanDown);
    case kLeft: return ScanKeyText(kScanLeft);
    case kRight: return ScanKeyText(kScanRight);
    case kEnter: return CharKeyText(kEnterChar);
    case kEscape: return CharKeyText(kEscapeChar);
    default: return CharKeyText(' ');
  }
}

void GamepadKeys::Update(int pad, const PadState& state, uint64_t now) {
  Pad& p = pads_[pad];
  p.stick = StickDirection(state.stick_x, state.stick_y, p.stick);
  const uint32_t b = state.buttons;
  uint32_t held = 0;
  auto hold = [&held](int key, bool on) {
    if (on) held |= 1u << key;
  };
  hold(kUp, (b & kPadUp) || p.stick == kUp);
  hold(kDown, (b & kPadDown) || p.stick == kDown);
  hold(kLeft, (b & kPadLeft) || p.stick == kLeft);
  hold(kRight, (b & kPadRight) || p.stick == kRight);
  hold(kEnter, b & (kPadSouth | kPadStart));
  hold(kEscape, b & (kPadEast | kPadBack));
  hold(kSpace, b & (kPadWest | kPadNorth));
  for (int key = 0; key < kKeyCount; ++key) {
    const bool was = p.held & (1u << key);
    const bool is = held & (1u << key);
    if (is && !was) {
      input_.Press(TextOf(key));
      // The last direction pressed is the one that repeats, as on a keyboard.
      if (key <= kRight) {
        p.repeating = key;
        p.next_repeat = now + kFirstRepeatCycles;
      }
    } else if (was && !is) {
      input_.Release(Source(pad, key));
      if (p.repeating == key) p.repeating = -1;
    }
  }
  p.held = held;
}

void GamepadKeys::Remove(int pad) {
  const auto it = pads_.find(pad);
  if (it == pads_.end()) return;
  for (int key = 0; key < kKeyCount; ++key) {
    if (it->second.held & (1u << key)) input_.Release(Source(pad, key));
  }
  pads_.erase(it);
}

uint64_t GamepadKeys::RepeatDue(uint64_t now) {
  uint64_t next = UINT64_MAX;
  for (auto& [pad, p] : pads_) {
    if (p.repeating < 0) continue;
    if (p.next_repeat <= now) {
      input_.Repeat(TextOf(p.repeating), Source(pad, p.repeating));
      // Every 0.2 s on average; after a stall the next comes a whole period later, not at once.
      p.next_repeat += kRepeatCycles;
      if (p.next_repeat <= now) p.next_repeat = now + kRepeatCycles;
    }
    next = std::min(next, p.next_repeat);
  }
  return next;
}

}  // namespace quafflin
