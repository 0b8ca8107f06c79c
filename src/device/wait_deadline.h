// Bounded waits. A wait for devices ends when the native library's clock says its time is up,
// or the system's own clock does, or, should both stand still, after a bounded number of
// native sleeps and answer pieces; so no clock the native library keeps can hold the caller.
#pragma once
#include <cstdint>
#include <optional>

namespace quarn {

// How long completing a device's previous request may wait for the end of its answer, and
// how long all the waits of one player callback may take together.
constexpr int64_t RequestTimeoutMs = 1000;

// A millisecond counter of the system's, independent of the native library's. Natively it is
// the standard steady clock; the plug-in puts the platform's own in its place.
using SystemClock = int64_t (*)();
void SetSystemClock(SystemClock clock);
int64_t SystemMilliseconds();

class WaitDeadline {
 public:
  // A wait of ms milliseconds from now, made of 1 ms native sleeps: it may take at most
  // max(ms, 1) of them, and kMaxPieces answer pieces.
  explicit WaitDeadline(int64_t ms);
  static constexpr int64_t kMaxPieces = 65536;  // 32 MB in 512-byte pieces

  bool Passed();
  void CountSleep() { ++sleeps_; }
  void CountPiece() { ++pieces_; }

 private:
  int64_t ms_;
  // Until the native library is loaded (a start's budget begins before the hub is
  // registered) the native clock cannot be read: its share of the wait starts at the first
  // look after that.
  bool nativeStarted_;
  int64_t nativeEnd_;
  int64_t systemEnd_;
  int64_t maxSleeps_;
  int64_t sleeps_ = 0;
  int64_t pieces_ = 0;
};

// While one exists, every device wait shares its deadline of RequestTimeoutMs: however many
// devices stop answering at once, the player callback that made it waits about that long in
// all. Scopes nest; the outermost one counts.
class CallbackWaitBudget {
 public:
  CallbackWaitBudget();
  ~CallbackWaitBudget();
  CallbackWaitBudget(const CallbackWaitBudget&) = delete;
  CallbackWaitBudget& operator=(const CallbackWaitBudget&) = delete;

 private:
  bool owner_;
};

// The budget of the callback that is running, or null.
WaitDeadline* ActiveWaitBudget();

// The deadline a wait of RequestTimeoutMs goes by: the running callback's budget, or else a
// deadline of its own, started now in `own` (so no clock is read when a budget runs).
WaitDeadline& RequestDeadline(std::optional<WaitDeadline>& own);

}  // namespace quarn
