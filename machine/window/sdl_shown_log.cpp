#include "machine/window/sdl_shown_log.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace quafflin {

void ShownLog::Start(const MachineClock& clock) {
  clock_ = clock;
  const char* path = std::getenv("QUAFFLIN_SHOWN_LOG");
  if (path == nullptr || path[0] == '\0') return;
  Close();
  file_ = std::fopen(path, "w");
  if (file_ == nullptr) return;
  // How far into a clock tick the run starts (every wait ends on a tick), and where the
  // clock's origin falls on the wall clock, for the start-up time seen from outside.
  const double origin_epoch =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_.origin).count();
  std::fprintf(file_, "# tick-phase %.6f start-tick %llu origin-epoch %.6f\n",
               static_cast<double>(clock_.start_cycles % kCyclesPerClockTick) / kTimerHz,
               static_cast<unsigned long long>(ClockTickOf(clock_.start_cycles)), origin_epoch);
}

void ShownLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void ShownLog::FirstWait() {
  if (file_ == nullptr || first_wait_logged_) return;
  first_wait_logged_ = true;
  std::fprintf(file_, "# first-wait %.6f\n",
               static_cast<double>(clock_.Now() - clock_.start_cycles) / kTimerHz);
}

void ShownLog::KeyWait(uint64_t keys_taken) {
  if (keys_taken == key_wait_logged_) return;
  key_wait_logged_ = keys_taken;
  const std::string keys = " keys " + std::to_string(keys_taken);
  Note("key-wait", keys.c_str());
}

void ShownLog::Focus() { Note("focus", ""); }

void ShownLog::KeyUp(uint64_t keys_taken) {
  const std::string keys = " keys " + std::to_string(keys_taken);
  Note("key-up", keys.c_str());
}

void ShownLog::Note(const char* what, const char* rest) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "# %s %.4f%s\n", what,
               static_cast<double>(clock_.Now() - clock_.start_cycles) / static_cast<double>(kTimerHz), rest);
  std::fflush(file_);
}

void ShownLog::Shown(uint64_t now, const ShownPage& page) {
  if (file_ == nullptr) return;
  // FNV-1a over the colour numbers and the palette: the same picture gives the same number.
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  for (uint8_t p : page.pixels()) mix(p);
  for (uint32_t c : page.rgb()) mix(c);
  if (h == last_hash_) return;
  last_hash_ = h;
  std::fprintf(file_, "%.4f %016llx\n",
               static_cast<double>(now - clock_.start_cycles) / static_cast<double>(kTimerHz),
               static_cast<unsigned long long>(h));
  std::fflush(file_);
}

}  // namespace quafflin
