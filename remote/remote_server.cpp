// The remote's plumbing: the libwebsockets server, its thread, and the carrying out of what
// the handshake check and the sessions decide.
#include "remote/remote_server.h"

#include <chrono>
#include <cstring>

#include "remote/local_network.h"
#include "remote/random_text.h"
#include "remote/remote_handshake.h"
#include "remote/remote_http.h"
#include "remote/remote_listen.h"
#include "remote/remote_server_impl.h"

namespace quafflin {
namespace {

constexpr const char* kRemoteProtocol = "quafflin-remote";
constexpr auto kTryAgainLater = static_cast<lws_close_status>(1013);
// How often the connections at the code form are looked over for silent ones.
constexpr lws_usec_t kSweepUs = 500 * LWS_US_PER_MS;

void DiscardLog(int, const char*) {}

}  // namespace

double RemoteNowS() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Connections at the code form silent too long are let go; the card hears of changes.
void RemoteServer::Impl::Sweep(lws_sorted_usec_list_t* sul) {
  Impl& self = *lws_container_of(sul, Sweeper, sul)->self;
  std::vector<RemoteSessions::Id> silent;
  RemoteCardState card;
  bool card_changed = false;
  {
    std::lock_guard<std::mutex> lock(self.mutex);
    silent = self.sessions->TakeSilent(RemoteNowS());
    card = self.sessions->Guard().Card(RemoteNowS());
    card_changed = card.changes != self.card_now.changes;
    self.card_now = card;
  }
  for (RemoteSessions::Id id : silent) self.CloseLater(id, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join in time");
  if (card_changed && self.options.card_changed) self.options.card_changed(card);
  lws_sul_schedule(self.context, 0, &self.sweep.sul, Sweep, kSweepUs);
}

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
    case LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED: {
      char address[128] = {};
      lws_get_peer_simple(wsi, address, sizeof address);
      Of(wsi).sockets.Opened(wsi, address);
      return 0;
    }
    case LWS_CALLBACK_WSI_DESTROY:
      if (Of(wsi).sockets.Closed(wsi)) Of(wsi).Count(RemoteCount::kNoRequest);
      return 0;
    case LWS_CALLBACK_HTTP:
      Of(wsi).sockets.Asked(wsi);
      if (!Of(wsi).HostIsOurs(wsi, false)) return RefuseRemoteRequest(wsi, kMisdirected);
      return ServeRemoteFile(wsi, static_cast<const char*>(in), user);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return WriteRemoteFile(wsi, user);
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
      Impl& self = Of(wsi);
      std::lock_guard<std::mutex> lock(self.mutex);
      self.SendBroadcasts();
      return 0;
    }
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      Of(wsi).sockets.Asked(wsi);
      // Refused before the upgrade, with the page's own headers: another page, or a name
      // that is not this server's.
      if (!Of(wsi).HostIsOurs(wsi, true)) return RefuseRemoteRequest(wsi, kMisdirected);
      return 0;
    case LWS_CALLBACK_ESTABLISHED: {
      Impl& self = Of(wsi);
      auto** slot = static_cast<Phone**>(user);
      *slot = nullptr;
      char address[128] = {};
      lws_get_peer_simple(wsi, address, sizeof address);
      const RemoteSessions::Id id = self.next_id++;
      RemoteSessions::Opened opened;
      {
        std::lock_guard<std::mutex> lock(self.mutex);
        opened = self.sessions->Open(id, address, RemoteNowS());
      }
      if (!opened.accepted) return -1;
      if (opened.let_go) self.CloseLater(*opened.let_go, kTryAgainLater, "full");
      auto* phone = new Phone;
      phone->id = id;
      *slot = phone;
      self.open[id] = wsi;
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      Impl& self = Of(wsi);
      Phone* phone = *static_cast<Phone**>(user);
      if (phone == nullptr) return -1;
      if (phone->close_status != LWS_CLOSE_STATUS_NOSTATUS) return 0;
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
      if (phone->close_status != LWS_CLOSE_STATUS_NOSTATUS) {
        lws_close_reason(wsi, phone->close_status,
                         reinterpret_cast<unsigned char*>(const_cast<char*>(phone->close_why)),
                         std::strlen(phone->close_why));
        return -1;
      }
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
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
      // The peer's close is echoed only when its code is one a peer may send.
      if (len == 0) return 0;
      const auto* b = static_cast<const unsigned char*>(in);
      if (len >= 2 && IsAllowedCloseCode(b[0] << 8 | b[1])) return 0;
      Impl& self = Of(wsi);
      self.Count(RemoteCount::kBadCloseCode);
      lws_close_reason(wsi, LWS_CLOSE_STATUS_PROTOCOL_ERR,
                       reinterpret_cast<unsigned char*>(const_cast<char*>("close code")), 10);
      return 1;
    }
    case LWS_CALLBACK_CLOSED: {
      Impl& self = Of(wsi);
      auto** slot = static_cast<Phone**>(user);
      if (*slot != nullptr) {
        self.LetGo(**slot);
        {
          std::lock_guard<std::mutex> lock(self.mutex);
          self.sessions->Closed((*slot)->id);
        }
        self.open.erase((*slot)->id);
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

void RemoteServer::Impl::Run() {
  sweep.self = this;
  lws_sul_schedule(context, 0, &sweep.sul, Sweep, kSweepUs);
  while (!stopping.load()) {
    if (lws_service(context, 0) < 0) break;
    bool changed = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      changed = sessions->TakePlayersChanged();
    }
    if (changed && options.on_players_changed) options.on_players_changed();
    if (flush_asked.load() && !flushed.load() && AllSent()) flushed.store(true);
  }
}

std::unique_ptr<RemoteServer> RemoteServer::Start(const RemoteOptions& options, KeySink sink,
                                                  std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->sink = std::move(sink);
  impl->sessions = std::make_unique<RemoteSessions>(
      options.code.empty() ? RandomCode() : options.code, options.limits,
      [] { return RandomHex(kSessionTokenChars / 2); }, RandomCode);
  // Every interface is no address a phone can open, and would take phones from anywhere: it
  // means this machine's local-network addresses, as no address does.
  const bool every_interface = options.bind_address.empty() || IsAnyAddress(options.bind_address);
  impl->only_local_peers = every_interface;
  impl->bound = every_interface ? LocalNetworkAddresses() : std::vector<std::string>{options.bind_address};
  impl->port = options.port;
  impl->card_now = impl->sessions->Guard().Card(0);

  impl->retry.secs_since_valid_ping = 10;   // a phone that went away without a word is let
  impl->retry.secs_since_valid_hangup = 25;  // go, so its place is free again
  impl->protocols[0] = {"http", Impl::Callback, sizeof(void*), 0, 0, nullptr, 0};
  impl->protocols[1] = {kRemoteProtocol, Impl::Callback, sizeof(Phone*), 0, 0, nullptr, 0};
  impl->protocols[2] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};

  lws_set_log_level(LLL_ERR, DiscardLog);
  RemoteListenRequest request;
  request.addresses = &impl->bound;
  request.port = options.port;
  request.port_tries = options.port_tries;
  request.only_local_peers = impl->only_local_peers;
  request.protocols = impl->protocols;
  request.retry = &impl->retry;
  request.user = impl.get();
  request.max_connections = options.limits.max_connections;
  RemoteListening listening;
  if (!ListenRemote(request, &listening, error)) return nullptr;
  impl->context = listening.context;
  impl->port = listening.port;
  impl->ports_in_use = listening.ports_in_use;
  impl->join_addresses = listening.join_addresses;
  impl->join_address = listening.join_address;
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
  lws_sul_cancel(&impl_->sweep.sul);
  lws_context_destroy(impl_->context);
  impl_->context = nullptr;
}

const std::string& RemoteServer::JoinAddress() const { return impl_->join_address; }
const std::vector<std::string>& RemoteServer::JoinAddresses() const { return impl_->join_addresses; }
const std::vector<int>& RemoteServer::PortsInUse() const { return impl_->ports_in_use; }
std::vector<RemotePlayer> RemoteServer::Players() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<RemotePlayer> out = impl_->sessions->Players();
  for (RemotePlayer& p : out) {
    const auto name = impl_->party.Names().find(p.number);
    if (p.number != 0 && name != impl_->party.Names().end()) p.name = name->second;
  }
  return out;
}
std::string RemoteServer::Code() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->sessions->Guard().Code();
}
int RemoteServer::Port() const { return impl_->port; }
int RemoteServer::PhonesNow() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->sessions->PhonesNow();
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
  return std::to_string(impl_->keys_delivered.load()) + " keys from phones; " +
         impl_->sessions->Guard().Summary();
}
RemoteCardState RemoteServer::Card() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->card_now;
}

}  // namespace quafflin
