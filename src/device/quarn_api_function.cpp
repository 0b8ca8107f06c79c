// Function objects: failures recorded (and raised unless switched off), resolution by class
// and name with one device-list refresh, and attribute writes as HTTP GET requests.
#include <cstdio>
#include <cstring>

#include "device/quarn_api.h"

namespace quarn {

// Both fields are stored before the throw, so a caller that catches the exception can still read
// them from the object; only the exception's text gets the prefix. With ExceptionsDisabled set the
// call returns normally, which is why callers return their status right after it.
void TQFunction::ReportError(int32_t status, const std::string& message) {
  ErrorType = status;
  ErrorMessage = message;
  if (!ExceptionsDisabled) throw qAPI_Exception(status, "QuarnApi error : " + message);
}

// Returns 0 or a negative status and passes the descriptor out separately. A failed refresh ends
// the search with its own status; otherwise the second lookup decides.
int32_t TQFunction::ResolveDescriptor(int32_t& descriptor, std::string& errorText) {
  descriptor = GetFunction(FunctionClass, FunctionName, errorText);
  if (descriptor >= 0) return 0;
  const int32_t refresh = UpdateDeviceList(errorText);
  if (refresh < 0) return refresh;
  descriptor = GetFunction(FunctionClass, FunctionName, errorText);
  return descriptor < 0 ? descriptor : 0;
}

// Besides finding the device, this fills serial_ and functionId_, the id that BuildSetRequest puts
// in the path. device is assigned only when 0 is returned.
int32_t TQFunction::GetDevice(TQDevice*& device, std::string& errorText) {
  int32_t descriptor = 0;
  const int32_t status = ResolveDescriptor(descriptor, errorText);
  if (status < 0) return status;
  std::string& serial = serial_;
  const int32_t deviceDescriptor = GetFunctionDevice(descriptor, serial, errorText, &functionId_);
  if (deviceDescriptor < 0) return deviceDescriptor;
  device = TQDevice::FindDevice(deviceDescriptor, serial);
  return 0;
}

// An empty hardwareId with status 0 marks the end of the list; a failure leaves the string as it
// was and goes through ReportError.
int32_t TQFunction::NextHardwareId(std::string& hardwareId) {
  std::string errorText;
  int32_t descriptor = 0;
  int32_t status = ResolveDescriptor(descriptor, errorText);
  if (status < 0) {
    ReportError(status, errorText);
    return status;
  }
  int32_t next[1] = {0};
  int32_t needed = 0;
  status = GetFunctionsByClass(FunctionClass, descriptor, next, 4, needed, errorText);
  if (status < 0) {
    ReportError(status, errorText);
    return status;
  }
  // No whole descriptor follows: a needed size of 0 to 3 bytes, or a negative one.
  if (needed / 4 <= 0) {
    hardwareId.clear();
    return 0;
  }
  FunctionInfo info;
  status = GetFunctionInfo(next[0], info, errorText);
  if (status < 0) {
    ReportError(status, errorText);
    return status;
  }
  hardwareId = info.serial + "." + info.functionId;
  return 0;
}

std::string EscapeValue(const std::string& value) {
  std::string out;
  AppendEscaped(value, out);
  return out;
}

void AppendEscaped(const std::string& value, std::string& out) {
  static const char hex[] = "0123456789ABCDEF";
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up, where a negative char
  // would index outside hex. '#' (0x23) becomes %23.
  for (unsigned char c : value) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

int32_t TQFunction::BuildSetRequest(const std::string& attribute, const std::string& value,
                                    std::string& request, TQDevice*& device,
                                    std::string& errorText) {
  // This must come first because it refreshes functionId_; on failure the old request text stays.
  const int32_t status = GetDevice(device, errorText);
  if (status < 0) return status;
  request.clear();
  AppendSetRequest(functionId_, attribute, value, request);
  return 0;
}

// With id led1, attribute rgbColor and value 0xFF0000 the target is
// /api/led1/rgbColor?rgbColor=0xFF0000. Only value is escaped, and an empty attribute leaves just
// /api/led1/ and ignores value.
void AppendSetRequest(std::string_view functionId, const std::string& attribute,
                      const std::string& value, std::string& request) {
  // Built in place: once the request has grown to its size, writing it allocates nothing.
  request.append("GET /api/");
  request.append(functionId.data(), functionId.size());
  request.push_back('/');
  if (!attribute.empty()) {
    request.append(attribute).push_back('?');
    request.append(attribute).push_back('=');
    AppendEscaped(value, request);
  }
  request.append(" HTTP/1.1\r\n\r\n");
}

int32_t TQFunction::SetAttribute(const std::string& attribute, const std::string& value,
                                 WaitDeadline* budget, Unsent unsent) {
  std::string errorText;
  TQDevice* device = nullptr;
  int32_t status = BuildSetRequest(attribute, value, request_, device, errorText);
  // The send is skipped when building failed, since device may still be null then; both failures
  // share the one report below.
  if (status >= 0) status = device->SendRequest(request_, nullptr, 0, errorText, budget, unsent);
  if (status < 0) {
    ReportError(status, errorText);
    return status;
  }
  return 0;
}

}  // namespace quarn
