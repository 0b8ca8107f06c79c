// A scripted native library with a clock of its own, for tests where the exact sequence of
// native calls matters. Every call is logged; each function's behaviour can be replaced. It
// also keeps the rules a real library would enforce (one open request per handle, nothing
// used after it is closed, nothing open when the library is freed) and notes each breach.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/native_api.h"

namespace quarn::fake {

struct Function {
  std::string cls, name;  // looked up by class and name
  int32_t device = 1;
  std::string serial, id;
};

// What one read of an open request returns: bytes, or (with no bytes) a count.
struct Read {
  std::string bytes;
  int32_t count = 0;  // used when bytes is empty: 0 = nothing yet, negative = failure
};
using Script = std::deque<Read>;

// One request the library opened and has not closed yet.
struct OpenRequest {
  const QRequestHandle* where = nullptr;  // the caller's handle record
  std::string root;
  Script script;
  bool endsAfterScript = true;
  bool streams = false;    // sends full pieces for ever, one a millisecond
  int64_t readableAt = 0;  // nothing of the answer arrives before this time
  std::string device;      // once written: the device it went to, root and sub-path
};

struct Qapi {
  int64_t now = 1000;  // milliseconds; each native sleep advances it by its argument
  // Above 0: a sleep takes whole quanta of this many milliseconds, as on Windows' default timer
  // a "1 ms" sleep takes a tick of about 16 ms.
  int64_t sleepQuantumMs = 0;
  std::vector<std::string> calls;
  bool keepCalls = true;  // false: calls are not logged (a fuzzer's millions of them)
  size_t callLimit = 0;   // more logged calls than this throw (0: no limit)

  std::map<int32_t, Function> functions;  // by descriptor, in enumeration order
  // Device descriptor -> root serial and sub-path of the path query.
  std::map<int32_t, std::pair<std::string, std::string>> paths;

  std::function<int32_t(char*)> updateDeviceList = [](char*) { return 0; };
  std::function<int32_t(char*)> handleEvents = [](char*) { return 0; };
  std::function<int32_t(int32_t, char*)> sleep;  // default: advance the clock, return 0
  std::function<int32_t(const std::string&, const std::string&, char*)>
      getFunction;                                       // default: table
  std::function<int32_t(int32_t, char*)> getDevicePath;  // nullptr: succeed; else its result
  std::optional<int32_t> pathNeeded;   // the needed size the path query reports, if not the path's
  std::optional<int32_t> classNeeded;  // the needed size the class enumeration reports, if set
  std::function<int32_t(char*)> requestOpen;  // nullptr: succeed
  // Given the request's root and its text; nullptr: succeed.
  std::function<int32_t(const std::string&, const std::string&, char*)> requestWrite;
  int32_t registerResult = 0;
  std::string registerMessage;
  // Reads of each opened request, in order of opening; when none is left, defaultAnswer.
  // An exhausted script ends the answer.
  std::deque<Script> answers;
  Script defaultAnswer;
  int64_t answerLatencyMs = 0;           // from the open to the first byte of each answer
  bool eofAfterScript = true;            // false: once its reads run out, an answer never ends
  std::set<std::string> silentRoots;     // devices reached through these never answer
  std::set<std::string> streamingRoots;  // ... or keep sending without an end
  // Requests closed after their answer ended, and closed before that, by root.
  std::map<std::string, int> closedComplete, closedCut;
  // Requests that were written, as sent, and the opens and closes seen.
  std::vector<std::string> written;
  std::vector<std::pair<std::string, std::string>> writtenTo;  // root, request
  int opens = 0, closes = 0;
  std::map<uint32_t, OpenRequest> open;  // by handle id
  bool registered = true;                // false after FreeAPI until a hub is registered
  std::vector<std::string> breaches;     // rules of the native library the caller broke
  // Rules of the devices themselves, which hold while the library tells the truth: no request
  // written to a device (root and sub-path) while another to it is open, and every write to
  // the device that holds the function GetFunction found last.
  std::vector<std::string> deviceBreaches;
  std::string lastLookup;  // that function's name; empty when unknown
};

Qapi& Get();
// Starts a fresh fake and puts its table in place of the native library; the fake's clock is
// also the system clock of the library's waits. Uninstall frees it and gives the waits the
// system's own clock back.
Qapi& Install();
void Uninstall();
// The fake's table, for wrapping.
QApiTable Table();
// Whether a call of the fake is under way (its own allocations are not the library's).
bool InsideFake();
// A colour LED "colorLed<n>" of device `device` with serial `serial`, at descriptor fd; the
// module of that device; each reached at the root of its serial.
void AddLed(Qapi& q, int32_t fd, int32_t device, const std::string& serial, int n);
void AddModule(Qapi& q, int32_t fd, int32_t device, const std::string& serial);
// The request of one attribute write, as a device whose sub-path is "/" receives it.
std::string SetRequest(const std::string& functionId, const std::string& attribute,
                       const std::string& value);
// What a start sends a module whose LEDs are colorLed1 to colorLed<leds>, in order: each LED
// red, the module's luminosity 2, the LED off.
std::vector<std::string> StartWrites(int leds);
bool IsColourWrite(const std::string& request);
// The library gives its devices and functions other descriptors, as one whose descriptors are
// places in its lists does when they change: each descriptor a map names becomes its value.
void Renumber(Qapi& q, const std::map<int32_t, int32_t>& devices,
              const std::map<int32_t, int32_t>& functions = {});
// A device and its functions are gone, as a module unplugged.
void Unplug(Qapi& q, int32_t device);
// The id under which `open` keeps the request a handle names (0 for none).
uint32_t HandleId(const QRequestHandle* h);
// Calls whose log line starts with this prefix.
int Count(const std::string& prefix);

}  // namespace quarn::fake
