#include "display/random.h"

#include <cstring>

#include "display/display_state.h"

namespace quafflin {

// A full-period generator on 24 bits (multiplier 1 mod 4, odd increment); the program
// only ever uses the leading bits, as a fraction.
float RandomUnit() {
  auto& r = Display().random;
  r.state = (r.state * 0x5DEECDu + 0x3C6EF3u) & 0xFFFFFFu;
  return static_cast<float>(r.state) / 16777216.0f;
}

void SeedRandom(double seed) {
  // The seed's bits as they lie in memory (memcpy rather than std::bit_cast, which the web
  // build's library lacks).
  uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  bits ^= bits >> 33;
  bits *= 0xFF51AFD7ED558CCDULL;
  bits ^= bits >> 29;
  Display().random.state = static_cast<uint32_t>(bits) & 0xFFFFFFu;
}

}  // namespace quafflin
