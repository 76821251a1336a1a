#include "machine/window/sdl_gamepad.h"

#include <algorithm>

#include "machine/machine.h"

namespace quafflin {
namespace {

// The controllers are read at the clock's ticks, when a waiting program wakes anyway, so
// reading them adds no wake of its own to an idle wait that ends on a tick: every tick while
// one is open (a press then comes at most 55 ms late), every ninth (0.5 s) for a new one.
constexpr uint64_t kTicksBetweenReads = 1;
constexpr uint64_t kTicksBetweenLooksForNew = 9;

uint32_t PadButtonOf(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return kPadSouth;
    case SDL_CONTROLLER_BUTTON_B: return kPadEast;
    case SDL_CONTROLLER_BUTTON_X: return kPadWest;
    case SDL_CONTROLLER_BUTTON_Y: return kPadNorth;
    case SDL_CONTROLLER_BUTTON_BACK: return kPadBack;
    case SDL_CONTROLLER_BUTTON_START: return kPadStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kPadRight;
    default: return 0;  // shoulders, sticks pressed in, the maker's button: not the program's
  }
}

float StickOf(int16_t value) { return std::max(-1.0f, static_cast<float>(value) / 32767.0f); }

}  // namespace

void SdlGamepads::Start() {
  if (started_) return;
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // The controllers there at the start come as events, as later ones do.
}

void SdlGamepads::Close() {
  if (!started_) return;
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

bool SdlGamepads::ReadIfDue(uint64_t now) {
  if (!started_ || now < next_read_) return false;
  SDL_GameControllerUpdate();
  next_read_ = ClockTickStartCycles(ClockTickOf(now) + (pads_.empty() ? kTicksBetweenLooksForNew : kTicksBetweenReads));
  return true;
}

void SdlGamepads::Add(int device_index, uint64_t now) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // opened twice: SDL counts the openings
    return;
  }
  pads_[id].controller = controller;
  next_read_ = std::min(next_read_, NextClockTickCycles(now));
}

void SdlGamepads::Remove(SDL_JoystickID id) {
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
  pad_keys_.Remove(id);
}

bool SdlGamepads::Handle(const SDL_Event& e, uint64_t now) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Add(e.cdevice.which, now);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Remove(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(e.cbutton.which);
      if (it == pads_.end()) return true;
      PadState& s = it->second.state;
      const uint32_t bit = PadButtonOf(e.cbutton.button);
      s.buttons = e.cbutton.state == SDL_PRESSED ? s.buttons | bit : s.buttons & ~bit;
      pad_keys_.Update(it->first, s, now);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return true;
      PadState& s = it->second.state;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) s.stick_x = StickOf(e.caxis.value);
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) s.stick_y = StickOf(e.caxis.value);
      else return true;
      pad_keys_.Update(it->first, s, now);
      break;
    }
    default:
      return false;
  }
  // A direction newly held repeats from now on; one let go, or gone with its pad, does not.
  Repeat(now);
  return true;
}

void SdlGamepads::Repeat(uint64_t now) { next_repeat_ = pad_keys_.RepeatDue(now); }

uint64_t SdlGamepads::NextLook() const {
  if (!started_) return UINT64_MAX;
  return std::min(next_read_, next_repeat_);
}

}  // namespace quafflin
