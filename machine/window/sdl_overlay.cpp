/*
 * Works out where the card goes and paints it there, either pixel by pixel into a surface or as a
 * renderer's texture. Layout settles the places from shapes measured for one output size, and its
 * result is handed to Draw or Render. Both take the card's drawing from Image, which keeps the
 * last one until the output size or the lying flag changes. The texture is a copy of that drawing,
 * so a new drawing drops it and the next Render makes it again.
 */
#include "machine/window/sdl_overlay.h"

#include <algorithm>

namespace quafflin {

ScreenLayout WindowOverlay::Layout(int out_w, int out_h, int page_w, int page_h, int max_texture_side) {
  // visible_ is true only while card_ is set, so card_ can be used here unchecked.
  if (visible_ && (shapes_w_ != out_w || shapes_h_ != out_h)) {
    shapes_ = card_->Shapes(out_w, out_h);
    shapes_w_ = out_w;
    shapes_h_ = out_h;
  }
  // Text mode has no picture, but the card still goes where it would go beside one.
  const ScreenLayout layout = PlaceWithCard(out_w, out_h, page_w > 0 ? page_w : 640, page_h > 0 ? page_h : 480,
                                            shapes_, visible_, max_texture_side);
  if (page_w > 0 && page_h > 0) return layout;
  // The picture's place worked out from the assumed 640x480 is left out, so without a page only
  // the card's place is given.
  ScreenLayout blank;
  blank.card = layout.card;
  blank.lying = layout.lying;
  return blank;
}

const OverlayImage& WindowOverlay::Image(int out_w, int out_h, bool lying) {
  if (image_w_ != out_w || image_h_ != out_h || image_lying_ != lying) {
    image_ = card_->Draw(out_w, out_h, lying);
    image_w_ = out_w;
    image_h_ = out_h;
    image_lying_ = lying;
    DropTexture();
  }
  return image_;
}

void WindowOverlay::Draw(SDL_Surface* s, const ScreenLayout& layout) {
  if (!visible_ || layout.card.Empty() || s->format->BytesPerPixel != 4) return;
  const OverlayImage& image = Image(s->w, s->h, layout.lying);
  const SDL_PixelFormat* f = s->format;
  const ScreenRect& r = layout.card;
  // A card 200 wide at x 700 of an 800-wide surface is cut to 100 columns; a result of 0 or less
  // draws nothing.
  const int w = std::min({r.width, image.width, s->w - r.x});
  const int h = std::min({r.height, image.height, s->h - r.y});
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                            static_cast<ptrdiff_t>(r.y + y) * s->pitch);
    const uint32_t* src = image.argb.data() + static_cast<size_t>(y) * image.width;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = src[x];
      // The card's own alpha is ignored: it is written opaque, in the surface's channel order.
      row[r.x + x] = SDL_MapRGBA(f, (c >> 16) & 255, (c >> 8) & 255, c & 255, 255);
    }
  }
}

void WindowOverlay::Render(SDL_Renderer* renderer, int out_w, int out_h, const ScreenLayout& layout) {
  if (!visible_ || layout.card.Empty()) return;
  const OverlayImage& image = Image(out_w, out_h, layout.lying);
  if (texture_ == nullptr) {
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                 image.width, image.height);
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_UpdateTexture(texture_, nullptr, image.argb.data(), image.width * 4);
  }
  const SDL_Rect r{layout.card.x, layout.card.y, image.width, image.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &r);
}

}  // namespace quafflin
