#pragma once
// The card the window shows beside the program's picture (the remote's joining card): in a
// bar beside the picture when one holds it, otherwise with the picture made smaller and moved
// aside, never over it. Only the window draws it; the program's pages and every shot of them
// never hold it.

#include <SDL.h>

#include <memory>

#include "machine/overlay_image.h"
#include "machine/placement.h"

namespace quafflin {

class WindowOverlay {
 public:
  ~WindowOverlay() { DropTexture(); }
  void Set(std::shared_ptr<OverlayCard> card) {
    card_ = std::move(card);
    visible_ = card_ != nullptr;
    Forget();
  }
  // The card's content changed.
  void Changed() {
    if (card_) card_->Refresh();
    Forget();
  }
  void Toggle() { visible_ = !visible_ && card_ != nullptr; }
  void Show() { visible_ = card_ != nullptr; }
  bool Visible() const { return visible_; }

  // The picture's and the card's places in an output of this size.
  ScreenLayout Layout(int out_w, int out_h, int page_w, int page_h, int max_texture_side = 0);
  // Draws the card at its place into a surface of 32-bit pixels.
  void Draw(SDL_Surface* surface, const ScreenLayout& layout);
  // Draws it with a renderer, after the picture and before the present.
  void Render(SDL_Renderer* renderer, int out_w, int out_h, const ScreenLayout& layout);
  void DropTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }

 private:
  void Forget() {
    shapes_w_ = shapes_h_ = -1;
    image_w_ = image_h_ = -1;
    DropTexture();
  }
  // The card drawn for this output and shape, kept until either changes.
  const OverlayImage& Image(int out_w, int out_h, bool lying);

  std::shared_ptr<OverlayCard> card_;
  bool visible_ = false;
  CardShapes shapes_;
  int shapes_w_ = -1, shapes_h_ = -1;
  OverlayImage image_;
  int image_w_ = -1, image_h_ = -1;
  bool image_lying_ = false;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace quafflin
