#include "machine/window/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>

#include "machine/key_input.h"
#include "machine/machine_clock.h"
#include "machine/window/sdl_gamepad.h"
#include "machine/window/sdl_keys.h"
#include "machine/window/sdl_outside_keys.h"
#include "machine/window/sdl_present.h"
#include "machine/window/sdl_sound.h"
#include "machine/window/sdl_video_driver.h"
#include "machine/window/x11_full_screen.h"
#include "machine/window/x11_window_gone.h"

namespace quafflin {
namespace {

constexpr char kTitle[] = "QUAFFLIN";
// Events are taken in at most this often by the polls of a busy loop (each look costs the
// window system a few calls); a wait takes them in as they come.
constexpr uint64_t kPumpEveryCycles = kTimerHz / 1000;
// How long the exit waits for a sound device to close before leaving it behind.
constexpr auto kExitWaitForSound = std::chrono::milliseconds(20);

// Timer-input cycles since local midnight, now.
uint64_t LocalCyclesSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto whole = floor<seconds>(now);
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&t, &local);
  const uint64_t second_of_day =
      static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  const auto us = static_cast<uint64_t>(duration_cast<microseconds>(now - whole).count());
  return second_of_day * kTimerHz + us * kTimerHz / 1000000;
}

// A closed terminal (SIGHUP) ends the program as SIGTERM does: SDL turns that into a close.
// A hang-up already ignored (nohup) stays ignored.
void OnHangUp(int) { std::raise(SIGTERM); }

void HangUpLikeTerm() {
  struct sigaction hup {};
  if (sigaction(SIGHUP, nullptr, &hup) != 0 || hup.sa_handler == SIG_IGN) return;
  struct sigaction like_term {};
  like_term.sa_handler = &OnHangUp;
  sigemptyset(&like_term.sa_mask);
  sigaction(SIGHUP, &like_term, nullptr);
}

}  // namespace

struct SdlMachine::Impl {
  SdlPresenter screen;
  FullScreen full_screen;
  MachineClock clock;
  // The player runs on the clock whether or not a device renders it.
  SdlSound sound;

  KeyInput keys;  // the keyboard's, the gamepads' and the remote's phones'
  SdlKeyboard keyboard{keys};
  SdlGamepads gamepads{keys};
  SdlOutsideKeys outside{keys, clock};  // keys from other threads
  std::function<void(const Announcement&)> announcement_listener;
  bool has_overlay = false;
  bool quit = false;
  uint64_t last_pump_cycles = 0;
  uint64_t keys_taken = 0;  // by the program, for the shown log

  ~Impl() { Close(); }

  bool closed = false;
  bool sound_stopped = true;

  bool Close() {
    if (closed) return sound_stopped;
    closed = true;
    sound.Stop();
    gamepads.Close();
    screen.Close();
    X11SettleAfterClose();
    // A sound device still opening or closing (a stalled sound server) is left to the end of
    // the process, and SDL's sound with it.
    sound_stopped = sound.Finish(kExitWaitForSound);
    if (X11WindowGone()) {
      // Closing SDL's video would put Xlib's own error handler back before the server's
      // answers about the window that is gone arrive: it is left to the end of the process.
      if (sound_stopped) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (sound_stopped) {
      SDL_Quit();
    } else {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    return sound_stopped;
  }

  uint64_t Now() const { return clock.Now(); }

  void ToggleFullScreen() {
    full_screen.Toggle(screen.Window());
    screen.Redraw();
  }

  void OnKeyDown(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& key = e.keysym;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    // The window's own keys: never seen by the program, and not repeated when held.
    if ((enter && (key.mod & KMOD_ALT)) || key.scancode == SDL_SCANCODE_F11) {
      if (!e.repeat) ToggleFullScreen();
      return;
    }
    if (key.scancode == SDL_SCANCODE_F2 && has_overlay) {
      if (e.repeat == 0) screen.ToggleOverlay();
      return;
    }
    if (key.scancode == SDL_SCANCODE_F8 && (key.mod & KMOD_CTRL)) {
      if (!e.repeat) sound.ToggleMute();
      return;
    }
    keyboard.KeyDown(e);
  }

  // What the window system says about the window, the renderer and the sound device.
  void OnWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        quit = true;
        break;
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      case SDL_WINDOWEVENT_MOVED:
        screen.DisplayChanged();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        screen.Redraw();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        screen.LogFocus();  // from now on the keyboard's keys come to the program
        break;
      default:
        break;
    }
  }

  void TakeOutsideKeys() {
    const SdlOutsideKeys::CardNews card = outside.TakeIn();
    // Outside the lock: the card asks its source what it says now.
    if (card.changed) screen.OverlayChanged();
    if (card.show) screen.ShowOverlay();
  }

  // Returns true when the event is one the program's wait should end for: a key taken, or
  // the window closed.
  bool Handle(const SDL_Event& e) {
    if (outside.IsWakeUp(e)) TakeOutsideKeys();
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        OnWindowEvent(e.window);
        break;
      case SDL_RENDER_DEVICE_RESET:
        screen.DeviceReset();
        break;
      case SDL_RENDER_TARGETS_RESET:
        screen.TargetsReset();
        break;
      case SDL_AUDIODEVICEREMOVED:
        // A headset unplugged: the tune goes on by the clock, and the next note tries the
        // device that is there now.
        if (e.adevice.iscapture == 0) sound.DeviceRemoved(e.adevice.which);
        break;
      case SDL_KEYDOWN:
        OnKeyDown(e.key);
        break;
      case SDL_KEYUP:
        keyboard.KeyUp(e.key);
        screen.LogKeyUp(keys_taken);
        break;
      case SDL_TEXTINPUT:
        keyboard.Typed(e.text);
        break;
      case SDL_SYSWMEVENT:
        // The window destroyed by another program: the end of a close.
        if (X11WindowGone(e.syswm.msg)) quit = true;
        break;
      default:
        gamepads.Handle(e, Now());
        break;
    }
    return quit || keys.HasKey();
  }

  // Takes in every waiting event; true when one of them should end a wait.
  bool Pump() {
    last_pump_cycles = Now();
    SDL_PumpEvents();
    TakeOutsideKeys();  // also those whose wake-up event found SDL's queue full
    bool news = TakeEvents();
    // After the events, so that a controller just plugged in is open when it is read.
    if (gamepads.ReadIfDue(last_pump_cycles)) news = TakeEvents() || news;
    gamepads.Repeat(Now());
    outside.Repeat();
    return news || keys.HasKey();
  }

  bool TakeEvents() {
    bool news = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      news = Handle(e) || news;
    }
    return news;
  }

  void ThrowIfQuit() const {
    if (quit || X11WindowGone()) throw QuitRequest{};
  }

  void Wait(uint64_t wake_cycles, bool to_tick);
};

SdlMachine::SdlMachine() : impl_(std::make_unique<Impl>()) {}
SdlMachine::~SdlMachine() = default;

bool SdlMachine::Close() { return impl_->Close(); }

std::unique_ptr<SdlMachine> SdlMachine::Open(std::string* error, const SdlSettings& settings) {
#ifdef SDL_HINT_APP_NAME
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
#endif
  std::string why;
  CatchX11Errors();
  if (!StartSdlVideo(&why)) {
    *error = "no display: cannot open a window (set DISPLAY or run under a desktop): " + why;
    SDL_Quit();
    return nullptr;
  }
  HangUpLikeTerm();
  std::unique_ptr<SdlMachine> machine(new SdlMachine());
  Impl& m = *machine->impl_;
  if (!m.screen.Open(kTitle, error)) return nullptr;
  m.outside.Start();
  WatchX11Window(m.screen.Window());
  SDL_StartTextInput();
  m.gamepads.Start();
  m.screen.PresentBlack();

  // The program's time starts now, with the window ready to draw and the sound on its way.
  m.clock.origin = std::chrono::steady_clock::now();
  m.clock.start_cycles = LocalCyclesSinceMidnight();
  m.screen.Start(m.clock);
  m.sound.Start(m.clock);
  if (settings.muted) m.sound.ToggleMute();
  SDL_ShowWindow(m.screen.Window());
  if (settings.full_screen) m.ToggleFullScreen();
  return machine;
}

uint64_t SdlMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> SdlMachine::TakeKey(size_t program_waiting) {
  Impl& m = *impl_;
  if (!m.keys.HasKey() && m.Now() - m.last_pump_cycles >= kPumpEveryCycles) m.Pump();
  m.ThrowIfQuit();
  m.sound.Tend();
  m.screen.PresentIfDue();
  std::optional<std::string> key = m.keys.Take(program_waiting);
  if (key) ++m.keys_taken;
  return key;
}

void SdlMachine::IdleToNextTick(uint64_t wake_cycles) { impl_->Wait(wake_cycles, true); }

void SdlMachine::IdleToMoment(uint64_t wake_cycles) { impl_->Wait(wake_cycles, false); }

// Sleeps to the moment, the next clock tick when `to_tick`, or the next key press, taking in
// window events as they come and presenting pictures when due.
void SdlMachine::Impl::Wait(uint64_t wake_cycles, bool to_tick) {
  screen.LogFirstWait();
  // The wait below takes in what comes; only events older than the last look need taking now.
  bool news = Now() - last_pump_cycles >= kPumpEveryCycles && Pump();
  ThrowIfQuit();
  uint64_t now = Now();
  const uint64_t until = to_tick ? std::min(NextClockTickCycles(now), wake_cycles) : wake_cycles;
  // A wait for a key alone is told to the shown log once its picture is on the window.
  bool key_wait_told = to_tick || wake_cycles != UINT64_MAX;
  while (!news && !keys.HasKey() && now < until) {
    screen.PresentIfDue();
    if (!key_wait_told) key_wait_told = screen.LogKeyWait(keys_taken);
    if (now >= std::min(gamepads.NextLook(), outside.NextRepeat())) {
      // The gamepads are read, or a held direction repeats.
      news = Pump();
      ThrowIfQuit();
      now = Now();
      continue;
    }
    const uint64_t deadline =
        std::min({screen.Deadline(until), sound.Tend(), gamepads.NextLook(), outside.NextRepeat()});
    if (deadline > now) {
      // Whole milliseconds, rounded up, so the wait does not end just short of its moment.
      const uint64_t ms = ((deadline - now) * 1000 + kTimerHz - 1) / kTimerHz;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(ms, 1000)))) {
        news = Handle(e);
        news = Pump() || news;
        ThrowIfQuit();
      }
    }
    now = Now();
  }
  sound.Tend();
  screen.PresentIfDue();
}

void SdlMachine::Show(const ShownPicture& picture) { impl_->screen.Show(picture); }

void SdlMachine::AttachPlayer(NotePlayer* player) { impl_->sound.Attach(player); }

void SdlMachine::WakePlayer() { impl_->sound.Wake(); }

void SdlMachine::LockAudio() { impl_->sound.Lock(); }

void SdlMachine::UnlockAudio() { impl_->sound.Unlock(); }

void SdlMachine::SetLastWords(std::function<void()> last_words) {
  SetLastWordsBeforeDisplayGone(std::move(last_words));
}

void SdlMachine::PressKeyFromOutside(std::string key_text) {
  impl_->outside.Press(std::move(key_text));
}

void SdlMachine::OverlayChanged(bool show) { impl_->outside.CardChanged(show); }

void SdlMachine::HoldKeyFromOutside(uint64_t holder, std::string key_text, bool held) {
  impl_->outside.Hold(holder, std::move(key_text), held);
}

void SdlMachine::Announce(const Announcement& announcement) {
  if (impl_->announcement_listener) impl_->announcement_listener(announcement);
}

void SdlMachine::ListenToAnnouncements(std::function<void(const Announcement&)> listener) {
  impl_->announcement_listener = std::move(listener);
}

void SdlMachine::SetOverlay(std::shared_ptr<OverlayCard> card) {
  impl_->has_overlay = true;
  impl_->screen.SetOverlay(std::move(card));
}

void SdlMachine::ReportFatal(std::string_view message) {
  Impl& m = *impl_;
  if (!m.screen.Window()) return;
  // A box behind a full-screen window would leave the user looking at a frozen picture.
  if (m.full_screen.On()) m.ToggleFullScreen();
  const std::string text(message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text.c_str(), m.screen.Window());
}

}  // namespace quafflin
