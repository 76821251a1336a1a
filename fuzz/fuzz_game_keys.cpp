// Random keys inside one game of the menu, on the simulated machine: the first byte chooses the
// game, the title and the menu are passed with typed-ahead keys, and then each pair of bytes
// is a pause and a key: any key of the keyboard, bursts beyond the type-ahead buffer, pauses
// long enough for a minute of POWER HOUR. Whatever comes, the program may only end normally,
// or be stopped by the end of the keys.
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
using quafflin::kTimerHz;

constexpr int kMenuGames = 7;

const std::string kKeys[] = {
    quafflin::kEnterKey, quafflin::kEscapeKey, " ", quafflin::kUpKey, quafflin::kDownKey, quafflin::kLeftKey,
    quafflin::kRightKey, quafflin::kEnterKey, " ", "a", "z", "Q", "1", "7", "0", "?", "\t", "\b",
    ExtendedKey(59), ExtendedKey(60), ExtendedKey(63), ExtendedKey(68),  // F1, F2, F5, F10
    ExtendedKey(71), ExtendedKey(79), ExtendedKey(73), ExtendedKey(81), ExtendedKey(82), ExtendedKey(83),
    ExtendedKey(133),  // F11
};

// A pause before the next key, in cycles: none (keys pile up), up to about 11 s, or up to 64 s.
uint64_t PauseCycles(uint8_t byte) {
  if (byte < 16) return 0;
  if (byte < 240) return static_cast<uint64_t>(byte - 15) * (kTimerHz / 20);
  return static_cast<uint64_t>(byte - 239) * 4 * kTimerHz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  // Every key can be a whole turn of drawing; longer inputs only take longer.
  if (size < 1 || size > 1024) return 0;
  SimMachine machine(ClockTickStartCycles(ClockTickOf(43200ULL * kTimerHz)));
  machine.KeepSpeakerLog(false);

  // Past the title, down the menu to the chosen game, and into it.
  const int item = 1 + data[0] % kMenuGames;
  uint64_t t = machine.NowCycles() + kTimerHz / 2;
  machine.PressKeyAt(t, " ");
  for (int i = 1; i < item; ++i) machine.PressKeyAt(t, kDownKey);
  machine.PressKeyAt(t, kEnterKey);
  t += 8 * kTimerHz;

  std::string last = kEnterKey;
  for (size_t i = 1; i + 1 < size; i += 2) {
    t += PauseCycles(data[i]);
    const uint8_t k = data[i + 1];
    if (k >= 0xE0) {
      // A held key repeating faster than the program reads: more than the buffer holds.
      for (int n = 0; n < 16 + (k - 0xE0); ++n) machine.PressKeyAt(t + n * (kTimerHz / 100), last);
    } else {
      last = kKeys[k % std::size(kKeys)];
      machine.PressKeyAt(t, last);
    }
  }
  machine.StopAt(t + 30 * kTimerHz, false);

  RunOptions options;
  options.seed = data[0];
  try {
    const int status = RunQuafflin(machine, options);
    if (status != 0) std::abort();  // only the program's own end is allowed
  } catch (const SimTimeUp&) {
  }
  return 0;
}
