// Random key streams through the whole program on the simulated machine: whatever the players
// press, and whenever, the program must neither crash nor hang; it may only end normally.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "display/keyboard.h"
#include "machine/sim/sim_machine.h"
#include "shell/quafflin.h"

namespace {

using quafflin::ExtendedKey;

// The keys the program's screens react to, and a few it ignores (F1 among them).
const std::string kKeys[] = {quafflin::kEnterKey, quafflin::kEscapeKey, " ", "a", "1", "2", "6", "y", "n",
                             quafflin::kUpKey, quafflin::kDownKey, quafflin::kLeftKey, quafflin::kRightKey,
                             ExtendedKey(59)};

std::string KeyText(uint8_t byte) { return kKeys[byte % std::size(kKeys)]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  if (size > 4096) return 0;
  SimMachine machine(ClockTickStartCycles(ClockTickOf(43200ULL * kTimerHz)));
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
