#pragma once
// When a real machine puts the shown picture on the screen: once something has changed (a new
// picture, a resize, an exposed window), and at most once a refresh, so a program that shows
// many pictures in a refresh costs one present.

#include <algorithm>
#include <cstdint>

namespace quafflin {

class PresentPacing {
 public:
  // Whether the program's picture numbered `version` is one not yet taken.
  bool IsNew(uint64_t version) const { return !have_picture_ || version != version_; }
  bool HavePicture() const { return have_picture_; }
  // The picture `version` was taken: it is to be presented.
  void Took(uint64_t version) {
    have_picture_ = true;
    version_ = version;
    pending_ = true;
  }
  // Something on the screen must be drawn again.
  void Want() { pending_ = true; }
  bool Pending() const { return pending_; }
  bool Due(uint64_t now) const { return pending_ && now >= next_; }
  // When a wait that would end at `until` must end to present.
  uint64_t Deadline(uint64_t until) const { return pending_ ? std::min(until, next_) : until; }
  // Presented at `now`: the next present comes a refresh later at the soonest.
  void Presented(uint64_t now, uint64_t refresh_cycles) {
    pending_ = false;
    next_ = now + refresh_cycles;
  }
  // The clock starts again: what is pending is due at once.
  void DueNow() { next_ = 0; }

 private:
  bool have_picture_ = false;
  uint64_t version_ = 0;
  bool pending_ = true;
  uint64_t next_ = 0;
};

}  // namespace quafflin
