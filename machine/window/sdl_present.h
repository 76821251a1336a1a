#pragma once
// The window and what it shows: the program's last picture, copied so that it can be
// presented later at the next refresh whatever the program has done to its pages by then,
// enlarged in two steps (a whole-number nearest-neighbour enlargement, then one linear step
// down onto the letterboxed window), at most once a refresh: on the processor into the window's
// own surface (sdl_surface_path.h), or, when SDL_RENDER_DRIVER names one of SDL's renderers, by
// that renderer (sdl_renderer_path.h).

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "machine/machine_clock.h"
#include "machine/present_pacing.h"
#include "machine/shown_page.h"
#include "machine/window/sdl_overlay.h"
#include "machine/window/sdl_renderer_path.h"
#include "machine/window/sdl_shown_log.h"
#include "machine/window/sdl_surface_path.h"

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
  void LogFirstWait() { log_.FirstWait(); }
  // For the log: the program waits for a key alone, having taken `keys_taken` keys; told once
  // the picture is presented. False while it is still to be.
  bool LogKeyWait(uint64_t keys_taken) {
    if (pacing_.Pending()) return false;
    log_.KeyWait(keys_taken);
    return true;
  }
  // For the log: the window has the keyboard.
  void LogFocus() { log_.Focus(); }
  // For the log: a key's release is taken in, the program having taken `keys_taken` keys.
  void LogKeyUp(uint64_t keys_taken) { log_.KeyUp(keys_taken); }

  // The program showed `picture`.
  void Show(const ShownPicture& picture);
  void PresentIfDue();
  // When a wait that would end at `until` must end to present.
  uint64_t Deadline(uint64_t until) const { return pacing_.Deadline(until); }

  // What the window system tells: the window must be drawn again; it moved to another
  // display (whose refresh may differ); the renderer lost its textures, or its targets.
  void Redraw() {
    surface_.Forget();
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
  bool UsesRenderer() const { return renderer_.IsOpen(); }
  void DisplayChanged();
  void DeviceReset();
  void TargetsReset();

 private:
  void ReadRefreshRate();
  void Present(uint64_t now);

  SDL_Window* window_ = nullptr;
  WindowOverlay overlay_;
  ShownPage page_;
  SdlSurfacePath surface_;
  SdlRendererPath renderer_;  // open when it draws instead of the surface path
  ShownLog log_;
  ScreenLayout layout_;

  MachineClock clock_;
  PresentPacing pacing_;
  uint64_t refresh_cycles_ = kTimerHz / 60;
};

}  // namespace quafflin
