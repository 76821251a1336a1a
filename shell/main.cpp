// The program in a real window.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/window/sdl_machine.h"
#include "remote/window_remote.h"
#include "shell/quafflin.h"
#include "shell/start_options.h"

namespace {

// The phones' remote, from its module: beside the program in the build tree, or where the
// installation puts it (QUAFFLIN_REMOTE_MODULE_DIR, from the program's folder). Looked for in
// the program's own place only, never on a search path.
quafflin::StartWindowRemoteFunction LoadRemote(std::string* error) {
  std::vector<char> self(4096);
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) {
    *error = "the phones' remote cannot be found: the program does not know where it is";
    return nullptr;
  }
  const std::string path(self.data(), static_cast<size_t>(n));
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string why;
  for (const std::string& place : {folder, folder + QUAFFLIN_REMOTE_MODULE_DIR "/"}) {
    const std::string module = place + quafflin::kRemoteModule;
    if (access(module.c_str(), F_OK) != 0) continue;
    void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
      why = dlerror();
      continue;
    }
    if (void* start = dlsym(loaded, quafflin::kStartWindowRemote)) {
      return reinterpret_cast<quafflin::StartWindowRemoteFunction>(start);
    }
    why = module + " is not the phones' remote";
  }
  *error = "the phones' remote cannot be loaded: " +
           (why.empty() ? std::string(quafflin::kRemoteModule) + " is not installed" : why);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // The options are read before any window opens, so --help and --version need no display.
  std::string error;
  const auto options = quafflin::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "quafflin: %s\n", error.c_str());
    return 2;
  }
  if (options->action == quafflin::StartOptions::Action::kHelp) {
    std::fputs(quafflin::StartHelpText().c_str(), stdout);
    return 0;
  }
  if (options->action == quafflin::StartOptions::Action::kVersion) {
    std::fputs(quafflin::VersionText().c_str(), stdout);
    return 0;
  }
  std::unique_ptr<quafflin::SdlMachine> machine =
      quafflin::SdlMachine::Open(&error, {.full_screen = options->fullscreen, .muted = options->mute});
  if (!machine) {
    std::fprintf(stderr, "quafflin: %s\n", error.c_str());
    return 1;
  }
  // The phones' remote, only when asked for: until then nothing listens, and nothing of it is
  // loaded.
  std::unique_ptr<quafflin::WindowRemote> remote;
  if (options->remote) {
    const quafflin::StartWindowRemoteFunction start = LoadRemote(&error);
    quafflin::SdlMachine* window = machine.get();
    quafflin::RemoteWindow hooks;
    hooks.press = [window](const std::string& key) { window->PressKeyFromOutside(key); };
    hooks.hold = [window](uint64_t phone, const std::string& key, bool held) {
      window->HoldKeyFromOutside(phone, key, held);
    };
    hooks.overlay_changed = [window](bool show) { window->OverlayChanged(show); };
    hooks.set_overlay = [window](std::shared_ptr<quafflin::OverlayCard> card) { window->SetOverlay(std::move(card)); };
    hooks.listen = [window](std::function<void(const quafflin::Announcement&)> listener) {
      window->ListenToAnnouncements(std::move(listener));
    };
    if (start != nullptr) {
      remote.reset(start({.port = options->remote_port, .port_given = options->remote_port_given,
                          .address = options->remote_address},
                         hooks, &error));
    }
    if (!remote) {
      std::fprintf(stderr, "quafflin: %s\n", error.c_str());
      machine->Close();
      return 1;
    }
  }
  quafflin::RunOptions run_options;
  run_options.seed = options->seed;
  // The remote's summary, on every way out: after the program returns, and before the end at
  // once when the display goes away.
  const auto remote_summary = [&remote] { remote->SayWhatPhonesDid(); };
  if (remote) machine->SetLastWords(remote_summary);
  const int status = quafflin::RunQuafflin(*machine, run_options);
  if (remote) {
    machine->SetLastWords(nullptr);
    remote->Stop();
    remote_summary();
  }
  if (!machine->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
