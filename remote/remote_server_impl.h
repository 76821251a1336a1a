#pragma once
// The remote server's inside, shared by its plumbing (remote_server.cpp: the thread, starting
// and stopping), its connections (remote_connections.cpp: the libwebsockets callback, each
// connection's requests and frames read and written) and its carrying out of what the phones
// say (remote_phones.cpp). Only those include it.

#include <libwebsockets.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "remote/remote_party.h"
#include "remote/remote_protocol.h"
#include "remote/remote_server.h"
#include "remote/remote_sessions.h"
#include "remote/remote_sockets.h"
#include "remote/websocket_frames.h"

namespace quafflin {

// Replies waiting for a phone whose socket takes no more: past this it has stopped reading
// and is let go, so a stuck phone never holds the server's memory.
inline constexpr size_t kMaxUnreadReplies = 64;
// Replies waiting in all, however fast the phone reads: past this a flood's answers are lost
// (the phone still learns of its keys from the next ones).
inline constexpr size_t kMaxQueuedReplies = 1024;

// The steady clock in seconds, as the sessions take it.
double RemoteNowS();

struct HttpRequest;

// A WebSocket connection that opened a session.
struct Phone {
  RemoteSessions::Id id = 0;
  uint32_t held = 0;  // bits of the RemoteKeys held down
  std::deque<std::string> outbox;  // messages not yet written
};

// What the server keeps of each socket, from its accept to its close.
struct Connection {
  enum class Stage {
    kHttp,       // reading requests
    kWebSocket,  // reading a phone's frames
    kEnding,     // all written and the sending side shut: waiting for the peer to hang up
  };
  Stage stage = Stage::kHttp;
  std::string address;
  std::string in;   // requests not yet answered
  std::string out;  // bytes to write before the phone's messages
  WsReader frames{kMaxRemoteMessageBytes};
  std::unique_ptr<Phone> phone;  // once its session is open
  bool pong_due = false;
  std::string pong;                // the latest ping's payload
  double heard_s = 0;              // its last frame
  bool pinged = false;             // since then
  int close_code = 0;              // set: the connection is closing with this code...
  const char* close_why = "";      // ...and this reason, after what is queued
  bool close_sent = false;
  bool hang_up_when_written = false;  // its last bytes are queued
};

struct RemoteServer::Impl {
  RemoteOptions options;
  KeySink sink;
  std::string join_address;
  std::vector<std::string> join_addresses;
  std::vector<int> ports_in_use;
  int port = 0;
  bool only_local_peers = true;
  std::vector<std::string> bound;  // the vhosts' addresses; their storage outlives the context
  lws_retry_bo_t retry{};
  lws_protocols protocols[2]{};
  lws_context* context = nullptr;
  struct Sweeper {
    lws_sorted_usec_list_t sul;
    Impl* self;
  } sweep{};
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<uint64_t> keys_delivered{0};

  mutable std::mutex mutex;  // the sessions, read by the program at exit
  std::unique_ptr<RemoteSessions> sessions;
  RemoteCardState card_now;  // as the sweep last found it, under the mutex
  RemoteParty party;                   // under the mutex
  std::deque<std::string> broadcasts;  // for every joined phone, at the service thread's next turn
  // Only the server's thread touches these: the open connections, the joined phones.
  RemoteSessions::Id next_id = 1;
  std::map<RemoteSessions::Id, lws*> open;
  std::map<lws*, Phone*> joined;
  RemoteSockets sockets;
  std::atomic<bool> flush_asked{false};
  std::atomic<bool> flushed{false};

  static Impl& Of(lws* wsi) { return *static_cast<Impl*>(lws_context_user(lws_get_context(wsi))); }

  // remote_phones.cpp: what the phones say, carried out.
  void Count(RemoteCount c);
  void Reply(lws* wsi, Phone& phone, std::string text);
  // Closes another connection the sessions let go, once it can be written to.
  void CloseLater(RemoteSessions::Id id, int code, const char* why);
  // Closes the connection for a message that must never reach the program.
  int Refuse(lws* wsi, RemoteCount count, int code, const char* why);
  int HandleMessage(lws* wsi, Phone& phone, std::string_view text);
  // An arrow held down or let go, once within the rate.
  void Hold(lws* wsi, Phone& phone, const HoldMessage& hold);
  std::string PlayerReply(int player) const;
  // Hands the broadcasts waiting to every joined phone. On the service thread, with the lock.
  void SendBroadcasts();
  // What a phone that goes away held is let go.
  void LetGo(Phone& phone);
  bool AllSent();
  // The Host (and for a WebSocket the Origin) must name this server; 421 otherwise.
  bool HostIsOurs(const HttpRequest& request, bool websocket);

  // remote_connections.cpp: the library's callback and each connection's bytes.
  static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  int Received(lws* wsi, Connection& c, std::string_view bytes);
  int ServeRequests(lws* wsi, Connection& c);
  int Upgrade(lws* wsi, Connection& c, const HttpRequest& request);
  int ReadFrames(lws* wsi, Connection& c, std::string_view bytes);
  int Write(lws* wsi, Connection& c);
  // Closes a WebSocket with `code` once what is queued for it has gone.
  void Close(lws* wsi, Connection& c, int code, const char* why);
  // Writes `bytes` as the connection's last, then ends it.
  void AnswerAndEnd(lws* wsi, Connection& c, std::string bytes);
  void Closed(lws* wsi, Connection& c);
  // The joined phones' and the code form's connections: pinged when quiet, let go when silent.
  void KeepAlive(double now_s);

  // remote_server.cpp: the server's thread.
  static void Sweep(lws_sorted_usec_list_t* sul);
  void Run();
};

}  // namespace quafflin
