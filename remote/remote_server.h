#pragma once
// The remote: a small HTTP and WebSocket server on the local network, on a thread of its own,
// through which every player's phone gives the keys of the touch bar. It serves only its own
// page, lets in only phones that know the joining code, and hands each key of a joined phone
// to the program's type-ahead buffer through the sink. Nothing listens unless it is started.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/remote_guard.h"

struct sockaddr;

namespace quafflin {

struct RemoteOptions {
  int port = 8765;
  // Empty: every loopback and private-range IPv4 address of this machine, and phones only from
  // those ranges. An address: that one alone, and phones from anywhere (told otherwise).
  std::string bind_address;
  RemoteLimits limits;
  std::string code;  // empty: four random digits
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

  // Closes every connection and ends the thread; returns within milliseconds.
  void Stop();

  // The address a phone opens ("http://192.168.1.20:8765/") and the code it enters.
  const std::string& JoinAddress() const;
  const std::string& Code() const;
  int Port() const;
  // Phones joined now, and what was refused so far ("nothing refused" or "wrong code 2, ...").
  int PhonesNow() const;
  uint64_t KeysDelivered() const;
  std::string Summary() const;

  struct Impl;

 private:
  explicit RemoteServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The IPv4 addresses the remote listens on by default: loopback first, then the machine's
// private-range addresses. The first private one (or loopback) is the joining address.
std::vector<std::string> LocalNetworkAddresses();
// True for loopback, private (10/8, 172.16/12, 192.168/16) and link-local IPv4 and IPv6.
bool IsLocalNetworkPeer(const ::sockaddr* address);

}  // namespace quafflin
