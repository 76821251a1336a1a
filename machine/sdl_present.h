#pragma once
// The window and what it shows: the program's last picture, copied so that it can be
// presented later at the next refresh whatever the program has done to its pages by then,
// enlarged in two steps (a whole-number nearest-neighbour enlargement, then one linear step
// down onto the letterboxed window), at most once a refresh. The enlargement is done on the
// processor into the window's own surface, and only the rows that changed are sent; when
// SDL_RENDER_DRIVER names one of SDL's renderers, that renderer draws it instead.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_clock.h"
#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/present_pacing.h"
#include "machine/sdl_overlay.h"

namespace quafflin {

class SdlPresenter {
 public:
  SdlPresenter() = default;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;
  ~SdlPresenter() { Close(); }

  // Makes the window, still hidden, as large as whole multiples of 640x480 allow on the
  // desktop, and what draws in it; false with the reason when it cannot.
  bool Open(const char* title, std::string* error);
  // Black, until the program shows its first page.
  void PresentBlack() { Present(0); }
  void Close();
  SDL_Window* Window() const { return window_; }

  // The program's time starts: presents are paced by `clock` from now on, and with
  // QUAFFLIN_SHOWN_LOG set each new picture is logged with the time it was shown.
  void Start(const MachineClock& clock);
  // For the log: the program's first wait begins (drawing takes time here, so it may begin a
  // clock tick after the start).
  void LogFirstWait();

  // The program showed `picture`.
  void Show(const ShownPicture& picture);
  void PresentIfDue();
  // When a wait that would end at `until` must end to present.
  uint64_t Deadline(uint64_t until) const { return pacing_.Deadline(until); }

  // What the window system tells: the window must be drawn again; it moved to another
  // display (whose refresh may differ); the renderer lost its textures, or its targets.
  void Redraw() {
    surface_stale_ = true;
    pacing_.Want();
  }
  // The card beside the picture, F2's showing and hiding of it, and a change of what it says.
  void SetOverlay(std::shared_ptr<OverlayCard> card) {
    overlay_.Set(std::move(card));
    Redraw();
  }
  void ToggleOverlay() {
    overlay_.Toggle();
    Redraw();
  }
  void ShowOverlay() {
    overlay_.Show();
    Redraw();
  }
  void OverlayChanged() {
    overlay_.Changed();
    Redraw();
  }
  bool OverlayVisible() const { return overlay_.Visible(); }
  // Where the last present put the picture and the card.
  const ScreenLayout& LastLayout() const { return layout_; }
  // Presents at once, whatever the pacing.
  void PresentNow() { Present(clock_.Now()); }

  // Whether the page goes through a renderer rather than the window's surface.
  bool UsesRenderer() const { return renderer_ != nullptr; }
  void DisplayChanged();
  void DeviceReset();
  void TargetsReset();

 private:
  void ReadRefreshRate();
  void DropTextures();
  bool EnsurePageTexture();
  SDL_Texture* EnsureScaled(int w, int h);
  void UploadPicture();
  void Present(uint64_t now);
  void PresentSurface();
  void LogShown(uint64_t now);

  SDL_Window* window_ = nullptr;
  WindowOverlay overlay_;
  // The window's surface, as last drawn: the page enlarged on the processor.
  PageScaler scaler_;
  SDL_Surface* known_surface_ = nullptr;
  int known_w_ = 0, known_h_ = 0;
  PagePlacement placed_;
  ScreenLayout layout_;
  ScreenLayout placed_layout_;
  int placed_page_w_ = -1, placed_page_h_ = -1;
  bool surface_stale_ = true;           // the window's pixels are to be drawn and sent whole
  std::vector<uint32_t> scratch_;       // for surfaces of other than 32-bit pixels
  std::vector<SDL_Rect> changed_rows_;
  // Or SDL's renderer, with the page as a texture.
  SDL_Renderer* renderer_ = nullptr;
  bool render_targets_ = false;
  int max_texture_side_ = 0;
  SDL_Texture* page_texture_ = nullptr;  // the page in palette colours, at its own size
  int page_texture_w_ = 0, page_texture_h_ = 0;
  SDL_Texture* scaled_ = nullptr;  // the whole-number enlargement that the last step shrinks
  int scaled_w_ = 0, scaled_h_ = 0;
  bool scaled_stale_ = true;

  MachineClock clock_;
  PresentPacing pacing_;
  uint64_t refresh_cycles_ = kTimerHz / 60;
  std::vector<uint8_t> picture_;
  int picture_w_ = 0, picture_h_ = 0;
  std::array<uint32_t, 16> rgb_{};
  bool texture_stale_ = true;

  // For developers: each new picture the window shows, with the time it was shown.
  FILE* shown_log_ = nullptr;
  uint64_t shown_hash_ = 0;
  bool first_wait_logged_ = false;
};

}  // namespace quafflin
