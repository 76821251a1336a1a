// The window's keys as a slow program reads them: opens the window, keeps the keys in a
// type-ahead buffer of its own (15 keys, as the program's) and takes one every 0.1 s, printing
// each key text in hex, one a line, until Escape or `seconds` have passed. For the window tests
// that type into it with xdotool.
//   window_key_echo [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "machine/window/sdl_machine.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  std::string error;
  auto machine = quafflin::SdlMachine::Open(&error);
  if (!machine) {
    std::fprintf(stderr, "window_key_echo: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> black(640 * 350, 0);
  machine->Show({black.data(), 640, 350, {}, 1});
  std::deque<std::string> buffer;
  using quafflin::kTimerHz;
  const uint64_t start = machine->NowCycles();
  const uint64_t end = start + static_cast<uint64_t>(seconds * kTimerHz);
  uint64_t next_read = start;
  bool done = false;
  try {
    while (!done && machine->NowCycles() < end) {
      while (auto key = machine->TakeKey(buffer.size())) {
        if (buffer.size() < 15) buffer.push_back(*key);
      }
      if (!buffer.empty() && machine->NowCycles() >= next_read) {
        const std::string key = buffer.front();
        buffer.pop_front();
        for (unsigned char c : key) std::printf("%02x", c);
        std::printf("\n");
        std::fflush(stdout);
        done = key == "\x1b";
        next_read = machine->NowCycles() + kTimerHz / 10;
      }
      machine->IdleToNextTick(buffer.empty() ? end : next_read);
    }
  } catch (const quafflin::QuitRequest&) {
  }
  machine->Close();
  return 0;
}
