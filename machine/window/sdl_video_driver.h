#pragma once
// SDL's video started on a display someone can see.

#include <string>

namespace quafflin {

// Starts SDL's video and events on a real display; false with the drivers' complaints in
// `why` when there is none. Drivers that show nothing are used only when SDL_VIDEODRIVER
// names them.
bool StartSdlVideo(std::string* why);

}  // namespace quafflin
