#include "shell/main_menu.h"

#include <array>
#include <string>

#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/games.h"
#include "games/selection_marker.h"
#include "shell/closing_screen.h"

namespace quafflin {
namespace {

struct MenuItem {
  const char* text;
  void (*game)();  // none for "EXIT"
};

constexpr int kExitItem = 8;
constexpr std::array<MenuItem, kExitItem> kItems = {{
    {"THIRTEEN BEERS", ThirteenBeers},
    {"SCREW THE DEALER", ScrewTheDealer},
    {"HORSE RACES", HorseRaces},
    {"POWER HOUR", PowerHour},
    {"DRINKING SEVEN", DrinkingSeven},
    {"LINKS", Links},
    {"WAR", War},
    {"EXIT", nullptr},
}};

// Item n stands on text row n + 5; its marker sits in the column before its text.
constexpr int kRowOffset = 5;
constexpr int kMarkerColumn = 19;
constexpr int kTextColumn = 20;

void DrawMenu() {
  // Straight onto the visible page: a game may have left another mode or page 1 shown.
  SetScreenMode(Mode640x350, 0, 0);
  ClearScreen();
  LocateCursor(4, kMarkerColumn);
  PrintText("TODAY'S SPECIALS", true);
  Tell(MenuShown{});
  PlaceSelectionMarker({1 + kRowOffset, kMarkerColumn});
  PrintText(kItems[0].text, true);
  Tell(MenuMarked{1, kItems[0].text});
  for (int item = 2; item <= kExitItem; ++item) {
    LocateCursor(item + kRowOffset, kTextColumn);
    PrintText(kItems[item - 1].text, true);
  }
  DrawBox(135, 30, 460, 320, 15);
  // The cocktail glass: the bowl filled magenta, then stem and foot light grey. Its first
  // strokes come before any colour command and so take the frame's white.
  DrawCommands("BM340,260 R60 H20 U120 E40 L100 F40 R20 L20 BE1 P5,15 BG1 C15 D120 G20");
  DrawCommands("BR5 BU1 P7,15");
}

// Erases the marker, steps the selection by `step` with wrap-around, shows the marker on
// its new row and beeps.
void MoveMarker(int& selection, int step) {
  const int before = selection;
  selection = StepWrapping(selection, step, 1, kExitItem);
  MoveSelectionMarker({before + kRowOffset, kMarkerColumn}, {selection + kRowOffset, kMarkerColumn});
  Tell(MenuMarked{selection, kItems[selection - 1].text});
}

}  // namespace

void MainMenu() {
  for (;;) {
    DrawMenu();
    int selection = 1;
    // Every key other than the arrows and Enter is read and ignored, without a sound.
    for (;;) {
      const std::string key = WaitForKey();
      if (key == kUpKey) MoveMarker(selection, -1);
      if (key == kDownKey) MoveMarker(selection, +1);
      if (key == kEnterKey) break;
    }
    if (selection == kExitItem) ClosingScreen();
    Tell(GameBegun{kItems[selection - 1].text});
    kItems[selection - 1].game();
    Tell(GameLeft{kItems[selection - 1].text});
  }
}

}  // namespace quafflin
