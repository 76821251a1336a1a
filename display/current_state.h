#pragma once
// A state of which exactly one is in use at a time: the run (or a test) makes it, every
// operation finds it, and its end clears it. Each layer keeps its own such state; the checks
// run in every build, since a second state or a missing one would otherwise go unnoticed.

#include <stdexcept>
#include <string>

namespace quafflin {

// Derive as `struct S : CurrentState<S>` with `static constexpr const char* kStateName`.
template <typename State>
class CurrentState {
 public:
  CurrentState(const CurrentState&) = delete;
  CurrentState& operator=(const CurrentState&) = delete;

  // The one in use; asking with none in use is a fault of the caller.
  static State& Current() {
    if (current_ == nullptr) throw std::logic_error(std::string("no ") + State::kStateName + " in use");
    return *current_;
  }
  static bool Exists() { return current_ != nullptr; }

 protected:
  CurrentState() {
    if (current_ != nullptr) {
      throw std::logic_error(std::string("a second ") + State::kStateName + " while one is in use");
    }
    current_ = static_cast<State*>(this);
  }
  ~CurrentState() { current_ = nullptr; }

 private:
  static inline State* current_ = nullptr;
};

}  // namespace quafflin
