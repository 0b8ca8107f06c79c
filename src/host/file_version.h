// The version resource of a Windows file: the fixed version and the texts of its first
// string table.
#pragma once
#include <map>
#include <string>

namespace quarn {

struct FileVersion {
  bool found = false;
  std::string fixed;                         // "1.0.0.0", from the fixed part
  std::map<std::string, std::string> texts;  // FileVersion, ProductName, ...
};

FileVersion ReadFileVersion(const std::string& path);

}  // namespace quarn
