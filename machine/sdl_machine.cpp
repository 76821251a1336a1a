// Placeholder until the real window lands.
#include "machine/sdl_machine.h"

namespace quafflin {

struct SdlMachine::Impl {};
SdlMachine::SdlMachine() : impl_(std::make_unique<Impl>()) {}
SdlMachine::~SdlMachine() = default;
std::unique_ptr<SdlMachine> SdlMachine::Open(std::string* error) {
  *error = "the window is not built yet";
  return nullptr;
}
uint64_t SdlMachine::NowCycles() { return 0; }
std::optional<std::string> SdlMachine::TakeKey() { return std::nullopt; }
void SdlMachine::Idle(uint64_t) {}
void SdlMachine::Show(const ShownPicture&) {}
void SdlMachine::AttachPlayer(TonePlayer*) {}
void SdlMachine::WakePlayer() {}
void SdlMachine::LockAudio() {}
void SdlMachine::UnlockAudio() {}
void SdlMachine::ReportFatal(std::string_view) {}

}  // namespace quafflin
