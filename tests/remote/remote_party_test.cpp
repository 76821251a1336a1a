// The party as the phones are told it: each announcement passed on, the tally after a drink,
// what a phone joining late is told, names, and horse picks only while the bets call shows.
#include "remote/remote_party.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quafflin {
namespace {

using Messages = std::vector<std::string>;

TEST(RemoteParty, PassesEachAnnouncementOnAndTheTallyAfterADrink) {
  RemoteParty party;
  EXPECT_EQ(party.CatchUp(), Messages{}) << "nothing to tell before the first announcement";
  EXPECT_EQ(party.Announce(GameBegun{"DRINKING SEVEN"}), Messages{R"(tell {"kind":"game","game":"DRINKING SEVEN"})"});
  EXPECT_EQ(party.Announce(Turn{2}), Messages{R"(tell {"kind":"turn","player":2})"});
  EXPECT_EQ(party.Announce(Drink{{2}, 7}),
            (Messages{R"(tell {"kind":"drink","players":[2],"seconds":7})",
                      R"(tally {"kind":"tally","players":{"2":{"drinks":1,"seconds":7}},"everybody":{"drinks":0,"seconds":0},"names":{}})"}));
  // A phone joining now sees the game, the turn of the moment and the tally.
  EXPECT_EQ(party.CatchUp(),
            (Messages{R"(tell {"kind":"game","game":"DRINKING SEVEN"})", R"(tell {"kind":"turn","player":2})",
                      party.TallyMessage()}));
  party.Announce(GameLeft{"DRINKING SEVEN"});
  EXPECT_EQ(party.CatchUp(), Messages{party.TallyMessage()}) << "back at the menu, the tally stays";
}

TEST(RemoteParty, NamesGoWithTheTallyEscapedAsJson) {
  RemoteParty party;
  EXPECT_EQ(party.SetName(3, "Zoë \"Z\""),
            R"(tally {"kind":"tally","players":{},"everybody":{"drinks":0,"seconds":0},"names":{"3":"Zoë \"Z\""}})");
  EXPECT_EQ(party.Names().at(3), "Zoë \"Z\"");
  party.SetName(3, "");
  EXPECT_TRUE(party.Names().empty());
}

TEST(RemoteParty, TakesAHorseOnlyWhileTheBetsCallShows) {
  RemoteParty party;
  party.Announce(GameBegun{"HORSE RACES"});
  EXPECT_EQ(party.PickHorse(1, 3), "horse 0") << "before the call";
  party.Announce(BetsCall{true});
  EXPECT_EQ(party.PickHorse(0, 3), "horse 0") << "a phone without a number";
  EXPECT_EQ(party.PickHorse(1, 5), "horse 0");
  EXPECT_EQ(party.PickHorse(1, 2), "horse 2");
  EXPECT_EQ(party.PickHorse(1, 3), "horse 3") << "a second pick replaces the first";
  EXPECT_EQ(party.PickHorse(2, 1), "horse 1");
  party.Announce(BetsCall{false});
  EXPECT_EQ(party.PickHorse(2, 4), "horse 0") << "after the call";
  party.Announce(HorseHome{3, 1});
  party.Announce(HorseHome{1, 2});
  EXPECT_EQ(party.RecapMessage(),
            R"(recap {"kind":"recap","players":{},"everybody":{"drinks":0,"seconds":0},"names":{},)"
            R"("race":{"1":{"horse":3,"place":1},"2":{"horse":1,"place":2}}})");
  // The next race's call starts afresh.
  party.Announce(BetsCall{true});
  EXPECT_EQ(party.RecapMessage(),
            R"(recap {"kind":"recap","players":{},"everybody":{"drinks":0,"seconds":0},"names":{},"race":{}})");
}

}  // namespace
}  // namespace quafflin
