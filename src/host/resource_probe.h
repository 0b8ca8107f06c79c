// What the process holds: memory, GDI objects, windows and kernel handles. Under Wine the
// system's own counters (GetGuiResources, GetProcessHandleCount) read 0, so each count falls
// back to a probe:
// - GDI objects: every 16-bit handle value is asked for its object type; Wine's GDI table
//   accepts a handle without its upper word, so each live object answers once.
// - windows: the top-level windows of this process and all their descendants, enumerated.
// - kernel handles: every handle value from 4 to 65532 in steps of 4 is asked for its
//   information; the live ones answer.
// - memory: the private bytes and working set the system reports, and the bytes in use in
//   all the process's heaps, walked block by block.
#pragma once
#include <cstdint>
#include <string>

namespace quarn {

struct ResourceCounts {
  int64_t privateKb = 0, workingSetKb = 0;
  int64_t heapKb = 0;
  int64_t gdiObjects = 0;
  int64_t windows = 0;
  int64_t handles = 0;
  bool gdiProbed = false, handlesProbed = false;  // counted by the probes above
};

ResourceCounts ProbeResources();

// "private 1234 KB, heap 567 KB, GDI objects 12 (probed), windows 3, handles 45 (probed)".
std::string ResourceText(const ResourceCounts& r);

}  // namespace quarn
