/*
 * Decides whether an address that sends a joining code gets in, slows guessing both per address
 * and across all addresses, and tallies events by kind. TryJoin carries the main path: it prunes
 * stale address records, then tests the address's lock-out, the shared allowance of wrong codes,
 * the code itself and last the room for phones, and stops at the first that fails. Card and
 * Summary report what those calls left behind. Nothing here takes a lock, so calls on one guard
 * must not overlap.
 */
#include "remote/remote_guard.h"

#include <algorithm>
#include <cmath>

namespace quafflin {

const char* RemoteCountName(RemoteCount c) {
  switch (c) {
    case RemoteCount::kWrongCode: return "wrong code";
    case RemoteCount::kLockedOut: return "addresses locked out";
    case RemoteCount::kRefusedWhileLocked: return "joins while locked out";
    case RemoteCount::kRefusedWhileGuessing: return "joins held back while someone guessed";
    case RemoteCount::kCodeChanged: return "codes changed";
    case RemoteCount::kPhonesFull: return "phones over the limit";
    case RemoteCount::kConnectionsFull: return "connections over the limit";
    case RemoteCount::kAddressFull: return "connections over one address's share";
    case RemoteCount::kSocketsFull: return "sockets over one address's share";
    case RemoteCount::kNoRequest: return "sockets closed before their request was whole";
    case RemoteCount::kLetGo: return "connections at the code form let go for newer ones";
    case RemoteCount::kNotJoinedInTime: return "connections that did not join in time";
    case RemoteCount::kReplaced: return "connections replaced by their phone's return";
    case RemoteCount::kKeysDropped: return "keys over the rate";
    case RemoteCount::kKeyBeforeJoin: return "keys before joining";
    case RemoteCount::kTooLong: return "messages too long";
    case RemoteCount::kNotUtf8: return "messages not UTF-8";
    case RemoteCount::kMalformed: return "malformed messages";
    case RemoteCount::kUnknownKey: return "unknown keys";
    case RemoteCount::kForeignOrigin: return "foreign origins";
    case RemoteCount::kForeignHost: return "foreign hosts";
    case RemoteCount::kForeignAddress: return "addresses outside the local network";
    case RemoteCount::kStuckReader: return "phones that stopped reading";
    case RemoteCount::kUnknownToken: return "unknown session tokens";
    case RemoteCount::kBadCloseCode: return "closes with a code not allowed";
    case RemoteCount::kUnmasked: return "unmasked frames";
    case RemoteCount::kBadFrame: return "frames against the protocol";
    case RemoteCount::kBadRequest: return "malformed requests";
    // Listed instead of a default, so that a compiler that checks enum switches can point out a
    // new enumerator without a text.
    case RemoteCount::kCountOfCounts: break;
  }
  return "?";
}

RemoteGuard::RemoteGuard(std::string code, RemoteLimits limits, std::function<std::string()> new_code)
    : code_(std::move(code)), limits_(limits), new_code_(std::move(new_code)),
      wrong_left_(limits.wrong_codes_at_once) {}

double RemoteGuard::WrongCodesLeft(double now_s) {
  if (now_s > wrong_left_at_s_) {
    // The allowance refills in fractions and stops at its cap: with the default limits, 0 left at
    // 100 s becomes 2.5 at 125 s. A time earlier than the last one adds nothing.
    wrong_left_ = std::min<double>(limits_.wrong_codes_at_once,
                                   wrong_left_ + (now_s - wrong_left_at_s_) / limits_.wrong_code_every_s);
    wrong_left_at_s_ = now_s;
  }
  return wrong_left_;
}

void RemoteGuard::ChangeCode() {
  // Without a generator the code stays for good, and the count of wrong codes simply keeps rising.
  if (!new_code_) return;
  std::string next;
  // Draws until the code differs from the current one, so the generator must be able to give
  // another.
  do next = new_code_();
  while (next == code_);
  code_ = std::move(next);
  wrong_since_change_ = 0;
  ++card_changes_;
  Count(RemoteCount::kCodeChanged);
}

// Addresses that tried and went quiet are forgotten once there are many, so that a guest with
// thousands of addresses cannot fill the memory; a locked-out one is kept to the end of it.
void RemoteGuard::ForgetQuietAddresses(double now_s) {
  constexpr size_t kKeptAddresses = 1024;
  if (addresses_.size() < kKeptAddresses) return;
  for (auto i = addresses_.begin(); i != addresses_.end();) {
    // Both conditions are needed: the lock-out has ended, and the address has not tried for longer
    // than a lock-out lasts. A recent guesser thus keeps its count of wrong codes.
    const bool quiet = i->second.locked_until_s < now_s && now_s - i->second.last_s > limits_.lockout_s;
    i = quiet ? addresses_.erase(i) : std::next(i);
  }
}

RemoteGuard::JoinAnswer RemoteGuard::TryJoin(const std::string& address, std::string_view code,
                                             int phones_now, double now_s) {
  ForgetQuietAddresses(now_s);
  // Creates the record on a first try. The reference is taken only after the pruning, which could
  // have erased the record under it.
  Address& a = addresses_[address];
  a.last_s = now_s;
  if (a.locked_until_s > now_s) {
    Count(RemoteCount::kRefusedWhileLocked);
    return {Join::kLocked, 0, a.locked_until_s - now_s};
  }
  // A value of -1 means never locked out, so anything from 0 up here is an expired lock-out.
  // Without the reset the old count would still be at the limit, and one more wrong code would
  // lock the address again.
  if (a.locked_until_s >= 0) a = Address{0, -1, now_s};  // the lock-out is over: a fresh start
  // A code is compared only while the wrong codes from everywhere last (to within rounding
  // of the refill), so that many addresses together guess no faster than the limit.
  if (WrongCodesLeft(now_s) < 1 - 1e-9) {
    Count(RemoteCount::kRefusedWhileGuessing);
    // Each join held back pushes the end of the guessing state further out. The right code is held
    // back too, as it has not been compared yet.
    guessing_until_s_ = now_s + limits_.lockout_s;
    // The time until one whole wrong code is available again: with 0.25 left and 10 s for each,
    // 7.5 s.
    return {Join::kBusy, 0, (1 - wrong_left_) * limits_.wrong_code_every_s};
  }
  if (code != code_) {
    Count(RemoteCount::kWrongCode);
    wrong_left_ -= 1;
    // Spending the last whole wrong code already turns the guessing state on, before any join has
    // to be held back.
    if (wrong_left_ < 1 - 1e-9) guessing_until_s_ = now_s + limits_.lockout_s;
    if (++wrong_since_change_ >= limits_.wrong_codes_to_change) ChangeCode();
    // With the default of 5, the first four wrong codes answer with 4, 3, 2 and 1 tries left, and
    // the fifth locks the address.
    if (++a.wrong >= limits_.wrong_codes_to_lock) {
      a.locked_until_s = now_s + limits_.lockout_s;
      Count(RemoteCount::kLockedOut);
      return {Join::kLocked, 0, limits_.lockout_s};
    }
    return {Join::kWrong, limits_.wrong_codes_to_lock - a.wrong, 0};
  }
  // Tested only after the code matched, so a wrong code never reveals that the phones are full.
  if (phones_now >= limits_.max_phones) {
    Count(RemoteCount::kPhonesFull);
    return {Join::kFull, 0, 0};
  }
  // A welcome wipes the address's wrong codes. The reference `a` dangles from here on.
  addresses_.erase(address);
  return {Join::kWelcome, 0, 0};
}

RemoteCardState RemoteGuard::Card(double now_s) {
  const bool guessing = now_s < guessing_until_s_;
  // The guessing state ends by time alone, so its change is noticed, and the counter raised, only
  // when someone asks for the card.
  if (guessing != card_guessing_) {
    card_guessing_ = guessing;
    ++card_changes_;
  }
  return {code_, guessing, card_changes_, CountOf(RemoteCount::kCodeChanged)};
}

bool RemoteGuard::KeyRate::Admit(int per_second, int burst, double now_s) {
  if (!started_) {
    started_ = true;
    tokens_ = burst;
  } else if (now_s > last_s_) {
    // At 20 keys a second and a burst of 3, three keys pass at once and a fourth is dropped; 0.05
    // s later one more passes.
    tokens_ = std::min<double>(burst, tokens_ + (now_s - last_s_) * per_second);
  }
  // Never moves back, or an earlier time followed by a later one would refill the same stretch
  // twice.
  last_s_ = std::max(last_s_, now_s);
  // A key due exactly on the rate is in, to within rounding of the seconds.
  if (tokens_ < 1 - 1e-6) return false;
  tokens_ -= 1;
  return true;
}

std::string RemoteGuard::Summary() const {
  std::string out;
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] == 0) continue;
    if (!out.empty()) out += ", ";
    out += RemoteCountName(static_cast<RemoteCount>(i));
    out += ' ';
    out += std::to_string(counts_[i]);
  }
  return out.empty() ? "nothing refused" : out;
}

}  // namespace quafflin
