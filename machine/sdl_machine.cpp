#include "machine/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/synth.h"

namespace quafflin {
namespace {

constexpr char kTitle[] = "QUAFFLIN";
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr int kAudioFrames = 512;  // about 10.7 ms at 48 kHz
constexpr int kFallbackRefreshHz = 60;

// Code page 437's upper half as Unicode, so a key typed on a layout with accents reaches the
// program as the PC character it shows.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The PC character for a typed code point. One outside the PC's set still counts as a key
// press, so it arrives as '?' rather than not at all.
char Cp437Of(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCp437High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Decodes UTF-8 leniently: a malformed sequence becomes U+FFFD and decoding goes on after it.
std::vector<char32_t> CodePoints(const char* text) {
  std::vector<char32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const unsigned char b = *s;
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    int used = 1;
    for (int i = 1; i <= extra; ++i) {
      if ((s[i] & 0xC0) != 0x80) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (s[i] & 0x3F);
      used = i + 1;
    }
    if (extra < 0) cp = 0xFFFD;
    out.push_back(cp);
    s += used;
  }
  return out;
}

std::string CharKey(char c) { return std::string(1, c); }
std::string ScanKey(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// The key text of a key that types no character (or whose character the text input does not
// deliver), or nothing when the key's character arrives as text input or the key gives none.
std::optional<std::string> KeyTextOf(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;
  const bool num_lock = key.mod & KMOD_NUM;
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return CharKey(13);
    case SDL_SCANCODE_ESCAPE: return CharKey(27);
    case SDL_SCANCODE_BACKSPACE: return CharKey(8);
    case SDL_SCANCODE_TAB: return shift ? ScanKey(15) : CharKey(9);
    case SDL_SCANCODE_UP: return ScanKey(72);
    case SDL_SCANCODE_DOWN: return ScanKey(80);
    case SDL_SCANCODE_LEFT: return ScanKey(75);
    case SDL_SCANCODE_RIGHT: return ScanKey(77);
    case SDL_SCANCODE_HOME: return ScanKey(71);
    case SDL_SCANCODE_END: return ScanKey(79);
    case SDL_SCANCODE_PAGEUP: return ScanKey(73);
    case SDL_SCANCODE_PAGEDOWN: return ScanKey(81);
    case SDL_SCANCODE_INSERT: return ScanKey(82);
    case SDL_SCANCODE_DELETE: return ScanKey(83);
    default: break;
  }
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
    return ScanKey(59 + (key.scancode - SDL_SCANCODE_F1));
  }
  // With Num Lock off the keypad is the PC's cursor block; with it on, its digits arrive as
  // text.
  if (!num_lock) {
    switch (key.scancode) {
      case SDL_SCANCODE_KP_8: return ScanKey(72);
      case SDL_SCANCODE_KP_2: return ScanKey(80);
      case SDL_SCANCODE_KP_4: return ScanKey(75);
      case SDL_SCANCODE_KP_6: return ScanKey(77);
      case SDL_SCANCODE_KP_7: return ScanKey(71);
      case SDL_SCANCODE_KP_1: return ScanKey(79);
      case SDL_SCANCODE_KP_9: return ScanKey(73);
      case SDL_SCANCODE_KP_3: return ScanKey(81);
      case SDL_SCANCODE_KP_0: return ScanKey(82);
      case SDL_SCANCODE_KP_PERIOD: return ScanKey(83);
      case SDL_SCANCODE_KP_5: return ScanKey(76);
      default: break;
    }
  }
  // Ctrl with a letter types no text here; on the PC it is the control code 1..26.
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    return CharKey(static_cast<char>(key.sym - SDLK_a + 1));
  }
  return std::nullopt;
}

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

  std::chrono::steady_clock::time_point clock_origin;
  uint64_t start_cycles = 0;

  std::deque<std::string> keys;
  bool quit = false;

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

  // Sound. With a device the callback ticks the player in audio time; without one the
  // program's thread ticks it from the clock.
  SDL_AudioDeviceID audio = 0;
  SpeakerSynth synth;
  TonePlayer* player = nullptr;
  bool muted = false;
  uint64_t next_player_tick = UINT64_MAX;  // silent only
  // The callback wakes an idle program when the player takes a new entry or runs dry, so a
  // wait for the tune does not last until the next clock tick.
  Uint32 wake_event = static_cast<Uint32>(-1);
  std::atomic<bool> wake_posted{false};
  uint64_t entries_heard = 0;
  bool running_heard = false;

  ~Impl() {
    if (audio) SDL_CloseAudioDevice(audio);
    if (scaled) SDL_DestroyTexture(scaled);
    if (page_texture) SDL_DestroyTexture(page_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  uint64_t Now() const {
    const auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now() - clock_origin)
                                              .count());
    // Split so that the product cannot overflow however long the run.
    return start_cycles + ns / 1000000000 * kTimerHz + ns % 1000000000 * kTimerHz / 1000000000;
  }

  static void AudioCallback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / static_cast<int>(sizeof(int16_t));
    self->synth.Render(self->player, out, frames);
    if (self->player == nullptr) return;
    const uint64_t entries = self->player->EntriesStarted();
    const bool running = self->player->Running();
    if (entries != self->entries_heard || running != self->running_heard) {
      self->entries_heard = entries;
      self->running_heard = running;
      if (!self->wake_posted.exchange(true)) {
        SDL_Event e{};
        e.type = self->wake_event;
        if (SDL_PushEvent(&e) != 1) self->wake_posted = false;
      }
    }
  }

  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    // The dummy driver paces its callback by whole milliseconds, which would shorten every
    // tune; the clock keeps better time.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    wake_event = SDL_RegisterEvents(1);
    if (wake_event == static_cast<Uint32>(-1)) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioFrames;
    want.callback = &Impl::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    SDL_PauseAudioDevice(audio, 0);
  }

  // The sound device went away (a headset unplugged): the tune carries on, silently, by the
  // clock, so that no wait for it hangs.
  void LoseAudio() {
    SDL_CloseAudioDevice(audio);
    audio = 0;
    if (player != nullptr && player->Running()) {
      next_player_tick = (Now() / kCyclesPerPlayerTick + 1) * kCyclesPerPlayerTick;
    }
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

  void ToggleFullScreen() {
    full_screen = !full_screen;
    SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    present_pending = true;
  }

  void ToggleMute() {
    muted = !muted;
    synth.SetMuted(muted);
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
    if (auto text = KeyTextOf(key)) keys.push_back(std::move(*text));
  }

  void OnTextInput(const char* text) {
    for (char32_t cp : CodePoints(text)) {
      if (cp < 0x20 || cp == 0x7F) continue;  // those keys come as key presses
      keys.push_back(CharKey(Cp437Of(cp)));
    }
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
        if (audio != 0 && e.adevice.iscapture == 0 && e.adevice.which == audio) LoseAudio();
        return false;
      case SDL_KEYDOWN: {
        const size_t before = keys.size();
        OnKeyDown(e.key);
        return keys.size() != before;
      }
      case SDL_TEXTINPUT: {
        const size_t before = keys.size();
        OnTextInput(e.text.text);
        return keys.size() != before;
      }
      default:
        if (e.type == wake_event) {
          wake_posted = false;
          return true;
        }
        return false;
    }
  }

  // Takes in every waiting event; true when one of them should end a wait.
  bool Pump() {
    SDL_PumpEvents();
    bool news = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      news = Handle(e) || news;
    }
    return news;
  }

  // Without a sound device the player keeps time by the clock: one tick for every 2048
  // cycles that have passed while it runs.
  void TickSilentPlayer() {
    if (audio || player == nullptr || next_player_tick == UINT64_MAX) return;
    const uint64_t now = Now();
    while (next_player_tick <= now) {
      if (!player->Running()) break;
      player->Tick();
      next_player_tick += kCyclesPerPlayerTick;
    }
    if (!player->Running()) next_player_tick = UINT64_MAX;
  }

  void ThrowIfQuit() const {
    if (quit) throw QuitRequest{};
  }
};

SdlMachine::SdlMachine() : impl_(std::make_unique<Impl>()) {}
SdlMachine::~SdlMachine() = default;

std::unique_ptr<SdlMachine> SdlMachine::Open(std::string* error) {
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
  m.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!m.window) {
    *error = std::string("no display: cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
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
  m.OpenAudio();
  SDL_StartTextInput();

  m.clock_origin = std::chrono::steady_clock::now();
  m.start_cycles = LocalCyclesSinceMidnight();
  m.Present(m.Now());  // black until the program shows its first page
  return machine;
}

uint64_t SdlMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> SdlMachine::TakeKey() {
  Impl& m = *impl_;
  if (m.keys.empty()) m.Pump();
  m.ThrowIfQuit();
  m.TickSilentPlayer();
  m.PresentIfDue();
  if (m.keys.empty()) return std::nullopt;
  std::string key = std::move(m.keys.front());
  m.keys.pop_front();
  return key;
}

void SdlMachine::Idle(uint64_t wake_cycles) {
  Impl& m = *impl_;
  bool news = m.Pump();
  m.ThrowIfQuit();
  m.TickSilentPlayer();
  uint64_t now = m.Now();
  const uint64_t next_tick = NextClockTickCycles(now);
  const uint64_t until = std::min(next_tick, wake_cycles);
  while (!news && m.keys.empty() && now < until) {
    m.PresentIfDue();
    const uint64_t deadline = m.present_pending ? std::min(until, m.next_present_cycles) : until;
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
  m.TickSilentPlayer();
  m.PresentIfDue();
}

void SdlMachine::Show(const ShownPicture& picture) {
  Impl& m = *impl_;
  if (!m.have_picture || picture.version != m.picture_version) m.TakePicture(picture);
  m.PresentIfDue();
}

void SdlMachine::AttachPlayer(TonePlayer* player) {
  Impl& m = *impl_;
  LockAudio();
  m.player = player;
  m.entries_heard = player ? player->EntriesStarted() : 0;
  m.running_heard = false;
  UnlockAudio();
  m.next_player_tick = UINT64_MAX;
}

void SdlMachine::WakePlayer() {
  Impl& m = *impl_;
  // The callback looks at the player at every tick; only the clock needs telling.
  if (m.audio || m.next_player_tick != UINT64_MAX) return;
  m.next_player_tick = (m.Now() / kCyclesPerPlayerTick + 1) * kCyclesPerPlayerTick;
}

void SdlMachine::LockAudio() {
  if (impl_->audio) SDL_LockAudioDevice(impl_->audio);
}

void SdlMachine::UnlockAudio() {
  if (impl_->audio) SDL_UnlockAudioDevice(impl_->audio);
}

void SdlMachine::ReportFatal(std::string_view message) {
  Impl& m = *impl_;
  if (!m.window) return;
  // A box behind a full-screen window would leave the user looking at a frozen picture.
  if (m.full_screen) m.ToggleFullScreen();
  const std::string text(message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text.c_str(), m.window);
}

}  // namespace quafflin
