#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "remote/remote_page.h"
#include "remote/remote_party.h"
#include "remote/remote_protocol.h"

namespace quafflin {
namespace {

constexpr const char* kRemoteProtocol = "quafflin-remote";
// Replies waiting for a phone whose socket takes no more: past this it has stopped reading
// and is let go, so a stuck phone never holds the server's memory.
constexpr size_t kMaxUnreadReplies = 64;
// Replies waiting in all, however fast the phone reads: past this a flood's answers are lost
// (the phone still learns of its keys from the next ones).
constexpr size_t kMaxQueuedReplies = 1024;

double NowS() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RandomBytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got <= 0) continue;
    p += got;
    n -= static_cast<size_t>(got);
  }
}

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  RandomBytes(raw.data(), raw.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string RandomCode() {
  uint32_t v = 0;
  do RandomBytes(&v, sizeof v);
  while (v >= 4294960000u);  // a whole number of 10000s, so every code is as likely
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04u", v % 10000);
  return buf;
}

struct Phone {
  uint64_t id = 0;
  uint32_t held = 0;  // bits of the RemoteKeys held down
  std::string address;
  bool joined = false;
  std::string token;
  RemoteGuard::KeyRate rate;
  std::string rx;
  std::deque<std::string> outbox;
};

void DiscardLog(int, const char*) {}

// Whether the port can be listened on at each address: 0, or the errno of the first refusal.
int PortRefusal(const std::vector<std::string>& addresses, int port) {
  for (const std::string& a : addresses) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, a.c_str(), &sa.sin_addr) != 1) return EINVAL;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // as the server's own socket
    const int r = bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int why = r == 0 ? 0 : errno;
    close(fd);
    if (why != 0) return why;
  }
  return 0;
}

}  // namespace

bool IsLocalNetworkPeer(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return (a >> 24) == 127 || (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) ||
           (a >> 16) == ((192u << 8) | 168) || (a >> 16) == ((169u << 8) | 254);
  }
  if (address->sa_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a6) || IN6_IS_ADDR_LINKLOCAL(&a6)) return true;
    if ((a6.s6_addr[0] & 0xFE) == 0xFC) return true;  // unique local fc00::/7
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      std::memcpy(&v4.sin_addr, &a6.s6_addr[12], 4);
      return IsLocalNetworkPeer(reinterpret_cast<const sockaddr*>(&v4));
    }
  }
  return false;
}

std::vector<std::string> LocalNetworkAddresses() {
  std::vector<std::string> out{"127.0.0.1"};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!IsLocalNetworkPeer(i->ifa_addr)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    if (std::strcmp(text, "127.0.0.1") == 0 || std::strncmp(text, "127.", 4) == 0) continue;
    out.emplace_back(text);
  }
  freeifaddrs(list);
  return out;
}

struct RemoteServer::Impl {
  RemoteOptions options;
  KeySink sink;
  std::string code;
  std::string join_address;
  int port = 0;
  bool only_local_peers = true;
  std::vector<std::string> bound;  // the vhosts' addresses; their storage outlives the context
  lws_retry_bo_t retry{};
  lws_protocols protocols[3]{};
  lws_context* context = nullptr;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<uint64_t> keys_delivered{0};

  mutable std::mutex mutex;  // guard, sessions and the phone count, read by the program at exit
  RemoteGuard guard{""};
  std::map<std::string, int> sessions;  // token -> player number (0 until chosen)
  std::vector<std::string> joined_order;  // the sessions' tokens, as they joined
  std::map<std::string, int> phones_of;   // token -> connections joined with it now
  std::vector<std::string> join_addresses;
  std::vector<int> ports_in_use;
  int phones_now = 0;
  int connections_now = 0;
  RemoteParty party;
  std::deque<std::string> broadcasts;  // for every joined phone, at the service thread's next turn
  // The service thread's alone: the joined phones, and the next connection's number.
  std::map<lws*, Phone*> joined;
  uint64_t next_phone_id = 1;
  std::atomic<bool> flush_asked{false};
  std::atomic<bool> flushed{false};

  // Makes the server's context and its listening sockets on `port`; false, with nothing left
  // open, when a socket cannot be made.
  bool Listen() {
    lws_context_creation_info info{};
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DISABLE_IPV6;
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.user = this;
    info.fd_limit_per_thread = 1 + 2 * static_cast<unsigned>(options.limits.max_connections) + 16;
    context = lws_create_context(&info);
    if (context == nullptr) return false;
    for (const std::string& address : bound) {
      lws_context_creation_info v{};
      v.port = port;
      v.iface = address.c_str();
      v.vhost_name = address.c_str();
      v.protocols = protocols;
      v.retry_and_idle_policy = &retry;
      v.options = LWS_SERVER_OPTION_DISABLE_IPV6;
      v.timeout_secs = 10;
      lws_vhost* vhost = lws_create_vhost(context, &v);
      if (vhost == nullptr) {
        lws_context_destroy(context);
        context = nullptr;
        return false;
      }
      if (port == 0) port = lws_get_vhost_listen_port(vhost);
    }
    return true;
  }

  static Impl& Of(lws* wsi) { return *static_cast<Impl*>(lws_context_user(lws_get_context(wsi))); }

  void Reply(lws* wsi, Phone& phone, std::string text) {
    if (phone.outbox.size() >= kMaxQueuedReplies) return;
    phone.outbox.push_back(std::move(text));
    lws_callback_on_writable(wsi);
  }

  // Closes the connection for a message that must never reach the program.
  int Refuse(lws* wsi, RemoteCount count, lws_close_status status, const char* why) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      guard.Count(count);
    }
    lws_close_reason(wsi, status, reinterpret_cast<unsigned char*>(const_cast<char*>(why)),
                     std::strlen(why));
    return -1;
  }

  void Welcome(lws* wsi, Phone& phone, const std::string& token) {
    phone.joined = true;
    phone.token = token;
    ++phones_now;
    if (phones_of[token]++ == 0 && std::find(joined_order.begin(), joined_order.end(), token) == joined_order.end()) {
      joined_order.push_back(token);
    }
    players_changed = true;
    joined[wsi] = &phone;
    Reply(wsi, phone, "welcome " + token + " " + std::to_string(sessions[token]));
    for (std::string& m : party.CatchUp()) Reply(wsi, phone, std::move(m));
  }

  std::string PlayerReply(int player) const {
    const auto name = party.Names().find(player);
    return "player " + std::to_string(player) + (name == party.Names().end() ? "" : " " + name->second);
  }

  // Hands the broadcasts waiting to every joined phone. On the service thread, with the lock.
  void SendBroadcasts() {
    for (const std::string& m : broadcasts) {
      for (auto& [wsi, phone] : joined) Reply(wsi, *phone, m);
    }
    broadcasts.clear();
  }

  void LetGo(Phone& phone) {
    if (phone.held == 0 || !options.hold_sink) return;
    for (RemoteKey key : {RemoteKey::kUp, RemoteKey::kDown, RemoteKey::kLeft, RemoteKey::kRight}) {
      if (phone.held & (1u << static_cast<int>(key))) options.hold_sink(phone.id, RemoteKeyText(key), false);
    }
    phone.held = 0;
  }

  int HandleMessage(lws* wsi, Phone& phone, std::string_view text) {
    const ParsedRemoteMessage parsed = ParseRemoteMessage(text);
    if (!parsed.message) {
      switch (parsed.refusal) {
        case RemoteRefusal::kTooLong:
          return Refuse(wsi, RemoteCount::kTooLong, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "too long");
        case RemoteRefusal::kNotUtf8:
          return Refuse(wsi, RemoteCount::kNotUtf8, LWS_CLOSE_STATUS_INVALID_PAYLOAD, "not UTF-8");
        case RemoteRefusal::kUnknownKey:
          return Refuse(wsi, RemoteCount::kUnknownKey, LWS_CLOSE_STATUS_POLICY_VIOLATION, "unknown key");
        case RemoteRefusal::kMalformed:
          return Refuse(wsi, RemoteCount::kMalformed, LWS_CLOSE_STATUS_POLICY_VIOLATION, "malformed");
      }
    }
    const RemoteMessage& m = *parsed.message;
    std::unique_lock<std::mutex> lock(mutex);
    if (const auto* key = std::get_if<KeyMessage>(&m)) {
      if (!phone.joined) {
        lock.unlock();
        return Refuse(wsi, RemoteCount::kKeyBeforeJoin, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
      }
      if (!phone.rate.Admit(guard.Limits().keys_per_second, NowS())) {
        guard.Count(RemoteCount::kKeysDropped);
        Reply(wsi, phone, "drop");
        return 0;
      }
      const int player = sessions[phone.token];
      lock.unlock();
      sink(RemoteKeyText(key->key), player);
      keys_delivered.fetch_add(1, std::memory_order_relaxed);
      Reply(wsi, phone, "ok");
      return 0;
    }
    if (const auto* hold = std::get_if<HoldMessage>(&m)) {
      if (!phone.joined) {
        lock.unlock();
        return Refuse(wsi, RemoteCount::kKeyBeforeJoin, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
      }
      const uint32_t bit = 1u << static_cast<int>(hold->key);
      // A hold is a press, counted as one; its release always passes, so nothing stays held.
      if (hold->held && !phone.rate.Admit(guard.Limits().keys_per_second, NowS())) {
        guard.Count(RemoteCount::kKeysDropped);
        Reply(wsi, phone, "drop");
        return 0;
      }
      lock.unlock();
      if (hold->held == ((phone.held & bit) != 0)) return 0;
      phone.held ^= bit;
      if (options.hold_sink) {
        options.hold_sink(phone.id, RemoteKeyText(hold->key), hold->held);
      } else if (hold->held) {
        sink(RemoteKeyText(hold->key), 0);
      }
      if (hold->held) keys_delivered.fetch_add(1, std::memory_order_relaxed);
      Reply(wsi, phone, "ok");
      return 0;
    }
    if (const auto* horse = std::get_if<HorseMessage>(&m)) {
      if (!phone.joined) {
        lock.unlock();
        return Refuse(wsi, RemoteCount::kKeyBeforeJoin, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
      }
      Reply(wsi, phone, party.PickHorse(sessions[phone.token], horse->horse));
      return 0;
    }
    if (const auto* name = std::get_if<NameMessage>(&m)) {
      if (!phone.joined) {
        lock.unlock();
        return Refuse(wsi, RemoteCount::kKeyBeforeJoin, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
      }
      const int player = sessions[phone.token];
      if (player == 0) {
        Reply(wsi, phone, "player 0");  // a name goes with a number
        return 0;
      }
      broadcasts.push_back(party.SetName(player, name->name));
      players_changed = true;
      Reply(wsi, phone, PlayerReply(player));
      SendBroadcasts();
      return 0;
    }
    if (const auto* join = std::get_if<JoinMessage>(&m)) {
      if (phone.joined) return 0;
      const RemoteGuard::JoinAnswer a = guard.TryJoin(phone.address, join->code, phones_now, NowS());
      switch (a.result) {
        case RemoteGuard::Join::kWelcome: {
          const std::string token = RandomHex(kSessionTokenChars / 2);
          sessions[token] = 0;
          Welcome(wsi, phone, token);
          return 0;
        }
        case RemoteGuard::Join::kWrong:
          Reply(wsi, phone, "wrong " + std::to_string(a.tries_left));
          return 0;
        case RemoteGuard::Join::kLocked:
          Reply(wsi, phone, "locked " + std::to_string(static_cast<int>(a.locked_s + 0.999)));
          return 0;
        case RemoteGuard::Join::kFull:
          Reply(wsi, phone, "full");
          return 0;
      }
      return 0;
    }
    if (const auto* resume = std::get_if<ResumeMessage>(&m)) {
      if (phone.joined) return 0;
      if (sessions.count(resume->token) == 0) {
        guard.Count(RemoteCount::kUnknownToken);
        Reply(wsi, phone, "expired");
        return 0;
      }
      if (phones_now >= guard.Limits().max_phones) {
        guard.Count(RemoteCount::kPhonesFull);
        Reply(wsi, phone, "full");
        return 0;
      }
      Welcome(wsi, phone, resume->token);
      return 0;
    }
    if (const auto* player = std::get_if<PlayerMessage>(&m)) {
      if (!phone.joined) {
        lock.unlock();
        return Refuse(wsi, RemoteCount::kKeyBeforeJoin, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join first");
      }
      sessions[phone.token] = player->player;
      players_changed = true;
      Reply(wsi, phone, PlayerReply(player->player));
      return 0;
    }
    return 0;
  }

  static int ServeFile(lws* wsi, const char* uri, void* user) {
    const RemoteFile* file = FindRemoteFile(uri);
    if (file == nullptr || lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
      if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    *static_cast<const RemoteFile**>(user) = file;
    unsigned char buf[LWS_PRE + 1024];
    unsigned char* start = buf + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = buf + sizeof buf - 1;
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, file->type, file->size, &p, end)) return 1;
    static const char* kHeaders[][2] = {
        {"content-security-policy:",
         "default-src 'self'; connect-src 'self'; img-src 'self' data:; media-src 'self' blob:; "
         "frame-ancestors 'none'; "
         "base-uri 'none'; form-action 'none'"},
        {"x-content-type-options:", "nosniff"},
        {"cache-control:", "no-store"},
        {"referrer-policy:", "no-referrer"},
    };
    for (const auto& h : kHeaders) {
      if (lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(h[0]),
                                      reinterpret_cast<const unsigned char*>(h[1]),
                                      static_cast<int>(std::strlen(h[1])), &p, end)) {
        return 1;
      }
    }
    if (lws_finalize_write_http_header(wsi, start, &p, end)) return 1;
    lws_callback_on_writable(wsi);
    return 0;
  }

  static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    switch (reason) {
      case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: {
        Impl& self = Of(wsi);
        const auto* args = static_cast<const lws_filter_network_conn_args*>(user);
        if (self.only_local_peers && args != nullptr &&
            !IsLocalNetworkPeer(reinterpret_cast<const sockaddr*>(&args->cli_addr))) {
          std::lock_guard<std::mutex> lock(self.mutex);
          self.guard.Count(RemoteCount::kForeignAddress);
          return 1;
        }
        return 0;
      }
      case LWS_CALLBACK_HTTP:
        return ServeFile(wsi, static_cast<const char*>(in), user);
      case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
        Impl& self = Of(wsi);
        std::lock_guard<std::mutex> lock(self.mutex);
        self.SendBroadcasts();
        return 0;
      }
      case LWS_CALLBACK_HTTP_WRITEABLE: {
        const RemoteFile* file = *static_cast<const RemoteFile**>(user);
        if (file == nullptr) return -1;
        std::string body(LWS_PRE, '\0');
        body.append(reinterpret_cast<const char*>(file->data), file->size);
        if (lws_write(wsi, reinterpret_cast<unsigned char*>(body.data()) + LWS_PRE, file->size,
                      LWS_WRITE_HTTP_FINAL) != static_cast<int>(file->size)) {
          return -1;
        }
        return lws_http_transaction_completed(wsi) ? -1 : 0;
      }
      case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
        // The phone's page is the program's own: its Origin is this server's address as the
        // phone reached it. Any other page is refused before the connection opens.
        char origin[256] = {};
        char host[256] = {};
        const bool ok = lws_hdr_copy(wsi, origin, sizeof origin, WSI_TOKEN_ORIGIN) > 0 &&
                        lws_hdr_copy(wsi, host, sizeof host, WSI_TOKEN_HOST) > 0 &&
                        std::string(origin) == std::string("http://") + host;
        if (!ok) {
          Impl& self = Of(wsi);
          std::lock_guard<std::mutex> lock(self.mutex);
          self.guard.Count(RemoteCount::kForeignOrigin);
          return 1;
        }
        return 0;
      }
      case LWS_CALLBACK_ESTABLISHED: {
        Impl& self = Of(wsi);
        auto** slot = static_cast<Phone**>(user);
        *slot = nullptr;
        {
          std::lock_guard<std::mutex> lock(self.mutex);
          if (self.connections_now >= self.guard.Limits().max_connections) {
            self.guard.Count(RemoteCount::kConnectionsFull);
            return -1;
          }
          ++self.connections_now;
        }
        auto* phone = new Phone;
        phone->id = self.next_phone_id++;
        char address[128] = {};
        lws_get_peer_simple(wsi, address, sizeof address);
        phone->address = address;
        *slot = phone;
        return 0;
      }
      case LWS_CALLBACK_RECEIVE: {
        Impl& self = Of(wsi);
        Phone* phone = *static_cast<Phone**>(user);
        if (phone == nullptr) return -1;
        if (lws_frame_is_binary(wsi)) {
          return self.Refuse(wsi, RemoteCount::kMalformed, LWS_CLOSE_STATUS_UNACCEPTABLE_OPCODE, "text only");
        }
        if (phone->rx.size() + len > kMaxRemoteMessageBytes) {
          return self.Refuse(wsi, RemoteCount::kTooLong, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "too long");
        }
        phone->rx.append(static_cast<const char*>(in), len);
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
        std::string text;
        text.swap(phone->rx);
        const int r = self.HandleMessage(wsi, *phone, text);
        if (phone->outbox.size() >= kMaxUnreadReplies && lws_send_pipe_choked(wsi)) {
          return self.Refuse(wsi, RemoteCount::kStuckReader, LWS_CLOSE_STATUS_POLICY_VIOLATION, "not reading");
        }
        return r;
      }
      case LWS_CALLBACK_SERVER_WRITEABLE: {
        Phone* phone = *static_cast<Phone**>(user);
        if (phone == nullptr) return 0;
        std::string frame;
        while (!phone->outbox.empty() && !lws_send_pipe_choked(wsi)) {
          frame.assign(LWS_PRE, '\0');
          frame += phone->outbox.front();
          phone->outbox.pop_front();
          const size_t n = frame.size() - LWS_PRE;
          if (lws_write(wsi, reinterpret_cast<unsigned char*>(frame.data()) + LWS_PRE, n, LWS_WRITE_TEXT) <
              static_cast<int>(n)) {
            return -1;
          }
        }
        if (!phone->outbox.empty()) lws_callback_on_writable(wsi);
        return 0;
      }
      case LWS_CALLBACK_CLOSED: {
        Impl& self = Of(wsi);
        auto** slot = static_cast<Phone**>(user);
        if (*slot != nullptr) {
          self.LetGo(**slot);
          std::lock_guard<std::mutex> lock(self.mutex);
          --self.connections_now;
          if ((*slot)->joined) {
            --self.phones_now;
            --self.phones_of[(*slot)->token];
            self.players_changed = true;
          }
          self.joined.erase(wsi);
          delete *slot;
          *slot = nullptr;
        }
        return 0;
      }
      default:
        break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, len);
  }

  bool players_changed = false;  // under the mutex; told after each turn of the service loop

  bool AllSent() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!broadcasts.empty()) return false;
    for (const auto& [wsi, phone] : joined) {
      if (!phone->outbox.empty()) return false;
    }
    return true;
  }

  void Run() {
    while (!stopping.load()) {
      if (lws_service(context, 0) < 0) break;
      bool changed = false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(changed, players_changed);
      }
      if (changed && options.on_players_changed) options.on_players_changed();
      if (flush_asked.load() && !flushed.load() && AllSent()) flushed.store(true);
    }
  }
};

std::unique_ptr<RemoteServer> RemoteServer::Start(const RemoteOptions& options, KeySink sink,
                                                  std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->sink = std::move(sink);
  impl->code = options.code.empty() ? RandomCode() : options.code;
  impl->guard = RemoteGuard(impl->code, options.limits);
  impl->only_local_peers = options.bind_address.empty();
  impl->bound = options.bind_address.empty() ? LocalNetworkAddresses()
                                              : std::vector<std::string>{options.bind_address};
  impl->port = options.port;

  impl->retry.secs_since_valid_ping = 10;   // a phone that went away without a word is let
  impl->retry.secs_since_valid_hangup = 25;  // go, so its place is free again
  impl->protocols[0] = {"http", Impl::Callback, sizeof(const RemoteFile*), 0, 0, nullptr, 0};
  impl->protocols[1] = {kRemoteProtocol, Impl::Callback, sizeof(Phone*), 0, 0,
                        nullptr, 0};
  impl->protocols[2] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};

  lws_set_log_level(LLL_ERR, DiscardLog);
  const int tries = std::max(1, options.port == 0 ? 1 : options.port_tries);
  for (int t = 0; t < tries && impl->context == nullptr; ++t) {
    const int port = options.port == 0 ? 0 : options.port + t;
    if (port > 65535) break;
    const int refusal = port == 0 ? 0 : PortRefusal(impl->bound, port);
    if (refusal == EADDRINUSE) {
      impl->ports_in_use.push_back(port);
      continue;
    }
    if (refusal != 0) {
      *error = "the remote cannot listen on port " + std::to_string(port) + ": " + std::strerror(refusal);
      return nullptr;
    }
    impl->port = port;
    if (!impl->Listen()) {
      // Taken between the look and the server's own socket, or refused for good.
      impl->ports_in_use.push_back(port);
    }
  }
  if (impl->context == nullptr) {
    const int first = options.port;
    if (impl->ports_in_use.size() == 1) {
      *error = "the remote's port " + std::to_string(first) + " is in use (choose another with --remote-port)";
    } else if (!impl->ports_in_use.empty()) {
      *error = "the remote's ports " + std::to_string(first) + " to " + std::to_string(impl->ports_in_use.back()) +
               " are all in use (choose another with --remote-port)";
    } else {
      *error = "the remote could not start its server";
    }
    return nullptr;
  }
  for (size_t i = 0; i < impl->bound.size(); ++i) {
    // Loopback is listened on for this machine's own use: no phone can open it.
    if (impl->only_local_peers && impl->bound[i].rfind("127.", 0) == 0) continue;
    impl->join_addresses.push_back("http://" + impl->bound[i] + ":" + std::to_string(impl->port) + "/");
  }
  impl->join_address = impl->join_addresses.empty()
                           ? "http://" + impl->bound[0] + ":" + std::to_string(impl->port) + "/"
                           : impl->join_addresses[0];
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->Run(); });
  return std::unique_ptr<RemoteServer>(new RemoteServer(std::move(impl)));
}

RemoteServer::RemoteServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RemoteServer::~RemoteServer() { Stop(); }

void RemoteServer::Announce(const Announcement& announcement) {
  if (impl_->context == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (std::string& m : impl_->party.Announce(announcement)) impl_->broadcasts.push_back(std::move(m));
  }
  lws_cancel_service(impl_->context);
}

void RemoteServer::Stop() {
  if (impl_->context == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->broadcasts.push_back(impl_->party.RecapMessage());
  }
  impl_->flush_asked.store(true);
  lws_cancel_service(impl_->context);
  // The phones keep the recap on their screens; a phone that does not read gets no longer.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!impl_->flushed.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lws_cancel_service(impl_->context);
  }
  impl_->stopping.store(true);
  lws_cancel_service(impl_->context);
  if (impl_->thread.joinable()) impl_->thread.join();
  lws_context_destroy(impl_->context);
  impl_->context = nullptr;
}

const std::string& RemoteServer::JoinAddress() const { return impl_->join_address; }
const std::vector<std::string>& RemoteServer::JoinAddresses() const { return impl_->join_addresses; }
const std::vector<int>& RemoteServer::PortsInUse() const { return impl_->ports_in_use; }
std::vector<RemotePlayer> RemoteServer::Players() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<RemotePlayer> out;
  for (const std::string& token : impl_->joined_order) {
    RemotePlayer p;
    p.number = impl_->sessions[token];
    p.connected = impl_->phones_of[token] > 0;
    const auto name = impl_->party.Names().find(p.number);
    if (p.number != 0 && name != impl_->party.Names().end()) p.name = name->second;
    out.push_back(p);
  }
  return out;
}
const std::string& RemoteServer::Code() const { return impl_->code; }
int RemoteServer::Port() const { return impl_->port; }
int RemoteServer::PhonesNow() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->phones_now;
}
uint64_t RemoteServer::KeysDelivered() const { return impl_->keys_delivered.load(); }
std::map<int, std::string> RemoteServer::PlayerNames() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->party.Names();
}
DrinkTally RemoteServer::Tally() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->party.Tally();
}
std::string RemoteServer::Summary() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::to_string(impl_->keys_delivered.load()) + " keys from phones; " + impl_->guard.Summary();
}

}  // namespace quafflin
