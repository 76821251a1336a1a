#include "machine/window/x11_window_gone.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quafflin {
namespace {

// Xlib's handlers are the process's own, so the watched window is too. All of it is touched
// only on the thread that talks to the window system; the flag may be read from anywhere.
Display* watched_display = nullptr;
Window watched_window = 0;
std::atomic<bool> gone{false};
XErrorHandler earlier_handler = nullptr;
std::function<void()> last_words;

// The request that sends an event to a window: SDL's wake of its wait.
constexpr unsigned char kSendEventRequest = 25;

int OnError(Display* display, XErrorEvent* error) {
  // On any of the process's connections: SDL has a second one of its own, which it uses to
  // wake its wait with an event sent to the window; a wake sent while the window is being
  // destroyed meets no window, and is nothing to end the program for.
  const bool no_window = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (no_window && error->request_code == kSendEventRequest) return 0;
  if (gone.load() || (no_window && error->resourceid == watched_window)) {
    // Drawing into, or closing, the window another client destroyed: it ends the program,
    // as a close does, once the events are next looked at.
    gone = true;
    return 0;
  }
  return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

[[noreturn]] int OnConnectionLost(Display*) {
  // Xlib allows no return from here, and nothing can be shown or closed any more: the end of
  // a close, at once, after what the program has to say. A sound device still open goes with
  // the process.
  if (last_words) last_words();
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

void SetLastWordsBeforeDisplayGone(std::function<void()> words) { last_words = std::move(words); }

void CatchX11Errors() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  earlier_handler = XSetErrorHandler(&OnError);
}

void WatchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched_display = info.info.x11.display;
  watched_window = info.info.x11.window;
  CatchX11Errors();
  XSetIOErrorHandler(&OnConnectionLost);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowGone(const SDL_SysWMmsg* message) {
  if (message != nullptr && message->subsystem == SDL_SYSWM_X11 && watched_window != 0) {
    const XEvent& e = message->msg.x11.event;
    if (e.type == DestroyNotify && e.xdestroywindow.window == watched_window) gone = true;
  }
  return gone;
}

bool X11WindowGone() { return gone; }

void X11SettleAfterClose() {
  if (gone && watched_display != nullptr) XSync(watched_display, False);
}

}  // namespace quafflin
