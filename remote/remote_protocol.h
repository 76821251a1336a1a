#pragma once
// What a phone and the program say to each other over the remote's WebSocket: short text
// messages of at most kMaxRemoteMessageBytes bytes of UTF-8, one word and at most one argument.
//   phone -> program: "join 1234", "resume <token>", "player 3", "key up", "hold up" and
//                     "release up" (an arrow held down and let go), "horse 2" (a pick while
//                     HORSE RACES calls for bets), and "name <name>", whose argument is the rest
//                     of the message: 1 to kMaxPlayerNameChars characters, spaces between words;
//                     and "waiting code" now and then from a phone at the code form, to keep
//                     its place
//   program -> phone: "welcome <token> <player>", "wrong <tries left>", "locked <seconds>",
//                     "busy <seconds>" (someone is guessing the code), "full", "expired", "player <n> [<name>]", "horse <n>" (0: not taken),
//                     and what the game tells (see RemoteParty): "tell {...}", "tally {...}",
//                     "recap {...}"
// The parser is pure: text in, a message or a refusal out, so a table test and a fuzz target
// can reach every case without a socket.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quafflin {

inline constexpr size_t kMaxRemoteMessageBytes = 256;
inline constexpr size_t kJoinCodeDigits = 4;
inline constexpr size_t kSessionTokenChars = 32;  // 128 random bits in hex
inline constexpr int kMaxRemotePlayer = 16;
inline constexpr size_t kMaxPlayerNameChars = 16;
inline constexpr int kRaceHorses = 4;

// The keys a phone has: the touch bar's arrows, Enter, Escape and "any key".
enum class RemoteKey { kUp, kDown, kLeft, kRight, kEnter, kEscape, kAny };

struct JoinMessage { std::string code; };
struct ResumeMessage { std::string token; };
struct PlayerMessage { int player = 0; };
struct KeyMessage { RemoteKey key; };
// Only the arrows are held: they are the keys that repeat.
struct HoldMessage { RemoteKey key; bool held = true; };
struct HorseMessage { int horse = 0; };
struct NameMessage { std::string name; };
struct WaitingMessage {};
using RemoteMessage = std::variant<JoinMessage, ResumeMessage, PlayerMessage, KeyMessage, HoldMessage,
                                   HorseMessage, NameMessage, WaitingMessage>;

// Why a message was refused; each closes the connection that sent it.
enum class RemoteRefusal { kTooLong, kNotUtf8, kMalformed, kUnknownKey };

struct ParsedRemoteMessage {
  std::optional<RemoteMessage> message;  // set when the text is a well-formed message
  RemoteRefusal refusal = RemoteRefusal::kMalformed;
};

ParsedRemoteMessage ParseRemoteMessage(std::string_view text);

bool IsValidUtf8(std::string_view text);
// A player's name as a phone may give it: valid UTF-8 of 1 to kMaxPlayerNameChars characters,
// no control characters, not starting or ending with a space, no two spaces together.
bool IsValidPlayerName(std::string_view name);

// The key text a phone's key puts in the type-ahead buffer: the same as the keyboard's.
std::string RemoteKeyText(RemoteKey key);
// The key's word in a "key" message ("up", "esc", "any").
const char* RemoteKeyName(RemoteKey key);

const char* RemoteRefusalName(RemoteRefusal refusal);

}  // namespace quafflin
