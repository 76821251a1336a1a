/*
 * Draws the page with an SDL renderer, redoing only the steps whose input has changed. A new
 * picture marks the page texture stale, filling that texture marks the enlargement stale, and
 * Present works through the marks in that order before drawing the card on top. Textures are made
 * when a size is first needed, so after a loss or a change of size the next Present builds them
 * again. Open must have succeeded before Present is called.
 */
#include "machine/window/sdl_renderer_path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "machine/page_pixels.h"
#include "machine/placement.h"

namespace quafflin {

bool SdlRendererPath::Open(SDL_Window* window, std::string* error) {
  // SDL takes the driver SDL_RENDER_DRIVER names, or the first that works.
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("no display: cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // Without target textures EnsureScaled gives null, and Present draws the page texture straight
    // onto the window.
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    if (info.max_texture_width > 0 && info.max_texture_height > 0) {
      // One limit serves both directions, so the smaller side counts: 16384 by 8192 gives 8192.
      max_texture_side_ = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  return true;
}

void SdlRendererPath::Close() {
  // Destroying a renderer frees its textures too, so they go first, while their pointers still
  // hold.
  DropTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

void SdlRendererPath::DeviceReset() { DropTextures(); }

void SdlRendererPath::DropTextures() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  scaled_ = page_texture_ = nullptr;
  scaled_w_ = scaled_h_ = page_texture_w_ = page_texture_h_ = 0;
  texture_stale_ = true;
}

bool SdlRendererPath::EnsurePageTexture(int w, int h) {
  // The pointer is tested first because a failed creation leaves the old size recorded.
  if (page_texture_ && page_texture_w_ == w && page_texture_h_ == h) return true;
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  page_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!page_texture_) return false;
  SDL_SetTextureScaleMode(page_texture_, SDL_ScaleModeNearest);
  page_texture_w_ = w;
  page_texture_h_ = h;
  texture_stale_ = true;
  return true;
}

SDL_Texture* SdlRendererPath::EnsureScaled(int w, int h) {
  if (!render_targets_) return nullptr;
  if (scaled_ && scaled_w_ == w && scaled_h_ == h) return scaled_;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  scaled_w_ = scaled_ ? w : 0;
  scaled_h_ = scaled_ ? h : 0;
  // A new target's contents are undefined until the page is drawn into it.
  scaled_stale_ = true;
  if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  return scaled_;
}

void SdlRendererPath::UploadPicture(const ShownPage& page) {
  void* texels = nullptr;
  int pitch = 0;
  // On failure texture_stale_ stays set, so the next present tries the upload again.
  if (SDL_LockTexture(page_texture_, nullptr, &texels, &pitch) != 0) return;
  PageToArgb(page.pixels().data(), page.width(), page.height(), page.rgb(),
             static_cast<uint32_t*>(texels), static_cast<size_t>(pitch));
  SDL_UnlockTexture(page_texture_);
  texture_stale_ = false;
  scaled_stale_ = true;
}

bool SdlRendererPath::Present(const ShownPage& page, WindowOverlay& overlay, ScreenLayout* layout) {
  int out_w = 0, out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return false;
  SDL_Texture* source = nullptr;
  SDL_Rect dest{};
  *layout = overlay.Layout(out_w, out_h, 0, 0);
  if (!page.Empty() && EnsurePageTexture(page.width(), page.height())) {
    if (texture_stale_) UploadPicture(page);
    *layout = overlay.Layout(out_w, out_h, page.width(), page.height(), max_texture_side_);
    const PagePlacement& p = layout->page;
    dest = {p.x, p.y, p.width, p.height};
    source = page_texture_;
    // First the whole-number nearest-neighbour enlargement into its own target ...
    if (p.width > 0) {
      SDL_Texture* big = EnsureScaled(page.width() * p.prescale_x, page.height() * p.prescale_y);
      // A current enlargement is reused, so a redraw with the same picture and size costs only the
      // last step. If none can be made, source stays the page texture.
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
  // The clear makes the bars around the picture black, and the whole window behind the card when
  // there is no page.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source && dest.w > 0) SDL_RenderCopy(renderer_, source, nullptr, &dest);
  overlay.Render(renderer_, out_w, out_h, *layout);
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace quafflin
