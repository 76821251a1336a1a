#include "machine/window/x11_full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace quafflin {
namespace {

// The window system's own view of the window, where SDL's may be out of date.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// Whether a window manager runs on the X display.
bool X11HasWindowManager(const X11Window& x) {
  const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(x.display, DefaultRootWindow(x.display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &items, &left, &data);
  const bool found = got == Success && type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

void FullScreen::Toggle(SDL_Window* window) {
  on_ = !on_;
  const X11Window x = X11Of(window);
  if (x.display != nullptr && !X11HasWindowManager(x)) {
    // Nobody would act on the request: the window itself covers the screen, and SDL learns
    // its real size from the window system, as after any resize.
    if (on_) {
      SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
      SDL_Rect screen{};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &screen) == 0) {
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, screen.x, screen.y);
        SDL_SetWindowSize(window, screen.w, screen.h);
        own_ = true;
      }
    } else if (own_) {
      SDL_SetWindowSize(window, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
      SDL_SetWindowBordered(window, SDL_TRUE);
      own_ = false;
    }
  } else {
    SDL_SetWindowFullscreen(window, on_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  SDL_ShowCursor(on_ ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace quafflin
