// The program in a real window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/sdl_machine.h"
#include "remote/joining_card.h"
#include "remote/remote_server.h"
#include "shell/quafflin.h"
#include "shell/start_options.h"

// Turns the command line into a running game: it parses the options, answers help and version
// requests at once, opens the window, starts the phone remote if asked, then hands the window to
// RunQuafflin, which blocks until the program ends. One error string carries the reason from
// whichever step fails. The remote is stopped before the window closes, because its thread presses
// keys in that window.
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
    remote_options.bind_address = options->remote_address;
    // The sink runs on the server's thread and keeps this raw pointer, so the machine must outlive
    // the remote. It drops the player number: all phones share one keyboard.
    quafflin::SdlMachine* window = machine.get();
    remote = quafflin::RemoteServer::Start(
        remote_options, [window](const std::string& key, int) { window->PressKeyFromOutside(key); }, &error);
    if (!remote) {
      std::fprintf(stderr, "quafflin: %s\n", error.c_str());
      machine->Close();
      return 2;
    }
    std::printf("quafflin: phones join at %s with the code %s\n", remote->JoinAddress().c_str(),
                remote->Code().c_str());
    // Output to a pipe or file is buffered, so without this flush the address and code could stay
    // unseen while the game runs.
    std::fflush(stdout);
    machine->SetOverlay(quafflin::DrawJoiningCard(remote->JoinAddress(), remote->Code(), 1));
  }
  quafflin::RunOptions run_options;
  run_options.seed = options->seed;
  const int status = quafflin::RunQuafflin(*machine, run_options);
  if (remote) {
    // Once Stop has ended the server's thread no more keys arrive, so the summary is final.
    remote->Stop();
    std::printf("quafflin: remote: %s\n", remote->Summary().c_str());
    std::fflush(stdout);
  }
  // When Close returns false the process leaves through _Exit, which runs no destructors or exit
  // handlers and need not flush the streams, hence the two flushes first.
  if (!machine->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
