// Random key streams through the whole program on the simulated machine: whatever the players
// press, and whenever, the program must neither crash nor hang; it may only end normally.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/sim_machine.h"
#include "shell/quafflin.h"

namespace {

// The keys the program's screens react to, and a few it ignores.
const char* const kKeys[] = {"\r", "\x1b", " ", "a", "1", "2", "6", "y", "n",
                             "\0H", "\0P", "\0K", "\0M", "\0;"};

std::string KeyText(uint8_t byte) {
  const size_t n = sizeof kKeys / sizeof kKeys[0];
  const char* k = kKeys[byte % n];
  return k[0] == '\0' ? std::string(k, 2) : std::string(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  if (size > 4096) return 0;
  SimMachine machine(43200ULL * kTimerHz / kCyclesPerClockTick * kCyclesPerClockTick);
  // Each pair of bytes: a pause of up to about 12 s before the next key, and the key.
  uint64_t t = machine.NowCycles();
  for (size_t i = 0; i + 1 < size; i += 2) {
    t += static_cast<uint64_t>(data[i]) * (kTimerHz / 20);
    machine.PressKeyAt(t, KeyText(data[i + 1]));
  }
  machine.StopAt(t + 30 * kTimerHz, false);
  RunOptions options;
  options.seed = size > 0 ? data[0] : 0;
  try {
    const int status = RunQuafflin(machine, options);
    if (status != 0) std::abort();  // only the program's own end is allowed
  } catch (const SimTimeUp&) {
  }
  return 0;
}
