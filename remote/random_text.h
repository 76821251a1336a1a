#pragma once
// Secrets of the remote, from the system's random source: joining codes and session tokens.

#include <string>

namespace quafflin {

// Four decimal digits, every code as likely.
std::string RandomCode();
// `bytes` random bytes in lower-case hex.
std::string RandomHex(size_t bytes);

}  // namespace quafflin
