#pragma once
// The trace the headless runner writes with its trace option, read back line by line.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace quafflin
