#include "machine/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "machine/latency_render.h"
#include "machine/machine_clock.h"
#include "machine/note_player_clock.h"
#include "machine/page_pixels.h"
#include "machine/placement.h"
#include "machine/present_pacing.h"
#include "machine/speaker_change.h"
#include "machine/speaker_timeline.h"
#include "machine/synth.h"
#include "machine/web_keys.h"
#include "machine/gamepad_keys.h"
#include "machine/key_input.h"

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

// The speaker rested after a while of silence: the page lets its audio rest too (no work at
// all for the browser), and wakes it for the next note.
EM_JS(void, WebSoundRest, (), { QuafflinPage.soundRest(); });
EM_JS(void, WebSoundWake, (), { QuafflinPage.soundWake(); });

// Waits `ms` milliseconds, or less when the page wakes the program (a key, a resize); the
// browser runs its handlers meanwhile.
EM_ASYNC_JS(void, WebSleep, (double ms), {
  await new Promise((resolve) => {
    const timer = setTimeout(() => { QuafflinPage.wake = null; resolve(); }, ms);
    QuafflinPage.wake = () => { clearTimeout(timer); QuafflinPage.wake = null; resolve(); };
  });
});

EM_JS(int, WebCanvasWidth, (), { return QuafflinPage.canvasWidth(); });
EM_JS(int, WebCanvasHeight, (), { return QuafflinPage.canvasHeight(); });

// The picture, already enlarged to the canvas's pixels: the rows in `spans` (pairs of first
// row and count) are put in place; `whole` clears the canvas around it first.
EM_JS(void, WebPresent, (const uint32_t* rgba, int page_width, int page_height, int x, int y,
                         int dest_width, int dest_height, int whole, const int* spans,
                         int span_count), {
  QuafflinPage.present(Module, rgba, page_width, page_height, x, y, dest_width, dest_height,
                       whole, spans, span_count);
});

EM_JS(void, WebFatal, (const char* message), { QuafflinPage.fatal(UTF8ToString(message)); });
EM_JS(void, WebEnded, (int status), { QuafflinPage.ended(status); });

namespace quafflin {
namespace {

constexpr int kRefreshHz = 60;
// A program busy for longer than this without waiting still lets the browser draw and take
// key presses.
constexpr double kMaxBusyMs = 50;

uint64_t CyclesOfMs(double ms) {
  if (!(ms > 0)) return 0;
  return CyclesOfUnits(static_cast<uint64_t>(ms * 1000), 1000000);
}

// The sound is rendered this far behind the clock, so that every change in a piece is known
// when the piece is rendered, even when the browser asks for two pieces at once; and it is
// placed again when it runs ahead of the clock or falls further than kResyncCycles behind
// (a stalled page, or the audio's clock drifting from the browser's).
constexpr uint64_t kSoundLagCycles = kTimerHz / 20;
constexpr uint64_t kResyncCycles = kTimerHz / 5;
// Changes kept for the sound at most, far more than pile up while the page is stalled.
constexpr size_t kMaxTimeline = 1 << 16;

}  // namespace

struct WebMachine::Impl {
  double origin_ms = 0;
  uint64_t start_cycles = 0;
  double last_yield_ms = 0;

  char key_name[32] = {};  // the page writes a key's name here before handing it over
  KeyInput keys;  // the keyboard's and the gamepads'
  GamepadKeys pads{keys};

  // The picture as last shown by the program, and its colours in the canvas's byte order
  // (R, G, B, A).
  PresentPacing pacing;
  std::vector<uint8_t> picture;
  std::array<uint32_t, 16> colours{};
  int picture_w = 0, picture_h = 0;
  // The picture enlarged to the canvas's pixels, as the page was last given it; only the rows
  // that change are handed over again.
  PageScaler scaler;
  std::vector<uint32_t> canvas;
  int canvas_w = 0, canvas_h = 0;
  PagePlacement placed;
  int scaler_page_w = -1, scaler_page_h = -1;
  bool canvas_stale = true;  // the page's canvas was cleared or resized

  NotePlayerClock player;
  bool player_news = false;  // an entry started or the player stopped since the last look

  // Sound: the speaker's changes since the last piece the page played, rendered a piece at a
  // time behind the clock by the band-limited synthesis.
  bool has_sound = false;
  bool sound_awake = false;
  bool muted = false;
  std::deque<SpeakerChange> timeline;
  std::unique_ptr<LatencyRender> render;  // while the sound is awake
  QuietWatch quiet;
  std::vector<FrameChange> changes;
  std::vector<int16_t> samples;
  std::vector<float> out;

  uint64_t Now() const { return start_cycles + CyclesOfMs(WebNowMs() - origin_ms); }

  void Sleep(double ms) {
    WebSleep(std::max(0.0, ms));
    last_yield_ms = WebNowMs();
  }

  void Present() {
    pacing.Presented(Now(), kTimerHz / kRefreshHz);
    const int width = WebCanvasWidth(), height = WebCanvasHeight();
    const PagePlacement p = PlacePage(width, height, picture_w, picture_h);
    const bool whole = canvas_stale || width != canvas_w || height != canvas_h || !(p == placed) ||
                       picture_w != scaler_page_w || picture_h != scaler_page_h;
    if (whole) {
      canvas_stale = false;
      canvas_w = width;
      canvas_h = height;
      placed = p;
      scaler_page_w = picture_w;
      scaler_page_h = picture_h;
      scaler.Place(picture_w, picture_h, p);
      scaler.Forget();
      canvas.assign(static_cast<size_t>(std::max(p.width, 0)) * std::max(p.height, 0), 0);
    }
    if (picture_w == 0 || p.width <= 0 || p.height <= 0) {
      if (whole) WebPresent(nullptr, picture_w, picture_h, p.x, p.y, p.width, p.height, 1, nullptr, 0);
      return;
    }
    const std::vector<RowSpan>& spans = scaler.Draw(picture.data(), colours, canvas.data(),
                                                    static_cast<size_t>(p.width) * sizeof(uint32_t));
    if (!whole && spans.empty()) return;
    static_assert(sizeof(RowSpan) == 2 * sizeof(int));
    WebPresent(canvas.data(), picture_w, picture_h, p.x, p.y, p.width, p.height, whole ? 1 : 0,
               reinterpret_cast<const int*>(spans.data()), static_cast<int>(spans.size()));
  }

  void PresentIfDue() {
    if (pacing.Pending() && pacing.Due(Now())) Present();
  }

  void TakePicture(const ShownPicture& shown) {
    pacing.Took(shown.version);
    if (shown.pixels && shown.width > 0 && shown.height > 0) {
      // The palette's 0xRRGGBB as the canvas's bytes R, G, B and A read little-endian.
      for (int i = 0; i < 16; ++i) {
        const uint32_t c = shown.rgb[i];
        colours[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
      picture_w = shown.width;
      picture_h = shown.height;
      picture.assign(shown.pixels, shown.pixels + static_cast<size_t>(picture_w) * picture_h);
    } else {
      picture.clear();
      picture_w = picture_h = 0;  // text mode: nothing but black
    }
  }

  // The player keeps time by the clock, whoever looks first (a wait of the program, the page
  // asking for sound); the speaker's changes go to the sound while it is awake.
  void TickPlayer() {
    const bool was_ticking = player.Ticking();
    player.AdvanceTo(
        Now(),
        [this](uint64_t at, uint32_t hz) {
          if (sound_awake) AddSpeakerChange(timeline, {at, hz}, kMaxTimeline);
        },
        [this](uint64_t, uint32_t, uint64_t) { player_news = true; });
    if (was_ticking && !player.Ticking()) player_news = true;
  }

  // The next `frames` of sound, ending a little behind the clock's present, or null when the
  // speaker has been silent long enough for the page's audio to rest.
  const float* RenderSound(int frames) {
    TickPlayer();
    // A piece asked for while the page's audio goes to rest is silence.
    if (!sound_awake) return nullptr;
    const uint64_t now = Now();
    if (!render) {
      render = std::make_unique<LatencyRender>();
      render->Synth().SetMuted(muted);
    }
    const uint64_t piece_cycles = uint64_t(frames) * kTimerHz / kSampleRate;
    // The browser asks for its pieces in bursts: in silence too the sound runs on unless far off.
    render->SetTiming(piece_cycles + kSoundLagCycles, kResyncCycles, kResyncCycles);
    changes.resize(timeline.size());
    changes.resize(render->Take(now, timeline, frames, changes.data(), changes.size()));
    samples.resize(frames);
    out.resize(frames);
    render->Render(changes, samples.data(), frames);
    bool quiet_piece = true;
    for (int i = 0; i < frames; ++i) {
      out[i] = samples[i] / 32768.0f;
      quiet_piece = quiet_piece && samples[i] == 0;
    }
    if (!quiet_piece || render->Synth().Sounding() || !timeline.empty() || player.Ticking()) {
      quiet.QuietFrom(now);
    } else if (quiet.RestDueBy(now)) {
      sound_awake = false;
      render.reset();
      WebSoundRest();
      return nullptr;
    }
    return out.data();
  }

  void WakeSound(uint64_t now) {
    if (!has_sound || sound_awake) return;
    sound_awake = true;
    quiet.QuietFrom(now);
    timeline.clear();
    if (player.SpeakerHz() != 0) timeline.push_back({now, player.SpeakerHz()});
    WebSoundWake();
  }

  // Ends the program's wait when the player has taken a new entry or run dry.
  bool PlayerNews() {
    const bool news = player_news;
    player_news = false;
    return news;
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

// The page's audio wants its next `frames` samples (mono, at kSampleRate): returns them, or
// null when the speaker rests.
extern "C" EMSCRIPTEN_KEEPALIVE const float* quafflin_web_sound(WebMachine::Impl* m, int frames) {
  if (frames <= 0 || frames > 65536) return nullptr;
  const float* samples = m->RenderSound(frames);
  if (m->PlayerNews()) {
    EM_ASM({ if (QuafflinPage.wake) QuafflinPage.wake(); });
  }
  return samples;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_mute(WebMachine::Impl* m, int muted) {
  m->muted = muted != 0;
  if (m->render) m->render->Synth().SetMuted(m->muted);
}

// The canvas changed size: draw the picture again at once.
extern "C" EMSCRIPTEN_KEEPALIVE void quafflin_web_resized(WebMachine::Impl* m) {
  m->canvas_stale = true;  // the page has cleared it
  if (m->pacing.HavePicture()) m->Present();
}

namespace quafflin {

WebMachine::WebMachine() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  const double ms_of_day = WebLocalMsOfDay();
  m.origin_ms = WebNowMs();
  m.last_yield_ms = m.origin_ms;
  m.start_cycles = CyclesOfMs(ms_of_day);
  m.has_sound = WebAttach(&m, m.key_name, sizeof m.key_name) != 0;
  m.sound_awake = m.has_sound;
  m.quiet.QuietFrom(m.start_cycles);
}

WebMachine::~WebMachine() = default;

uint64_t WebMachine::NowCycles() { return impl_->Now(); }

std::optional<std::string> WebMachine::TakeKey(size_t program_waiting) {
  Impl& m = *impl_;
  if (!m.keys.HasKey() && WebNowMs() - m.last_yield_ms > kMaxBusyMs) m.Sleep(0);
  m.TickPlayer();
  m.PresentIfDue();
  return m.keys.Take(program_waiting);
}

void WebMachine::IdleToNextTick(uint64_t wake_cycles) {
  Impl& m = *impl_;
  m.TickPlayer();
  uint64_t now = m.Now();
  const uint64_t until = std::min({NextClockTickCycles(now), wake_cycles, m.PlayerDeadline()});
  while (!m.keys.HasKey() && now < until) {
    m.PresentIfDue();
    const uint64_t deadline = m.pacing.Deadline(until);
    // Whole milliseconds, rounded up, so the wait does not end just short of its moment.
    m.Sleep(deadline > now ? std::ceil(static_cast<double>(deadline - now) * 1000 / kTimerHz) : 0);
    now = m.Now();
    m.TickPlayer();
  }
  m.PresentIfDue();
}

void WebMachine::Show(const ShownPicture& picture) {
  Impl& m = *impl_;
  if (m.pacing.IsNew(picture.version)) m.TakePicture(picture);
  m.PresentIfDue();
}

void WebMachine::AttachPlayer(NotePlayer* player) { impl_->player.Attach(player); }

void WebMachine::WakePlayer() {
  Impl& m = *impl_;
  // Brought up to now first: a player that ran dry since it was last looked at must not
  // take the new entry at the old one's end.
  m.TickPlayer();
  if (m.player.Ticking()) return;
  const uint64_t now = m.Now();
  m.WakeSound(now);
  m.player.Wake(now);
}

// One thread, so nothing to exclude: the program's change to the queue sees the player as it
// stands now.
void WebMachine::LockAudio() { impl_->TickPlayer(); }

void WebMachine::ReportFatal(std::string_view message) {
  const std::string text(message);
  WebFatal(text.c_str());
}

void WebMachine::Ended(int status) {
  Impl& m = *impl_;
  if (m.pacing.Pending() && m.pacing.HavePicture()) m.Present();
  WebEnded(status);
}

}  // namespace quafflin
