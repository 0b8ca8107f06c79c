/*
 * Stands in for the native library in tests: C callbacks that answer from one shared state, which
 * a test fills with functions, scripted answers and hooks. All but GetTickCount log their call
 * there first, so a test can check order and arguments. Install must run before anything else
 * here, because Get dereferences the pointer it sets. RequestOpen takes the next scripted answer,
 * RequestReadNonBlock hands it out piece by piece, and RequestEOF tells when it is used up.
 */
#include "fake_qapi.h"

#include <cstdio>
#include <cstring>

namespace quarn::fake {

namespace {

// Null until Install, which owns and replaces it; references from an earlier Install or Get dangle
// afterwards.
Qapi* g_fake = nullptr;

void Say(char* errmsg, const std::string& text) {
  if (errmsg) std::snprintf(errmsg, kErrorAreaSize, "%s", text.c_str());
}
void Put(char* area, size_t size, const std::string& text) {
  if (area) std::snprintf(area, size, "%s", text.c_str());
}

extern "C" {
int32_t QAPI_CALL RegisterHub(const char* hub, char* e) {
  Get().calls.push_back(std::string("RegisterHub ") + hub);
  if (Get().registerResult != 0) Say(e, Get().registerMessage);
  return Get().registerResult;
}
// This hook and handleEvents are called without a check, so both must be callable.
int32_t QAPI_CALL UpdateDeviceList(char* e) {
  Get().calls.push_back("UpdateDeviceList");
  return Get().updateDeviceList(e);
}
int32_t QAPI_CALL HandleEvents(char* e) {
  Get().calls.push_back("HandleEvents");
  return Get().handleEvents(e);
}
int32_t QAPI_CALL Sleep(int32_t ms, char* e) {
  Get().calls.push_back("Sleep " + std::to_string(ms));
  // A hook replaces the clock's step too: unless it moves now itself, a caller waiting on
  // GetTickCount sees time stand still.
  if (Get().sleep) return Get().sleep(ms, e);
  Get().now += ms;
  return 0;
}
int64_t QAPI_CALL GetTickCount() { return Get().now; }
// Only logged; the state stays, so calls can still be inspected after the library is freed.
int32_t QAPI_CALL FreeAPI() {
  Get().calls.push_back("FreeAPI");
  return 0;
}
int32_t QAPI_CALL GetFunction(const char* cls, const char* name, char* e) {
  Get().calls.push_back(std::string("GetFunction ") + cls + " " + name);
  if (Get().getFunction) return Get().getFunction(cls, name, e);
  for (const auto& [fd, f] : Get().functions) {
    if (f.cls == cls && f.name == name) return fd;
  }
  Say(e, std::string("no function ") + name);
  return -4;
}
int32_t QAPI_CALL GetFunctionsByClass(const char* cls, int32_t previous, int32_t* buffer, int32_t size,
                                      int32_t* needed, char*) {
  Get().calls.push_back(std::string("GetFunctionsByClass ") + cls + " " + std::to_string(previous));
  std::vector<int32_t> after;
  // Zero lists from the start, any other value from just after that descriptor. With 257, 258 and
  // 259 in the class, previous 257 gives 258 and 259, and needed is 8 bytes; a 4-byte buffer gets
  // only 258, still with result 0. A previous not in the class gives an empty list.
  bool started = previous == 0;
  for (const auto& [fd, f] : Get().functions) {
    if (f.cls != cls) continue;
    if (started) after.push_back(fd);
    // Set after the push, so previous itself is left out.
    if (fd == previous) started = true;
  }
  *needed = static_cast<int32_t>(4 * after.size());
  for (size_t i = 0; i < after.size() && i < static_cast<size_t>(size) / 4; ++i) buffer[i] = after[i];
  return 0;
}
int32_t QAPI_CALL GetFunctionInfo(int32_t fd, int32_t* device, char* serial, char* id, char* third,
                                  char* fourth, char* e) {
  Get().calls.push_back("GetFunctionInfo " + std::to_string(fd));
  auto it = Get().functions.find(fd);
  if (it == Get().functions.end()) {
    Say(e, "unknown descriptor");
    return -4;
  }
  if (device) *device = it->second.device;
  Put(serial, kSerialAreaSize, it->second.serial);
  Put(id, kFunctionIdAreaSize, it->second.id);
  Put(third, kThirdAreaSize, "third");
  Put(fourth, kFourthAreaSize, "fourth");
  return 0;
}
int32_t QAPI_CALL GetDevicePath(int32_t device, char* root, char* path, int32_t size, int32_t* needed,
                                char* e) {
  Get().calls.push_back("GetDevicePath " + std::to_string(device) + " " + std::to_string(size));
  // The hook can only refuse: a result of 0 or more falls through to the stored path.
  if (Get().getDevicePath) {
    const int32_t r = Get().getDevicePath(device, e);
    if (r < 0) return r;
  }
  const auto& p = Get().paths[device];
  Put(root, kRootDeviceAreaSize, p.first);
  *needed = static_cast<int32_t>(p.second.size() + 1);
  // Without a buffer this is a size query: a 10-character path needs 11, counting the terminator.
  if (path && size > 0) Put(path, static_cast<size_t>(size), p.second);
  return 0;
}
int32_t QAPI_CALL RequestOpen(QRequestHandle* h, const char* root, char* e) {
  Get().calls.push_back(std::string("RequestOpen ") + root);
  if (Get().requestOpen) {
    const int32_t r = Get().requestOpen(e);
    if (r < 0) return r;
  }
  // Counted after the hook, so a refused open neither counts nor uses up an answer.
  ++Get().opens;
  std::memset(h->bytes, 0, sizeof h->bytes);
  h->bytes[0] = static_cast<unsigned char>(Get().opens);
  // Unread pieces of the previous request are dropped; with no answer queued, reads return 0.
  Get().current.clear();
  if (!Get().answers.empty()) {
    Get().current = Get().answers.front();
    Get().answers.pop_front();
  }
  return 0;
}
int32_t QAPI_CALL RequestWrite(QRequestHandle*, const char* bytes, int32_t count, char* e) {
  const std::string text(bytes, static_cast<size_t>(count));
  Get().calls.push_back("RequestWrite");
  if (Get().requestWrite) {
    const int32_t r = Get().requestWrite(text, e);
    if (r < 0) return r;
  }
  Get().written.push_back(text);
  return count;
}
int32_t QAPI_CALL RequestReadNonBlock(QRequestHandle*, char* buffer, int32_t max, char* e) {
  Get().calls.push_back("RequestReadNonBlock " + std::to_string(max));
  if (Get().current.empty()) return 0;
  const Read r = Get().current.front();
  Get().current.pop_front();
  // A piece without bytes is a bare result: 0 for nothing yet, negative for a failure.
  if (r.bytes.empty()) {
    if (r.count < 0) Say(e, "read failed");
    return r.count;
  }
  std::memcpy(buffer, r.bytes.data(), r.bytes.size());
  return static_cast<int32_t>(r.bytes.size());
}
int32_t QAPI_CALL RequestEOF(QRequestHandle*, char*) {
  Get().calls.push_back("RequestEOF");
  // With eofAfterScript off, a used-up answer never ends, like a device that stalls.
  return Get().current.empty() && Get().eofAfterScript ? 1 : 0;
}
int32_t QAPI_CALL RequestClose(QRequestHandle*, char* e) {
  Get().calls.push_back(std::string("RequestClose") + (e ? " with area" : ""));
  ++Get().closes;
  return 0;
}
}  // extern "C"

}  // namespace

Qapi& Get() { return *g_fake; }

Qapi& Install() {
  delete g_fake;
  g_fake = new Qapi();
  QApiTable t;
  t.RegisterHub = RegisterHub;
  t.UpdateDeviceList = UpdateDeviceList;
  t.HandleEvents = HandleEvents;
  t.Sleep = Sleep;
  t.GetTickCount = GetTickCount;
  t.FreeAPI = FreeAPI;
  t.GetFunction = GetFunction;
  t.GetFunctionsByClass = GetFunctionsByClass;
  t.GetFunctionInfo = GetFunctionInfo;
  t.GetDevicePath = GetDevicePath;
  t.RequestOpen = RequestOpen;
  t.RequestWrite = RequestWrite;
  t.RequestReadNonBlock = RequestReadNonBlock;
  t.RequestEOF = RequestEOF;
  t.RequestClose = RequestClose;
  SetNativeApi(t);
  return *g_fake;
}

// Matches by prefix: "GetFunction" also counts GetFunctionInfo and GetFunctionsByClass, while
// "GetFunction " with the space does not.
int Count(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : Get().calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

}  // namespace quarn::fake
