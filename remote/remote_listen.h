#pragma once
// The remote's listening sockets through libwebsockets: one context, a listener on each
// address, on the port asked for or, while it is taken, on the next ones. The library hands
// every connection over raw, to the callback of the first of `protocols`.

#include <libwebsockets.h>

#include <string>
#include <vector>

namespace quafflin {

// A request has this long to send its head, and a connection kept open between requests this
// long to send the next.
inline constexpr int kRemoteHeaderTimeoutS = 5;

struct RemoteListenRequest {
  // IPv4, each listened on. The library keeps pointers to these strings: they must outlive
  // the context.
  const std::vector<std::string>* addresses = nullptr;
  int port = 0;                        // 0: any free one
  int port_tries = 1;                  // ports from `port` up tried while one is in use
  bool only_local_peers = true;        // loopback is then no joining address
  const lws_protocols* protocols = nullptr;
  const lws_retry_bo_t* retry = nullptr;
  void* user = nullptr;                // the context's user pointer
  int max_connections = 64;
};

struct RemoteListening {
  lws_context* context = nullptr;
  int port = 0;
  std::vector<int> ports_in_use;           // tried before `port` and found taken
  std::vector<std::string> join_addresses; // "http://A:P/" for each address a phone can open
  std::string join_address;                // the first of them, or loopback's
};

// False with a one-line reason when no port could be listened on.
bool ListenRemote(const RemoteListenRequest& request, RemoteListening* out, std::string* error);

}  // namespace quafflin
