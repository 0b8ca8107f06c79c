#include "device/wait_rules.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "device/quarn_api.h"

namespace quarn {

namespace {

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SystemClock g_systemClock = SteadyMilliseconds;

// A reading ms later, held at the end of the range: a clock near either end of its range (a
// native clock that jumped there) cannot make a deadline overflow.
int64_t Later(int64_t reading, int64_t ms) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (ms >= 0) return reading > kMax - ms ? kMax : reading + ms;
  return reading < kMin - ms ? kMin : reading + ms;
}

}  // namespace

void SetSystemClock(SystemClock clock) { g_systemClock = clock ? clock : SteadyMilliseconds; }

int64_t SystemMilliseconds() { return g_systemClock(); }

WaitDeadline::WaitDeadline(int64_t ms)
    : ms_(ms),
      nativeStarted_(NativeApiLoaded()),
      nativeEnd_(nativeStarted_ ? Later(TickCount(), ms) : 0),
      systemEnd_(Later(SystemMilliseconds(), ms)),
      maxSleeps_(MaxSleeps(ms)) {}

bool WaitDeadline::Passed() {
  if (!nativeStarted_ && NativeApiLoaded()) {
    nativeStarted_ = true;
    nativeEnd_ = Later(TickCount(), ms_);
  }
  return (nativeStarted_ && TickCount() >= nativeEnd_) || SystemMilliseconds() >= systemEnd_ ||
         sleeps_ >= maxSleeps_ || pieces_ >= kMaxPieces;
}

void Wait::Sleep() {
  std::string ignored;
  SleepWithEvents(kSleepStepMs, ignored);
  first_.CountSleep();
  if (second_) second_->CountSleep();
}

}  // namespace quarn
