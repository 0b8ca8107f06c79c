// The simulated Quarn-Color modules behind the stand-in native library: which devices
// exist, how they are reached, what their functions hold, and how they answer requests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarn::standin {

struct SimLed {
  std::string id;  // "colorLed1", ...
  uint32_t rgbColor = 0;
  uint32_t hslColor = 0;
  uint32_t shown = 0;  // the colour it shows: the last one written, as a screen colour
};

struct SimDevice {
  int line = 0;  // of the device-set file, for messages
  std::string serial;
  std::string hub;          // serial of the hub it sits behind; empty: directly on USB
  bool isHub = false;       // a hub: reached directly, has only its module function
  int32_t latencyMs = 0;    // until its answers can be read
  bool neverEnds = false;   // its answers never end
  bool failWrites = false;  // every request write fails
  bool lookupFailsOnce = false;
  int32_t appearAfter = 0;      // visible from this device-list refresh on
  int32_t disappearAfter = -1;  // gone from this refresh on (-1: never)
  // Its answers to requests silentFrom..silentTo (counted from 1) never end (0: none).
  int32_t silentFrom = 0, silentTo = 0;
  int32_t endlessFrom = 0;  // from this request on its answers keep coming, never ending (0: never)
  bool listedTwice = false;  // the enumeration lists its colour LEDs twice over
  bool caseTwin = false;     // ... and its first LED once more, in upper case
  int32_t luminosity = 50;
  std::vector<SimLed> leds;
};

struct SimConfig {
  std::vector<SimDevice> devices;
  bool registerFails = false;
  std::string registerMessage;
  int32_t clockStopsAfter = -1;   // readings of the clock before it stands still (-1: never)
  bool window = false;            // show the modules in a window of their own
  bool placeDescriptors = false;  // descriptors are places among the devices present
  int32_t timerTickMs = 1;        // qapiSleep sleeps in whole ticks of this
};

// Three modules directly on USB with two colour LEDs each.
SimConfig DefaultConfig();

// Reads the device-set file format (see README). False with error naming the line.
bool ParseConfig(const std::string& text, SimConfig& config, std::string& error);

// A parsed request to one function, or why it is malformed.
struct SimRequest {
  bool valid = false;
  std::string error;     // why not valid
  std::string bySerial;  // serial named by a "/bySerial/<serial>" prefix, if any
  std::string functionId;
  std::string attribute;  // empty: read only
  std::string value;      // decoded
};

// Strict parse of a whole request text (request line, headers, blank line).
SimRequest ParseRequest(const std::string& text);

// Answer to a request received for the device reached as root (its hub or itself).
struct SimAnswer {
  int status = 200;
  int device = -1;    // index of the device that answers; -1: the root itself
  std::string bytes;  // the whole HTTP response
};

class SimWorld {
 public:
  explicit SimWorld(SimConfig config);

  const SimConfig& Config() const { return config_; }
  // Makes the device list current: counts a refresh (registration counts as refresh 0).
  void Refresh(bool registration);
  bool Visible(size_t device) const;
  const std::vector<SimDevice>& Devices() const { return config_.devices; }
  SimDevice& Device(size_t index) { return config_.devices[index]; }
  int FindDevice(const std::string& serial) const;  // -1 when there is none

  // Applies a received request that arrived through the given root device.
  SimAnswer Handle(const std::string& root, const std::string& text, std::string& traceLine);

  std::string ModuleJson(const SimDevice& d) const;
  static std::string LedJson(const SimLed& led);

 private:
  SimConfig config_;
  // Serial (without letter case) -> device index, so a request costs the same however many
  // devices there are. The set of devices is fixed; refreshes change only which are visible.
  std::map<std::string, int> index_;
  int32_t refreshes_ = 0;
};

}  // namespace quarn::standin
