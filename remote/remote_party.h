#pragma once
// The party as the phones see it: what the game tells (its announcements, passed on as they
// come), the drink tally counted from them, the players' names and the horses picked while
// HORSE RACES calls for bets. Pure: the server calls it under its lock and sends what it
// returns; a test walks a party through it without a socket.
//
// What it gives the phones, each a message of its own:
//   "tell {...}"   an announcement, as AnnouncementJson writes it
//   "tally {...}"  {"kind":"tally","players":{"1":{"drinks":3,"seconds":17}},
//                   "everybody":{"drinks":2,"seconds":0},"names":{"1":"Ann"}}
//   "recap {...}"  the same with "kind":"recap" and the last race's picks,
//                  "race":{"2":{"horse":3,"place":1}}: sent as the program ends

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/announcement.h"

namespace quafflin {

class RemoteParty {
 public:
  // The messages for every joined phone.
  std::vector<std::string> Announce(const Announcement& announcement);
  // What a phone that joins now is told, so that it shows what the screen shows: the game,
  // the turn (or minute, or bets call) of the moment, and the tally; nothing before any of them.
  std::vector<std::string> CatchUp() const;

  // A player's name (valid as IsValidPlayerName says), shown only on the phones and the host's
  // card; an empty one takes it away. The tally for every phone, with the names.
  std::string SetName(int player, const std::string& name);
  const std::map<int, std::string>& Names() const { return names_; }

  // A pick of `player`'s horse: taken only while the bets call shows and from a phone with a
  // number. The reply, "horse N", or "horse 0" when it was not taken.
  std::string PickHorse(int player, int horse);

  std::string TallyMessage() const { return "tally " + TallyJson("tally"); }
  std::string RecapMessage() const;
  const DrinkTally& Tally() const { return tally_; }

 private:
  std::string TallyJson(const char* kind) const;

  DrinkTally tally_;
  std::map<int, std::string> names_;
  std::optional<std::string> game_;   // the "tell" of the game being played
  std::optional<std::string> now_;    // the "tell" of its turn, minute or bets call
  bool bets_open_ = false;
  std::map<int, int> picks_;          // player -> horse, of the race now or the last one
  std::map<int, int> places_;         // horse -> place
};

}  // namespace quafflin
