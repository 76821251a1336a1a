/*
 * Virtual time moves on through AdvanceTo, which runs the player's ticks on the way and then the
 * actions due on arrival. Idle picks how far to go: the earliest of the clock tick, the wake-up,
 * the first key and the first action. TakeKey then hands over a key whose cycle has come.
 */
#include "machine/sim_machine.h"

#include <algorithm>
#include <string>

namespace quafflin {

SimMachine::SimMachine(uint64_t start_cycles) : now_(start_cycles) {}

std::optional<std::string> SimMachine::TakeKey() {
  // Actions go first, so a key that one of them presses at this very cycle is found by the same
  // poll.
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
    auto action = std::move(actions_.begin()->second);
    // Out of the map before it runs, since the action may call At and put a new entry at the
    // front.
    actions_.erase(actions_.begin());
    action();
  }
}

void SimMachine::WakePlayer() {
  if (next_player_tick_ == UINT64_MAX) {
    // The first multiple of the tick strictly after now: at 2048 cycles a tick, 5000 gives 6144,
    // and so does 4096.
    next_player_tick_ = (now_ / kCyclesPerPlayerTick + 1) * kCyclesPerPlayerTick;
  }
}

void SimMachine::PlayerTick() {
  now_ = next_player_tick_;
  if (player_ == nullptr || !player_->Running()) {
    next_player_tick_ = UINT64_MAX;
    // Stopped by the program rather than run dry: the speaker falls silent all the same.
    if (speaker_hz_ != 0) {
      speaker_hz_ = 0;
      if (keep_speaker_log_) speaker_log_.push_back({now_, 0});
    }
    return;
  }
  player_->Tick();
  if (player_->EntriesStarted() != entries_seen_) {
    entries_seen_ = player_->EntriesStarted();
    if (trace_) {
      trace_(now_, "sound " + std::to_string(player_->SpeakerHz()) + " " +
                       std::to_string(uint64_t{player_->RemainingTicks()} * kCyclesPerPlayerTick));
    }
  }
  const uint32_t hz = player_->Running() ? player_->SpeakerHz() : 0;
  if (hz != speaker_hz_) {
    speaker_hz_ = hz;
    if (keep_speaker_log_) speaker_log_.push_back({now_, hz});
  }
  next_player_tick_ = player_->Running() ? now_ + kCyclesPerPlayerTick : UINT64_MAX;
}

void SimMachine::AdvanceTo(uint64_t cycle) {
  while (next_player_tick_ <= cycle) PlayerTick();
  now_ = std::max(now_, cycle);
  RunDueActions();
}

void SimMachine::Idle(uint64_t wake_cycles) {
  uint64_t target = NextClockTickCycles(now_);
  // A wake-up already past still moves time on by one cycle, so a polling loop cannot stand still.
  target = std::min(target, std::max(wake_cycles, now_ + 1));
  if (!keys_.empty()) target = std::min(target, std::max(keys_.begin()->first, now_ + 1));
  if (!actions_.empty()) target = std::min(target, std::max(actions_.begin()->first, now_ + 1));
  // With both ends before the target, the earlier one throws; a tie goes to the limit.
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

}  // namespace quafflin
