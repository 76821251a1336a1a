// The program in a real window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/sdl_machine.h"
#include "shell/quafflin.h"
#include "shell/start_options.h"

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
  const int status = quafflin::RunQuafflin(*machine);
  if (!machine->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
