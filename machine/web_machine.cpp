#include "machine/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/note_player_clock.h"
#include "machine/web_keys.h"

// The page's side (web/page.js): `QuafflinPage` draws, sizes the canvas, shows the overlays
// and hands the key presses back through the exported functions below.

EM_JS(double, WebNowMs, (), { return performance.now(); });

// Milliseconds since local midnight, read at the same moment as the monotonic clock's origin.
EM_JS(double, WebLocalMsOfDay, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// Returns whether the page has sound.
EM_JS(int, WebAttach, (void* machine, char* key_name, int key_name_size), {
  return QuafflinPage.attach(Module, machine, key_name, key_name_size) ? 1 : 0;
});

// What the speaker plays as the clock reaches `now`: `hz` (0: silent), set at the cycle
// `since`, then `count` changes (cycle, frequency) as the note player will make them unless the
// program changes its queue. The page's audio thread renders it (web/sound.js), replacing what
// it had been told.
EM_JS(void, WebSpeakerSchedule, (double now, double since, int hz, const double* changes, int count), {
  QuafflinPage.speakerSchedule(now, since, hz, HEAPF64.slice(changes >> 3, (changes >> 3) + 2 * count));
});

// Waits `ms` milliseconds, or less when the page wakes the program (a key, a resize, a
// worker's tick in a hidden page, whose own timers the browser throttles); the browser runs its
// handlers meanwhile.
EM_ASYNC_JS(void, WebSleep, (double ms), {
  QuafflinPage.sleepUntil(performance.now() + ms);
  await new Promise((resolve) => {
    // Whole milliseconds for the timer, rounded up, so the wait does not end just short of
    // its moment; the hidden page's own ticks aim at the moment itself.
    const timer = setTimeout(() => { QuafflinPage.wake = null; resolve(); }, Math.ceil(ms));
    QuafflinPage.wake = () => { clearTimeout(timer); QuafflinPage.wake = null; resolve(); };
  });
});

EM_JS(int, WebCanvasWidth, (), { return QuafflinPage.canvasWidth(); });
EM_JS(int, WebCanvasHeight, (), { return QuafflinPage.canvasHeight(); });

EM_JS(void, WebPresent, (const uint32_t* rgba, int width, int height, int prescale_x,
                         int prescale_y, int x, int y, int dest_width, int dest_height), {
  QuafflinPage.present(Module, rgba, width, height, prescale_x, prescale_y, x, y, dest_width,
                       dest_height);
});

EM_JS(void, WebFatal, (const char* message), { QuafflinPage.fatal(UTF8ToString(message)); });
EM_JS(void, WebEnded, (int status), { QuafflinPage.ended(status); });

namespace quafflin {
namespace {

constexpr int kRefreshHz = 60;
// Canvases beyond this side fail in some browsers; the enlargement stays within it.
constexpr int kMaxCanvasSide = 8192;
// A program busy for longer than this without waiting still lets the browser draw and take
// key presses.
constexpr double kMaxBusyMs = 50;
// How far ahead the page's audio is told what the speaker will play: well beyond the audio's
// own latency and the longest stretch between two looks at the player (a clock tick, a busy
// program's yield), so that every note is known before it must be rendered.
constexpr uint64_t kScheduleAheadCycles = kTimerHz / 5;

uint64_t CyclesOfMs(double ms) {
  if (!(ms > 0)) return 0;
  const auto us = static_cast<uint64_t>(ms * 1000);
  // Split so that the product cannot overflow however long the run.
  return us / 1000000 * kTimerHz + us % 1000000 * kTimerHz / 1000000;
}

}  // namespace

struct WebMachine::Impl {
  double origin_ms = 0;
  uint64_t start_cycles = 0;
  double last_yield_ms = 0;

  char key_name[32] = {};  // the page writes a key's name here before handing it over
  std::deque<std::string> keys;

  // The picture as last shown by the program, in the canvas's byte order (R, G, B, A).
  bool have_picture = false;
  uint64_t picture_version = 0;
  std::vector<uint32_t> rgba;
  int picture_w = 0, picture_h = 0;
  bool picture_fresh = false;  // not yet handed to the page
  bool present_pending = true;
  uint64_t next_present_cycles = 0;

  NotePlayerClock player;
  bool has_sound = false;    // the page's audio renders the speaker's changes
  bool schedule_stale = true;       // the player or its queue changed since the last schedule
  uint64_t scheduled_until = 0;     // the last schedule looked ahead to here
  uint64_t speaker_since = 0;       // the cycle of the speaker's last change
  std::vector<double> schedule;

  uint64_t Now() const { return start_cycles + CyclesOfMs(WebNowMs() - origin_ms); }

  void Sleep(double ms) {
    WebSleep(std::max(0.0, ms));
    last_yield_ms = WebNowMs();
  }

  void Present() {
    present_pending = false;
    next_present_cycles = Now() + kTimerHz / kRefreshHz;
    const PagePlacement p = PlacePage(WebCanvasWidth(), WebCanvasHeight(), picture_w,
                                      picture_h, kMaxCanvasSide);
    WebPresent(picture_fresh ? rgba.data() : nullptr, picture_w, picture_h, p.prescale_x,
               p.prescale_y, p.x, p.y, p.width, p.height);
    picture_fresh = false;
  }

  void PresentIfDue() {
    if (present_pending && Now() >= next_present_cycles) Present();
  }

  void TakePicture(const ShownPicture& shown) {
    have_picture = true;
    picture_version = shown.version;
    if (shown.pixels && shown.width > 0 && shown.height > 0) {
      // The palette's 0xRRGGBB as the canvas's bytes R, G, B (and A) read little-endian.
      std::array<uint32_t, 16> swapped{};
      for (int i = 0; i < 16; ++i) {
        const uint32_t c = shown.rgb[i];
        swapped[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
      picture_w = shown.width;
      picture_h = shown.height;
      rgba.resize(static_cast<size_t>(picture_w) * picture_h);
      PageToArgb(shown.pixels, picture_w, picture_h, swapped, rgba.data(),
                 static_cast<size_t>(picture_w) * sizeof(uint32_t));
    } else {
      rgba.clear();
      picture_w = picture_h = 0;  // text mode: nothing but black
    }
    picture_fresh = true;
    present_pending = true;
  }

  // The player keeps time by the clock, whoever looks first (a wait of the program, a key);
  // the page's audio is told what the speaker plays and will play whenever that may have
  // changed, and before what it was told runs out.
  void TickPlayer() {
    const uint64_t now = Now();
    player.AdvanceTo(
        now,
        [this](uint64_t at, uint32_t) {
          speaker_since = at;
          schedule_stale = true;
        },
        [](uint64_t, uint32_t, uint64_t) {});
    if (!has_sound) return;
    if (schedule_stale || (player.Ticking() && now + kScheduleAheadCycles / 2 >= scheduled_until)) {
      PostSchedule(now);
    }
  }

  // A copy of the player ticked ahead gives the coming changes, at their exact cycles.
  void PostSchedule(uint64_t now) {
    schedule_stale = false;
    scheduled_until = now + kScheduleAheadCycles;
    schedule.clear();
    if (player.Ticking() && player.Player() != nullptr) {
      if (std::unique_ptr<NotePlayer> copy = player.Player()->Clone()) {
        NotePlayerClock ahead = player;
        ahead.Attach(copy.get());
        ahead.AdvanceTo(
            scheduled_until,
            [this](uint64_t at, uint32_t hz) {
              schedule.push_back(static_cast<double>(at));
              schedule.push_back(hz);
            },
            [](uint64_t, uint32_t, uint64_t) {});
      }
    }
    WebSpeakerSchedule(static_cast<double>(now), static_cast<double>(speaker_since),
                       static_cast<int>(player.SpeakerHz()), schedule.data(),
                       static_cast<int>(schedule.size() / 2));
  }

  // When the entry now sounding ends, so that a wait for the tune ends with it.
  uint64_t PlayerDeadline() const {
    if (!player.Ticking() || player.Player() == nullptr) return UINT64_MAX;
    return player.NextTick() + uint64_t{player.Player()->RemainingTicks()} * kCyclesPerPlayerTick;
  }
};

}  // namespace quafflin

using quafflin::WebMachine;

// A key press from the page; returns 1 when the program takes it (the page then keeps the
// browser from acting on it).
extern "C" EMSCRIPTEN_KEEPALIVE int quafflin_web_key(WebMachine::Impl* m, int typed, int shift,
                                                     int ctrl, int alt) {
  m->key_name[sizeof m->key_name - 1] = '\0';
  const quafflin::WebKeyPress press{.name = m->key_name,
                                    .typed = static_cast<char32_t>(typed),
                                    .shift = shift != 0,
                                    .ctrl = ctrl != 0,
                                    .alt = alt != 0};
  auto text = quafflin::WebKeyText(press);
  if (!text) return 0;
  m->keys.push_back(std::move(*text));
  return 1;
}

// The canvas changed size: draw the picture again at once.
extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_resized(WebMachine::Impl* m) {
  if (m->have_picture) m->Present();
}

namespace quafflin {

WebMachine::WebMachine() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  const double ms_of_day = WebLocalMsOfDay();
  m.origin_ms = WebNowMs();
  m.last_yield_ms = m.origin_ms;
  m.start_cycles = CyclesOfMs(ms_of_day);
  m.has_sound = WebAttach(&m, m.key_name, sizeof m.key_name) != 0;
}

WebMachine::~WebMachine() = default;

uint64_t WebMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> WebMachine::TakeKey() {
  Impl& m = *impl_;
  if (m.keys.empty() && WebNowMs() - m.last_yield_ms > kMaxBusyMs) m.Sleep(0);
  m.TickPlayer();
  m.PresentIfDue();
  if (m.keys.empty()) return std::nullopt;
  std::string key = std::move(m.keys.front());
  m.keys.pop_front();
  return key;
}

void WebMachine::IdleToNextTick(uint64_t wake_cycles) {
  Impl& m = *impl_;
  m.TickPlayer();
  uint64_t now = m.Now();
  const uint64_t until = std::min({NextClockTickCycles(now), wake_cycles, m.PlayerDeadline()});
  while (m.keys.empty() && now < until) {
    m.PresentIfDue();
    const uint64_t deadline = m.present_pending ? std::min(until, m.next_present_cycles) : until;
    m.Sleep(deadline > now ? static_cast<double>(deadline - now) * 1000 / kTimerHz : 0);
    now = m.Now();
    m.TickPlayer();
  }
  m.PresentIfDue();
}

void WebMachine::Show(const ShownPicture& picture) {
  Impl& m = *impl_;
  if (!m.have_picture || picture.version != m.picture_version) m.TakePicture(picture);
  m.PresentIfDue();
}

void WebMachine::AttachPlayer(NotePlayer* player) { impl_->player.Attach(player); }

void WebMachine::WakePlayer() {
  Impl& m = *impl_;
  // Brought up to now first: a player that ran dry since it was last looked at must not
  // take the new entry at the old one's end.
  m.TickPlayer();
  m.schedule_stale = true;
  if (m.player.Ticking()) return;
  m.player.Wake(m.Now());
}

// One thread, so nothing to exclude: the program's change to the queue sees the player as it
// stands now, and the page's audio hears of the change at the next look.
void WebMachine::LockAudio() {
  impl_->TickPlayer();
  impl_->schedule_stale = true;
}

void WebMachine::ReportFatal(std::string_view message) {
  const std::string text(message);
  WebFatal(text.c_str());
}

void WebMachine::Ended(int status) {
  Impl& m = *impl_;
  if (m.present_pending && m.have_picture) m.Present();
  WebEnded(status);
}

}  // namespace quafflin
