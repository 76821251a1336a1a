#pragma once
// A window on X can be taken away from outside: destroyed by another client (XDestroyWindow),
// or its whole connection cut (`xdotool windowkill`, a server that ends). Xlib's own handling
// of either prints a raw error report and exits with status 1; here the program ends as after
// a close instead.

#include <SDL.h>

#include <functional>

namespace quafflin {

// What the program says before a cut connection ends it at once (a summary of its own): run
// on the thread that found the connection cut, just before the end.
void SetLastWordsBeforeDisplayGone(std::function<void()> last_words);

// Puts the watch's error handler in before SDL's video starts: SDL keeps the handler it found
// and puts it back when its video ends, so errors that come in the end (a wake SDL sent to the
// window as it went) still meet the watch rather than Xlib's own report and status 1.
void CatchX11Errors();
// Watches `window` when it is on X (nothing otherwise). From then on an error about the window
// once it is gone is no error, and a cut connection ends the process at once with status 0:
// nothing can be shown or closed any more.
void WatchX11Window(SDL_Window* window);
// With SDL's window-system events enabled: whether `message` says the watched window has been
// destroyed, or an error has shown it gone.
bool X11WindowGone(const SDL_SysWMmsg* message);
bool X11WindowGone();
// After the window has been closed: once it was gone, waits for the server's answers to what
// closing it sent, so that the errors they bring (it was gone already) come while the watch
// still takes them, not after SDL has put Xlib's own handler back.
void X11SettleAfterClose();

}  // namespace quafflin
