/*
 * Hands announcements to the current display's machine.
 */
#include "display/tell.h"

#include "display/display_state.h"

namespace quafflin {

// With no display, the announcement is dropped.
void Tell(const Announcement& announcement) {
  if (HaveDisplay()) Display().machine.Announce(announcement);
}

}  // namespace quafflin
