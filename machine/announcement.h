#pragma once
// What the games tell the players beside the picture: one small typed announcement per kind
// of message, made at the moment the message appears on the screen, and its one written
// form, a compact JSON object, which the simulated machine's trace ("tell {...}"), the
// remote's phones and the web page all read.
//
// Players are numbers as the games number them, from 1. The announcements are the only
// source: a drink tally is counted from them (DrinkTally), never kept beside them.
//
//   {"kind":"menu"}
//   {"kind":"marked","item":3,"text":"HORSE RACES"}   the menu's marker on its item 3
//   {"kind":"game","game":"LINKS"}                     a game begun from the menu
//   {"kind":"left","game":"LINKS"}                     ... and back at the menu, ended or left
//   {"kind":"turn","player":2}                         THIRTEEN BEERS, DRINKING SEVEN, LINKS
//   {"kind":"guess","dealer":1,"guesser":3,"try":2}    SCREW THE DEALER
//   {"kind":"battle","number":7}                       WAR's seventh battle decided
//   {"kind":"war"}                                     WAR's "WAR!" (one per stage)
//   {"kind":"drink","players":[2],"seconds":7}         seconds 0: the message gives no time
//   {"kind":"drink","players":[1,2,3],"seconds":7,"everybody":true}
//   {"kind":"drink","players":[4],"beer":"KING","finishes":true}
//   {"kind":"minute","minute":12,"seconds":60}         POWER HOUR's minute 12 of 60 begins;
//                                                      its "DRINK!" comes `seconds` later
//   {"kind":"bets","open":true}                        HORSE RACES' bets call shown / gone
//   {"kind":"home","horse":3,"place":1}                horse 1..4 (the lanes from the top) home
//
// Keys come in this order, "kind" first; a key whose value is its default (false, 0, empty)
// is left out.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quafflin {

struct MenuShown {};
struct MenuMarked {
  int item = 0;      // 1..8, as the menu numbers its items
  std::string text;  // the item's text
};
struct GameBegun {
  std::string game;
};
struct GameLeft {
  std::string game;
};
struct Turn {
  int player = 0;
};
struct Guess {
  int dealer = 0;
  int guesser = 0;
  int try_number = 1;  // 1, or 2 after the hint
};
struct Battle {
  int number = 0;
};
struct WarCalled {};
struct Drink {
  std::vector<int> players;  // who drinks; with `everybody` the game's whole table, maybe none
  int seconds = 0;           // how long, 0 where the message gives no time
  std::string beer = {};     // THIRTEEN BEERS: the beer drunk from ("KING")
  bool finishes = false;     // ... and this drink finishes it
  bool everybody = false;    // the message says everybody drinks
};
struct Minute {
  int minute = 0;   // 1..60
  int seconds = 0;  // until its "DRINK!"
};
struct BetsCall {
  bool open = false;
};
struct HorseHome {
  int horse = 0;  // 1..4: the lanes from the top, the aces of diamonds, hearts, clubs, spades
  int place = 0;  // 1 for the first home
};

using Announcement = std::variant<MenuShown, MenuMarked, GameBegun, GameLeft, Turn, Guess, Battle, WarCalled, Drink,
                                  Minute, BetsCall, HorseHome>;

// A text as a JSON string, in its quotes: quotes, backslashes and control bytes escaped, the
// rest (UTF-8 included) as it is.
std::string JsonString(std::string_view text);

// The announcement's JSON object, as above.
std::string AnnouncementJson(const Announcement& announcement);
// Reads what AnnouncementJson writes (the keys in any order, unknown keys ignored); nothing for
// any other text.
std::optional<Announcement> ParseAnnouncementJson(std::string_view json);

// Drinks and seconds counted from announcements: each drink counts once for each player it
// names; an everybody drink that names nobody (POWER HOUR's) counts apart, for every player.
class DrinkTally {
 public:
  struct Count {
    int drinks = 0;
    int seconds = 0;
    bool operator==(const Count&) const = default;
  };

  void Add(const Announcement& announcement);
  // A player's drinks, the table's everybody drinks included.
  Count OfPlayer(int player) const;
  // The players named by a drink so far, in order.
  std::vector<int> Players() const;
  // The everybody drinks that named nobody.
  Count Everybody() const { return everybody_; }
  // {"kind":"tally","players":{"1":{"drinks":3,"seconds":17},...},"everybody":{...}}
  std::string Json() const;
  // "player 1 3 drinks 17 s, player 2 ..., everybody 2 drinks" or "no drinks".
  std::string Summary() const;

 private:
  std::vector<Count> players_;  // index player - 1
  Count everybody_;
};

}  // namespace quafflin
