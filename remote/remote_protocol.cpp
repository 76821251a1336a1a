/*
 * Turns the text of one phone message into a typed RemoteMessage or a refusal, and maps the
 * phone's keys to the key text the program reads. Parsing checks the length, then the UTF-8, then
 * splits at the first space and applies the rules of the word found, so each step can rely on
 * those before it. One key table serves both the parser and the lookup from a key back to its
 * word. Nothing is kept between calls.
 */
#include "remote/remote_protocol.h"

#include <array>
#include <cstdint>

#include "machine/key_codes.h"
#include "machine/utf8.h"

namespace quafflin {
namespace {

struct KeyName {
  std::string_view name;
  RemoteKey key;
};
// The names must stay string literals: RemoteKeyName returns data() as a C string and needs the
// ending null. A key without an entry here cannot be sent and is named "any".
constexpr std::array<KeyName, 7> kKeyNames{{
    {"up", RemoteKey::kUp},
    {"down", RemoteKey::kDown},
    {"left", RemoteKey::kLeft},
    {"right", RemoteKey::kRight},
    {"enter", RemoteKey::kEnter},
    {"esc", RemoteKey::kEscape},
    {"any", RemoteKey::kAny},
}};

// True for empty text, so the parser checks the length or emptiness of an argument before it
// relies on this.
bool AllOf(std::string_view text, bool (*pred)(char)) {
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Lower case only: a token with a capital A to F is refused as malformed.
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

bool IsArrow(RemoteKey key) {
  return key == RemoteKey::kUp || key == RemoteKey::kDown || key == RemoteKey::kLeft || key == RemoteKey::kRight;
}

ParsedRemoteMessage Refused(RemoteRefusal why) { return {std::nullopt, why}; }
// The refusal here is only a filler, so a caller must look at whether the message is set before
// reading it.
ParsedRemoteMessage Accepted(RemoteMessage m) { return {std::move(m), RemoteRefusal::kMalformed}; }

}  // namespace

bool IsValidUtf8(std::string_view text) {
  return DecodeUtf8(text, MalformedUtf8::kRefuse).has_value();
}

bool IsValidPlayerName(std::string_view name) {
  // The empty test comes first because front() and back() need at least one byte.
  if (name.empty() || !IsValidUtf8(name) || name.front() == ' ' || name.back() == ' ') return false;
  if (name.find("  ") != std::string_view::npos) return false;
  size_t chars = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b < 0x20 || b == 0x7F) return false;
    // C1 controls, U+0080..U+009F, are C2 80..C2 9F.
    if (b == 0xC2 && i + 1 < name.size() && static_cast<uint8_t>(name[i + 1]) < 0xA0) return false;
    // Counts characters by skipping continuation bytes, whose top bits are 10. An é is C3 A9: C3
    // counts, A9 does not, so sixteen of them take 32 bytes and still fit.
    if ((b & 0xC0) != 0x80) ++chars;
  }
  return chars <= kMaxPlayerNameChars;
}

ParsedRemoteMessage ParseRemoteMessage(std::string_view text) {
  // Checked before decoding, so an overlong text costs no more than this comparison: 256 bytes
  // pass, 257 do not.
  if (text.size() > kMaxRemoteMessageBytes) return Refused(RemoteRefusal::kTooLong);
  if (!IsValidUtf8(text)) return Refused(RemoteRefusal::kNotUtf8);
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return Refused(RemoteRefusal::kMalformed);
  const std::string_view word = text.substr(0, space);
  const std::string_view arg = text.substr(space + 1);
  // Comes before the check for a single argument, since "name Ann Lee" splits at the first space
  // and keeps "Ann Lee" whole.
  if (word == "name") {
    if (!IsValidPlayerName(arg)) return Refused(RemoteRefusal::kMalformed);
    return Accepted(NameMessage{std::string(arg)});
  }
  // The rules below read arg[0] and count on this refusal of an empty argument. A doubled or
  // trailing space, as in "key up ", is refused here too.
  if (arg.empty() || arg.find(' ') != std::string_view::npos) return Refused(RemoteRefusal::kMalformed);

  if (word == "key") {
    for (const KeyName& k : kKeyNames) {
      if (k.name == arg) return Accepted(KeyMessage{k.key});
    }
    return Refused(RemoteRefusal::kUnknownKey);
  }
  if (word == "hold" || word == "release") {
    for (const KeyName& k : kKeyNames) {
      // "hold enter" finds its name in the table but is no arrow, so it ends as an unknown key.
      if (k.name == arg && IsArrow(k.key)) return Accepted(HoldMessage{k.key, word == "hold"});
    }
    return Refused(RemoteRefusal::kUnknownKey);
  }
  if (word == "horse") {
    // The upper bound is '0' + 4, the character '4', so "1" to "4" pass.
    if (arg.size() != 1 || arg[0] < '1' || arg[0] > '0' + kRaceHorses) return Refused(RemoteRefusal::kMalformed);
    return Accepted(HorseMessage{arg[0] - '0'});
  }
  if (word == "join") {
    if (arg.size() != kJoinCodeDigits || !AllOf(arg, IsDigit)) return Refused(RemoteRefusal::kMalformed);
    return Accepted(JoinMessage{std::string(arg)});
  }
  if (word == "resume") {
    if (arg.size() != kSessionTokenChars || !AllOf(arg, IsHex)) return Refused(RemoteRefusal::kMalformed);
    return Accepted(ResumeMessage{std::string(arg)});
  }
  if (word == "player") {
    // Refusing a leading zero rules out "0" and "07", so a phone cannot choose number 0, which
    // stands for no choice yet.
    if (arg.size() > 2 || !AllOf(arg, IsDigit) || arg[0] == '0') return Refused(RemoteRefusal::kMalformed);
    // "16" gives 1 * 10 + 6 = 16 and passes; "17" is over the limit and is refused below.
    const int n = arg.size() == 1 ? arg[0] - '0' : (arg[0] - '0') * 10 + (arg[1] - '0');
    if (n < 1 || n > kMaxRemotePlayer) return Refused(RemoteRefusal::kMalformed);
    return Accepted(PlayerMessage{n});
  }
  if (word == "waiting" && arg == "code") return Accepted(WaitingMessage{});
  return Refused(RemoteRefusal::kMalformed);
}

std::string RemoteKeyText(RemoteKey key) {
  switch (key) {
    case RemoteKey::kUp: return ScanKeyText(kScanUp);
    case RemoteKey::kDown: return ScanKeyText(kScanDown);
    case RemoteKey::kLeft: return ScanKeyText(kScanLeft);
    case RemoteKey::kRight: return ScanKeyText(kScanRight);
    case RemoteKey::kEnter: return CharKeyText(kEnterChar);
    case RemoteKey::kEscape: return CharKeyText(kEscapeChar);
    case RemoteKey::kAny: return CharKeyText(' ');
  }
  return CharKeyText(' ');
}

const char* RemoteKeyName(RemoteKey key) {
  for (const KeyName& k : kKeyNames) {
    if (k.key == key) return k.name.data();
  }
  return "any";
}

const char* RemoteRefusalName(RemoteRefusal refusal) {
  switch (refusal) {
    case RemoteRefusal::kTooLong: return "too long";
    case RemoteRefusal::kNotUtf8: return "not UTF-8";
    case RemoteRefusal::kMalformed: return "malformed";
    case RemoteRefusal::kUnknownKey: return "unknown key";
  }
  return "malformed";
}

}  // namespace quafflin
