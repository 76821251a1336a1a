// The program in a real window.
#include <cstdio>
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
  return quafflin::RunQuafflin(*machine);
}
