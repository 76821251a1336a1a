#pragma once
// The machine in a web page: the visible page drawn into the page's canvas at 4:3, the
// page's key presses, a clock from the browser's monotonic time starting at the local time
// of day, and the speaker through the page's audio. Built with emscripten only.
//
// The program runs on the browser's one thread: every wait gives the browser its turn
// (Asyncify suspends the program's stack), and the page's handlers call back into the
// machine while the program is suspended.

#include <memory>
#include <string>

#include "machine/machine.h"

namespace quafflin {

class WebMachine : public Machine {
 public:
  WebMachine();
  ~WebMachine() override;

  uint64_t NowCycles() override;
  std::optional<std::string> TakeKey(size_t program_waiting) override;
  void IdleToNextTick(uint64_t wake_cycles) override;
  void IdleToMoment(uint64_t wake_cycles) override;
  void Show(const ShownPicture& picture) override;
  void AttachPlayer(NotePlayer* player) override;
  void WakePlayer() override;
  void LockAudio() override;
  void ReportFatal(std::string_view message) override;
  // Handed to the page with the picture that shows its message.
  void Announce(const Announcement& announcement) override;

  // Tells the page the program has ended with `status`.
  void Ended(int status);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quafflin
