#pragma once
// The type-ahead buffer and the key operations the program polls.

#include <cstdint>
#include <deque>
#include <string>

#include "machine/key_codes.h"

namespace quafflin {

inline constexpr size_t kTypeAheadKeys = 15;

struct KeyBuffer {
  std::deque<std::string> keys;  // oldest first
  uint64_t presses = 0;          // every key pressed, kept or not, so a wait can tell a new one
};

// Key texts of the keys without a character: code 0 and the scan code.
inline std::string ExtendedKey(int scan_code) { return ScanKeyText(scan_code); }

// The key texts the program compares.
inline const std::string kEnterKey = CharKeyText(kEnterChar);
inline const std::string kEscapeKey = CharKeyText(kEscapeChar);
inline const std::string kUpKey = ScanKeyText(kScanUp);
inline const std::string kDownKey = ScanKeyText(kScanDown);
inline const std::string kLeftKey = ScanKeyText(kScanLeft);
inline const std::string kRightKey = ScanKeyText(kScanRight);

// Never waits: the oldest waiting key, removed, or the empty text.
std::string ReadKey();
// What a loop of ReadKey until it returns a key returns, for a loop that does nothing else
// while it waits (a real machine may then sleep until the key comes).
std::string WaitForKey();
// Waits until 18n + (n+2) div 5 clock ticks have occurred, the next tick counting as the
// first, or until a key is pressed during the wait; n = 0 waits only for a key. The key
// that ends the wait stays in the buffer.
void SleepSeconds(int n);

}  // namespace quafflin
