#pragma once
// For developers and the window's timing tests (QUAFFLIN_SHOWN_LOG names the file): each new
// picture the window shows, with the time it was shown, and when the program's first wait
// began.

#include <cstdint>
#include <cstdio>

#include "machine/machine_clock.h"
#include "machine/shown_page.h"

namespace quafflin {

class ShownLog {
 public:
  ShownLog() = default;
  ShownLog(const ShownLog&) = delete;
  ShownLog& operator=(const ShownLog&) = delete;
  ~ShownLog() { Close(); }

  // The program's time starts by `clock`: opens the log when QUAFFLIN_SHOWN_LOG names one.
  void Start(const MachineClock& clock);
  void Close();

  // The program's first wait begins (drawing takes time in the window, so it may begin a clock
  // tick after the start); later waits are not logged.
  void FirstWait();
  // The window presented `page` at `now`: logged when it differs from the last one logged.
  void Shown(uint64_t now, const ShownPage& page);

 private:
  FILE* file_ = nullptr;
  MachineClock clock_;
  uint64_t last_hash_ = 0;
  bool first_wait_logged_ = false;
};

}  // namespace quafflin
