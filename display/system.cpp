/*
 * Lends the machine this System's note player for its lifetime only.
 */
#include "display/system.h"

namespace quafflin {

System::System(Machine& m) : machine(m) { machine.AttachPlayer(&player); }

System::~System() { machine.AttachPlayer(nullptr); }

}  // namespace quafflin
