#pragma once

#include "display/raster.h"

namespace quafflin {

// The opening of every run, on the 350-line mode with page 1 drawn and page 0 shown: a
// joystick slides in, "KELVARTH GAMES PRESENTS..." brightens to a short tune, and the title
// screen plays its fifteen-note tune over and over until a key is read. That key (any key,
// an arrow too) is consumed; keys pressed earlier end the loop after its first note. Leaves
// page 0 drawn and shown, the text colour at 15, and the sprite in `joystick_sprite`, which
// the caller keeps for the whole run.
void TitleSequence(BlockImage& joystick_sprite);

// The title screen itself, drawn straight on the active page with no pauses: the letters,
// the subtitle, the prompt, the credit, the bottle and the deck.
void DrawTitleScreen();

}  // namespace quafflin
