#pragma once
// A card laid over the window's top right corner, outside the program's picture (the remote's
// joining card): over the letterbox bar when there is room for it, over the picture's corner
// otherwise. Only the window draws it; the program's pages and every shot of them never hold it.

#include <SDL.h>

#include <vector>

#include "machine/overlay_image.h"

namespace quafflin {

class WindowOverlay {
 public:
  ~WindowOverlay() { DropTexture(); }
  void Set(OverlayImage image) {
    image_ = std::move(image);
    visible_ = image_.width > 0;
    DropTexture();
  }
  void Toggle() { visible_ = !visible_ && image_.width > 0; }
  bool Visible() const { return visible_; }

  // Where the card goes in a window of this size: enlarged by a whole number on large screens.
  SDL_Rect Place(int window_w, int window_h) const;
  // Draws it into a surface of 32-bit pixels; returns the rectangle drawn.
  SDL_Rect Draw(SDL_Surface* surface) const;
  // Draws it with a renderer, after the picture and before the present.
  void Render(SDL_Renderer* renderer, int out_w, int out_h);
  void DropTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }

 private:
  OverlayImage image_;
  bool visible_ = false;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace quafflin
