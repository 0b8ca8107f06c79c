/*
 * Takes one snapshot of the process's resources and formats it as a line of text. ProbeResources
 * asks the system first and, where GDI objects or handles come back as 0, counts them by trying
 * handle values and marks the figure as probed. The window callbacks share one running total,
 * passed to them by address through LPARAM.
 */
#include "host/resource_probe.h"

#include <windows.h>

#include <psapi.h>

namespace quarn {

namespace {

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int64_t*>(count);
  return TRUE;
}

BOOL CALLBACK CountOwnTopLevel(HWND w, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  // TRUE keeps the enumeration going past other processes' windows.
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int64_t*>(count);
  EnumChildWindows(w, CountChild, count);  // all descendants
  return TRUE;
}

int64_t HeapBytesInUse() {
  HANDLE heaps[64];
  const DWORD n = GetProcessHeaps(64, heaps);
  int64_t bytes = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    // The lock keeps other threads from changing the heap during the walk; a heap that cannot be
    // locked is left out of the sum.
    if (!HeapLock(heaps[i])) continue;
    // HeapWalk starts at the first block only when given a zeroed entry.
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      // Free blocks and the heap's own overhead are not counted.
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

}  // namespace

ResourceCounts ProbeResources() {
  ResourceCounts r;
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof memory)) {
    // Wine leaves PrivateUsage 0; its PagefileUsage is the same figure, the committed
    // private bytes.
    r.privateKb = static_cast<int64_t>(
        (memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage) / 1024);
    r.workingSetKb = static_cast<int64_t>(memory.WorkingSetSize / 1024);
  }
  r.heapKb = HeapBytesInUse() / 1024;

  r.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (r.gdiObjects == 0) {
    r.gdiProbed = true;
    for (UINT_PTR h = 1; h <= 0xFFFF; ++h)
      r.gdiObjects += GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0;
  }
  EnumWindows(CountOwnTopLevel, reinterpret_cast<LPARAM>(&r.windows));

  DWORD handles = 0;
  // A failed call and a count of 0 both lead to the probe.
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) {
    r.handles = handles;
  } else {
    r.handlesProbed = true;
    for (UINT_PTR h = 4; h <= 0xFFFC; h += 4) {
      DWORD flags = 0;
      r.handles += GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags) != 0;
    }
  }
  return r;
}

std::string ResourceText(const ResourceCounts& r) {
  return "private " + std::to_string(r.privateKb) + " KB, working set " +
         std::to_string(r.workingSetKb) + " KB, heap " + std::to_string(r.heapKb) +
         " KB, GDI objects " + std::to_string(r.gdiObjects) + (r.gdiProbed ? " (probed)" : "") +
         ", windows " + std::to_string(r.windows) + ", handles " + std::to_string(r.handles) +
         (r.handlesProbed ? " (probed)" : "");
}

}  // namespace quarn
