#pragma once
// The program's own errors. An invalid argument to a display, sound or drawing-command
// operation is a programming error that ends the run with one of these messages.

#include <stdexcept>
#include <string>

namespace quafflin {

struct ProgramError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";

[[noreturn]] inline void IllegalFunctionCall() { throw ProgramError(kIllegalFunctionCall); }
[[noreturn]] inline void RaiseOverflow() { throw ProgramError(kOverflow); }

}  // namespace quafflin
