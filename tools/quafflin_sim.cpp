// quafflin-sim: runs the program headless in virtual time from a key script.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "shell/start_options.h"
#include "tools/output_file.h"
#include "tools/sim_help.h"
#include "tools/sim_runner.h"

namespace {

// Writes an answer to standard output; a failed write (a full disk) is said and is status 4.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quafflin-sim: cannot write to standard output: %s\n", std::strerror(errno));
    return quafflin::kSimIncomplete;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  quafflin::SimOptions options;
  std::string error;
  if (!quafflin::ParseSimArgs(args, &options, &error)) {
    std::cerr << "quafflin-sim: " << error << "\n";
    return quafflin::kSimBadUsage;
  }
  // --help wins when both are given: it says more.
  if (options.help) return Answer(quafflin::SimHelpText());
  if (options.version) return Answer(std::string("quafflin-sim ") + quafflin::VersionNumber() + "\n");
  // A run stopped by a signal leaves no file half-written behind.
  quafflin::RemovePartialOutputsOnSignals();
  return quafflin::RunSim(options, std::cerr);
}
