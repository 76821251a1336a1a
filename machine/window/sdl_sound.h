#pragma once
// The window machine's sound: the speaker's changes rendered at a small fixed latency behind
// the clock, on SDL's sound or straight to the user's sound server. Every call that may block
// (opening or closing a device) is made by a worker thread of its own, so a stalled sound
// server holds up neither the picture nor the keys. The device closes after a second of
// silence, so an idle program wakes no sound server, and opens again for the next note.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "machine/latency_render.h"
#include "machine/machine_clock.h"
#include "machine/note_player_clock.h"
#include "machine/speaker_change.h"
#include "machine/speaker_timeline.h"
#include "machine/window/pulse_output.h"

namespace quafflin {

struct SoundDevice;

// When a tune that plays on asks for the sound server again once the server has gone: at
// once, then every quarter second, and while an ask is still out it looks again a sixteenth
// of a second later. The sound's next look is always within a quarter second, however long
// the program itself sleeps, so a server started again is heard within that.
class ServerRetry {
 public:
  static constexpr uint64_t kEveryCycles = kTimerHz / 4;

  // The server ended under the stream at `now`: it is asked for again at once.
  void Lost(uint64_t now) {
    lost_ = true;
    at_ = now;
  }
  // An ask found no server: the next comes as planned.
  void Failed() { lost_ = true; }
  void Found() { lost_ = false; }
  bool IsLost() const { return lost_; }

  struct Look {
    bool ask = false;            // ask for the server now
    uint64_t next = UINT64_MAX;  // and look again then
  };
  // A look at `now`, while notes play; `asking` while an ask is still out.
  Look At(uint64_t now, bool asking) {
    if (asking || now < at_) return {false, std::max(at_, now + kEveryCycles / 4)};
    at_ = now + kEveryCycles;
    return {true, at_};
  }

 private:
  bool lost_ = false;
  uint64_t at_ = 0;
};

// What the program's thread and the audio callback share: the note player on the clock and
// the speaker's changes not yet heard. Every member is used with `mutex` held, which neither
// side holds for longer than a few list operations.
struct SoundState {
  explicit SoundState(MachineClock c) : clock(c) {}

  const MachineClock clock;
  std::mutex mutex;
  NotePlayerClock player;
  std::deque<SpeakerChange> timeline;  // changes for the device still to render
  bool device_listens = false;         // while no device renders, changes are not kept
  QuietWatch quiet;                    // the silence toward the device's rest
  std::shared_ptr<SoundDevice> device;  // the device rendering now, if any
  bool opening = false;                 // a device is being opened
  bool usable = true;                   // false once no device could be had
  // Whether the device may close in silence. SDL's disk driver records to a file that each
  // opening starts anew, and wakes no sound server, so it stays open.
  bool may_rest = true;
  // Sound goes straight to the user's sound server, not through SDL's sound.
  bool to_server = false;
  // The server went away while in use: it is asked for again while notes play.
  ServerRetry server;
  bool muted = false;

  // Brings the player up to `now`: whoever looks at it first calls this.
  void CatchUp(uint64_t now);
};

// One open sound device: its callback renders the speaker's changes at a fixed small latency
// behind the clock. The callback only reads the clock and the list of changes; it never
// touches the player's timing, so a late, stalled or missing device changes no wait.
struct SoundDevice {
  explicit SoundDevice(std::shared_ptr<SoundState> s) : state(std::move(s)) {}

  std::shared_ptr<SoundState> state;
  uint32_t id = 0;                      // SDL's device, or 0
  std::unique_ptr<PulseOutput> server;  // or the stream to the sound server
  bool live = true;  // under state->mutex; false once the device is being closed
  LatencyRender render;

  // The device asks for `frames` frames a callback: it renders them that far behind the clock,
  // and 2 ms more to spare.
  void SetCallbackFrames(int frames);
  // Fills `len` bytes of 16-bit mono sound; the device's callback.
  static void Callback(void* user, uint8_t* stream, int len);
};

// Runs jobs one after another on a thread of its own.
class SoundWorker {
 public:
  SoundWorker();
  void Post(std::function<void()> job);
  // Lets the worker finish what it was given; true when it has within `wait`. Otherwise the
  // thread runs on until the process ends, and the worker must be left in place for it.
  bool Finish(std::chrono::milliseconds wait);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  bool finished_ = false;
  std::thread thread_;
};

// The sound of one window: the player on the clock, the device that renders it, and the
// worker that opens and closes devices.
class SdlSound {
 public:
  // Starts looking for a device at once; the player runs on `clock` whether or not one is found.
  void Start(MachineClock clock);
  // Stops the device at once and gives up on sound. Then Finish lets the worker end: false when
  // a device was left opening or closing (a stalled sound server), and the worker with it.
  void Stop();
  bool Finish(std::chrono::milliseconds wait);

  void Attach(NotePlayer* player);
  // A note is coming: the player ticks from the next boundary, and a rested device opens again.
  void Wake();
  void Lock();
  void Unlock();
  void ToggleMute();
  // SDL's device `id` went away (a headset unplugged).
  void DeviceRemoved(uint32_t id);
  // Looks after the device, from the program's thread: closes it after a stretch of silence,
  // and drops a stream whose sound server has gone, asking for a server again a few times a
  // second while a tune plays (on the worker: the picture never waits for it). Gives the
  // cycle at which it wants to look again (UINT64_MAX when nothing is due): a long wait wakes
  // for it.
  uint64_t Tend();

 private:
  void OpenDeviceLocked();
  void RestDeviceLocked();

  std::shared_ptr<SoundState> state_;
  std::unique_ptr<SoundWorker> worker_;
};

}  // namespace quafflin
