// A file the stand-in writes as it goes (the trace, the state): every write goes straight to
// the operating system in one call, so nothing is lost if the process ends, and without the
// C library's per-write locking and seeking, which would cost a request several microseconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarn::standin {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Append: every write goes to the end, after what the file held. Otherwise the file is
  // emptied and written at the offsets given.
  bool Open(const std::string& path, bool append);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }
  bool Append(const char* data, size_t size);
  bool WriteAt(int64_t offset, const char* data, size_t size);
  // Cuts the file, or makes it longer with zeros, to this many bytes.
  bool SetSize(int64_t size);

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a file descriptor, or a Windows file handle
};

}  // namespace quarn::standin
