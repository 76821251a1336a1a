// POWER HOUR: sixty full glasses, one emptied a minute with "DRINK!" and a signal, for an
// hour; Escape during a minute's wait leaves at once.
#include <string>

#include "display/circle.h"
#include "display/clock.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/paint.h"
#include "display/polling.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/closing_tune.h"
#include "games/games.h"

namespace quafflin {
namespace {

constexpr int kBeerColour = 14;
constexpr long long kBeerValue = 13621;  // red 53, green 53, blue 0
constexpr int kRows = 6;
constexpr int kColumns = 10;
constexpr int kGlassPitch = 63;  // pixels from one glass's corner to the next
constexpr int kGridTop = 20;
constexpr float kMinuteSeconds = 60;
// The clock's readings start again from 0 at midnight; a day of them is this long.
constexpr float kSecondsPerDay = 86400;

// The empty glass in white, drawn in the rectangle (0,20)-(60,80) the images are taken from.
void DrawEmptyGlass() {
  DrawCircle(30, 70, 20, 15, 0, 360 * DEG, 0.5);  // the bottom
  DrawLine(0, 30, 10, 70, 15);                    // the sides
  DrawLine(50, 70, 60, 30, 15);
  DrawCircle(30, 30, 30, 15, 0, 360 * DEG, 1.0f / 3);  // the rim
}

// Beer up to a surface just below the rim. The surface is drawn in white so the fills stop
// at it, then again in beer colour so its outline merges into the beer while the rim's
// white line stays across it.
void FillGlassWithBeer() {
  DrawCircle(30, 40, 26, 15, 0, 360 * DEG, 1.0f / 3);
  PaintRegion(30, 36, kBeerColour, 15);  // the surface
  PaintRegion(30, 44, kBeerColour, 15);  // the surface below the rim's front edge
  PaintRegion(30, 50, kBeerColour, 15);  // the body
  PaintRegion(30, 70, kBeerColour, 15);  // the bottom
  DrawCircle(30, 40, 26, kBeerColour, 0, 360 * DEG, 1.0f / 3);
}

int GlassX(int column) { return kGlassPitch * column; }
int GlassY(int row) { return kGlassPitch * row + kGridTop; }

// Waits until a minute has passed since the call, reading and dropping keys; true when
// Escape ended it. A reading below the minute's first one means the clock passed midnight,
// so it counts a day on, and a minute begun just before midnight still lasts 60 seconds.
bool WaitOneMinute() {
  const float start = ClockSeconds();
  const float deadline = start + kMinuteSeconds;
  const auto since_start = [start](float reading) {
    if (reading < start) reading += kSecondsPerDay;
    return reading;
  };
  // Until the first tick whose reading reaches the deadline, only Escape can end the wait.
  const uint64_t today = ClockTicksNow();
  uint64_t ahead = 1;
  while (since_start(ClockReading((today + ahead) % kClockTicksPerDay)) < deadline) ++ahead;
  const ClockUnwatched unwatched(ahead);
  std::string key;
  for (;;) {
    key = ReadKey();
    const float now = since_start(ClockSeconds());
    if (now >= deadline || key == kEscapeKey) break;
  }
  return key == kEscapeKey;
}

void SignalDrink() {
  SetTextColour(15);
  LocateCursor(27, 35);
  PrintText("DRINK!", true);
  Tell(Drink{.players = {}, .everybody = true});
  // In the foreground even after a background tune (a race left with Escape leaves its
  // fanfare's mode in force): "DRINK!" stays up while the notes play.
  PlayMusicInForeground("DDC");
  LocateCursor(27, 35);
  PrintText("      ", true);
}

}  // namespace

void PowerHour() {
  // Both images live only for this call and go with it, whichever way it ends.
  BlockImage empty_glass;
  BlockImage full_glass;

  SetScreenMode(Mode640x480);
  SetPalette(kBeerColour, kBeerValue);
  ClearScreen();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);

  DrawEmptyGlass();
  empty_glass = GetBlock(0, 20, 60, 80);
  FillGlassWithBeer();
  full_glass = GetBlock(0, 20, 60, 80);
  // The first glass of the grid covers the drawing.
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      PutBlock(GlassX(column), GlassY(row), full_glass, PutReplace);
    }
  }

  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      Tell(Minute{row * kColumns + column + 1, static_cast<int>(kMinuteSeconds)});
      if (WaitOneMinute()) {
        ResetPalette();
        return;
      }
      SignalDrink();
      PutBlock(GlassX(column), GlassY(row), empty_glass, PutReplace);
    }
  }

  PlayClosingTune(ClosingTuneMode::kForeground);
  ResetPalette();
}

}  // namespace quafflin
