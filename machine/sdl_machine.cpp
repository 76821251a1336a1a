#include "machine/sdl_machine.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/pulse_output.h"
#include "machine/note_player_clock.h"
#include "machine/sdl_gamepad.h"
#include "machine/sdl_keys.h"
#include "machine/synth.h"

namespace quafflin {
namespace {

constexpr char kTitle[] = "QUAFFLIN";
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
// Frames a callback renders, and so the sound's latency behind the clock: 10 ms, exactly, so
// that a device that paces itself by whole milliseconds keeps the sound's own time.
constexpr int kAudioFrames = 480;
// A sound server wakes its client a few times for each callback, which is most of what a
// program playing a tune costs while it waits; with it the callbacks are 85 ms.
constexpr int kSoundServerFrames = 4096;
// SDL's disk driver records for tests and is heard by nobody: 100 ms a callback, exactly.
constexpr int kDiskFrames = 4800;
// Straight to a sound server: 133 ms queued, asked for a quarter at a time. The server then
// keeps a quarter in its own buffer and wakes the program for its sound 30 times a second
// while a tune plays (with less asked at a time it wakes it for the sink as well).
constexpr int kServerBufferFrames = 6400;
constexpr int kServerRequestFrames = 1600;
// Events are taken in at most this often by the polls of a busy loop (each look costs the
// window system a few calls); a wait takes them in as they come.
constexpr uint64_t kPumpEveryCycles = kTimerHz / 1000;
// After this much silence the sound device is closed, so that an idle program wakes no sound
// server; the next note opens it again.
constexpr uint64_t kQuietBeforeClosing = kTimerHz;
// How long the exit waits for a sound device to close before leaving it behind.
constexpr auto kExitWaitForSound = std::chrono::milliseconds(20);
constexpr int kFallbackRefreshHz = 60;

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

// A Wayland connection needs a socket it can find; trying without one only makes the
// client library complain on standard error.
bool WaylandReachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return std::getenv("WAYLAND_SOCKET") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr ||
         (display != nullptr && display[0] == '/');
}

// Starts SDL's video on a real display. Left to itself SDL falls back to drivers that show
// nothing (an invisible window would leave the program waiting for keys no one can press),
// so those are used only when asked for by name in SDL_VIDEODRIVER.
bool InitVideo(std::string* why) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && asked[0] != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    *why = SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !WaylandReachable()) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (!why->empty()) *why += "; ";
    *why += SDL_GetError();
  }
  if (why->empty()) *why = "no video driver to try";
  return false;
}

// Without a sound card the ALSA library reports each device it fails to open on standard
// error; the program runs on silently instead, so those reports are left unsaid. The library
// is the one SDL loads itself, so the handler set here is the one it uses.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(&QuietAlsa);
  // Kept loaded for the whole run, so the handler stays in place.
}

// The program's clock: timer-input cycles from a monotonic clock, starting at the local time
// of day.
struct MachineClock {
  std::chrono::steady_clock::time_point origin;
  uint64_t start_cycles = 0;

  uint64_t Now() const {
    const auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now() - origin)
                                              .count());
    // Split so that the product cannot overflow however long the run.
    return start_cycles + ns / 1000000000 * kTimerHz + ns % 1000000000 * kTimerHz / 1000000000;
  }
};

// What the program's thread and the audio callback share: the note player on the clock and
// the speaker's changes not yet heard. Every member is used with `mutex` held, which neither
// side holds for longer than a few list operations.
struct SoundDevice;

struct SoundState {
  explicit SoundState(MachineClock c) : clock(c) {}

  const MachineClock clock;
  std::mutex mutex;
  NotePlayerClock player;
  std::deque<SpeakerChange> timeline;  // changes for the device still to render
  bool device_listens = false;         // while no device renders, changes are not kept
  uint64_t silent_since = 0;           // the cycle the speaker fell silent; UINT64_MAX while sounding
  std::shared_ptr<SoundDevice> device;  // the device rendering now, if any
  bool opening = false;                 // a device is being opened
  bool usable = true;                   // false once no device could be had
  // Whether the device may close in silence. SDL's disk driver records to a file that each
  // opening starts anew, and wakes no sound server, so it stays open.
  bool may_rest = true;
  // Sound goes straight to the user's sound server, not through SDL's sound.
  bool to_server = false;
  bool muted = false;

  // Brings the player up to `now`: whoever looks at it first calls this.
  void CatchUp(uint64_t now) {
    player.AdvanceTo(
        now,
        [this](uint64_t at, uint32_t hz) {
          silent_since = hz == 0 ? at : UINT64_MAX;
          if (!device_listens) return;
          timeline.push_back({at, hz});
          // A device that has stopped asking for sound for a long while: what it missed is
          // folded into the speaker's state as it stands, so the list stays small.
          constexpr size_t kMaxChanges = 4096;
          if (timeline.size() > kMaxChanges) {
            const SpeakerChange last = timeline[kMaxChanges / 2 - 1];
            timeline.erase(timeline.begin(), timeline.begin() + kMaxChanges / 2);
            timeline.push_front(last);
          }
        },
        [](uint64_t, uint32_t, uint64_t) {});
  }
};

// One open sound device: its callback renders the speaker's changes at a fixed small latency
// behind the clock. The callback only reads the clock and the list of changes; it never
// touches the player's timing, so a late, stalled or missing device changes no wait.
struct SoundDevice {
  explicit SoundDevice(std::shared_ptr<SoundState> s) : state(std::move(s)) {}

  std::shared_ptr<SoundState> state;
  SDL_AudioDeviceID id = 0;            // SDL's device, or 0
  std::unique_ptr<PulseOutput> server;  // or the stream to the sound server
  bool live = true;  // under state->mutex; false once the device is being closed
  SpeakerSynth synth;
  uint64_t latency_cycles = 0;
  uint64_t callback_cycles = 0;
  // Frame `anchor_frame` of the synthesis sounds the clock's cycle `anchor_cycle`.
  bool anchored = false;
  int64_t anchor_frame = 0;
  uint64_t anchor_cycle = 0;

  double FrameOf(uint64_t cycle) const {
    const double d = cycle >= anchor_cycle ? static_cast<double>(cycle - anchor_cycle)
                                           : -static_cast<double>(anchor_cycle - cycle);
    return static_cast<double>(anchor_frame) + d * kSampleRate / static_cast<double>(kTimerHz);
  }
  uint64_t CycleOf(int64_t frame) const {
    return anchor_cycle + static_cast<uint64_t>(frame - anchor_frame) * kTimerHz / kSampleRate;
  }
  void Anchor(uint64_t cycle) {
    anchored = true;
    anchor_frame = synth.Frame();
    anchor_cycle = cycle;
  }

  // Where the next frame lands on the clock. While silent the device follows the clock
  // closely (a jump in silence is not heard); while sounding it runs on from frame to frame,
  // so notes keep their length, unless it has fallen far behind (a stall) or got ahead of
  // the present.
  void Place(uint64_t now, const std::deque<SpeakerChange>& timeline) {
    const uint64_t nominal = now > latency_cycles ? now - latency_cycles : 0;
    // A note that began before the device got going is heard from its start.
    const uint64_t wanted = timeline.empty() ? nominal : std::min(nominal, timeline.front().cycle);
    if (!anchored) return Anchor(wanted);
    const uint64_t at = CycleOf(synth.Frame());
    if (!synth.Sounding()) {
      const uint64_t off = at > wanted ? at - wanted : wanted - at;
      if (off > kTimerHz / 1000) Anchor(wanted);
    } else if (at + 4 * callback_cycles < nominal || at > now) {
      Anchor(nominal);
    }
  }

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SoundDevice*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / static_cast<int>(sizeof(int16_t));
    constexpr size_t kMaxChanges = 256;
    FrameChange changes[kMaxChanges];
    size_t count = 0;
    {
      SoundState& s = *self->state;
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!self->live) {
        std::memset(stream, 0, static_cast<size_t>(len));
        return;
      }
      const uint64_t now = s.clock.Now();
      s.CatchUp(now);
      self->Place(now, s.timeline);
      const double last_frame = static_cast<double>(self->synth.Frame() + frames - 1);
      while (!s.timeline.empty() && count < kMaxChanges) {
        const double at = self->FrameOf(s.timeline.front().cycle);
        if (at > last_frame) break;
        changes[count++] = {at, s.timeline.front().hz};
        s.timeline.pop_front();
      }
    }
    self->synth.Render({changes, count}, out, frames);
  }
};

// The window system's own view of the window, where SDL's may be out of date.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// Whether a window manager runs on the X display: without one nobody acts on a request for
// full screen, and the window keeps its size while SDL takes it for the screen's.
bool X11HasWindowManager(const X11Window& x) {
  const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(x.display, DefaultRootWindow(x.display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &items, &left, &data);
  const bool found = got == Success && type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Runs the calls into SDL's sound one after another on a thread of its own.
class SoundWorker {
 public:
  SoundWorker() : thread_([this] { Run(); }) {}

  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Lets the worker finish what it was given; true when it has within `wait`. Otherwise the
  // thread runs on until the process ends, and the worker must be left in place for it.
  bool Finish(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    wake_.notify_one();
    if (!done_.wait_for(lock, wait, [this] { return finished_; })) return false;
    lock.unlock();
    thread_.join();
    return true;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) break;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    finished_ = true;
    done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

struct SdlMachine::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool render_targets = false;
  int max_texture_side = 0;
  SDL_Texture* page_texture = nullptr;  // the page in palette colours, at its own size
  int page_texture_w = 0, page_texture_h = 0;
  SDL_Texture* scaled = nullptr;  // the whole-number enlargement that the last step shrinks
  int scaled_w = 0, scaled_h = 0;
  bool scaled_stale = true;
  bool full_screen = false;
  // Without a window manager full screen is the window itself moved over the whole screen;
  // this is where it was before.
  bool own_full_screen = false;
  SDL_Rect windowed{};

  MachineClock clock;

  KeyInput keys;  // the keyboard's and the gamepads'
  SdlKeyboard keyboard{keys};
  SdlGamepads gamepads{keys};
  bool quit = false;
  uint64_t last_pump_cycles = 0;

  // The picture as last shown by the program, copied, so that it can be presented later at
  // the next refresh whatever the program has done to its pages by then.
  bool have_picture = false;
  uint64_t picture_version = 0;
  std::vector<uint8_t> picture;
  int picture_w = 0, picture_h = 0;
  std::array<uint32_t, 16> rgb{};
  bool texture_stale = true;
  bool present_pending = true;
  uint64_t next_present_cycles = 0;
  uint64_t refresh_cycles = kTimerHz / kFallbackRefreshHz;
  // For developers: each new picture the window shows, with the time it was shown.
  FILE* shown_log = nullptr;
  uint64_t shown_hash = 0;
  bool first_wait_logged = false;

  // Sound. The player runs on the clock whether or not a device renders it.
  std::shared_ptr<SoundState> sound;
  std::unique_ptr<SoundWorker> worker;

  ~Impl() { Close(); }

  bool closed = false;
  bool sound_stopped = true;

  bool Close() {
    if (closed) return sound_stopped;
    closed = true;
    if (sound) {
      std::lock_guard<std::mutex> lock(sound->mutex);
      sound->usable = false;
      RestDeviceLocked();
    }
    if (scaled) SDL_DestroyTexture(scaled);
    if (page_texture) SDL_DestroyTexture(page_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    scaled = page_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (shown_log != nullptr) std::fclose(shown_log);
    shown_log = nullptr;
    gamepads.Close();
    // A sound device still opening or closing (a stalled sound server) is left to the end of
    // the process, and SDL's sound with it.
    sound_stopped = !worker || worker->Finish(kExitWaitForSound);
    if (sound_stopped) {
      SDL_Quit();
    } else {
      (void)worker.release();  // its thread still uses it
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    return sound_stopped;
  }

  uint64_t Now() const { return clock.Now(); }

  // --- sound ---------------------------------------------------------------------------------
  // Every call into SDL's sound is made by the worker, so that a device that blocks in opening
  // or closing holds up nothing else.

  // Asks for a device; the note that asks is heard whole once it comes.
  void OpenDeviceLocked() {
    if (sound->device || sound->opening || !sound->usable) return;
    sound->opening = true;
    sound->device_listens = true;
    sound->timeline.clear();
    worker->Post([state = sound] { OpenDeviceNow(state); });
  }

  static void OpenDeviceNow(const std::shared_ptr<SoundState>& state) {
    bool to_server = false;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      to_server = state->to_server;
    }
    if (to_server && OpenServerStreamNow(state)) return;
    if (to_server) {
      // The server has gone: SDL's sound from now on, whatever it finds.
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->to_server = false;
      }
      if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::lock_guard<std::mutex> lock(state->mutex);
        GiveUpSoundLocked(*state);
        return;
      }
    }
    auto opened = std::make_shared<SoundDevice>(state);
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string name = driver != nullptr ? driver : "";
    want.samples = name == "disk"                             ? kDiskFrames
                   : name == "pulseaudio" || name == "pipewire" ? kSoundServerFrames
                                                              : kAudioFrames;
    want.callback = &SoundDevice::Callback;
    want.userdata = opened.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->opening = false;
      if (id == 0 || !state->usable) {
        state->usable = id != 0 && state->usable;
        state->device_listens = false;
        state->timeline.clear();
        opened->live = false;
      } else {
        opened->id = id;
        StartRenderingLocked(*state, opened, have.samples > 0 ? have.samples : want.samples);
      }
    }
    if (id == 0) return;
    if (opened->live) {
      SDL_PauseAudioDevice(id, 0);
    } else {
      SDL_CloseAudioDevice(id);
    }
  }

  // An opened device becomes the one rendering, `frames` a callback behind the clock.
  static void StartRenderingLocked(SoundState& state, const std::shared_ptr<SoundDevice>& opened,
                                   int frames) {
    opened->callback_cycles = static_cast<uint64_t>(frames) * kTimerHz / kSampleRate;
    opened->latency_cycles = opened->callback_cycles + kTimerHz / 500;  // and 2 ms to spare
    opened->synth.SetMuted(state.muted);
    state.device = opened;
  }

  static void GiveUpSoundLocked(SoundState& state) {
    state.opening = false;
    state.usable = false;
    state.device_listens = false;
    state.timeline.clear();
  }

  // A stream to the sound server, when one answers; false otherwise.
  static bool OpenServerStreamNow(const std::shared_ptr<SoundState>& state) {
    auto opened = std::make_shared<SoundDevice>(state);
    std::string why;
    std::unique_ptr<PulseOutput> stream =
        PulseOutput::Open(kSampleRate, kServerRequestFrames, kServerBufferFrames,
                          &SoundDevice::Callback, opened.get(), &why);
    if (!stream) return false;
    std::unique_ptr<PulseOutput> unused;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->opening = false;
      if (!state->usable) {
        opened->live = false;
        unused = std::move(stream);
      } else {
        opened->server = std::move(stream);
        StartRenderingLocked(*state, opened, kServerRequestFrames);
      }
    }
    return true;  // `unused`, if any, ends here, off the lock
  }

  // Stops the device from rendering at once; the worker closes it. Called with the lock held.
  void RestDeviceLocked() {
    if (!sound->device) return;
    std::shared_ptr<SoundDevice> closed = std::move(sound->device);
    sound->device.reset();
    closed->live = false;
    sound->device_listens = false;
    sound->timeline.clear();
    // The job holds the device until its close returns: until then the callback may run.
    worker->Post([closed] {
      if (closed->server) {
        closed->server.reset();
      } else {
        SDL_CloseAudioDevice(closed->id);
      }
    });
  }

  // Closes the device after a stretch of silence, so an idle program wakes no sound server.
  // Gives the cycle at which the device will be due to rest, if it stays quiet until then
  // (UINT64_MAX when it is not open or not silent): a long wait wakes for it.
  uint64_t RestDeviceWhenQuiet() {
    std::lock_guard<std::mutex> lock(sound->mutex);
    if (!sound->device || !sound->may_rest) return UINT64_MAX;
    const uint64_t now = Now();
    sound->CatchUp(now);
    if (sound->player.Ticking() || !sound->timeline.empty() || sound->silent_since == UINT64_MAX) {
      return UINT64_MAX;
    }
    const uint64_t due = sound->silent_since + kQuietBeforeClosing;
    if (now < due) return due;
    RestDeviceLocked();
    return UINT64_MAX;
  }

  void StartSound() {
    sound = std::make_shared<SoundState>(clock);
    worker = std::make_unique<SoundWorker>();
    {
      std::lock_guard<std::mutex> lock(sound->mutex);
      sound->opening = true;
      sound->device_listens = true;
    }
    worker->Post([state = sound] {
      // A sound server, unless the user names another of SDL's drivers.
      const char* chosen = std::getenv("SDL_AUDIODRIVER");
      if (chosen == nullptr || *chosen == '\0' || SDL_strcasecmp(chosen, "pulseaudio") == 0) {
        {
          std::lock_guard<std::mutex> lock(state->mutex);
          state->to_server = true;
        }
        if (OpenServerStreamNow(state)) return;
        std::lock_guard<std::mutex> lock(state->mutex);
        state->to_server = false;
      }
      SilenceAlsa();
      bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      // The dummy driver plays nothing and only costs a thread.
      const char* driver = ok ? SDL_GetCurrentAudioDriver() : nullptr;
      ok = ok && driver != nullptr && std::strcmp(driver, "dummy") != 0;
      if (ok) {
        {
          std::lock_guard<std::mutex> lock(state->mutex);
          state->may_rest = std::strcmp(driver, "disk") != 0;
        }
        return OpenDeviceNow(state);
      }
      std::lock_guard<std::mutex> lock(state->mutex);
      GiveUpSoundLocked(*state);
    });
  }

  void ReadRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    int hz = kFallbackRefreshHz;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      hz = mode.refresh_rate;
    }
    refresh_cycles = kTimerHz / static_cast<uint64_t>(hz);
  }

  void DropTextures() {
    if (scaled) SDL_DestroyTexture(scaled);
    if (page_texture) SDL_DestroyTexture(page_texture);
    scaled = page_texture = nullptr;
    scaled_w = scaled_h = page_texture_w = page_texture_h = 0;
    texture_stale = true;
  }

  bool EnsurePageTexture() {
    if (page_texture && page_texture_w == picture_w && page_texture_h == picture_h) return true;
    if (page_texture) SDL_DestroyTexture(page_texture);
    page_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, picture_w, picture_h);
    if (!page_texture) return false;
    SDL_SetTextureScaleMode(page_texture, SDL_ScaleModeNearest);
    page_texture_w = picture_w;
    page_texture_h = picture_h;
    texture_stale = true;
    return true;
  }

  SDL_Texture* EnsureScaled(int w, int h) {
    if (!render_targets) return nullptr;
    if (scaled && scaled_w == w && scaled_h == h) return scaled;
    if (scaled) SDL_DestroyTexture(scaled);
    scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    scaled_w = scaled ? w : 0;
    scaled_h = scaled ? h : 0;
    scaled_stale = true;
    if (scaled) SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
    return scaled;
  }

  void UploadPicture() {
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(page_texture, nullptr, &texels, &pitch) != 0) return;
    PageToArgb(picture.data(), picture_w, picture_h, rgb, static_cast<uint32_t*>(texels),
               static_cast<size_t>(pitch));
    SDL_UnlockTexture(page_texture);
    texture_stale = false;
    scaled_stale = true;
  }

  void Present(uint64_t now) {
    present_pending = false;
    next_present_cycles = now + refresh_cycles;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return;
    SDL_Texture* source = nullptr;
    SDL_Rect dest{};
    if (picture_w > 0 && EnsurePageTexture()) {
      if (texture_stale) UploadPicture();
      const PagePlacement p = PlacePage(out_w, out_h, picture_w, picture_h, max_texture_side);
      dest = {p.x, p.y, p.width, p.height};
      source = page_texture;
      // First the whole-number nearest-neighbour enlargement into its own target ...
      if (p.width > 0) {
        SDL_Texture* big = EnsureScaled(picture_w * p.prescale_x, picture_h * p.prescale_y);
        if (big && !scaled_stale) {
          source = big;
        } else if (big && SDL_SetRenderTarget(renderer, big) == 0) {
          SDL_RenderCopy(renderer, page_texture, nullptr, nullptr);
          scaled_stale = false;
          source = big;
        }
      }
    }
    // ... then the one linear step onto the letterboxed window.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (source && dest.w > 0) SDL_RenderCopy(renderer, source, nullptr, &dest);
    SDL_RenderPresent(renderer);
    if (shown_log != nullptr) LogShown(now);
  }

  void PresentIfDue() {
    if (!present_pending) return;
    const uint64_t now = Now();
    if (now >= next_present_cycles) Present(now);
  }

  void TakePicture(const ShownPicture& shown) {
    have_picture = true;
    picture_version = shown.version;
    rgb = shown.rgb;
    if (shown.pixels && shown.width > 0 && shown.height > 0) {
      picture.assign(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height);
      picture_w = shown.width;
      picture_h = shown.height;
    } else {
      picture.clear();
      picture_w = picture_h = 0;  // text mode: nothing but black
    }
    texture_stale = true;
    present_pending = true;
  }


  void LogShown(uint64_t now) {
    // FNV-1a over the colour numbers and the palette: the same picture gives the same number.
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
    for (uint8_t p : picture) mix(p);
    for (uint32_t c : rgb) mix(c);
    if (h == shown_hash) return;
    shown_hash = h;
    std::fprintf(shown_log, "%.4f %016llx\n",
                 static_cast<double>(now - clock.start_cycles) / static_cast<double>(kTimerHz),
                 static_cast<unsigned long long>(h));
    std::fflush(shown_log);
  }

  void ToggleFullScreen() {
    full_screen = !full_screen;
    const X11Window x = X11Of(window);
    if (x.display != nullptr && !X11HasWindowManager(x)) {
      // Nobody would act on the request: the window itself covers the screen, and SDL learns
      // its real size from the window system, as after any resize.
      if (full_screen) {
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_Rect screen{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &screen) == 0) {
          SDL_SetWindowBordered(window, SDL_FALSE);
          SDL_SetWindowPosition(window, screen.x, screen.y);
          SDL_SetWindowSize(window, screen.w, screen.h);
          own_full_screen = true;
        }
      } else if (own_full_screen) {
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        SDL_SetWindowBordered(window, SDL_TRUE);
        own_full_screen = false;
      }
    } else {
      SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    present_pending = true;
  }

  void ToggleMute() {
    std::lock_guard<std::mutex> lock(sound->mutex);
    sound->muted = !sound->muted;
    if (sound->device) sound->device->synth.SetMuted(sound->muted);
  }

  void OnKeyDown(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& key = e.keysym;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    // The window's own keys: never seen by the program, and not repeated when held.
    if ((enter && (key.mod & KMOD_ALT)) || key.scancode == SDL_SCANCODE_F11) {
      if (!e.repeat) ToggleFullScreen();
      return;
    }
    if (key.scancode == SDL_SCANCODE_F8 && (key.mod & KMOD_CTRL)) {
      if (!e.repeat) ToggleMute();
      return;
    }
    keyboard.KeyDown(e);
  }

  // Returns true when the event is one the program's wait should end for.
  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            quit = true;
            return true;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          case SDL_WINDOWEVENT_MOVED:
            ReadRefreshRate();
            present_pending = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            present_pending = true;
            break;
          default:
            break;
        }
        return false;
      case SDL_RENDER_DEVICE_RESET:
        DropTextures();
        present_pending = true;
        return false;
      case SDL_RENDER_TARGETS_RESET:
        scaled_stale = true;
        present_pending = true;
        return false;
      case SDL_AUDIODEVICEREMOVED:
        // A headset unplugged: the tune goes on by the clock, and the next note tries the
        // device that is there now.
        if (e.adevice.iscapture == 0) {
          std::lock_guard<std::mutex> lock(sound->mutex);
          if (sound->device && sound->device->id != 0 && e.adevice.which == sound->device->id) {
            RestDeviceLocked();
          }
        }
        return false;
      case SDL_KEYDOWN:
        OnKeyDown(e.key);
        return keys.HasKey();
      case SDL_KEYUP:
        keyboard.KeyUp(e.key);
        return false;
      case SDL_TEXTINPUT:
        keyboard.Typed(e.text);
        return keys.HasKey();
      default:
        return gamepads.Handle(e, Now()) && keys.HasKey();
    }
  }

  // Takes in every waiting event; true when one of them should end a wait.
  bool Pump() {
    last_pump_cycles = Now();
    SDL_PumpEvents();
    bool news = TakeEvents();
    // After the events, so that a controller just plugged in is open when it is read.
    if (gamepads.ReadIfDue(last_pump_cycles)) news = TakeEvents() || news;
    gamepads.Repeat(Now());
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
    if (quit) throw QuitRequest{};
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
  if (!InitVideo(&why)) {
    *error = "no display: cannot open a window (set DISPLAY or run under a desktop): " + why;
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlMachine> machine(new SdlMachine());
  Impl& m = *machine->impl_;

  int width = kDefaultWidth;
  int height = kDefaultHeight;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (usable.w < width || usable.h < height)) {
    width = std::min(usable.w, usable.h * 4 / 3);
    height = width * 3 / 4;
  }
  // The renderer is chosen first and the window made for it: a renderer that needs OpenGL
  // would otherwise destroy a plain window and make it again. The window is shown once it
  // can draw.
  const Uint32 base_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  int driver = -1;
  Uint32 window_flags = 0;
  for (int i = 0; i < SDL_GetNumRenderDrivers() && driver < 0; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) continue;
    const std::string name = info.name;
    if (name == "opengl" || name == "opengles2" || name == "opengles") {
      window_flags = SDL_WINDOW_OPENGL;
    }
    driver = i;
  }
  m.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, base_flags | window_flags);
  if (m.window && driver >= 0) {
    m.renderer = SDL_CreateRenderer(m.window, driver, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!m.window && window_flags != 0) {
    m.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, base_flags);
  }
  if (!m.window) {
    *error = std::string("no display: cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
  if (!m.renderer) {
    *error = std::string("no display: cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(m.renderer, &info) == 0) {
    m.render_targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    if (info.max_texture_width > 0 && info.max_texture_height > 0) {
      m.max_texture_side = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  m.ReadRefreshRate();
  SDL_StartTextInput();
  m.gamepads.Start();
  m.Present(0);  // black until the program shows its first page

  // The program's time starts now, with the window ready to draw and the sound on its way.
  m.clock.origin = std::chrono::steady_clock::now();
  m.clock.start_cycles = LocalCyclesSinceMidnight();
  m.next_present_cycles = 0;
  if (const char* log = std::getenv("QUAFFLIN_SHOWN_LOG"); log != nullptr && log[0] != '\0') {
    m.shown_log = std::fopen(log, "w");
    // How far into a clock tick the run starts: every wait ends on a tick.
    if (m.shown_log != nullptr) {
      std::fprintf(m.shown_log, "# tick-phase %.6f start-tick %llu\n",
                   static_cast<double>(m.clock.start_cycles % kCyclesPerClockTick) / kTimerHz,
                   static_cast<unsigned long long>(ClockTickOf(m.clock.start_cycles)));
    }
  }
  m.StartSound();
  if (settings.muted) m.ToggleMute();
  SDL_ShowWindow(m.window);
  if (settings.full_screen) m.ToggleFullScreen();
  return machine;
}

uint64_t SdlMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> SdlMachine::TakeKey(size_t program_waiting) {
  Impl& m = *impl_;
  if (!m.keys.HasKey() && m.Now() - m.last_pump_cycles >= kPumpEveryCycles) m.Pump();
  m.ThrowIfQuit();
  m.RestDeviceWhenQuiet();
  m.PresentIfDue();
  return m.keys.Take(program_waiting);
}

void SdlMachine::IdleToNextTick(uint64_t wake_cycles) { impl_->Wait(wake_cycles, true); }

void SdlMachine::IdleToMoment(uint64_t wake_cycles) { impl_->Wait(wake_cycles, false); }

// Sleeps to the moment, the next clock tick when `to_tick`, or the next key press, taking in
// window events as they come and presenting pictures when due.
void SdlMachine::Impl::Wait(uint64_t wake_cycles, bool to_tick) {
  Impl& m = *this;
  if (m.shown_log != nullptr && !m.first_wait_logged) {
    // Drawing takes time here, so the first wait may begin a clock tick after the start.
    m.first_wait_logged = true;
    std::fprintf(m.shown_log, "# first-wait %.6f\n",
                 static_cast<double>(m.Now() - m.clock.start_cycles) / kTimerHz);
  }
  // The wait below takes in what comes; only events older than the last look need taking now.
  bool news = m.Now() - m.last_pump_cycles >= kPumpEveryCycles && m.Pump();
  m.ThrowIfQuit();
  uint64_t now = m.Now();
  const uint64_t until = to_tick ? std::min(NextClockTickCycles(now), wake_cycles) : wake_cycles;
  while (!news && !m.keys.HasKey() && now < until) {
    m.PresentIfDue();
    if (now >= m.gamepads.NextLook()) {
      // The gamepads are read, or a held direction repeats.
      news = m.Pump();
      m.ThrowIfQuit();
      now = m.Now();
      continue;
    }
    uint64_t deadline = m.present_pending ? std::min(until, m.next_present_cycles) : until;
    deadline = std::min(deadline, m.gamepads.NextLook());
    deadline = std::min(deadline, m.RestDeviceWhenQuiet());
    if (deadline > now) {
      // Whole milliseconds, rounded up, so the wait does not end just short of its moment.
      const uint64_t ms = ((deadline - now) * 1000 + kTimerHz - 1) / kTimerHz;
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(ms, 1000)))) {
        news = m.Handle(e);
        news = m.Pump() || news;
        m.ThrowIfQuit();
      }
    }
    now = m.Now();
  }
  m.RestDeviceWhenQuiet();
  m.PresentIfDue();
}

void SdlMachine::Show(const ShownPicture& picture) {
  Impl& m = *impl_;
  if (!m.have_picture || picture.version != m.picture_version) m.TakePicture(picture);
  m.PresentIfDue();
}

void SdlMachine::AttachPlayer(NotePlayer* player) {
  Impl& m = *impl_;
  std::lock_guard<std::mutex> lock(m.sound->mutex);
  m.sound->player.Attach(player);
}

void SdlMachine::WakePlayer() {
  Impl& m = *impl_;
  std::lock_guard<std::mutex> lock(m.sound->mutex);
  m.sound->CatchUp(m.Now());
  m.sound->player.Wake(m.Now());
  // A note is coming: the device that rested in the silence opens again.
  m.OpenDeviceLocked();
}

void SdlMachine::LockAudio() {
  Impl& m = *impl_;
  m.sound->mutex.lock();
  m.sound->CatchUp(m.Now());
}

void SdlMachine::UnlockAudio() { impl_->sound->mutex.unlock(); }

void SdlMachine::ReportFatal(std::string_view message) {
  Impl& m = *impl_;
  if (!m.window) return;
  // A box behind a full-screen window would leave the user looking at a frozen picture.
  if (m.full_screen) m.ToggleFullScreen();
  const std::string text(message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text.c_str(), m.window);
}

}  // namespace quafflin
