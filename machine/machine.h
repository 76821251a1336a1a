#pragma once
// The hardware under the display layer: time, keys, the shown page and the speaker.
// Three implementations, each in its own folder: SdlMachine in window/ (a real window,
// keyboard and sound), WebMachine in web/ (the page's canvas, keys and audio) and SimMachine
// in sim/ (virtual time and scripted keys, for tests and the headless runner). This folder
// holds what they share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/announcement.h"

namespace quafflin {

// All time is counted in cycles of the PC timer's 1193182 Hz input.
inline constexpr uint64_t kTimerHz = 1193182;
inline constexpr uint64_t kCyclesPerClockTick = 65536;   // about 54.9 ms
inline constexpr uint64_t kCyclesPerPlayerTick = 2048;   // about 1.72 ms
// The tick count since midnight wraps to 0 after the whole number of ticks nearest to a day,
// so the clock's last reading of the day is 23:59:59.96 and midnight comes on time.
inline constexpr uint64_t kClockTicksPerDay = 1573043;

// The clock tick a cycle falls in, the first cycle of a tick, and the first cycle of the
// tick after the one `cycles` falls in.
constexpr uint64_t ClockTickOf(uint64_t cycles) { return cycles / kCyclesPerClockTick; }
constexpr uint64_t ClockTickStartCycles(uint64_t tick) { return tick * kCyclesPerClockTick; }
constexpr uint64_t NextClockTickCycles(uint64_t cycles) { return ClockTickStartCycles(ClockTickOf(cycles) + 1); }
// The first note-player tick boundary after `cycles`.
constexpr uint64_t NextPlayerTickCycles(uint64_t cycles) {
  return (cycles / kCyclesPerPlayerTick + 1) * kCyclesPerPlayerTick;
}

// Thrown from any wait when the window is closed; caught at the top of the program,
// which then ends at once.
struct QuitRequest {};

// The note player as the machine sees it: ticked 1193182/2048 times a second while it
// runs, on the machine's clock (see NotePlayerClock): in real time on the real machine, in
// virtual time on the simulated one. Every call is made with the audio lock held.
class NotePlayer {
 public:
  virtual ~NotePlayer() = default;
  virtual bool Running() const = 0;
  // One player tick: count down the sounding entry and take the next one when it ends.
  virtual void Tick() = 0;
  // The frequency the speaker is set to now, 0 for silence.
  virtual uint32_t SpeakerHz() const = 0;
  // Counts every entry the player has taken, so a watcher can tell when a new one starts.
  virtual uint64_t EntriesStarted() const = 0;
  // Player ticks left of the entry now sounding.
  virtual uint32_t RemainingTicks() const = 0;
  // A copy of the player as it stands, which a machine may tick ahead to learn what the
  // speaker will play; null when the player cannot be copied.
  virtual std::unique_ptr<NotePlayer> Clone() const { return nullptr; }
};

// What the machine shows: the visible page as colour numbers and the palette as 8-bit RGB.
struct ShownPicture {
  const uint8_t* pixels = nullptr;  // width * height colour numbers, row by row; null in text mode
  int width = 0;
  int height = 0;
  std::array<uint32_t, 16> rgb{};   // 0xRRGGBB per colour number
  uint64_t version = 0;             // changes whenever the picture may have changed
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Timer-input cycles since midnight of the day the run began (grows past midnight).
  virtual uint64_t NowCycles() = 0;

  // Called by every poll and wait of the program: takes in window events and returns the
  // next key pressed since the last call, as the key text (one character, or code 0 and
  // the scan code), or nothing. `program_waiting` is how many keys wait in the program's
  // type-ahead buffer: a held key's automatic repeat comes only when none does (see
  // KeyInput). Throws QuitRequest once the window has been closed.
  virtual std::optional<std::string> TakeKey(size_t program_waiting) = 0;

  // Blocks until the next clock tick, the next key press or the cycle `wake_cycles`,
  // whichever comes first (an earlier return is allowed). Called by a polling loop that
  // has found nothing new, so that waiting does not burn a core.
  virtual void IdleToNextTick(uint64_t wake_cycles) = 0;
  // Like IdleToNextTick, for a wait that looks at nothing but its own moment and the keys (a pause, a
  // tune's end): it may sleep through the clock's ticks to `wake_cycles` or the next key
  // press (an earlier return is allowed). A machine for which each wake costs something, as
  // a real one does, waits the stretch in one go.
  virtual void IdleToMoment(uint64_t wake_cycles) { IdleToNextTick(wake_cycles); }

  // Presents the picture if its version differs from the one shown; may be called often.
  virtual void Show(const ShownPicture& picture) = 0;

  // The note player to drive, set once when the program starts.
  virtual void AttachPlayer(NotePlayer* player) = 0;
  // Makes sure the attached player ticks from now on (it stops by itself when it runs dry).
  virtual void WakePlayer() = 0;
  // Excludes the player's tick while the program changes the queue or reads its counters.
  virtual void LockAudio() {}
  virtual void UnlockAudio() {}

  // One event for the headless runner's trace ("print 18 1 \"...\""); the real machine
  // ignores it.
  virtual void Trace(std::string_view /*event*/) {}
  virtual bool Tracing() const { return false; }

  // What the game tells the players at this moment, beside the picture (see announcement.h):
  // called by the program's thread when the matching message appears. The simulated machine
  // traces it as "tell {...}"; the others pass it on to whoever listens.
  virtual void Announce(const Announcement& /*announcement*/) {}

  // A programming error is about to end the program: tell the user where they look.
  virtual void ReportFatal(std::string_view /*message*/) {}
};

class AudioLock {
 public:
  explicit AudioLock(Machine& m) : m_(m) { m_.LockAudio(); }
  ~AudioLock() { m_.UnlockAudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  Machine& m_;
};

}  // namespace quafflin
