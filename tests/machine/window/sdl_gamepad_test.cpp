// The window machine's gamepads, with SDL's virtual joystick opened as a game controller:
// each button and direction gives its key text, a held direction repeats at its times, a
// controller attached after the start works, and one detached while held leaves nothing
// running on. And the keyboard's own repeats, marked by SDL, kept only while no key waits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/window/sdl_machine.h"

namespace quafflin {
namespace {

const std::string kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2), kRight("\0M", 2);

struct TimedKey {
  std::string text;
  double at_s;  // seconds after the look began
};

class SdlGamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display is needed: SDL's dummy video driver, asked for by name, and no sound.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy driver's window never has the keyboard's focus, and SDL otherwise passes
    // controllers' events only to a focused window.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  }
  void TearDown() override {
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    if (machine_) machine_->Close();
  }

  void OpenMachine() {
    std::string error;
    machine_ = SdlMachine::Open(&error);
    ASSERT_TRUE(machine_) << error;
  }

  // A virtual controller with every standard button and axis; its handle for setting them.
  SDL_Joystick* AttachPad() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    EXPECT_TRUE(SDL_IsGameController(index));
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    handles_.push_back(j);
    return j;
  }

  static void DetachPad(SDL_Joystick* j) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(j)) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
        return;
      }
    }
    FAIL() << "the virtual controller is not there";
  }

  // The keys the program reads over `seconds`, waiting as the program does, reading each at
  // once.
  std::vector<TimedKey> Read(double seconds) {
    std::vector<TimedKey> keys;
    const uint64_t start = machine_->NowCycles();
    const uint64_t end = start + static_cast<uint64_t>(seconds * kTimerHz);
    for (uint64_t now = start; now < end; now = machine_->NowCycles()) {
      machine_->IdleToNextTick(end);
      while (auto k = machine_->TakeKey(0)) {
        keys.push_back({*k, static_cast<double>(machine_->NowCycles() - start) / kTimerHz});
      }
    }
    return keys;
  }
  std::vector<std::string> Texts(double seconds) {
    std::vector<std::string> texts;
    for (const TimedKey& k : Read(seconds)) texts.push_back(k.text);
    return texts;
  }

  std::unique_ptr<SdlMachine> machine_;
  std::vector<SDL_Joystick*> handles_;
};

struct Control {
  const char* name;
  int button;      // an SDL_GameControllerButton, or -1
  int axis;        // an SDL_GameControllerAxis when `button` is -1
  int16_t value;   // the axis pushed this far
  std::string key; // the key text, or "" for none
};
std::ostream& operator<<(std::ostream& os, const Control& c) { return os << c.name; }

const Control kControls[] = {
    {"A", SDL_CONTROLLER_BUTTON_A, 0, 0, "\r"},
    {"Start", SDL_CONTROLLER_BUTTON_START, 0, 0, "\r"},
    {"B", SDL_CONTROLLER_BUTTON_B, 0, 0, "\x1b"},
    {"Back", SDL_CONTROLLER_BUTTON_BACK, 0, 0, "\x1b"},
    {"X", SDL_CONTROLLER_BUTTON_X, 0, 0, " "},
    {"Y", SDL_CONTROLLER_BUTTON_Y, 0, 0, " "},
    {"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, kUp},
    {"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0, kDown},
    {"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0, kLeft},
    {"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0, kRight},
    {"StickUp", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, kUp},
    {"StickDown", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, kDown},
    {"StickLeft", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, kLeft},
    {"StickRight", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, kRight},
    {"StickInItsDeadZone", -1, SDL_CONTROLLER_AXIS_LEFTX, 12000, ""},
    {"RightStick", -1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, ""},
    {"Shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 0, ""},
};

void Set(SDL_Joystick* j, const Control& c, bool on) {
  if (c.button >= 0) {
    SDL_JoystickSetVirtualButton(j, c.button, on ? SDL_PRESSED : SDL_RELEASED);
  } else {
    SDL_JoystickSetVirtualAxis(j, c.axis, on ? c.value : 0);
  }
}

TEST_F(SdlGamepadTest, EachButtonAndDirectionGivesItsKeyOnceAttachedAfterTheStart) {
  OpenMachine();
  Read(0.1);
  SDL_Joystick* pad = AttachPad();
  for (const Control& c : kControls) {
    Set(pad, c, true);
    const std::vector<std::string> want = c.key.empty() ? std::vector<std::string>{} : std::vector{c.key};
    EXPECT_EQ(Texts(0.15), want) << c;
    Set(pad, c, false);
    EXPECT_EQ(Texts(0.1), std::vector<std::string>{}) << c << " let go";
  }
}

TEST_F(SdlGamepadTest, AControllerThereAtTheStartWorks) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  SDL_Joystick* pad = AttachPad();
  OpenMachine();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);  // the machine holds its own
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  EXPECT_EQ(Texts(0.15), std::vector<std::string>{"\r"});
}

TEST_F(SdlGamepadTest, AHeldStickRepeatsAfterFourTenthsThenEveryFifth) {
  OpenMachine();
  SDL_Joystick* pad = AttachPad();
  Read(0.1);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  const std::vector<TimedKey> keys = Read(1.1);
  ASSERT_EQ(keys.size(), 5u);
  const double wanted[] = {0, 0.4, 0.6, 0.8, 1.0};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].text, kRight);
    EXPECT_NEAR(keys[i].at_s - keys[0].at_s, wanted[i], 0.03) << "key " << i;
  }
  // The controllers are read at each clock tick: the press comes at most a tick after the push.
  EXPECT_LT(keys[0].at_s, 0.07);
}

TEST_F(SdlGamepadTest, DetachedWhileHeldNothingRunsOn) {
  OpenMachine();
  SDL_Joystick* pad = AttachPad();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
  EXPECT_EQ(Texts(0.3), std::vector<std::string>{kDown});
  DetachPad(pad);
  EXPECT_EQ(Texts(1.0), std::vector<std::string>{});
  // Another one plugged in then works.
  SDL_Joystick* next = AttachPad();
  SDL_JoystickSetVirtualButton(next, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  EXPECT_EQ(Texts(0.15), std::vector<std::string>{"\x1b"});
}

TEST_F(SdlGamepadTest, TwoControllersAtOnceEachGiveTheirKeys) {
  OpenMachine();
  SDL_Joystick* first = AttachPad();
  SDL_Joystick* second = AttachPad();
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
  EXPECT_EQ(Texts(0.1), std::vector<std::string>{kUp});
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_RELEASED);
  EXPECT_EQ(Texts(0.1), std::vector<std::string>{kUp});
}

// --- the keyboard's repeats ---------------------------------------------------------------------

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlGamepadTest, TheKeyboardsRepeatsComeOnlyWhileNoKeyWaits) {
  OpenMachine();
  Read(0.05);
  // Right held: its press, then repeats while the program still holds that press.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  machine_->IdleToMoment(machine_->NowCycles() + kTimerHz / 20);
  EXPECT_EQ(machine_->TakeKey(0), kRight);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  machine_->IdleToMoment(machine_->NowCycles() + kTimerHz / 20);
  EXPECT_EQ(machine_->TakeKey(1), std::nullopt);
  // Once the program has read it (its next poll says so), the next repeat comes; after the
  // release, none.
  EXPECT_EQ(machine_->TakeKey(0), std::nullopt);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  machine_->IdleToMoment(machine_->NowCycles() + kTimerHz / 20);
  EXPECT_EQ(machine_->TakeKey(0), kRight);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  PushKey(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
  machine_->IdleToMoment(machine_->NowCycles() + kTimerHz / 20);
  EXPECT_EQ(machine_->TakeKey(0), std::nullopt);
  EXPECT_EQ(machine_->TakeKey(0), std::nullopt);
  // A typed character's repeat comes as text after a press marked as a repeat; real presses
  // all come, whatever waits.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, false);
  PushText("a");
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, true);
  PushText("a");
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, false);
  PushText("b");
  machine_->IdleToMoment(machine_->NowCycles() + kTimerHz / 20);
  EXPECT_EQ(machine_->TakeKey(3), "a");
  EXPECT_EQ(machine_->TakeKey(4), "b");
  EXPECT_EQ(machine_->TakeKey(5), std::nullopt);
}

}  // namespace
}  // namespace quafflin
