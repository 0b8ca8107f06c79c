/*
 * Loads a file's version resource into one buffer and copies the fixed version and the texts out
 * of it. A failure at some step leaves the remaining fields at their defaults instead of raising
 * an error.
 */
#include "host/file_version.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace quarn {

FileVersion ReadFileVersion(const std::string& path) {
  FileVersion v;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return v;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return v;
  // VerQueryValueA returns pointers into data, so whatever is kept must be copied before the
  // buffer goes.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    v.found = true;
    char text[64];
    // Each DWORD packs two parts: 0x00010002 in dwFileVersionMS prints as "1.2".
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                  LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                  LOWORD(fixed->dwFileVersionLS));
    v.fixed = text;
  }
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  // Only the first language and code page pair is used; without one, the fixed version is returned
  // alone.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    return v;
  }
  for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                           "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"}) {
    char key[96];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                  translation->codePage, name);
    char* value = nullptr;
    if (VerQueryValueA(data.data(), key, reinterpret_cast<void**>(&value), &length) && value) {
      // The length includes the terminating null, which is left off; the test for 0 keeps the
      // unsigned subtraction from wrapping.
      v.texts[name] = std::string(value, length > 0 ? length - 1 : 0);
    }
  }
  return v;
}

}  // namespace quarn
