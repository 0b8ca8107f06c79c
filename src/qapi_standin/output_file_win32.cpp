#include <windows.h>

#include "qapi_standin/output_file.h"

namespace quarn::standin {

namespace {
HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

void OutputFile::Close() {
  if (IsOpen()) CloseHandle(Handle(handle_));
  handle_ = kClosed;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path, bool append) {
  Close();
  // FILE_APPEND_DATA alone: the system puts every write at the end, with no seek of ours.
  const HANDLE h =
      CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool OutputFile::Append(const char* data, size_t size) {
  DWORD written = 0;
  return IsOpen() &&
         WriteFile(Handle(handle_), data, static_cast<DWORD>(size), &written, nullptr) &&
         written == size;
}

bool OutputFile::SetSize(int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  return IsOpen() && SetFilePointerEx(Handle(handle_), at, nullptr, FILE_BEGIN) &&
         SetEndOfFile(Handle(handle_));
}

bool OutputFile::WriteAt(int64_t offset, const char* data, size_t size) {
  // A seek, then a plain write: under Wine a write with an OVERLAPPED offset takes the
  // asynchronous path and costs twenty times as much.
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD written = 0;
  return IsOpen() && SetFilePointerEx(Handle(handle_), at, nullptr, FILE_BEGIN) &&
         WriteFile(Handle(handle_), data, static_cast<DWORD>(size), &written, nullptr) &&
         written == size;
}

}  // namespace quarn::standin
