#pragma once
// The real machine: an SDL window that shows the visible page at 4:3, the keyboard, a
// monotonic clock starting at the local time of day, and the speaker on the audio device.

#include <functional>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "machine/overlay_image.h"

namespace quafflin {

// How the window starts; the window keys switch both afterwards.
struct SdlSettings {
  bool full_screen = false;  // start in full screen (desktop size); F11 or Alt+Enter switch back
  bool muted = false;        // start with the sound off; Ctrl+F8 turns it on
};

class SdlMachine : public Machine {
 public:
  // Opens the window (and the sound device, when there is one). Without a display returns
  // null and a one-line message naming what is missing.
  static std::unique_ptr<SdlMachine> Open(std::string* error, const SdlSettings& settings = {});
  ~SdlMachine() override;
  // Closes the window and the sound without waiting long for either. False when a sound
  // device was left closing (a stalled sound server): the process should then end at once,
  // without the exit handlers, which would wait on the device's stuck output.
  bool Close();

  uint64_t NowCycles() override;
  std::optional<std::string> TakeKey(size_t program_waiting) override;
  void IdleToNextTick(uint64_t wake_cycles) override;
  void IdleToMoment(uint64_t wake_cycles) override;
  void Show(const ShownPicture& picture) override;
  void AttachPlayer(NotePlayer* player) override;
  void WakePlayer() override;
  void LockAudio() override;
  void UnlockAudio() override;
  void ReportFatal(std::string_view message) override;
  // Hands each announcement to the listener (on the program's thread, as it is made).
  void Announce(const Announcement& announcement) override;
  void ListenToAnnouncements(std::function<void(const Announcement&)> listener);

  // What the program says when it must end at once, without returning (its display gone: the
  // window's connection cut, the X server ended); on the program's thread, just before.
  void SetLastWords(std::function<void()> last_words);

  // A key pressed somewhere else (a phone of the remote), from any thread: it joins the
  // keyboard's keys in the type-ahead buffer as a press of its own, and wakes a waiting program.
  void PressKeyFromOutside(std::string key_text);
  // An arrow held down somewhere else (`held`) or let go, by a holder of any number that stays
  // its own: held, it is pressed and repeats as a gamepad's held direction does (first after
  // 0.4 s, then 5 a second, only while no key waits), until it is let go. From any thread.
  void HoldKeyFromOutside(uint64_t holder, std::string key_text, bool held);
  // A card the window shows beside the program's picture, never over it; F2 shows or hides
  // it from then on (without one, F2 is the program's key as before).
  void SetOverlay(std::shared_ptr<OverlayCard> card);
  // From any thread: what the card says changed; with `show`, it is shown again if hidden.
  void OverlayChanged(bool show);

 private:
  SdlMachine();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quafflin
