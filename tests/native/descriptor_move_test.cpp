// The plug-in over a native library that gives its descriptors to other devices mid-run, as one
// whose descriptors are places in its lists does when they change: two modules exchanging
// theirs, a module and its hub, a module unplugged while the others move up, function
// descriptors reissued. Each run is held against the same run with nothing moved: every
// frame's writes reach the same LEDs with the same colours, no device ever has two requests
// open (the fake library's device rules), no answer that comes in time is cut short, and no
// callback waits past its budget; on 1 ms sleeps and on sleeps of whole 16 ms ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_platform.h"
#include "device_fixture.h"
#include "plugin/quarn_plugin.h"

namespace quarn {
namespace {

void NoBox(const std::string&) {}

constexpr int kFrames = 40;
constexpr int32_t kHub = 9;

std::string Serial(int d) { return std::string("QRN-") + static_cast<char>('A' + d - 1); }

class DescriptorMove : public DeviceTest {
 protected:
  struct Callback {
    int64_t elapsedMs = 0;
    std::vector<std::pair<std::string, std::string>> sent;  // root and text of each write
  };
  struct Setup {
    int modules = 3;
    bool behindHub = false;  // reached through the hub HUB at /bySerial/SERIAL/
    int64_t latencyMs = 1;
    int64_t quantumMs = 1;
  };
  // Modules QRN-A, ... of two LEDs each, at device descriptors 1, 2, ... and function
  // descriptors 256 d + k; the hub, with a module function of its own, at kHub.
  void Build(const Setup& s) {
    for (int d = 1; d <= s.modules; ++d) {
      AddModule(256 * d, d, Serial(d));
      AddLed(256 * d + 1, d, Serial(d), 1);
      AddLed(256 * d + 2, d, Serial(d), 2);
      if (s.behindHub) fake->paths[d] = {"HUB", "/bySerial/" + Serial(d) + "/"};
    }
    if (s.behindHub) AddModule(256 * kHub, kHub, "HUB");
    fake->answerLatencyMs = s.latencyMs;
    fake->sleepQuantumMs = s.quantumMs;
    fake->defaultAnswer = {{"HTTP/1.1 200 OK\r\n\r\n{}"}};
  }
  // A start, kFrames frames and a stop on a fresh library; `before(f)` runs before frame f
  // (counted from 1). The callbacks, Init first and Quit last.
  std::vector<Callback> Run(const Setup& s, const std::function<void(int)>& before) {
    TearDown();
    SetUp();
    Build(s);
    std::vector<Callback> log;
    fake::BitmapPlatform platform;
    QuarnPlugin plugin(platform, NoBox);
    SpectrumData spectrum = {};
    const auto timed = [&](const std::function<void()>& body) {
      const int64_t start = fake->now;
      const size_t written = fake->writtenTo.size();
      body();
      Callback c;
      c.elapsedMs = fake->now - start;
      c.sent.assign(fake->writtenTo.begin() + static_cast<long>(written), fake->writtenTo.end());
      log.push_back(c);
    };
    timed([&] { EXPECT_EQ(plugin.VisInit(spectrum), 0); });
    for (int f = 1; f <= kFrames; ++f) {
      fake->now += 33;
      before(f);
      std::memset(spectrum, (f * 23) & 0xFF, sizeof spectrum);
      timed([&] { plugin.VisRender(spectrum); });
    }
    timed([&] { plugin.VisQuit(); });
    return log;
  }
  static std::string What(const Setup& s) {
    return std::to_string(s.modules) + " modules" + (s.behindHub ? " behind a hub" : "") +
           " answering after " + std::to_string(s.latencyMs) + " ms, sleeps of " +
           std::to_string(s.quantumMs) + " ms";
  }
  using Write = std::pair<std::string, std::string>;  // root and text
  // Runs each setup with nothing moved and with `move` before frame kFrames / 2, and holds the
  // second against the first, whose writes that `gone` names are left out from then on.
  void ExpectSameWrites(
      const std::vector<Setup>& setups, const std::function<void()>& move,
      const std::function<bool(const Write&)>& gone = [](const Write&) { return false; }) {
    for (const Setup& s : setups) {
      SCOPED_TRACE(What(s));
      const std::vector<Callback> still = Run(s, [](int) {});
      // A steady start asks each device's path once, with its two calls.
      EXPECT_EQ(fake::Count("GetDevicePath"), 2 * s.modules);
      const std::vector<Callback> moved = Run(s, [&](int f) {
        if (f == kFrames / 2) move();
      });
      ASSERT_EQ(moved.size(), still.size());
      for (size_t i = 0; i < still.size(); ++i) {
        std::vector<Write> expected;
        for (const Write& write : still[i].sent) {
          if (static_cast<int>(i) < kFrames / 2 || !gone(write)) expected.push_back(write);
        }
        EXPECT_EQ(moved[i].sent, expected) << "callback " << i;
        EXPECT_LE(moved[i].elapsedMs, RequestTimeoutMs + 2 * s.quantumMs) << "callback " << i;
      }
      EXPECT_TRUE(fake->closedCut.empty()) << fake->closedCut.begin()->first;
      EXPECT_TRUE(fake->open.empty());
      EXPECT_TRUE(fake->breaches.empty()) << fake->breaches.front();
    }
  }
  // Each on 1 ms sleeps and on 16 ms ticks, with answers at once and after 150 ms.
  static std::vector<Setup> Setups(bool behindHub = false) {
    std::vector<Setup> out;
    for (const int64_t quantumMs : {1, 16}) {
      for (const int64_t latencyMs : {1, 150}) out.push_back({3, behindHub, latencyMs, quantumMs});
    }
    return out;
  }
};

TEST_F(DescriptorMove, TwoModulesExchangeTheirDeviceDescriptorsBetweenTwoFrames) {
  ExpectSameWrites(Setups(), [&] { fake::Renumber(*fake, {{1, 2}, {2, 1}}); });
  ExpectSameWrites(Setups(true), [&] { fake::Renumber(*fake, {{1, 2}, {2, 1}}); });
}

TEST_F(DescriptorMove, AModuleAndItsHubExchangeTheirDeviceDescriptors) {
  ExpectSameWrites(Setups(true), [&] { fake::Renumber(*fake, {{1, kHub}, {kHub, 1}}); });
}

TEST_F(DescriptorMove, AModuleUnpluggedWhileTheOthersMoveUp) {
  for (const bool behindHub : {false, true}) {
    ExpectSameWrites(
        Setups(behindHub),
        [&] {
          fake::Unplug(*fake, 1);
          fake::Renumber(*fake, {{2, 1}, {3, 2}});
        },
        [](const Write& w) {
          return w.first == "QRN-A" || w.second.find("/bySerial/QRN-A/") != std::string::npos;
        });
  }
}

TEST_F(DescriptorMove, FunctionDescriptorsReissued) {
  ExpectSameWrites(Setups(), [&] {
    fake::Renumber(*fake, {}, {{257, 513}, {513, 769}, {769, 257}, {258, 514}, {514, 258}});
  });
}

}  // namespace
}  // namespace quarn
