// The window's sound without a window: the worker that makes the blocking calls, the state
// the program's thread shares with the audio callback, and a whole device on SDL's disk
// driver. Run under ThreadSanitizer by `make tsan`.
#include "machine/window/sdl_sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace quafflin {
namespace {

using namespace std::chrono_literals;

// Plays one tone for a number of player ticks, then runs dry.
class OneTone : public NotePlayer {
 public:
  OneTone(uint32_t hz, uint32_t ticks) : hz_(hz), left_(ticks) {}
  bool Running() const override { return left_ > 0; }
  void Tick() override {
    if (left_ > 0) --left_;
    if (!started_) {
      started_ = true;
      ++entries_;
    }
  }
  uint32_t SpeakerHz() const override { return left_ > 0 ? hz_ : 0; }
  uint64_t EntriesStarted() const override { return entries_; }
  uint32_t RemainingTicks() const override { return left_; }

 private:
  uint32_t hz_;
  uint32_t left_;
  bool started_ = false;
  uint64_t entries_ = 0;
};

MachineClock ClockFromNow() {
  MachineClock clock;
  clock.origin = std::chrono::steady_clock::now();
  clock.start_cycles = 1000 * kTimerHz;
  return clock;
}

TEST(SoundWorker, RunsItsJobsInOrderOnAThreadOfItsOwn) {
  SoundWorker worker;
  std::vector<int> done;  // written by the worker only, read after Finish joined it
  std::thread::id ran_on;
  for (int i = 0; i < 5; ++i) {
    worker.Post([&done, &ran_on, i] {
      done.push_back(i);
      ran_on = std::this_thread::get_id();
    });
  }
  ASSERT_TRUE(worker.Finish(2000ms));
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(SoundWorker, LeavesAStuckJobBehindAndEndsOnceItReturns) {
  auto worker = std::make_unique<SoundWorker>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> after{false};
  worker->Post([released] { released.wait(); });
  worker->Post([&after] { after = true; });
  // A stalled sound server: the exit does not wait for it.
  EXPECT_FALSE(worker->Finish(20ms));
  EXPECT_FALSE(after);
  release.set_value();
  // What was given is still done before the thread ends.
  EXPECT_TRUE(worker->Finish(2000ms));
  EXPECT_TRUE(after);
}

// The audio callback on its own thread, the program's thread changing the player under the
// lock as LockAudio does: every note reaches the device, and a closed device renders silence.
TEST(SoundState, TheCallbackHearsWhatTheProgramThreadPlays) {
  auto state = std::make_shared<SoundState>(ClockFromNow());
  auto device = std::make_shared<SoundDevice>(state);
  device->SetCallbackFrames(480);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->device_listens = true;
    state->device = device;
  }
  std::atomic<bool> stop{false};
  std::atomic<int> loudest{0};
  std::thread callback([&] {
    std::vector<int16_t> piece(480);
    while (!stop) {
      SoundDevice::Callback(device.get(), reinterpret_cast<uint8_t*>(piece.data()),
                            static_cast<int>(piece.size() * sizeof(int16_t)));
      for (int16_t s : piece) loudest = std::max(loudest.load(), std::abs(int{s}));
      std::this_thread::sleep_for(2ms);
    }
  });
  std::vector<std::unique_ptr<OneTone>> tones;
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (loudest < 5000 && std::chrono::steady_clock::now() < give_up) {
    tones.push_back(std::make_unique<OneTone>(440, 40));
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->CatchUp(state->clock.Now());
      state->player.Attach(tones.back().get());
      state->player.Wake(state->clock.Now());
    }
    device->render.Synth().SetMuted(false);  // from the program's thread, as Ctrl+F8 does
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_GE(loudest, 5000);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    device->live = false;
    state->device.reset();
  }
  stop = true;
  callback.join();
  std::vector<int16_t> piece(480, 1234);
  SoundDevice::Callback(device.get(), reinterpret_cast<uint8_t*>(piece.data()),
                        static_cast<int>(piece.size() * sizeof(int16_t)));
  EXPECT_EQ(*std::max_element(piece.begin(), piece.end()), 0);
  EXPECT_EQ(*std::min_element(piece.begin(), piece.end()), 0);
}

// The whole sound of a window on SDL's disk driver, which records what a device would play.
TEST(SdlSound, PlaysANoteOnTheDeviceItOpensAndStopsAtTheEnd) {
  const std::string wav = TestFilePath("sdl_sound_disk.raw");
  std::filesystem::remove(wav);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", wav.c_str(), 1);
  SdlSound sound;
  sound.Start(ClockFromNow());
  OneTone tone(440, 200);  // about 340 ms
  sound.Attach(&tone);
  sound.Wake();
  int loudest = 0;
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (loudest < 5000 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(50ms);
    sound.Lock();
    sound.Unlock();
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8);
      loudest = std::max(loudest, std::abs(int{s}));
    }
  }
  EXPECT_GE(loudest, 5000);
  // The disk driver records for tests and wakes nobody: it never rests.
  EXPECT_EQ(sound.Tend(), UINT64_MAX);
  sound.Stop();
  EXPECT_TRUE(sound.Finish(2000ms));
  SDL_Quit();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

// The sound server gone: asked for again at once, then every quarter second while notes play,
// and the next look never more than a quarter second away, so that a server started again is
// heard within it however long the program sleeps meanwhile.
TEST(ServerRetry, AsksAtOnceThenEveryQuarterSecondAndLooksWithinIt) {
  const uint64_t quarter = kTimerHz / 4;
  const uint64_t lost_at = 5 * kTimerHz;
  ServerRetry retry;
  EXPECT_FALSE(retry.IsLost());
  retry.Lost(lost_at);
  EXPECT_TRUE(retry.IsLost());
  ServerRetry::Look look = retry.At(lost_at, false);
  EXPECT_TRUE(look.ask);
  EXPECT_EQ(look.next, lost_at + quarter);
  // No ask before the quarter second is up; the look then comes at its end.
  look = retry.At(lost_at + quarter / 2, false);
  EXPECT_FALSE(look.ask);
  EXPECT_EQ(look.next, lost_at + quarter);
  // An ask still out at the end: a sixteenth later, then the ask.
  look = retry.At(lost_at + quarter, true);
  EXPECT_FALSE(look.ask);
  EXPECT_EQ(look.next, lost_at + quarter + quarter / 4);
  retry.Failed();
  look = retry.At(look.next, false);
  EXPECT_TRUE(look.ask);
  EXPECT_EQ(look.next, lost_at + 2 * quarter + quarter / 4);
  retry.Found();
  EXPECT_FALSE(retry.IsLost());

  // Looked at whenever it says, with asks that take a while: every look within a quarter
  // second of the one before, and an ask at least every half second.
  retry.Lost(0);
  uint64_t now = 0, last_ask = 0;
  for (int i = 0; i < 200; ++i) {
    const bool asking = i % 3 == 1;
    look = retry.At(now, asking);
    if (look.ask) last_ask = now;
    ASSERT_GT(look.next, now) << i;
    ASSERT_LE(look.next - now, quarter) << i;
    ASSERT_LE(now - last_ask, 2 * quarter) << i;
    now = look.next;
  }
}

}  // namespace
}  // namespace quafflin
