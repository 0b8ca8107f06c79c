// What a PE file exports and imports, read from the file itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

struct PeExport {
  std::string name;  // empty for an export by ordinal only
  uint32_t ordinal;
};

struct PeImage {
  uint16_t machine = 0;
  bool isDll = false;
  uint32_t symbolCount = 0;
  std::vector<PeExport> exports;
  std::vector<std::string> imports;  // DLL names as written in the file
};

bool ReadPeImage(const std::string& path, PeImage& image, std::string& error);

}  // namespace quarn
