#pragma once
// Screenshots of the shown picture: PNG in the palette's colours, PGM as raw colour numbers.

#include <string>

#include "machine/machine.h"

namespace quafflin {

// Both return false (and leave a message in `error`) when the file cannot be written.
bool WritePng(const std::string& path, const ShownPicture& picture, std::string* error);
bool WritePgm(const std::string& path, const ShownPicture& picture, std::string* error);

}  // namespace quafflin
