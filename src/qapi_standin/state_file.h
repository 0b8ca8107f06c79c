// The stand-in's state file: every module's luminosity and every LED's colours, one line
// each and each line of a fixed width, so an accepted write rewrites only its own device's
// lines, in place, in a file that stays open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qapi_standin/output_file.h"
#include "qapi_standin/sim_world.h"

namespace quarn::standin {

// "SERIAL.module luminosity=50 \n" then "SERIAL.ID rgbColor=0x000000 hslColor=0x000000\n" per
// LED. The luminosity (0 to 100) is padded to three characters.
std::string DeviceStateLines(const SimDevice& device);
void AppendDeviceStateLines(const SimDevice& device, std::string& out);

class StateFile {
 public:
  explicit StateFile(std::string path) : path_(std::move(path)) {}
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  ~StateFile() = default;

  // The first call writes every device's lines; later ones only those of device `changed`,
  // over its old ones, in one write to the system, so the file is current if the process ends,
  // and those of devices added after the last one it holds, after its end.
  void Update(const std::vector<SimDevice>& devices, size_t changed);

 private:
  void WriteAll(const std::vector<SimDevice>& devices);

  std::string path_;
  OutputFile file_;
  bool failed_ = false;           // the file cannot be written: the stand-in goes on without it
  std::vector<int64_t> offsets_;  // device index -> where its lines start; one more: the end
  std::string lines_;
};

}  // namespace quarn::standin
