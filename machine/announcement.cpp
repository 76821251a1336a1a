/*
 * Turns announcements into one-line JSON objects, reads them back, and counts drinks from them.
 * Writing goes by std::visit to the Writer overload of the held type, which chains calls on a
 * JsonWriter. Reading goes the other way: JsonReader first parses the text into a map of keys to
 * values, then the "kind" value picks the type to build. The two directions share their key and
 * kind names only as string literals, so a change in one must be made in the other. DrinkTally
 * works on the typed announcements and writes its own JSON by hand.
 */
#include "machine/announcement.h"

#include <cctype>
#include <charconv>
#include <map>

namespace quafflin {
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

namespace {

class JsonWriter {
 public:
  // The object stays open until Done. As "kind" is already in it, every later key can start with a
  // comma without asking whether it is the first.
  explicit JsonWriter(const char* kind) { out_ = "{\"kind\":" + JsonString(kind); }
  JsonWriter& Int(const char* key, int v) {
    if (v != 0) Key(key) += std::to_string(v);
    return *this;
  }
  JsonWriter& Bool(const char* key, bool v) {
    if (v) Key(key) += "true";
    return *this;
  }
  JsonWriter& Text(const char* key, const std::string& v) {
    if (!v.empty()) Key(key) += JsonString(v);
    return *this;
  }
  // Unlike the other value writers this one has no test for an empty value, so a drink that names
  // nobody still carries "players":[].
  JsonWriter& Ints(const char* key, const std::vector<int>& v) {
    std::string& out = Key(key);
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(v[i]);
    }
    out += ']';
    return *this;
  }
  std::string Done() { return out_ + "}"; }

 private:
  // Returns the buffer itself for the value to be appended, so call it only once a value is sure
  // to follow.
  std::string& Key(const char* key) {
    out_ += ",";
    out_ += JsonString(key);
    out_ += ":";
    return out_;
  }
  std::string out_;
};

// std::visit needs an overload for each alternative, so a type added to Announcement stops the
// build here, but nothing reminds one to extend ParseAnnouncementJson.
struct Writer {
  std::string operator()(const MenuShown&) const { return JsonWriter("menu").Done(); }
  std::string operator()(const MenuMarked& a) const {
    return JsonWriter("marked").Int("item", a.item).Text("text", a.text).Done();
  }
  std::string operator()(const GameBegun& a) const { return JsonWriter("game").Text("game", a.game).Done(); }
  std::string operator()(const GameLeft& a) const { return JsonWriter("left").Text("game", a.game).Done(); }
  std::string operator()(const Turn& a) const { return JsonWriter("turn").Int("player", a.player).Done(); }
  std::string operator()(const Guess& a) const {
    return JsonWriter("guess").Int("dealer", a.dealer).Int("guesser", a.guesser).Int("try", a.try_number).Done();
  }
  std::string operator()(const Battle& a) const { return JsonWriter("battle").Int("number", a.number).Done(); }
  std::string operator()(const WarCalled&) const { return JsonWriter("war").Done(); }
  // A drink of player 2 with no time or beer comes out as {"kind":"drink","players":[2]}.
  std::string operator()(const Drink& a) const {
    return JsonWriter("drink")
        .Ints("players", a.players)
        .Int("seconds", a.seconds)
        .Text("beer", a.beer)
        .Bool("finishes", a.finishes)
        .Bool("everybody", a.everybody)
        .Done();
  }
  std::string operator()(const Minute& a) const {
    return JsonWriter("minute").Int("minute", a.minute).Int("seconds", a.seconds).Done();
  }
  std::string operator()(const BetsCall& a) const { return JsonWriter("bets").Bool("open", a.open).Done(); }
  std::string operator()(const HorseHome& a) const {
    return JsonWriter("home").Int("horse", a.horse).Int("place", a.place).Done();
  }
};

// The values of a flat JSON object as the writer makes them: strings, whole numbers, true and
// false, and arrays of whole numbers.
struct JsonValue {
  // Value fills at most one of these and no tag says which, so asking for another kind of value
  // gives that field's default.
  std::string text;
  long number = 0;
  bool boolean = false;
  std::vector<int> numbers;
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  // A repeated key keeps its last value. A comma must be followed by another key, so {"a":1,} is
  // refused.
  std::optional<std::map<std::string, JsonValue>> Object() {
    std::map<std::string, JsonValue> out;
    if (!Eat('{')) return std::nullopt;
    if (Eat('}')) return End(out);
    do {
      std::string key;
      JsonValue value;
      if (!String(&key) || !Eat(':') || !Value(&value)) return std::nullopt;
      out[key] = std::move(value);
    } while (Eat(','));
    if (!Eat('}')) return std::nullopt;
    return End(out);
  }

 private:
  // Only white space may follow the closing brace. The move is needed because `out` is a reference
  // and would otherwise be copied.
  std::optional<std::map<std::string, JsonValue>> End(std::map<std::string, JsonValue>& out) {
    Space();
    if (i_ != s_.size()) return std::nullopt;
    return std::move(out);
  }
  void Space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // What follows the word is not looked at here: truex leaves the x, which then fails as neither
  // comma nor closing bracket.
  bool Word(std::string_view w) {
    Space();
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        c = s_[i_++];
        if (c == 'u') {
          unsigned v = 0;
          if (i_ + 4 > s_.size()) return false;
          const auto [p, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
          // from_chars stops at the first character that is no hex digit, so the end pointer shows
          // whether all four were used. Codes above 0x7F are refused because they would not fit in
          // one UTF-8 byte.
          if (ec != std::errc() || p != s_.data() + i_ + 4 || v > 0x7F) return false;
          i_ += 4;
          c = static_cast<char>(v);
        } else if (c != '"' && c != '\\' && c != '/') {
          return false;
        }
      }
      *out += c;
    }
    return Eat('"');
  }
  // Reads whole numbers only: 1.5 gives 1 and leaves .5 for the caller to stumble on. A number too
  // big for long fails.
  bool Number(long* out) {
    Space();
    const auto [p, ec] = std::from_chars(s_.data() + i_, s_.data() + s_.size(), *out);
    if (ec != std::errc()) return false;
    i_ = static_cast<size_t>(p - s_.data());
    return true;
  }
  bool Value(JsonValue* v) {
    Space();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '"') return String(&v->text);
    if (Word("true")) return v->boolean = true;
    // The result means "parsed", not the value; `boolean` is already false in the fresh JsonValue
    // that Object passes.
    if (Word("false")) return true;
    if (Eat('[')) {
      if (Eat(']')) return true;
      do {
        long n = 0;
        if (!Number(&n)) return false;
        v->numbers.push_back(static_cast<int>(n));
      } while (Eat(','));
      return Eat(']');
    }
    return Number(&v->number);
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

std::string AnnouncementJson(const Announcement& announcement) { return std::visit(Writer{}, announcement); }

std::optional<Announcement> ParseAnnouncementJson(std::string_view json) {
  auto object = JsonReader(json).Object();
  if (!object) return std::nullopt;
  auto& o = *object;
  // Looking up a missing key inserts an empty JsonValue, so it reads as 0, false or empty text,
  // the very values the writer leaves out.
  const auto number = [&o](const char* key) { return static_cast<int>(o[key].number); };
  const std::string kind = o["kind"].text;
  if (kind == "menu") return MenuShown{};
  if (kind == "marked") return MenuMarked{number("item"), o["text"].text};
  if (kind == "game") return GameBegun{o["game"].text};
  if (kind == "left") return GameLeft{o["game"].text};
  if (kind == "turn") return Turn{number("player")};
  if (kind == "guess") return Guess{number("dealer"), number("guesser"), number("try")};
  if (kind == "battle") return Battle{number("number")};
  if (kind == "war") return WarCalled{};
  if (kind == "drink") {
    return Drink{o["players"].numbers, number("seconds"), o["beer"].text, o["finishes"].boolean,
                 o["everybody"].boolean};
  }
  if (kind == "minute") return Minute{number("minute"), number("seconds")};
  if (kind == "bets") return BetsCall{o["open"].boolean};
  if (kind == "home") return HorseHome{number("horse"), number("place")};
  return std::nullopt;
}

void DrinkTally::Add(const Announcement& announcement) {
  const Drink* drink = std::get_if<Drink>(&announcement);
  if (drink == nullptr) return;
  // A drink that names players is counted under them alone, even with `everybody` set; counting it
  // here too would make OfPlayer add it twice.
  if (drink->players.empty()) {
    if (drink->everybody) {
      ++everybody_.drinks;
      everybody_.seconds += drink->seconds;
    }
    return;
  }
  for (int player : drink->players) {
    if (player < 1 || player > 64) continue;  // no game has more; a bad number counts nowhere
    // Growing the vector gives the players skipped over zero counts: a first drink for player 3
    // makes three entries, and Players passes over the first two.
    if (players_.size() < static_cast<size_t>(player)) players_.resize(player);
    ++players_[player - 1].drinks;
    players_[player - 1].seconds += drink->seconds;
  }
}

// A number that no drink has named yet, or one out of range, gets the everybody drinks alone.
DrinkTally::Count DrinkTally::OfPlayer(int player) const {
  Count c = everybody_;
  if (player >= 1 && static_cast<size_t>(player) <= players_.size()) {
    c.drinks += players_[player - 1].drinks;
    c.seconds += players_[player - 1].seconds;
  }
  return c;
}

std::vector<int> DrinkTally::Players() const {
  std::vector<int> out;
  for (size_t i = 0; i < players_.size(); ++i) {
    if (players_[i].drinks > 0) out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

// The players' counts here leave out the everybody drinks, which OfPlayer would add in. Zeros are
// written too, and the nested objects are more than JsonReader takes, so ParseAnnouncementJson
// returns nothing for this text.
std::string DrinkTally::Json() const {
  const auto count = [](const Count& c) {
    return "{\"drinks\":" + std::to_string(c.drinks) + ",\"seconds\":" + std::to_string(c.seconds) + "}";
  };
  std::string out = "{\"kind\":\"tally\",\"players\":{";
  bool first = true;
  for (int player : Players()) {
    out += (first ? "\"" : ",\"") + std::to_string(player) + "\":" + count(players_[player - 1]);
    first = false;
  }
  return out + "},\"everybody\":" + count(everybody_) + "}";
}

// Seconds are named only when above 0, so one untimed drink of player 2 reads "player 2 1 drink".
std::string DrinkTally::Summary() const {
  std::string out;
  const auto add = [&out](const std::string& who, const Count& c) {
    if (!out.empty()) out += ", ";
    out += who;
    out += ' ';
    out += std::to_string(c.drinks);
    out += c.drinks == 1 ? " drink" : " drinks";
    if (c.seconds > 0) {
      out += ' ';
      out += std::to_string(c.seconds);
      out += " s";
    }
  };
  for (int player : Players()) add("player " + std::to_string(player), players_[player - 1]);
  if (everybody_.drinks > 0) add("everybody", everybody_);
  return out.empty() ? "no drinks" : out;
}

}  // namespace quafflin
