#include "remote/remote_listen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "remote/local_network.h"

namespace quafflin {
namespace {

constexpr unsigned kMaxSockets = 2048;

// The context and a listener on each address at `port`; null, with nothing left open, when a
// socket cannot be made.
lws_context* Listen(const RemoteListenRequest& r, int* port) {
  lws_context_creation_info info{};
  info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DISABLE_IPV6;
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.user = r.user;
  // Room for many half-open requests besides the phones: a slow sender holds a socket and a
  // request's head only until its time is up, and never every one of them.
  info.fd_limit_per_thread = kMaxSockets;
  info.timeout_secs = kRemoteHeaderTimeoutS;
  lws_context* context = lws_create_context(&info);
  if (context == nullptr) return nullptr;
  for (const std::string& address : *r.addresses) {
    lws_context_creation_info v{};
    v.port = *port;
    v.iface = address.c_str();
    v.vhost_name = address.c_str();
    v.protocols = r.protocols;
    v.retry_and_idle_policy = r.retry;
    // Every connection comes to the server raw: it reads the requests and the phones' frames
    // itself, so that nothing it has not checked reaches the phones' handling.
    v.options = LWS_SERVER_OPTION_DISABLE_IPV6 | LWS_SERVER_OPTION_ADOPT_APPLY_LISTEN_ACCEPT_CONFIG;
    v.listen_accept_role = "raw-skt";
    v.listen_accept_protocol = r.protocols[0].name;
    v.timeout_secs = kRemoteHeaderTimeoutS;
    lws_vhost* vhost = lws_create_vhost(context, &v);
    if (vhost == nullptr) {
      lws_context_destroy(context);
      return nullptr;
    }
    if (*port == 0) *port = lws_get_vhost_listen_port(vhost);
  }
  return context;
}

}  // namespace

bool ListenRemote(const RemoteListenRequest& r, RemoteListening* out, std::string* error) {
  const int tries = std::max(1, r.port == 0 ? 1 : r.port_tries);
  for (int t = 0; t < tries && out->context == nullptr; ++t) {
    int port = r.port == 0 ? 0 : r.port + t;
    if (port > 65535) break;
    const int refusal = port == 0 ? 0 : PortRefusal(*r.addresses, port);
    if (refusal == EADDRINUSE) {
      out->ports_in_use.push_back(port);
      continue;
    }
    if (refusal != 0) {
      *error = "the remote cannot listen on port " + std::to_string(port) + ": " + std::strerror(refusal);
      return false;
    }
    out->context = Listen(r, &port);
    out->port = port;
    // Taken between the look and the server's own socket, or refused for good.
    if (out->context == nullptr) out->ports_in_use.push_back(port);
  }
  if (out->context == nullptr) {
    if (out->ports_in_use.size() == 1) {
      *error = "the remote's port " + std::to_string(r.port) + " is in use (choose another with --remote-port)";
    } else if (!out->ports_in_use.empty()) {
      *error = "the remote's ports " + std::to_string(r.port) + " to " + std::to_string(out->ports_in_use.back()) +
               " are all in use (choose another with --remote-port)";
    } else {
      *error = "the remote could not start its server";
    }
    return false;
  }
  const std::string port_text = std::to_string(out->port);
  for (const std::string& a : *r.addresses) {
    // Loopback is listened on for this machine's own use: no phone can open it.
    if (r.only_local_peers && a.rfind("127.", 0) == 0) continue;
    out->join_addresses.push_back("http://" + a + ":" + port_text + "/");
  }
  out->join_address = out->join_addresses.empty() ? "http://" + (*r.addresses)[0] + ":" + port_text + "/"
                                                  : out->join_addresses[0];
  return true;
}

}  // namespace quafflin
