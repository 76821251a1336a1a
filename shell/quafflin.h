#pragma once
// The program's entry, shared by the real program and the headless runner.

#include <functional>
#include <optional>

#include "machine/machine.h"

namespace quafflin {

struct RunOptions {
  std::optional<double> seed;  // seeds the random numbers instead of the clock
  // Runs in place of the main module, on the same state and with the same way out; lets a
  // test reach the program's error and quit handling.
  std::function<void()> main_module;
};

// Runs the program on `machine` until it ends; returns its exit status: 0 after the closing
// screen or a closed window, 1 after "Illegal function call" or "Overflow".
int RunQuafflin(Machine& machine, const RunOptions& options = {});

// Thrown by the closing screen to end the program with a status; caught by RunQuafflin.
struct ProgramEnd {
  int status = 0;
};

// The main module: sets up the display and the random numbers, then runs the screens. PI and
// DEG are constants (display/circle.h).
void QUAFFLIN(const RunOptions& options);

}  // namespace quafflin
