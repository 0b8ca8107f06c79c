#include "device/wait_rules.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "device/quarn_api.h"

namespace quarn {

namespace {

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SystemClock g_systemClock = SteadyMilliseconds;

}  // namespace

void SetSystemClock(SystemClock clock) { g_systemClock = clock ? clock : SteadyMilliseconds; }

int64_t SystemMilliseconds() { return g_systemClock(); }

WaitDeadline::WaitDeadline(int64_t ms)
    : ms_(ms),
      nativeStarted_(NativeApiLoaded()),
      nativeEnd_(nativeStarted_ ? TickCount() + ms : 0),
      systemEnd_(SystemMilliseconds() + ms),
      maxSleeps_(std::max<int64_t>(ms / kSleepStepMs, 1)) {}

bool WaitDeadline::Passed() {
  if (!nativeStarted_ && NativeApiLoaded()) {
    nativeStarted_ = true;
    nativeEnd_ = TickCount() + ms_;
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
