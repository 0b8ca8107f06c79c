#include <cstring>

#include "device_fixture.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

// Two devices: QRN-A with a module and two LEDs, QRN-B with a module and one LED. The tests rely
// on these names and on the descriptors 301, 302 and 513.
class FunctionTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because it installs the fake that the Add calls below fill.
    DeviceTest::SetUp();
    AddModule(256, 1, "QRN-A");
    AddLed(301, 1, "QRN-A", 1);
    AddLed(302, 1, "QRN-A", 2);
    AddModule(512, 2, "QRN-B");
    AddLed(513, 2, "QRN-B", 1);
  }
  // The last request text written, or an empty text when nothing has been sent, so a missing write
  // fails a comparison instead of reading past an empty list.
  std::string Sent() const { return fake->written.empty() ? "" : fake->written.back(); }
};

TEST_F(FunctionTest, RequestTextAndValueEscaping) {
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  struct {
    std::string attribute, value, request;
  } cases[] = {
      {"rgbColor", "0xFF0000", "GET /api/colorLed1/rgbColor?rgbColor=0xFF0000 HTTP/1.1\r\n\r\n"},
      {"luminosity", "-2", "GET /api/colorLed1/luminosity?luminosity=%2D2 HTTP/1.1\r\n\r\n"},
      {"logicalName", "a b", "GET /api/colorLed1/logicalName?logicalName=a%20b HTTP/1.1\r\n\r\n"},
      {"logicalName", "\xE9t\xE9",
       "GET /api/colorLed1/logicalName?logicalName=%E9t%E9 HTTP/1.1\r\n\r\n"},
      {"x", ".-_~/?&=%", "GET /api/colorLed1/x?x=%2E%2D%5F%7E%2F%3F%26%3D%25 HTTP/1.1\r\n\r\n"},
      {"x", "", "GET /api/colorLed1/x?x= HTTP/1.1\r\n\r\n"},
      {"", "ignored", "GET /api/colorLed1/ HTTP/1.1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    std::string request, error;
    TQDevice* device = nullptr;
    ASSERT_EQ(led->BuildSetRequest(c.attribute, c.value, request, device, error), 0) << error;
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(led->SetAttribute(c.attribute, c.value), 0);
    EXPECT_EQ(Sent(), c.request);  // sub-path "/" leaves the text as it is
  }
  EXPECT_EQ(EscapeValue(std::string("\x00\x7F\xFF", 3)), "%00%7F%FF");
}

TEST_F(FunctionTest, ResolveRefreshesTheDeviceListExactlyOnce) {
  TQColorLed* led = FindColorLed("QRN-C.colorLed1");  // not plugged in yet
  int32_t descriptor = -1;
  std::string error;
  // First lookup, refresh, second lookup: the status and text reported are those of the lookup,
  // since the refresh itself succeeded.
  EXPECT_EQ(led->ResolveDescriptor(descriptor, error), -4);
  EXPECT_EQ(error, "no function QRN-C.colorLed1");
  EXPECT_EQ(fake::Count("UpdateDeviceList"), 1);
  // The space after the name keeps GetFunctionInfo calls out of the count.
  EXPECT_EQ(fake::Count("GetFunction "), 2);

  // Plugged in by the refresh: found at the second lookup.
  fake->calls.clear();
  // The LED appears while the refresh runs, so the first lookup still misses it and the second
  // finds it.
  fake->updateDeviceList = [](char*) {
    fake::Get().functions[777] = {"ColorLed", "QRN-C.colorLed1", 3, "QRN-C", "colorLed1"};
    return 0;
  };
  EXPECT_EQ(led->ResolveDescriptor(descriptor, error), 0);
  EXPECT_EQ(descriptor, 777);
  EXPECT_EQ(fake::Count("UpdateDeviceList"), 1);

  // Found at once: no refresh.
  fake->calls.clear();
  EXPECT_EQ(led->ResolveDescriptor(descriptor, error), 0);
  EXPECT_EQ(fake::Count("UpdateDeviceList"), 0);

  // A failing refresh is what is reported.
  TQColorLed* missing = FindColorLed("QRN-D.colorLed1");
  // The comma expression fills the native error area and then returns -8. This status must replace
  // the -4 of the lookup that failed before the refresh.
  fake->updateDeviceList = [](char* e) { return std::strcpy(e, "usb gone"), -8; };
  EXPECT_EQ(missing->ResolveDescriptor(descriptor, error), -8);
  EXPECT_EQ(error, "usb gone");
}

TEST_F(FunctionTest, NextHardwareIdWalksTheClassAndEndsWithAnEmptyText) {
  TQColorLed* led = FindColorLed("QRN-A.colorLed2");
  std::string next = "unchanged";
  EXPECT_EQ(led->NextHardwareId(next), 0);
  EXPECT_EQ(next, "QRN-B.colorLed1");
  TQColorLed* last = FindColorLed("QRN-B.colorLed1");
  // An old error is planted to show that reaching the end of the walk is a success: it returns 0
  // with an empty name and leaves the recorded error alone.
  last->ErrorType = -3;
  last->ErrorMessage = "earlier";
  EXPECT_EQ(last->NextHardwareId(next), 0);
  EXPECT_EQ(next, "");
  EXPECT_EQ(last->ErrorType, -3);
  EXPECT_EQ(last->ErrorMessage, "earlier");
}

// A needed size short of one whole descriptor, a negative one included, says that none was
// written: neither end of the walk asks about what the buffer held before the call.
TEST_F(FunctionTest, BothEndsOfTheWalkNeedAWholeDescriptorToFollow) {
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  // A descriptor takes four bytes, so 1 and 3 stop short of one, and the negative sizes must not
  // pass as large ones.
  for (int32_t needed : {-4, -1, 1, 3}) {
    fake->classNeeded = needed;
    fake->calls.clear();
    EXPECT_EQ(FirstColorLed(), nullptr) << needed;
    std::string next = "unchanged";
    EXPECT_EQ(led->NextHardwareId(next), 0);
    EXPECT_EQ(next, "") << needed;
    // No descriptor may be looked up here, as it could only come from stale buffer contents.
    EXPECT_EQ(fake::Count("GetFunctionInfo"), 0) << needed;
  }
  // Exactly one descriptor's worth is enough for both ends of the walk to go on.
  fake->classNeeded = 4;
  ASSERT_NE(FirstColorLed(), nullptr);
  EXPECT_EQ(FirstColorLed()->FunctionName, "QRN-A.colorLed1");
  std::string next;
  EXPECT_EQ(led->NextHardwareId(next), 0);
  EXPECT_EQ(next, "QRN-A.colorLed2");
}

// The first half runs with exceptions on, as the fixture sets them. DisableExceptions then
// switches to recording for the rest of the test, so the cases that expect a raise have to come
// before it.
TEST_F(FunctionTest, FailuresRaiseWithTheirTextOrAreOnlyRecorded) {
  TQColorLed* led = FindColorLed("QRN-Z.colorLed9");
  try {
    SetRgbColor(led, 0xFF0000);
    FAIL() << "no exception";
  } catch (const qAPI_Exception& e) {
    EXPECT_STREQ(e.what(), "QuarnApi error : no function QRN-Z.colorLed9");
    EXPECT_EQ(e.Status(), -4);
    EXPECT_EQ(led->ErrorType, -4);  // recorded before the raise
    EXPECT_EQ(led->ErrorMessage, "no function QRN-Z.colorLed9");
  }
  std::string next = "kept";
  EXPECT_THROW(led->NextHardwareId(next), qAPI_Exception);
  // A failed walk leaves the caller's text untouched; an empty text would look like the regular
  // end of the list.
  EXPECT_EQ(next, "kept");

  DisableExceptions();
  // The two levels report differently: SetRgbColor returns the cached colour field, still -1,
  // while SetAttribute below returns the status itself.
  EXPECT_EQ(SetRgbColor(led, 0xFF0000), -1);
  EXPECT_EQ(led->SetAttribute("rgbColor", "0x0"), -4);
  EXPECT_EQ(NextColorLed(led), nullptr);
  TQColorLed* good = FindColorLed("QRN-A.colorLed1");
  good->ReportError(-6, "old failure");
  EXPECT_EQ(good->SetAttribute("rgbColor", "0x000001"), 0);
  EXPECT_EQ(good->ErrorType, -6);  // a success clears nothing
  EXPECT_EQ(good->ErrorMessage, "old failure");
}

TEST_F(FunctionTest, FunctionIdQueryFailureIsRecordedByBothLevels) {
  DisableExceptions();
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  // The lookup succeeds but yields 999, a descriptor the fake does not know. The failure therefore
  // comes from the later information query, and nothing must be sent.
  fake->getFunction = [&](const std::string&, const std::string&, char*) { return 999; };
  EXPECT_EQ(led->SetAttribute("rgbColor", "0x1"), -4);
  EXPECT_EQ(led->ErrorMessage, "unknown descriptor");
  EXPECT_TRUE(fake->written.empty());
}

TEST_F(FunctionTest, FunctionsOfOneDeviceShareItsDeviceObject) {
  DisableExceptions();
  TQColorLed* a = FindColorLed("QRN-A.colorLed1");
  TQColorLed* b = FindColorLed("QRN-A.colorLed2");
  TQDevice *da = nullptr, *db = nullptr, *dm = nullptr;
  std::string error;
  ASSERT_EQ(a->GetDevice(da, error), 0);
  ASSERT_EQ(b->GetDevice(db, error), 0);
  ASSERT_EQ(a->GetModule()->GetDevice(dm, error), 0);
  EXPECT_EQ(da, db);
  EXPECT_EQ(da, dm);
  TQDevice* other = nullptr;
  ASSERT_EQ(FindColorLed("QRN-B.colorLed1")->GetDevice(other, error), 0);
  EXPECT_NE(other, da);
  // A function whose device the library names in another letter case is still on that device.
  AddLed(303, 1, "qrn-a", 3);
  fake->paths[1] = {"QRN-A", "/"};
  TQDevice* twin = nullptr;
  ASSERT_EQ(FindColorLed("qrn-a.colorLed3")->GetDevice(twin, error), 0);
  EXPECT_EQ(twin, da);
  // The LED's write, then its module's: the second completes the first on the shared device.
  fake->answers = {{{"HTTP/1.1 200 OK\r\n\r\n"}}, {}};
  EXPECT_EQ(SetRgbColor(a, 0xFF0000), -1);
  EXPECT_EQ(fake->closes, 0);
  EXPECT_EQ(SetLuminosity(a->GetModule(), 2), -1);
  EXPECT_EQ(fake->closes, 1);
  EXPECT_EQ(fake->written, (std::vector<std::string>{
                               "GET /api/colorLed1/rgbColor?rgbColor=0xFF0000 HTTP/1.1\r\n\r\n",
                               "GET /api/module/luminosity?luminosity=2 HTTP/1.1\r\n\r\n"}));
}

// Colours are written as 0x and at least six upper-case hex digits, zero-padded but not cut:
// 0x1000000 keeps its seven digits. Luminosity is signed decimal whose minus sign is escaped, so
// -5 goes out as %2D5.
TEST_F(FunctionTest, ColourAndLuminosityValueTexts) {
  DisableExceptions();
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  struct {
    uint32_t value;
    const char* text;
  } colours[] = {{0xFF0000, "0xFF0000"},     {0, "0x000000"},
                 {0xABCDEF, "0xABCDEF"},     {0x1000000, "0x1000000"},
                 {0xFFFFFFFF, "0xFFFFFFFF"}, {0x00C4FF, "0x00C4FF"}};
  for (const auto& c : colours) {
    // Here -1 does not mean that the write failed: the setter returns the field, which sending a
    // value does not fill.
    EXPECT_EQ(SetHslColor(led, c.value), -1);  // the cached field, never filled
    EXPECT_EQ(Sent(),
              std::string("GET /api/colorLed1/hslColor?hslColor=") + c.text + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(SetRgbColor(led, c.value), -1);
    EXPECT_EQ(Sent(),
              std::string("GET /api/colorLed1/rgbColor?rgbColor=") + c.text + " HTTP/1.1\r\n\r\n");
  }
  TQModule* module = led->GetModule();
  struct {
    int32_t value;
    const char* text;
  } levels[] = {{2, "2"}, {0, "0"}, {-5, "%2D5"}, {INT32_MIN, "%2D2147483648"}};
  for (const auto& l : levels) {
    EXPECT_EQ(SetLuminosity(module, l.value), -1);
    EXPECT_EQ(Sent(),
              std::string("GET /api/module/luminosity?luminosity=") + l.text + " HTTP/1.1\r\n\r\n");
  }
}

// The module's name is the function's serial number followed by ".module". When the function
// cannot be found, a name is made from its class and its own name instead, without an exception
// although they are on, and that object is cached like others.
TEST_F(FunctionTest, ModuleOfAFunction) {
  TQColorLed* a1 = FindColorLed("QRN-A.colorLed1");
  TQColorLed* a2 = FindColorLed("QRN-A.colorLed2");
  TQModule* m = a1->GetModule();
  EXPECT_EQ(m, a2->GetModule());
  EXPECT_EQ(m->FunctionName, "QRN-A.module");
  EXPECT_EQ(m->FunctionClass, "Module");
  EXPECT_EQ(m, FindModule("qrn-a.MODULE"));
  EXPECT_NE(m, FindColorLed("QRN-B.colorLed1")->GetModule());

  TQColorLed* lost = FindColorLed("QRN-X.colorLed1");
  // Starts from a known state, so the check at the end shows that the failed lookup was not
  // recorded on the LED.
  lost->ErrorType = 0;
  fake->calls.clear();
  TQModule* orphan = lost->GetModule();
  EXPECT_EQ(orphan->FunctionName, "module_of_ColorLed_QRN-X.colorLed1");
  EXPECT_EQ(orphan, lost->GetModule());
  EXPECT_EQ(fake::Count("UpdateDeviceList"), 0);  // no refresh for the module lookup
  EXPECT_EQ(lost->ErrorType, 0);
}

TEST_F(FunctionTest, CachesKeepOneObjectPerKeyWhateverTheCase) {
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  EXPECT_EQ(FindColorLed("qrn-a.COLORLED1"), led);
  // The object keeps the spelling it was first asked for; a later lookup in another case does not
  // rename it.
  EXPECT_EQ(led->FunctionName, "QRN-A.colorLed1");
  EXPECT_NE(FindColorLed("QRN-A.colorLed10"), led);
  TQModule* m = FindModule("Key.Module");
  EXPECT_EQ(FindModule("KEY.module"), m);
  EXPECT_EQ(m->FunctionName, "Key.Module");
  // A plain byte comparison would say no, since 'a' (97) sorts after 'A' (65); folding case leaves
  // 'c' before 'D' to decide.
  EXPECT_TRUE(CaseInsensitiveLess()("abc", "ABD"));
  // Every letter in either case is one key; the bytes around the letters stay apart from
  // them ('@' and '[' sit just outside A-Z, '`' and '{' just outside a-z).
  const CaseInsensitiveLess less;
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    // In ASCII a lower-case letter lies 32 above its capital: 'A' is 65, 'a' is 97.
    const std::string a(1, upper), b(1, static_cast<char>(upper + 32));
    // Neither sorting before the other is what makes two keys equal in an ordered map.
    EXPECT_FALSE(less(a, b) || less(b, a)) << a << " and " << b;
    EXPECT_EQ(FindColorLed("S." + a), FindColorLed("s." + b)) << a;
    for (const char* outside : {"@", "[", "`", "{"})
      EXPECT_TRUE(less(a, outside) || less(outside, a)) << a << outside;
  }
  // These orders pin the direction of the fold. Folded to lower case, 'a' (97) comes after '['
  // (91); folded to upper case it would be 65 and come before.
  EXPECT_TRUE(less("[", "a"));  // folded, the letters sort after '[' ...
  EXPECT_TRUE(less("z", "{"));  // ... and before '{'
  EXPECT_TRUE(less("Y", "z"));
  EXPECT_TRUE(less("_", "Z"));  // '_' lies between 'Z' and 'a'
  EXPECT_FALSE(less("z", "_"));
}

TEST_F(FunctionTest, FirstColorLedOfAnEmptyListIsNoneAndCreatesNothing) {
  fake->functions.clear();
  // Finding nothing is not remembered: once an LED is added below, the same call returns it.
  EXPECT_EQ(FirstColorLed(), nullptr);
  EXPECT_EQ(fake::Count("GetFunctionInfo"), 0);  // nothing to ask about
  fake->functions[900] = {"ColorLed", "S.colorLed1", 9, "S", "colorLed1"};
  TQColorLed* first = FirstColorLed();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FunctionName, "S.colorLed1");
  EXPECT_EQ(NextColorLed(first), nullptr);
}

TEST_F(FunctionTest, WalkAllLedsInOrder) {
  std::vector<std::string> names;
  // Modules 256 and 512 are in the fake's list too, but the walk keeps to one class and must step
  // over 512 between LEDs 302 and 513.
  for (TQColorLed* led = FirstColorLed(); led; led = NextColorLed(led))
    names.push_back(led->FunctionName);
  EXPECT_EQ(names,
            (std::vector<std::string>{"QRN-A.colorLed1", "QRN-A.colorLed2", "QRN-B.colorLed1"}));
}

// Objects are built directly, outside the caches. Two number marks are in use: -1 for most fields,
// and INT32_MIN for the reboot countdown and the members of a move.
TEST(InitialValues, FreshObjectsHoldTheNotReportedMarks) {
  TQModule m("k");
  EXPECT_EQ(m.rebootCountdown, INT32_MIN);
  for (int32_t v : {m.productId, m.productRelease, m.persistentSettings, m.luminosity, m.beacon,
                    m.upTime, m.usbCurrent, m.usbBandwidth}) {
    EXPECT_EQ(v, -1);
  }
  for (const std::string* t : {&m.productName, &m.serialNumber, &m.logicalName, &m.firmwareRelease,
                               &m.realmHTTP, &m.adminPassword, &m.userPassword}) {
    EXPECT_EQ(*t, "!INVALID!");
  }
  TQColorLed led("S.colorLed1");
  EXPECT_EQ(led.FunctionClass, "ColorLed");
  EXPECT_EQ(led.logicalName, "!INVALID!");
  EXPECT_EQ(led.advertisedValue, "!INVALID!");
  EXPECT_EQ(led.rgbColor, -1);
  EXPECT_EQ(led.hslColor, -1);
  EXPECT_EQ(led.rgbColorAtPowerOn, -1);
  for (const TQColorLedMove* mv : {&led.rgbMove, &led.hslMove}) {
    EXPECT_EQ(mv->moving, INT32_MIN);
    EXPECT_EQ(mv->target, INT32_MIN);
    EXPECT_EQ(mv->ms, INT32_MIN);
  }
  EXPECT_EQ(led.ErrorType, 0);
  EXPECT_EQ(led.ErrorMessage, "");
}

JsonRecord Int(const std::string& name, int64_t v) {
  JsonRecord r;
  r.name = name;
  r.kind = kJsonInteger;
  r.integer = v;
  return r;
}
JsonRecord Text(const std::string& name, const std::string& v) {
  JsonRecord r;
  r.name = name;
  r.kind = kJsonText;
  r.text = v;
  return r;
}
JsonRecord Struct(const std::string& name, std::vector<JsonRecord> members) {
  JsonRecord r;
  r.name = name;
  r.kind = kJsonStruct;
  // A structure's record carries its member count in the integer field.
  r.integer = static_cast<int64_t>(members.size());
  r.members = std::move(members);
  return r;
}

// The top record must be a structure, or the parse returns -1. Names match by exact case:
// "Luminosity" with 7 follows "luminosity" with 42 and does not overwrite it. Unknown members are
// skipped without an error.
TEST(ParseAttributes, ModuleStoresKnownMembersOnly) {
  TQModule m("k");
  EXPECT_EQ(m.ParseAttributes(Int("", 3)), -1);
  EXPECT_EQ(
      m.ParseAttributes(Struct("", {Int("luminosity", 42), Int("Luminosity", 7), Int("other", 1)})),
      0);
  EXPECT_EQ(m.luminosity, 42);
  EXPECT_EQ(m.beacon, -1);
  EXPECT_EQ(m.ParseAttributes(
                Struct("", {Text("productName", "Quarn-Color"), Int("rebootCountdown", 5)})),
            0);
  EXPECT_EQ(m.productName, "Quarn-Color");
  EXPECT_EQ(m.rebootCountdown, 5);
  // The second answer had no luminosity, so the value from the first one stays: a parse updates
  // fields and does not reset them.
  EXPECT_EQ(m.luminosity, 42);
}

// Each attribute of a module's answer lands in its own field, and in no other.
TEST(ParseAttributes, EveryModuleAttributeInItsOwnField) {
  // Each row sets exactly one of the two member pointers, and the null one tells the loops below
  // which type the field has. A new module attribute needs a row here to be covered.
  const struct {
    const char* name;
    int32_t TQModule::*number;
    std::string TQModule::*text;
  } fields[] = {
      {"productName", nullptr, &TQModule::productName},
      {"serialNumber", nullptr, &TQModule::serialNumber},
      {"logicalName", nullptr, &TQModule::logicalName},
      {"productId", &TQModule::productId, nullptr},
      {"productRelease", &TQModule::productRelease, nullptr},
      {"firmwareRelease", nullptr, &TQModule::firmwareRelease},
      {"persistentSettings", &TQModule::persistentSettings, nullptr},
      {"luminosity", &TQModule::luminosity, nullptr},
      {"beacon", &TQModule::beacon, nullptr},
      {"upTime", &TQModule::upTime, nullptr},
      {"usbCurrent", &TQModule::usbCurrent, nullptr},
      {"realmHTTP", nullptr, &TQModule::realmHTTP},
      {"adminPassword", nullptr, &TQModule::adminPassword},
      {"userPassword", nullptr, &TQModule::userPassword},
      {"rebootCountdown", &TQModule::rebootCountdown, nullptr},
      {"usbBandwidth", &TQModule::usbBandwidth, nullptr},
  };
  const TQModule fresh("k");  // every field at its initial value
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    TQModule m("k");
    // 1234 and "set" differ from the initial marks, so a value stored in the wrong field cannot
    // pass unnoticed.
    JsonRecord member = f.number ? Int(f.name, 1234) : Text(f.name, "set");
    ASSERT_EQ(m.ParseAttributes(Struct("", {member})), 0);
    for (const auto& other : fields) {
      // Both loops take references into the same array, so equal addresses mean the same row.
      const bool same = &other == &f;
      if (other.number) {
        EXPECT_EQ(m.*other.number, same ? 1234 : fresh.*other.number) << other.name;
      } else {
        EXPECT_EQ(m.*other.text, same ? "set" : fresh.*other.text) << other.name;
      }
    }
  }
}

TEST(ParseAttributes, ColorLedAndItsMoves) {
  TQColorLed led("S.colorLed1");
  EXPECT_EQ(led.ParseAttributes(Text("", "x")), -1);
  EXPECT_EQ(
      led.ParseAttributes(Struct(
          "", {Int("rgbColor", 0xFF0000), Text("logicalName", "desk"),
               Struct("hslMove", {Int("moving", 1), Int("target", 9), Int("ms", 500), Int("x", 3)}),
               Int("rgbColorAtPowerOn", 4)})),
      0);
  EXPECT_EQ(led.rgbColor, 0xFF0000);
  EXPECT_EQ(led.logicalName, "desk");
  EXPECT_EQ(led.hslMove.moving, 1);
  EXPECT_EQ(led.hslMove.target, 9);
  EXPECT_EQ(led.hslMove.ms, 500);
  // The hslMove record must not spill into the other move, which still holds its initial mark.
  EXPECT_EQ(led.rgbMove.ms, INT32_MIN);
  EXPECT_EQ(led.rgbColorAtPowerOn, 4);
  // The other move and the advertised value, each in its own field.
  EXPECT_EQ(led.ParseAttributes(Struct("", {Struct("rgbMove", {Int("target", 3), Int("ms", 70)}),
                                            Text("advertisedValue", "FF0000"), Int("other", 5)})),
            0);
  EXPECT_EQ(led.rgbMove.target, 3);
  EXPECT_EQ(led.rgbMove.ms, 70);
  EXPECT_EQ(led.hslMove.ms, 500);
  EXPECT_EQ(led.advertisedValue, "FF0000");
  EXPECT_EQ(led.logicalName, "desk");
  // A move that is not a structure stops the parse; what came before it stays.
  EXPECT_EQ(led.ParseAttributes(
                Struct("", {Int("hslColor", 77), Int("rgbMove", 1), Int("rgbColorAtPowerOn", 8)})),
            -1);
  EXPECT_EQ(led.hslColor, 77);
  // Still 4 from the first parse: the 8 stood after the bad move and was never reached, while
  // hslColor before it was stored.
  EXPECT_EQ(led.rgbColorAtPowerOn, 4);
}

// The clocks are plain function pointers and cannot capture anything, so the fake and the counters
// they use live at namespace scope.
fake::Qapi* g_counted = nullptr;
int g_nativeClockReads = 0, g_systemClockReads = 0;
int64_t QAPI_CALL CountedNativeClock() {
  ++g_nativeClockReads;
  return g_counted->now;
}
int64_t CountedSystemClock() {
  ++g_systemClockReads;
  return 0;
}

// A colour write to a device that has answered its last request: the function looked up once
// for the request and its device, the last answer read and seen to end, closed, the new request
// opened, its age started on both clocks, and written. No other call and no other clock
// reading, with the callback's budget or without.
TEST_F(FunctionTest, AWriteToADeviceThatHasAnsweredMakesOnlyTheCallsItNeeds) {
  g_counted = fake;
  QApiTable table = fake::Table();
  table.GetTickCount = CountedNativeClock;
  SetNativeApi(table);
  SetSystemClock(CountedSystemClock);
  TQColorLed* led = FindColorLed("QRN-A.colorLed1");
  const std::string answer = "HTTP/1.1 200 OK\r\n\r\n{\"hslColor\":1113984}";
  fake->answers = {{{answer}}, {{answer}}, {{answer}}};  // each in one piece
  SetHslColor(led, 0x10FF80);                            // the first write also asks for the path
  for (const bool withBudget : {false, true}) {
    SCOPED_TRACE(withBudget);
    WaitDeadline budget(RequestTimeoutMs);
    fake->calls.clear();
    g_nativeClockReads = g_systemClockReads = 0;
    SetHslColor(led, 0x20FF80, withBudget ? &budget : nullptr);
    EXPECT_EQ(fake->calls, (Calls{"GetFunction ColorLed QRN-A.colorLed1", "GetFunctionInfo 301",
                                  "RequestReadNonBlock 512", "RequestEOF", "RequestClose",
                                  "RequestOpen QRN-A", "RequestWrite"}));
    EXPECT_EQ(Sent(), "GET /api/colorLed1/hslColor?hslColor=0x20FF80 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(g_nativeClockReads, 1);
    EXPECT_EQ(g_systemClockReads, 1);
  }
  SetSystemClock(nullptr);
}

}  // namespace
}  // namespace quarn
