#pragma once
// Every socket the server has open, by the address it came from: no one address holds more
// than its share, and a socket that closes before asking anything is counted (a request
// whose headers trickled until its time was up).

#include <map>
#include <string>

struct sockaddr;

namespace quafflin {

// An IPv4 or IPv6 peer as lws_get_peer_simple writes it ("127.0.0.5").
std::string AddressText(const ::sockaddr* address);

class RemoteSockets {
 public:
  // A page, its files and its WebSocket take a handful; more are someone holding sockets.
  static constexpr int kPerAddress = 16;

  bool Full(const std::string& address) const;
  void Opened(const void* socket, const std::string& address);
  void Asked(const void* socket);  // its request has come
  // True when it closed without a request.
  bool Closed(const void* socket);

 private:
  struct Open {
    std::string address;
    bool asked = false;
  };
  std::map<const void*, Open> open_;
  std::map<std::string, int> per_address_;
};

}  // namespace quafflin
