#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "device_fixture.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

class CoreTest : public DeviceTest {};

TEST_F(CoreTest, SleepWithEventsZeroOrNegativeMakesOneEventPassAndNoSleep) {
  for (int32_t ms : {0, -5, INT32_MIN}) {
    fake->calls.clear();
    std::string error = "before";
    EXPECT_EQ(SleepWithEvents(ms, error), 0);
    EXPECT_EQ(fake->calls, Calls{"HandleEvents"}) << ms;
    EXPECT_EQ(error, "");  // the (empty) native sleep message replaces what was there
  }
  fake->handleEvents = [](char* e) { return std::strcpy(e, "event trouble"), -6; };
  std::string error;
  EXPECT_EQ(SleepWithEvents(0, error), -6);
  EXPECT_EQ(error, "");  // the event pass's message is replaced too
}

TEST_F(CoreTest, SleepWithEventsWaitsUntilTheDeadlineInOneMillisecondSleeps) {
  std::string error;
  fake->now = 5000;
  EXPECT_EQ(SleepWithEvents(3, error), 0);
  EXPECT_EQ(fake->now, 5003);
  EXPECT_EQ(fake->calls, (Calls{"HandleEvents", "Sleep 1", "HandleEvents", "Sleep 1",
                                "HandleEvents", "Sleep 1"}));
}

TEST_F(CoreTest, SleepWithEventsSleepsOnlyWhileTheDeadlineIsAhead) {
  // A sleep that takes far longer than asked: one pass, one sleep, then the deadline is past.
  fake->sleep = [](int32_t, char*) { return fake::Get().now += 50, 0; };
  std::string error;
  EXPECT_EQ(SleepWithEvents(10, error), 0);
  EXPECT_EQ(fake->calls, (Calls{"HandleEvents", "Sleep 1"}));
}

// A native clock near either end of its range (both clocks are the fake's here) cannot make the
// deadline overflow: the wait still ends, by its count of sleeps.
TEST_F(CoreTest, SleepWithEventsEndsWithTheClockAtTheEndsOfItsRange) {
  fake->sleep = [](int32_t, char*) { return 0; };  // the clock stands still
  std::string error;
  fake->now = INT64_MAX - 1;
  EXPECT_EQ(SleepWithEvents(3, error), 0);
  EXPECT_EQ(fake::Count("Sleep "), 3);
  fake->calls.clear();
  fake->now = INT64_MIN;
  EXPECT_EQ(SleepWithEvents(-5, error), 0);
  EXPECT_EQ(fake->calls, Calls{"HandleEvents"});
}

int64_t StoppedSystemClock() { return 77; }

// A native clock whose readings leap between the ends of its range, so that each look at a
// deadline says the opposite of the one before, with the system's clock standing still: the
// wait still ends after its counted sleeps, whichever look comes first.
TEST_F(CoreTest, SleepWithEventsEndsAfterItsSleepsWhateverTheNativeClockReads) {
  SetSystemClock(StoppedSystemClock);
  static bool high;
  QApiTable table = fake::Table();
  table.GetTickCount = [] { return (high = !high) ? INT64_MAX : INT64_MIN; };
  SetNativeApi(table);
  fake->callLimit = 1000;  // a loop that does not end fails here instead of hanging
  for (bool startHigh : {false, true}) {
    for (int32_t ms : {1, 3, 50}) {
      high = startHigh;
      fake->calls.clear();
      std::string error;
      EXPECT_EQ(SleepWithEvents(ms, error), 0);
      EXPECT_LE(fake::Count("Sleep "), MaxSleeps(ms)) << ms << " " << startHigh;
      EXPECT_LE(fake::Count("HandleEvents"), MaxSleeps(ms) + 1) << ms << " " << startHigh;
    }
  }
}

// A start's budget begins before the hub is registered, while no library is loaded: its
// share on the native clock starts at the first look after the library came, and runs its
// whole length from there.
TEST_F(CoreTest, ADeadlineMadeBeforeTheLibraryLoadedStartsOnTheNativeClockOnceItHas) {
  SetSystemClock(StoppedSystemClock);
  ResetNativeApi();
  fake->now = 40;
  WaitDeadline budget(5);
  EXPECT_FALSE(budget.Passed());  // no native clock yet, the system's stands still
  fake->now = 1000;
  SetNativeApi(fake::Table());
  EXPECT_FALSE(budget.Passed());  // starts now, at 1000
  fake->now = 1004;
  EXPECT_FALSE(budget.Passed());
  fake->now = 1005;
  EXPECT_TRUE(budget.Passed());
}

TEST_F(CoreTest, SleepWithEventsFailedPassSuspendsPassesUntilASleepSucceeds) {
  int passes = 0;
  fake->handleEvents = [&](char* e) { return ++passes == 1 ? (std::strcpy(e, "busy"), -3) : 0; };
  int sleeps = 0;
  fake->sleep = [&](int32_t, char* e) {
    fake::Get().now += 1;
    if (++sleeps == 2) return std::strcpy(e, "sleep broke"), -9;
    return 0;
  };
  std::string error;
  // Passes: fails; sleep 0 resumes; pass ok; sleep fails; no pass; sleep ok (area keeps text).
  EXPECT_EQ(SleepWithEvents(3, error), 0);
  EXPECT_EQ(fake->calls, (Calls{"HandleEvents", "Sleep 1", "HandleEvents", "Sleep 1", "Sleep 1"}));
  EXPECT_EQ(error, "sleep broke");
}

TEST_F(CoreTest, UpdateDeviceListPassesNoPositiveResultAndKeepsErrorText) {
  fake->updateDeviceList = [](char*) { return 7; };
  fake->handleEvents = [](char*) { return 3; };
  std::string error = "kept";
  EXPECT_EQ(UpdateDeviceList(error), 0);
  EXPECT_EQ(error, "kept");
  EXPECT_EQ(fake->calls, (Calls{"UpdateDeviceList", "HandleEvents"}));
}

TEST_F(CoreTest, UpdateDeviceListStopsAtTheFirstFailure) {
  struct {
    bool refreshFails;
    Calls calls;
    int32_t status;
    const char* message;
  } cases[] = {
      {true, {"UpdateDeviceList"}, -2, "refresh failed"},
      {false, {"UpdateDeviceList", "HandleEvents"}, -1, "events failed"},
  };
  for (const auto& c : cases) {
    fake->calls.clear();
    fake->updateDeviceList = [&](char* e) {
      return c.refreshFails ? (std::strcpy(e, "refresh failed"), -2) : 0;
    };
    fake->handleEvents = [](char* e) { return std::strcpy(e, "events failed"), -1; };
    std::string error = "old";
    EXPECT_EQ(UpdateDeviceList(error), c.status);
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(fake->calls, c.calls);
  }
}

TEST_F(CoreTest, HandleEventsSetsErrorTextOnlyOnFailure) {
  std::string error = "old";
  fake->handleEvents = [](char*) { return 4; };
  EXPECT_EQ(HandleEvents(error), 0);
  EXPECT_EQ(error, "old");
  fake->handleEvents = [](char* e) { return std::strcpy(e, "no events"), -1; };
  EXPECT_EQ(HandleEvents(error), -1);
  EXPECT_EQ(error, "no events");
}

TEST_F(CoreTest, WrappersAlwaysSetErrorText) {
  AddLed(300, 3, "SER3", 1);
  std::string error = "stale";
  EXPECT_EQ(GetFunction("ColorLed", "SER3.colorLed1", error), 300);
  EXPECT_EQ(error, "");
  std::string serial;
  EXPECT_EQ(GetFunctionDevice(300, serial, error), 3);
  EXPECT_EQ(serial, "SER3");
  EXPECT_EQ(GetFunctionDevice(999, serial, error), -4);
  EXPECT_EQ(error, "unknown descriptor");
  FunctionInfo info;
  EXPECT_EQ(GetFunctionInfo(999, info, error), -4);
  EXPECT_EQ(info.serial, "");
  EXPECT_EQ(info.functionId, "");
  EXPECT_EQ(GetFunctionInfo(300, info, error), 0);
  EXPECT_EQ(info.serial, "SER3");
  EXPECT_EQ(info.functionId, "colorLed1");
  EXPECT_EQ(info.third, "third");
  EXPECT_EQ(info.fourth, "fourth");
}

TEST_F(CoreTest, RegisterHubPassesAnyNativeResultOn) {
  std::string error;
  EXPECT_EQ(RegisterHub("usb", error), 0);
  fake->registerResult = 2;
  fake->registerMessage = "odd";
  EXPECT_EQ(RegisterHub("usb", error), 2);
  EXPECT_EQ(error, "odd");
  EXPECT_EQ(fake::Count("RegisterHub usb"), 2);
}

TEST_F(CoreTest, ExceptionSwitchStaysSet) {
  DisableExceptions();
  DisableExceptions();
  EXPECT_TRUE(ExceptionsDisabled);
}

TEST_F(CoreTest, TextsFromNativeAreasStopAtTheAreaEnd) {
  // A native library that fills whole areas without a closing NUL.
  fake->handleEvents = [](char* e) { return std::memset(e, 'x', kErrorAreaSize), -1; };
  std::string error;
  EXPECT_EQ(HandleEvents(error), -1);
  EXPECT_EQ(error, std::string(kErrorAreaSize, 'x'));
  EXPECT_EQ(AreaText("abc\0def", 7), "abc");
  EXPECT_EQ(AreaText("abcdef", 4), "abcd");
  EXPECT_EQ(AreaText(nullptr, 4), "");
}

// Without a loader, or with one that leaves functions out, nothing is loaded; before a
// registration that loaded qapi.dll, every call of the library fails with the same status and
// text and calls nothing; a deadline made then ends by the system's clock alone.
TEST(NativeLoading, EveryCallBeforeALoadedLibraryFailsCleanly) {
  ResetNativeApi();
  SetNativeLoader(nullptr);
  std::string error;
  EXPECT_EQ(RegisterHub("usb", error), kStatusNotInitialized);
  EXPECT_EQ(error, "qapi.dll: no native library loader");
  SetNativeLoader([](QApiTable& t, std::string&) {
    t = fake::Table();
    t.RequestClose = nullptr;
    return true;
  });
  EXPECT_EQ(RegisterHub("usb", error), kStatusNotInitialized);
  EXPECT_EQ(error, "qapi.dll: the loader left functions out");
  EXPECT_FALSE(NativeApiLoaded());
  // Any one function missing makes the table incomplete.
#define WITHOUT(Name, Result, Params, Args) \
  {                                         \
    QApiTable t = fake::Table();            \
    t.Name = nullptr;                       \
    EXPECT_FALSE(t.Complete()) << #Name;    \
  }
  QAPI_FUNCTIONS(WITHOUT)
#undef WITHOUT
  EXPECT_TRUE(fake::Table().Complete());

  int32_t buffer[4] = {}, needed = 0;
  FunctionInfo info;
  const std::pair<const char*, std::function<int32_t(std::string&)>> calls[] = {
      {"UpdateDeviceList", [](std::string& e) { return UpdateDeviceList(e); }},
      {"HandleEvents", [](std::string& e) { return HandleEvents(e); }},
      {"SleepWithEvents", [](std::string& e) { return SleepWithEvents(1, e); }},
      {"GetFunction", [](std::string& e) { return GetFunction("ColorLed", "A.colorLed1", e); }},
      {"GetFunctionsByClass",
       [&](std::string& e) { return GetFunctionsByClass("ColorLed", 0, buffer, 16, needed, e); }},
      {"GetFunctionInfo", [&](std::string& e) { return GetFunctionInfo(257, info, e); }},
      {"GetFunctionDevice",
       [](std::string& e) {
         std::string serial;
         return GetFunctionDevice(257, serial, e);
       }},
  };
  for (const auto& [name, call] : calls) {
    error.clear();
    EXPECT_EQ(call(error), kStatusNotInitialized) << name;
    EXPECT_EQ(error, "qapi.dll is not loaded (no hub registered)") << name;
  }
  static int64_t now = 100;
  SetSystemClock([] { return now; });
  WaitDeadline deadline(10);
  EXPECT_FALSE(deadline.Passed());
  now += 10;
  EXPECT_TRUE(deadline.Passed());
  SetSystemClock(nullptr);
  SetNativeLoader(nullptr);
}

TEST(NativeLoading, RegisterHubLoadsOnceAndNamesWhatIsMissing) {
  ResetNativeApi();
  SetNativeLoader([](QApiTable&, std::string& error) {
    error = "qapi.dll: function qapiSleep not found";
    return false;
  });
  std::string error;
  EXPECT_LT(RegisterHub("usb", error), 0);
  EXPECT_EQ(error, "qapi.dll: function qapiSleep not found");
  EXPECT_FALSE(NativeApiLoaded());
  // Calls before a registration fail cleanly rather than through an empty table.
  EXPECT_LT(HandleEvents(error), 0);
  EXPECT_EQ(TickCount(), 0);
  FreeApi();

  static int loads = 0;
  SetNativeLoader([](QApiTable& t, std::string&) {
    ++loads;
    fake::Install();
    t = NativeApi();
    return true;
  });
  EXPECT_EQ(RegisterHub("usb", error), 0);
  EXPECT_EQ(RegisterHub("usb", error), 0);
  EXPECT_EQ(loads, 1);
  SetNativeLoader(nullptr);
  ResetNativeApi();
}

}  // namespace
}  // namespace quarn
