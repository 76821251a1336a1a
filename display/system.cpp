#include "display/system.h"

#include <cassert>

namespace quafflin {
namespace {
System* current = nullptr;
}

System::System(Machine& m) : machine(m) {
  assert(current == nullptr && "one program state at a time");
  current = this;
  machine.AttachPlayer(&player);
}

System::~System() {
  machine.AttachPlayer(nullptr);
  current = nullptr;
}

System& Sys() {
  assert(current != nullptr);
  return *current;
}

bool HaveSystem() { return current != nullptr; }

}  // namespace quafflin
