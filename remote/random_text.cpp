/*
 * Draws bytes from the kernel's random source and turns them into hex text or a four-digit code,
 * both through one filling loop.
 */
#include "remote/random_text.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>

namespace quafflin {
namespace {

void RandomBytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    // This may give fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t got = getrandom(p, n, 0);
    if (got <= 0) continue;
    p += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  RandomBytes(raw.data(), raw.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string RandomCode() {
  uint32_t v = 0;
  do RandomBytes(&v, sizeof v);
  while (v >= 4294960000u);  // a whole number of 10000s, so every code is as likely
  char buf[8];
  // Leading zeros stay: 42 becomes "0042".
  std::snprintf(buf, sizeof buf, "%04u", v % 10000);
  return buf;
}

}  // namespace quafflin
