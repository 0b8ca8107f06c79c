// The stand-in's state file under any set of modules and any sequence of changes (values
// inside their ranges and outside, a module added, a change named past the last module): after
// every update the file, read back, holds exactly every module's lines as they are now.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "qapi_standin/state_file.h"
#include "seam_records.h"

namespace {

using namespace quarn;
using standin::SimDevice;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

SimDevice Module(fuzz::Reader& r, int number) {
  SimDevice d;
  d.serial = "Q" + std::string(r.U8() % 20, 'X') + std::to_string(number);
  const int leds = r.U8() % 9;
  for (int k = 1; k <= leds; ++k) d.leds.push_back({"colorLed" + std::to_string(k)});
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quarn-fuzz-state-" + std::to_string(getpid()) + ".txt";
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::Reader r(input);
  std::vector<SimDevice> devices;
  const int count = 1 + r.U8() % 8;
  for (int i = 0; i < count; ++i) devices.push_back(Module(r, i));
  std::remove(path.c_str());
  {
    standin::StateFile file(path);
    for (int step = 0; step < 64; ++step) {
      const uint8_t what = r.U8();
      size_t changed = r.U8() % (devices.size() + 1);  // one past the last, now and then
      SimDevice& d = devices[changed % devices.size()];
      switch (what % 4) {
        case 0:
          d.luminosity = r.I32();
          break;
        case 1:
          if (!d.leds.empty())
            d.leds[r.U8() % d.leds.size()].rgbColor = static_cast<uint32_t>(r.I32());
          break;
        case 2:
          if (!d.leds.empty())
            d.leds[r.U8() % d.leds.size()].hslColor = static_cast<uint32_t>(r.I32());
          break;
        default:
          devices.push_back(Module(r, static_cast<int>(devices.size())));
          changed = devices.size() - 1;
      }
      file.Update(devices, changed);
      std::string expected;
      for (const SimDevice& each : devices) expected += standin::DeviceStateLines(each);
      fuzz::Require(FileText(path) == expected,
                    "after update " + std::to_string(step) + " the state file holds otherwise");
      if (r.U8() == 0 && step > 0) break;
    }
  }
  std::remove(path.c_str());
  return 0;
}
