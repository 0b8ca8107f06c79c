// The steady state allocates nothing on the heap: a frame's analysis and painting, and a
// colour write, whose request text, escaped value and text as sent live in buffers of the
// function object and the device. Every operator new of this program is counted while they
// run, but for the scripted native library's own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "device_fixture.h"
#include "visualizer/visualizer.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting && !quarn::fake::InsideFake()) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The counting operator new takes its memory from malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace quarn {
namespace {

class NothingKept : public VisuView {
 public:
  int32_t DisplayWidth() const override { return 375; }
  int32_t DisplayHeight() const override { return 150; }
  void SetPanelText(int32_t, const std::string&) override {}
  void BitmapChanged(const ChangedColumns&) override {}
};
int64_t StillClock() { return 1000; }

TEST(FrameAllocations, ASteadyStateFrameAnalysesAndPaintsWithoutAllocating) {
  NothingKept view;
  Visualizer vis(view, StillClock);
  NoLeds leds;
  SpectrumData spectrum = {};
  vis.DrawFrame(spectrum, leds, true);
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 100; ++i) {
    spectrum[0][i % 40] = static_cast<uint8_t>(37 * i);
    vis.DrawFrame(spectrum, leds, false);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
}

class LedWriteAllocations : public DeviceTest {};

TEST_F(LedWriteAllocations, ASteadyStateColourWriteAllocatesNothing) {
  DisableExceptions();
  AddModule(256, 1, "QRN-ALLOC-A");
  AddLed(301, 1, "QRN-ALLOC-A", 1);
  AddModule(512, 2, "QRN-ALLOC-B");
  AddLed(513, 2, "QRN-ALLOC-B", 1);
  fake->paths[2] = {"QRN-HUB", "/bySerial/QRN-ALLOC-B/"};  // a sub-path to put in
  fake->defaultAnswer = {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"}};
  TQColorLed* a = FindColorLed("QRN-ALLOC-A.colorLed1");
  TQColorLed* b = FindColorLed("QRN-ALLOC-B.colorLed1");
  // The first writes find the paths and grow the buffers.
  for (uint32_t i = 0; i < 3; ++i) {
    SetHslColor(a, 0xC4FF00 + i);
    SetHslColor(b, 0x45FF00 + i);
  }
  g_allocations = 0;
  g_counting = true;
  for (uint32_t i = 0; i < 100; ++i) {
    SetHslColor(a, 0xC4FF7F - i);  // each completes the previous answer, then writes
    SetHslColor(b, 0x45FF7F - i);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
  EXPECT_EQ(a->ErrorType, 0);
  EXPECT_EQ(fake->written.back(),
            "GET /bySerial/QRN-ALLOC-B/api/colorLed1/hslColor?hslColor=0x45FF1C HTTP/1.1\r\n\r\n");
}

}  // namespace
}  // namespace quarn
