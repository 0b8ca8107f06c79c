// The stand-in's state file under any set of modules and any sequence of changes (values
// inside their ranges and outside, a module added, a change named past the last module): after
// every update the file, read back, holds exactly every module's lines as they are now. The
// file is in the folder the fuzzer runs in (scripts/fuzz's --out), and is read back through one
// descriptor an input, so that the kernel's work is the file's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "qapi_standin/state_file.h"
#include "seam_records.h"

namespace {

using namespace quarn;
using standin::SimDevice;

// Whether a descriptor's file holds exactly this: one read of one byte more than expected, into
// a buffer of the caller's that is used again.
bool Holds(int fd, const std::string& expected, std::string& text) {
  text.resize(expected.size() + 1);
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  return n == static_cast<ssize_t>(expected.size()) &&
         text.compare(0, expected.size(), expected) == 0;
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
  static const std::string path = "quarn-fuzz-state-" + std::to_string(getpid()) + ".txt";
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::Reader r(input);
  std::vector<SimDevice> devices;
  const int count = 1 + r.U8() % 8;
  for (int i = 0; i < count; ++i) devices.push_back(Module(r, i));
  // What the file must hold: each device's lines as they are now, made again for the one each
  // step changes.
  std::vector<std::string> lines;
  for (const SimDevice& d : devices) lines.push_back(standin::DeviceStateLines(d));
  std::remove(path.c_str());
  int reader = -1;
  std::string expected, read;
  {
    standin::StateFile file(path);
    for (int step = 0; step < 64; ++step) {
      const uint8_t what = r.U8();
      size_t changed = r.U8() % (devices.size() + 1);  // one past the last, now and then
      const size_t touched = changed % devices.size();
      SimDevice& d = devices[touched];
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
      if (reader < 0) reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      fuzz::Require(reader >= 0, "the state file is not there after the first update");
      if (lines.size() < devices.size()) {
        lines.push_back(standin::DeviceStateLines(devices.back()));
      } else {
        lines[touched] = standin::DeviceStateLines(devices[touched]);
      }
      expected.clear();
      for (const std::string& each : lines) expected += each;
      fuzz::Require(Holds(reader, expected, read),
                    "after update " + std::to_string(step) + " the state file holds otherwise");
      if (r.U8() == 0 && step > 0) break;
    }
  }
  close(reader);
  std::remove(path.c_str());
  return 0;
}
