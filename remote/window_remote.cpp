// The phones' remote as the window starts it: the server, its joining card beside the
// picture, and what it says on standard output. Built into quafflin-remote.so alone, which the
// window loads only with --remote (remote/window_remote.h).
#include "remote/window_remote.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "remote/joining_card.h"
#include "remote/remote_server.h"

namespace quafflin {
namespace {

// The remote's joining card as the window asks for it: what the server says, taken in on the
// window's thread when the server tells of a change.
class JoiningCard : public OverlayCard {
 public:
  void Start(const RemoteServer& server) {
    server_ = &server;
    info_.addresses = server.JoinAddresses();
    info_.code = server.Code();
    Refresh();
  }
  // From the server's thread: whether nobody has joined (the card then shows by itself).
  bool NobodyJoined() const {
    const RemoteServer* server = server_.load();
    return server == nullptr || server->Players().empty();
  }

  void Refresh() override {
    info_.players.clear();
    const RemoteServer* server = server_.load();
    if (server == nullptr) return;
    const RemoteCardState state = server->Card();
    info_.code = state.code;
    info_.someone_guessing = state.someone_guessing;
    for (const RemotePlayer& p : server->Players()) info_.players.push_back({p.number, p.name, p.connected});
  }
  CardShapes Shapes(int out_w, int out_h) const override {
    return JoiningCardShapes(info_, out_w, out_h);
  }
  OverlayImage Draw(int out_w, int out_h, bool lying) const override {
    return DrawJoiningCard(info_, out_w, out_h, lying);
  }

 private:
  std::atomic<const RemoteServer*> server_{nullptr};
  JoiningCardInfo info_;
};

class StartedRemote : public WindowRemote {
 public:
  explicit StartedRemote(std::unique_ptr<RemoteServer> server) : server_(std::move(server)) {}

  void Stop() override { server_->Stop(); }

  void SayWhatPhonesDid() const override {
    std::printf("quafflin: remote: %s\n", server_->Summary().c_str());
    std::printf("quafflin: remote: drinks: %s\n", server_->Tally().Summary().c_str());
    std::fflush(stdout);
  }

 private:
  std::unique_ptr<RemoteServer> server_;
};

WindowRemote* StartWindowRemote(const WindowRemoteOptions& options, const RemoteWindow& window,
                                std::string* error) {
  RemoteOptions remote_options;
  remote_options.port = options.port;
  // A port taken by another program: the next free one of the nine after it, unless the
  // port was asked for.
  remote_options.port_tries = options.port_given ? 1 : 10;
  remote_options.bind_address = options.address;
  auto card = std::make_shared<JoiningCard>();
  remote_options.on_players_changed = [overlay_changed = window.overlay_changed, card] {
    overlay_changed(card->NobodyJoined());
  };
  // A new code, or someone guessing it, is shown at once; standard output says so too.
  remote_options.card_changed = [overlay_changed = window.overlay_changed, code_changes = uint64_t{0},
                                 guessing = false](const RemoteCardState& state) mutable {
    overlay_changed(true);
    if (state.someone_guessing && !guessing) std::printf("quafflin: someone is guessing the phones' code\n");
    if (state.code_changes != code_changes) std::printf("quafflin: the phones' code is now %s\n", state.code.c_str());
    std::fflush(stdout);
    code_changes = state.code_changes;
    guessing = state.someone_guessing;
  };
  remote_options.hold_sink = window.hold;
  std::unique_ptr<RemoteServer> remote = RemoteServer::Start(
      remote_options, [press = window.press](const std::string& key, int) { press(key); }, error);
  if (!remote) return nullptr;
  if (!remote->PortsInUse().empty()) {
    std::printf("quafflin: port %d is in use; the remote takes port %d\n", remote->PortsInUse().front(),
                remote->Port());
  }
  const std::vector<std::string>& addresses = remote->JoinAddresses();
  if (addresses.empty()) {
    // Loopback alone: said plainly, and the keyboard plays on.
    std::printf("quafflin: %s\n", kNoLocalNetwork);
    std::printf("quafflin: only this machine can join, at %s with the code %s\n", remote->JoinAddress().c_str(),
                remote->Code().c_str());
  } else {
    std::string all = addresses[0];
    for (size_t i = 1; i < addresses.size(); ++i) all += " or " + addresses[i];
    std::printf("quafflin: phones join at %s with the code %s\n", all.c_str(), remote->Code().c_str());
  }
  std::fflush(stdout);
  card->Start(*remote);
  window.set_overlay(card);
  RemoteServer* phones = remote.get();
  window.listen([phones](const Announcement& a) { phones->Announce(a); });
  return new StartedRemote(std::move(remote));
}

}  // namespace
}  // namespace quafflin

// The module's one entry, found by its name (quafflin::kStartWindowRemote).
extern "C" __attribute__((visibility("default"))) quafflin::WindowRemote* quafflin_start_window_remote(
    const quafflin::WindowRemoteOptions& options, const quafflin::RemoteWindow& window, std::string* error) {
  return quafflin::StartWindowRemote(options, window, error);
}
static_assert(std::is_same_v<decltype(&quafflin_start_window_remote), quafflin::StartWindowRemoteFunction>);
