#include "shell/title_sequence.h"

#include <array>
#include <string>

#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "shell/title_letters.h"

namespace quafflin {
namespace {

constexpr const char* kMakersLine = "KELVARTH GAMES PRESENTS...";
constexpr const char* kSubtitle = "THE COMPUTERIZED DRINKING GAMES";
constexpr const char* kPrompt = "PRESS ANY KEY TO PLAY...";
constexpr const char* kCredit = "PROGRAMMED BY KELVARTH GAMES";

// One note per pass of the title loop, picked by the tune counter 1..15.
constexpr std::array<const char*, 15> kTitleTune = {"B", "B", "A", "F", "G", "C", "D", "E",
                                                    "F", "B", "C", "A", "B", "A", "B"};

// Built on the hidden page 1, shown once, then captured as the sprite.
void DrawJoystick() {
  // The base in oblique view; colour 30 draws as 15, so the three dark grey fills stop at it.
  DrawCommands("BM0,220 C30 U80 E20 D80 G20 R80 E20 L80 U80 R80 D80 BH2 P8,15 BG4 P8,15 BL80 P8,15");
  DrawCircle(60, 160, 16, 15);
  PaintRegion(60, 160, 0, 15);  // the socket
  FillBox(54, 160, 66, 80, 0);  // the stick
  DrawCommands("BM54,150 C15 U46 BR12 D46");
  DrawCircle(60, 92, 16, 15);
  PaintRegion(60, 92, 4, 15);  // the knob
  DrawCircle(82, 182, 10, 15);
  PaintRegion(82, 182, 4, 15);  // the button
}

void SlideJoystickIn(BlockImage& sprite) {
  DrawJoystick();
  CopyPage(1, 0);
  sprite = GetBlock(0, 64, 100, 220);
  for (int x = 10; x <= 270; x += 10) {
    Delay(0.1);
    PutBlock(x, 64, sprite, PutReplace);
    FillBox(x - 10, 64, x - 1, 220, 0);  // the strip the sprite has just left
    CopyPage(1, 0);
  }
}

void ShowMakersLine() {
  // Page 0 is now drawn on too; the pages stay as they are, so the last frame stays in view.
  SetScreenMode(Mode640x350, 0, 0);
  // The same line three times in place, brightening from dark grey through light grey to white.
  SetTextColour(8);
  LocateCursor(18, 30);
  PrintText(kMakersLine, true);
  Delay(0.5);
  SetTextColour(7);
  LocateCursor(18, 30);
  PrintText(kMakersLine, true);
  Delay(0.5);
  SetTextColour(15);
  LocateCursor(18, 30);
  PrintText(kMakersLine, true);
  PlayMusic("ABBCD");
  ClearScreen();
}

void DrawBeerBottle() {
  DrawCommands("BM210,280 C15 R60 BM200,270 U107 BR80 D107 BM225,145 U30 BR30 D30");
  DrawCircle(212, 270, 12, 15, 180 * DEG, 270 * DEG);  // lower left corner
  DrawCircle(268, 270, 12, 15, 270 * DEG, 0);          // lower right corner
  DrawCircle(210, 163, 10, 15, 90 * DEG, 180 * DEG);   // left shoulder
  DrawCircle(270, 163, 10, 15, 0, 90 * DEG);           // right shoulder
  DrawCircle(210, 145, 15, 15, 270 * DEG, 0);          // left shoulder to neck
  DrawCircle(270, 145, 15, 15, 180 * DEG, 270 * DEG);  // right shoulder to neck
  DrawCircle(230, 115, 5, 15, 90 * DEG, 180 * DEG);    // left lip
  DrawCircle(250, 115, 5, 15, 0, 90 * DEG);            // right lip
  DrawLine(230, 110, 250, 110, 15);                    // the mouth
  PaintRegion(220, 160, 6, 15);
  DrawLine(200, 260, 280, 260, 15);  // the label
  DrawLine(200, 180, 280, 180, 15);
  PaintRegion(201, 181, 3, 15);
  DrawLine(225, 115, 255, 115, 15);  // the cap
  PaintRegion(235, 114, 8, 15);
  DrawLine(200, 190, 270, 260, 15);  // the first band across the label
  DrawLine(210, 180, 280, 250, 15);
  PaintRegion(201, 181, 4, 15);
  DrawLine(270, 180, 200, 250, 15);  // the second band, cut in two by the first
  DrawLine(280, 190, 210, 260, 15);
  PaintRegion(279, 181, 4, 15);
  PaintRegion(201, 259, 4, 15);
}

void DrawDeck() {
  DrawCommands("BM350,140 C15 R70 D120 L70 U120 BG1 C8 D120 R70 BG1 C15 L70 U120");
  // The edges of the stacked cards, one pixel down and to the left each, grey and white.
  for (int i = 0; i < 2; ++i) {
    DrawCommands("BG1 C8 D120 R70 BG1 C15 L70 U120 BG1 C8 D120 R70 BG1 C15 L70 U120");
  }
  DrawCommands("E10 D120 G10 R70 E10 BH1 P1,15");
  // The card back: eight framed squares, each with a dot in the middle.
  for (const char* corner : {"BM360,145", "BM390,145", "BM360,175", "BM390,175", "BM360,205",
                             "BM390,205", "BM360,235", "BM390,235"}) {
    DrawCommands(std::string(corner) + " C15 R20 D20 L20 U20 BF5 R10 D10 L10 U10 BF5 R1");
  }
}

// One note ahead of what is heard: each foreground note returns as the one before it ends.
void PlayTitleTuneUntilKey() {
  int tune_counter = 0;
  for (;;) {
    ++tune_counter;
    if (tune_counter == 16) tune_counter = 1;
    PlayMusic(kTitleTune[tune_counter - 1]);
    if (!ReadKey().empty()) return;
  }
}

}  // namespace

void DrawTitleScreen() {
  DrawTitleLetters();
  LocateCursor(7, 25);
  PrintText(kSubtitle, true);
  LocateCursor(22, 28);
  PrintText(kPrompt, true);
  LocateCursor(23, 26);
  PrintText(kCredit, true);
  DrawBeerBottle();
  DrawDeck();
}

void TitleSequence(BlockImage& joystick_sprite) {
  SlideJoystickIn(joystick_sprite);
  ShowMakersLine();
  DrawTitleScreen();
  PlayTitleTuneUntilKey();
}

}  // namespace quafflin
