// Every refusal of the stand-in's functions, with its status and words: before a hub is
// registered, and for arguments that no caller should give. The plug-in never gives them, so
// only this test reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/native_api.h"
#include "qapi_standin/standin.h"

namespace quarn {
namespace {

// One call that must be refused. The first field names the case in a failure message, since a
// lambda cannot describe itself there.
struct Refusal {
  const char* what;
  // Takes just the error area; the other arguments are written into the lambda or captured from
  // the test, so functions with different signatures fit in one list.
  std::function<int32_t(char*)> call;  // with the error area
  int32_t status;
  std::string says;
};

// Makes the calls in list order. Each gets an error area of its own, so words left by one refusal
// cannot pass for those of the next, and EXPECT lets the rest run after a mismatch.
void ExpectRefused(const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) {
    ErrorArea area;
    EXPECT_EQ(r.call(area.text), r.status) << r.what;
    EXPECT_EQ(std::string(area.text), r.says) << r.what;
  }
}

TEST(StandInRefusals, EachSaysWhatWasWrong) {
  // Reset alone registers no hub, which is the state the first list needs.
  standin::Reset(standin::DefaultConfig());
  const QApiTable t = standin::Table();
  // h is opened further down; never is not passed to an open that succeeds, so it stands for a
  // request that does not exist.
  QRequestHandle h{}, never{};
  int32_t buffer[8] = {}, needed = 0, device = 0;
  char root[kRootDeviceAreaSize] = {}, path[64] = {}, serial[64] = {}, id[64] = {}, third[64] = {},
       fourth[64] = {};
  const std::string noHub = "no hub registered";
  // The descriptors here would be good ones once a hub is registered: 257 is 1 * 256 + 1, LED 1 of
  // the first device, and 1 is that device. What is refused is the missing hub.
  ExpectRefused({
      {"UpdateDeviceList", [&](char* e) { return t.UpdateDeviceList(e); }, kStatusNotInitialized,
       noHub},
      {"HandleEvents", [&](char* e) { return t.HandleEvents(e); }, kStatusNotInitialized, noHub},
      {"GetFunction", [&](char* e) { return t.GetFunction("ColorLed", "x", e); },
       kStatusNotInitialized, noHub},
      {"GetFunctionsByClass",
       [&](char* e) { return t.GetFunctionsByClass("ColorLed", 0, buffer, 8, &needed, e); },
       kStatusNotInitialized, noHub},
      {"GetFunctionInfo",
       [&](char* e) { return t.GetFunctionInfo(257, &device, serial, id, third, fourth, e); },
       kStatusNotInitialized, noHub},
      {"GetDevicePath", [&](char* e) { return t.GetDevicePath(1, root, path, 64, &needed, e); },
       kStatusNotInitialized, noHub},
      {"RequestOpen", [&](char* e) { return t.RequestOpen(&h, "QRNCOLR1-0000A", e); },
       kStatusNotInitialized, noHub},
      {"RegisterHub with no hub", [&](char* e) { return t.RegisterHub(nullptr, e); },
       kStatusInvalidArgument, "no hub given"},
      {"RegisterHub of another hub", [&](char* e) { return t.RegisterHub("tcp", e); },
       kStatusInvalidHub, "unsupported hub 'tcp'"},
  });
  ErrorArea area;
  // Must succeed, or the calls below would be refused for want of a hub instead of for their own
  // arguments.
  ASSERT_EQ(t.RegisterHub("usb", area.text), 0) << area.text;
  // An open request lets the bad byte counts and the bad read area below be judged; on a handle
  // that is not open the refusal would be "no such open request".
  ASSERT_EQ(t.RequestOpen(&h, "QRNCOLR1-0000A", area.text), 0) << area.text;
  // 9999 is 39 * 256 + 15, far beyond the three default devices, as is device 99. A path area of
  // one byte has room for the closing NUL and nothing else.
  ExpectRefused({
      {"GetFunction with no class", [&](char* e) { return t.GetFunction(nullptr, "x", e); },
       kStatusInvalidArgument, "no class or function name"},
      {"GetFunctionsByClass with no needed size",
       [&](char* e) { return t.GetFunctionsByClass("ColorLed", 0, buffer, 8, nullptr, e); },
       kStatusInvalidArgument, "bad arguments"},
      {"GetFunctionsByClass with a negative size",
       [&](char* e) { return t.GetFunctionsByClass("ColorLed", 0, buffer, -1, &needed, e); },
       kStatusInvalidArgument, "bad arguments"},
      {"GetFunctionsByClass after an unknown function",
       [&](char* e) { return t.GetFunctionsByClass("ColorLed", 9999, buffer, 8, &needed, e); },
       kStatusDeviceNotFound, "unknown function descriptor"},
      {"GetFunctionInfo of an unknown function",
       [&](char* e) { return t.GetFunctionInfo(9999, &device, serial, id, third, fourth, e); },
       kStatusDeviceNotFound, "unknown function descriptor"},
      {"GetDevicePath of an unknown device",
       [&](char* e) { return t.GetDevicePath(99, root, path, 64, &needed, e); },
       kStatusDeviceNotFound, "unknown device descriptor"},
      {"GetDevicePath into a byte",
       [&](char* e) { return t.GetDevicePath(1, root, path, 1, &needed, e); },
       kStatusInvalidArgument, "path buffer too small"},
      {"RequestOpen with no handle",
       [&](char* e) { return t.RequestOpen(nullptr, "QRNCOLR1-0000A", e); }, kStatusInvalidArgument,
       "bad arguments"},
      {"RequestOpen of no device", [&](char* e) { return t.RequestOpen(&never, "NOPE", e); },
       kStatusDeviceNotFound, "device not connected: NOPE"},
      {"RequestWrite of a request never opened",
       [&](char* e) { return t.RequestWrite(&never, "x", 1, e); }, kStatusInvalidArgument,
       "no such open request"},
      {"RequestWrite of a negative count", [&](char* e) { return t.RequestWrite(&h, "x", -1, e); },
       kStatusInvalidArgument, "bad byte count"},
      {"RequestWrite of no bytes", [&](char* e) { return t.RequestWrite(&h, nullptr, 1, e); },
       kStatusInvalidArgument, "bad byte count"},
      {"RequestReadNonBlock into nothing",
       [&](char* e) { return t.RequestReadNonBlock(&h, nullptr, 4, e); }, kStatusInvalidArgument,
       "bad read area"},
      {"RequestEOF of a request never opened", [&](char* e) { return t.RequestEOF(&never, e); },
       kStatusInvalidArgument, "no such open request"},
  });
  // After the close, h must be refused in the same words as a handle that was never opened. The
  // close itself is given no error area.
  t.RequestClose(&h, nullptr);
  ExpectRefused({{"RequestEOF of a closed request", [&](char* e) { return t.RequestEOF(&h, e); },
                  kStatusInvalidArgument, "no such open request"}});
  t.FreeAPI();
}

}  // namespace
}  // namespace quarn
