#pragma once
// Who may play through the remote, and how much: the joining code, the lock-out of an address
// that keeps guessing it, the number of phones, each phone's rate of keys, and a count of
// everything refused for the summary at exit. Pure policy with the time passed in, so that a
// table test can walk through every rule without a socket or a clock.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace quafflin {

struct RemoteLimits {
  int max_phones = 16;
  int max_connections = 64;          // phones plus connections still at the code form
  int wrong_codes_to_lock = 5;
  double lockout_s = 60;
  int keys_per_second = 20;
};

// What was refused, each counted once per event.
enum class RemoteCount {
  kWrongCode,
  kLockedOut,          // an address was locked out
  kRefusedWhileLocked, // a join from a locked-out address
  kPhonesFull,
  kConnectionsFull,
  kKeysDropped,        // over a phone's rate
  kKeyBeforeJoin,
  kTooLong,
  kNotUtf8,
  kMalformed,
  kUnknownKey,
  kForeignOrigin,
  kForeignAddress,
  kStuckReader,
  kUnknownToken,
  kCountOfCounts,
};
const char* RemoteCountName(RemoteCount c);

class RemoteGuard {
 public:
  RemoteGuard(std::string code, RemoteLimits limits = {});

  const std::string& Code() const { return code_; }
  const RemoteLimits& Limits() const { return limits_; }

  enum class Join { kWelcome, kWrong, kLocked, kFull };
  struct JoinAnswer {
    Join result = Join::kWrong;
    int tries_left = 0;      // for kWrong: wrong codes left before the lock-out
    double locked_s = 0;     // for kLocked: seconds until the address may try again
  };
  // A phone at `address` sends `code`; `phones_now` phones have already joined.
  JoinAnswer TryJoin(const std::string& address, std::string_view code, int phones_now, double now_s);

  // A key from a joined phone: true when it is within the phone's rate (and is counted
  // against it), false when it is dropped.
  class KeyRate {
   public:
    bool Admit(int per_second, double now_s);
   private:
    std::deque<double> recent_s_;
  };

  void Count(RemoteCount c, uint64_t n = 1) { counts_[static_cast<size_t>(c)] += n; }
  uint64_t CountOf(RemoteCount c) const { return counts_[static_cast<size_t>(c)]; }
  // "wrong code 3, keys dropped 12": every non-zero count, or "nothing refused".
  std::string Summary() const;

 private:
  struct Address {
    int wrong = 0;
    double locked_until_s = -1;
  };
  std::string code_;
  RemoteLimits limits_;
  std::map<std::string, Address> addresses_;
  std::array<uint64_t, static_cast<size_t>(RemoteCount::kCountOfCounts)> counts_{};
};

}  // namespace quafflin
