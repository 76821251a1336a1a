/*
 * Keeps two tables in step, the open sockets by pointer and a count for each address, so the count
 * stays true as long as a socket is opened once before it is closed.
 */
#include "remote/remote_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace quafflin {

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

bool RemoteSockets::Full(const std::string& address) const {
  const auto i = per_address_.find(address);
  return i != per_address_.end() && i->second >= kPerAddress;
}

void RemoteSockets::Opened(const void* socket, const std::string& address) {
  open_[socket] = {address, false};
  ++per_address_[address];
}

void RemoteSockets::Asked(const void* socket) {
  const auto i = open_.find(socket);
  if (i != open_.end()) i->second.asked = true;
}

bool RemoteSockets::Closed(const void* socket) {
  const auto i = open_.find(socket);
  if (i == open_.end()) return false;
  const bool asked = i->second.asked;
  // Erasing a count at zero keeps the table to addresses with a socket open. It has to come before
  // open_.erase, which destroys the address string read here.
  if (--per_address_[i->second.address] == 0) per_address_.erase(i->second.address);
  open_.erase(i);
  return !asked;
}

}  // namespace quafflin
