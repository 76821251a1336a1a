// The remote's connections as libwebsockets hands them over, raw: each one's requests read and
// answered, its upgrade to a WebSocket, the phone's frames read through the frame checks before
// anything of them reaches the sessions, the writes, and the polite end (the last bytes
// written, the sending side shut, the peer given a moment to hang up) so that a refusal is
// read before the connection goes.
#include <sys/socket.h>

#include <cstring>

#include "remote/http_request.h"
#include "remote/local_network.h"
#include "remote/remote_handshake.h"
#include "remote/remote_http.h"
#include "remote/remote_listen.h"
#include "remote/remote_server_impl.h"

namespace quafflin {
namespace {

constexpr const char* kRemoteProtocol = "quafflin-remote";
constexpr int kTryAgainLater = 1013;
// A connection given its close has this long to take it and hang up.
constexpr int kEndingS = 5;
// A phone quiet this long is pinged; silent this long, it is let go (it went away without a
// word), so that its place is free again.
constexpr double kPingAfterS = 10;
constexpr double kHangUpAfterS = 25;
// Requests sent ahead of their answers are held up to this much.
constexpr size_t kMaxHeldRequests = 2 * kMaxRequestHead;

Connection* ConnectionOf(void* user) { return user == nullptr ? nullptr : *static_cast<Connection**>(user); }

RemoteCount CountOf(WsFault fault) {
  switch (fault) {
    case WsFault::kUnmasked: return RemoteCount::kUnmasked;
    case WsFault::kBinary: return RemoteCount::kMalformed;
    case WsFault::kTooLong: return RemoteCount::kTooLong;
    case WsFault::kBadClose: return RemoteCount::kBadCloseCode;
    default: return RemoteCount::kBadFrame;
  }
}

}  // namespace

int RemoteServer::Impl::Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
  switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: {
      Impl& self = Of(wsi);
      const auto* args = static_cast<const lws_filter_network_conn_args*>(user);
      if (args == nullptr) return 0;
      const auto* peer = reinterpret_cast<const sockaddr*>(&args->cli_addr);
      if (self.only_local_peers && !IsLocalNetworkPeer(peer)) {
        self.Count(RemoteCount::kForeignAddress);
        return 1;
      }
      if (self.sockets.Full(AddressText(peer))) {
        self.Count(RemoteCount::kSocketsFull);
        return 1;
      }
      return 0;
    }
    case LWS_CALLBACK_RAW_ADOPT: {
      auto* c = new Connection;
      char address[128] = {};
      lws_get_peer_simple(wsi, address, sizeof address);
      c->address = address;
      *static_cast<Connection**>(user) = c;
      Of(wsi).sockets.Opened(wsi, c->address);
      lws_set_timeout(wsi, PENDING_TIMEOUT_HTTP_CONTENT, kRemoteHeaderTimeoutS);
      return 0;
    }
    case LWS_CALLBACK_RAW_RX: {
      Connection* c = ConnectionOf(user);
      if (c == nullptr) return -1;
      return Of(wsi).Received(wsi, *c, std::string_view(static_cast<const char*>(in), len));
    }
    case LWS_CALLBACK_RAW_WRITEABLE: {
      Connection* c = ConnectionOf(user);
      if (c == nullptr) return -1;
      return Of(wsi).Write(wsi, *c);
    }
    case LWS_CALLBACK_RAW_CLOSE: {
      Connection* c = ConnectionOf(user);
      if (c == nullptr) return 0;
      *static_cast<Connection**>(user) = nullptr;
      Of(wsi).Closed(wsi, *c);
      delete c;
      return 0;
    }
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
      Impl& self = Of(wsi);
      std::lock_guard<std::mutex> lock(self.mutex);
      self.SendBroadcasts();
      return 0;
    }
    default:
      return 0;
  }
}

int RemoteServer::Impl::Received(lws* wsi, Connection& c, std::string_view bytes) {
  switch (c.stage) {
    case Connection::Stage::kEnding:
      return 0;  // read and let go, until the peer hangs up
    case Connection::Stage::kWebSocket:
      return ReadFrames(wsi, c, bytes);
    case Connection::Stage::kHttp:
      if (c.hang_up_when_written) return 0;
      if (c.in.size() + bytes.size() > kMaxHeldRequests) return -1;  // sending far ahead unread
      c.in.append(bytes);
      return ServeRequests(wsi, c);
  }
  return 0;
}

// Answers the requests that have come whole, one at a time: the next only once the last
// answer is written.
int RemoteServer::Impl::ServeRequests(lws* wsi, Connection& c) {
  while (c.stage == Connection::Stage::kHttp && !c.hang_up_when_written && c.out.empty()) {
    const HttpHead head = ParseHttpHead(c.in);
    if (head.status == HttpHeadStatus::kIncomplete) return 0;
    sockets.Asked(wsi);
    if (head.status != HttpHeadStatus::kComplete) {
      Count(RemoteCount::kBadRequest);
      AnswerAndEnd(wsi, c, RemoteRefusalAnswer(head.status == HttpHeadStatus::kTooLarge ? 431 : 400));
      return 0;
    }
    c.in.erase(0, head.length);
    const HttpRequest& request = head.request;
    const bool websocket = AsksForWebSocket(request);
    // Refused before any upgrade: another page, or a name that is not this server's.
    if (!HostIsOurs(request, websocket)) {
      AnswerAndEnd(wsi, c, RemoteRefusalAnswer(421));
      return 0;
    }
    if (websocket) return Upgrade(wsi, c, request);
    const bool keep_alive = request.KeepAlive() && !request.HasBody();
    if (!keep_alive) {
      AnswerAndEnd(wsi, c, RemoteFileAnswer(request, false));
      return 0;
    }
    c.out = RemoteFileAnswer(request, true);
    lws_set_timeout(wsi, PENDING_TIMEOUT_HTTP_KEEPALIVE_IDLE, kRemoteHeaderTimeoutS);
    lws_callback_on_writable(wsi);
  }
  return 0;
}

int RemoteServer::Impl::Upgrade(lws* wsi, Connection& c, const HttpRequest& request) {
  const WebSocketUpgrade up = CheckWebSocketUpgrade(request, kRemoteProtocol);
  if (up.status != 101) {
    Count(RemoteCount::kBadRequest);
    AnswerAndEnd(wsi, c, RemoteRefusalAnswer(up.status));
    return 0;
  }
  c.stage = Connection::Stage::kWebSocket;
  c.out = up.answer;
  c.heard_s = RemoteNowS();
  lws_set_timeout(wsi, NO_PENDING_TIMEOUT, 0);
  lws_callback_on_writable(wsi);
  const RemoteSessions::Id id = next_id++;
  RemoteSessions::Opened opened;
  {
    std::lock_guard<std::mutex> lock(mutex);
    opened = sessions->Open(id, c.address, RemoteNowS());
  }
  if (!opened.accepted) {
    Close(wsi, c, kTryAgainLater, "full");
    return 0;
  }
  if (opened.let_go) CloseLater(*opened.let_go, kTryAgainLater, "full");
  c.phone = std::make_unique<Phone>();
  c.phone->id = id;
  open[id] = wsi;
  // Frames sent straight after the request, before its answer came.
  std::string ahead;
  ahead.swap(c.in);
  return ahead.empty() ? 0 : ReadFrames(wsi, c, ahead);
}

int RemoteServer::Impl::ReadFrames(lws* wsi, Connection& c, std::string_view bytes) {
  if (c.close_code != 0) return 0;  // closing: what still comes is not read
  std::vector<WsEvent> events;
  c.frames.Feed(bytes, &events);
  for (WsEvent& e : events) {
    c.heard_s = RemoteNowS();
    c.pinged = false;
    lws_validity_confirmed(wsi);
    switch (e.kind) {
      case WsEvent::Kind::kFault:
        Count(CountOf(e.fault));
        Close(wsi, c, e.code, WsFaultName(e.fault));
        return 0;
      case WsEvent::Kind::kClose:
        // The peer's close, echoed with its code (one a peer may send: the reader let no other
        // through).
        Close(wsi, c, e.code, "");
        return 0;
      case WsEvent::Kind::kPing:
        c.pong = std::move(e.payload);
        c.pong_due = true;
        lws_callback_on_writable(wsi);
        break;
      case WsEvent::Kind::kPong:
        break;
      case WsEvent::Kind::kText: {
        if (c.phone == nullptr) return 0;
        Phone& phone = *c.phone;
        HandleMessage(wsi, phone, e.payload);
        if (c.close_code != 0) return 0;
        if (phone.outbox.size() >= kMaxUnreadReplies && lws_send_pipe_choked(wsi)) {
          phone.outbox.clear();
          Refuse(wsi, RemoteCount::kStuckReader, LWS_CLOSE_STATUS_POLICY_VIOLATION, "not reading");
          return 0;
        }
        break;
      }
    }
  }
  return 0;
}

void RemoteServer::Impl::Close(lws* wsi, Connection& c, int code, const char* why) {
  if (c.close_code != 0 || c.stage != Connection::Stage::kWebSocket) return;
  c.close_code = code;
  c.close_why = why;
  lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, kEndingS);
  lws_callback_on_writable(wsi);
}

void RemoteServer::Impl::AnswerAndEnd(lws* wsi, Connection& c, std::string bytes) {
  c.out += bytes;
  c.in.clear();
  c.hang_up_when_written = true;
  lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, kEndingS);
  lws_callback_on_writable(wsi);
}

int RemoteServer::Impl::Write(lws* wsi, Connection& c) {
  if (c.stage == Connection::Stage::kEnding) return 0;
  if (lws_send_pipe_choked(wsi)) {
    lws_callback_on_writable(wsi);
    return 0;
  }
  std::string bytes(LWS_PRE, '\0');
  bytes += c.out;
  c.out.clear();
  if (c.stage == Connection::Stage::kWebSocket) {
    if (c.pong_due) {
      bytes += WsFrame(WsOpcode::kPong, c.pong);
      c.pong_due = false;
    }
    if (c.phone != nullptr) {
      for (; !c.phone->outbox.empty(); c.phone->outbox.pop_front()) {
        bytes += WsFrame(WsOpcode::kText, c.phone->outbox.front());
      }
    }
    if (c.close_code != 0 && !c.close_sent) {
      bytes += WsCloseFrame(c.close_code, c.close_why);
      c.close_sent = true;
      c.hang_up_when_written = true;
    }
  }
  const size_t n = bytes.size() - LWS_PRE;
  if (n > 0 &&
      lws_write(wsi, reinterpret_cast<unsigned char*>(bytes.data()) + LWS_PRE, n, LWS_WRITE_RAW) < static_cast<int>(n)) {
    return -1;
  }
  // Until the library has written what it kept of the last write, the end waits.
  if (lws_partial_buffered(wsi)) {
    lws_callback_on_writable(wsi);
    return 0;
  }
  if (c.hang_up_when_written) {
    c.stage = Connection::Stage::kEnding;
    ::shutdown(lws_get_socket_fd(wsi), SHUT_WR);
    return 0;
  }
  if (c.stage == Connection::Stage::kHttp && !c.in.empty()) return ServeRequests(wsi, c);
  return 0;
}

void RemoteServer::Impl::Closed(lws* wsi, Connection& c) {
  if (sockets.Closed(wsi)) Count(RemoteCount::kNoRequest);
  if (c.phone == nullptr) return;
  LetGo(*c.phone);
  {
    std::lock_guard<std::mutex> lock(mutex);
    sessions->Closed(c.phone->id);
    joined.erase(wsi);
  }
  open.erase(c.phone->id);
}

void RemoteServer::Impl::KeepAlive(double now_s) {
  for (const auto& [id, wsi] : open) {
    Connection* c = ConnectionOf(lws_wsi_user(wsi));
    if (c == nullptr || c->close_code != 0) continue;
    if (now_s - c->heard_s >= kHangUpAfterS) {
      lws_set_timeout(wsi, PENDING_TIMEOUT_WS_PONG_CHECK_GET_PONG, LWS_TO_KILL_ASYNC);
    } else if (now_s - c->heard_s >= kPingAfterS && !c->pinged) {
      c->pinged = true;
      c->out += WsFrame(WsOpcode::kPing, "");
      lws_callback_on_writable(wsi);
    }
  }
}

}  // namespace quafflin
