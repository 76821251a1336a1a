#pragma once
// The headless runner's screenshots of the shown picture: PNG in the palette's colours, PGM as
// raw colour numbers.

#include <string>

#include "machine/machine.h"

namespace quafflin {

// Both return false, with a one-line message in `error`, when the file cannot be written
// whole (the close is checked too: a full disk shows only there).
bool WritePng(const std::string& path, const ShownPicture& picture, std::string* error);
bool WritePgm(const std::string& path, const ShownPicture& picture, std::string* error);

}  // namespace quafflin
