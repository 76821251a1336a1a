#pragma once
// The window's usual way to show the page: enlarged on the processor into the window's own
// surface, sent through the window system's shared memory, and only the rows that changed.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/shown_page.h"
#include "machine/window/sdl_overlay.h"

namespace quafflin {

class SdlSurfacePath {
 public:
  // The window's pixels must all be drawn and sent again (it was exposed, or its card
  // changed).
  void Forget() { stale_ = true; }
  // Draws the rows of the window's surface that `page` changed (the whole window, the card
  // beside the picture too, when anything else changed), and sends those; false when the
  // window has no surface to draw in. `layout` is where the picture and the card went.
  bool Present(SDL_Window* window, ShownPage& page, WindowOverlay& overlay, ScreenLayout* layout);

 private:
  bool stale_ = true;
  ScreenLayout placed_;
  SDL_Surface* known_surface_ = nullptr;  // SDL makes a new one when the window's size changes
  std::vector<uint32_t> scratch_;         // for surfaces of other than 32-bit pixels
  std::vector<SDL_Rect> changed_rows_;
};

}  // namespace quafflin
