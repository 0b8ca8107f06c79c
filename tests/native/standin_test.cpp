// The stand-in native library, driven through the device library as the plug-in drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "device/quarn_api.h"
#include "device/quarn_colorled.h"
#include "qapi_standin/standin.h"
#include "qapi_standin/state_file.h"

namespace quarn {
namespace {

using standin::SimConfig;

// The value of "key=" in a trace line, up to the next blank; empty when it is not there.
std::string Field(const std::string& line, const std::string& key) {
  // The word counts only at the start of the line or after a blank. Otherwise the key "t" would
  // also be found at the end of "root=".
  const std::string word = key + "=";
  size_t at = line.compare(0, word.size(), word) == 0 ? 0 : line.find(" " + word);
  if (at == std::string::npos) return "";
  // Here at is either the word's first letter or the blank before it. For "root" in "t=12 root=R"
  // it is 4, the blank, and 4 + 5 + 1 = 10 is the R.
  at += line[at] == ' ' ? word.size() + 1 : word.size();
  // For the last field find gives npos; the count is then still larger than what remains, and
  // substr stops at the end of the line.
  return line.substr(at, line.find(' ', at) - at);
}

// False for an empty text as well, so a field missing from a trace line fails this check before
// std::stoll could throw on it. A sign is refused too.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A text that does not parse fails the test but still returns a configuration, because ASSERT
// cannot be used in a function that returns a value.
SimConfig Config(const std::string& text) {
  SimConfig c;
  std::string error;
  EXPECT_TRUE(standin::ParseConfig(text, c, error)) << error;
  return c;
}

class StandInTest : public testing::Test {
 protected:
  void Start(const SimConfig& config) {
    standin::Reset(config);
    SetNativeApi(standin::Table());
    std::string error;
    // ASSERT leaves Start only; the test that called it goes on, with its failure already
    // recorded.
    ASSERT_EQ(RegisterHub("usb", error), 0) << error;
    // With exceptions off, a failed write shows in the LED's ErrorType and ErrorMessage, which the
    // tests read. The switch outlives the test, so TearDown sets it back.
    DisableExceptions();
  }
  void TearDown() override {
    FreeApi();
    FreeColorLedCache();
    FreeModuleCache();
    FreeDeviceCache();
    ResetNativeApi();
    ExceptionsDisabled = false;
  }
  // The LED names in enumeration order. The tests compare the whole list, so order and repeats
  // count as well as presence.
  std::vector<std::string> Leds() {
    std::vector<std::string> ids;
    for (TQColorLed* led = FirstColorLed(); led; led = NextColorLed(led))
      ids.push_back(led->FunctionName);
    return ids;
  }
  // The trace's lines for requests closed before their whole answer was read.
  std::vector<std::string> EarlyCloses() {
    std::vector<std::string> lines;
    // The blanks on both sides make this match a whole field, not the beginning of a longer value.
    for (const std::string& line : standin::TraceLines())
      if (line.find(" close=early ") != std::string::npos) lines.push_back(line);
    return lines;
  }
  // The serial number must belong to the current set: FindDevice gives -1 for an unknown one,
  // which as a size_t is far past the end. The index counts from 0, while the names count from 1,
  // so colorLed2 is index 1.
  const standin::SimLed& Led(const std::string& serial, int index) {
    auto& w = standin::World();
    return w.Devices()[static_cast<size_t>(w.FindDevice(serial))].leds[static_cast<size_t>(index)];
  }
};

TEST_F(StandInTest, DefaultSetIsThreeModulesWithTwoLedsEach) {
  Start(standin::DefaultConfig());
  EXPECT_EQ(Leds(),
            (std::vector<std::string>{"QRNCOLR1-0000A.colorLed1", "QRNCOLR1-0000A.colorLed2",
                                      "QRNCOLR1-0000B.colorLed1", "QRNCOLR1-0000B.colorLed2",
                                      "QRNCOLR1-0000C.colorLed1", "QRNCOLR1-0000C.colorLed2"}));
}

TEST_F(StandInTest, WritesReachTheSimulatedLedsDirectAndBehindAHub) {
  // The hub is a device of the set but has no LEDs, so it adds nothing to the list compared next.
  Start(Config("module DIRECT-1 leds=1\nhub HUB-1\nmodule BEHIND-1 hub=HUB-1 leds=2\n"));
  EXPECT_EQ(Leds(), (std::vector<std::string>{"DIRECT-1.colorLed1", "BEHIND-1.colorLed1",
                                              "BEHIND-1.colorLed2"}));
  TQColorLed* direct = FindColorLed("DIRECT-1.colorLed1");
  TQColorLed* behind = FindColorLed("BEHIND-1.colorLed2");
  // -1 is returned for a write that failed as well, as the test with the vanished device shows.
  // ErrorType is what tells the two apart.
  EXPECT_EQ(SetRgbColor(direct, 0x123456), -1);
  EXPECT_EQ(SetHslColor(behind, 0xC4FF7F), -1);
  EXPECT_EQ(SetLuminosity(behind->GetModule(), 2), -1);
  EXPECT_EQ(behind->ErrorType, 0);
  EXPECT_EQ(Led("DIRECT-1", 0).rgbColor, 0x123456u);
  EXPECT_EQ(Led("BEHIND-1", 1).hslColor, 0xC4FF7Fu);
  auto& w = standin::World();
  EXPECT_EQ(w.Devices()[static_cast<size_t>(w.FindDevice("BEHIND-1"))].luminosity, 2);
  TQDevice* device = nullptr;
  std::string error;
  ASSERT_EQ(behind->GetDevice(device, error), 0);
  // A request for a module behind a hub is opened to the hub, and the sub-path names the module it
  // is meant for.
  EXPECT_EQ(device->RootDevice, "HUB-1");
  EXPECT_EQ(device->SubPath, "/bySerial/BEHIND-1/");
  // Path queries are traced among the requests. They are sorted out here so that the writes can be
  // counted and indexed by themselves.
  std::vector<std::string> trace, paths;
  for (const std::string& line : standin::TraceLines()) {
    (line.find(" query=path ") == std::string::npos ? trace : paths).push_back(line);
  }
  // The three writes in the order they were made: rgbColor, hslColor, luminosity. So trace[1]
  // below is the write to the LED behind the hub.
  ASSERT_EQ(trace.size(), 3u);
  ASSERT_EQ(paths.size(), 4u);  // two calls for each of the two devices
  // DIRECT-1 was written first, so its two queries are 0 and 1, and 3 is the second query for
  // BEHIND-1.
  EXPECT_NE(paths[3].find("device=BEHIND-1 path=/bySerial/BEHIND-1/"), std::string::npos)
      << paths[3];
  EXPECT_NE(trace[1].find("root=HUB-1 device=BEHIND-1 function=colorLed2 attribute=hslColor "
                          "value=0xC4FF7F status=200"),
            std::string::npos)
      << trace[1];
}

TEST_F(StandInTest, AnswersAreRealHttpWithTheFunctionsJson) {
  Start(Config("module M-1 leds=1\n"));
  TQColorLed* led = FindColorLed("M-1.colorLed1");
  SetRgbColor(led, 0xFF0000);
  TQDevice* device = nullptr;
  std::string error;
  ASSERT_EQ(led->GetDevice(device, error), 0);
  // SetRgbColor does not wait for the answer. With true, this call waits until the whole answer is
  // in, and only then is Response complete enough to compare.
  ASSERT_TRUE(device->CompleteRequest(true));
  EXPECT_EQ(device->Response.compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0) << device->Response;
  // The search begins with the empty line that ends the headers, so the JSON must be the very
  // start of the body. 16711680 is 0xFF0000 in decimal, the same colour the advertised value gives
  // in hex.
  EXPECT_NE(
      device->Response.find(
          "\r\n\r\n{\"logicalName\":\"\",\"advertisedValue\":\"FF0000\",\"rgbColor\":16711680,"),
      std::string::npos)
      << device->Response;
}

TEST(StandInRequests, ParsedStrictly) {
  // The exact error matters as much as the refusal: it shows that the intended rule caught the
  // text and not some other one. The last two entries sit on either side of the length limit, with
  // 21 and 20 characters.
  struct {
    std::string text;
    bool valid;
    std::string error;
  } cases[] = {
      {"GET /api/colorLed1/rgbColor?rgbColor=0xFF0000 HTTP/1.1\r\n\r\n", true, ""},
      {"GET /bySerial/Q-1/api/module/luminosity?luminosity=%2D2 HTTP/1.1\r\n\r\n", true, ""},
      {"GET /api/colorLed1/ HTTP/1.1\r\nHost: x\r\n\r\n", true, ""},
      {"POST /api/colorLed1/ HTTP/1.1\r\n\r\n", false, "only GET is served"},
      {"GET /api/colorLed1/ HTTP/1.0\r\n\r\n", false, "request line does not end in HTTP/1.1"},
      {"GET /api/colorLed1/ HTTP/1.1\r\n", false, "request does not end with an empty line"},
      {"GET /x/colorLed1/ HTTP/1.1\r\n\r\n", false, "path does not start with /api/"},
      {"GET /api/colorLed1 HTTP/1.1\r\n\r\n", false, "no '/' after the function identifier"},
      {"GET /api/colorLed1/rgbColor?hslColor=1 HTTP/1.1\r\n\r\n", false,
       "query does not name the attribute of the path"},
      {"GET /api/colorLed1/rgbColor?rgbColor=0x%G0 HTTP/1.1\r\n\r\n", false, "bad percent escape"},
      {"GET /api/colorLed1/rgbColor?rgbColor=%4 HTTP/1.1\r\n\r\n", false, "bad percent escape"},
      {"GET /api/colorLed1/rgbColor?rgbColor=-1 HTTP/1.1\r\n\r\n", false,
       "unescaped '-' in the value"},
      {"GET /api/color Led1/ HTTP/1.1\r\n\r\n", false, "blank in the request target"},
      {"GET /api/colorLed1/ HTTP/1.1\r\nbroken\r\n\r\n", false, "malformed header line"},
      {"GET /api/colorLed1/ HTTP/1.1\r\n: no name\r\n\r\n", false, "malformed header line"},
      // Empty or malformed parts of the path.
      {"GET /api//rgbColor?rgbColor=1 HTTP/1.1\r\n\r\n", false, "empty function identifier"},
      {"GET //api/colorLed1/ HTTP/1.1\r\n\r\n", false, "path does not start with /api/"},
      {"GET /bySerial//api/colorLed1/ HTTP/1.1\r\n\r\n", false, "bad serial number in the path"},
      {"GET /bySerial/Q-1//api/colorLed1/ HTTP/1.1\r\n\r\n", false,
       "path does not start with /api/"},
      {"GET /bySerial/Q-1 HTTP/1.1\r\n\r\n", false, "no path after the serial number"},
      {"GET /api/colorLed1// HTTP/1.1\r\n\r\n", false, "no query after the attribute"},
      {"GET /api/colorLed1/?=1 HTTP/1.1\r\n\r\n", false,
       "query does not name the attribute of the path"},
      {"GET /api/colorLed1/rgbColor? HTTP/1.1\r\n\r\n", false,
       "query does not name the attribute of the path"},
      {"GET /api/colorLed1/rgbColor/x?rgbColor=1 HTTP/1.1\r\n\r\n", false,
       "query does not name the attribute of the path"},
      {"GET /api/colorLed1/rgbColor?rgbColor=1&x=2 HTTP/1.1\r\n\r\n", false,
       "unescaped '&' in the value"},
      {"GET /api/colorLed1/%41?%41=1 HTTP/1.1\r\n\r\n", false, "bad attribute name"},
      // Malformed function identifiers.
      {"GET /api/color-Led1/ HTTP/1.1\r\n\r\n", false, "bad function identifier"},
      {"GET /api/color%41/ HTTP/1.1\r\n\r\n", false, "bad function identifier"},
      {"GET /api/ABCDEFGHIJKLMNOPQRSTU/ HTTP/1.1\r\n\r\n", false,
       "function identifier longer than 20 characters"},
      {"GET /api/ABCDEFGHIJKLMNOPQRST/ HTTP/1.1\r\n\r\n", true, ""},
  };
  for (const auto& c : cases) {
    const standin::SimRequest r = standin::ParseRequest(c.text);
    EXPECT_EQ(r.valid, c.valid) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
  // The serial number comes out without its slashes, and the value with its escape decoded: %2D2
  // becomes -2.
  const standin::SimRequest r = standin::ParseRequest(
      "GET /bySerial/Q-1/api/module/luminosity?luminosity=%2D2 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.bySerial, "Q-1");
  EXPECT_EQ(r.functionId, "module");
  EXPECT_EQ(r.attribute, "luminosity");
  EXPECT_EQ(r.value, "-2");
}

TEST(StandInRequests, MalformedOrWrongValuesGet400AndChangeNothing) {
  standin::SimWorld world(standin::DefaultConfig());
  world.Refresh(true);
  std::string trace;
  const char* root = "QRNCOLR1-0000A";
  // Values to be kept are set first, so that a change made by one of the bad requests would show.
  // 1193046 is 0x123456 in decimal, so both ways of writing a colour are used.
  for (const char* set : {"GET /api/colorLed1/rgbColor?rgbColor=0x123456 HTTP/1.1\r\n\r\n",
                          "GET /api/colorLed1/hslColor?hslColor=1193046 HTTP/1.1\r\n\r\n",
                          "GET /api/module/luminosity?luminosity=7 HTTP/1.1\r\n\r\n"}) {
    // The checks at the end compare with these values, so there is no point in going on if one was
    // not taken.
    ASSERT_EQ(world.Handle(root, set, trace).status, 200) << set;
  }
  // Each text is wrong in its own way. 0x1000000 is one more than the largest 24-bit colour, 101
  // is one past the highest luminosity, and 0x000000000 is zero but has nine digits. The last
  // request lacks its closing empty line.
  for (const char* text : {"GET /api/colorLed1/rgbColor?rgbColor=0x1000000 HTTP/1.1\r\n\r\n",
                           // Nine digits: without its top digit it would be a colour.
                           "GET /api/colorLed1/rgbColor?rgbColor=0x1000000FF HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/hslColor?hslColor=0x000000000 HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/rgbColor?rgbColor=red HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/blink?blink=1 HTTP/1.1\r\n\r\n",
                           "GET /api/module/luminosity?luminosity=101 HTTP/1.1\r\n\r\n",
                           // A NUL inside a value is not a number.
                           "GET /api/colorLed1/rgbColor?rgbColor=%00 HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/hslColor?hslColor=0x%00 HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/rgbColor?rgbColor=1%00 HTTP/1.1\r\n\r\n",
                           "GET /api/module/luminosity?luminosity=%00 HTTP/1.1\r\n\r\n",
                           "GET /api/module/luminosity?luminosity=2%00 HTTP/1.1\r\n\r\n",
                           "GET /api/colorLed1/rgbColor?rgbColor=0xFF HTTP/1.1\r\n"}) {
    const standin::SimAnswer a = world.Handle(root, text, trace);
    EXPECT_EQ(a.status, 400) << text;
    EXPECT_EQ(a.bytes.compare(0, 24, "HTTP/1.1 400 Bad Request"), 0) << text;
  }
  // Still what the three good requests set, so none of the refused ones was carried out even in
  // part.
  EXPECT_EQ(world.Devices()[0].leds[0].rgbColor, 0x123456u);
  EXPECT_EQ(world.Devices()[0].leds[0].hslColor, 0x123456u);
  EXPECT_EQ(world.Devices()[0].luminosity, 7);
  // A well-formed request for something that is not there gets 404, unlike the malformed ones
  // above.
  EXPECT_EQ(world.Handle(root, "GET /api/colorLed7/ HTTP/1.1\r\n\r\n", trace).status, 404);
  // QRNCOLR1-0000B is in the set, but not behind this root, so the root cannot pass the request on
  // to it.
  EXPECT_EQ(
      world.Handle(root, "GET /bySerial/QRNCOLR1-0000B/api/colorLed1/ HTTP/1.1\r\n\r\n", trace)
          .status,
      404);
}

// A 400's body is JSON whatever the request held: the character the error names is escaped.
TEST(StandInRequests, A400sBodyIsJsonWhateverTheValueHeld) {
  standin::SimWorld world(standin::DefaultConfig());
  world.Refresh(true);
  std::string trace;
  struct {
    const char* value;
    const char* body;
  } cases[] = {
      {"a\\b", "{\"error\":\"unescaped '\\\\' in the value\"}"},
      {"a\"b", "{\"error\":\"unescaped '\\\"' in the value\"}"},
      {"a\tb", "{\"error\":\"unescaped '\\u0009' in the value\"}"},
      {"a\xc3\xa9", "{\"error\":\"unescaped '\\u00c3' in the value\"}"},
      {"a\x7f", "{\"error\":\"unescaped '\x7f' in the value\"}"},
      {"a\x80", "{\"error\":\"unescaped '\\u0080' in the value\"}"},
      {"%4", "{\"error\":\"bad percent escape\"}"},
  };
  for (const auto& c : cases) {
    const std::string request =
        std::string("GET /api/colorLed1/rgbColor?rgbColor=") + c.value + " HTTP/1.1\r\n\r\n";
    const standin::SimAnswer a = world.Handle("QRNCOLR1-0000A", request, trace);
    EXPECT_EQ(a.status, 400) << c.value;
    // The first empty line ends the headers; the body starts four bytes after it and runs to the
    // end of the answer.
    const size_t head = a.bytes.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos) << a.bytes;
    EXPECT_EQ(a.bytes.substr(head + 4), c.body) << c.value;
    // The length must count the bytes of the escaped body as sent, not the characters of the
    // message before escaping.
    EXPECT_NE(a.bytes.find("Content-Length: " + std::to_string(std::strlen(c.body)) + "\r\n"),
              std::string::npos)
        << a.bytes;
  }
}

// The settings file beside qapi.dll brings the default modules unless it lists its own; a
// device set file (the environment's) lists exactly its own, none included.
TEST(StandInConfig, ASettingsFileThatListsModulesReplacesTheDefaultOnes) {
  // Taken from DefaultConfig and not spelled out, so the expected lists follow a change of the
  // default set.
  const std::vector<std::string> defaults = [] {
    std::vector<std::string> serials;
    for (const auto& d : standin::DefaultConfig().devices) serials.push_back(d.serial);
    return serials;
  }();
  // With an empty default set, the cases that expect the defaults would look the same as the one
  // that expects no device at all.
  ASSERT_FALSE(defaults.empty());
  struct {
    const char* text;
    bool settings;
    std::vector<std::string> serials;
  } cases[] = {
      {"module A leds=3\nmodule B\n", true, {"A", "B"}},
      {"window off\n", true, defaults},
      {"", true, defaults},
      {"module A leds=3\n", false, {"A"}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.settings ? " (settings)" : " (device set)"));
    const standin::SimConfig config = standin::DeviceSetFromText(c.text, "f.txt", c.settings);
    // A set without devices is valid: the empty device-set text must not turn into a failed
    // registration.
    EXPECT_FALSE(config.registerFails) << config.registerMessage;
    std::vector<std::string> serials;
    for (const auto& d : config.devices) serials.push_back(d.serial);
    EXPECT_EQ(serials, c.serials);
  }
  // A bad file still gives a configuration, one whose registration fails with a message naming the
  // file and the line. The default modules are not brought in for it, even though this is a
  // settings file.
  const standin::SimConfig bad = standin::DeviceSetFromText("lamp X\n", "C:\\p\\f.txt", true);
  EXPECT_TRUE(bad.registerFails);
  EXPECT_TRUE(bad.devices.empty());
  // Position 0 means the message begins so; the list of known entries that follows is checked in
  // full by the next test.
  EXPECT_EQ(bad.registerMessage.find("stand-in: C:\\p\\f.txt: line 1: unknown entry 'lamp'"), 0u)
      << bad.registerMessage;
}

TEST(StandInConfig, SaysWhichLineIsWrong) {
  struct {
    std::string text, error;
  } cases[] = {
      {"lamp X",
       "line 1: unknown entry 'lamp' (module, hub, register-fails, clock-stops-after, timer-tick, "
       "descriptors or window)"},
      {"window maybe", "line 1: window takes on or off"},
      {"# ok\nmodule", "line 2: a serial number of 1 to 20 letters, digits or '-' is needed"},
      {"module ABCDEFGHIJKLMNOPQRSTU",
       "line 1: a serial number of 1 to 20 letters, digits or '-' is needed"},
      {"module A leds=x", "line 1: leds takes 0 to 64 (colour LEDs), not 'x'"},
      {"module A leds=65", "line 1: leds takes 0 to 64 (colour LEDs), not '65'"},
      {"module A hub=H", "line 1: A sits behind hub H, which is not listed as a hub"},
      {"hub H\nmodule A\nmodule B hub=A",
       "line 3: B sits behind hub A, which is not listed as a hub"},
      // A module as its own hub, in any letter case; a serial used twice, in any letter case.
      {"module M1 hub=M1", "line 1: M1 cannot sit behind itself"},
      {"module M1 hub=m1", "line 1: M1 cannot sit behind itself"},
      {"hub M1\nmodule m1 hub=M1", "line 2: serial number m1 is already used on line 1"},
      {"module A\n\nmodule A", "line 3: serial number A is already used on line 1"},
      // Numbers beyond their range, whatever the width of long.
      {"module A latency=99999999999", "line 1: latency takes 0 to 60000 (ms), not '99999999999'"},
      {"module A latency=2147483648", "line 1: latency takes 0 to 60000 (ms), not '2147483648'"},
      {"module A latency=60001", "line 1: latency takes 0 to 60000 (ms), not '60001'"},
      {"module A latency=-1", "line 1: latency takes 0 to 60000 (ms), not '-1'"},
      {"module A appear-after=99999999999",
       "line 1: appear-after takes 0 to 1000000 (device-list refreshes), not '99999999999'"},
      {"module A disappear-after=1x",
       "line 1: disappear-after takes 0 to 1000000 (device-list refreshes), not '1x'"},
      {"module A silent=5",
       "line 1: silent= takes FROM-TO, request numbers with 1 <= FROM <= TO <= 1000000, not '5'"},
      {"module A silent=9-3",
       "line 1: silent= takes FROM-TO, request numbers with 1 <= FROM <= TO <= 1000000, not '9-3'"},
      {"module A endless-after=0", "line 1: endless-after takes 1 to 1000000 (requests), not '0'"},
      {"hub H leds=2", "line 1: unknown or bad option 'leds=2'"},
      {"clock-stops-after",
       "line 1: clock-stops-after takes 0 to 1000000000 (readings of the clock)"},
      {"clock-stops-after 10 20",
       "line 1: clock-stops-after takes 0 to 1000000000 (readings of the clock)"},
      {"descriptors", "line 1: descriptors takes fixed or places"},
      {"timer-tick 0", "line 1: timer-tick takes 1 to 100 (milliseconds)"},
      {"timer-tick 101", "line 1: timer-tick takes 1 to 100 (milliseconds)"},
      {"timer-tick 16 ms", "line 1: timer-tick takes 1 to 100 (milliseconds)"},
      {"descriptors moving", "line 1: descriptors takes fixed or places"},
      {"descriptors places now", "line 1: descriptors takes fixed or places"},
  };
  for (const auto& c : cases) {
    // Fresh for each text, so nothing an earlier case left behind can cause or hide an error.
    SimConfig config;
    std::string error;
    EXPECT_FALSE(standin::ParseConfig(c.text, config, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The edges of each range are taken.
  const SimConfig edges = Config(
      "module A leds=64 latency=60000 appear-after=0 disappear-after=1000000 silent=1-1000000\n"
      "module B leds=0 latency=0 endless-after=1000000 listed-twice case-twin\nclock-stops-after "
      "0\ntimer-tick 100\n");
  // The values read back are the upper edges: 64 LEDs, a latency of 60000 ms, request 1000000.
  EXPECT_EQ(edges.devices[0].leds.size(), 64u);
  EXPECT_EQ(edges.devices[0].latencyMs, 60000);
  EXPECT_EQ(edges.devices[0].silentTo, 1000000);
  // The option's number is itself the first request that does not end, hence From: with
  // endless-after=2 the first answer ends and the second does not.
  EXPECT_EQ(edges.devices[1].endlessFrom, 1000000);
  EXPECT_EQ(edges.clockStopsAfter, 0);
  EXPECT_EQ(edges.timerTickMs, 100);
  // The lower edge needs a text of its own, because the one above already sets the tick to 100.
  EXPECT_EQ(Config("timer-tick 1\n").timerTickMs, 1);
}

// Windows editors end lines with CR LF: such a file reads as the same set.
TEST(StandInConfig, ReadsLinesEndedWithCrLf) {
  // A CR left on a line would spoil its last word: "on" would no longer be on, and 20 no longer a
  // number.
  const SimConfig c = Config(
      "# two modules\r\nhub QRN-H latency=5\r\nmodule QRN-A hub=QRN-H leds=3 latency=20\r\n"
      "window on\r\nclock-stops-after 7\r\nregister-fails USB access denied\r\n");
  // The hub counts as a device and comes first, so the module is at index 1.
  ASSERT_EQ(c.devices.size(), 2u);
  EXPECT_EQ(c.devices[0].latencyMs, 5);
  EXPECT_EQ(c.devices[1].hub, "QRN-H");
  EXPECT_EQ(c.devices[1].leds.size(), 3u);
  EXPECT_EQ(c.devices[1].latencyMs, 20);
  EXPECT_TRUE(c.window);
  EXPECT_EQ(c.clockStopsAfter, 7);
  // This entry takes the rest of its line as it stands, so a CR left there would raise no parse
  // error; only this comparison would notice it.
  EXPECT_EQ(c.registerMessage, "USB access denied");
}

TEST_F(StandInTest, RegistrationCanFailWithAGivenMessage) {
  // Start cannot be used here, since it asserts that registration succeeds.
  standin::Reset(Config("register-fails USB access denied by the test\n"));
  SetNativeApi(standin::Table());
  std::string error;
  EXPECT_LT(RegisterHub("usb", error), 0);
  EXPECT_EQ(error, "USB access denied by the test");
  // Back to a set that can register, so the second refusal comes from the hub's name. The table
  // installed above stays in place and serves the new set.
  standin::Reset(standin::DefaultConfig());
  EXPECT_LT(RegisterHub("net", error), 0);
  EXPECT_EQ(error, "unsupported hub 'net'");
}

TEST_F(StandInTest, DevicesAppearAndDisappearBetweenRefreshes) {
  // Both numbers count refreshes of the device list: before the first one only OLD-1 is present,
  // after it only NEW-1.
  Start(Config("module OLD-1 leds=1 disappear-after=1\nmodule NEW-1 leds=1 appear-after=1\n"));
  EXPECT_EQ(Leds(), std::vector<std::string>{"OLD-1.colorLed1"});
  // A write to the new LED finds it after its one refresh.
  TQColorLed* fresh = FindColorLed("NEW-1.colorLed1");
  EXPECT_EQ(SetRgbColor(fresh, 0x00FF00), -1);
  EXPECT_EQ(fresh->ErrorType, 0);
  EXPECT_EQ(Led("NEW-1", 0).rgbColor, 0x00FF00u);
  // The refresh that brought NEW-1 in also took OLD-1 out.
  EXPECT_EQ(Leds(), std::vector<std::string>{"NEW-1.colorLed1"});
  TQColorLed* gone = FindColorLed("OLD-1.colorLed1");
  // No further refresh can bring OLD-1 back, so the write fails. The return value is the same as
  // for a good write, and only ErrorType shows it.
  EXPECT_EQ(SetRgbColor(gone, 0x0000FF), -1);
  EXPECT_LT(gone->ErrorType, 0);
}

// With place descriptors a device's descriptor is its place among those present: when one goes,
// those after it move up, their functions with them, and what a descriptor names follows.
TEST_F(StandInTest, PlaceDescriptorsMoveUpWhenADeviceGoes) {
  // The same steps run under both rules, so the fixed run shows that the move comes from the
  // setting and not from the refresh alone.
  for (const bool places : {false, true}) {
    SCOPED_TRACE(places ? "places" : "fixed");
    Start(Config(std::string(places ? "descriptors places\n" : "descriptors fixed\n") +
                 "module GONE-1 leds=1 disappear-after=1\nhub HUB-1\n"
                 "module NEXT-1 leds=1 hub=HUB-1\n"));
    std::string error;
    // Looks the LED up by name each time, because a descriptor kept from before the refresh may
    // name something else afterwards.
    const auto deviceOf = [&](const std::string& led) {
      std::string serial;
      return GetFunctionDevice(GetFunction("ColorLed", led, error), serial, error);
    };
    // Devices are numbered from 1 in the order listed, and the hub takes a number too: GONE-1 is
    // 1, HUB-1 is 2, NEXT-1 is 3.
    EXPECT_EQ(deviceOf("NEXT-1.colorLed1"), 3);
    // The one refresh after which GONE-1 is absent.
    EXPECT_EQ(UpdateDeviceList(error), 0);
    const int32_t moved = places ? 2 : 3;
    EXPECT_EQ(deviceOf("NEXT-1.colorLed1"), moved);
    // A function's descriptor is built on its device's number, so it moves as well: 2 * 256 + 1 =
    // 513 with places, 3 * 256 + 1 = 769 when fixed.
    EXPECT_EQ(GetFunction("ColorLed", "NEXT-1.colorLed1", error), moved * 256 + 1);
    char root[kRootDeviceAreaSize] = {};
    char path[64] = {};
    int32_t needed = 0;
    ErrorArea area;
    ASSERT_EQ(NativeApi().GetDevicePath(moved, root, path, sizeof path, &needed, area.text), 0);
    EXPECT_STREQ(root, "HUB-1");
    EXPECT_STREQ(path, "/bySerial/NEXT-1/");
    // The size it asks for is enough, to the byte; a byte less is refused, not cut.
    char exact[sizeof "/bySerial/NEXT-1/"] = {};
    // The size includes the closing NUL: the path has 17 characters, and needed is 18, as sizeof
    // counts for the literal.
    ASSERT_EQ(needed, static_cast<int32_t>(sizeof exact));
    EXPECT_EQ(NativeApi().GetDevicePath(moved, root, exact, needed, &needed, area.text), 0);
    EXPECT_STREQ(exact, "/bySerial/NEXT-1/");
    char cut[sizeof exact] = {};
    EXPECT_LT(NativeApi().GetDevicePath(moved, root, cut, needed - 1, &needed, area.text), 0);
    EXPECT_EQ(std::string(area.text), "path buffer too small");
    // The first number past the last device: 3 with places, where two devices are left, and 4 when
    // fixed. The words show that the descriptor is what is refused, not the missing path area.
    EXPECT_LT(NativeApi().GetDevicePath(4 - (places ? 1 : 0), root, nullptr, 0, &needed, area.text),
              0);
    EXPECT_EQ(std::string(area.text), "unknown device descriptor");
  }
}

// As on a timer of that resolution, a sleep lasts whole ticks: a 1 ms sleep one, 21 ms two.
TEST_F(StandInTest, SleepsTakeWholeTicksOfTheTimer) {
  Start(Config("timer-tick 20\nmodule A leds=1\n"));
  for (const auto& [ms, atLeast] : {std::pair<int32_t, int>{1, 20}, {21, 40}}) {
    // Only a lower bound is checked, since a busy machine may wake the thread late. The steady
    // clock cannot be set back during the sleep.
    const auto start = std::chrono::steady_clock::now();
    ErrorArea area;
    EXPECT_EQ(NativeApi().Sleep(ms, area.text), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(atLeast)) << ms;
  }
}

TEST_F(StandInTest, LookupThatFailsOnceIsMendedByTheRefresh) {
  Start(Config("module FLAKY-1 leds=1 lookup-fails-once\n"));
  // The LED object exists before its descriptor is known. The first lookup fails, the device list
  // is refreshed and the second lookup succeeds, so the caller sees no error.
  TQColorLed* led = FindColorLed("FLAKY-1.colorLed1");
  int32_t descriptor = 0;
  std::string error;
  EXPECT_EQ(led->ResolveDescriptor(descriptor, error), 0);
  EXPECT_GT(descriptor, 0);
}

TEST_F(StandInTest, FailingWritesAndNeverEndingAnswers) {
  // The two modules fail at different points: BROKEN-1 does not take the request, while STUCK-1
  // takes it and does not finish its answer.
  Start(Config("module BROKEN-1 leds=1 fail-writes\nmodule STUCK-1 leds=1 never-ends\n"));
  TQColorLed* broken = FindColorLed("BROKEN-1.colorLed1");
  EXPECT_EQ(SetRgbColor(broken, 1), -1);
  EXPECT_EQ(broken->ErrorMessage, "write to BROKEN-1 failed");
  TQColorLed* stuck = FindColorLed("STUCK-1.colorLed1");
  // The first write succeeds because nobody has waited for its answer yet; the trouble shows at
  // the next one.
  EXPECT_EQ(SetRgbColor(stuck, 1), -1);
  EXPECT_EQ(stuck->ErrorType, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SetRgbColor(stuck, 2), -1);  // waits for the first answer until it times out
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(RequestTimeoutMs - 5));  // whole-millisecond ticks
  // The second value arrived, so the timeout gave up the old request without losing the new write.
  EXPECT_EQ(Led("STUCK-1", 0).rgbColor, 2u);
  const std::vector<std::string> early = EarlyCloses();
  // Just the first request was cut. The second is still open here, since its answer has not been
  // waited for.
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(Field(early[0], "device"), "STUCK-1") << early[0];
  // Field gives an empty text for a missing key, on which std::stoll would throw, so this has to
  // stop the test.
  ASSERT_TRUE(AllDigits(Field(early[0], "open_ms"))) << early[0];
  EXPECT_GE(std::stoll(Field(early[0], "open_ms")), RequestTimeoutMs - 5);
}

TEST_F(StandInTest, LatencyHoldsTheAnswerBack) {
  Start(Config("module SLOW-1 leds=1 latency=30\n"));
  TQColorLed* led = FindColorLed("SLOW-1.colorLed1");
  SetRgbColor(led, 1);
  TQDevice* device = nullptr;
  std::string error;
  ASSERT_EQ(led->GetDevice(device, error), 0);
  // With false the call does not wait: it reports that the answer is not complete yet, and the
  // request stays open for the later try.
  EXPECT_FALSE(device->CompleteRequest(false));
  // 40 ms is more than the latency of 30, so the answer is due when it is asked for again.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_TRUE(device->CompleteRequest(false));
  EXPECT_EQ(device->Response.compare(0, 15, "HTTP/1.1 200 OK"), 0);
  // The whole answer was read, so ending the request is not traced as an early close.
  EXPECT_TRUE(EarlyCloses().empty());
}

TEST(StandInNative, AnswersComeInPiecesNoLargerThanAsked) {
  standin::Reset(Config("module P-1 leds=1\n"));
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0);
  QRequestHandle h;
  ASSERT_EQ(t.RequestOpen(&h, "P-1", e), 0);
  const std::string request = "GET /api/colorLed1/ HTTP/1.1\r\n\r\n";
  // The request may arrive in parts.
  ASSERT_GE(t.RequestWrite(&h, request.data(), 10, e), 0);
  EXPECT_TRUE(standin::TraceLines().empty());
  ASSERT_GE(t.RequestWrite(&h, request.data() + 10, static_cast<int32_t>(request.size() - 10), e),
            0);
  std::string answer;
  char piece[8];
  // Zero means more is to come. A read may give no bytes without the answer being over, so the
  // loop goes by this call and not by the count read.
  while (t.RequestEOF(&h, e) == 0) {
    // Asks for 7 bytes although the area has 8, so a piece that ignored the size asked for would
    // show as more than 7.
    const int32_t n = t.RequestReadNonBlock(&h, piece, 7, e);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 7);
    answer.append(piece, static_cast<size_t>(n));
  }
  // Reading past the end is not an error; it gives no bytes.
  EXPECT_EQ(t.RequestReadNonBlock(&h, piece, 7, e), 0);
  EXPECT_EQ(answer.compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0);
  EXPECT_EQ(answer.back(), '}');
  t.RequestClose(&h, nullptr);
  EXPECT_LT(t.RequestEOF(&h, e), 0);
  EXPECT_STREQ(e, "no such open request");
  // Enumeration reports the size needed for every descriptor that follows.
  int32_t buffer[1] = {0}, needed = 0;
  // Sizes are in bytes: the module's single LED needs one descriptor of 4 bytes, which is all this
  // buffer holds.
  ASSERT_EQ(t.GetFunctionsByClass("ColorLed", 0, buffer, 4, &needed, e), 0);
  EXPECT_EQ(needed, 4);
  // With a size of 0 no descriptor can be stored, but the size needed is still reported. A caller
  // can ask this way before it provides room.
  ASSERT_EQ(t.GetFunctionsByClass("Module", 0, buffer, 0, &needed, e), 0);
  EXPECT_EQ(needed, 4);
  t.FreeAPI();
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// The faulty behaviours a device-set file can ask for, seen through the native functions.
class StandInFaults : public testing::Test {
 protected:
  // May be called again within a test, after FreeAPI, to go on with another set.
  void Start(const std::string& text) {
    standin::Reset(Config(text));
    ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  }
  void TearDown() override { t.FreeAPI(); }
  // The colour-LED descriptors in enumeration order, at most `limit` of them.
  std::vector<int32_t> Walk(size_t limit) {
    std::vector<int32_t> out;
    // 0 asks for the first descriptor, and each one found is then the place to go on from. The
    // buffer holds one at a time; needed covers all that follow, so less than 4 bytes means the
    // end is reached.
    int32_t previous = 0, buffer[1] = {0}, needed = 0;
    // The limit is what stops a walk over an enumeration that repeats itself, which would
    // otherwise go on for ever.
    while (out.size() < limit &&
           t.GetFunctionsByClass("ColorLed", previous, buffer, 4, &needed, e) == 0 && needed >= 4) {
      out.push_back(previous = buffer[0]);
    }
    return out;
  }
  // Opens a request to root, writes a read of colorLed1 (of the device at path behind it) and
  // says how its answer goes.
  std::string Answer(const std::string& root, QRequestHandle& h, const std::string& path = "/") {
    // path must end with a slash, since "api/" is put right behind it: "/bySerial/S/" gives
    // "/bySerial/S/api/colorLed1/".
    const std::string request = "GET " + path + "api/colorLed1/ HTTP/1.1\r\n\r\n";
    EXPECT_EQ(t.RequestOpen(&h, root.c_str(), e), 0) << e;
    EXPECT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
    std::string answer;
    char piece[512];
    const auto start = std::chrono::steady_clock::now();
    int pieces = 0;
    // Silent and endless answers do not reach their end, so 50 ms decides. An answer held back
    // longer than that would be taken for a silent one.
    while (t.RequestEOF(&h, e) == 0 &&
           std::chrono::steady_clock::now() < start + std::chrono::milliseconds(50)) {
      const int32_t n = t.RequestReadNonBlock(&h, piece, sizeof piece, e);
      if (n > 0) answer.append(piece, static_cast<size_t>(n));
      // Only reads that brought something count, as empty ones merely show that the loop is faster
      // than the answer.
      pieces += n > 0;
    }
    // Cut to whole milliseconds, this may be 0 for a short answer. The 2 added below leaves room
    // for such an answer to arrive in one or two pieces.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // An endless answer comes a piece a millisecond, as a device would send it.
    EXPECT_LE(pieces, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 2);
    // Has to be asked before the close: on a closed handle RequestEOF gives a negative status,
    // which is not 0 either, and every answer would count as ended.
    const bool ended = t.RequestEOF(&h, e) != 0;
    t.RequestClose(&h, nullptr);
    return ended ? "ended" : answer.empty() ? "silent" : "endless";
  }
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
};

TEST_F(StandInFaults, ListedTwiceAndCaseTwinRepeatTheEnumeration) {
  Start("module A leds=2 listed-twice\n");
  // The stand-in's descriptors: LED k of device i is (i + 1) * 256 + k.
  constexpr int32_t kLed1 = 1 * 256 + 1, kLed2 = 1 * 256 + 2;
  // Six steps show the pair of LEDs three times over: after the last LED the walk finds the first
  // again, and only the limit stops it.
  EXPECT_EQ(Walk(6), (std::vector<int32_t>{kLed1, kLed2, kLed1, kLed2, kLed1, kLed2}));
  // Ends the first registration before the next set is started; TearDown takes care of the second.
  t.FreeAPI();
  Start("module A leds=2 case-twin\n");
  const std::vector<int32_t> walk = Walk(6);
  // Three although six were allowed, so this walk ends by itself: the two LEDs and the twin.
  ASSERT_EQ(walk.size(), 3u);
  // Room for 20 characters, the longest serial number or function identifier, and the closing NUL.
  char serial[21] = "", id[21] = "";
  // Null is passed for the outputs that this test does not need.
  ASSERT_EQ(t.GetFunctionInfo(walk[2], nullptr, serial, id, nullptr, nullptr, e), 0) << e;
  EXPECT_STREQ(serial, "A");
  EXPECT_STREQ(id, "COLORLED1");
}

TEST_F(StandInFaults, SilentAndEndlessAnswersByRequestNumber) {
  // Requests count from 1 and both ends of the range belong to it: S answers request 1, is silent
  // for 2 and 3, and answers again from 4.
  Start("module S leds=1 silent=2-3\nmodule X leds=1 endless-after=2\n");
  // One handle serves all the answers, because Answer closes its request before it returns.
  QRequestHandle h;
  EXPECT_EQ(Answer("S", h), "ended");
  EXPECT_EQ(Answer("S", h), "silent");
  EXPECT_EQ(Answer("S", h), "silent");
  EXPECT_EQ(Answer("S", h), "ended");
  EXPECT_EQ(Answer("X", h), "ended");
  EXPECT_EQ(Answer("X", h), "endless");
  t.FreeAPI();
  // Behind a hub each module counts its own requests, not the hub's.
  Start("hub H\nmodule S leds=1 hub=H silent=2-3\nmodule X leds=1 hub=H endless-after=2\n");
  // The two modules' requests are mixed on purpose. The hub's second request is the first for X,
  // so X must still end it; it goes endless at its own second, the hub's fifth.
  const struct {
    const char* path;
    const char* how;
  } behindTheHub[] = {
      {"/bySerial/S/", "ended"},  {"/bySerial/X/", "ended"},   {"/bySerial/S/", "silent"},
      {"/bySerial/S/", "silent"}, {"/bySerial/X/", "endless"}, {"/bySerial/S/", "ended"},
  };
  for (const auto& r : behindTheHub) EXPECT_EQ(Answer("H", h, r.path), r.how) << r.path;
}

// A module behind a hub answers after its own latency, not the hub's.
TEST_F(StandInFaults, AModuleBehindAHubAnswersAfterItsOwnLatency) {
  // Half a second of latency is far longer than the few reads made below, so a held-back answer
  // cannot arrive by chance while the test looks.
  struct {
    const char* set;
    const char* root;
    const char* path;
    bool heldBack;
  } cases[] = {
      {"module SLOW-1 leds=1 latency=500\n", "SLOW-1", "/", true},
      {"hub H-1\nmodule M-1 leds=1 hub=H-1 latency=500\n", "H-1", "/bySerial/M-1/", true},
      {"hub H-1 latency=500\nmodule M-1 leds=1 hub=H-1\n", "H-1", "/bySerial/M-1/", false},
      // No such device behind it: the root itself answers, after its own latency.
      {"module A-1\nmodule SLOW-1 leds=1 latency=500\n", "SLOW-1", "/bySerial/NOPE/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Start(c.set);
    const std::string request = std::string("GET ") + c.path + "api/colorLed1/ HTTP/1.1\r\n\r\n";
    QRequestHandle h;
    ASSERT_EQ(t.RequestOpen(&h, c.root, e), 0) << e;
    ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0);
    char piece[512];
    std::string answer;
    // Reads without pausing, at most eight times 512 bytes. An answer without latency ends within
    // that, and one held back is still empty.
    for (int i = 0; i < 8 && t.RequestEOF(&h, e) == 0; ++i) {
      const int32_t n = t.RequestReadNonBlock(&h, piece, sizeof piece, e);
      // A negative status must not be added as a length: turned into a size_t it would be
      // enormous.
      answer.append(piece, static_cast<size_t>(std::max(n, 0)));
    }
    // Held back means both that the end is not reached and that not one byte has come.
    EXPECT_EQ(t.RequestEOF(&h, e) == 0, c.heldBack);
    EXPECT_EQ(answer.empty(), c.heldBack);
    if (!c.heldBack && std::string(c.path).find("NOPE") == std::string::npos) {
      EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
    }
    t.RequestClose(&h, nullptr);
    // Each case has its own set, so the library is freed before the next Start.
    t.FreeAPI();
  }
}

// The trace says which device's answer a close cut, how long its request had been open, and
// how many requests were open when the library was freed.
TEST_F(StandInFaults, TheTraceNamesTheModuleACloseCutAndTheRequestsOpenAtFreeApi) {
  // With never-ends neither module completes its answer, so each close below is an early one,
  // however long the test waits.
  Start("hub H-1\nmodule M-1 leds=1 hub=H-1 never-ends\nmodule D-1 leds=1 never-ends\n");
  const std::string behind = "GET /bySerial/M-1/api/colorLed1/ HTTP/1.1\r\n\r\n";
  const std::string direct = "GET /api/colorLed1/ HTTP/1.1\r\n\r\n";
  QRequestHandle h;
  ASSERT_EQ(t.RequestOpen(&h, "H-1", e), 0) << e;
  ASSERT_GE(t.RequestWrite(&h, behind.data(), static_cast<int32_t>(behind.size()), e), 0);
  // Gives the open time a known lower bound, which is checked below.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  t.RequestClose(&h, nullptr);
  std::vector<std::string> early;
  for (const std::string& line : standin::TraceLines())
    if (line.find(" close=early ") != std::string::npos) early.push_back(line);
  ASSERT_EQ(early.size(), 1u);
  // The request was opened to H-1, but the trace names the module whose answer was cut.
  EXPECT_EQ(Field(early[0], "device"), "M-1") << early[0];
  ASSERT_TRUE(AllDigits(Field(early[0], "open_ms"))) << early[0];
  EXPECT_GE(std::stoll(Field(early[0], "open_ms")), 30) << early[0];
  EXPECT_LE(std::stoll(Field(early[0], "open_ms")), 5000) << early[0];  // not a clock reading

  // These two are left open on purpose. With the one closed above they would make three, so open=2
  // shows that closed requests are not counted.
  QRequestHandle a, b;
  ASSERT_EQ(t.RequestOpen(&a, "H-1", e), 0) << e;
  ASSERT_GE(t.RequestWrite(&a, behind.data(), static_cast<int32_t>(behind.size()), e), 0);
  ASSERT_EQ(t.RequestOpen(&b, "D-1", e), 0) << e;
  ASSERT_GE(t.RequestWrite(&b, direct.data(), static_cast<int32_t>(direct.size()), e), 0);
  t.FreeAPI();
  const std::vector<std::string> lines = standin::TraceLines();
  ASSERT_FALSE(lines.empty());
  // What stands before the first blank, the time stamp, differs from run to run and is cut off
  // before comparing.
  EXPECT_EQ(lines.back().substr(lines.back().find(' ') + 1), "call=FreeAPI open=2");
}

TEST_F(StandInFaults, ClockStandsStillAfterItsReadings) {
  // The first two readings are real; from the third on, the clock repeats the second.
  Start("module A\nclock-stops-after 2\n");
  const int64_t first = t.GetTickCount();
  // The clock counts milliseconds, so without a pause the two readings could be equal.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int64_t second = t.GetTickCount();
  EXPECT_GT(second, first);
  // A clock still running would have moved on during this pause, so equality below means that it
  // stands still.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(t.GetTickCount(), second);
  EXPECT_EQ(t.GetTickCount(), second);
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST(StandInWorld, FindsDevicesBySerialInAnyLetterCase) {
  standin::SimWorld world(standin::DefaultConfig());
  // The index follows the order of the set and counts from 0; -1 stands for a serial number that
  // is not there.
  EXPECT_EQ(world.FindDevice("QRNCOLR1-0000A"), 0);
  EXPECT_EQ(world.FindDevice("qrncolr1-0000c"), 2);
  EXPECT_EQ(world.FindDevice("QRNCOLR1-0000D"), -1);
  EXPECT_EQ(world.FindDevice(""), -1);
}

TEST(StandInTrace, EachLineIsInTheFileAsSoonAsTheRequestArrives) {
  const std::string path = testing::TempDir() + "standin-trace.txt";
  // A file left by an earlier run must not supply the first line that is read below.
  std::remove(path.c_str());
  standin::Reset(standin::DefaultConfig(), path);
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  QRequestHandle h;
  const std::string request = "GET /api/colorLed1/rgbColor?rgbColor=0x00FF00 HTTP/1.1\r\n\r\n";
  ASSERT_EQ(t.RequestOpen(&h, "QRNCOLR1-0000A", e), 0) << e;
  ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
  // Read while the stand-in still runs, as after a crash.
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("attribute=rgbColor value=0x00FF00 status=200"), std::string::npos) << line;
  // Stamped with the stand-in's time in milliseconds, as the LED timeline reads it.
  EXPECT_TRUE(AllDigits(Field(line, "t"))) << line;
  // Position 0 ties down the order of the fields: the stamp comes first and the root right after
  // it, where a reader of the file may expect them.
  EXPECT_EQ(line.find("t=" + Field(line, "t") + " root=QRNCOLR1-0000A "), 0u) << line;
  t.RequestClose(&h, nullptr);
  t.FreeAPI();
  // Resetting without a trace path comes before the removal, because Windows does not delete a
  // file that is still held open in the usual way.
  standin::Reset(standin::DefaultConfig());
  std::remove(path.c_str());
}

// Binary mode keeps line ends as they are in the file, so the comparisons are byte for byte. A
// file that is not there reads as an empty text.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One accepted request to a module, through the native table.
void Accepted(const QApiTable& t, const char* serial, const std::string& request) {
  // Accepted means that the native call took the request. The HTTP status in the answer is not
  // looked at, so a value out of range can be sent through here too.
  char e[kErrorAreaSize] = "";
  QRequestHandle h;
  ASSERT_EQ(t.RequestOpen(&h, serial, e), 0) << e;
  ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
  t.RequestClose(&h, nullptr);
}

// Read while the stand-in still runs: each accepted write is in the file at once, and only
// its own device's lines change.
TEST(StandInStateFile, HoldsEveryLedAndModuleAsSoonAsAWriteIsAccepted) {
  const std::string path = testing::TempDir() + "standin-state.txt";
  std::remove(path.c_str());
  // The second argument is the trace file, not wanted here, and the third is the state file.
  standin::Reset(Config("module Q-A leds=2\nmodule Q-B leds=1\n"), "", path);
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;

  Accepted(t, "Q-A", "GET /api/colorLed2/rgbColor?rgbColor=0x00FF00 HTTP/1.1\r\n\r\n");
  // One write to Q-A is enough to bring the whole set into the file. Luminosities are padded to
  // three characters, so 50 is followed by one blank, 7 by two and 100 by none, and a change
  // leaves the line's length as it was.
  EXPECT_EQ(FileText(path),
            "Q-A.module luminosity=50 \n"
            "Q-A.colorLed1 rgbColor=0x000000 hslColor=0x000000\n"
            "Q-A.colorLed2 rgbColor=0x00FF00 hslColor=0x000000\n"
            "Q-B.module luminosity=50 \n"
            "Q-B.colorLed1 rgbColor=0x000000 hslColor=0x000000\n");
  Accepted(t, "Q-B", "GET /api/module/luminosity?luminosity=7 HTTP/1.1\r\n\r\n");
  Accepted(t, "Q-B", "GET /api/colorLed1/hslColor?hslColor=0xC4FF7F HTTP/1.1\r\n\r\n");
  Accepted(t, "Q-A", "GET /api/module/luminosity?luminosity=100 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(FileText(path),
            "Q-A.module luminosity=100\n"
            "Q-A.colorLed1 rgbColor=0x000000 hslColor=0x000000\n"
            "Q-A.colorLed2 rgbColor=0x00FF00 hslColor=0x000000\n"
            "Q-B.module luminosity=7  \n"
            "Q-B.colorLed1 rgbColor=0x000000 hslColor=0xC4FF7F\n");
  // A refused write changes nothing.
  Accepted(t, "Q-A", "GET /api/module/luminosity?luminosity=101 HTTP/1.1\r\n\r\n");
  // 100 is the last accepted value; the refused 101 did not reach the file.
  EXPECT_NE(FileText(path).find("Q-A.module luminosity=100\n"), std::string::npos);
  t.FreeAPI();
  standin::Reset(standin::DefaultConfig());
  std::remove(path.c_str());
}

// A device set that is not the one the file holds (a device more or fewer, or an index past
// its end) is written whole, and a shorter content leaves nothing of the longer one behind.
TEST(StandInStateFile, ADeviceSetItDoesNotHoldIsWrittenWhole) {
  const std::string path = testing::TempDir() + "standin-state-whole.txt";
  std::remove(path.c_str());
  {
    // The block ends this object's life before the file is removed below.
    standin::StateFile file(path);
    std::vector<standin::SimDevice> devices =
        Config("module Q-A leds=1\nmodule Q-B leds=1\n").devices;
    // Kept as text so that later contents can be compared with the first device as it was at the
    // start.
    const std::string a = standin::DeviceStateLines(devices[0]);
    // The index names the device that changed, but the file is still empty, so Q-A is written as
    // well.
    file.Update(devices, 1);
    EXPECT_EQ(FileText(path), a + standin::DeviceStateLines(devices[1]));
    // The file knows two devices and now gets three, the new one with a luminosity other than the
    // default, so its lines must come from the current values.
    devices = Config("module Q-A leds=1\nmodule Q-B leds=1\nmodule Q-C leds=2\n").devices;
    devices[2].luminosity = 9;
    file.Update(devices, 3);  // no such device: all of them, as they are now
    const std::string three =
        a + standin::DeviceStateLines(devices[1]) + standin::DeviceStateLines(devices[2]);
    EXPECT_EQ(FileText(path), three);
    devices[0].luminosity = 11;
    file.Update(devices, 3);  // the same devices, an index past them: still all of them
    EXPECT_EQ(FileText(path), standin::DeviceStateLines(devices[0]) +
                                  standin::DeviceStateLines(devices[1]) +
                                  standin::DeviceStateLines(devices[2]));
    // Back to the luminosity it had when its text was kept, or the last comparison would fail for
    // that reason alone.
    devices[0].luminosity = 50;
    devices.resize(1);
    file.Update(devices, 0);
    // Equality with the single device's text shows that nothing of the longer content is left
    // after it.
    EXPECT_EQ(FileText(path), a);
  }
  std::remove(path.c_str());
}

// Modules added after the last one the file holds are written after its end, and a change to
// an earlier module at the same update still reaches its own lines.
TEST(StandInStateFile, ModulesAddedAfterTheLastGoAtTheEnd) {
  const std::string path = testing::TempDir() + "standin-state-added.txt";
  std::remove(path.c_str());
  {
    standin::StateFile file(path);
    std::vector<standin::SimDevice> devices = Config("module Q-A leds=2\n").devices;
    // Puts the first module in the file, so that the later updates find something to add to.
    file.Update(devices, 0);
    devices.push_back(Config("module Q-B leds=1\n").devices[0]);
    devices[1].leds[0].rgbColor = 0xABCDEF;
    // The index is that of the new module, whose colour was set before it was ever in the file.
    file.Update(devices, 1);
    EXPECT_EQ(FileText(path),
              "Q-A.module luminosity=50 \n"
              "Q-A.colorLed1 rgbColor=0x000000 hslColor=0x000000\n"
              "Q-A.colorLed2 rgbColor=0x000000 hslColor=0x000000\n"
              "Q-B.module luminosity=50 \n"
              "Q-B.colorLed1 rgbColor=0xABCDEF hslColor=0x000000\n");
    // Two modules arrive at once while the update names the first one, so a single call must both
    // change Q-A's lines and add the others. Q-C has no LEDs and gets its module line only.
    devices.push_back(Config("module Q-C leds=0\n").devices[0]);
    devices.push_back(Config("module Q-D leds=1\n").devices[0]);
    devices[0].leds[1].hslColor = 0x00FF7F;
    file.Update(devices, 0);
    EXPECT_EQ(FileText(path),
              "Q-A.module luminosity=50 \n"
              "Q-A.colorLed1 rgbColor=0x000000 hslColor=0x000000\n"
              "Q-A.colorLed2 rgbColor=0x000000 hslColor=0x00FF7F\n"
              "Q-B.module luminosity=50 \n"
              "Q-B.colorLed1 rgbColor=0xABCDEF hslColor=0x000000\n"
              "Q-C.module luminosity=50 \n"
              "Q-D.module luminosity=50 \n"
              "Q-D.colorLed1 rgbColor=0x000000 hslColor=0x000000\n");
    devices[3].luminosity = 100;
    file.Update(devices, 3);
    // The next line is included to show that the longer number used up the padding and did not run
    // into Q-D's LED.
    EXPECT_NE(FileText(path).find("Q-D.module luminosity=100\nQ-D.colorLed1"), std::string::npos);
  }
  std::remove(path.c_str());
}

// Values outside the stand-in's ranges (which the fuzzer and a future caller may give) keep
// the line's shape: the luminosity as a whole decimal, the colours in as many digits as needed.
TEST(StandInStateFile, LinesOfEveryWidth) {
  // Luminosities are padded to three characters and colours to six hex digits, and wider values
  // are not cut: -7 gets one blank, INT32_MIN takes all its 11 characters, and 0x1000000 keeps
  // seven digits. 0x0F00000 loses its leading zero and has six.
  const struct {
    int32_t luminosity;
    uint32_t rgb, hsl;
    const char* lines;
  } cases[] = {
      {0, 0, 0xFFFFFF, "M.module luminosity=0  \nM.L rgbColor=0x000000 hslColor=0xFFFFFF\n"},
      {42, 0xABCDEF, 0x10, "M.module luminosity=42 \nM.L rgbColor=0xABCDEF hslColor=0x000010\n"},
      {-7, 0x1000000, 0xFFFFFFFF,
       "M.module luminosity=-7 \nM.L rgbColor=0x1000000 hslColor=0xFFFFFFFF\n"},
      {INT32_MIN, 0x0F00000, 0xF0000000,
       "M.module luminosity=-2147483648\nM.L rgbColor=0xF00000 hslColor=0xF0000000\n"},
  };
  for (const auto& c : cases) {
    standin::SimDevice d;
    d.serial = "M";
    d.luminosity = c.luminosity;
    // Gives the LED its name only; its colours are set next, so each case controls all the values
    // that are written.
    d.leds.push_back({"L"});
    d.leds[0].rgbColor = c.rgb;
    d.leds[0].hslColor = c.hsl;
    EXPECT_EQ(standin::DeviceStateLines(d), c.lines) << c.luminosity;
  }
}

TEST(StandInStateFile, AFileThatCannotBeWrittenLeavesTheDevicesWorking) {
  // The folder does not exist, so the state file cannot be created there.
  standin::Reset(Config("module Q-A leds=1\n"), "",
                 testing::TempDir() + "no-such-folder/state.txt");
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  // Twice, so that a request following a failed attempt at the file is covered too.
  for (int i = 0; i < 2; ++i)
    Accepted(t, "Q-A", "GET /api/colorLed1/rgbColor?rgbColor=0x123456 HTTP/1.1\r\n\r\n");
  const auto& w = standin::World();
  // The colour is taken from the simulated device itself, as there is no file to read it from.
  EXPECT_EQ(w.Devices()[0].leds[0].rgbColor, 0x123456u);
  t.FreeAPI();
  standin::Reset(standin::DefaultConfig());
}

}  // namespace
}  // namespace quarn
