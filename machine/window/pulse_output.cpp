/*
 * Plays 16-bit mono sound through a PulseAudio server, with the library's functions looked up at
 * run time so that the program still starts where the library is absent. Open builds the loop, the
 * context and the stream in that order, and Close takes them down in reverse. Once the stream
 * plays, the library's own thread drives the sound: each request from the server ends in calls to
 * the caller's render function. The loop's lock keeps that thread and the opening or closing
 * thread apart, while the lost flag is atomic and is read without it.
 */
#include "machine/window/pulse_output.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quafflin {
namespace {

// The calls used, looked up in the library once.
struct PulseApi {
// The list is expanded twice, once into members and once into lookups, so a call added here gets
// both its pointer and its dlsym.
#define QUAFFLIN_PULSE_CALLS(X)                                                              \
  X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)      \
  X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)    \
  X(pa_threaded_mainloop_get_api) X(pa_context_new) X(pa_context_connect)                     \
  X(pa_context_disconnect) X(pa_context_unref) X(pa_context_get_state) X(pa_stream_new)       \
  X(pa_stream_connect_playback) X(pa_stream_disconnect) X(pa_stream_unref)                    \
  X(pa_stream_get_state) X(pa_stream_set_write_callback) X(pa_stream_begin_write)             \
  X(pa_stream_write) X(pa_stream_cancel_write) X(pa_context_set_state_callback)                \
  X(pa_stream_set_state_callback)
// decltype only takes the function's type from the headers and does not use the function, so no
// link against the library is needed.
#define QUAFFLIN_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
  QUAFFLIN_PULSE_CALLS(QUAFFLIN_PULSE_MEMBER)
#undef QUAFFLIN_PULSE_MEMBER
  bool loaded = false;
};

// The static is initialised once, even if several threads ask first. A missing library or a single
// missing function leaves loaded false, and Open then gives up before calling through any pointer.
const PulseApi& Api() {
  static const PulseApi api = [] {
    PulseApi a;
    void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return a;
    bool all = true;
#define QUAFFLIN_PULSE_LOOKUP(name)                                 \
  a.name = reinterpret_cast<decltype(a.name)>(dlsym(lib, #name)); \
  all = all && a.name != nullptr;
    QUAFFLIN_PULSE_CALLS(QUAFFLIN_PULSE_LOOKUP)
#undef QUAFFLIN_PULSE_LOOKUP
    a.loaded = all;
    // Kept loaded for the whole run: streams may outlive any one output.
    return a;
  }();
  return api;
}

// How long connecting may take, in steps of a few milliseconds: the library's own waits have
// no limit, and a stopped server would hold up the sound for good.
constexpr auto kConnectStep = std::chrono::milliseconds(5);
// 200 steps of 5 ms make about one second for each wait. Open waits twice, for the context and
// then for the stream, so it can take about two seconds.
constexpr int kConnectSteps = 200;

}  // namespace

struct PulseOutput::Parts {
  const PulseApi& api = Api();
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool started = false;
  Render render = nullptr;
  void* user = nullptr;
  std::atomic<bool> lost{false};  // set on the library's thread

  // The server went away (it ended, or cut the connection): the stream is over for good.
  static void OnContextState(pa_context* context, void* self_ptr) {
    auto* self = static_cast<Parts*>(self_ptr);
    if (!PA_CONTEXT_IS_GOOD(self->api.pa_context_get_state(context))) self->lost = true;
  }
  static void OnStreamState(pa_stream* stream, void* self_ptr) {
    auto* self = static_cast<Parts*>(self_ptr);
    if (!PA_STREAM_IS_GOOD(self->api.pa_stream_get_state(stream))) self->lost = true;
  }

  // The server asks for sound: as much as it asks for, in the pieces the library lends.
  static void OnWritable(pa_stream* stream, size_t bytes, void* self_ptr) {
    auto* self = static_cast<Parts*>(self_ptr);
    const PulseApi& api = self->api;
    // The library may lend a smaller piece than asked for, so the loop goes on until less than one
    // sample is still owed.
    while (bytes >= sizeof(int16_t)) {
      void* data = nullptr;
      size_t size = bytes;
      if (api.pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr || size == 0) {
        return;
      }
      // Only whole samples are rendered: a lent piece of 1025 bytes is cut to 1024. A piece of one
      // byte comes to nothing and is handed back with the cancel, since a begun write has to be
      // finished one way or the other.
      size -= size % sizeof(int16_t);
      if (size == 0) {
        api.pa_stream_cancel_write(stream);
        return;
      }
      // This runs on the library's thread with the loop's lock held, so a slow render holds up the
      // loop as well.
      self->render(self->user, static_cast<uint8_t*>(data), static_cast<int>(size));
      if (api.pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
    }
  }

  // Waits, with the loop's lock held, until `ready` or `failed` says so; false on a failure
  // or after about a second.
  template <class Ready, class Failed>
  bool AwaitLocked(Ready ready, Failed failed) {
    for (int i = 0; i < kConnectSteps; ++i) {
      if (ready()) return true;
      if (failed()) return false;
      // The loop's thread needs the lock to handle the server's replies. Sleeping with it held
      // would keep the state from ever changing.
      api.pa_threaded_mainloop_unlock(loop);
      std::this_thread::sleep_for(kConnectStep);
      api.pa_threaded_mainloop_lock(loop);
    }
    return false;
  }

  // Parts has no destructor that does this, so every failure in Open after the loop exists has to
  // call it. The null loop at the end makes a second call do nothing.
  void Close() {
    if (loop == nullptr) return;
    // Without a started thread there is nobody to lock out, and no thread to stop further down.
    if (started) api.pa_threaded_mainloop_lock(loop);
    if (stream != nullptr) {
      // Callbacks go first, so that the disconnect is not reported as a lost server and nothing
      // more is rendered.
      api.pa_stream_set_write_callback(stream, nullptr, nullptr);
      api.pa_stream_set_state_callback(stream, nullptr, nullptr);
      api.pa_stream_disconnect(stream);
      api.pa_stream_unref(stream);
      stream = nullptr;
    }
    if (context != nullptr) {
      api.pa_context_set_state_callback(context, nullptr, nullptr);
      api.pa_context_disconnect(context);
      api.pa_context_unref(context);
      context = nullptr;
    }
    if (started) {
      // The lock must be released before the stop, which waits for the loop's thread to finish;
      // that thread may itself be waiting for the lock.
      api.pa_threaded_mainloop_unlock(loop);
      api.pa_threaded_mainloop_stop(loop);
    }
    api.pa_threaded_mainloop_free(loop);
    loop = nullptr;
  }
};

// Moving the pointer leaves Parts at the same address, which the callbacks hold as their user
// data.
PulseOutput::PulseOutput(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

PulseOutput::~PulseOutput() { parts_->Close(); }

// Once true this stays true, so the owner has to open a new output to get sound through the server
// again.
bool PulseOutput::Lost() const { return parts_->lost; }

// Returns null on failure with the reason in `why`, which must not be null and is left untouched
// on success. `user` is handed to `render` from another thread and must stay valid until the
// output is destroyed.
std::unique_ptr<PulseOutput> PulseOutput::Open(int rate, int request_frames, int buffer_frames,
                                               Render render, void* user, std::string* why) {
  auto p = std::make_unique<Parts>();
  const PulseApi& api = p->api;
  if (!api.loaded) {
    *why = "libpulse.so.0 is not installed";
    return nullptr;
  }
  p->render = render;
  p->user = user;
  p->loop = api.pa_threaded_mainloop_new();
  if (p->loop == nullptr) {
    *why = "no PulseAudio main loop";
    return nullptr;
  }
  p->context = api.pa_context_new(api.pa_threaded_mainloop_get_api(p->loop), "QUAFFLIN");
  // Never starts a server of its own: without one the program uses SDL's sound.
  if (p->context == nullptr ||
      api.pa_context_connect(p->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    *why = "no PulseAudio server";
    p->Close();
    return nullptr;
  }
  // Taken before the start, so the new thread cannot run callbacks until the first wait lets go of
  // the lock.
  api.pa_threaded_mainloop_lock(p->loop);
  if (api.pa_threaded_mainloop_start(p->loop) < 0) {
    api.pa_threaded_mainloop_unlock(p->loop);
    *why = "no PulseAudio thread";
    p->Close();
    return nullptr;
  }
  p->started = true;
  Parts* parts = p.get();
  const bool connected = p->AwaitLocked(
      [&] { return api.pa_context_get_state(parts->context) == PA_CONTEXT_READY; },
      [&] { return !PA_CONTEXT_IS_GOOD(api.pa_context_get_state(parts->context)); });
  bool playing = false;
  if (connected) {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(rate), 1};
    p->stream = api.pa_stream_new(p->context, "QUAFFLIN", &spec, nullptr);
    if (p->stream != nullptr) {
      // Set before connecting, so that the server's first request for sound already finds it.
      api.pa_stream_set_write_callback(p->stream, &Parts::OnWritable, parts);
      // One mono 16-bit frame is two bytes, so 512 frames become 1024.
      const auto bytes = [](int frames) { return static_cast<uint32_t>(frames * 2); };
      pa_buffer_attr attr{};
      attr.maxlength = static_cast<uint32_t>(-1);
      attr.tlength = bytes(buffer_frames);
      attr.prebuf = static_cast<uint32_t>(-1);
      attr.minreq = bytes(request_frames);
      attr.fragsize = static_cast<uint32_t>(-1);
      // The whole latency is the buffer asked for: the server sets its own to fit.
      playing = api.pa_stream_connect_playback(p->stream, nullptr, &attr,
                                               PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0 &&
                p->AwaitLocked(
                    [&] { return api.pa_stream_get_state(parts->stream) == PA_STREAM_READY; },
                    [&] { return !PA_STREAM_IS_GOOD(api.pa_stream_get_state(parts->stream)); });
    }
  }
  if (playing) {
    // The lock has been held since the last state check, so no change can slip in before these are
    // set. Failures while connecting are reported through the return value instead of the lost
    // flag.
    api.pa_context_set_state_callback(p->context, &Parts::OnContextState, parts);
    api.pa_stream_set_state_callback(p->stream, &Parts::OnStreamState, parts);
  }
  api.pa_threaded_mainloop_unlock(p->loop);
  if (!playing) {
    *why = connected ? "the PulseAudio server refused the stream"
                     : "no PulseAudio server answered";
    p->Close();
    return nullptr;
  }
  return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(p)));
}

}  // namespace quafflin
