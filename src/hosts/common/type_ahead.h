// What the interactive hosts share around their input and their clock: the
// type-ahead with its bounds and the right-button count, and the deadlines
// that successive delays keep.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "toolkit/console.h"
#include "toolkit/toolkit.h"

namespace quill {

// Events arrive in bursts: all that one read of the terminal (or one round
// of the window's events) brought, such as keys typed faster than the
// lesson reads them, a key held down over a slow line, a paste. Emptying the
// type-ahead drops what was typed before the lesson asked, but never the
// rest of a burst the lesson has begun to read: those keys were typed
// together with one that already counted, so "Left Left" moves two stops
// and "Left Enter" chooses where the first key moved to.
class TypeAhead {
 public:
  // Keys as a generous keyboard buffer; mouse movements beyond a few are
  // dropped so that a moving mouse cannot flood it.
  static constexpr size_t kMaxQueued = 256;
  static constexpr size_t kMaxMouseQueued = 32;

  // What is pushed from now on arrived together, after what came before.
  void BeginBurst() { ++burst_; }

  // Queues `in` unless the buffer is full; a right press is counted either way.
  void Push(const InputEvent& in) {
    if (in.IsMouse() && in.code == key::RightButton) ++rightPresses_;
    if (queue_.size() >= kMaxQueued) return;
    if (in.IsMouse()) {
      const bool movement = in.code >= key::MouseUp && in.code <= key::MouseRight;
      if (movement && mouseQueued_ >= kMaxMouseQueued) return;
      ++mouseQueued_;
    }
    queue_.push_back({in, burst_});
  }
  bool Empty() const { return queue_.empty(); }
  bool Full() const { return queue_.size() >= kMaxQueued; }
  // A keyboard key is waiting (mouse events do not count).
  bool KeyWaiting() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const Queued& q) { return !q.event.IsMouse(); });
  }
  // The first event; the queue is not empty.
  InputEvent Pop() {
    const Queued q = queue_.front();
    queue_.pop_front();
    if (q.event.IsMouse() && mouseQueued_ > 0) --mouseQueued_;
    readBurst_ = q.burst;
    return q.event;
  }
  // Drops everything but the rest of the burst the last Pop came from.
  void Clear() {
    std::erase_if(queue_, [this](const Queued& q) { return q.burst != readBurst_; });
    CountMouse();
  }
  // Drops everything, the rest of the burst being read too.
  void DropAll() {
    queue_.clear();
    mouseQueued_ = 0;
  }
  // Forgets the press count and the queued mouse events.
  void ResetMouse() {
    rightPresses_ = 0;
    std::erase_if(queue_, [](const Queued& q) { return q.event.IsMouse(); });
    mouseQueued_ = 0;
  }
  int RightPresses() const { return rightPresses_; }

 private:
  struct Queued {
    InputEvent event;
    uint64_t burst;
  };
  void CountMouse() {
    mouseQueued_ = static_cast<size_t>(
        std::count_if(queue_.begin(), queue_.end(), [](const Queued& q) { return q.event.IsMouse(); }));
  }

  std::deque<Queued> queue_;
  size_t mouseQueued_ = 0;
  int rightPresses_ = 0;
  uint64_t burst_ = 1;
  uint64_t readBurst_ = 0;  // none read yet
};

// Successive delays keep time against absolute deadlines, so a long run of
// short delays does not drift; after a wait for a key (or anything that
// makes the last deadline stale) the next delay starts from now.
class DelayClock {
 public:
  using Clock = std::chrono::steady_clock;
  // A deadline further behind than this restarts from now instead of
  // catching up.
  static constexpr auto kSlack = std::chrono::milliseconds(50);

  // The deadline of a delay of `ms` (> 0) from the last one.
  Clock::time_point Next(int ms) {
    const auto now = Clock::now();
    if (stale_ || deadline_ + kSlack < now) deadline_ = now;
    stale_ = false;
    deadline_ += std::chrono::milliseconds(ms);
    return deadline_;
  }
  void MakeStale() { stale_ = true; }
  // Up to `steps` delays of `stepMs` slept through at once (a host's
  // Console::DelaySteps): `sleepUntil(t)` sleeps until t or until input that
  // ends the wait, `sleep(t)` until t whatever comes; `ready` tells whether
  // such input is already there. The wait ends at the end of the step the
  // input came in, on the deadlines each step would have kept; returns the
  // steps done.
  template <class SleepUntilInput, class Sleep>
  int Steps(int stepMs, int steps, bool ready, SleepUntilInput&& sleepUntil, Sleep&& sleep) {
    const auto step = std::chrono::milliseconds(stepMs);
    Next(stepMs);
    int done = 1;
    if (done < steps && !ready) {
      sleepUntil(deadline_ + step * (steps - 1));
      // Sleeping may have moved the deadlines (a held lesson's clock).
      const auto now = Clock::now();
      for (; done < steps && deadline_ < now; ++done) deadline_ += step;
    }
    sleep(deadline_);
    return done;
  }
  // Steps for a host whose inner state has `Pump(t)`, `Pump(t,
  // Until::WaitEnding)` and `WaitEndingQueued()`, as the terminal, window
  // and web hosts have.
  template <class Host>
  int StepsOf(Host& host, int stepMs, int steps) {
    return Steps(
        stepMs, steps, host.WaitEndingQueued(),
        [&host](Clock::time_point t) { host.Pump(t, Host::Until::WaitEnding); },
        [&host](Clock::time_point t) { host.Pump(t); });
  }
  // Moves the deadline on by `d`: the time the lesson stood still (the
  // terminal host's "enlarge" notice holds it) does not count.
  void Shift(Clock::duration d) { deadline_ += d; }
  // The lesson's moment now: the deadline its delays keep, or now.
  Clock::time_point Moment() const {
    const auto now = Clock::now();
    return stale_ || deadline_ + kSlack < now ? now : deadline_;
  }

 private:
  Clock::time_point deadline_{};
  bool stale_ = true;
};

}  // namespace quill
