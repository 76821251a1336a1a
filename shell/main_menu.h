#pragma once

namespace quafflin {

// The hub of the program: "TODAY'S SPECIALS", seven games and "EXIT". Draws itself on the
// visible page 0, moves the marker with the up and down arrows (one beep per move), and
// starts the marked item with Enter. After a game returns it draws itself again with the
// marker on the first item. "EXIT" ends the program through the closing screen, so this
// never returns.
[[noreturn]] void MainMenu();

}  // namespace quafflin
