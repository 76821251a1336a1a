#pragma once
// For developers and the window's tests (QUAFFLIN_SHOWN_LOG names the file): each new picture
// the window shows, with the time it was shown, when the program's first wait began, when the
// window got the keyboard, and each wait for a key alone: the signals the tests wait for.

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
  // The program waits for a key alone, its picture on the window, having taken `keys_taken`
  // keys: logged once for each number of keys.
  void KeyWait(uint64_t keys_taken);
  // The window has the keyboard: keys pressed from now on reach the program.
  void Focus();
  // A key's release is taken in, the program having taken `keys_taken` keys: its repeats
  // stop here.
  void KeyUp(uint64_t keys_taken);

 private:
  FILE* file_ = nullptr;
  MachineClock clock_;
  uint64_t last_hash_ = 0;
  bool first_wait_logged_ = false;
  uint64_t key_wait_logged_ = UINT64_MAX;

  // A line "# WHAT SECONDS[REST]", at the program's time now.
  void Note(const char* what, const char* rest);
};

}  // namespace quafflin
