#pragma once
// The joining card the window shows while phones may join: the addresses to open, a QR code
// of the first, the code to enter and who has joined, drawn in the PC's own glyphs at a size
// readable from across a room (on a 1080-line screen the QR code is at least 240 pixels with
// its quiet zone, the code's digits 60 pixels tall and the address 28).

#include <string>
#include <vector>

#include "machine/overlay_image.h"
#include "machine/placement.h"

namespace quafflin {

// The QR code of `text` as rows of modules (true = dark), without the quiet zone; empty when
// the text cannot be encoded.
std::vector<std::vector<bool>> QrModules(const std::string& text);

struct CardPlayer {
  int number = 0;  // the player number the phone chose; 0 until it chooses
  std::string name;
  bool connected = false;  // false: away (asleep, reloading)
};

struct JoiningCardInfo {
  std::vector<std::string> addresses;  // the joining addresses; none: no local network
  std::string code;
  std::vector<CardPlayer> players;  // in the order they joined
  bool someone_guessing = false;    // wrong codes from everywhere are over their limit
};

// The message, on standard output and the card, when no address of this machine is on a local
// network.
extern const char kNoLocalNetwork[];

// The card's text, line by line, as drawn (without the QR code).
std::vector<std::string> JoiningCardLines(const JoiningCardInfo& info);

// The card for an output of out_w x out_h pixels: standing (a column) or lying (a row).
OverlayImage DrawJoiningCard(const JoiningCardInfo& info, int out_w, int out_h, bool lying);

// Both shapes' sizes, for the layout.
CardShapes JoiningCardShapes(const JoiningCardInfo& info, int out_w, int out_h);

}  // namespace quafflin
