#pragma once
// The simulated machine: virtual time that passes only while the program polls or waits,
// keys pressed at scripted moments, and a record of what the speaker played.
//
// A polling loop that keeps finding nothing new calls IdleToNextTick, which jumps straight to the next
// moment at which anything can change: a clock tick, the caller's wake-up, or a scheduled
// event. The note player ticks on the way, every 2048 cycles while it runs.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/note_player_clock.h"
#include "machine/speaker_change.h"

namespace quafflin {

// Thrown from IdleToNextTick when the run reaches its end time; the runner catches it.
struct SimTimeUp {
  bool limit_reached = false;  // true when the virtual-time limit, not the script, ended it
};

// Thrown from IdleToNextTick when virtual time would pass the limit a test set: a wait that never
// ends fails its test instead of running for ever. Nothing in the program catches it.
struct SimTimeLimitExceeded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SimMachine : public Machine {
 public:
  explicit SimMachine(uint64_t start_cycles = 0);

  uint64_t NowCycles() override { return now_; }
  std::optional<std::string> TakeKey(size_t program_waiting) override;
  void IdleToNextTick(uint64_t wake_cycles) override;
  // Like IdleToNextTick, unless the machine sleeps through ticks (SleepThroughTicks).
  void IdleToMoment(uint64_t wake_cycles) override;
  // Shots read the visible page themselves, at the moment they are due.
  void Show(const ShownPicture&) override {}
  void AttachPlayer(NotePlayer* player) override { player_.Attach(player); }
  void WakePlayer() override;
  void Trace(std::string_view event) override;
  bool Tracing() const override { return static_cast<bool>(trace_); }
  // Traced as "tell" and the announcement's JSON object, once TraceAnnouncements is on.
  void Announce(const Announcement& announcement) override;

  // --- driving the simulation --------------------------------------------------------------
  // A key pressed at `cycle` (it reaches the program at its next poll from then on).
  void PressKeyAt(uint64_t cycle, std::string key_text);
  void PressKey(std::string key_text) { PressKeyAt(now_, std::move(key_text)); }
  // Runs `action` when virtual time reaches `cycle`, before keys due at the same moment.
  void At(uint64_t cycle, std::function<void()> action);
  // IdleToNextTick throws SimTimeUp when time would pass `cycle`.
  void StopAt(uint64_t cycle, bool limit) { stop_cycle_ = cycle; stop_is_limit_ = limit; }
  // IdleToNextTick throws SimTimeLimitExceeded when time would pass `cycle`.
  void LimitTime(uint64_t cycle) { limit_cycle_ = cycle; }
  // Lets virtual time pass up to `cycle` outside of any program call (ticks the player).
  void AdvanceTo(uint64_t cycle);
  // With `on`, a wait that may sleep through the clock's ticks (IdleToMoment) goes straight to
  // its moment or the next key, as a real machine's does; off (the default), it stops at the
  // next tick as every other wait does. A run must come out the same either way.
  void SleepThroughTicks(bool on) { sleep_through_ticks_ = on; }

  // Whether the trace takes the announcements (off by default: a test that reads the trace's
  // own events sees them only when it asks; the headless runner always does).
  void TraceAnnouncements(bool on) { trace_announcements_ = on; }
  void SetTraceSink(std::function<void(uint64_t cycle, std::string_view event)> sink) {
    trace_ = std::move(sink);
  }
  // What the speaker played, change by change; kept only while `keep` is set (on by default),
  // so a long run that needs no sound keeps no record.
  void KeepSpeakerLog(bool keep) { keep_speaker_log_ = keep; }
  const std::vector<SpeakerChange>& SpeakerLog() const { return speaker_log_; }

 private:
  void RunDueActions();
  // Idles to `target`, or to the next key or action before it.
  void IdleTo(uint64_t target);

  uint64_t now_;
  uint64_t stop_cycle_ = UINT64_MAX;
  bool stop_is_limit_ = false;
  uint64_t limit_cycle_ = UINT64_MAX;
  NotePlayerClock player_;
  std::multimap<uint64_t, std::string> keys_;                  // by the cycle they are pressed
  std::multimap<uint64_t, std::function<void()>> actions_;     // by the cycle they run
  std::vector<SpeakerChange> speaker_log_;
  bool keep_speaker_log_ = true;
  bool sleep_through_ticks_ = false;
  bool trace_announcements_ = false;
  std::function<void(uint64_t, std::string_view)> trace_;
};

}  // namespace quafflin
