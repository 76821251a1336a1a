#include "display/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "display/errors.h"
#include "display/music_string.h"
#include "display/note_queue.h"
#include "display/polling.h"
#include "display/display_state.h"
#include "display/trace.h"

namespace quafflin {
namespace {

constexpr double kToneUnitsPerClockTick = 22;
constexpr double kLowestToneHz = 37;
constexpr double kHighestToneHz = 32767;
constexpr double kToneTicksLimit = 65536;

// The cycle of the player tick `ticks_ahead` ticks from now (1 = the next one). The player
// ticks on multiples of 2048 cycles, so this is where a counter it keeps can next change.
uint64_t PlayerTickCycle(uint64_t now_cycles, uint32_t ticks_ahead) {
  return (now_cycles / kCyclesPerPlayerTick + ticks_ahead) * kCyclesPerPlayerTick;
}

void StartPlayer() {
  DisplayState& s = Display();
  {
    AudioLock lock(s.machine);
    s.player.Start();
  }
  s.machine.WakePlayer();
}

// Adds one entry, waiting for the player to take one out while the queue is full.
void Enqueue(const NoteEntry& entry) {
  DisplayState& s = Display();
  for (;;) {
    uint32_t ticks = 0;
    {
      AudioLock lock(s.machine);
      if (s.player.TryAdd(entry)) return;
      s.player.Start();
      ticks = s.player.TicksUntilNextTake();
    }
    s.machine.WakePlayer();
    WaitStep(PlayerTickCycle(s.machine.NowCycles(), ticks));
  }
}

// Whether the foreground wait goes on: while two or more tone entries are still to start, or
// the sounding entry has two or more ticks left.
bool ForegroundWaitGoesOn(const NoteQueuePlayer& player) {
  return player.Pending() >= 2 || player.RemainingTicks() >= 2;
}

// Player ticks to the foreground wait's next step: to the next entry's start while two or more
// tones are still to start, then to the sounding entry's last tick.
uint32_t ForegroundStepTicks(const NoteQueuePlayer& player) {
  return player.Pending() >= 2 ? player.TicksUntilNextTake() : player.RemainingTicks() - 1;
}

// The cycle at which a foreground wait that starts now ends, from a copy of the running
// player ticked ahead step by step as the wait itself goes.
uint64_t ForegroundWaitEnd(const NoteQueuePlayer& player, uint64_t now_cycles) {
  NoteQueuePlayer ahead = player;
  uint32_t ticks = 0;
  while (ForegroundWaitGoesOn(ahead)) {
    const uint32_t step = ForegroundStepTicks(ahead);
    for (uint32_t i = 0; i < step; ++i) ahead.Tick();
    ticks += step;
  }
  return PlayerTickCycle(now_cycles, ticks);
}

// The foreground wait, in its steps. A step that ends late (a busy computer wakes the program
// some milliseconds after its moment) may find the one tick at which the wait ends gone by,
// the last gap or the last tone begun: the wait ends then all the same, as it would have on
// time, rather than hold its caller to their end.
void WaitForLastNote() {
  DisplayState& s = Display();
  uint64_t ends_at = UINT64_MAX;
  for (;;) {
    uint32_t ticks = 0;
    bool woken = false;
    {
      AudioLock lock(s.machine);
      if (!ForegroundWaitGoesOn(s.player)) return;
      // Queued entries always play, even those left by a string that failed half way.
      if (!s.player.Running()) {
        s.player.Start();
        woken = true;
      } else if (ends_at == UINT64_MAX) {
        // A player started just now ticks from the first tick after the machine's own reading,
        // so the end is worked out once it runs.
        ends_at = ForegroundWaitEnd(s.player, s.machine.NowCycles());
      }
      ticks = ForegroundStepTicks(s.player);
    }
    if (woken) s.machine.WakePlayer();
    WaitStep(PlayerTickCycle(s.machine.NowCycles(), ticks));
    if (s.machine.NowCycles() >= ends_at) return;
  }
}

std::string NumberForTrace(double v) {
  char buf[40];
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.7g", v);
  }
  return buf;
}

}  // namespace

void PlayMusic(std::string_view text) {
  DisplayState& s = Display();
  TraceEvent("music " + QuoteText(text));
  MusicStringReader reader(text, s.music);
  NoteEntry entry;
  while (reader.Next(&entry)) Enqueue(entry);
  StartPlayer();
  if (s.music.foreground) WaitForLastNote();
}

void PlayMusicInForeground(std::string_view text) {
  MusicSettings& music = Display().music;
  // Put back however the call ends (a closed window ends a wait with QuitRequest).
  struct ModeRestorer {
    MusicSettings& music;
    bool foreground;
    ~ModeRestorer() { music.foreground = foreground; }
  } restore{music, music.foreground};
  music.foreground = true;
  PlayMusic(text);
}

void SoundTone(double frequency_hz, double duration_ticks) {
  DisplayState& s = Display();
  TraceEvent("tone " + NumberForTrace(frequency_hz) + " " + NumberForTrace(duration_ticks));
  if (!(duration_ticks >= 0 && duration_ticks < kToneTicksLimit)) IllegalFunctionCall();
  if (!std::isfinite(frequency_hz)) IllegalFunctionCall();
  // Whole hertz, halves to even; 0 is allowed and sounds as silence.
  const double hz = std::nearbyint(frequency_hz);
  if (hz < 0 || (hz > 0 && hz < kLowestToneHz) || hz > kHighestToneHz) IllegalFunctionCall();

  if (duration_ticks == 0) {
    AudioLock lock(s.machine);
    s.player.StopAll();
    return;
  }
  if (s.music.foreground) WaitForLastNote();
  const double units = std::min(std::nearbyint(kToneUnitsPerClockTick * duration_ticks), 65535.0);
  Enqueue({NoteEntry::kTone, static_cast<uint16_t>(units), static_cast<uint16_t>(hz)});
  StartPlayer();
}

}  // namespace quafflin
