#pragma once

namespace quafflin {

// The last screen: shows the prompt, waits for a key, restores the palette and the text
// mode, and ends the program with status 0. Does not return.
[[noreturn]] void ClosingScreen();

}  // namespace quafflin
