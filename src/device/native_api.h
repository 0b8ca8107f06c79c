// The one table through which the device library calls the native library, and how it is
// filled: by a loader at the first hub registration, or directly by tests.
#pragma once
#include <cstddef>
#include <string>

#include "device/qapi_native.h"

namespace quarn {

// Fills the table; false with a message naming what is missing.
using NativeLoader = bool (*)(QApiTable& table, std::string& error);

// The loader used when the table is still empty at a hub registration.
void SetNativeLoader(NativeLoader loader);
// Puts a complete table in place (tests, and the loader's result).
void SetNativeApi(const QApiTable& table);
// Empties the table, so the next registration loads again.
void ResetNativeApi();
bool NativeApiLoaded();
const QApiTable& NativeApi();
// Loads the table through the loader unless it is filled already.
bool EnsureNativeApi(std::string& error);

// A native text area's text: up to its first NUL, never past its end.
std::string AreaText(const char* area, size_t size);

// A fresh error area with its first byte cleared, as every native call that can fail gets.
struct ErrorArea {
  char text[kErrorAreaSize] = {};
  std::string Text() const { return AreaText(text, sizeof text); }
};

}  // namespace quarn
