#include "machine/window/sdl_video_driver.h"

#include <SDL.h>

#include <cstdlib>

namespace quafflin {
namespace {

// A Wayland connection needs a socket it can find; trying without one only makes the
// client library complain on standard error.
bool WaylandReachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return std::getenv("WAYLAND_SOCKET") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr ||
         (display != nullptr && display[0] == '/');
}

}  // namespace

// Starts SDL's video on a real display. Left to itself SDL falls back to drivers that show
// nothing (an invisible window would leave the program waiting for keys no one can press),
// so those are used only when asked for by name in SDL_VIDEODRIVER.
bool StartSdlVideo(std::string* why) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && asked[0] != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    *why = SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !WaylandReachable()) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (!why->empty()) *why += "; ";
    *why += SDL_GetError();
  }
  if (why->empty()) *why = "no video driver to try";
  return false;
}

}  // namespace quafflin
