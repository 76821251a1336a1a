#pragma once
// The window's other way to show the page, when SDL_RENDER_DRIVER names one of SDL's renderers
// (or the window has no surface): the page as a texture in its palette colours, enlarged by a
// whole number into a target texture with nearest-neighbour sampling, then drawn with one
// linear step onto the letterboxed window.

#include <SDL.h>

#include <string>

#include "machine/shown_page.h"
#include "machine/window/sdl_overlay.h"

namespace quafflin {

class SdlRendererPath {
 public:
  SdlRendererPath() = default;
  SdlRendererPath(const SdlRendererPath&) = delete;
  SdlRendererPath& operator=(const SdlRendererPath&) = delete;
  ~SdlRendererPath() { Close(); }

  // Makes the renderer that draws in `window`; false with the reason when there is none.
  bool Open(SDL_Window* window, std::string* error);
  bool IsOpen() const { return renderer_ != nullptr; }
  void Close();

  // The page's picture changed: its texture is to be filled again.
  void PictureChanged() { texture_stale_ = true; }
  // The renderer lost its textures (they are made again), or its targets' contents.
  void DeviceReset();
  void TargetsReset() { scaled_stale_ = true; }

  // Draws `page` and the card beside it, and presents; false when the renderer cannot say how
  // large its output is. `layout` is where the picture and the card went.
  bool Present(const ShownPage& page, WindowOverlay& overlay, ScreenLayout* layout);

 private:
  void DropTextures();
  bool EnsurePageTexture(int w, int h);
  SDL_Texture* EnsureScaled(int w, int h);
  void UploadPicture(const ShownPage& page);

  SDL_Renderer* renderer_ = nullptr;
  bool render_targets_ = false;
  int max_texture_side_ = 0;
  SDL_Texture* page_texture_ = nullptr;  // the page in palette colours, at its own size
  int page_texture_w_ = 0, page_texture_h_ = 0;
  bool texture_stale_ = true;
  SDL_Texture* scaled_ = nullptr;  // the whole-number enlargement that the last step shrinks
  int scaled_w_ = 0, scaled_h_ = 0;
  bool scaled_stale_ = true;
};

}  // namespace quafflin
