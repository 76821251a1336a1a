// The remote's server without a window, for the tests that talk to it over real sockets:
//   remote_host PORT CODE [BIND_ADDRESS]
// prints "ready PORT" once it listens, then one line "key HEX PLAYER MICROSECONDS" for each key
// a phone gave (the key text in hex, the phone's player number, the steady clock when it
// reached the sink), and the summary
// when standard input closes. A line "tell {...}" on standard input is announced to the phones
// (as the window does with what the game tells), after a line "told MICROSECONDS".
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "remote/remote_server.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: remote_host PORT CODE [BIND_ADDRESS]\n");
    return 2;
  }
  quafflin::RemoteOptions options;
  options.port = std::atoi(argv[1]);
  options.code = argv[2];
  if (argc > 3) options.bind_address = argv[3];
  std::mutex out;
  std::string error;
  auto server = quafflin::RemoteServer::Start(
      options,
      [&](const std::string& key, int player) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::string hex;
        for (unsigned char c : key) {
          char b[3];
          std::snprintf(b, sizeof b, "%02x", c);
          hex += b;
        }
        std::lock_guard<std::mutex> lock(out);
        std::printf("key %s %d %lld\n", hex.c_str(), player,
                    static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
        std::fflush(stdout);
      },
      &error);
  if (!server) {
    std::fprintf(stderr, "remote_host: %s\n", error.c_str());
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(out);
    std::printf("ready %d %s\n", server->Port(), server->JoinAddress().c_str());
    std::fflush(stdout);
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    // "tell {...}": an announcement passed on to the phones, its moment printed first.
    if (line.rfind("tell ", 0) != 0) continue;
    const auto announcement = quafflin::ParseAnnouncementJson(line.substr(5));
    if (!announcement) continue;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    {
      std::lock_guard<std::mutex> lock(out);
      std::printf("told %lld\n", static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
      std::fflush(stdout);
    }
    server->Announce(*announcement);
  }
  server->Stop();
  std::printf("summary %s\n", server->Summary().c_str());
  return 0;
}
