#include "machine/window/sdl_outside_keys.h"

#include <utility>

#include "machine/key_codes.h"

namespace quafflin {
namespace {

// The pad's direction an arrow's key text is, or 0.
uint32_t ArrowButton(const std::string& text) {
  if (text == ScanKeyText(kScanUp)) return kPadUp;
  if (text == ScanKeyText(kScanDown)) return kPadDown;
  if (text == ScanKeyText(kScanLeft)) return kPadLeft;
  if (text == ScanKeyText(kScanRight)) return kPadRight;
  return 0;
}

}  // namespace

void SdlOutsideKeys::Wake() {
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);  // safe from any thread; a full queue still leaves the key waiting
}

void SdlOutsideKeys::Press(std::string key_text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back({std::move(key_text)});
  }
  Wake();
}

void SdlOutsideKeys::Hold(uint64_t holder, std::string key_text, bool held) {
  if (ArrowButton(key_text) == 0) {
    if (held) Press(std::move(key_text));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back({std::move(key_text), true, held, holder});
  }
  Wake();
}

void SdlOutsideKeys::CardChanged(bool show) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    card_changed_ = true;
    card_show_ = card_show_ || show;
  }
  Wake();
}

SdlOutsideKeys::CardNews SdlOutsideKeys::TakeIn() {
  CardNews card;
  std::lock_guard<std::mutex> lock(mutex_);
  for (OutsideKey& k : waiting_) {
    if (!k.hold) {
      keys_.Press(std::move(k.text));  // each a press of its own
      continue;
    }
    const uint32_t bit = ArrowButton(k.text);
    uint32_t& held = held_[k.holder];
    held = k.held ? (held | bit) : (held & ~bit);
    // Pad numbers of their own, apart from the window's gamepads' (which have their own
    // GamepadKeys) and small enough for its sources.
    const int pad = (1 << 16) + static_cast<int>(k.holder % 4096);
    pads_.Update(pad, PadState{held, 0, 0}, clock_.Now());
    if (held == 0) {
      pads_.Remove(pad);
      held_.erase(k.holder);
    }
  }
  waiting_.clear();
  next_repeat_ = pads_.RepeatDue(clock_.Now());
  std::swap(card.changed, card_changed_);
  std::swap(card.show, card_show_);
  return card;
}

}  // namespace quafflin
