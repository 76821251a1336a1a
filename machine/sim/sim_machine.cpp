/*
 * Runs the machine on virtual time, which moves only in AdvanceTo. Keys and actions wait in order
 * of their cycle; IdleTo shortens a wait to the first of them, and AdvanceTo brings the sound up
 * to that moment before running due actions. A run ends by an exception from IdleTo.
 */
#include "machine/sim/sim_machine.h"

#include <algorithm>
#include <string>

namespace quafflin {

SimMachine::SimMachine(uint64_t start_cycles) : now_(start_cycles) {}

// Scripted keys are all real presses: none is a repeat.
std::optional<std::string> SimMachine::TakeKey(size_t /*program_waiting*/) {
  RunDueActions();
  auto it = keys_.begin();
  if (it == keys_.end() || it->first > now_) return std::nullopt;
  std::string key = std::move(it->second);
  keys_.erase(it);
  return key;
}

void SimMachine::PressKeyAt(uint64_t cycle, std::string key_text) {
  keys_.emplace(cycle, std::move(key_text));
}

void SimMachine::At(uint64_t cycle, std::function<void()> action) {
  actions_.emplace(cycle, std::move(action));
}

void SimMachine::RunDueActions() {
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    // Taken out of the queue before it runs, since an action may add others through At; those
    // already due run in this same loop.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
}

void SimMachine::WakePlayer() { player_.Wake(now_); }

void SimMachine::AdvanceTo(uint64_t cycle) {
  player_.AdvanceTo(
      cycle,
      [this](uint64_t at, uint32_t hz) {
        if (keep_speaker_log_) speaker_log_.push_back({at, hz});
      },
      [this](uint64_t at, uint32_t hz, uint64_t cycles) {
        if (trace_) trace_(at, "sound " + std::to_string(hz) + " " + std::to_string(cycles));
      });
  now_ = std::max(now_, cycle);
  RunDueActions();
}

void SimMachine::IdleToNextTick(uint64_t wake_cycles) {
  // A wake time already past still moves time on: at cycle 100, a wake at 90 gives 101.
  IdleTo(std::min(NextClockTickCycles(now_), std::max(wake_cycles, now_ + 1)));
}

void SimMachine::IdleToMoment(uint64_t wake_cycles) {
  if (!sleep_through_ticks_) {
    IdleToNextTick(wake_cycles);
    return;
  }
  IdleTo(std::max(wake_cycles, now_ + 1));
}

void SimMachine::IdleTo(uint64_t target) {
  // A due key not yet taken shortens the wait to one cycle, not to none.
  if (!keys_.empty()) target = std::min(target, std::max(keys_.begin()->first, now_ + 1));
  if (!actions_.empty()) target = std::min(target, std::max(actions_.begin()->first, now_ + 1));
  // The limit wins a tie with the stop. With limit 500, stop 800 and target 900, time ends at 500;
  // a target of exactly 500 passes.
  if (target > limit_cycle_ && limit_cycle_ <= stop_cycle_) {
    AdvanceTo(limit_cycle_);
    throw SimTimeLimitExceeded("virtual time passed its limit at cycle " + std::to_string(now_) +
                               ": a wait that never ends?");
  }
  if (target > stop_cycle_) {
    AdvanceTo(stop_cycle_);
    throw SimTimeUp{stop_is_limit_};
  }
  AdvanceTo(target);
}

void SimMachine::Trace(std::string_view event) {
  if (trace_) trace_(now_, event);
}

void SimMachine::Announce(const Announcement& announcement) {
  if (trace_ && trace_announcements_) trace_(now_, "tell " + AnnouncementJson(announcement));
}

}  // namespace quafflin
