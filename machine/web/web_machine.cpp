#include "machine/web/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "machine/machine_clock.h"
#include "machine/note_player_clock.h"
#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/present_pacing.h"
#include "machine/shown_page.h"
#include "machine/gamepad_keys.h"
#include "machine/key_input.h"
#include "machine/web/web_keys.h"

// The page's side (web/page.js and the modules it imports), reached as `Module.page`: it
// draws, sizes the canvas, shows the overlays and hands the key presses back through the
// exported functions below.

EM_JS(double, WebNowMs, (), { return performance.now(); });

// Milliseconds since local midnight, read at the same moment as the monotonic clock's origin.
EM_JS(double, WebLocalMsOfDay, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// Returns whether the page has sound. `origin_ms` is the moment of performance.now() the
// program's clock counts from.
EM_JS(int, WebAttach, (void* machine, char* key_name, int key_name_size, double origin_ms), {
  return Module.page.attach(Module, machine, key_name, key_name_size, origin_ms) ? 1 : 0;
});

// What the speaker plays as the clock reaches `now`: `hz` (0: silent), set at the cycle
// `since`, then `count` changes (cycle, frequency) as the note player will make them unless the
// program changes its queue. The page renders it ahead of its audio output (web/sound.js),
// replacing what it had been told.
EM_JS(void, WebSpeakerSchedule, (double now, double since, int hz, const double* changes, int count), {
  Module.page.speakerSchedule(now, since, hz, HEAPF64.slice(changes >> 3, (changes >> 3) + 2 * count));
});

// Waits `ms` milliseconds, or less when the page wakes the program (a key, a resize, a
// worker's tick in a hidden page, whose own timers the browser throttles); the browser runs its
// handlers meanwhile.
EM_ASYNC_JS(void, WebSleep, (double ms), {
  Module.page.sleepUntil(performance.now() + ms);
  await new Promise((resolve) => {
    // Whole milliseconds for the timer, rounded up, so the wait does not end just short of
    // its moment; the hidden page's own ticks aim at the moment itself.
    const timer = setTimeout(() => { Module.page.wake = null; resolve(); }, Math.ceil(ms));
    Module.page.wake = () => { clearTimeout(timer); Module.page.wake = null; resolve(); };
  });
});

EM_JS(int, WebCanvasWidth, (), { return Module.page.canvasWidth(); });
EM_JS(int, WebCanvasHeight, (), { return Module.page.canvasHeight(); });

// The picture, already enlarged to the canvas's pixels: the rows in `spans` (pairs of first
// row and count) are put in place; `whole` clears the canvas around it first.
EM_JS(void, WebPresent, (const uint32_t* rgba, int page_width, int page_height, int x, int y,
                         int dest_width, int dest_height, int whole, const int* spans,
                         int span_count), {
  Module.page.present(Module, rgba, page_width, page_height, x, y, dest_width, dest_height,
                       whole, spans, span_count);
});

// An announcement's JSON object, as the picture showing its message is drawn; those shown by
// one picture share their `batch`.
EM_JS(void, WebTell, (const char* json, double batch), { Module.page.tell(UTF8ToString(json), batch); });

// The program waits for a key alone, its picture on the canvas, having taken `keys` keys.
EM_JS(void, WebKeyWait, (double keys), { Module.page.keyWait(keys); });

EM_JS(void, WebFatal, (const char* message), { Module.page.fatal(UTF8ToString(message)); });
EM_JS(void, WebEnded, (int status), { Module.page.ended(status); });

namespace quafflin {
namespace {

constexpr int kRefreshHz = 60;
// A program busy for longer than this without waiting still lets the browser draw and take
// key presses.
constexpr double kMaxBusyMs = 50;
// How far ahead the page's audio is told what the speaker will play: well beyond the audio's
// own latency and the longest stretch between two looks at the player (a clock tick, a busy
// program's yield), so that every note is known before it must be rendered.
constexpr uint64_t kScheduleAheadCycles = kTimerHz / 5;
constexpr uint64_t kLongestSleepCycles = kTimerHz;

uint64_t CyclesOfMs(double ms) {
  if (!(ms > 0)) return 0;
  return CyclesOfUnits(static_cast<uint64_t>(ms * 1000), 1000000);
}

}  // namespace

struct WebMachine::Impl {
  double origin_ms = 0;
  uint64_t start_cycles = 0;
  double last_yield_ms = 0;

  char key_name[32] = {};  // the page writes a key's name here before handing it over
  KeyInput keys;  // the keyboard's and the gamepads'
  uint64_t keys_taken = 0;  // handed to the program so far, for the page's tests
  GamepadKeys pads{keys};

  // The picture as last shown by the program, and its colours in the canvas's byte order
  // (R, G, B, A); the picture enlarged to the canvas's pixels as the page was last given it,
  // of which only the rows that change are handed over again.
  PresentPacing pacing;
  ShownPage page;
  std::array<uint32_t, 16> colours{};
  std::vector<uint32_t> canvas;

  // The announcements' JSON made since the page last heard of any: it hears of them once the
  // picture that shows their message is drawn.
  std::vector<std::string> told;
  double told_batches = 0;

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
    PresentPicture();
    PassOnTold();
  }

  void PresentPicture() {
    pacing.Presented(Now(), kTimerHz / kRefreshHz);
    const int width = WebCanvasWidth(), height = WebCanvasHeight();
    const PagePlacement p = PlacePage(width, height, page.width(), page.height());
    const bool whole = page.Place(width, height, p);
    if (whole) canvas.assign(static_cast<size_t>(std::max(p.width, 0)) * std::max(p.height, 0), 0);
    if (page.Empty() || p.width <= 0 || p.height <= 0) {
      if (whole) WebPresent(nullptr, page.width(), page.height(), p.x, p.y, p.width, p.height, 1, nullptr, 0);
      return;
    }
    const std::vector<RowSpan>& spans =
        page.Draw(colours, canvas.data(), static_cast<size_t>(p.width) * sizeof(uint32_t));
    if (!whole && spans.empty()) return;
    static_assert(sizeof(RowSpan) == 2 * sizeof(int));
    WebPresent(canvas.data(), page.width(), page.height(), p.x, p.y, p.width, p.height, whole ? 1 : 0,
               reinterpret_cast<const int*>(spans.data()), static_cast<int>(spans.size()));
  }

  void PresentIfDue() {
    if (pacing.Pending() && pacing.Due(Now())) Present();
  }

  void PassOnTold() {
    if (told.empty()) return;
    ++told_batches;
    for (const std::string& json : told) WebTell(json.c_str(), told_batches);
    told.clear();
  }

  void TakePicture(const ShownPicture& shown) {
    pacing.Took(shown.version);
    page.Take(shown);
    // The palette's 0xRRGGBB as the canvas's bytes R, G, B and A read little-endian.
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = shown.rgb[i];
      colours[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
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

  // Sleeps until the cycle `until` or a key, presenting pictures when due. A wait that ends
  // within a clock tick looks at the player at its end; a wait for a key alone (`until` never
  // comes) wakes when the page's audio must hear what the player plays next, before what it
  // was told runs out, and at least once a second, as long a wait as the page's timers take;
  // it is told to the page once its picture is on the canvas.
  void Wait(uint64_t until) {
    uint64_t now = Now();
    bool key_wait_told = until != UINT64_MAX;
    while (!keys.HasKey() && now < until) {
      PresentIfDue();
      if (!key_wait_told && !pacing.Pending()) {
        WebKeyWait(static_cast<double>(keys_taken));
        key_wait_told = true;
      }
      uint64_t deadline = pacing.Deadline(until);
      if (until == UINT64_MAX) {
        if (has_sound && player.Ticking()) deadline = std::min(deadline, scheduled_until - kScheduleAheadCycles / 2);
        deadline = std::min(deadline, now + kLongestSleepCycles);
      }
      Sleep(deadline > now ? static_cast<double>(deadline - now) * 1000 / kTimerHz : 0);
      now = Now();
      TickPlayer();
    }
    PresentIfDue();
  }

  // When the entry now sounding ends, so that a wait for the tune ends with it.
  uint64_t PlayerDeadline() const {
    if (!player.Ticking() || player.Player() == nullptr) return UINT64_MAX;
    return player.NextTick() + uint64_t{player.Player()->RemainingTicks()} * kCyclesPerPlayerTick;
  }
};

}  // namespace quafflin

using quafflin::WebMachine;

// A key press from the page, `repeat` when it is the browser's automatic repeat of the key
// `source` (the page's number for the key) held down; returns 1 when the key is one of the
// program's (the page then keeps the browser from acting on it), and 2 when, besides, it is
// waiting for the program (the page then wakes it).
extern "C" EMSCRIPTEN_KEEPALIVE int quafflin_web_key(WebMachine::Impl* m, int typed, int shift,
                                                     int ctrl, int alt, int repeat, int source) {
  m->key_name[sizeof m->key_name - 1] = '\0';
  const quafflin::WebKeyPress press{.name = m->key_name,
                                    .typed = static_cast<char32_t>(typed),
                                    .shift = shift != 0,
                                    .ctrl = ctrl != 0,
                                    .alt = alt != 0};
  auto text = quafflin::WebKeyText(press);
  if (!text) return 0;
  if (repeat) m->keys.Repeat(std::move(*text), source);
  else m->keys.Press(std::move(*text));
  return m->keys.HasKey() ? 2 : 1;
}

// The key `source` let go.
extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_key_up(WebMachine::Impl* m, int source) {
  m->keys.Release(source);
}

// What gamepad `pad` holds now (PadButton bits, the left stick), read by the page once a frame
// while a gamepad is there; returns 1 when a key is waiting for the program (the page then
// wakes it).
extern "C" EMSCRIPTEN_KEEPALIVE int quafflin_web_pad(WebMachine::Impl* m, int pad, int buttons,
                                                     double stick_x, double stick_y) {
  const uint64_t now = m->Now();
  m->pads.Update(pad, {static_cast<uint32_t>(buttons), static_cast<float>(stick_x), static_cast<float>(stick_y)}, now);
  m->pads.RepeatDue(now);
  return m->keys.HasKey() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_pad_gone(WebMachine::Impl* m, int pad) {
  m->pads.Remove(pad);
}

extern "C" EMSCRIPTEN_KEEPALIVE double quafflin_web_keys_taken(WebMachine::Impl* m) {
  return static_cast<double>(m->keys_taken);
}

// The canvas changed size: draw the picture again at once.
extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_resized(WebMachine::Impl* m) {
  m->page.Forget();  // the page has cleared it
  if (m->pacing.HavePicture()) m->Present();
}

namespace quafflin {

WebMachine::WebMachine() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  const double ms_of_day = WebLocalMsOfDay();
  m.origin_ms = WebNowMs();
  m.last_yield_ms = m.origin_ms;
  m.start_cycles = CyclesOfMs(ms_of_day);
  m.has_sound = WebAttach(&m, m.key_name, sizeof m.key_name, m.origin_ms) != 0;
}

WebMachine::~WebMachine() = default;

uint64_t WebMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> WebMachine::TakeKey(size_t program_waiting) {
  Impl& m = *impl_;
  if (!m.keys.HasKey() && WebNowMs() - m.last_yield_ms > kMaxBusyMs) m.Sleep(0);
  m.TickPlayer();
  m.PresentIfDue();
  std::optional<std::string> key = m.keys.Take(program_waiting);
  if (key) ++m.keys_taken;
  return key;
}

void WebMachine::IdleToNextTick(uint64_t wake_cycles) {
  Impl& m = *impl_;
  m.TickPlayer();
  const uint64_t now = m.Now();
  m.Wait(std::min({NextClockTickCycles(now), wake_cycles, m.PlayerDeadline()}));
}

void WebMachine::IdleToMoment(uint64_t wake_cycles) {
  // A wait for a moment (a tune's next note, a pause, POWER HOUR's minute) wakes at each tick
  // on its way there: the browser's timers for longer waits fire late by more than the note
  // player's tick of 1.7 ms, within which a tune's wait must end. A wait for a key alone has
  // no such moment and sleeps until the key.
  if (wake_cycles != UINT64_MAX) {
    IdleToNextTick(wake_cycles);
    return;
  }
  impl_->TickPlayer();
  impl_->Wait(UINT64_MAX);
}

void WebMachine::Show(const ShownPicture& picture) {
  Impl& m = *impl_;
  if (m.pacing.IsNew(picture.version)) m.TakePicture(picture);
  m.PresentIfDue();
  // Nothing new to draw: the message is on the canvas already.
  if (!m.told.empty() && !m.pacing.Pending()) m.PassOnTold();
}

void WebMachine::Announce(const Announcement& announcement) {
  impl_->told.push_back(AnnouncementJson(announcement));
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
  if (m.pacing.Pending() && m.pacing.HavePicture()) m.Present();
  m.PassOnTold();
  WebEnded(status);
}

}  // namespace quafflin
