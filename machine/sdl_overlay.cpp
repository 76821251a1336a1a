#include "machine/sdl_overlay.h"

#include <algorithm>

namespace quafflin {

SDL_Rect WindowOverlay::Place(int window_w, int window_h) const {
  // One card pixel to the screen pixel up to a 1080-line screen, then whole multiples, so that
  // its glyphs and its QR code stay sharp and the code stays easy to read across a room.
  const int k = std::max(1, window_h / 720);
  const int margin = 8 * k;
  const int w = image_.width * k;
  const int h = image_.height * k;
  return {std::max(0, window_w - w - margin), std::min(margin, std::max(0, window_h - h)), w, h};
}

SDL_Rect WindowOverlay::Draw(SDL_Surface* s) const {
  const SDL_Rect r = Place(s->w, s->h);
  if (!visible_ || s->format->BytesPerPixel != 4) return {0, 0, 0, 0};
  const int k = r.w / std::max(1, image_.width);
  const SDL_PixelFormat* f = s->format;
  for (int y = 0; y < r.h && r.y + y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                            static_cast<ptrdiff_t>(r.y + y) * s->pitch);
    const uint32_t* src = image_.argb.data() + static_cast<size_t>(y / k) * image_.width;
    for (int x = 0; x < r.w && r.x + x < s->w; ++x) {
      const uint32_t c = src[x / k];
      row[r.x + x] = SDL_MapRGBA(f, (c >> 16) & 255, (c >> 8) & 255, c & 255, 255);
    }
  }
  return r;
}

void WindowOverlay::Render(SDL_Renderer* renderer, int out_w, int out_h) {
  if (!visible_) return;
  if (texture_ == nullptr) {
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                 image_.width, image_.height);
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_UpdateTexture(texture_, nullptr, image_.argb.data(), image_.width * 4);
  }
  const SDL_Rect r = Place(out_w, out_h);
  SDL_RenderCopy(renderer, texture_, nullptr, &r);
}

}  // namespace quafflin
