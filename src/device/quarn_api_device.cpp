// Device objects: one per native device descriptor, each with at most one open HTTP
// request whose answer is read to its end when the next request for that device goes out.
#include <cstdio>
#include <memory>

#include "device/quarn_api.h"

namespace quarn {

namespace {

std::vector<TQDevice*>* DeviceCache = nullptr;

constexpr int32_t kReadMax = 512;
constexpr int32_t kMaxPathSize = 4096;

std::string ReadCountError(int32_t count) {
  return "qapi.dll reported " + std::to_string(count) + " bytes read into a " +
         std::to_string(kReadMax) + "-byte area";
}

}  // namespace

TQDevice* TQDevice::FindDevice(int32_t descriptor) {
  if (!DeviceCache) DeviceCache = new std::vector<TQDevice*>();
  for (TQDevice* d : *DeviceCache) {
    if (d->Descriptor == descriptor) return d;
  }
  DeviceCache->push_back(new TQDevice(descriptor));
  return DeviceCache->back();
}

const std::vector<TQDevice*>& DeviceCacheForTests() {
  static const std::vector<TQDevice*> none;
  return DeviceCache ? *DeviceCache : none;
}

void FreeDeviceCache() {
  if (!DeviceCache) return;
  for (TQDevice*& d : *DeviceCache) {
    delete d;
    d = nullptr;
  }
  delete DeviceCache;
  DeviceCache = nullptr;
}

int32_t TQDevice::SendRequest(const std::string& request, CompletionCallback callback,
                              uint32_t userData, std::string& errorText) {
  if (!NativeApiLoaded()) {
    errorText = "qapi.dll is not loaded (no hub registered)";
    return kStatusNotLoaded;
  }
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
  const std::string text = slash == std::string::npos
                               ? SubPath + request
                               : request.substr(0, slash) + SubPath + request.substr(slash + 1);
  ErrorArea area;
  int32_t status = api.RequestOpen(&RequestHandle, RootDevice.c_str(), area.text);
  if (status < 0) {
    Flags &= ~PendingRequest;
    errorText = area.Text();
    return status;
  }
  status = api.RequestWrite(&RequestHandle, text.data(), static_cast<int32_t>(text.size()), area.text);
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

bool TQDevice::Poll(bool& gotBytes) {
  gotBytes = false;
  const QApiTable& api = NativeApi();
  ErrorArea area;
  // Any non-zero answer, an error included, means the answer has ended.
  if (api.RequestEOF(&RequestHandle, area.text) != 0) {
    Finish(0, std::string());
    return true;
  }
  char piece[kReadMax + 1] = {};
  const int32_t n = api.RequestReadNonBlock(&RequestHandle, piece, kReadMax, area.text);
  if (n < 0 || n > kReadMax) {
    Finish(n < 0 ? n : kStatusIoError, n < 0 ? area.Text() : ReadCountError(n));
    return true;
  }
  if (n > 0) {
    piece[n] = '\0';
    Response += AreaText(piece, static_cast<size_t>(n));
    gotBytes = true;
  }
  return false;
}

void TQDevice::Abandon() {
  Finish(kStatusTimeout, "no end of the answer within " + std::to_string(RequestTimeoutMs) + " ms");
}

bool TQDevice::CompleteRequest(bool blocking) {
  if (!(Flags & PendingRequest)) return true;
  if (!NativeApiLoaded()) {
    Flags &= ~PendingRequest;
    return true;
  }
  const int64_t deadline = TickCount() + RequestTimeoutMs;
  for (;;) {
    bool gotBytes = false;
    if (Poll(gotBytes)) return true;
    // A device that never ends its answer must not hold the caller's thread for good.
    if (TickCount() >= deadline) {
      if (!blocking) return false;
      Abandon();
      return true;
    }
    if (!gotBytes) {
      if (!blocking) return false;
      std::string ignored;
      SleepWithEvents(1, ignored);
    }
  }
}

void FreeApi() {
  if (!NativeApiLoaded()) return;
  if (DeviceCache) {
    // Every open request ends, within one shared deadline, before the library goes.
    const int64_t deadline = TickCount() + RequestTimeoutMs;
    for (;;) {
      bool open = false;
      for (TQDevice* d : *DeviceCache) {
        if (!d->CompleteRequest(false)) open = true;
      }
      if (!open) break;
      if (TickCount() >= deadline) {
        for (TQDevice* d : *DeviceCache) {
          if (d->Flags & TQDevice::PendingRequest) d->Abandon();
        }
        break;
      }
      std::string ignored;
      SleepWithEvents(1, ignored);
    }
    // Paths handed out by the released library are not to be trusted after it.
    for (TQDevice* d : *DeviceCache) {
      d->PathKnown = false;
      d->RootDevice.clear();
      d->SubPath.clear();
    }
  }
  NativeApi().FreeAPI();
}

}  // namespace quarn
