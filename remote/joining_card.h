#pragma once
// The joining card the window shows while phones may join: the address to open, a QR code
// of it and the code to enter, drawn in the PC's own glyphs.

#include <string>
#include <vector>

#include "machine/overlay_image.h"

namespace quafflin {

// The QR code of `text` as rows of modules (true = dark), without the quiet zone; empty when
// the text cannot be encoded.
std::vector<std::vector<bool>> QrModules(const std::string& text);

// The card at `scale` pixels per card pixel (1 for a 640-wide screen).
OverlayImage DrawJoiningCard(const std::string& address, const std::string& code, int scale);

}  // namespace quafflin
