#pragma once
// The program's screens run in virtual time with their trace kept, cycle by cycle, and a
// hook that sees the pages at the moment of each event.

#include <gtest/gtest.h>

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

class ShellTest : public SimTest {
 protected:
  ShellTest() {
    machine.SetTraceSink([this](uint64_t cycle, std::string_view event) {
      events.push_back({cycle, std::string(event)});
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
};

// How many pixels of each colour a rectangle (both corners included) of a page holds.
inline std::map<int, int> ColourCensus(const Page& page, int x0, int y0, int x1, int y1) {
  std::map<int, int> out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) ++out[page.At(x, y)];
  }
  return out;
}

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
