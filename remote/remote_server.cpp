// The remote's plumbing: the libwebsockets server's start and stop, its thread, and the
// sweep of the connections.
#include "remote/remote_server.h"

#include <chrono>

#include "remote/local_network.h"
#include "remote/random_text.h"
#include "remote/remote_listen.h"
#include "remote/remote_server_impl.h"

namespace quafflin {
namespace {

constexpr const char* kRemoteProtocol = "quafflin-remote";
// How often the connections at the code form are looked over for silent ones.
constexpr lws_usec_t kSweepUs = 500 * LWS_US_PER_MS;

// Takes the library's log lines and drops them, in place of its default output to stderr.
void DiscardLog(int, const char*) {}

}  // namespace

// The steady clock does not jump when the wall time is set, so the waits and lifetimes measured
// with it hold. Its starting point is arbitrary: only differences mean anything.
double RemoteNowS() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Connections at the code form silent too long are let go, quiet phones pinged and silent ones
// let go; the card hears of changes.
void RemoteServer::Impl::Sweep(lws_sorted_usec_list_t* sul) {
  // The library hands back only the timer entry; the Sweeper around it is found from that address,
  // and through it the server.
  Impl& self = *lws_container_of(sul, Sweeper, sul)->self;
  std::vector<RemoteSessions::Id> silent;
  RemoteCardState card;
  bool card_changed = false;
  {
    // The lock covers only the gathering. Closing, pinging and the program's callback come after
    // it, so the callback may call the server's own locking methods.
    std::lock_guard<std::mutex> lock(self.mutex);
    // The sessions forget these ids as they hand them over, so the sockets must be closed below or
    // nothing would do it later.
    silent = self.sessions->TakeSilent(RemoteNowS());
    card = self.sessions->Guard().Card(RemoteNowS());
    // Compared with the card the last sweep saved, which is then overwritten, so the same change
    // is not told twice.
    card_changed = card.changes != self.card_now.changes;
    self.card_now = card;
  }
  for (RemoteSessions::Id id : silent) self.CloseLater(id, LWS_CLOSE_STATUS_POLICY_VIOLATION, "join in time");
  self.KeepAlive(RemoteNowS());
  if (card_changed && self.options.card_changed) self.options.card_changed(card);
  // A timer entry fires once, so each sweep has to schedule the next.
  lws_sul_schedule(self.context, 0, &self.sweep.sul, Sweep, kSweepUs);
}

void RemoteServer::Impl::Run() {
  // Must be set before the first sweep is scheduled, since Sweep reaches the server only through
  // it.
  sweep.self = this;
  lws_sul_schedule(context, 0, &sweep.sul, Sweep, kSweepUs);
  while (!stopping.load()) {
    // Sleeps until there is something to do, so another thread that sets a flag must also call
    // lws_cancel_service to have it seen soon.
    if (lws_service(context, 0) < 0) break;
    bool changed = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      changed = sessions->TakePlayersChanged();
    }
    // Called without the lock, at most once a turn, however many changes the turn brought.
    if (changed && options.on_players_changed) options.on_players_changed();
    // Looked at only after the service turn, when writes may have emptied the outboxes. Stop waits
    // for this flag.
    if (flush_asked.load() && !flushed.load() && AllSent()) flushed.store(true);
  }
}

std::unique_ptr<RemoteServer> RemoteServer::Start(const RemoteOptions& options, KeySink sink,
                                                  std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->sink = std::move(sink);
  // RandomHex is asked for 32 / 2 = 16 bytes, which make the 32 hex characters the parser demands
  // of a resume token.
  impl->sessions = std::make_unique<RemoteSessions>(
      options.code.empty() ? RandomCode() : options.code, options.limits,
      [] { return RandomHex(kSessionTokenChars / 2); }, RandomCode);
  // Every interface is no address a phone can open, and would take phones from anywhere: it
  // means this machine's local-network addresses, as no address does.
  const bool every_interface = options.bind_address.empty() || IsAnyAddress(options.bind_address);
  impl->only_local_peers = every_interface;
  impl->bound = every_interface ? LocalNetworkAddresses() : std::vector<std::string>{options.bind_address};
  impl->port = options.port;
  // Gives the first sweep something to compare with, and Card an answer before that sweep has run.
  impl->card_now = impl->sessions->Guard().Card(0);

  // The server pings its quiet phones itself (the sweep); the library's own look at a
  // connection comes only after the sweep would have let it go.
  impl->retry.secs_since_valid_ping = 30;
  impl->retry.secs_since_valid_hangup = 35;
  // Each connection's own space in the library is one pointer, to its Connection. The entry with a
  // null name after it ends the list.
  impl->protocols[0] = {kRemoteProtocol, Impl::Callback, sizeof(Connection*), 0, 0, nullptr, 0};
  impl->protocols[1] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};

  lws_set_log_level(LLL_ERR, DiscardLog);
  RemoteListenRequest request;
  // The request points into the Impl rather than copying it. The Impl lives on the heap, so these
  // addresses stay good when the unique_ptr is moved into the server.
  request.addresses = &impl->bound;
  request.port = options.port;
  request.port_tries = options.port_tries;
  request.only_local_peers = impl->only_local_peers;
  request.protocols = impl->protocols;
  request.retry = &impl->retry;
  request.user = impl.get();
  request.max_connections = options.limits.max_connections;
  RemoteListening listening;
  // No thread has been started yet, so on failure the Impl can simply be dropped.
  if (!ListenRemote(request, &listening, error)) return nullptr;
  impl->context = listening.context;
  // The port may be a later one than asked for: from 8765 with three tries it can end as 8767.
  // These fields are all set before the thread starts, so it reads them without a lock.
  impl->port = listening.port;
  impl->ports_in_use = listening.ports_in_use;
  impl->join_addresses = listening.join_addresses;
  impl->join_address = listening.join_address;
  Impl* raw = impl.get();
  // Captures the bare pointer because the unique_ptr moves on the next line. The Impl must outlive
  // the thread, which Stop sees to by joining it.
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
  // Of the library's calls this is the one meant for other threads: it wakes the service thread,
  // which does the sending itself.
  lws_cancel_service(impl_->context);
}

// Queues the recap, waits a little for it to go out, ends the thread, then destroys the context.
// The order matters at each step.
void RemoteServer::Stop() {
  if (impl_->context == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Queued before flush_asked is set; the other way round, AllSent could find the queues empty
    // and report the flush done before the recap was in them.
    impl_->broadcasts.push_back(impl_->party.RecapMessage());
  }
  impl_->flush_asked.store(true);
  lws_cancel_service(impl_->context);
  // The phones keep the recap on their screens; a phone that does not read gets no longer.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!impl_->flushed.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Woken again on each round, as Run looks at the outboxes only after a service turn returns.
    lws_cancel_service(impl_->context);
  }
  impl_->stopping.store(true);
  lws_cancel_service(impl_->context);
  // The context must not be destroyed while the thread may still be inside lws_service, so the
  // join comes first.
  if (impl_->thread.joinable()) impl_->thread.join();
  lws_sul_cancel(&impl_->sweep.sul);
  lws_context_destroy(impl_->context);
  // Makes a second Stop, such as the destructor's after an explicit one, return at once.
  impl_->context = nullptr;
}

// These references need no lock: the values are set before the thread starts and not changed
// after. They last as long as the server object.
const std::string& RemoteServer::JoinAddress() const { return impl_->join_address; }
const std::vector<std::string>& RemoteServer::JoinAddresses() const { return impl_->join_addresses; }
const std::vector<int>& RemoteServer::PortsInUse() const { return impl_->ports_in_use; }
std::vector<RemotePlayer> RemoteServer::Players() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<RemotePlayer> out = impl_->sessions->Players();
  for (RemotePlayer& p : out) {
    const auto name = impl_->party.Names().find(p.number);
    // The sessions return numbers only, so the names are added from the party; players still at 0
    // stay without one.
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
  // The copy kept by the last sweep, so it can be about half a second behind the guard.
  return impl_->card_now;
}

}  // namespace quafflin
