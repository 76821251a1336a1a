/*
 * Judges each join by address, code and number of phones, and keeps the tallies that Summary puts
 * into words. An address has an entry in addresses_ from its first attempt until it is welcomed,
 * holding its wrong codes and its lock-out. Times are seconds passed in by the caller and must
 * come from one clock that does not run backwards. Nothing here locks, so callers on several
 * threads must take turns.
 */
#include "remote/remote_guard.h"

#include <cmath>

namespace quafflin {

const char* RemoteCountName(RemoteCount c) {
  switch (c) {
    case RemoteCount::kWrongCode: return "wrong code";
    case RemoteCount::kLockedOut: return "addresses locked out";
    case RemoteCount::kRefusedWhileLocked: return "joins while locked out";
    case RemoteCount::kPhonesFull: return "phones over the limit";
    case RemoteCount::kConnectionsFull: return "connections over the limit";
    case RemoteCount::kKeysDropped: return "keys over the rate";
    case RemoteCount::kKeyBeforeJoin: return "keys before joining";
    case RemoteCount::kTooLong: return "messages too long";
    case RemoteCount::kNotUtf8: return "messages not UTF-8";
    case RemoteCount::kMalformed: return "malformed messages";
    case RemoteCount::kUnknownKey: return "unknown keys";
    case RemoteCount::kForeignOrigin: return "foreign origins";
    case RemoteCount::kForeignAddress: return "addresses outside the local network";
    case RemoteCount::kStuckReader: return "phones that stopped reading";
    case RemoteCount::kUnknownToken: return "unknown session tokens";
    case RemoteCount::kCountOfCounts: break;
  }
  return "?";
}

RemoteGuard::RemoteGuard(std::string code, RemoteLimits limits)
    : code_(std::move(code)), limits_(limits) {}

RemoteGuard::JoinAnswer RemoteGuard::TryJoin(const std::string& address, std::string_view code,
                                             int phones_now, double now_s) {
  Address& a = addresses_[address];
  // This comes before the code is compared, so even the right code is refused during a lock-out.
  if (a.locked_until_s > now_s) {
    Count(RemoteCount::kRefusedWhileLocked);
    return {Join::kLocked, 0, a.locked_until_s - now_s};
  }
  if (a.locked_until_s >= 0) a = Address{};  // the lock-out is over: a fresh start
  if (code != code_) {
    Count(RemoteCount::kWrongCode);
    // With the default limits of 5 codes and 60 s, the fourth wrong code leaves 1 try, and a fifth
    // at 100 s locks the address until 160 s. At exactly 160 s it may try again.
    if (++a.wrong >= limits_.wrong_codes_to_lock) {
      a.locked_until_s = now_s + limits_.lockout_s;
      Count(RemoteCount::kLockedOut);
      return {Join::kLocked, 0, limits_.lockout_s};
    }
    return {Join::kWrong, limits_.wrong_codes_to_lock - a.wrong, 0};
  }
  // Only a sender of the right code learns that the places are taken; its earlier wrong codes stay
  // counted.
  if (phones_now >= limits_.max_phones) {
    Count(RemoteCount::kPhonesFull);
    return {Join::kFull, 0, 0};
  }
  addresses_.erase(address);
  return {Join::kWelcome, 0, 0};
}

bool RemoteGuard::KeyRate::Admit(int per_second, double now_s) {
  // A key exactly one second old no longer counts (to within rounding of the seconds).
  while (!recent_s_.empty() && recent_s_.front() <= now_s - 1.0 + 1e-9) recent_s_.pop_front();
  // A refused key is not recorded, so keys sent too fast do not lengthen the wait.
  if (static_cast<int>(recent_s_.size()) >= per_second) return false;
  recent_s_.push_back(now_s);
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
