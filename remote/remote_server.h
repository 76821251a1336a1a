#pragma once
// The remote: a small HTTP and WebSocket server on the local network, on a thread of its own,
// through which every player's phone gives the keys of the touch bar. It serves only its own
// page, lets in only phones that know the joining code, and hands each key of a joined phone
// to the program's type-ahead buffer through the sink. Nothing listens unless it is started.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/announcement.h"
#include "remote/remote_guard.h"
#include "remote/remote_sessions.h"

namespace quafflin {

struct RemoteOptions {
  int port = 8765;
  // Empty (or 0.0.0.0, ::): every loopback and private-range IPv4 address of this machine, and
  // phones only from those ranges. An address: that one alone, and phones from anywhere.
  std::string bind_address;
  RemoteLimits limits;
  std::string code;  // empty: four random digits
  // How many ports, from `port` up, are tried in turn while the one tried is in use.
  int port_tries = 1;
  // Called on the server's thread, with nothing of the server's held, whenever the joined
  // players or their phones change.
  std::function<void()> on_players_changed;
  // Called on the server's thread when a joined phone holds an arrow down (`held`) or lets it
  // go, with a number that stays the phone connection's own; a phone that goes away lets go of
  // what it held. Without it, a held arrow is one press.
  std::function<void(uint64_t phone, const std::string& key_text, bool held)> hold_sink;
  // Called on the server's thread, with nothing of the server's held, when the code changes or
  // someone starts or stops guessing it, with what the joining card should show of it now.
  std::function<void(const RemoteCardState&)> card_changed;
};

class RemoteServer {
 public:
  // Called on the server's thread with each key text of a joined phone, in the order it came,
  // and the player number the phone chose (0 until it chooses).
  using KeySink = std::function<void(const std::string& key_text, int player)>;

  // Starts listening; null and a one-line reason when it cannot.
  static std::unique_ptr<RemoteServer> Start(const RemoteOptions& options, KeySink sink,
                                             std::string* error);
  ~RemoteServer();  // stops the server, as Stop does
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Passes what the game tells on to every joined phone, with the tally when it is a drink.
  // From any thread; never blocks on the network.
  void Announce(const Announcement& announcement);

  // Sends the party's recap to the phones (for at most half a second), closes every connection
  // and ends the thread.
  void Stop();

  // The address a phone opens ("http://192.168.1.20:8765/") and the code it enters.
  const std::string& JoinAddress() const;
  // Every address a phone can open: one for each local-network address listened on (or the
  // one given); none when this machine is on no local network (loopback alone).
  const std::vector<std::string>& JoinAddresses() const;
  // The ports tried before Port() and found in use.
  const std::vector<int>& PortsInUse() const;
  // The joined players, in the order they joined.
  std::vector<RemotePlayer> Players() const;
  std::string Code() const;  // the code now: it changes when someone guesses at it
  int Port() const;
  // Phones joined now, and what was refused so far ("nothing refused" or "wrong code 2, ...").
  int PhonesNow() const;
  uint64_t KeysDelivered() const;
  // The names the phones gave their players, by player number.
  std::map<int, std::string> PlayerNames() const;
  // The drinks counted from the announcements so far.
  DrinkTally Tally() const;
  // "12 keys from phones; nothing refused"
  std::string Summary() const;
  RemoteCardState Card() const;

  struct Impl;

 private:
  explicit RemoteServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quafflin
