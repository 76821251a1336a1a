/*
 * Turns game announcements into text messages for the phones, and remembers enough of them to
 * bring a late phone up to date. Announce updates the state that CatchUp, PickHorse and
 * RecapMessage read later. The kept game and turn are the very texts sent before, so a late phone
 * gets the same words as the others.
 */
#include "remote/remote_party.h"

#include <variant>

namespace quafflin {

std::vector<std::string> RemoteParty::Announce(const Announcement& a) {
  std::vector<std::string> out{"tell " + AnnouncementJson(a)};
  if (std::holds_alternative<GameBegun>(a)) {
    game_ = out.front();
    // A turn from the previous game must not be replayed under the new one.
    now_.reset();
  } else if (std::holds_alternative<GameLeft>(a) || std::holds_alternative<MenuShown>(a)) {
    game_.reset();
    now_.reset();
    // Picks and places stay, so the recap can still show the last race.
    bets_open_ = false;
  } else if (std::holds_alternative<Turn>(a) || std::holds_alternative<Guess>(a) ||
             std::holds_alternative<Minute>(a)) {
    now_ = out.front();
  } else if (const auto* bets = std::get_if<BetsCall>(&a)) {
    bets_open_ = bets->open;
    if (bets->open) {
      // Cleared when bets open, not when they close: the race and the recap after it still need
      // them.
      picks_.clear();
      places_.clear();
      now_ = out.front();
    } else {
      now_.reset();
    }
  } else if (const auto* home = std::get_if<HorseHome>(&a)) {
    places_[home->horse] = home->place;
  } else if (std::holds_alternative<Drink>(a)) {
    tally_.Add(a);
    out.push_back(TallyMessage());
  }
  return out;
}

std::vector<std::string> RemoteParty::CatchUp() const {
  std::vector<std::string> out;
  if (game_) out.push_back(*game_);
  if (now_) out.push_back(*now_);
  // Names alone are enough for a tally, even before the first drink.
  if (!tally_.Players().empty() || tally_.Everybody().drinks > 0 || !names_.empty()) out.push_back(TallyMessage());
  return out;
}

std::string RemoteParty::SetName(int player, const std::string& name) {
  if (name.empty()) {
    names_.erase(player);
  } else {
    names_[player] = name;
  }
  return TallyMessage();
}

std::string RemoteParty::PickHorse(int player, int horse) {
  // A refusal leaves any earlier pick as it was.
  if (!bets_open_ || player < 1 || horse < 1 || horse > 4) return "horse 0";
  picks_[player] = horse;
  return "horse " + std::to_string(horse);
}

std::string RemoteParty::TallyJson(const char* kind) const {
  std::string json = tally_.Json();
  // Swaps the kind by length alone, so the tally's JSON must begin with exactly this text and end
  // with its closing brace, which is removed next to let the names in.
  json.replace(0, std::string("{\"kind\":\"tally\"").size(), std::string("{\"kind\":\"") + kind + "\"");
  json.pop_back();  // its closing brace
  json += ",\"names\":{";
  bool first = true;
  for (const auto& [player, name] : names_) {
    json += (first ? "\"" : ",\"") + std::to_string(player) + "\":" + JsonString(name);
    first = false;
  }
  return json + "}}";
}

std::string RemoteParty::RecapMessage() const {
  std::string json = TallyJson("recap");
  // Drops the outer brace, so that the race becomes a member beside the names.
  json.pop_back();
  json += ",\"race\":{";
  bool first = true;
  for (const auto& [player, horse] : picks_) {
    // A picked horse with no place recorded is reported with place 0.
    const auto place = places_.find(horse);
    json += (first ? "\"" : ",\"") + std::to_string(player) + "\":{\"horse\":" + std::to_string(horse) +
            ",\"place\":" + std::to_string(place == places_.end() ? 0 : place->second) + "}";
    first = false;
  }
  return "recap " + json + "}}";
}

}  // namespace quafflin
