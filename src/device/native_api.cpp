/*
 * Keeps one shared table of native functions and a flag telling whether it is complete;
 * EnsureNativeApi fills it through the registered loader on demand and returns at once when the
 * flag is set.
 */
#include "device/native_api.h"

#include <cstring>

namespace quarn {

const char* const kQApiFunctionNames[kQApiFunctionCount] = {
#define QAPI_NAME(Name, Result, Params, Args) "qapi" #Name,
    QAPI_FUNCTIONS(QAPI_NAME)
#undef QAPI_NAME
};

bool QApiTable::Complete() const {
#define QAPI_PRESENT(Name, Result, Params, Args) &&Name
  return true QAPI_FUNCTIONS(QAPI_PRESENT);
#undef QAPI_PRESENT
}

namespace {
QApiTable g_table;
bool g_loaded = false;
NativeLoader g_loader = nullptr;
}  // namespace

void SetNativeLoader(NativeLoader loader) { g_loader = loader; }

void SetNativeApi(const QApiTable& table) {
  g_table = table;
  // An incomplete table is stored all the same, but the flag stays false, so EnsureNativeApi loads
  // again.
  g_loaded = table.Complete();
}

void ResetNativeApi() {
  g_table = QApiTable{};
  g_loaded = false;
}

bool NativeApiLoaded() { return g_loaded; }

const QApiTable& NativeApi() { return g_table; }

bool EnsureNativeApi(std::string& error) {
  if (g_loaded) return true;
  if (!g_loader) {
    error = "qapi.dll: no native library loader";
    return false;
  }
  // Loads into a local table, so a failed or partial load leaves g_table as it was.
  QApiTable table;
  if (!g_loader(table, error)) return false;
  if (!table.Complete()) {
    error = "qapi.dll: the loader left functions out";
    return false;
  }
  SetNativeApi(table);
  return true;
}

std::string AreaText(const char* area, size_t size) {
  if (!area) return std::string();
  // Without a NUL in the area, all size bytes become the text.
  const void* end = std::memchr(area, '\0', size);
  return std::string(area, end ? static_cast<const char*>(end) - area : size);
}

}  // namespace quarn
