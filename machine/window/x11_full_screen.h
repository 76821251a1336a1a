#pragma once
// Full screen for the window, also on an X display where no window manager runs: there
// nobody acts on SDL's request, and the window would keep its size while SDL takes it for the
// screen's, so the window itself is moved over the whole screen instead.

#include <SDL.h>

namespace quafflin {

class FullScreen {
 public:
  bool On() const { return on_; }
  // Switches between full screen (the desktop's size) and the window as it was.
  void Toggle(SDL_Window* window);

 private:
  bool on_ = false;
  // Full screen is the window itself moved over the whole screen; this is where it was before.
  bool own_ = false;
  SDL_Rect windowed_{};
};

}  // namespace quafflin
