/*
 * Implements the output file on POSIX descriptors with one system call per write; a closed file,
 * an error or a short write gives false.
 */
#include <fcntl.h>
#include <unistd.h>

#include "qapi_standin/output_file.h"

namespace quarn::standin {

void OutputFile::Close() {
  if (IsOpen()) close(static_cast<int>(handle_));
  handle_ = kClosed;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path, bool append) {
  // Releases an earlier descriptor first, so after a failed open the object is closed.
  Close();
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool OutputFile::Append(const char* data, size_t size) {
  return IsOpen() && write(static_cast<int>(handle_), data, size) == static_cast<ssize_t>(size);
}

bool OutputFile::SetSize(int64_t size) {
  return IsOpen() && ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
}

// pwrite carries its own offset, so no separate seek is needed.
bool OutputFile::WriteAt(int64_t offset, const char* data, size_t size) {
  return IsOpen() && pwrite(static_cast<int>(handle_), data, size, static_cast<off_t>(offset)) ==
                         static_cast<ssize_t>(size);
}

}  // namespace quarn::standin
