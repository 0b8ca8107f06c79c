// The stand-in's state file under any set of modules and any sequence of changes (values
// inside their ranges and outside, a module added, a change named past the last module): after
// every update the file, read back, holds exactly every module's lines as they are now. The
// file is in the folder the fuzzer runs in (scripts/fuzz's --out), and is read back through one
// descriptor, so that the kernel's work is the file's own.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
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

// A module's lines as the file must hold them, made here apart from the stand-in's formatter
// and in another way, so that a fault in its format cannot pass by being made the same way on
// both sides: the luminosity in decimal, left-aligned in at least three characters, each colour
// in at least six upper-case hex digits.
void PutHex(std::string& out, uint32_t value) {
  char digits[8];
  const size_t n = static_cast<size_t>(std::to_chars(digits, digits + 8, value, 16).ptr - digits);
  if (n < 6) out.append(6 - n, '0');
  for (size_t k = 0; k < n; ++k)
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(digits[k])));
}

void PutLines(const SimDevice& d, std::string& out) {
  const std::string luminosity = std::to_string(d.luminosity);
  out.append(d.serial).append(".module luminosity=").append(luminosity);
  if (luminosity.size() < 3) out.append(3 - luminosity.size(), ' ');
  out += '\n';
  for (const auto& led : d.leds) {
    out.append(d.serial).append(".").append(led.id).append(" rgbColor=0x");
    PutHex(out, led.rgbColor);
    out += " hslColor=0x";
    PutHex(out, led.hslColor);
    out += '\n';
  }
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
  // step changes, in one text with each device's offset in it.
  static std::string expected, now, read;
  static std::vector<size_t> at;
  expected.clear();
  at.clear();
  for (const SimDevice& d : devices) {
    at.push_back(expected.size());
    PutLines(d, expected);
  }
  at.push_back(expected.size());
  // A new file each input: emptying one that holds data costs ext4 a truncation, and a flush
  // at its close, several times a new file's cost.
  std::remove(path.c_str());
  int reader = -1;
  {
    standin::StateFile file(path);
    for (int step = 0; step < 64; ++step) {
      const uint8_t what = r.U8();
      size_t changed = r.U8() % (devices.size() + 1);  // one past the last, now and then
      const size_t touched = changed % devices.size();
      SimDevice& d = devices[touched];
      bool added = false;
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
          added = true;
      }
      file.Update(devices, changed);
      if (reader < 0) reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      fuzz::Require(reader >= 0, "the state file is not there after the first update");
      if (added) {
        PutLines(devices.back(), expected);
        at.push_back(expected.size());
      } else {
        now.clear();
        PutLines(devices[touched], now);
        const size_t was = at[touched + 1] - at[touched];
        expected.replace(at[touched], was, now);
        if (now.size() != was)
          for (size_t i = touched + 1; i < at.size(); ++i) at[i] = at[i] - was + now.size();
      }
      if (!Holds(reader, expected, read))
        fuzz::Broken("after update " + std::to_string(step) + " the state file holds otherwise");
      if (r.U8() == 0 && step > 0) break;
    }
  }
  close(reader);
  std::remove(path.c_str());
  return 0;
}
