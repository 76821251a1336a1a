// Random bytes as a phone's message: the parser never crashes, refuses what is too long or not
// UTF-8, and every message it accepts is written back to exactly the text it came from; and
// the sessions it reaches keep to their limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/remote_sessions.h"
#include "remote/remote_protocol.h"

namespace {

std::string Text(const quafflin::RemoteMessage& m) {
  using namespace quafflin;
  if (const auto* k = std::get_if<KeyMessage>(&m)) return std::string("key ") + RemoteKeyName(k->key);
  if (const auto* j = std::get_if<JoinMessage>(&m)) return "join " + j->code;
  if (const auto* r = std::get_if<ResumeMessage>(&m)) return "resume " + r->token;
  if (const auto* p = std::get_if<PlayerMessage>(&m)) return "player " + std::to_string(p->player);
  if (const auto* h = std::get_if<HoldMessage>(&m)) return (h->held ? "hold " : "release ") + std::string(RemoteKeyName(h->key));
  if (const auto* h = std::get_if<HorseMessage>(&m)) return "horse " + std::to_string(h->horse);
  if (const auto* n = std::get_if<NameMessage>(&m)) return "name " + n->name;
  if (std::holds_alternative<WaitingMessage>(m)) return "waiting code";
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedRemoteMessage parsed = ParseRemoteMessage(text);
  if (!parsed.message) return 0;
  if (size > kMaxRemoteMessageBytes || !IsValidUtf8(text)) std::abort();
  if (Text(*parsed.message) != text) std::abort();
  if (const auto* k = std::get_if<KeyMessage>(&*parsed.message)) {
    const std::string key = RemoteKeyText(k->key);
    if (key.empty() || key.size() > 2) std::abort();
  }
  // Every accepted message through the sessions, from a handful of connections that come and
  // go: the limits hold whatever they say.
  static int tokens = 0;
  static RemoteSessions sessions("1234", {}, [] {
    char t[33];
    std::snprintf(t, sizeof t, "%032x", ++tokens);
    return std::string(t);
  }, [] {
    static int codes = 0;
    return std::to_string(1000 + ++codes % 9000);
  });
  static double now_s = 0;
  now_s += 0.05 * (size % 7);
  const RemoteSessions::Id id = 1 + size % 8;
  if (size % 13 == 0) sessions.Closed(id);
  sessions.Open(id, "10.0.0." + std::to_string(id % 3), now_s);
  sessions.OnMessage(id, *parsed.message, now_s);
  sessions.TakeSilent(now_s);
  if (sessions.PhonesNow() > sessions.Guard().Limits().max_phones) std::abort();
  if (sessions.ConnectionsNow() > sessions.Guard().Limits().max_connections) std::abort();
  if (sessions.TokensKept() > static_cast<size_t>(sessions.Guard().Limits().max_tokens + sessions.PhonesNow())) std::abort();
  return 0;
}
