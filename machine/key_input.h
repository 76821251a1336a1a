#pragma once
// The keys of a real machine on their way to the program: every source (the keyboard, the
// gamepads) hands its key texts here, and the machine hands them on in order.
//
// A held key repeats by itself (the keyboard's own repeat, a gamepad's held direction). Each
// real press is kept, in order, as the games rely on; a repeat is kept only while no key is
// waiting, here or in the program's type-ahead buffer. So a held arrow moves a marker as
// fast as the program reads it and stops when it is let go, instead of running on through
// every repeat the buffer took in while the program was busy.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace quafflin {

class KeyInput {
 public:
  // A key pressed: always kept, behind every key before it.
  void Press(std::string text);
  // A repeat of the key `source` holds down (a number of the source's own choosing): kept
  // only when no key waits.
  void Repeat(std::string text, int source);
  // The key `source` let go: a repeat of it not yet handed over is dropped.
  void Release(int source);

  // The next key for the program, which has `program_waiting` keys in its own buffer; a
  // repeat is handed over only when that buffer is empty.
  std::optional<std::string> Take(size_t program_waiting);
  // Whether Take would hand over a key now.
  bool HasKey() const { return !keys_.empty(); }

 private:
  struct Key {
    std::string text;
    int source = 0;
    bool repeat = false;
  };
  std::deque<Key> keys_;
  size_t program_waiting_ = 0;  // as the program last said
};

}  // namespace quafflin
