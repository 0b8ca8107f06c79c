// Starting the host program as its own process, as a user would, and reading what it says.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "test_paths.h"

namespace quarn {

class HostProcess {
 public:
  // Starts quarnhost.exe with the arguments and extra environment variables. With an output
  // handle (inheritable), its standard output goes there and only its errors are read.
  HostProcess(const std::string& args,
              const std::vector<std::pair<std::string, std::string>>& env = {},
              const std::string& host = HostPath(), HANDLE output = nullptr);
  ~HostProcess();
  bool Started() const { return process_ != nullptr; }
  bool Running() const;
  // Waits for the end (at most timeoutMs) and returns the exit status, -1 on a time-out.
  int Wait(DWORD timeoutMs = 60000);
  const std::string& Output() const { return output_; }
  // Runs the host to its end (at most timeoutMs); its exit status, and what it printed.
  static int Run(const std::string& args,
                 const std::vector<std::pair<std::string, std::string>>& env, std::string& output,
                 DWORD timeoutMs = 120000, const std::string& host = HostPath());

 private:
  static DWORD WINAPI Reader(void* self);
  HANDLE process_ = nullptr, readEnd_ = nullptr, reader_ = nullptr;
  std::string output_;
};

// Reads a whole file into lines.
std::vector<std::string> ReadLines(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace quarn
