#pragma once
// The trace the headless runner writes with its trace option, read back line by line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sim_runner.h"

namespace quafflin {

struct TraceLine {
  double seconds = 0;
  std::string text;
};

// Each line of the file is "SECONDS TEXT".
inline std::vector<TraceLine> ReadTraceFile(const std::filesystem::path& path) {
  std::vector<TraceLine> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    out.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
  }
  return out;
}

// Runs the headless runner on `o` with its trace written to `trace_path`, expecting nothing on
// its standard error; returns its status, and the trace in `trace`.
inline int RunSimTraced(SimOptions o, const std::filesystem::path& trace_path, std::vector<TraceLine>& trace) {
  o.trace_path = trace_path.string();
  std::ostringstream err;
  const int status = RunSim(o, err);
  EXPECT_EQ(err.str(), "");
  trace = ReadTraceFile(trace_path);
  return status;
}

}  // namespace quafflin
