// The program in a real window.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/window/sdl_machine.h"
#include "remote/joining_card.h"
#include "remote/remote_server.h"
#include "shell/quafflin.h"
#include "shell/start_options.h"

namespace {

// The remote's joining card as the window asks for it: what the server says, taken in on the
// window's thread when the server tells of a change.
class JoiningCard : public quafflin::OverlayCard {
 public:
  void Start(const quafflin::RemoteServer& server) {
    server_ = &server;
    info_.addresses = server.JoinAddresses();
    info_.code = server.Code();
    Refresh();
  }
  // From the server's thread: whether nobody has joined (the card then shows by itself).
  bool NobodyJoined() const {
    const quafflin::RemoteServer* server = server_.load();
    return server == nullptr || server->Players().empty();
  }

  void Refresh() override {
    info_.players.clear();
    const quafflin::RemoteServer* server = server_.load();
    if (server == nullptr) return;
    const quafflin::RemoteCardState state = server->Card();
    info_.code = state.code;
    info_.someone_guessing = state.someone_guessing;
    for (const quafflin::RemotePlayer& p : server->Players()) info_.players.push_back({p.number, p.name, p.connected});
  }
  quafflin::CardShapes Shapes(int out_w, int out_h) const override {
    return quafflin::JoiningCardShapes(info_, out_w, out_h);
  }
  quafflin::OverlayImage Draw(int out_w, int out_h, bool lying) const override {
    return quafflin::DrawJoiningCard(info_, out_w, out_h, lying);
  }

 private:
  std::atomic<const quafflin::RemoteServer*> server_{nullptr};
  quafflin::JoiningCardInfo info_;
};

}  // namespace

int main(int argc, char** argv) {
  // The options are read before any window opens, so --help and --version need no display.
  std::string error;
  const auto options = quafflin::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "quafflin: %s\n", error.c_str());
    return 2;
  }
  if (options->action == quafflin::StartOptions::Action::kHelp) {
    std::fputs(quafflin::StartHelpText().c_str(), stdout);
    return 0;
  }
  if (options->action == quafflin::StartOptions::Action::kVersion) {
    std::fputs(quafflin::VersionText().c_str(), stdout);
    return 0;
  }
  std::unique_ptr<quafflin::SdlMachine> machine =
      quafflin::SdlMachine::Open(&error, {.full_screen = options->fullscreen, .muted = options->mute});
  if (!machine) {
    std::fprintf(stderr, "quafflin: %s\n", error.c_str());
    return 1;
  }
  // The phones' remote, only when asked for: until then nothing listens.
  std::unique_ptr<quafflin::RemoteServer> remote;
  if (options->remote) {
    quafflin::RemoteOptions remote_options;
    remote_options.port = options->remote_port;
    // A port taken by another program: the next free one of the nine after it, unless the
    // port was asked for.
    remote_options.port_tries = options->remote_port_given ? 1 : 10;
    remote_options.bind_address = options->remote_address;
    quafflin::SdlMachine* window = machine.get();
    auto card = std::make_shared<JoiningCard>();
    remote_options.on_players_changed = [window, card] { window->OverlayChanged(card->NobodyJoined()); };
    // A new code, or someone guessing it, is shown at once; standard output says so too.
    remote_options.card_changed = [window, code_changes = uint64_t{0}, guessing = false](
                                      const quafflin::RemoteCardState& state) mutable {
      window->OverlayChanged(true);
      if (state.someone_guessing && !guessing) std::printf("quafflin: someone is guessing the phones' code\n");
      if (state.code_changes != code_changes) std::printf("quafflin: the phones' code is now %s\n", state.code.c_str());
      std::fflush(stdout);
      code_changes = state.code_changes;
      guessing = state.someone_guessing;
    };
    remote_options.hold_sink = [window](uint64_t phone, const std::string& key, bool held) {
      window->HoldKeyFromOutside(phone, key, held);
    };
    remote = quafflin::RemoteServer::Start(
        remote_options, [window](const std::string& key, int) { window->PressKeyFromOutside(key); }, &error);
    if (!remote) {
      std::fprintf(stderr, "quafflin: %s\n", error.c_str());
      machine->Close();
      return 1;
    }
    if (!remote->PortsInUse().empty()) {
      std::printf("quafflin: port %d is in use; the remote takes port %d\n", remote->PortsInUse().front(),
                  remote->Port());
    }
    const std::vector<std::string>& addresses = remote->JoinAddresses();
    if (addresses.empty()) {
      // Loopback alone: said plainly, and the keyboard plays on.
      std::printf("quafflin: %s\n", quafflin::kNoLocalNetwork);
      std::printf("quafflin: only this machine can join, at %s with the code %s\n", remote->JoinAddress().c_str(),
                  remote->Code().c_str());
    } else {
      std::string all = addresses[0];
      for (size_t i = 1; i < addresses.size(); ++i) all += " or " + addresses[i];
      std::printf("quafflin: phones join at %s with the code %s\n", all.c_str(), remote->Code().c_str());
    }
    std::fflush(stdout);
    card->Start(*remote);
    machine->SetOverlay(card);
    quafflin::RemoteServer* phones = remote.get();
    machine->ListenToAnnouncements([phones](const quafflin::Announcement& a) { phones->Announce(a); });
  }
  quafflin::RunOptions run_options;
  run_options.seed = options->seed;
  // The remote's summary, on every way out: after the program returns, and before the end at
  // once when the display goes away.
  const auto remote_summary = [&remote] {
    std::printf("quafflin: remote: %s\n", remote->Summary().c_str());
    std::printf("quafflin: remote: drinks: %s\n", remote->Tally().Summary().c_str());
    std::fflush(stdout);
  };
  if (remote) machine->SetLastWords(remote_summary);
  const int status = quafflin::RunQuafflin(*machine, run_options);
  if (remote) {
    machine->SetLastWords(nullptr);
    remote->Stop();
    remote_summary();
  }
  if (!machine->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
