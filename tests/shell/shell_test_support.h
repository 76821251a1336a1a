#pragma once
// The program's screens run in virtual time with their trace kept, cycle by cycle, and a
// hook that sees the pages at the moment of each event.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/screen.h"
#include "display/display_state.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {

struct TracedEvent {
  uint64_t cycle = 0;
  std::string text;
  double Seconds() const { return static_cast<double>(cycle - kNoonCycles) / kTimerHz; }
  uint64_t Ticks() const { return (cycle - kNoonCycles) / kCyclesPerClockTick; }
};

inline uint64_t CyclesAt(double seconds) {
  return kNoonCycles + static_cast<uint64_t>(seconds * kTimerHz);
}

// How many pixels of each colour a rectangle (both corners included, clipped to the page) of a
// page holds.
inline std::map<int, int> ColourCensus(const Page& page, int x0, int y0, int x1, int y1) {
  std::map<int, int> out;
  for (int y = std::max(y0, 0); y <= std::min(y1, page.height - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, page.width - 1); ++x) ++out[page.At(x, y)];
  }
  return out;
}

class ShellTest : public SimTest {
 protected:
  ShellTest() {
    machine.SetTraceSink([this](uint64_t cycle, std::string_view event) {
      events.push_back({cycle, std::string(event)});
      if (event.starts_with("card ")) ExpectFaceInSuitColour(events.back().text);
      if (on_event) on_event(events.back());
    });
  }

  void PressAt(double seconds, const std::string& key) { machine.PressKeyAt(CyclesAt(seconds), key); }

  // The events whose text starts with `prefix`, in order.
  std::vector<TracedEvent> Events(std::string_view prefix) const {
    std::vector<TracedEvent> out;
    for (const auto& e : events) {
      if (std::string_view(e.text).starts_with(prefix)) out.push_back(e);
    }
    return out;
  }
  size_t Count(std::string_view prefix) const { return Events(prefix).size(); }
  // The first event with exactly this text; fails the test when there is none.
  TracedEvent First(std::string_view text) const {
    for (const auto& e : events) {
      if (e.text == text) return e;
    }
    ADD_FAILURE() << "no event " << text;
    return {};
  }
  std::string TraceText() const {
    std::string out;
    for (const auto& e : events) out += std::to_string(e.Seconds()) + " " + e.text + "\n";
    return out;
  }

  std::vector<TracedEvent> events;
  std::function<void(const TracedEvent&)> on_event;

 private:
  // Every card face, in whichever game or piece draws it, is checked the moment it is traced
  // ("card X Y CARD", the face just painted at corner X, Y of the active page): its upper
  // label holds only the face's grey and the suit's ink, some of it, and its emblem is filled
  // with that ink and holds none of the other suits' colour. The colours are stated here, not
  // taken from the code: diamonds and hearts red (4), clubs and spades black (0).
  void ExpectFaceInSuitColour(const std::string& event) {
    int x = 0, y = 0, card = 0;
    if (std::sscanf(event.c_str(), "card %d %d %d", &x, &y, &card) != 3 || card < 1 || card > 52) {
      ADD_FAILURE() << "a card event that names no card: " << event;
      return;
    }
    const int suit = (card - 1) % 4;
    const int ink = suit <= 1 ? 4 : 0, other = suit <= 1 ? 0 : 4;
    const Page& page = sys.screen.pages[sys.screen.active_page];
    // A face mostly off the page (a test's clipped card) shows too little to judge.
    if (x < 0 || y < 0 || x + 70 >= page.width || y + 120 >= page.height) return;
    std::map<int, int> label = ColourCensus(page, x + 5, y + 5, x + 20, y + 18);
    const int label_ink = label[ink];
    label.erase(ink);
    label.erase(7);
    EXPECT_GT(label_ink, 0) << event << ": no label in the suit's colour " << ink;
    EXPECT_TRUE(label.empty()) << event << ": the label holds colour " << label.begin()->first
                               << " besides the grey face and the suit's colour " << ink;
    std::map<int, int> emblem = ColourCensus(page, x + 20, y + 34, x + 50, y + 85);
    EXPECT_GT(emblem[ink], 300) << event << ": the emblem is not filled with the suit's colour " << ink;
    EXPECT_EQ(emblem[other], 0) << event << ": the emblem holds the other suits' colour " << other;
  }
};

struct Box {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The pixels of `colour` that lie in none of `boxes`, as "x,y" texts (at most a few).
inline std::vector<std::string> StrayPixels(const Page& page, int colour, std::vector<Box> boxes) {
  std::vector<std::string> out;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) != colour) continue;
      bool inside = false;
      for (const Box& b : boxes) inside = inside || b.Holds(x, y);
      if (!inside && out.size() < 5) out.push_back(std::to_string(x) + "," + std::to_string(y));
    }
  }
  return out;
}

inline const Page& VisiblePage() {
  const auto& d = Display().screen;
  return d.pages[d.visible_page];
}

}  // namespace quafflin
