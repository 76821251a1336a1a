/*
 * Brings the window's surface up to date with the page and sends it, by rectangles when only rows
 * changed and whole otherwise. The order matters: Forget drops what no longer holds, Place decides
 * between the two ways, and only then does Draw write rows and report them. Surfaces with 32-bit
 * pixels are drawn directly, others through a buffer kept between calls.
 */
#include "machine/window/sdl_surface_path.h"

#include <array>
#include <cstddef>

namespace quafflin {

bool SdlSurfacePath::Present(SDL_Window* window, ShownPage& page, WindowOverlay& overlay,
                             ScreenLayout* layout) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  *layout = overlay.Layout(s->w, s->h, page.width(), page.height());
  if (stale_ || s != known_surface_ || !(*layout == placed_)) page.Forget();
  // Cleared only past both early returns, so a call that got no surface leaves the request
  // standing for the next.
  stale_ = false;
  known_surface_ = s;
  placed_ = *layout;
  const PagePlacement& p = layout->page;
  const bool whole = page.Place(s->w, s->h, p);
  const int bytes = s->format->BytesPerPixel;
  if (whole) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (bytes != 4) scratch_.assign(static_cast<size_t>(p.width) * p.height, 0);
  }
  changed_rows_.clear();
  if (!page.Empty() && p.width > 0 && p.height > 0) {
    std::array<uint32_t, 16> colours;
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = page.rgb()[i];
      // A 32-bit surface gets its own channel order; the buffer is always ARGB, so full alpha is
      // put on by hand.
      colours[i] = bytes == 4 ? SDL_MapRGBA(s->format, c >> 16, (c >> 8) & 255, c & 255, 255)
                              : 0xFF000000u | c;
    }
    // The pitch counts bytes and may include padding: with 4-byte pixels and a pitch of 2600, the
    // point (10, 2) lies 5240 bytes in.
    auto* origin = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(p.y) * s->pitch +
                   static_cast<ptrdiff_t>(p.x) * bytes;
    if (bytes == 4) {
      for (const RowSpan& r :
           page.Draw(colours, reinterpret_cast<uint32_t*>(origin), static_cast<size_t>(s->pitch))) {
        changed_rows_.push_back({p.x, p.y + r.first, p.width, r.count});
      }
    } else {
      // Drawn in 32 bits and converted, a run of rows at a time, to the surface's own format.
      const size_t row_bytes = static_cast<size_t>(p.width) * sizeof(uint32_t);
      for (const RowSpan& r : page.Draw(colours, scratch_.data(), row_bytes)) {
        SDL_ConvertPixels(p.width, r.count, SDL_PIXELFORMAT_ARGB8888,
                          scratch_.data() + static_cast<size_t>(r.first) * p.width,
                          static_cast<int>(row_bytes), s->format->format,
                          origin + static_cast<ptrdiff_t>(r.first) * s->pitch, s->pitch);
        changed_rows_.push_back({p.x, p.y + r.first, p.width, r.count});
      }
    }
  }
  // The card is never under the picture: it is drawn with the rest of the window.
  if (whole) overlay.Draw(s, *layout);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (whole) {
    SDL_UpdateWindowSurface(window);
  } else if (!changed_rows_.empty()) {
    // With no rows changed nothing is sent, and the call still succeeds.
    SDL_UpdateWindowSurfaceRects(window, changed_rows_.data(), static_cast<int>(changed_rows_.size()));
  }
  return true;
}

}  // namespace quafflin
