/*
 * Copies the picture the program last showed and puts it in an SDL window, paced by the display's
 * refresh. Show takes a new picture and marks the textures stale; it and PresentIfDue then call
 * Present when the pacing says one is due. Open settles which of two paths Present follows: with
 * no renderer_ the rows are written to the window's surface, otherwise the page goes through a
 * texture and an enlarged target. Window events only set stale flags or drop textures and ask for
 * a present, which does the repair. Open must succeed before anything is presented, and Start must
 * supply the clock before presents are paced by it.
 */
#include "machine/sdl_present.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>

namespace quafflin {
namespace {

// Used when the display cannot be found, its mode cannot be read, or it reports a rate of 0; it
// must not be 0, since ReadRefreshRate divides by it.
constexpr int kFallbackRefreshHz = 60;

}  // namespace

// Tries the window's surface first unless a renderer was named, and leaves renderer_ null when
// that works, which is how Present knows its path. After a failure a window already made stays in
// window_ until Close destroys it.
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
    // This call is also the test of whether the surface path works; if it gives null, the same
    // window gets a renderer below.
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
    // An OpenGL window can fail where a plain one succeeds, and with a plain one SDL may still
    // find another renderer.
    if (!window_ && gl) {
      window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, base_flags);
    }
    if (!window_) {
      *error = std::string("no display: cannot open a window: ") + SDL_GetError();
      return false;
    }
    // SDL takes the driver SDL_RENDER_DRIVER names, or the first that works.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    // The first try insists on drawing into textures; the software renderer is the last resort.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      *error = std::string("no display: cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      // The smaller side is kept so that one number bounds both directions: 16384 by 8192 gives
      // 8192. It stays 0 when the renderer states no limit.
      if (info.max_texture_width > 0 && info.max_texture_height > 0) {
        max_texture_side_ = std::min(info.max_texture_width, info.max_texture_height);
      }
    }
  }
  ReadRefreshRate();
  return true;
}

// Textures go before the renderer that made them, and the renderer before its window. The pointers
// are cleared because the destructor calls this again after an explicit Close.
void SdlPresenter::Close() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  scaled_ = page_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (shown_log_ != nullptr) std::fclose(shown_log_);
  shown_log_ = nullptr;
}

void SdlPresenter::Start(const MachineClock& clock) {
  clock_ = clock;
  pacing_.DueNow();
  if (const char* log = std::getenv("QUAFFLIN_SHOWN_LOG"); log != nullptr && log[0] != '\0') {
    shown_log_ = std::fopen(log, "w");
    // How far into a clock tick the run starts: every wait ends on a tick.
    if (shown_log_ != nullptr) {
      // And where the clock's origin falls on the wall clock, for the start-up time seen
      // from outside.
      const double origin_epoch =
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
          std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_.origin).count();
      // The phase is what is left of start_cycles within a tick, in seconds, so 0 means the run
      // starts on a tick. The origin is the wall time now less the steady time since it: 1000.5
      // with 0.5 seconds gone gives 1000.0.
      std::fprintf(shown_log_, "# tick-phase %.6f start-tick %llu origin-epoch %.6f\n",
                   static_cast<double>(clock_.start_cycles % kCyclesPerClockTick) / kTimerHz,
                   static_cast<unsigned long long>(ClockTickOf(clock_.start_cycles)), origin_epoch);
    }
  }
}

void SdlPresenter::LogFirstWait() {
  if (shown_log_ == nullptr || first_wait_logged_) return;
  first_wait_logged_ = true;
  std::fprintf(shown_log_, "# first-wait %.6f\n",
               static_cast<double>(clock_.Now() - clock_.start_cycles) / kTimerHz);
}

void SdlPresenter::ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int hz = kFallbackRefreshHz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  // Timer cycles in one refresh, rounded down: at 144 Hz, a 144th of kTimerHz.
  refresh_cycles_ = kTimerHz / static_cast<uint64_t>(hz);
}

void SdlPresenter::DisplayChanged() {
  ReadRefreshRate();
  pacing_.Want();
}

// The picture is still held in picture_, so the textures can be built again without the program
// showing it anew.
void SdlPresenter::DeviceReset() {
  DropTextures();
  pacing_.Want();
}

// Only the contents of the enlarged target are lost, so it is redrawn from the page texture with
// no new upload.
void SdlPresenter::TargetsReset() {
  scaled_stale_ = true;
  pacing_.Want();
}

void SdlPresenter::DropTextures() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  scaled_ = page_texture_ = nullptr;
  overlay_.DropTexture();
  // Sizes of 0 match no picture, and the stale flag makes the next present upload again, which in
  // turn marks the enlargement stale.
  scaled_w_ = scaled_h_ = page_texture_w_ = page_texture_h_ = 0;
  texture_stale_ = true;
}

// Keeps the texture while the picture's size stays the same. A new one holds no picture yet, hence
// the stale flag; after a failure the pointer is null, so the next present tries again.
bool SdlPresenter::EnsurePageTexture() {
  if (page_texture_ && page_texture_w_ == picture_w_ && page_texture_h_ == picture_h_) return true;
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  page_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, picture_w_, picture_h_);
  if (!page_texture_) return false;
  SDL_SetTextureScaleMode(page_texture_, SDL_ScaleModeNearest);
  page_texture_w_ = picture_w_;
  page_texture_h_ = picture_h_;
  texture_stale_ = true;
  return true;
}

// Null means there is no enlargement, and Present then draws the page texture straight onto the
// window. A new target starts stale because nothing has been drawn in it.
SDL_Texture* SdlPresenter::EnsureScaled(int w, int h) {
  if (!render_targets_) return nullptr;
  if (scaled_ && scaled_w_ == w && scaled_h_ == h) return scaled_;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  scaled_w_ = scaled_ ? w : 0;
  scaled_h_ = scaled_ ? h : 0;
  scaled_stale_ = true;
  if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  return scaled_;
}

void SdlPresenter::UploadPicture() {
  void* texels = nullptr;
  int pitch = 0;
  // When the lock fails, texture_stale_ stays set and the next present tries the upload again.
  if (SDL_LockTexture(page_texture_, nullptr, &texels, &pitch) != 0) return;
  PageToArgb(picture_.data(), picture_w_, picture_h_, rgb_, static_cast<uint32_t*>(texels),
             static_cast<size_t>(pitch));
  SDL_UnlockTexture(page_texture_);
  texture_stale_ = false;
  scaled_stale_ = true;
}

// Draws the rows of the window's surface that the picture changed, and sends those.
void SdlPresenter::PresentSurface() {
  // Asked for at each present, because SDL replaces the surface when the window is resized and the
  // old pointer is then no longer valid.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s == nullptr) return;
  const bool fresh = surface_stale_ || s != known_surface_ || s->w != known_w_ || s->h != known_h_;
  known_surface_ = s;
  known_w_ = s->w;
  known_h_ = s->h;
  layout_ = overlay_.Layout(s->w, s->h, picture_w_, picture_h_);
  const PagePlacement p = layout_.page;
  // Anything that moves the picture or the card, or changes the picture's size, leaves old pixels
  // in the wrong place, so the whole window is drawn again.
  const bool whole = fresh || !(p == placed_) || !(layout_ == placed_layout_) ||
                     picture_w_ != placed_page_w_ || picture_h_ != placed_page_h_;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  surface_stale_ = false;
  const int bytes = s->format->BytesPerPixel;
  if (whole) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    placed_ = p;
    placed_layout_ = layout_;
    placed_page_w_ = picture_w_;
    placed_page_h_ = picture_h_;
    scaler_.Place(picture_w_, picture_h_, p);
    // The fill has just wiped the rows drawn earlier; if the scaler still counted them as drawn,
    // unchanged rows would stay black.
    scaler_.Forget();
    if (bytes != 4) scratch_.assign(static_cast<size_t>(p.width) * p.height, 0);
  }
  changed_rows_.clear();
  if (picture_w_ > 0 && p.width > 0 && p.height > 0) {
    // The 16 colours are converted once here, not for each pixel. For a 32-bit surface they are in
    // its own format; otherwise they stay ARGB, which SDL_ConvertPixels reads below.
    std::array<uint32_t, 16> colours;
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = rgb_[i];
      colours[i] = bytes == 4 ? SDL_MapRGBA(s->format, c >> 16, (c >> 8) & 255, c & 255, 255)
                              : 0xFF000000u | c;
    }
    // Rows are pitch bytes apart, which may be more than the width needs: x 80, y 10, pitch 2560
    // and 4 bytes a pixel give 25600 + 320 = 25920.
    auto* origin = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(p.y) * s->pitch +
                   static_cast<ptrdiff_t>(p.x) * bytes;
    if (bytes == 4) {
      for (const RowSpan& r : scaler_.Draw(picture_.data(), colours,
                                           reinterpret_cast<uint32_t*>(origin),
                                           static_cast<size_t>(s->pitch))) {
        // Runs count from the picture's top, the window's rectangles from its own: first 5 with
        // p.y 20 is window row 25.
        changed_rows_.push_back({p.x, p.y + r.first, p.width, r.count});
      }
    } else {
      // Drawn in 32 bits and converted, a run of rows at a time, to the surface's own format.
      const size_t row_bytes = static_cast<size_t>(p.width) * sizeof(uint32_t);
      for (const RowSpan& r : scaler_.Draw(picture_.data(), colours, scratch_.data(), row_bytes)) {
        SDL_ConvertPixels(p.width, r.count, SDL_PIXELFORMAT_ARGB8888,
                          scratch_.data() + static_cast<size_t>(r.first) * p.width,
                          static_cast<int>(row_bytes), s->format->format,
                          origin + static_cast<ptrdiff_t>(r.first) * s->pitch, s->pitch);
        changed_rows_.push_back({p.x, p.y + r.first, p.width, r.count});
      }
    }
  }
  // The card is never under the picture: it is drawn with the rest of the window.
  if (whole) overlay_.Draw(s, layout_);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  // A whole redraw also sends the black border and the card; otherwise just the changed runs go,
  // and nothing at all when no row changed.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!changed_rows_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, changed_rows_.data(), static_cast<int>(changed_rows_.size()));
  }
}

void SdlPresenter::Present(uint64_t now) {
  // Told before any drawing, so a present that returns early still counts in the pacing.
  pacing_.Presented(now, refresh_cycles_);
  if (renderer_ == nullptr) {
    PresentSurface();
    if (shown_log_ != nullptr) LogShown(now);
    return;
  }
  int out_w = 0, out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
  SDL_Texture* source = nullptr;
  SDL_Rect dest{};
  // A layout without a picture, for text mode or when the page texture cannot be made; the card
  // still gets its place.
  layout_ = overlay_.Layout(out_w, out_h, 0, 0);
  if (picture_w_ > 0 && EnsurePageTexture()) {
    if (texture_stale_) UploadPicture();
    layout_ = overlay_.Layout(out_w, out_h, picture_w_, picture_h_, max_texture_side_);
    const PagePlacement& p = layout_.page;
    dest = {p.x, p.y, p.width, p.height};
    source = page_texture_;
    // First the whole-number nearest-neighbour enlargement into its own target ...
    if (p.width > 0) {
      // A 640x480 picture with prescales of 2 gets a 1280x960 target. It is filled only when
      // stale, so a redraw with an unchanged picture skips that step; if it cannot be used, source
      // stays the page texture.
      SDL_Texture* big = EnsureScaled(picture_w_ * p.prescale_x, picture_h_ * p.prescale_y);
      if (big && !scaled_stale_) {
        source = big;
      } else if (big && SDL_SetRenderTarget(renderer_, big) == 0) {
        SDL_RenderCopy(renderer_, page_texture_, nullptr, nullptr);
        scaled_stale_ = false;
        source = big;
      }
    }
  }
  // ... then the one linear step onto the letterboxed window.
  SDL_SetRenderTarget(renderer_, nullptr);
  // The clear paints the letterbox bars, and is needed each time because SDL does not keep the
  // back buffer's contents after a present.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source && dest.w > 0) SDL_RenderCopy(renderer_, source, nullptr, &dest);
  overlay_.Render(renderer_, out_w, out_h, layout_);
  SDL_RenderPresent(renderer_);
  if (shown_log_ != nullptr) LogShown(now);
}

void SdlPresenter::PresentIfDue() {
  if (!pacing_.Pending()) return;
  const uint64_t now = clock_.Now();
  if (pacing_.Due(now)) Present(now);
}

void SdlPresenter::Show(const ShownPicture& shown) {
  // Showing the same version again copies nothing, but PresentIfDue still runs, so a picture held
  // back earlier gets its turn. Of several pictures within one refresh, the last replaces the
  // others.
  if (pacing_.IsNew(shown.version)) {
    pacing_.Took(shown.version);
    rgb_ = shown.rgb;
    if (shown.pixels && shown.width > 0 && shown.height > 0) {
      picture_.assign(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height);
      picture_w_ = shown.width;
      picture_h_ = shown.height;
    } else {
      picture_.clear();
      picture_w_ = picture_h_ = 0;  // text mode: nothing but black
    }
    texture_stale_ = true;
  }
  PresentIfDue();
}

void SdlPresenter::LogShown(uint64_t now) {
  // FNV-1a over the colour numbers and the palette: the same picture gives the same number.
  uint64_t h = 1469598103934665603ULL;
  // Each colour number or palette entry goes in whole as one step, and the product wraps at 64
  // bits.
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  for (uint8_t p : picture_) mix(p);
  for (uint32_t c : rgb_) mix(c);
  // Only the last logged picture is compared: A, A, B, A logs three lines.
  if (h == shown_hash_) return;
  shown_hash_ = h;
  std::fprintf(shown_log_, "%.4f %016llx\n",
               static_cast<double>(now - clock_.start_cycles) / static_cast<double>(kTimerHz),
               static_cast<unsigned long long>(h));
  // Flushed at each line, so the log can be read while the program runs.
  std::fflush(shown_log_);
}

}  // namespace quafflin
