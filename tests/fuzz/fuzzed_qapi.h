// A native library whose every answer comes from the fuzz input: it wraps the scripted library
// of the native tests (which keeps the handles' rules) and lets the input's records decide,
// call by call, each status, error text, count, needed size, descriptor, text, path, answer
// byte and clock reading. It also keeps the rules of the seam and stops the run at the first
// call that breaks one:
// - no call but RegisterHub and GetTickCount while no hub is registered (before a
//   registration that succeeded, and after FreeAPI);
// - no descriptor, device or root used that the library did not hand out since the hub was
//   registered;
// - no request handle used that is not open (the scripted library's own rule).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "device/native_api.h"
#include "fuzz_check.h"
#include "seam_records.h"

namespace quarn::fuzz {

// What one player callback cost at the seam.
struct CallbackCost {
  int64_t calls = 0;
  int64_t sleeps = 0;      // native sleeps
  int64_t pieces = 0;      // reads that returned 1 to maxCount bytes
  int64_t maxAdvance = 0;  // the most one native sleep moved the clock
};

// The table over fake::Table(), driven by these records. One at a time; EndInput frees what
// the input's records and calls left.
QApiTable FuzzedTable(const std::vector<Record>& records);
void EndInput();

// A callback begins: its costs count from 0; more native calls than callLimit stop the run
// (a callback that does not end).
void BeginCallback(const char* name, int64_t callLimit);
CallbackCost EndCallback();

// The calls so far whose record made them answer otherwise than the scripted library would
// (every op but Forward).
int64_t Misbehaviours();

// Whether a colour LED of this name (serial "." function id, in any letter case) was handed
// out: a function the class enumeration wrote into its buffer, whose information said so.
bool Enumerated(const std::string& hardwareId);

}  // namespace quarn::fuzz
