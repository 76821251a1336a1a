#pragma once
// Reading a game's trace in the whole-game tests: the cards it dealt and its own events between
// two marks, and the keys that leave the menu drawn again after the game by "EXIT".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/keyboard.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {

inline const std::string kEnterKeyEvent = "key \"\\x0D\"";

// The cards of the trace's "deal N" events, in order.
template <class Event>
std::vector<int> DealtCards(const std::vector<Event>& events) {
  std::vector<int> out;
  for (const auto& e : events) {
    if (e.text.starts_with("deal ")) out.push_back(std::stoi(e.text.substr(5)));
  }
  return out;
}

// The event texts after the first one that is `from` up to the first `until` after it, without
// the speaker's own lines and the keys.
template <class Event>
std::vector<std::string> TextsBetween(const std::vector<Event>& events, std::string_view from,
                                      std::string_view until) {
  std::vector<std::string> out;
  bool on = false;
  for (const auto& e : events) {
    if (!on) {
      on = e.text == from;
    } else if (e.text == until) {
      break;
    } else if (!e.text.starts_with("sound ") && !e.text.starts_with("key ")) {
      out.push_back(e.text);
    }
  }
  return out;
}

// The notes the speaker sounds from `tune_cycle` up to the first key read after
// `menu_back_cycle`: the closing tune, up to the key that leaves the menu drawn again.
template <class Event>
std::vector<SpeakerChange> TuneNotes(const std::vector<SpeakerChange>& speaker, const std::vector<Event>& events,
                                     uint64_t tune_cycle, uint64_t menu_back_cycle) {
  uint64_t menu_key = UINT64_MAX;
  for (const auto& e : events) {
    if (e.text.starts_with("key ") && e.cycle > menu_back_cycle) menu_key = std::min(menu_key, e.cycle);
  }
  std::vector<SpeakerChange> notes;
  for (const SpeakerChange& c : speaker) {
    if (c.cycle >= tune_cycle && c.cycle < menu_key && c.hz != 0) notes.push_back(c);
  }
  return notes;
}

// The closing tune's melody: A, three Bs, A, F, E. Call it in ASSERT_NO_FATAL_FAILURE.
inline void ExpectClosingTuneMelody(const std::vector<SpeakerChange>& notes) {
  ASSERT_EQ(notes.size(), 7u) << "A, three Bs, A, F, E";
  EXPECT_EQ(notes[1].hz, notes[2].hz);
  EXPECT_EQ(notes[2].hz, notes[3].hz);
  EXPECT_EQ(notes[0].hz, notes[4].hz);
  EXPECT_GT(notes[1].hz, notes[0].hz);
  EXPECT_GT(notes[4].hz, notes[5].hz);
  EXPECT_GT(notes[5].hz, notes[6].hz);
}

// The menu drawn again at `menu_cycle`, on item 1: up marks "EXIT" 0.4 s later, Enter takes it
// at 0.8 s and a space ends the closing screen at 1.2 s.
inline void LeaveMenuByExit(SimMachine& machine, uint64_t menu_cycle) {
  const uint64_t tenth = kTimerHz / 10;
  machine.PressKeyAt(menu_cycle + 4 * tenth, ExtendedKey(kScanUp));
  machine.PressKeyAt(menu_cycle + 8 * tenth, "\r");
  machine.PressKeyAt(menu_cycle + 12 * tenth, " ");
}

}  // namespace quafflin
