#include "machine/window/sdl_sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quafflin {
namespace {

// Frames a callback renders, and so the sound's latency behind the clock: 10 ms, exactly, so
// that a device that paces itself by whole milliseconds keeps the sound's own time.
constexpr int kAudioFrames = 480;
// A sound server wakes its client a few times for each callback, which is most of what a
// program playing a tune costs while it waits; with it the callbacks are 85 ms.
constexpr int kSoundServerFrames = 4096;
// SDL's disk driver records for tests and is heard by nobody: 100 ms a callback, exactly.
constexpr int kDiskFrames = 4800;
// Straight to a sound server: 133 ms queued, asked for a quarter at a time. The server then
// keeps a quarter in its own buffer and wakes the program for its sound 30 times a second
// while a tune plays (with less asked at a time it wakes it for the sink as well).
constexpr int kServerBufferFrames = 6400;
constexpr int kServerRequestFrames = 1600;

// Without a sound card the ALSA library reports each device it fails to open on standard
// error; the program runs on silently instead, so those reports are left unsaid. The library
// is the one SDL loads itself, so the handler set here is the one it uses.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(&QuietAlsa);
  // Kept loaded for the whole run, so the handler stays in place.
}

// An opened device becomes the one rendering, `frames` a callback behind the clock.
void StartRenderingLocked(SoundState& state, const std::shared_ptr<SoundDevice>& opened,
                          int frames) {
  opened->SetCallbackFrames(frames);
  opened->render.Synth().SetMuted(state.muted);
  state.device = opened;
}

void GiveUpSoundLocked(SoundState& state) {
  state.opening = false;
  state.usable = false;
  state.device_listens = false;
  state.timeline.clear();
}

// A stream to the sound server, when one answers; false otherwise.
bool OpenServerStreamNow(const std::shared_ptr<SoundState>& state) {
  auto opened = std::make_shared<SoundDevice>(state);
  std::string why;
  std::unique_ptr<PulseOutput> stream =
      PulseOutput::Open(kSampleRate, kServerRequestFrames, kServerBufferFrames,
                        &SoundDevice::Callback, opened.get(), &why);
  if (!stream) return false;
  std::unique_ptr<PulseOutput> unused;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->opening = false;
    if (!state->usable) {
      opened->live = false;
      unused = std::move(stream);
    } else {
      opened->server = std::move(stream);
      state->server.Found();
      StartRenderingLocked(*state, opened, kServerRequestFrames);
    }
  }
  return true;  // `unused`, if any, ends here, off the lock
}

void OpenDeviceNow(const std::shared_ptr<SoundState>& state) {
  bool to_server = false;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    to_server = state->to_server;
  }
  if (to_server && OpenServerStreamNow(state)) return;
  if (to_server) {
    // The server has gone: it is asked for again while a tune plays, and by the next note.
    // (SDL's sound instead would take the sound card from a server that comes back.)
    std::lock_guard<std::mutex> lock(state->mutex);
    state->opening = false;
    state->device_listens = false;
    state->timeline.clear();
    state->server.Failed();
    return;
  }
  auto opened = std::make_shared<SoundDevice>(state);
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string name = driver != nullptr ? driver : "";
  want.samples = name == "disk"                             ? kDiskFrames
                 : name == "pulseaudio" || name == "pipewire" ? kSoundServerFrames
                                                            : kAudioFrames;
  want.callback = &SoundDevice::Callback;
  want.userdata = opened.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->opening = false;
    if (id == 0 || !state->usable) {
      state->usable = id != 0 && state->usable;
      state->device_listens = false;
      state->timeline.clear();
      opened->live = false;
    } else {
      opened->id = id;
      StartRenderingLocked(*state, opened, have.samples > 0 ? have.samples : want.samples);
    }
  }
  if (id == 0) return;
  if (opened->live) {
    SDL_PauseAudioDevice(id, 0);
  } else {
    SDL_CloseAudioDevice(id);
  }
}

}  // namespace

void SoundState::CatchUp(uint64_t now) {
  player.AdvanceTo(
      now,
      [this](uint64_t at, uint32_t hz) {
        if (hz == 0) {
          quiet.QuietFrom(at);
        } else {
          quiet.Sounding();
        }
        constexpr size_t kMaxChanges = 4096;
        if (device_listens) AddSpeakerChange(timeline, {at, hz}, kMaxChanges);
      },
      [](uint64_t, uint32_t, uint64_t) {});
}

void SoundDevice::SetCallbackFrames(int frames) {
  const uint64_t callback_cycles = static_cast<uint64_t>(frames) * kTimerHz / kSampleRate;
  render.SetTiming(callback_cycles + kTimerHz / 500, 4 * callback_cycles, kTimerHz / 1000);
}

void SoundDevice::Callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<SoundDevice*>(user);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int frames = len / static_cast<int>(sizeof(int16_t));
  constexpr size_t kMaxChanges = 256;
  FrameChange changes[kMaxChanges];
  size_t count = 0;
  {
    SoundState& s = *self->state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!self->live) {
      std::memset(stream, 0, static_cast<size_t>(len));
      return;
    }
    const uint64_t now = s.clock.Now();
    s.CatchUp(now);
    count = self->render.Take(now, s.timeline, frames, changes, kMaxChanges);
  }
  self->render.Render({changes, count}, out, frames);
}

SoundWorker::SoundWorker() : thread_([this] { Run(); }) {}

void SoundWorker::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool SoundWorker::Finish(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  stop_ = true;
  wake_.notify_one();
  if (!done_.wait_for(lock, wait, [this] { return finished_; })) return false;
  lock.unlock();
  thread_.join();
  return true;
}

void SoundWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) break;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  finished_ = true;
  done_.notify_all();
}

// Every call into SDL's sound is made by the worker, so that a device that blocks in opening
// or closing holds up nothing else.
void SdlSound::Start(MachineClock clock) {
  state_ = std::make_shared<SoundState>(clock);
  worker_ = std::make_unique<SoundWorker>();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->opening = true;
    state_->device_listens = true;
  }
  worker_->Post([state = state_] {
    // A sound server, unless the user names another of SDL's drivers.
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen == nullptr || *chosen == '\0' || SDL_strcasecmp(chosen, "pulseaudio") == 0) {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->to_server = true;
      }
      if (OpenServerStreamNow(state)) return;
      std::lock_guard<std::mutex> lock(state->mutex);
      state->to_server = false;
    }
    SilenceAlsa();
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The dummy driver plays nothing and only costs a thread.
    const char* driver = ok ? SDL_GetCurrentAudioDriver() : nullptr;
    ok = ok && driver != nullptr && std::strcmp(driver, "dummy") != 0;
    if (ok) {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->may_rest = std::strcmp(driver, "disk") != 0;
      }
      return OpenDeviceNow(state);
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    GiveUpSoundLocked(*state);
  });
}

void SdlSound::Stop() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->usable = false;
  RestDeviceLocked();
}

bool SdlSound::Finish(std::chrono::milliseconds wait) {
  const bool finished = !worker_ || worker_->Finish(wait);
  if (!finished) (void)worker_.release();  // its thread still uses it
  return finished;
}

void SdlSound::Attach(NotePlayer* player) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->player.Attach(player);
}

void SdlSound::Wake() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->CatchUp(state_->clock.Now());
  state_->player.Wake(state_->clock.Now());
  // A note is coming: the device that rested in the silence opens again.
  OpenDeviceLocked();
}

void SdlSound::Lock() {
  state_->mutex.lock();
  state_->CatchUp(state_->clock.Now());
}

void SdlSound::Unlock() { state_->mutex.unlock(); }

void SdlSound::ToggleMute() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->muted = !state_->muted;
  if (state_->device) state_->device->render.Synth().SetMuted(state_->muted);
}

void SdlSound::DeviceRemoved(uint32_t id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->device && state_->device->id != 0 && id == state_->device->id) RestDeviceLocked();
}

uint64_t SdlSound::Tend() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const uint64_t now = state_->clock.Now();
  SoundState& s = *state_;
  if (s.device && s.device->server && s.device->server->Lost()) {
    // The sound server ended under the stream: a server started again is asked for at once.
    RestDeviceLocked();
    s.server.Lost(now);
  }
  if (!s.device) {
    if (!s.server.IsLost() || !s.usable) return UINT64_MAX;
    s.CatchUp(now);
    // Quiet now: the next note asks for the server.
    if (!s.player.Ticking()) return UINT64_MAX;
    const ServerRetry::Look look = s.server.At(now, s.opening);
    if (look.ask) OpenDeviceLocked();
    return look.next;
  }
  if (!s.may_rest) return UINT64_MAX;
  s.CatchUp(now);
  if (s.player.Ticking() || !s.timeline.empty()) return UINT64_MAX;
  const uint64_t due = s.quiet.RestDue();
  if (due == UINT64_MAX) return UINT64_MAX;
  if (now < due) return due;
  RestDeviceLocked();
  return UINT64_MAX;
}

// Asks for a device; the note that asks is heard whole once it comes.
void SdlSound::OpenDeviceLocked() {
  if (state_->device || state_->opening || !state_->usable) return;
  state_->opening = true;
  state_->device_listens = true;
  state_->timeline.clear();
  // A note sounding now is heard from now on.
  if (const uint32_t hz = state_->player.SpeakerHz(); hz != 0) {
    state_->timeline.push_back({state_->clock.Now(), hz});
  }
  worker_->Post([state = state_] { OpenDeviceNow(state); });
}

// Stops the device from rendering at once; the worker closes it.
void SdlSound::RestDeviceLocked() {
  if (!state_->device) return;
  std::shared_ptr<SoundDevice> closed = std::move(state_->device);
  state_->device.reset();
  closed->live = false;
  state_->device_listens = false;
  state_->timeline.clear();
  // The job holds the device until its close returns: until then the callback may run.
  worker_->Post([closed] {
    if (closed->server) {
      closed->server.reset();
    } else {
      SDL_CloseAudioDevice(closed->id);
    }
  });
}

}  // namespace quafflin
