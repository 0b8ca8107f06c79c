// The device access library's core over the native library: hub registration, device list,
// events, waiting and time; the function objects with their errors and attribute writes;
// the device objects that carry the HTTP requests; the module function and its cache.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/native_api.h"
#include "device/qjson.h"
#include "device/wait_rules.h"

namespace quarn {

// ---- Library core ----------------------------------------------------------------------

extern bool ExceptionsDisabled;

// The failure of every call made before the native library is loaded.
int32_t NotLoaded(std::string& errorText);

int32_t RegisterHub(const std::string& hub, std::string& errorText);
int32_t UpdateDeviceList(std::string& errorText);
int32_t HandleEvents(std::string& errorText);
int32_t SleepWithEvents(int32_t milliseconds, std::string& errorText);
int64_t TickCount();
// Completes every open request within one shared deadline (see wait_rules.h): a deadline
// of its own, or the budget of the callback that releases the library.
void FreeApi(WaitDeadline* budget = nullptr);
void DisableExceptions();

int32_t GetFunction(const std::string& className, const std::string& functionName,
                    std::string& errorText);
int32_t GetFunctionsByClass(const std::string& className, int32_t previousFunction, int32_t* buffer,
                            int32_t bufferSize, int32_t& neededSize, std::string& errorText);
struct FunctionInfo {
  int32_t device = 0;
  std::string serial, functionId, third, fourth;
};
int32_t GetFunctionInfo(int32_t function, FunctionInfo& info, std::string& errorText);
// The descriptor of the device that holds the function, that device's serial and, when asked
// for, the function's id, all from one call of the native library.
int32_t GetFunctionDevice(int32_t function, std::string& serial, std::string& errorText,
                          std::string* functionId = nullptr);

// Creates the library's caches when the DLL loads and frees them, colour LEDs first, then
// modules, then devices, when it unloads (see quarn_api_core.cpp).
void QuarnApiStart();
void QuarnApiEnd();

// ---- Exceptions --------------------------------------------------------------------------

class qAPI_Exception : public std::runtime_error {
 public:
  qAPI_Exception(int32_t status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int32_t Status() const { return status_; }

 private:
  int32_t status_;
};

// ---- Devices and requests ----------------------------------------------------------------

class TQDevice;
using CompletionCallback = void (*)(TQDevice* device, uint32_t userData, int32_t status,
                                    const std::string& response, const std::string& errorText);

class TQDevice {
 public:
  static constexpr uint32_t PendingRequest = 1;
  // A wait for this device ended without its answer: it is not waited for until one of its
  // answers ends (see wait_rules.h).
  static constexpr uint32_t Held = 2;

  TQDevice(int32_t descriptor, std::string serial)
      : Descriptor(descriptor), Serial(std::move(serial)) {}
  // The object of the device with this serial (any letter case), reached through this
  // descriptor now. A device is known by what it is, not by its descriptor: the native library
  // may give a descriptor, once issued, to another device (one whose descriptors are places in
  // its list does so whenever its list changes). So a request goes to the device that holds
  // its function now, the one-open-request rule holds per real device, and a known path is
  // asked again when the device is reached through another descriptor than the one its path
  // was asked through; a steady start still asks each path once. A device of no serial (which
  // no sound library reports) is known by its descriptor.
  static TQDevice* FindDevice(int32_t descriptor, const std::string& serial = std::string());
  // The object of the device with this serial, if there is one; nothing is made or moved.
  static const TQDevice* Known(const std::string& serial);

  // budget: the deadline of the player callback that writes, shared by all its waits; none
  // outside a callback, where only the request's own RequestTimeoutMs bounds the wait.
  // A held device whose request is still open gets nothing sent: kStatusDeviceBusy, or, for a
  // write that is kept (unsent), kStatusKept. A device that keeps writes sends the oldest of
  // them in the place of this one.
  int32_t SendRequest(const std::string& request, CompletionCallback callback, uint32_t userData,
                      std::string& errorText, WaitDeadline* budget = nullptr,
                      Unsent unsent = Unsent::Dropped);
  // True when no request is open any more; false while one is: in non-blocking mode when
  // nothing more has come, and when the device is held.
  bool CompleteRequest(bool blocking, WaitDeadline* budget = nullptr);

  int32_t Descriptor;  // the descriptor it was last reached through
  const std::string Serial;
  uint32_t Flags = 0;
  QRequestHandle RequestHandle = {};
  std::string Response;
  uint32_t UserData = 0;
  CompletionCallback Callback = nullptr;
  std::string RootDevice;
  std::string SubPath;
  bool PathKnown = false;
  // The start writes this device keeps, still to be sent.
  size_t KeptWrites() const { return kept_.size(); }

 private:
  friend void FreeApi(WaitDeadline* budget);
  struct KeptWrite {
    std::string request;
    CompletionCallback callback;
    uint32_t userData;
  };
  // Path query, open and write of one request, with no wait: the device is idle.
  int32_t Send(const std::string& request, CompletionCallback callback, uint32_t userData,
               std::string& errorText);
  // Whether the open request's answer has ended; it is then closed.
  bool AnswerEnded();
  enum class Piece { Failed, Bytes, Nothing };
  // One read of the open request: a failure (which closes it), bytes or nothing.
  Piece ReadPiece();
  // Reads the open request's answer, at most maxPieces pieces of it, pausing for more only
  // when waitForMore is set and the wait is not over; true when the request has ended (and
  // is closed). gotBytes, if given, is set when a piece came.
  bool ReadAnswer(Wait& wait, bool waitForMore, int maxPieces = INT32_MAX,
                  bool* gotBytes = nullptr);
  // Closes the open request before its answer has ended: the callback hears a timeout.
  void Cut();
  void Finish(int32_t status, const std::string& errorText);
  std::string sendText_;                   // the request as sent, its room kept for the next
  WaitDeadline opened_{RequestTimeoutMs};  // the open request's own RequestTimeoutMs
  std::deque<KeptWrite> kept_;             // oldest first
};

void FreeDeviceCache();
size_t DeviceCacheSize();

// ---- Function objects --------------------------------------------------------------------

class TQModule;

class TQFunction {
 public:
  TQFunction(std::string functionClass, std::string functionName)
      : FunctionClass(std::move(functionClass)), FunctionName(std::move(functionName)) {}
  virtual ~TQFunction() = default;
  TQFunction(const TQFunction&) = delete;
  TQFunction& operator=(const TQFunction&) = delete;

  virtual int32_t ParseAttributes(const JsonRecord& record) = 0;

  void ReportError(int32_t status, const std::string& message);
  int32_t ResolveDescriptor(int32_t& descriptor, std::string& errorText);
  // The function's device, found through its descriptor and one look at its information,
  // which also gives the function's id for a request.
  int32_t GetDevice(TQDevice*& device, std::string& errorText);
  int32_t NextHardwareId(std::string& hardwareId);
  // A write's request and the device it goes to, from the one look of GetDevice.
  int32_t BuildSetRequest(const std::string& attribute, const std::string& value,
                          std::string& request, TQDevice*& device, std::string& errorText);
  // budget and unsent: as for TQDevice::SendRequest. A kept write is no failure: 0.
  int32_t SetAttribute(const std::string& attribute, const std::string& value,
                       WaitDeadline* budget = nullptr, Unsent unsent = Unsent::Dropped);
  TQModule* GetModule();

  const std::string FunctionClass;
  const std::string FunctionName;
  int32_t ErrorType = 0;
  std::string ErrorMessage;

 private:
  std::string request_;     // the last request's text, its room kept for the next
  std::string serial_;      // the last write's device serial, likewise
  std::string functionId_;  // and the function's id
};

// Percent-escaping of an attribute value: letters and digits stay, every other byte is
// written as "%" and two upper-case hexadecimal digits.
std::string EscapeValue(const std::string& value);
void AppendEscaped(const std::string& value, std::string& out);
// The request line of an attribute write ("GET /api/ID/ATTR?ATTR=VALUE HTTP/1.1", the value
// escaped) and its empty line; a read when the attribute is empty.
void AppendSetRequest(std::string_view functionId, const std::string& attribute,
                      const std::string& value, std::string& request);
// The request as it is sent to a device: its first "/" gives way to the device's sub-path.
void AppendWithSubPath(const std::string& request, const std::string& subPath, std::string& text);

// ---- Module function -------------------------------------------------------------------

class TQModule final : public TQFunction {
 public:
  explicit TQModule(const std::string& key) : TQFunction("Module", key) {}
  int32_t ParseAttributes(const JsonRecord& record) override;

  std::string productName = "!INVALID!";
  std::string serialNumber = "!INVALID!";
  std::string logicalName = "!INVALID!";
  int32_t productId = -1;
  int32_t productRelease = -1;
  std::string firmwareRelease = "!INVALID!";
  int32_t persistentSettings = -1;
  int32_t luminosity = -1;
  int32_t beacon = -1;
  int32_t upTime = -1;
  int32_t usbCurrent = -1;
  std::string realmHTTP = "!INVALID!";
  std::string adminPassword = "!INVALID!";
  std::string userPassword = "!INVALID!";
  int32_t rebootCountdown = INT32_MIN;
  int32_t usbBandwidth = -1;
};

TQModule* FindModule(const std::string& key);
int32_t SetLuminosity(TQModule* module, int32_t newValue, WaitDeadline* budget = nullptr,
                      Unsent unsent = Unsent::Dropped);
void FreeModuleCache();

// Orders keys as the caches do: byte by byte, ignoring the case of ASCII letters.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// The same key to the caches: equal but for the case of ASCII letters.
bool CaseInsensitiveEqual(const std::string& a, const std::string& b);

}  // namespace quarn
