// How long the device library may wait for devices, and by which clocks.
//
// A write waits only for the previous answer of the same device, and these rules bound it:
// - A request is closed before its answer has ended only when it has been open
//   RequestTimeoutMs, or when the shared deadline of FreeApi has passed. Its completion
//   callback then hears kStatusTimeout.
// - One budget per player callback: every wait inside one Init or Render shares a deadline
//   of RequestTimeoutMs, handed down to the waits by the callback, so however many devices
//   stop answering at once the callback waits about that long in all. A budget running out
//   closes nothing.
// - A device is held when a wait for it ends without its answer (the budget ran out, or its
//   request reached RequestTimeoutMs and was closed). A held device is not waited for: at
//   each later write its open request is looked at once (at most kPiecesPerTurn pieces) and,
//   while that request is open and younger than RequestTimeoutMs, the write fails with
//   kStatusDeviceBusy and sends nothing. When its answer ends, the device is waited for
//   again; when the request reaches RequestTimeoutMs it is closed and the next one goes out,
//   the device still held. So a silent device costs one wait, then about one request a
//   second, and a slow one is never cut short.
// - A start write that a budget leaves unsent to a device that is only slow is not lost
//   (Unsent::Kept): the device keeps it, in order, and each later write to the device, after
//   the wait it makes as any write does, sends the oldest kept write in its own place. So the
//   start's writes reach the device in their order before its first colour, and no callback
//   waits or sends more than it would have. A colour that gives its turn away is not sent
//   (kStatusDeviceBusy): the next frame has a newer one. When the device's request reaches
//   RequestTimeoutMs the device was silent, not slow: what it kept is dropped, as any failed
//   write is, and the write that came goes out. A kept write that fails is lost alone. FreeApi
//   drops every kept write: nothing waits for them, and the next start sends its own.
// - FreeApi reads every open request, held devices' too, within one shared deadline of
//   RequestTimeoutMs (Quit's own, or the budget of the Init it ends), the devices taking
//   turns of kPiecesPerTurn pieces, and closes what has not ended by then.
// - Once a wait is over, an answer that keeps coming is read kPiecesPastDeadline pieces
//   further, so an answer that has all arrived is read to its end but an endless one cannot
//   hold the caller.
// - Every deadline ends by the native library's clock, by the system's own clock, or after
//   MaxSleeps(ms) sleep steps or kMaxPieces pieces, whichever comes first, so no clock the
//   native library keeps can hold a callback.
#pragma once
#include <algorithm>
#include <cstdint>

namespace quarn {

constexpr int64_t RequestTimeoutMs = 1000;
// One pause of a wait: an event pass and a native sleep of this length.
constexpr int32_t kSleepStepMs = 1;
constexpr int kPiecesPerTurn = 8;
constexpr int kPiecesPastDeadline = 8;  // 4 KB in 512-byte pieces
// The last bounds of a wait, which only a misbehaving native library reaches: the pieces one
// callback may read, and the native sleeps a wait may take whatever the clocks read. A fuzzing
// build (FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, as OSS-Fuzz defines it) makes them small, so
// that an input that runs into them ends in microseconds; the fuzz targets check every bound in
// terms of these same constants, so the rules they check are the product's.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kFuzzingBounds = true;  // the fuzz targets refuse to build without them
constexpr int64_t kMaxPieces = 128;
constexpr int64_t kMsPerAllowedSleep = 25;
#else
constexpr bool kFuzzingBounds = false;
constexpr int64_t kMaxPieces = 65536;  // 32 MB in 512-byte pieces
constexpr int64_t kMsPerAllowedSleep = kSleepStepMs;
#endif
// Both builds' bounds leave a callback at least one device's turn of pieces: a bound below it
// would end waits that the product never ends, and the fuzz build would search those instead.
static_assert(kMaxPieces >= kPiecesPerTurn,
              "a callback may read at least a device's turn of pieces");
// The native sleeps a wait of ms milliseconds may take: one a step, and at least one.
constexpr int64_t MaxSleeps(int64_t ms) { return std::max<int64_t>(ms / kMsPerAllowedSleep, 1); }

// What becomes of a write that its callback's budget leaves unsent (see above).
enum class Unsent {
  Dropped,  // a colour: it fails with kStatusDeviceBusy
  Kept,     // a start write: kept by its device and sent in a later write's place
};

// A millisecond counter of the system's, independent of the native library's. Natively it is
// the standard steady clock; the plug-in puts the platform's own in its place.
using SystemClock = int64_t (*)();
void SetSystemClock(SystemClock clock);
int64_t SystemMilliseconds();

class WaitDeadline {
 public:
  // A deadline ms milliseconds from now.
  explicit WaitDeadline(int64_t ms);

  bool Passed();
  void CountSleep() { ++sleeps_; }
  void CountPiece() { ++pieces_; }

 private:
  int64_t ms_;
  // Until the native library is loaded (a start's budget begins before the hub is
  // registered) the native clock cannot be read: its share of the deadline starts at the
  // first look after that.
  bool nativeStarted_;
  int64_t nativeEnd_;
  int64_t systemEnd_;
  int64_t maxSleeps_;
  int64_t sleeps_ = 0;
  int64_t pieces_ = 0;
};

// A wait that goes by one or two deadlines (a request's own and the callback's budget, which
// may be absent): it is over when either has passed, and both count its sleeps and pieces.
class Wait {
 public:
  explicit Wait(WaitDeadline& first, WaitDeadline* second = nullptr)
      : first_(first), second_(second) {}
  bool Passed() { return first_.Passed() || (second_ && second_->Passed()); }
  void CountPiece() {
    first_.CountPiece();
    if (second_) second_->CountPiece();
  }
  // The one pause of every wait: SleepWithEvents for kSleepStepMs, counted.
  void Sleep();

 private:
  WaitDeadline& first_;
  WaitDeadline* second_;
};

}  // namespace quarn
