// The program in a real window with one of SDL's virtual game controllers plugged in from the
// start and left alone: what an idle gamepad costs the window
// (scripts/idle-cost build/release/quafflin_with_virtual_pad).
//   quafflin_with_virtual_pad
#include <SDL.h>

#include <cstdio>
#include <string>

#include "machine/window/sdl_machine.h"
#include "shell/quafflin.h"

int main() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 ||
      SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                SDL_CONTROLLER_BUTTON_MAX, 0) < 0) {
    std::fprintf(stderr, "quafflin_with_virtual_pad: no virtual controller: %s\n", SDL_GetError());
    return 1;
  }
  std::string error;
  auto machine = quafflin::SdlMachine::Open(&error);
  if (!machine) {
    std::fprintf(stderr, "quafflin_with_virtual_pad: %s\n", error.c_str());
    return 1;
  }
  const int status = quafflin::RunQuafflin(*machine);
  machine->Close();
  return status;
}
