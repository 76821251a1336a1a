// The program in a real window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "machine/sdl_machine.h"
#include "shell/quafflin.h"

int main() {
  std::string error;
  std::unique_ptr<quafflin::SdlMachine> machine = quafflin::SdlMachine::Open(&error);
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
