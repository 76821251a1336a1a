#pragma once
// The program's random numbers: fractions in [0, 1) from a generator seeded once per run.

#include <cstdint>

namespace quafflin {

struct RandomState {
  uint32_t state = 0x50000;  // 24 bits
};

float RandomUnit();
void SeedRandom(double seed);

}  // namespace quafflin
