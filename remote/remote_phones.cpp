// The remote server carrying out what the phones say: each message through the sessions, its
// reply, and the party's broadcasts.
#include "remote/http_request.h"
#include "remote/remote_handshake.h"
#include "remote/remote_server_impl.h"

namespace quafflin {

// Takes the mutex itself, and std::mutex cannot be locked twice by one thread, so this must not be
// called with it held. HandleMessage makes its Refuse calls, which end here, before it locks.
void RemoteServer::Impl::Count(RemoteCount c) {
  std::lock_guard<std::mutex> lock(mutex);
  sessions->Guard().Count(c);
}

void RemoteServer::Impl::Reply(lws* wsi, Phone& phone, std::string text) {
  // With 1024 messages already waiting, the next one is dropped without a word to the caller.
  if (phone.outbox.size() >= kMaxQueuedReplies) return;
  phone.outbox.push_back(std::move(text));
  // Nothing is written here: this asks the library for a turn when the socket can take bytes. It
  // belongs on the service thread, as the rest of the outbox handling does.
  lws_callback_on_writable(wsi);
}

// Closes another connection the sessions let go, once it can be written to.
void RemoteServer::Impl::CloseLater(RemoteSessions::Id id, int code, const char* why) {
  // An id no longer in the map means the socket has already gone, and there is nothing left to
  // close.
  const auto i = open.find(id);
  if (i == open.end()) return;
  // The library's per-connection space holds one Connection pointer, so the user data is a pointer
  // to a pointer, and it may be null.
  if (auto* c = *static_cast<Connection**>(lws_wsi_user(i->second))) Close(i->second, *c, code, why);
}

// Closes the connection for a message that must never reach the program.
int RemoteServer::Impl::Refuse(lws* wsi, RemoteCount count, int code, const char* why) {
  Count(count);
  if (auto* c = *static_cast<Connection**>(lws_wsi_user(wsi))) Close(wsi, *c, code, why);
  return -1;
}

// Parses without the lock, lets the sessions judge the message under it, then acts on their
// Answer: close, reply, deliver a key, or carry out what was passed on. Returns -1 when the
// connection is to end, 0 otherwise.
int RemoteServer::Impl::HandleMessage(lws* wsi, Phone& phone, std::string_view text) {
  const ParsedRemoteMessage parsed = ParseRemoteMessage(text);
  if (!parsed.message) {
    switch (parsed.refusal) {
      case RemoteRefusal::kTooLong:
        return Refuse(wsi, RemoteCount::kTooLong, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "too long");
      case RemoteRefusal::kNotUtf8:
        return Refuse(wsi, RemoteCount::kNotUtf8, LWS_CLOSE_STATUS_INVALID_PAYLOAD, "not UTF-8");
      case RemoteRefusal::kUnknownKey:
        return Refuse(wsi, RemoteCount::kUnknownKey, LWS_CLOSE_STATUS_POLICY_VIOLATION, "unknown key");
      case RemoteRefusal::kMalformed:
        return Refuse(wsi, RemoteCount::kMalformed, LWS_CLOSE_STATUS_POLICY_VIOLATION, "malformed");
    }
  }
  const RemoteMessage& m = *parsed.message;
  // A unique_lock, because several paths below must let go of the mutex before they call Close or
  // the program's sinks.
  std::unique_lock<std::mutex> lock(mutex);
  RemoteSessions::Answer a = sessions->OnMessage(phone.id, m, RemoteNowS());
  // The sessions have already dropped the replaced id, so only its socket is left to close.
  if (a.replaced) CloseLater(*a.replaced, LWS_CLOSE_STATUS_NORMAL, "replaced");
  if (a.close) {
    lock.unlock();
    if (auto* c = *static_cast<Connection**>(lws_wsi_user(wsi))) Close(wsi, *c, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
    return -1;
  }
  // The sessions know numbers but no names, so their plain "player 3" gives way to one that adds
  // the name the party has for 3.
  if (std::holds_alternative<PlayerMessage>(m)) a.reply = PlayerReply(a.player);
  if (!a.reply.empty()) Reply(wsi, phone, std::move(a.reply));
  if (a.welcomed) {
    // From here on broadcasts reach this phone. The map keeps a bare pointer, so the entry must
    // not outlive the Phone. The catch-up is queued after the welcome, which the phone therefore
    // reads first.
    joined[wsi] = &phone;
    for (std::string& c : party.CatchUp()) Reply(wsi, phone, std::move(c));
  }
  if (!a.pass) {
    // The sink is the program's own code and may ask the server for something that locks the same
    // mutex, such as Players, so it runs unlocked.
    lock.unlock();
    if (a.key_text) {
      sink(*a.key_text, a.player);
      keys_delivered.fetch_add(1, std::memory_order_relaxed);
    }
    return 0;
  }
  if (const auto* horse = std::get_if<HorseMessage>(&m)) {
    Reply(wsi, phone, party.PickHorse(a.player, horse->horse));
  } else if (const auto* name = std::get_if<NameMessage>(&m)) {
    if (a.player == 0) {
      Reply(wsi, phone, "player 0");  // a name goes with a number
      return 0;
    }
    // The new name joins the end of the queue, so announcements already waiting go out before it.
    // The phone that sent the name gets its own reply first, then the broadcast like the others.
    broadcasts.push_back(party.SetName(a.player, name->name));
    sessions->PlayersChanged();
    Reply(wsi, phone, PlayerReply(a.player));
    SendBroadcasts();
  } else if (const auto* hold = std::get_if<HoldMessage>(&m)) {
    lock.unlock();
    Hold(wsi, phone, *hold);
  }
  return 0;
}

// An arrow held down or let go, once within the rate.
void RemoteServer::Impl::Hold(lws* wsi, Phone& phone, const HoldMessage& hold) {
  // One bit for each key by its place in the enum: up 1, down 2, left 4, right 8.
  const uint32_t bit = 1u << static_cast<int>(hold.key);
  // A second hold of a held arrow changes nothing and gets no reply. The same goes for a release
  // whose hold was dropped by the rate limit, since its bit was never set.
  if (hold.held == ((phone.held & bit) != 0)) return;
  phone.held ^= bit;
  if (options.hold_sink) {
    // With a hold sink both edges are passed on; without one, only the hold is delivered, as a
    // single press. Either way only the hold adds to the keys counted.
    options.hold_sink(phone.id, RemoteKeyText(hold.key), hold.held);
  } else if (hold.held) {
    sink(RemoteKeyText(hold.key), 0);
  }
  if (hold.held) keys_delivered.fetch_add(1, std::memory_order_relaxed);
  Reply(wsi, phone, "ok");
}

// Reads the party's names, so the caller must hold the mutex.
std::string RemoteServer::Impl::PlayerReply(int player) const {
  const auto name = party.Names().find(player);
  return "player " + std::to_string(player) + (name == party.Names().end() ? "" : " " + name->second);
}

// Hands the broadcasts waiting to every joined phone. On the service thread, with the lock.
void RemoteServer::Impl::SendBroadcasts() {
  for (const std::string& m : broadcasts) {
    // Each phone gets its own copy through Reply, so one whose outbox is full misses the message
    // while the others still get it.
    for (auto& [wsi, phone] : joined) Reply(wsi, *phone, m);
  }
  broadcasts.clear();
}

// What a phone that goes away held is let go.
void RemoteServer::Impl::LetGo(Phone& phone) {
  if (phone.held == 0 || !options.hold_sink) return;
  // Only arrows can be set, as the parser accepts no other key in a hold. A value of 5 (1 + 4)
  // lets go of up and left.
  for (RemoteKey key : {RemoteKey::kUp, RemoteKey::kDown, RemoteKey::kLeft, RemoteKey::kRight}) {
    if (phone.held & (1u << static_cast<int>(key))) options.hold_sink(phone.id, RemoteKeyText(key), false);
  }
  phone.held = 0;
}

// True once no broadcast waits to be handed out and no joined phone has a message queued; with no
// phones joined, an empty broadcast queue is enough. Run uses it to tell Stop that the recap has
// left the queues.
bool RemoteServer::Impl::AllSent() {
  std::lock_guard<std::mutex> lock(mutex);
  if (!broadcasts.empty()) return false;
  for (const auto& [wsi, phone] : joined) {
    if (!phone->outbox.empty()) return false;
  }
  return true;
}


// The Host (and for a WebSocket the Origin) must name this server; 421 otherwise.
bool RemoteServer::Impl::HostIsOurs(const HttpRequest& request, bool websocket) {
  const std::string* host = request.Find("host");
  const std::string* origin = request.Find("origin");
  const std::string_view origin_view = origin != nullptr ? std::string_view(*origin) : std::string_view();
  // The pointer keeps two cases apart: null for plain HTTP, and a pointer to an empty view for a
  // WebSocket that sent no Origin. A missing Host goes in as an empty view.
  const HandshakeVerdict v = CheckHandshake(host != nullptr ? std::string_view(*host) : std::string_view(),
                                            websocket ? &origin_view : nullptr, bound, port);
  if (v == HandshakeVerdict::kAccept) return true;
  Count(v == HandshakeVerdict::kForeignHost ? RemoteCount::kForeignHost : RemoteCount::kForeignOrigin);
  return false;
}

}  // namespace quafflin
