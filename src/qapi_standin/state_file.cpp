#include "qapi_standin/state_file.h"

#include <cstdio>

namespace quarn::standin {

std::string DeviceStateLines(const SimDevice& device) {
  char line[160];
  std::snprintf(line, sizeof line, ".module luminosity=%-3d\n",
                static_cast<int>(device.luminosity));
  std::string out = device.serial + line;
  for (const SimLed& l : device.leds) {
    std::snprintf(line, sizeof line, ".%s rgbColor=0x%06X hslColor=0x%06X\n", l.id.c_str(),
                  static_cast<unsigned>(l.rgbColor), static_cast<unsigned>(l.hslColor));
    out += device.serial;
    out += line;
  }
  return out;
}

void StateFile::WriteAll(const std::vector<SimDevice>& devices) {
  // Opened once, emptied; written whole again later over what it held, then cut to its new
  // size, so nothing of an earlier, longer content stays behind.
  if (!file_.IsOpen() && !file_.Open(path_, false)) {
    failed_ = true;
    return;
  }
  const int64_t before = offsets_.empty() ? 0 : offsets_.back();
  offsets_.clear();
  lines_.clear();
  for (const SimDevice& d : devices) {
    offsets_.push_back(static_cast<int64_t>(lines_.size()));
    lines_ += DeviceStateLines(d);
  }
  offsets_.push_back(static_cast<int64_t>(lines_.size()));
  file_.WriteAt(0, lines_.data(), lines_.size());
  if (static_cast<int64_t>(lines_.size()) < before) file_.SetSize(offsets_.back());
}

void StateFile::Update(const std::vector<SimDevice>& devices, size_t changed) {
  if (failed_) return;
  if (!file_.IsOpen() || offsets_.size() != devices.size() + 1 || changed >= devices.size()) {
    WriteAll(devices);
    return;
  }
  lines_ = DeviceStateLines(devices[changed]);
  const int64_t at = offsets_[changed];
  if (static_cast<int64_t>(lines_.size()) != offsets_[changed + 1] - at) {
    WriteAll(devices);  // not the width it had: cannot happen with the values' ranges
    return;
  }
  // One write for the device's lines, so a reader sees them all old or all new.
  file_.WriteAt(at, lines_.data(), lines_.size());
}

}  // namespace quarn::standin
