#include "plugin/quarn_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quarn {
namespace {

// Records what the plug-in asks of its platform, in order.
class FakePlatform : public PluginPlatform {
 public:
  class Window : public VisuWindowBase {
   public:
    Window(FakePlatform& p, int id) : p_(p), id_(id) {}
    ~Window() override { p_.log.push_back("destroy " + std::to_string(id_)); }
    void DrawFrame(const SpectrumData& spectrum, LedSink& leds, bool first) override {
      p_.log.push_back("frame " + std::to_string(id_) + (first ? " first" : "") + " leds " +
                       std::to_string(leds.Count()) + " bin0 " + std::to_string(spectrum[0][0]));
    }

   private:
    FakePlatform& p_;
    int id_;
  };

  bool DiscoverLeds() override {
    log.push_back("discover");
    return discoverOk;
  }
  LedSink& LedList() override { return leds; }
  std::unique_ptr<VisuWindowBase> CreateVisuWindow() override {
    log.push_back("create " + std::to_string(++windows));
    return std::make_unique<Window>(*this, windows);
  }
  void ShowAbout() override { log.push_back("about"); }
  void FreeApi() override { log.push_back("free api"); }

  bool discoverOk = true;
  int windows = 0;
  NoLeds leds;
  std::vector<std::string> log;
};

class QuarnPluginTest : public testing::Test {
 protected:
  QuarnPluginTest() { std::memset(spectrum, 7, sizeof spectrum); }
  FakePlatform platform;
  QuarnPlugin plugin{platform};
  SpectrumData spectrum;
};

using Log = std::vector<std::string>;

TEST_F(QuarnPluginTest, RenderBeforeInitDrawsNothing) {
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_TRUE(platform.log.empty());
  EXPECT_FALSE(plugin.HasWindow());
}

TEST_F(QuarnPluginTest, StartDrawsFirstFrameThenFramesThenStops) {
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  plugin.VisQuit();
  EXPECT_EQ(platform.log, (Log{"discover", "create 1", "frame 1 first leds 0 bin0 7",
                               "frame 1 leds 0 bin0 7", "destroy 1", "free api"}));
  EXPECT_FALSE(plugin.HasWindow());
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_EQ(platform.log.size(), 6u);
}

TEST_F(QuarnPluginTest, FailedDiscoveryOpensNoWindow) {
  platform.discoverOk = false;
  EXPECT_EQ(plugin.VisInit(spectrum), 1);
  EXPECT_EQ(plugin.VisRender(spectrum), 0);
  EXPECT_EQ(platform.log, (Log{"discover"}));
}

TEST_F(QuarnPluginTest, SecondStartDiscoversAgainWithAFreshWindow) {
  plugin.VisInit(spectrum);
  plugin.VisQuit();
  platform.log.clear();
  EXPECT_EQ(plugin.VisInit(spectrum), 0);
  plugin.VisRender(spectrum);
  plugin.VisQuit();
  EXPECT_EQ(platform.log, (Log{"discover", "create 2", "frame 2 first leds 0 bin0 7",
                               "frame 2 leds 0 bin0 7", "destroy 2", "free api"}));
}

TEST_F(QuarnPluginTest, QuitWithoutWindowOnlyReleasesTheLibrary) {
  plugin.VisQuit();
  EXPECT_EQ(platform.log, (Log{"free api"}));
}

TEST_F(QuarnPluginTest, ConfigShowsAboutInAnyState) {
  plugin.VisConfig();
  plugin.VisInit(spectrum);
  plugin.VisConfig();
  EXPECT_EQ(platform.log, (Log{"about", "discover", "create 1", "frame 1 first leds 0 bin0 7", "about"}));
  EXPECT_TRUE(plugin.HasWindow());
}

}  // namespace
}  // namespace quarn
