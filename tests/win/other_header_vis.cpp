// A visualization plug-in of another header version than the player's (0x200, not 0x101):
// its records may be laid out otherwise, so a host must refuse it before calling anything.
// Should a host take it anyway, its module's Init says so.
#include <windows.h>

#include "player/winamp.h"

namespace {

int32_t g_inits = 0;

int32_t __cdecl Init(VisModule*) { return ++g_inits, 0; }
int32_t __cdecl Render(VisModule*) { return 0; }
void __cdecl Quit(VisModule*) {}

char g_description[] = "A plug-in of another header version";
VisModule g_module = {g_description, nullptr, nullptr, 0,    0,      0, 25, 0, 0, {}, {},
                      nullptr,       Init,    Render,  Quit, nullptr};
VisModule* __cdecl GetModule(int32_t index) { return index == 0 ? &g_module : nullptr; }
VisHeader g_header = {0x200, g_description, GetModule};

}  // namespace

extern "C" __declspec(dllexport) VisHeader* __cdecl winampVisGetHeader() { return &g_header; }
