// quafflin-sim: runs the program headless in virtual time from a key script.
#include <iostream>
#include <string>
#include <vector>

#include "tools/sim_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  quafflin::SimOptions options;
  std::string error;
  if (!quafflin::ParseSimArgs(args, &options, &error)) {
    std::cerr << "quafflin-sim: " << error << "\n";
    return quafflin::kSimBadUsage;
  }
  return quafflin::RunSim(options, std::cerr);
}
