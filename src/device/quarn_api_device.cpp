// Device objects: one per device, each with at most one open HTTP request whose answer is read
// to its end when the next request for that device goes out.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "device/quarn_api.h"

namespace quarn {

namespace {

std::vector<std::unique_ptr<TQDevice>>* DeviceCache = nullptr;

constexpr int32_t kReadMax = 512;
constexpr int32_t kMaxPathSize = 4096;

std::string ReadCountError(int32_t count) {
  return "qapi.dll reported " + std::to_string(count) + " bytes read into a " +
         std::to_string(kReadMax) + "-byte area";
}

}  // namespace

TQDevice* TQDevice::FindDevice(int32_t descriptor, const std::string& serial) {
  if (!DeviceCache) DeviceCache = new std::vector<std::unique_ptr<TQDevice>>();
  // The steady state: the device reached through this descriptor before, one serial compared.
  for (const auto& d : *DeviceCache) {
    if (d->Descriptor == descriptor && CaseInsensitiveEqual(d->Serial, serial)) return d.get();
  }
  // The native library gave this device another descriptor: its object, its open request and
  // what it keeps go with it, and its path is asked again through the new one.
  if (!serial.empty()) {
    for (const auto& d : *DeviceCache) {
      if (!CaseInsensitiveEqual(d->Serial, serial)) continue;
      d->Descriptor = descriptor;
      d->PathKnown = false;
      d->RootDevice.clear();
      d->SubPath.clear();
      return d.get();
    }
  }
  DeviceCache->push_back(std::make_unique<TQDevice>(descriptor, serial));
  return DeviceCache->back().get();
}

const TQDevice* TQDevice::Known(const std::string& serial) {
  if (!DeviceCache) return nullptr;
  for (const auto& d : *DeviceCache) {
    if (CaseInsensitiveEqual(d->Serial, serial)) return d.get();
  }
  return nullptr;
}

size_t DeviceCacheSize() { return DeviceCache ? DeviceCache->size() : 0; }

void FreeDeviceCache() {
  if (!DeviceCache) return;
  for (auto& d : *DeviceCache) d.reset();
  delete DeviceCache;
  DeviceCache = nullptr;
}

void AppendWithSubPath(const std::string& request, const std::string& subPath, std::string& text) {
  const size_t slash = request.find('/');
  if (slash == std::string::npos) {
    text.append(subPath).append(request);
  } else {
    text.append(request, 0, slash).append(subPath).append(request, slash + 1, std::string::npos);
  }
}

int32_t TQDevice::SendRequest(const std::string& request, CompletionCallback callback,
                              uint32_t userData, std::string& errorText, WaitDeadline* budget,
                              Unsent unsent) {
  if (!NativeApiLoaded()) return NotLoaded(errorText);
  // A write's turn: the wait for the previous answer that every write makes, then one request,
  // the oldest kept write's while there is one (wait_rules.h).
  bool turnTaken = false;
  for (;;) {
    if ((Flags & PendingRequest) && !CompleteRequest(true, budget)) break;
    // A request cut at RequestTimeoutMs has dropped what was kept: this write goes out.
    if (kept_.empty()) return Send(request, callback, userData, errorText);
    const KeptWrite oldest = std::move(kept_.front());
    kept_.pop_front();
    std::string ignored;
    if (Send(oldest.request, oldest.callback, oldest.userData, ignored) >= 0) {
      turnTaken = true;
      break;
    }
    // A kept write that fails is lost alone, as any failed write; the next takes the turn.
  }
  if (unsent == Unsent::Kept) {
    kept_.push_back({request, callback, userData});
    return kStatusKept;
  }
  errorText = turnTaken ? "the device is still being sent the writes of the start"
                        : "the device has not answered its previous request yet";
  return kStatusDeviceBusy;
}

int32_t TQDevice::Send(const std::string& request, CompletionCallback callback, uint32_t userData,
                       std::string& errorText) {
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

  std::string& text = sendText_;
  text.clear();
  AppendWithSubPath(request, SubPath, text);
  ErrorArea area;
  int32_t status = api.RequestOpen(&RequestHandle, RootDevice.c_str(), area.text);
  if (status < 0) {
    Flags &= ~PendingRequest;
    errorText = area.Text();
    return status;
  }
  opened_ = WaitDeadline(RequestTimeoutMs);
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

bool TQDevice::AnswerEnded() {
  ErrorArea area;
  // Any non-zero answer, an error included, means the answer has ended.
  if (NativeApi().RequestEOF(&RequestHandle, area.text) == 0) return false;
  Finish(0, std::string());
  return true;
}

TQDevice::Piece TQDevice::ReadPiece() {
  ErrorArea area;
  char piece[kReadMax + 1] = {};
  const int32_t n = NativeApi().RequestReadNonBlock(&RequestHandle, piece, kReadMax, area.text);
  if (n < 0 || n > kReadMax) {
    Finish(n < 0 ? n : kStatusIoError, n < 0 ? area.Text() : ReadCountError(n));
    return Piece::Failed;
  }
  if (n == 0) return Piece::Nothing;
  // Up to the first zero byte of the n bytes.
  Response.append(piece, strnlen(piece, static_cast<size_t>(n)));
  return Piece::Bytes;
}

bool TQDevice::ReadAnswer(Wait& wait, bool waitForMore, int maxPieces, bool* gotBytes) {
  int pieces = 0;
  int piecesPastDeadline = 0;
  for (;;) {
    // A read, then a look at the end: an answer that has all come in, as a device's has by
    // the next write, is read and seen to have ended in one look each.
    const Piece piece = ReadPiece();
    if (piece == Piece::Failed) return true;
    if (AnswerEnded()) {
      Flags &= ~Held;
      return true;
    }
    if (piece == Piece::Bytes) {
      if (gotBytes) *gotBytes = true;
      wait.CountPiece();
      if (++pieces >= maxPieces) return false;
      // Past the wait, an answer that goes on is read at most kPiecesPastDeadline pieces more.
      // The clocks are read only when the answer goes on after a piece, so an answer that ends
      // with its piece costs no clock reading.
      if (wait.Passed() && ++piecesPastDeadline >= kPiecesPastDeadline) return false;
      continue;
    }
    if (!waitForMore || wait.Passed()) return false;
    wait.Sleep();
  }
}

void TQDevice::Cut() {
  Finish(kStatusTimeout, "no end of the answer within " + std::to_string(RequestTimeoutMs) + " ms");
  // A device that did not answer within RequestTimeoutMs was silent, not slow.
  kept_.clear();
}

bool TQDevice::CompleteRequest(bool blocking, WaitDeadline* budget) {
  if (!(Flags & PendingRequest)) return true;
  if (!NativeApiLoaded()) {
    Flags &= ~PendingRequest;
    return true;
  }
  Wait wait(opened_, budget);
  const bool held = Flags & Held;
  if (ReadAnswer(wait, blocking && !held, held ? kPiecesPerTurn : INT32_MAX)) return true;
  if (opened_.Passed()) {
    Cut();
    Flags |= Held;
    return true;
  }
  // The budget ran out first: the request stays open, and the device is held.
  if (blocking) Flags |= Held;
  return false;
}

void FreeApi(WaitDeadline* budget) {
  if (!NativeApiLoaded()) return;
  if (DeviceCache) {
    std::optional<WaitDeadline> own;
    Wait wait(budget ? *budget : own.emplace(RequestTimeoutMs));
    // The devices take turns, a few pieces each, so one that keeps sending cannot take the
    // whole deadline from the others; the wait pauses only when nothing came in a turn.
    for (;;) {
      bool open = false, gotBytes = false;
      for (const auto& d : *DeviceCache) {
        if (!(d->Flags & TQDevice::PendingRequest)) continue;
        if (!d->ReadAnswer(wait, false, kPiecesPerTurn, &gotBytes)) open = true;
      }
      if (!open || wait.Passed()) break;
      if (!gotBytes) wait.Sleep();
    }
    for (const auto& d : *DeviceCache) {
      if (d->Flags & TQDevice::PendingRequest) d->Cut();
      // A new start begins afresh: paths handed out by the released library are not to be
      // trusted after it, every device is waited for again, and the start's writes still
      // kept are dropped: the next start sends its own.
      d->Flags &= ~TQDevice::Held;
      d->kept_.clear();
      d->PathKnown = false;
      d->RootDevice.clear();
      d->SubPath.clear();
    }
  }
  NativeApi().FreeAPI();
}

}  // namespace quarn
