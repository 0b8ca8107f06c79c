// Device objects: one per native device descriptor, each with at most one open HTTP
// request whose answer is read to its end when the next request for that device goes out.
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/quarn_api.h"

namespace quarn {

namespace {

std::vector<std::unique_ptr<TQDevice>>* DeviceCache = nullptr;

constexpr int32_t kReadMax = 512;
constexpr int32_t kMaxPathSize = 4096;
// Once the wait is over, an answer that keeps coming is still read this far (4 KB), so an
// answer already complete is read to its end but one that never ends cannot hold the caller.
constexpr int kPiecesPastDeadline = 8;
// What one device may read in its turn while the library is being released.
constexpr int kPiecesPerTurn = 8;

std::string ReadCountError(int32_t count) {
  return "qapi.dll reported " + std::to_string(count) + " bytes read into a " +
         std::to_string(kReadMax) + "-byte area";
}

}  // namespace

TQDevice* TQDevice::FindDevice(int32_t descriptor) {
  if (!DeviceCache) DeviceCache = new std::vector<std::unique_ptr<TQDevice>>();
  for (const auto& d : *DeviceCache) {
    if (d->Descriptor == descriptor) return d.get();
  }
  DeviceCache->push_back(std::make_unique<TQDevice>(descriptor));
  return DeviceCache->back().get();
}

size_t DeviceCacheSize() { return DeviceCache ? DeviceCache->size() : 0; }

void FreeDeviceCache() {
  if (!DeviceCache) return;
  for (auto& d : *DeviceCache) d.reset();
  delete DeviceCache;
  DeviceCache = nullptr;
}

int32_t TQDevice::SendRequest(const std::string& request, CompletionCallback callback,
                              uint32_t userData, std::string& errorText) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  if (Flags & PendingRequest) CompleteRequest(true);
  Flags |= PendingRequest;
  Response.clear();
  UserData = userData;
  Callback = callback;
  const QApiTable& api = NativeApi();

  if (!PathKnown) {
    ErrorArea area;
    char root[kRootDeviceAreaSize] = {};
    int32_t needed = 0;
    int32_t status = api.GetDevicePath(Descriptor, root, nullptr, 0, &needed, area.text);
    if (status >= 0 && (needed < 0 || needed > kMaxPathSize)) {
      status = kStatusIoError;
      std::snprintf(area.text, sizeof area.text, "qapi.dll reported a device path of %d bytes",
                    static_cast<int>(needed));
    }
    if (status < 0) {
      Flags &= ~PendingRequest;
      errorText = area.Text();
      return status;
    }
    std::vector<char> path(static_cast<size_t>(needed) + 1, '\0');
    int32_t ignored = 0;
    status = api.GetDevicePath(Descriptor, root, path.data(), needed, &ignored, area.text);
    if (status < 0) {
      Flags &= ~PendingRequest;
      errorText = area.Text();
      return status;
    }
    RootDevice = AreaText(root, sizeof root);
    SubPath = AreaText(path.data(), static_cast<size_t>(needed));
    PathKnown = true;
  }

  // The first "/" gives way to the device's sub-path.
  const size_t slash = request.find('/');
  std::string& text = sendText_;
  text.clear();
  if (slash == std::string::npos) {
    text.append(SubPath).append(request);
  } else {
    text.append(request, 0, slash).append(SubPath).append(request, slash + 1, std::string::npos);
  }
  ErrorArea area;
  int32_t status = api.RequestOpen(&RequestHandle, RootDevice.c_str(), area.text);
  if (status < 0) {
    Flags &= ~PendingRequest;
    errorText = area.Text();
    return status;
  }
  status =
      api.RequestWrite(&RequestHandle, text.data(), static_cast<int32_t>(text.size()), area.text);
  if (status < 0) {
    errorText = area.Text();
    api.RequestClose(&RequestHandle, nullptr);
    Flags &= ~PendingRequest;
    return status;
  }
  return 0;
}

void TQDevice::Finish(int32_t status, const std::string& errorText) {
  if (Callback) Callback(this, UserData, status, Response, errorText);
  NativeApi().RequestClose(&RequestHandle, nullptr);
  Flags &= ~PendingRequest;
}

TQDevice::Poll TQDevice::PollOnce() {
  const QApiTable& api = NativeApi();
  ErrorArea area;
  // Any non-zero answer, an error included, means the answer has ended.
  if (api.RequestEOF(&RequestHandle, area.text) != 0) {
    Finish(0, std::string());
    return Poll::Ended;
  }
  char piece[kReadMax + 1] = {};
  const int32_t n = api.RequestReadNonBlock(&RequestHandle, piece, kReadMax, area.text);
  if (n < 0 || n > kReadMax) {
    Finish(n < 0 ? n : kStatusIoError, n < 0 ? area.Text() : ReadCountError(n));
    return Poll::Failed;
  }
  if (n == 0) return Poll::Nothing;
  // Up to the first zero byte of the n bytes.
  Response.append(piece, strnlen(piece, static_cast<size_t>(n)));
  return Poll::Bytes;
}

bool TQDevice::ReadAnswer(WaitDeadline& deadline, bool wait, int maxPieces, bool* gotBytes) {
  int pieces = 0;
  int piecesPastDeadline = 0;
  for (;;) {
    switch (PollOnce()) {
      case Poll::Ended:
        Flags &= ~Unanswered;
        return true;
      case Poll::Failed:
        return true;
      case Poll::Bytes:
        if (gotBytes) *gotBytes = true;
        deadline.CountPiece();
        if (++pieces >= maxPieces) return false;
        if (deadline.Passed() && ++piecesPastDeadline > kPiecesPastDeadline) return false;
        break;
      case Poll::Nothing:
        if (!wait || deadline.Passed()) return false;
        std::string ignored;
        SleepWithEvents(1, ignored);
        deadline.CountSleep();
        break;
    }
  }
}

void TQDevice::GiveUp() {
  Finish(kStatusTimeout, "no end of the answer within " + std::to_string(RequestTimeoutMs) + " ms");
  Flags |= Unanswered;
}

bool TQDevice::CompleteRequest(bool blocking) {
  if (!(Flags & PendingRequest)) return true;
  if (!NativeApiLoaded()) {
    Flags &= ~PendingRequest;
    return true;
  }
  // Inside a player callback all waits share its budget, so several silent devices together
  // cost no more than one.
  std::optional<WaitDeadline> own;
  WaitDeadline& deadline = RequestDeadline(own);
  if (ReadAnswer(deadline, blocking && !(Flags & Unanswered))) return true;
  if (!blocking) return false;
  // A device that does not end its answer must not hold the caller's thread.
  GiveUp();
  return true;
}

void FreeApi() {
  if (!NativeApiLoaded()) return;
  if (DeviceCache) {
    // Every open request ends, within one shared deadline, before the library goes; devices
    // already given up on have only what has arrived read.
    std::optional<WaitDeadline> own;
    WaitDeadline& deadline = RequestDeadline(own);
    // The devices take turns, a few pieces each, so one that keeps sending cannot take the
    // whole deadline from the others; the wait sleeps only when nothing came in a turn.
    for (;;) {
      bool waiting = false, gotBytes = false;
      for (const auto& d : *DeviceCache) {
        if (!(d->Flags & TQDevice::PendingRequest)) continue;
        if (!d->ReadAnswer(deadline, false, kPiecesPerTurn, &gotBytes) &&
            !(d->Flags & TQDevice::Unanswered)) {
          waiting = true;
        }
      }
      if (!waiting || deadline.Passed()) break;
      if (gotBytes) continue;
      std::string ignored;
      SleepWithEvents(1, ignored);
      deadline.CountSleep();
    }
    for (const auto& d : *DeviceCache) {
      if (d->Flags & TQDevice::PendingRequest) d->GiveUp();
      // A new start begins afresh: paths handed out by the released library are not to be
      // trusted after it, and every device is waited for again.
      d->Flags &= ~TQDevice::Unanswered;
      d->PathKnown = false;
      d->RootDevice.clear();
      d->SubPath.clear();
    }
  }
  NativeApi().FreeAPI();
}

}  // namespace quarn
