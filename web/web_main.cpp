// The program in a web page: started by the page once the player has clicked or pressed a key.
// The page passes "--seed N" when its address asks for a seed (index.html?seed=N): the same
// deal as quafflin-sim --seed N.
#include <cstdlib>
#include <string_view>

#include "machine/web/web_machine.h"
#include "shell/quafflin.h"

int main(int argc, char** argv) {
  quafflin::RunOptions options;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--seed") {
      char* end = nullptr;
      const double seed = std::strtod(argv[i + 1], &end);
      if (end != argv[i + 1] && *end == '\0') options.seed = seed;
    }
  }
  quafflin::WebMachine machine;
  const int status = quafflin::RunQuafflin(machine, options);
  machine.Ended(status);
  return status;
}
