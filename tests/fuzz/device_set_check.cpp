#include "device_set_check.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "device/native_api.h"
#include "fuzz_check.h"
#include "qapi_standin/standin.h"

namespace quarn::fuzz {

namespace {

using standin::SimConfig;
using standin::SimDevice;

constexpr const char* kPath = "devices.txt";
constexpr size_t kRequestsPerRefresh = 16;  // enough to reach every kind of device, quickly

// Folds ASCII letters only and leaves other bytes alone, whatever the locale. Serials, hub names
// and roots are compared through it, so "QRN-HUB" and "qrn-hub" count as one device.
std::string Folded(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Accepts 1 to 20 ASCII letters, digits or hyphens. The ranges are spelled out because isalnum
// depends on the locale and is undefined for negative char values, which arbitrary input can hold.
bool ValidSerial(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum && c != '-') return false;
  }
  return true;
}

std::string Text(const char* area, size_t size) { return AreaText(area, size); }

// Reads an answer that has all come, to its end; empty when it has not all come.
std::string ReadAll(const QApiTable& t, QRequestHandle& h) {
  std::string answer;
  char piece[512];
  char e[kErrorAreaSize] = {};
  // The bound keeps an answer without an end from looping forever: 256 pieces of 512 bytes are
  // 131072 bytes, and beyond that the result is empty, as for an unfinished answer.
  for (int i = 0; i < 256; ++i) {
    if (t.RequestEOF(&h, e) != 0) return answer;
    const int32_t n = t.RequestReadNonBlock(&h, piece, sizeof piece, e);
    // Must come before the append, which would otherwise read past the piece or turn a negative
    // count into a huge size.
    Require(n >= 0 && n <= static_cast<int32_t>(sizeof piece),
            "a read of " + std::to_string(n) + " bytes into 512");
    // No bytes and no end means the rest is still to come. The part already read is dropped,
    // because the caller judges whole answers only.
    if (n == 0) return "";
    answer.append(piece, static_cast<size_t>(n));
  }
  return "";
}

// Every function the class enumeration lists, in its order.
std::vector<int32_t> ColourLeds(const QApiTable& t) {
  char e[kErrorAreaSize] = {};
  int32_t needed = -1;
  // A null buffer of size 0 asks for the size in bytes, at 4 bytes a descriptor: 12 means three
  // functions. Starting from -1 makes a call that leaves the size unset fail the next check.
  Require(t.GetFunctionsByClass("ColorLed", 0, nullptr, 0, &needed, e) == 0, "enumeration failed");
  Require(needed >= 0 && needed % 4 == 0, "needed size " + std::to_string(needed));
  std::vector<int32_t> fds(static_cast<size_t>(needed / 4));
  int32_t again = 0;
  Require(
      t.GetFunctionsByClass("ColorLed", 0, fds.data(), needed, &again, e) == 0 && again == needed,
      "the enumeration changed between two calls");
  return fds;
}

// One write to one enumerated LED, through the path the library hands out for it.
void WriteTo(const QApiTable& t, int32_t fd) {
  char e[kErrorAreaSize] = {};
  int32_t device = 0;
  char serial[kSerialAreaSize] = {}, id[kFunctionIdAreaSize] = {};
  Require(t.GetFunctionInfo(fd, &device, serial, id, nullptr, nullptr, e) == 0,
          "no information on enumerated function " + std::to_string(fd));
  standin::SimWorld& world = standin::World();
  const int index = world.FindDevice(Text(serial, sizeof serial));
  Require(index >= 0 && world.Visible(static_cast<size_t>(index)),
          "function " + std::to_string(fd) + " of a device that is not there");
  // The device's descriptor: its index from 1, or (descriptors places) its place among the
  // devices present, counted from 1.
  int32_t descriptor = index + 1;
  // With devices 0 and 2 present and 1 absent, index 2 is descriptor 3 by index, but 1 + 1 + 0 = 2
  // by place.
  if (world.Config().placeDescriptors) {
    descriptor = 1;
    for (int i = 0; i < index; ++i) descriptor += world.Visible(static_cast<size_t>(i)) ? 1 : 0;
  }
  Require(device == descriptor, "function " + std::to_string(fd) + " names device " +
                                    std::to_string(device) + ", not " + std::to_string(descriptor));
  const SimDevice& d = world.Devices()[static_cast<size_t>(index)];
  char root[kRootDeviceAreaSize] = {};
  int32_t needed = 0;
  Require(t.GetDevicePath(device, root, nullptr, 0, &needed, e) == 0 && needed > 0 && needed <= 64,
          "no path size for " + d.serial);
  std::vector<char> path(static_cast<size_t>(needed));
  Require(t.GetDevicePath(device, root, path.data(), needed, &needed, e) == 0,
          "no path for " + d.serial);
  const std::string sub = Text(path.data(), path.size());
  Require(sub == (d.hub.empty() ? "/" : "/bySerial/" + d.serial + "/"), "path " + sub);
  // A module behind a hub is reached through the hub's serial, any other through its own. The
  // comparison is folded because a module may spell its hub in other letters than the hub's own
  // entry does.
  Require(Folded(Text(root, sizeof root)) == Folded(d.hub.empty() ? d.serial : d.hub),
          "root " + Text(root, sizeof root) + " for " + d.serial);

  QRequestHandle h{};
  Require(t.RequestOpen(&h, root, e) == 0, std::string("cannot open a request to ") + root);
  const std::string request =
      "GET " + sub + "api/" + Text(id, sizeof id) + "/hslColor?hslColor=0x2AFF40 HTTP/1.1\r\n\r\n";
  const int32_t written =
      t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e);
  // The write goes to the root device, so for a module behind a hub it is the hub's fail-writes
  // setting that decides, not the module's.
  const SimDevice& rootDevice = world.Devices()[static_cast<size_t>(world.FindDevice(root))];
  if (rootDevice.failWrites) {
    Require(written < 0, "a write to " + rootDevice.serial + " succeeded, fail-writes set");
  } else {
    Require(written == static_cast<int32_t>(request.size()), "a write was cut short");
    const std::string answer = ReadAll(t, h);
    // An answer that has all come is whole HTTP: the LED's own, or, for the upper-case twin
    // of an LED, that no such function exists.
    if (!answer.empty()) {
      // The id is rebuilt with the usual spelling of its first 8 characters: "colorLed3" stays the
      // same and expects 200, while "COLORLED3" differs and expects 404.
      const bool twin = Text(id, sizeof id) != "colorLed" + Text(id, sizeof id).substr(8);
      const std::string status = twin ? "HTTP/1.1 404 " : "HTTP/1.1 200 ";
      Require(answer.compare(0, status.size(), status) == 0, "answer " + answer.substr(0, 40));
      const size_t body = answer.find("\r\n\r\n");
      const size_t length = answer.find("Content-Length: ");
      // 16 is the length of "Content-Length: " and 4 that of the blank line's "\r\n\r\n". With the
      // header ending at 60 in an answer of 70 bytes, the stated length must be 6.
      Require(body != std::string::npos && length != std::string::npos &&
                  std::stoul(answer.substr(length + 16)) == answer.size() - body - 4,
              "an answer whose length is not its body's");
    }
  }
  // Reached after a refused write and an unfinished answer too, so each opened request is closed
  // before the next LED's turn.
  t.RequestClose(&h, nullptr);
}

}  // namespace

void CheckDeviceSetRules(const SimConfig& config) {
  Require(config.timerTickMs >= 1 && config.timerTickMs <= 100,
          "a timer tick of " + std::to_string(config.timerTickMs) + " ms accepted");
  std::set<std::string> serials, hubs;
  // Gathers all hubs before the second loop looks any up, so a module may be listed ahead of its
  // hub.
  for (const SimDevice& d : config.devices) {
    Require(ValidSerial(d.serial), "serial '" + d.serial + "' accepted");
    Require(serials.insert(Folded(d.serial)).second, "serial " + d.serial + " accepted twice");
    if (d.isHub) hubs.insert(Folded(d.serial));
    Require(!d.isHub || (d.leds.empty() && d.hub.empty()),
            "hub " + d.serial + " has LEDs or a hub");
    Require(d.leds.size() <= 64, d.serial + " has " + std::to_string(d.leds.size()) + " LEDs");
    // Ids count from 1 without gaps, in list order: the LED at index 0 must be "colorLed1".
    for (size_t k = 0; k < d.leds.size(); ++k)
      Require(d.leds[k].id == "colorLed" + std::to_string(k + 1), "LED id " + d.leds[k].id);
    Require(d.silentFrom <= d.silentTo, d.serial + ": silent FROM after TO");
  }
  for (const SimDevice& d : config.devices) {
    if (d.hub.empty()) continue;
    // As a hub itself may have no hub, a module is never more than one step from its root device.
    Require(hubs.count(Folded(d.hub)) && Folded(d.hub) != Folded(d.serial),
            d.serial + " behind '" + d.hub + "', which is not a listed hub");
  }
}

void CheckDeviceSet(const std::string& text, bool settings) {
  SimConfig parsed;
  std::string error;
  // The text is read twice: directly, for the parser's verdict and message, and through
  // DeviceSetFromText, whose result must agree with that verdict.
  const bool ok = standin::ParseConfig(text, parsed, error);
  const SimConfig config = standin::DeviceSetFromText(text, kPath, settings);
  if (!ok) {
    Require(error.compare(0, 5, "line ") == 0 && error.size() > 8, "error '" + error + "'");
    Require(config.registerFails && config.devices.empty() &&
                config.registerMessage == std::string("stand-in: ") + kPath + ": " + error,
            "a file with an error made a device set");
    return;
  }
  CheckDeviceSetRules(config);
  // Looks at the parsed set for emptiness, since the default devices appear only in the converted
  // one. Only the number of devices is compared.
  if (settings && parsed.devices.empty()) {
    Require(config.devices.size() == standin::DefaultConfig().devices.size(),
            "settings without devices did not mean the default set");
  }

  standin::Reset(config);
  const QApiTable t = standin::Table();
  char e[kErrorAreaSize] = {};
  const int32_t registered = t.RegisterHub("usb", e);
  if (config.registerFails) {
    // The native text ends at its first NUL and at the error area's size.
    const std::string& m = config.registerMessage;
    // Without a NUL, find gives npos and the minimum is 256, so a message of 300 characters is
    // compared by its first 256.
    Require(registered < 0 && Text(e, sizeof e) == m.substr(0, std::min(m.find('\0'), size_t{256})),
            "register-fails did not fail with its message");
    return;
  }
  Require(registered == 0, std::string("registration failed: ") + e);
  // The first pass uses the list as registration left it, the other two refresh it first.
  // Descriptors are enumerated anew in each pass, not carried over a refresh.
  for (int refresh = 0; refresh < 3; ++refresh) {
    if (refresh > 0) Require(t.UpdateDeviceList(e) == 0, "a refresh failed");
    const std::vector<int32_t> fds = ColourLeds(t);
    for (size_t i = 0; i < fds.size() && i < kRequestsPerRefresh; ++i) WriteTo(t, fds[i]);
    t.GetTickCount();
  }
  t.FreeAPI();
}

}  // namespace quarn::fuzz
