// The module function of each device, its cache and the module of any function.
#include <algorithm>
#include <memory>

#include "device/quarn_api.h"

namespace quarn {

namespace {
using ModuleTable = std::map<std::string, std::unique_ptr<TQModule>, CaseInsensitiveLess>;
// Null until QuarnApiStart or FindModule creates the table, and null again after FreeModuleCache.
ModuleTable* ModuleCache = nullptr;

// Only A to Z change ('A', 65, becomes 'a', 97); other bytes, those above 127 included, pass
// through whatever the locale.
char LowerAscii(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }
}  // namespace

// Orders by the first differing byte, compared unsigned, then by length: "abc" comes before
// "ABCD". Keys that differ only in ASCII case count as equal, so they share one table entry.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = LowerAscii(static_cast<unsigned char>(a[i]));
    const char y = LowerAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool CaseInsensitiveEqual(const std::string& a, const std::string& b) {
  // Equal lengths also keep b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(static_cast<unsigned char>(a[i])) !=
        LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Each call turns exceptions back on, but an existing table and its modules are kept.
void QuarnApiStart() {
  ExceptionsDisabled = false;
  if (!ModuleCache) ModuleCache = new ModuleTable();
}

void QuarnApiEnd() {
  FreeModuleCache();
  FreeDeviceCache();
}

// The table owns the object, so the pointer holds until FreeModuleCache; adding other keys does
// not move it.
TQModule* FindModule(const std::string& key) {
  if (!ModuleCache) ModuleCache = new ModuleTable();
  auto it = ModuleCache->find(key);
  if (it == ModuleCache->end())
    it = ModuleCache->emplace(key, std::make_unique<TQModule>(key)).first;
  return it->second.get();
}

void FreeModuleCache() {
  if (!ModuleCache) return;
  for (auto& entry : *ModuleCache) entry.second.reset();
  delete ModuleCache;
  ModuleCache = nullptr;
}

// Looks up once, without a device-list refresh, and drops errors. A function that cannot be found
// still gets an object, under a key such as module_of_ColorLed_X, so the caller receives a module
// either way.
TQModule* TQFunction::GetModule() {
  std::string ignored;
  const int32_t descriptor = GetFunction(FunctionClass, FunctionName, ignored);
  FunctionInfo info;
  if (descriptor >= 0 && GetFunctionInfo(descriptor, info, ignored) >= 0) {
    return FindModule(info.serial + ".module");
  }
  return FindModule("module_of_" + FunctionClass + "_" + FunctionName);
}

// On success the module's luminosity field is returned, not newValue. A failed write gives -1 when
// exceptions are off.
int32_t SetLuminosity(TQModule* module, int32_t newValue, WaitDeadline* budget, Unsent unsent) {
  if (module->SetAttribute("luminosity", std::to_string(newValue), budget, unsent) < 0) return -1;
  return module->luminosity;
}

int32_t TQModule::ParseAttributes(const JsonRecord& record) {
  if (record.kind != kJsonStruct) return -1;
  // Names must match exactly, case included; unknown ones are skipped, and fields absent from the
  // record keep their earlier values.
  for (const JsonRecord& m : record.members) {
    const std::string& n = m.name;
    const int32_t v = static_cast<int32_t>(m.integer);
    if (n == "productName")
      productName = m.text;
    else if (n == "serialNumber")
      serialNumber = m.text;
    else if (n == "logicalName")
      logicalName = m.text;
    else if (n == "productId")
      productId = v;
    else if (n == "productRelease")
      productRelease = v;
    else if (n == "firmwareRelease")
      firmwareRelease = m.text;
    else if (n == "persistentSettings")
      persistentSettings = v;
    else if (n == "luminosity")
      luminosity = v;
    else if (n == "beacon")
      beacon = v;
    else if (n == "upTime")
      upTime = v;
    else if (n == "usbCurrent")
      usbCurrent = v;
    else if (n == "realmHTTP")
      realmHTTP = m.text;
    else if (n == "adminPassword")
      adminPassword = m.text;
    else if (n == "userPassword")
      userPassword = m.text;
    else if (n == "rebootCountdown")
      rebootCountdown = v;
    else if (n == "usbBandwidth")
      usbBandwidth = v;
  }
  return 0;
}

}  // namespace quarn
