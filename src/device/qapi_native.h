// The 15 functions of the native device library qapi.dll, as it exports them: undecorated,
// __cdecl, 8-bit NUL-terminated texts, a caller-owned 257-byte error area.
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

typedef int32_t(QAPI_CALL* qapiRegisterHub_t)(const char* hub, char* errmsg);
typedef int32_t(QAPI_CALL* qapiUpdateDeviceList_t)(char* errmsg);
typedef int32_t(QAPI_CALL* qapiHandleEvents_t)(char* errmsg);
typedef int32_t(QAPI_CALL* qapiSleep_t)(int32_t ms, char* errmsg);
typedef int64_t(QAPI_CALL* qapiGetTickCount_t)(void);
typedef int32_t(QAPI_CALL* qapiFreeAPI_t)(void);
typedef int32_t(QAPI_CALL* qapiGetFunction_t)(const char* className, const char* functionName,
                                              char* errmsg);
typedef int32_t(QAPI_CALL* qapiGetFunctionsByClass_t)(const char* className, int32_t previousFunction,
                                                      int32_t* buffer, int32_t bufferSize,
                                                      int32_t* neededSize, char* errmsg);
typedef int32_t(QAPI_CALL* qapiGetFunctionInfo_t)(int32_t function, int32_t* device, char* serial,
                                                  char* functionId, char* third, char* fourth,
                                                  char* errmsg);
typedef int32_t(QAPI_CALL* qapiGetDevicePath_t)(int32_t device, char* rootDevice, char* path,
                                                int32_t pathSize, int32_t* neededSize, char* errmsg);
typedef int32_t(QAPI_CALL* qapiRequestOpen_t)(QRequestHandle* request, const char* rootDevice,
                                              char* errmsg);
typedef int32_t(QAPI_CALL* qapiRequestWrite_t)(QRequestHandle* request, const char* bytes,
                                               int32_t count, char* errmsg);
typedef int32_t(QAPI_CALL* qapiRequestReadNonBlock_t)(QRequestHandle* request, char* buffer,
                                                      int32_t maxCount, char* errmsg);
typedef int32_t(QAPI_CALL* qapiRequestEOF_t)(QRequestHandle* request, char* errmsg);
typedef int32_t(QAPI_CALL* qapiRequestClose_t)(QRequestHandle* request, char* errmsg);

}  // extern "C"

namespace quarn {

// Sizes of the native text areas, closing NUL included.
constexpr int kErrorAreaSize = 257;
constexpr int kSerialAreaSize = 21;
constexpr int kFunctionIdAreaSize = 21;
constexpr int kThirdAreaSize = 21;
constexpr int kFourthAreaSize = 17;
constexpr int kRootDeviceAreaSize = 21;

// One pointer per native function, in the order the library's header lists them.
struct QApiTable {
  qapiRegisterHub_t RegisterHub = nullptr;
  qapiUpdateDeviceList_t UpdateDeviceList = nullptr;
  qapiHandleEvents_t HandleEvents = nullptr;
  qapiSleep_t Sleep = nullptr;
  qapiGetTickCount_t GetTickCount = nullptr;
  qapiFreeAPI_t FreeAPI = nullptr;
  qapiGetFunction_t GetFunction = nullptr;
  qapiGetFunctionsByClass_t GetFunctionsByClass = nullptr;
  qapiGetFunctionInfo_t GetFunctionInfo = nullptr;
  qapiGetDevicePath_t GetDevicePath = nullptr;
  qapiRequestOpen_t RequestOpen = nullptr;
  qapiRequestWrite_t RequestWrite = nullptr;
  qapiRequestReadNonBlock_t RequestReadNonBlock = nullptr;
  qapiRequestEOF_t RequestEOF = nullptr;
  qapiRequestClose_t RequestClose = nullptr;

  bool Complete() const;
};

// The exported names, in table order.
extern const char* const kQApiFunctionNames[15];

}  // namespace quarn
