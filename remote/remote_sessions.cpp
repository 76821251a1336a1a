/*
 * Keeps the connections by id and the joined sessions by token, and decides what each phone
 * message leads to. A connection is opened, then joins with the code or resumes with a token; both
 * paths end in Welcome, which ties the token to the connection. Closing a connection leaves its
 * session behind, so the phone can come back while the token lives. No socket is touched here: the
 * returned Answer tells the caller what to send, close or carry out. These methods take no lock,
 * so callers must keep them from overlapping.
 */
#include "remote/remote_sessions.h"

#include <algorithm>

namespace quafflin {
namespace {

RemoteSessions::Answer Say(std::string reply) {
  RemoteSessions::Answer a;
  a.reply = std::move(reply);
  return a;
}

RemoteSessions::Answer Shut() {
  RemoteSessions::Answer a;
  a.close = true;
  return a;
}

}  // namespace

RemoteSessions::RemoteSessions(std::string code, RemoteLimits limits,
                               std::function<std::string()> new_token,
                               std::function<std::string()> new_code)
    : guard_(std::move(code), limits, std::move(new_code)), new_token_(std::move(new_token)) {}

RemoteSessions::Opened RemoteSessions::Open(Id id, const std::string& address, double now_s) {
  const RemoteLimits& limits = guard_.Limits();
  const auto from_address = std::count_if(connections_.begin(), connections_.end(),
                                          [&](const auto& c) { return c.second.address == address; });
  // Checked before the overall limit, so an address with its share used up cannot push out
  // another's waiting connection.
  if (from_address >= limits.connections_per_address) {
    guard_.Count(RemoteCount::kAddressFull);
    return {};
  }
  Opened opened{true, std::nullopt};
  if (static_cast<int>(connections_.size()) >= limits.max_connections) {
    auto oldest = connections_.end();
    for (auto i = connections_.begin(); i != connections_.end(); ++i) {
      // Only connections that have not joined can be let go, the one quiet for longest first. If
      // every place belongs to a joined phone, the newcomer is refused instead.
      if (!i->second.joined && (oldest == connections_.end() || i->second.active_s < oldest->second.active_s)) {
        oldest = i;
      }
    }
    if (oldest == connections_.end()) {
      guard_.Count(RemoteCount::kConnectionsFull);
      return {};
    }
    guard_.Count(RemoteCount::kLetGo);
    // The entry is erased at once to make room; the caller gets the id so that it can close the
    // socket.
    opened.let_go = oldest->first;
    connections_.erase(oldest);
  }
  Connection& c = connections_[id];
  c.address = address;
  c.active_s = now_s;
  return opened;
}

void RemoteSessions::Closed(Id id) {
  const auto i = connections_.find(id);
  // An unknown id is normal: Open, Welcome and TakeSilent drop entries before their sockets have
  // closed, and the later report of the close must change nothing.
  if (i == connections_.end()) return;
  if (i->second.joined) {
    --phones_now_;
    const auto s = tokens_.find(i->second.token);
    // The holder is cleared only if it is still this connection, so a late close cannot take the
    // session from a newer one. The session itself stays, for a resume.
    if (s != tokens_.end() && s->second.holder == id) s->second.holder.reset();
    players_changed_ = true;
  }
  connections_.erase(i);
}

void RemoteSessions::Forget(std::map<std::string, Session>::iterator session) {
  // The order list goes first because its search reads the token from the map entry erased next.
  // The token must be in the list, as erasing end() is undefined; Welcome adds it whenever it
  // creates a session.
  joined_order_.erase(std::find(joined_order_.begin(), joined_order_.end(), session->first));
  tokens_.erase(session);
  players_changed_ = true;
}

std::vector<RemotePlayer> RemoteSessions::Players() const {
  std::vector<RemotePlayer> out;
  for (const std::string& token : joined_order_) {
    // at() relies on the list and the map holding the same tokens, which Welcome and Forget keep
    // true.
    const Session& s = tokens_.at(token);
    RemotePlayer p;
    p.number = s.player;
    p.connected = s.holder.has_value();
    out.push_back(p);
  }
  return out;
}

RemoteSessions::Session* RemoteSessions::FindSession(const std::string& token, double now_s) {
  const auto s = tokens_.find(token);
  if (s == tokens_.end()) return nullptr;
  // A session that a phone holds does not expire. With a life of 60 seconds, one left without a
  // holder and last used at 100 is still found at 160 and forgotten just after.
  if (!s->second.holder && now_s - s->second.used_s > guard_.Limits().token_life_s) {
    Forget(s);
    return nullptr;
  }
  return &s->second;
}

void RemoteSessions::KeepTokensBounded(double now_s) {
  const RemoteLimits& limits = guard_.Limits();
  for (auto s = tokens_.begin(); s != tokens_.end();) {
    const bool expired = !s->second.holder && now_s - s->second.used_s > limits.token_life_s;
    if (expired) {
      // The iterator moves on before Forget erases the entry it pointed to, since erasing makes
      // that one invalid.
      Forget(s++);
    } else {
      ++s;
    }
  }
  // Past the limit, the sessions unused longest are forgotten first; one a phone holds now
  // never is (there are fewer phones than kept sessions).
  while (static_cast<int>(tokens_.size()) > limits.max_tokens) {
    auto oldest = tokens_.end();
    for (auto s = tokens_.begin(); s != tokens_.end(); ++s) {
      if (!s->second.holder && (oldest == tokens_.end() || s->second.used_s < oldest->second.used_s)) oldest = s;
    }
    // With every session held there is nothing to forget, and without this the loop would not end.
    if (oldest == tokens_.end()) break;
    Forget(oldest);
  }
}

RemoteSessions::Answer RemoteSessions::Welcome(Id id, Connection& c, const std::string& token, double now_s) {
  // Tested before the next line, which creates the session when the token is new. A resumed token
  // keeps its old place in the order.
  if (tokens_.count(token) == 0) joined_order_.push_back(token);
  Session& s = tokens_[token];
  Answer a;
  if (s.holder && *s.holder != id) {
    // The same phone again (a reload, a network that came back): its older connection goes,
    // so that one session holds one place.
    a.replaced = *s.holder;
    guard_.Count(RemoteCount::kReplaced);
    Closed(*s.holder);
  }
  s.holder = id;
  s.used_s = now_s;
  c.joined = true;
  c.token = token;
  ++phones_now_;
  players_changed_ = true;
  // Runs only once the holder is set, so the session being welcomed cannot be the one forgotten.
  KeepTokensBounded(now_s);
  a.reply = "welcome " + token + " " + std::to_string(s.player);
  a.player = s.player;
  a.welcomed = true;
  return a;
}

RemoteSessions::Answer RemoteSessions::OnMessage(Id id, const RemoteMessage& message, double now_s) {
  const auto found = connections_.find(id);
  // The connection was let go or replaced but its socket still delivered a message, so the caller
  // is told to close it.
  if (found == connections_.end()) return Shut();
  Connection& c = found->second;
  // Every message counts as activity, whatever its outcome. Open and TakeSilent judge waiting
  // connections by this time.
  c.active_s = now_s;
  const RemoteLimits& limits = guard_.Limits();
  Answer a;
  if (const auto* key = std::get_if<KeyMessage>(&message)) {
    if (!c.joined) {
      guard_.Count(RemoteCount::kKeyBeforeJoin);
      return Shut();
    }
    // Keys and holds draw on the same allowance of the connection. A key over it is answered with
    // "drop" and does not reach the program.
    if (!c.rate.Admit(limits.keys_per_second, limits.key_burst, now_s)) {
      guard_.Count(RemoteCount::kKeysDropped);
      return Say("drop");
    }
    // The entry is sure to exist, because a held session is not forgotten. Otherwise [] would
    // create one missing from the order list.
    Session& s = tokens_[c.token];
    s.used_s = now_s;
    a.reply = "ok";
    a.key_text = RemoteKeyText(key->key);
    a.player = s.player;
    return a;
  }
  if (const auto* join = std::get_if<JoinMessage>(&message)) {
    // A phone that has already joined gets an empty answer, and the guard does not see the
    // attempt.
    if (c.joined) return a;
    const RemoteGuard::JoinAnswer j = guard_.TryJoin(c.address, join->code, phones_now_, now_s);
    // Rounds up to whole seconds so the phone does not try too early: 4.2 becomes 5, while 4.0
    // stays 4.
    const auto seconds = [](double s) { return std::to_string(static_cast<int>(s + 0.999)); };
    switch (j.result) {
      case RemoteGuard::Join::kWelcome: return Welcome(id, c, new_token_(), now_s);
      case RemoteGuard::Join::kWrong: return Say("wrong " + std::to_string(j.tries_left));
      case RemoteGuard::Join::kLocked: return Say("locked " + seconds(j.wait_s));
      case RemoteGuard::Join::kBusy: return Say("busy " + seconds(j.wait_s));
      case RemoteGuard::Join::kFull: return Say("full");
    }
    return a;
  }
  if (const auto* resume = std::get_if<ResumeMessage>(&message)) {
    if (c.joined) return a;
    Session* s = FindSession(resume->token, now_s);
    if (s == nullptr) {
      guard_.Count(RemoteCount::kUnknownToken);
      return Say("expired");
    }
    // A phone taking its own place back never finds the places full.
    if (!s->holder && phones_now_ >= limits.max_phones) {
      guard_.Count(RemoteCount::kPhonesFull);
      return Say("full");
    }
    return Welcome(id, c, resume->token, now_s);
  }
  if (const auto* player = std::get_if<PlayerMessage>(&message)) {
    if (!c.joined) {
      guard_.Count(RemoteCount::kKeyBeforeJoin);
      return Shut();
    }
    // Stored with the session, not the connection, so the number comes back with a resume. Nothing
    // here stops two sessions from choosing the same one.
    tokens_[c.token].player = player->player;
    players_changed_ = true;
    a.reply = "player " + std::to_string(player->player);
    a.player = player->player;
    return a;
  }
  if (std::holds_alternative<HoldMessage>(message) || std::holds_alternative<HorseMessage>(message) ||
      std::holds_alternative<NameMessage>(message)) {
    if (!c.joined) {
      guard_.Count(RemoteCount::kKeyBeforeJoin);
      return Shut();
    }
    // A hold is a press, counted as one; its release always passes, so nothing stays held.
    const auto* hold = std::get_if<HoldMessage>(&message);
    if (hold != nullptr && hold->held && !c.rate.Admit(limits.keys_per_second, limits.key_burst, now_s)) {
      guard_.Count(RemoteCount::kKeysDropped);
      return Say("drop");
    }
    Session& s = tokens_[c.token];
    s.used_s = now_s;
    // Leaves the work to the caller, which has the party and the sinks; only the player number
    // goes along, with no reply set.
    a.pass = true;
    a.player = s.player;
    return a;
  }
  return a;  // a phone at the code form saying it is still there: its activity is all
}

std::vector<RemoteSessions::Id> RemoteSessions::TakeSilent(double now_s) {
  std::vector<Id> out;
  for (auto i = connections_.begin(); i != connections_.end();) {
    // With a limit of 60 seconds, a connection last heard at 10 is taken at 70. Joined phones are
    // passed over here.
    if (!i->second.joined && now_s - i->second.active_s >= guard_.Limits().join_within_s) {
      guard_.Count(RemoteCount::kNotJoinedInTime);
      out.push_back(i->first);
      // Removed now, so the caller must close the sockets of the ids it gets; they will not be
      // listed again.
      i = connections_.erase(i);
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace quafflin
