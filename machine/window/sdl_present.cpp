#include "machine/window/sdl_present.h"

#include <cstdlib>

namespace quafflin {
namespace {

constexpr int kFallbackRefreshHz = 60;

}  // namespace

bool SdlPresenter::Open(const char* title, std::string* error) {
  SDL_Rect usable{};
  const WindowSize size = SDL_GetDisplayUsableBounds(0, &usable) == 0
                              ? DefaultWindowSize(usable.w, usable.h)
                              : DefaultWindowSize(0, 0);
  const Uint32 base_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const char* asked = std::getenv("SDL_RENDER_DRIVER");
  const std::string renderer_name = asked != nullptr ? asked : "";
  bool surface = false;
  if (renderer_name.empty()) {
    // The window's own surface, sent through the window system's shared memory: no graphics
    // library to load and start, and nothing but the changed rows to copy. SDL would
    // otherwise keep the surface in a renderer's texture (SDL_FRAMEBUFFER_ACCELERATION, set
    // by the user, still chooses that).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, base_flags);
    if (!window_) {
      *error = std::string("no display: cannot open a window: ") + SDL_GetError();
      return false;
    }
    surface = SDL_GetWindowSurface(window_) != nullptr;
  }
  if (!surface) {
    // A renderer named by the user (or a window without a surface). The renderer is chosen
    // first and the window made for it: one that needs OpenGL would otherwise destroy a plain
    // window and make it again.
    const bool gl = renderer_name.rfind("opengl", 0) == 0;
    if (!window_) {
      window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, base_flags | (gl ? SDL_WINDOW_OPENGL : 0));
    }
    if (!window_ && gl) {
      window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, base_flags);
    }
    if (!window_) {
      *error = std::string("no display: cannot open a window: ") + SDL_GetError();
      return false;
    }
    if (!renderer_.Open(window_, error)) return false;
  }
  ReadRefreshRate();
  return true;
}

void SdlPresenter::Close() {
  overlay_.DropTexture();
  renderer_.Close();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  log_.Close();
}

void SdlPresenter::Start(const MachineClock& clock) {
  clock_ = clock;
  pacing_.DueNow();
  log_.Start(clock);
}

void SdlPresenter::ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int hz = kFallbackRefreshHz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  refresh_cycles_ = kTimerHz / static_cast<uint64_t>(hz);
}

void SdlPresenter::DisplayChanged() {
  ReadRefreshRate();
  pacing_.Want();
}

void SdlPresenter::DeviceReset() {
  renderer_.DeviceReset();
  overlay_.DropTexture();
  pacing_.Want();
}

void SdlPresenter::TargetsReset() {
  renderer_.TargetsReset();
  pacing_.Want();
}

void SdlPresenter::Present(uint64_t now) {
  pacing_.Presented(now, refresh_cycles_);
  const bool presented = renderer_.IsOpen() ? renderer_.Present(page_, overlay_, &layout_)
                                             : surface_.Present(window_, page_, overlay_, &layout_);
  if (presented) log_.Shown(now, page_);
}

void SdlPresenter::PresentIfDue() {
  if (!pacing_.Pending()) return;
  const uint64_t now = clock_.Now();
  if (pacing_.Due(now)) Present(now);
}

void SdlPresenter::Show(const ShownPicture& shown) {
  if (pacing_.IsNew(shown.version)) {
    pacing_.Took(shown.version);
    page_.Take(shown);
    renderer_.PictureChanged();
  }
  PresentIfDue();
}

}  // namespace quafflin
