/*
 * Runs a program as a child process and collects what it prints through a pipe. The constructor
 * starts the child and a thread that appends the pipe's bytes to output_, which has no lock, so
 * Output is meant to be read after Wait. Two helpers read and write text files.
 */
#include "host_process.h"

#include <fstream>

#include "test_paths.h"

namespace quarn {

HostProcess::HostProcess(const std::string& args,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& host, HANDLE output) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd_, &writeEnd, &sa, 0)) return;
  SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = output ? output : writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The child inherits this process's environment with the extra variables set.
  for (const auto& [name, value] : env) SetEnvironmentVariableA(name.c_str(), value.c_str());
  PROCESS_INFORMATION pi = {};
  // The quotes keep a host path with spaces as one argument.
  std::string command = "\"" + host + "\" " + args;
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    process_ = pi.hProcess;
    CloseHandle(pi.hThread);
  }
  for (const auto& entry : env) SetEnvironmentVariableA(entry.first.c_str(), nullptr);
  // The pipe ends only when its last write handle closes; with this copy open, Reader would block
  // after the child exits.
  CloseHandle(writeEnd);
  reader_ = CreateThread(nullptr, 0, Reader, this, 0, nullptr);
}

DWORD WINAPI HostProcess::Reader(void* p) {
  auto* self = static_cast<HostProcess*>(p);
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(self->readEnd_, buffer, sizeof buffer, &n, nullptr) && n > 0)
    self->output_.append(buffer, n);
  return 0;
}

bool HostProcess::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

int HostProcess::Wait(DWORD timeoutMs) {
  if (!process_) return -1;
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return -1;
  // The child's exit can come before its last bytes are appended, so the reader gets up to 5 s to
  // drain them.
  if (reader_) WaitForSingleObject(reader_, 5000);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

HostProcess::~HostProcess() {
  // Ending the child closes its end of the pipe, which lets Reader finish before its handles are
  // closed below.
  if (process_ && Running()) TerminateProcess(process_, 99);
  if (reader_) {
    WaitForSingleObject(reader_, 5000);
    CloseHandle(reader_);
  }
  if (readEnd_) CloseHandle(readEnd_);
  if (process_) CloseHandle(process_);
}

int HostProcess::Run(const std::string& args,
                     const std::vector<std::pair<std::string, std::string>>& env,
                     std::string& output, DWORD timeoutMs, const std::string& hostPath) {
  // On a time-out the status is -1, output holds what came so far, and this object's destructor
  // terminates the host.
  HostProcess host(args, env, hostPath);
  const int status = host.Wait(timeoutMs);
  output = host.Output();
  return status;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  // A file that cannot be opened gives no lines; "a\n\nb" gives three, the middle one empty.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

}  // namespace quarn
