#pragma once
// The remote's sessions: which connections are open and from where, which have joined, the
// session tokens that let a phone come back without the code, and what each message of a
// connection leads to. Pure policy over connection numbers, with the time passed in, so that
// a test can walk a party through it on a simulated clock; the server only carries it out.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote/remote_guard.h"
#include "remote/remote_protocol.h"

namespace quafflin {

// A player as the host sees them: the number their phone chose (0 until it chooses), and
// whether the phone is connected now or away (asleep, reloading). One who comes back with their
// session keeps their place and number.
struct RemotePlayer {
  int number = 0;
  std::string name;
  bool connected = false;
};

class RemoteSessions {
 public:
  using Id = uint64_t;

  // `new_token` gives a fresh session token (kSessionTokenChars of hex), `new_code` the next
  // joining code when the guard changes it.
  RemoteSessions(std::string code, RemoteLimits limits, std::function<std::string()> new_token,
                 std::function<std::string()> new_code = nullptr);

  // A WebSocket connection from `address` opens. Refused when that address has its share open,
  // or every place is taken by joined phones; when only connections at the code form fill
  // them, the one silent longest is let go (`let_go`) to make room.
  struct Opened {
    bool accepted = false;
    std::optional<Id> let_go;
  };
  Opened Open(Id id, const std::string& address, double now_s);
  void Closed(Id id);

  // What a well-formed message of connection `id` leads to.
  struct Answer {
    std::string reply;                    // to this connection; empty: none
    bool close = false;                   // this connection is closed for the message
    std::optional<std::string> key_text;  // a key for the program, from player `player`
    int player = 0;                       // the session's player number, once joined
    bool welcomed = false;                // the connection joined with this message
    // A hold, a horse or a name from a joined phone (a hold within the rate): the server's
    // own to carry out for `player`.
    bool pass = false;
    std::optional<Id> replaced;           // an older connection of the same session, to close
  };
  Answer OnMessage(Id id, const RemoteMessage& message, double now_s);

  // The connections still at the code form and silent for longer than the limit, to close.
  std::vector<Id> TakeSilent(double now_s);

  // The sessions kept, in the order they joined; and whether they changed since last asked.
  std::vector<RemotePlayer> Players() const;
  bool TakePlayersChanged() { return std::exchange(players_changed_, false); }
  void PlayersChanged() { players_changed_ = true; }  // a name given

  int PhonesNow() const { return phones_now_; }
  int ConnectionsNow() const { return static_cast<int>(connections_.size()); }
  size_t TokensKept() const { return tokens_.size(); }
  RemoteGuard& Guard() { return guard_; }
  const RemoteGuard& Guard() const { return guard_; }

 private:
  struct Connection {
    std::string address;
    double active_s = 0;  // its last well-formed message, or its opening
    bool joined = false;
    std::string token;
    RemoteGuard::KeyRate rate;
  };
  struct Session {
    int player = 0;
    double used_s = 0;
    std::optional<Id> holder;  // the connection that has it now
  };
  Answer Welcome(Id id, Connection& c, const std::string& token, double now_s);
  Session* FindSession(const std::string& token, double now_s);
  void KeepTokensBounded(double now_s);
  void Forget(std::map<std::string, Session>::iterator session);

  RemoteGuard guard_;
  std::function<std::string()> new_token_;
  std::map<Id, Connection> connections_;
  std::map<std::string, Session> tokens_;
  std::vector<std::string> joined_order_;  // the kept sessions' tokens, as they joined
  int phones_now_ = 0;
  bool players_changed_ = false;
};

}  // namespace quafflin
