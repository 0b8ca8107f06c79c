/*
 * Calls the plug-in's callbacks in order and out of order, against a fake platform and a fake
 * device library, and checks what reaches either. Window events and error boxes are appended as
 * text to one shared log, while library calls and written requests gather in the device fixture's
 * fake, so a test can compare whole sequences. Windows are numbered as they are created, which
 * tells in the log which start a frame or a destruction belongs to. Tests clear the log or the
 * calls midway to look at a later phase alone.
 */
#include "plugin/quarn_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace quarn {
namespace {

// At namespace scope because RecordBox and the window's destructor append to it without a fixture
// at hand.
std::vector<std::string> g_log;
void RecordBox(const std::string& text) { g_log.push_back("error box: " + text); }

// Records the windows the plug-in opens and what it draws in them.
class FakePlatform : public PluginPlatform {
 public:
  class Window : public VisuWindowBase {
   public:
    explicit Window(int id) : id_(id) {}
    ~Window() override { g_log.push_back("destroy " + std::to_string(id_)); }
    // Logs what it was given, then sets one colour per LED with the index in the low byte: LED 2
    // gets 0xC4FF02, so the written requests show which LED was addressed.
    void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool first) override {
      g_log.push_back("frame " + std::to_string(id_) + (first ? " first" : "") + " leds " +
                      std::to_string(leds.Count()) + " bin0 " + std::to_string(spectrum[0][0]));
      for (int32_t i = 0; i < leds.Count(); ++i)
        leds.SetHslColor(i, 0xC4FF00u + static_cast<uint32_t>(i));
    }

   private:
    int id_;
  };
  std::unique_ptr<VisuWindowBase> CreateVisuWindow() override {
    // Thrown before the counter and the log are touched, so a failed creation uses up no number
    // and leaves no entry.
    if (windowFails) throw std::runtime_error("no window");
    g_log.push_back("create " + std::to_string(++windows));
    return std::make_unique<Window>(windows);
  }
  void ShowAbout() override { g_log.push_back("about"); }
  int windows = 0;
  bool windowFails = false;
};

class QuarnPluginTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_log.clear();
    // The 7 comes back in the log as "bin0 7", which shows that the caller's spectrum reached the
    // window.
    std::memset(spectrum, 7, sizeof spectrum);
  }
  std::vector<std::string> Written() const { return fake->written; }
  FakePlatform platform;
  // Declared after platform: members are destroyed in reverse order, so the platform it was given
  // outlives it.
  QuarnPlugin plugin{platform, RecordBox};
  SpectrumData spectrum;
};

using Log = std::vector<std::string>;

using fake::SetRequest;

TEST_F(QuarnPluginTest, RenderBeforeInitDrawsNothing) {
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_FALSE(plugin.HasWindow());
}

TEST_F(QuarnPluginTest, StartDrawsFirstFrameThenFramesThenStops) {
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  plugin.VisQuit();
  // VisInit draws the first frame itself, so one VisRender makes two frame entries.
  EXPECT_EQ(g_log,
            (Log{"create 1", "frame 1 first leds 0 bin0 7", "frame 1 leds 0 bin0 7", "destroy 1"}));
  EXPECT_EQ(fake->calls.front(), "RegisterHub usb");
  EXPECT_EQ(fake->calls.back(), "FreeAPI");
  EXPECT_FALSE(plugin.HasWindow());
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  // Still the four entries from above: rendering after the quit drew nothing.
  EXPECT_EQ(g_log.size(), 4u);
}

TEST_F(QuarnPluginTest, FailedRegistrationShowsOneBoxAndOpensNoWindow) {
  fake->registerResult = -3;
  fake->registerMessage = "USB access denied";
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_EQ(g_log, (Log{"error box: USB access denied"}));
  EXPECT_EQ(plugin.Leds(), nullptr);
  EXPECT_FALSE(ExceptionsDisabled);
  // Any result other than 0 is a failure, and a message may be absent.
  fake->registerResult = 1;
  fake->registerMessage = "";
  g_log.clear();
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  EXPECT_EQ(g_log, (Log{"error box: "}));
}

TEST_F(QuarnPluginTest, DiscoveryGreetsEachLedBeforeTheNext) {
  AddModule(256, 1, "QRN-A");
  AddLed(301, 1, "QRN-A", 1);
  AddLed(302, 1, "QRN-A", 2);
  AddModule(512, 2, "QRN-B");
  AddLed(513, 2, "QRN-B", 1);
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_TRUE(ExceptionsDisabled);
  ASSERT_NE(plugin.Leds(), nullptr);
  ASSERT_EQ(plugin.Leds()->size(), 3u);
  EXPECT_EQ((*plugin.Leds())[0]->FunctionName, "QRN-A.colorLed1");
  EXPECT_EQ((*plugin.Leds())[2]->FunctionName, "QRN-B.colorLed1");
  // Three writes for each of the three LEDs. Luminosity belongs to the module but is sent once per
  // LED, so QRN-A gets it twice.
  const std::vector<std::string> greeting = {
      SetRequest("colorLed1", "rgbColor", "0xFF0000"), SetRequest("module", "luminosity", "2"),
      SetRequest("colorLed1", "rgbColor", "0x000000"),
      SetRequest("colorLed2", "rgbColor", "0xFF0000"), SetRequest("module", "luminosity", "2"),
      SetRequest("colorLed2", "rgbColor", "0x000000"),
      SetRequest("colorLed1", "rgbColor", "0xFF0000"), SetRequest("module", "luminosity", "2"),
      SetRequest("colorLed1", "rgbColor", "0x000000"),
      // the first frame, one colour per LED
      SetRequest("colorLed1", "hslColor", "0xC4FF00"),
      SetRequest("colorLed2", "hslColor", "0xC4FF01"),
      SetRequest("colorLed1", "hslColor", "0xC4FF02")};
  EXPECT_EQ(Written(), greeting);
  EXPECT_EQ(g_log, (Log{"create 1", "frame 1 first leds 3 bin0 7"}));
}

TEST_F(QuarnPluginTest, FailingWritesStillListTheLed) {
  AddLed(301, 1, "QRN-A", 1);  // no module function: its luminosity write fails
  // The comma operator drops strcpy's result: the lambda fills the error buffer and returns -8.
  fake->requestWrite = [](const std::string&, const std::string&, char* e) {
    return std::strcpy(e, "gone"), -8;
  };
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  ASSERT_EQ(plugin.Leds()->size(), 1u);
  EXPECT_EQ((*plugin.Leds())[0]->ErrorMessage, "gone");
}

TEST_F(QuarnPluginTest, SecondStartDiscoversAgainWithAFreshListAndWindow) {
  AddLed(301, 1, "QRN-A", 1);
  plugin.VisInit(spectrum);
  const LedList* firstList = plugin.Leds();
  // Taken before the quit; afterwards only the address is compared.
  TQColorLed* led = (*firstList)[0];
  plugin.VisQuit();
  g_log.clear();
  fake->calls.clear();
  AddLed(302, 1, "QRN-A", 2);
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_EQ(fake::Count("RegisterHub usb"), 1);
  ASSERT_EQ(plugin.Leds()->size(), 2u);
  EXPECT_EQ((*plugin.Leds())[0], led);  // the same LED is the same object
  plugin.VisRender(spectrum);
  plugin.VisQuit();
  EXPECT_EQ(g_log,
            (Log{"create 2", "frame 2 first leds 2 bin0 7", "frame 2 leds 2 bin0 7", "destroy 2"}));
}

TEST_F(QuarnPluginTest, AWindowThatCannotBeMadeMeansNotStartedAndReleasesTheLibrary) {
  AddModule(256, 1, "QRN-A");
  AddLed(301, 1, "QRN-A", 1);
  platform.windowFails = true;
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  EXPECT_FALSE(plugin.HasWindow());
  // Red, luminosity and black for the one LED. A fourth write would be a frame's colour, and no
  // window was there to draw one.
  EXPECT_EQ(Written().size(), 3u);  // the LED was greeted
  EXPECT_EQ(fake->calls.back(), "FreeAPI");
  EXPECT_TRUE(fake->open.empty());
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_TRUE(g_log.empty());
  // The next start goes as any start.
  platform.windowFails = false;
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_TRUE(plugin.HasWindow());
  plugin.VisQuit();
  // With a device that does not answer, releasing the library stays inside the start's one
  // budget.
  fake->silentRoots = {"QRN-A"};
  platform.windowFails = true;
  const int64_t start = fake->now;
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  EXPECT_GE(fake->now - start, RequestTimeoutMs);
  // One timeout plus at most one sleep step on the fake clock. Were each of the LED's three
  // greeting writes to wait out its own timeout, the start would take three.
  EXPECT_LE(fake->now - start, RequestTimeoutMs + kSleepStepMs);
  EXPECT_TRUE(fake->open.empty());
}

TEST_F(QuarnPluginTest, QuitWithoutWindowOnlyReleasesTheLibrary) {
  std::string error;
  // Registers past the plug-in, so the library is in use while the plug-in has no window.
  RegisterHub("usb", error);
  fake->calls.clear();
  plugin.VisQuit();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"FreeAPI"}));
}

TEST_F(QuarnPluginTest, CallbacksOutOfOrderLeaveOneWindowAtMostAndNothingOpen) {
  AddModule(256, 1, "QRN-A");
  AddLed(301, 1, "QRN-A", 1);
  plugin.VisQuit();  // before any start
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_EQ(plugin.VisInit(spectrum), 0);  // twice: the second window replaces the first
  // The new window is created before the old one is destroyed, and draws its first frame after
  // that.
  EXPECT_EQ(g_log, (Log{"create 1", "frame 1 first leds 1 bin0 7", "create 2", "destroy 1",
                        "frame 2 first leds 1 bin0 7"}));
  EXPECT_EQ(plugin.Leds()->size(), 1u);
  // A third start whose window cannot be made: the open window goes as well, and nothing is
  // drawn or sent through the library that the failed start released.
  g_log.clear();
  platform.windowFails = true;
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  platform.windowFails = false;
  // The failed creation logs nothing itself, so the old window's end is the sole entry.
  EXPECT_EQ(g_log, (Log{"destroy 2"}));
  EXPECT_FALSE(plugin.HasWindow());
  fake->calls.clear();
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(g_log, (Log{"destroy 2"}));
  plugin.VisQuit();
  plugin.VisQuit();
  EXPECT_FALSE(plugin.HasWindow());
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_TRUE(fake->open.empty());
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
}

TEST_F(QuarnPluginTest, ConfigShowsAboutInAnyState) {
  plugin.VisConfig();
  plugin.VisInit(spectrum);
  plugin.VisConfig();
  EXPECT_EQ(g_log, (Log{"about", "create 1", "frame 1 first leds 0 bin0 7", "about"}));
  EXPECT_TRUE(plugin.HasWindow());
}

}  // namespace
}  // namespace quarn
