#pragma once
// Where the visible page lands in the window: fitted at 4:3 whatever the mode (the 350-line
// mode's pixels are 48:35 taller than wide, as on the monitor the program was made for),
// letterboxed and centred. The page is first enlarged by whole numbers with nearest-neighbour
// sampling, then scaled once, linearly, onto the destination; because the first step never
// leaves the picture smaller than its destination, the second only ever shrinks it a little
// and each output pixel blends at most two neighbouring page pixels, so edges stay sharp.

namespace quafflin {

struct PagePlacement {
  // Whole-number nearest-neighbour enlargement of the page, per axis, into the intermediate
  // picture of (page width * prescale_x) x (page height * prescale_y).
  int prescale_x = 1;
  int prescale_y = 1;
  // The destination rectangle in output pixels; empty when there is nothing to draw into.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PagePlacement&) const = default;
};

// `output_*` is the window's drawable size in real pixels (not points, on HiDPI screens);
// `page_*` the page in pixels (640x350 or 640x480). A positive `max_texture_side` caps the
// intermediate picture's sides at what the renderer can hold.
PagePlacement PlacePage(int output_width, int output_height, int page_width, int page_height,
                        int max_texture_side = 0);

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool Overlaps(const ScreenRect& o) const {
    return !Empty() && !o.Empty() && x < o.x + o.width && o.x < x + width && y < o.y + o.height &&
           o.y < y + height;
  }
  bool operator==(const ScreenRect&) const = default;
};

// A card the window shows beside the picture (the remote's joining card), in its two shapes
// for the output at hand: standing (a column, for a bar at the side) and lying (a row, for a
// bar above or below).
struct CardShapes {
  WindowSize standing;
  WindowSize lying;
};

struct ScreenLayout {
  PagePlacement page;
  ScreenRect card;      // empty when no card is shown
  bool lying = false;   // which of the card's shapes it is
  bool operator==(const ScreenLayout&) const = default;
};

// The part of each side a television may hide (overscan): the card keeps inside it.
int OverscanMargin(int side);

// The picture and the card together: the card inside the overscan margin and never over the
// picture. When a bar beside the full-size picture holds the card, the picture stays exactly
// where PlacePage puts it; otherwise the picture is made smaller and moved aside, in whichever
// of the card's shapes and sides leaves it largest. A card too large for the output at all is
// not shown. Without a card (`shown` false) this is PlacePage.
ScreenLayout PlaceWithCard(int output_width, int output_height, int page_width, int page_height,
                           const CardShapes& card, bool shown, int max_texture_side = 0);

// The window's size at the start: the largest whole multiple of 640x480 that fits the
// desktop's usable area (`usable_*`, 0 when unknown), so that the page is enlarged by whole
// numbers and stays sharp; 640x480 when nothing is known, and a 4:3 fit on a desktop smaller
// than that.
WindowSize DefaultWindowSize(int usable_width, int usable_height);

}  // namespace quafflin
