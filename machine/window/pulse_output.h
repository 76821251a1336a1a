#pragma once
// Sound straight to a PulseAudio server (or the stand-in for one that PipeWire runs), for the
// window's machine. SDL's own way to such a server has it ask for sound every 20 ms whatever
// the buffer, which keeps a program that only plays a tune awake fifty times a second; here
// the server asks once for each piece of the chosen size. The library is loaded when asked
// for, so the program runs as before where it is missing.

#include <cstdint>
#include <memory>
#include <string>

namespace quafflin {

class PulseOutput {
 public:
  // Fills `bytes` bytes of 16-bit mono sound; called on the library's own thread.
  using Render = void (*)(void* user, uint8_t* out, int bytes);

  // Connects to the user's server and starts a stream of 16-bit mono at `rate` frames a
  // second, asked for `request_frames` at a time with `buffer_frames` queued in all. Gives
  // nothing, with the reason, when the library is missing or no server answers within about
  // a second.
  static std::unique_ptr<PulseOutput> Open(int rate, int request_frames, int buffer_frames,
                                           Render render, void* user, std::string* why);

  // Ends the stream and the library's thread; never waits for the server to answer.
  ~PulseOutput();

  // Whether the server has gone (ended, or dropped the stream): the stream plays no more, and
  // a new one is needed once a server is there again. May be called from any thread.
  bool Lost() const;

  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  struct Parts;

 private:
  explicit PulseOutput(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace quafflin
