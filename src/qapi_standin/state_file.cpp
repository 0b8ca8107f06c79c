#include "qapi_standin/state_file.h"

#include <charconv>
#include <string_view>

namespace quarn::standin {

namespace {

// Written by hand into a line's own buffer, then appended once: a frame's writes each rewrite
// a module's lines, and formatted printing cost more than the rest of the update.
char* PutHex(char* at, uint32_t value) {
  int digits = 6;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  for (int k = digits - 1; k >= 0; --k) {
    at[k] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  return at + digits;
}

char* Put(char* at, std::string_view text) {
  text.copy(at, text.size());
  return at + text.size();
}

}  // namespace

void AppendDeviceStateLines(const SimDevice& device, std::string& out) {
  char line[48];  // the longest tail: " rgbColor=0x" and 8 digits, twice, and the end of line
  char* end = Put(line, ".module luminosity=");
  char* const number = end;
  end = std::to_chars(end, line + sizeof line, device.luminosity).ptr;
  while (end - number < 3) *end++ = ' ';
  *end++ = '\n';
  out += device.serial;
  out.append(line, static_cast<size_t>(end - line));
  for (const SimLed& l : device.leds) {
    end = PutHex(Put(line, " rgbColor=0x"), l.rgbColor);
    end = PutHex(Put(end, " hslColor=0x"), l.hslColor);
    *end++ = '\n';
    out += device.serial;
    out += '.';
    out += l.id;
    out.append(line, static_cast<size_t>(end - line));
  }
}

std::string DeviceStateLines(const SimDevice& device) {
  std::string out;
  AppendDeviceStateLines(device, out);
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
    AppendDeviceStateLines(d, lines_);
  }
  offsets_.push_back(static_cast<int64_t>(lines_.size()));
  file_.WriteAt(0, lines_.data(), lines_.size());
  if (static_cast<int64_t>(lines_.size()) < before) file_.SetSize(offsets_.back());
}

void StateFile::Update(const std::vector<SimDevice>& devices, size_t changed) {
  if (failed_) return;
  if (!file_.IsOpen() || offsets_.size() > devices.size() + 1 || changed >= devices.size()) {
    WriteAll(devices);
    return;
  }
  // Modules added after the last one known: their lines go after the others', in one write.
  const size_t known = offsets_.size() - 1;
  if (known < devices.size()) {
    const int64_t end = offsets_.back();
    lines_.clear();
    for (size_t i = known; i < devices.size(); ++i) {
      AppendDeviceStateLines(devices[i], lines_);
      offsets_.push_back(end + static_cast<int64_t>(lines_.size()));
    }
    file_.WriteAt(end, lines_.data(), lines_.size());
    if (changed >= known) return;
  }
  lines_.clear();
  AppendDeviceStateLines(devices[changed], lines_);
  const int64_t at = offsets_[changed];
  if (static_cast<int64_t>(lines_.size()) != offsets_[changed + 1] - at) {
    WriteAll(devices);  // not the width it had: cannot happen with the values' ranges
    return;
  }
  // One write for the device's lines, so a reader sees them all old or all new.
  file_.WriteAt(at, lines_.data(), lines_.size());
}

}  // namespace quarn::standin
