#pragma once
// The games' announcements (machine/announcement.h), handed to the machine as they are made:
// a game calls Tell beside the PrintText (or the page copy) that shows the matching message,
// so that the announcement's moment is the message's.
//   PrintText("PLAYER" + NumberText(player) + " DRINKS FOR SEVEN SECONDS!", true);
//   Tell(Drink{{player}, 7});

#include "machine/announcement.h"

namespace quafflin {

void Tell(const Announcement& announcement);

}  // namespace quafflin
