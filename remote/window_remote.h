#pragma once
// The phones' remote as the window starts it (quafflin --remote). It is built as a module of
// its own, quafflin-remote.so, which the window loads only then: a start without --remote never
// loads the remote's libraries (libwebsockets with its TLS, libqrencode) nor pays for starting
// them. The window hands it what it needs of the window as plain functions, so that the
// module needs nothing from the program it is loaded into.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/announcement.h"
#include "machine/overlay_image.h"

namespace quafflin {

// What the remote asks of the window; each from any thread unless said.
struct RemoteWindow {
  std::function<void(const std::string& key_text)> press;
  std::function<void(uint64_t holder, const std::string& key_text, bool held)> hold;
  std::function<void(bool show)> overlay_changed;
  // On the window's thread, while the remote starts.
  std::function<void(std::shared_ptr<OverlayCard> card)> set_overlay;
  std::function<void(std::function<void(const Announcement&)> listener)> listen;
};

struct WindowRemoteOptions {
  int port = 8765;
  bool port_given = false;  // else a port in use gives way to the next free one of nine
  std::string address;
};

class WindowRemote {
 public:
  virtual ~WindowRemote() = default;
  // Sends the party's recap to the phones and stops the server.
  virtual void Stop() = 0;
  // Says on standard output what the phones did: their keys, what was refused, the drinks.
  virtual void SayWhatPhonesDid() const = 0;
};

// Starts the remote and says on standard output where phones join; null and a one-line reason
// when it cannot.
using StartWindowRemoteFunction = WindowRemote* (*)(const WindowRemoteOptions& options,
                                                    const RemoteWindow& window, std::string* error);
inline constexpr char kStartWindowRemote[] = "quafflin_start_window_remote";
inline constexpr char kRemoteModule[] = "quafflin-remote.so";

}  // namespace quafflin
