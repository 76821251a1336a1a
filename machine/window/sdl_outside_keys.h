#pragma once
// Keys from other threads (the remote's phones) and news of the overlay card, kept until the
// window's thread takes them in; each wakes that thread with an SDL event of its own. Held
// arrows from outside are a pad each, whose held directions repeat.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "machine/gamepad_keys.h"
#include "machine/key_input.h"
#include "machine/machine_clock.h"

namespace quafflin {

class SdlOutsideKeys {
 public:
  SdlOutsideKeys(KeyInput& keys, const MachineClock& clock) : keys_(keys), clock_(clock), pads_(keys) {}
  SdlOutsideKeys(const SdlOutsideKeys&) = delete;
  SdlOutsideKeys& operator=(const SdlOutsideKeys&) = delete;

  // Takes the wake-up event's number, once SDL's events have started.
  void Start() { wake_event_ = SDL_RegisterEvents(1); }
  bool IsWakeUp(const SDL_Event& e) const { return e.type == wake_event_; }

  // From any thread.
  void Press(std::string key_text);
  void Hold(uint64_t holder, std::string key_text, bool held);
  // The card says something new; `show` when it should also come up.
  void CardChanged(bool show);

  // What the overlay's card should do, taken in with the keys.
  struct CardNews {
    bool changed = false;
    bool show = false;
  };
  // On the window's thread: hands the waiting keys to the key input.
  CardNews TakeIn();
  // Adds the held directions' repeats due now.
  void Repeat() { next_repeat_ = pads_.RepeatDue(clock_.Now()); }
  // When a held direction repeats next, or UINT64_MAX.
  uint64_t NextRepeat() const { return next_repeat_; }

 private:
  struct OutsideKey {
    std::string text;
    bool hold = false;  // a hold's change rather than a press
    bool held = false;
    uint64_t holder = 0;
  };
  void Wake();

  KeyInput& keys_;
  const MachineClock& clock_;
  std::mutex mutex_;
  std::deque<OutsideKey> waiting_;
  GamepadKeys pads_;
  std::map<uint64_t, uint32_t> held_;  // holder -> PadButton bits
  uint64_t next_repeat_ = UINT64_MAX;
  uint32_t wake_event_ = static_cast<uint32_t>(-1);
  bool card_changed_ = false;  // under mutex_, as is card_show_
  bool card_show_ = false;
};

}  // namespace quafflin
