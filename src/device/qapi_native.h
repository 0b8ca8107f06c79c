// The 15 functions of the native device library qapi.dll, as it exports them: undecorated,
// __cdecl, 8-bit NUL-terminated texts, a caller-owned 257-byte error area.
//
// QAPI_FUNCTIONS is the one list of them. Everything that names or forwards the functions
// (the table, its loader, the stand-in, the test fakes, the export files) is generated from
// it, so a change is made here once. Each entry is X(Name, Result, (Parameters), (Arguments)),
// the exported name being "qapi" Name; where a function takes an error area, it is its last
// parameter.
#pragma once
#include <cstdint>

#if defined(__i386__)
#define QAPI_CALL __attribute__((cdecl))
#else
#define QAPI_CALL
#endif

extern "C" {
typedef struct {
  unsigned char bytes[8];
} QRequestHandle;  // opaque to the caller
}

// clang-format off
#define QAPI_FUNCTIONS(X)                                                                      \
  X(RegisterHub, int32_t, (const char* hub, char* errmsg), (hub, errmsg))                      \
  X(UpdateDeviceList, int32_t, (char* errmsg), (errmsg))                                       \
  X(HandleEvents, int32_t, (char* errmsg), (errmsg))                                           \
  X(Sleep, int32_t, (int32_t ms, char* errmsg), (ms, errmsg))                                  \
  X(GetTickCount, int64_t, (), ())                                                             \
  X(FreeAPI, int32_t, (), ())                                                                  \
  X(GetFunction, int32_t, (const char* className, const char* functionName, char* errmsg),     \
    (className, functionName, errmsg))                                                         \
  X(GetFunctionsByClass, int32_t,                                                              \
    (const char* className, int32_t previousFunction, int32_t* buffer, int32_t bufferSize,     \
     int32_t* neededSize, char* errmsg),                                                       \
    (className, previousFunction, buffer, bufferSize, neededSize, errmsg))                     \
  X(GetFunctionInfo, int32_t,                                                                  \
    (int32_t function, int32_t* device, char* serial, char* functionId, char* third,           \
     char* fourth, char* errmsg),                                                              \
    (function, device, serial, functionId, third, fourth, errmsg))                             \
  X(GetDevicePath, int32_t,                                                                    \
    (int32_t device, char* rootDevice, char* path, int32_t pathSize, int32_t* neededSize,      \
     char* errmsg),                                                                            \
    (device, rootDevice, path, pathSize, neededSize, errmsg))                                  \
  X(RequestOpen, int32_t, (QRequestHandle* request, const char* rootDevice, char* errmsg),     \
    (request, rootDevice, errmsg))                                                             \
  X(RequestWrite, int32_t,                                                                     \
    (QRequestHandle* request, const char* bytes, int32_t count, char* errmsg),                 \
    (request, bytes, count, errmsg))                                                           \
  X(RequestReadNonBlock, int32_t,                                                              \
    (QRequestHandle* request, char* buffer, int32_t maxCount, char* errmsg),                   \
    (request, buffer, maxCount, errmsg))                                                       \
  X(RequestEOF, int32_t, (QRequestHandle* request, char* errmsg), (request, errmsg))           \
  X(RequestClose, int32_t, (QRequestHandle* request, char* errmsg), (request, errmsg))
// clang-format on

extern "C" {
// A parameter list cannot be put in parentheses of its own.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define QAPI_TYPEDEF(Name, Result, Params, Args) typedef Result(QAPI_CALL* qapi##Name##_t) Params;
QAPI_FUNCTIONS(QAPI_TYPEDEF)
#undef QAPI_TYPEDEF
}

namespace quarn {

// Status codes: a negative result is a failure, anything else success. The stand-in gives
// the native library's failures; the device library also gives kStatusNotInitialized (no
// library loaded), kStatusDeviceBusy, kStatusTimeout, kStatusIoError and kStatusKept for its
// own.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusNotInitialized = -1;
constexpr int32_t kStatusInvalidArgument = -2;
constexpr int32_t kStatusInvalidHub = -3;
constexpr int32_t kStatusDeviceNotFound = -4;
constexpr int32_t kStatusDeviceBusy = -6;  // the device has not answered its previous request
constexpr int32_t kStatusTimeout = -7;
constexpr int32_t kStatusIoError = -8;
// Not a failure: the write is kept by its device and goes out at a later write (Unsent::Kept).
constexpr int32_t kStatusKept = 1;

// Sizes of the native text areas, closing NUL included.
constexpr int kErrorAreaSize = 257;
constexpr int kSerialAreaSize = 21;
constexpr int kFunctionIdAreaSize = 21;
constexpr int kThirdAreaSize = 21;
constexpr int kFourthAreaSize = 17;
constexpr int kRootDeviceAreaSize = 21;

// Each function's place in the list.
enum class QApiFunction {
#define QAPI_ENUM(Name, Result, Params, Args) Name,
  QAPI_FUNCTIONS(QAPI_ENUM)
#undef QAPI_ENUM
};

// One "+1" per function, summed where the list is expanded: no parentheses of its own.
#define QAPI_COUNT(Name, Result, Params, Args) +1  // NOLINT(bugprone-macro-parentheses)
constexpr int kQApiFunctionCount = 0 QAPI_FUNCTIONS(QAPI_COUNT);
#undef QAPI_COUNT

// One pointer per native function, in the order of the list.
struct QApiTable {
#define QAPI_MEMBER(Name, Result, Params, Args) qapi##Name##_t Name = nullptr;
  QAPI_FUNCTIONS(QAPI_MEMBER)
#undef QAPI_MEMBER

  bool Complete() const;
};

// The exported names, in list order.
extern const char* const kQApiFunctionNames[kQApiFunctionCount];

}  // namespace quarn
