/*
 * Attaches the note player to the machine for the state's lifetime.
 */
#include "display/display_state.h"

namespace quafflin {

DisplayState::DisplayState(Machine& m) : machine(m) { machine.AttachPlayer(&player); }

// This body runs before the player member is destroyed.
DisplayState::~DisplayState() { machine.AttachPlayer(nullptr); }

}  // namespace quafflin
