#include "machine/key_input.h"

#include <algorithm>
#include <utility>

namespace quafflin {

void KeyInput::Press(std::string text) { keys_.push_back({std::move(text), 0, false}); }

void KeyInput::Repeat(std::string text, int source) {
  if (!keys_.empty() || program_waiting_ > 0) return;
  keys_.push_back({std::move(text), source, true});
}

void KeyInput::Release(int source) {
  std::erase_if(keys_, [source](const Key& k) { return k.repeat && k.source == source; });
}

std::optional<std::string> KeyInput::Take(size_t program_waiting) {
  program_waiting_ = program_waiting;
  // A repeat taken in while the buffer was empty has been overtaken if keys wait now.
  while (!keys_.empty() && keys_.front().repeat && program_waiting > 0) keys_.pop_front();
  if (keys_.empty()) return std::nullopt;
  std::string text = std::move(keys_.front().text);
  keys_.pop_front();
  // The key handed over waits in the program's buffer until the program says otherwise.
  program_waiting_ = program_waiting + 1;
  return text;
}

}  // namespace quafflin
