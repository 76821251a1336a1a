#pragma once
// Who may play through the remote, and how much: the joining code, the lock-out of an address
// that keeps guessing it, the limit on wrong codes from all addresses together (past which the
// code changes), each phone's rate of keys, and a count of everything refused for the summary
// at exit. Pure policy with the time passed in, so that a table test can walk through every
// rule without a socket or a clock.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quafflin {

struct RemoteLimits {
  int max_phones = 16;
  int max_connections = 64;          // phones plus connections still at the code form
  int connections_per_address = 4;
  double join_within_s = 20;         // a connection at the code form, silent this long, is let go
  int wrong_codes_to_lock = 5;       // from one address
  double lockout_s = 60;
  // From all addresses together: this many wrong codes at once, then one more every
  // wrong_code_every_s; past them every join waits (someone is guessing the code).
  int wrong_codes_at_once = 20;
  double wrong_code_every_s = 10;
  int wrong_codes_to_change = 100;   // wrong codes from anywhere before the code changes
  int keys_per_second = 20;
  int key_burst = 3;                 // keys a phone may give at once, above its steady rate
  int max_tokens = 64;               // sessions remembered for phones that come back
  double token_life_s = 24 * 3600;   // after a session's last use
};

// What was refused, each counted once per event.
enum class RemoteCount {
  kWrongCode,
  kLockedOut,          // an address was locked out
  kRefusedWhileLocked, // a join from a locked-out address
  kRefusedWhileGuessing, // a join while the wrong codes from everywhere were used up
  kCodeChanged,
  kPhonesFull,
  kConnectionsFull,
  kAddressFull,        // a connection over one address's share
  kSocketsFull,        // a socket over one address's share
  kNoRequest,          // a socket closed (its time up) before its request came
  kLetGo,              // a connection at the code form closed to make room for a new one
  kNotJoinedInTime,
  kReplaced,           // a phone's older connection, replaced by its resume
  kKeysDropped,        // over a phone's rate
  kKeyBeforeJoin,
  kTooLong,
  kNotUtf8,
  kMalformed,
  kUnknownKey,
  kForeignOrigin,
  kForeignHost,
  kForeignAddress,
  kStuckReader,
  kUnknownToken,
  kBadCloseCode,
  kUnmasked,           // a phone's frame without its mask
  kBadFrame,           // a frame against the protocol otherwise
  kBadRequest,         // a request whose head was malformed or too large
  kCountOfCounts,
};
const char* RemoteCountName(RemoteCount c);

// What the joining card shows of the guard: the code to enter, and whether someone is
// guessing it. `changes` grows with every change of either, so a reader redraws only then.
struct RemoteCardState {
  std::string code;
  bool someone_guessing = false;
  uint64_t changes = 0;
  uint64_t code_changes = 0;  // of those, changes of the code
};

class RemoteGuard {
 public:
  // `new_code` gives the next code when the wrong codes from everywhere reach their limit.
  RemoteGuard(std::string code, RemoteLimits limits = {},
              std::function<std::string()> new_code = nullptr);

  const std::string& Code() const { return code_; }
  const RemoteLimits& Limits() const { return limits_; }

  enum class Join { kWelcome, kWrong, kLocked, kBusy, kFull };
  struct JoinAnswer {
    Join result = Join::kWrong;
    int tries_left = 0;      // for kWrong: wrong codes left before the lock-out
    double wait_s = 0;       // for kLocked and kBusy: seconds until a join may be tried again
  };
  // A phone at `address` sends `code`; `phones_now` phones have already joined.
  JoinAnswer TryJoin(const std::string& address, std::string_view code, int phones_now, double now_s);

  // The card's state at `now_s`: someone is guessing from when the wrong codes from everywhere
  // run out until a minute after the last join they held back.
  RemoteCardState Card(double now_s);

  // A joined phone's keys as a bucket: `burst` keys at once, refilled at `per_second`. True
  // when a key is within the rate (and is taken from the bucket), false when it is dropped.
  class KeyRate {
   public:
    bool Admit(int per_second, int burst, double now_s);
   private:
    bool started_ = false;  // the bucket is full at the first key
    double tokens_ = 0;
    double last_s_ = 0;
  };

  size_t AddressesKept() const { return addresses_.size(); }

  void Count(RemoteCount c, uint64_t n = 1) { counts_[static_cast<size_t>(c)] += n; }
  uint64_t CountOf(RemoteCount c) const { return counts_[static_cast<size_t>(c)]; }
  // "wrong code 3, keys dropped 12": every non-zero count, or "nothing refused".
  std::string Summary() const;

 private:
  struct Address {
    int wrong = 0;
    double locked_until_s = -1;
    double last_s = 0;  // its last join
  };
  void ForgetQuietAddresses(double now_s);
  double WrongCodesLeft(double now_s);
  void ChangeCode();

  std::string code_;
  RemoteLimits limits_;
  std::function<std::string()> new_code_;
  std::map<std::string, Address> addresses_;
  double wrong_left_;             // of the wrong codes from everywhere, refilled over time
  double wrong_left_at_s_ = 0;
  int wrong_since_change_ = 0;
  double guessing_until_s_ = -1;
  bool card_guessing_ = false;
  uint64_t card_changes_ = 0;
  std::array<uint64_t, static_cast<size_t>(RemoteCount::kCountOfCounts)> counts_{};
};

}  // namespace quafflin
