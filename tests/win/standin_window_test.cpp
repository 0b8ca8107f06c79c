// The stand-in's window of simulated modules: off unless its settings file or
// QUARN_STANDIN_WINDOW=1 switch it on; open from the hub's registration, showing each LED's
// colour; gone, thread and all, after qapiFreeAPI. Each case loads its own copy of qapi.dll,
// so each starts the stand-in afresh.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "host/screenshot.h"
#include "test_paths.h"
#include "win32/qapi_loader.h"

namespace quarn {
namespace {

const char kCaption[] = "Simulated Quarn-Color modules";

int Threads() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  int n = 0;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
    n += t.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snap);
  return n;
}

HWND ModulesWindow() {
  HWND w = FindWindowA(nullptr, kCaption);
  return w && IsWindowVisible(w) ? w : nullptr;
}

// A copy of the stand-in in a folder of its own, with a settings file beside it if given.
QApiTable LoadCopy(const std::string& name, const char* settings) {
  const std::string folder = TempPath(name + "\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFileA((BinDir() + "qapi.dll").c_str(), (folder + "qapi.dll").c_str(), FALSE);
  if (settings) std::ofstream(folder + "qapi-standin.txt") << settings;
  QApiTable t;
  std::string error;
  EXPECT_TRUE(LoadNativeLibrary(folder, "qapi.dll", t, error)) << error;
  return t;
}

void Write(const QApiTable& t, const char* root, const std::string& request) {
  char e[kErrorAreaSize] = "";
  QRequestHandle h;
  ASSERT_EQ(t.RequestOpen(&h, root, e), 0) << e;
  ASSERT_GE(t.RequestWrite(&h, request.data(), static_cast<int32_t>(request.size()), e), 0) << e;
  t.RequestClose(&h, nullptr);
}

bool ShowsColour(HWND window, uint32_t rgb) {
  for (int i = 0; i < 50; ++i) {
    Image image;
    POINT origin;
    std::string error;
    if (CaptureWindow(window, image, origin, error)) {
      for (uint32_t p : image.pixels) {
        if (p == rgb) return true;
      }
    }
    Sleep(20);
  }
  return false;
}

TEST(StandInWindow, SettingsBesideTheStandInShowTheModulesUntilTheLibraryIsFreed) {
  ASSERT_EQ(std::getenv("QUARN_STANDIN_DEVICES"), nullptr);
  const int threadsBefore = Threads();
  const QApiTable t =
      LoadCopy("window-settings", "window on\nmodule QRN-W1 leds=2\nmodule QRN-W2 leds=1\n");
  ASSERT_TRUE(t.Complete());
  EXPECT_EQ(ModulesWindow(), nullptr);  // not before the hub is registered
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  HWND window = ModulesWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Threads(), threadsBefore + 1);
  // A write marks the window; it repaints on its own thread, with no message pumped here.
  Write(t, "QRN-W2", "GET /api/colorLed1/rgbColor?rgbColor=0x12E0A4 HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(ShowsColour(window, 0x12E0A4));
  Write(t, "QRN-W1", "GET /api/colorLed2/hslColor?hslColor=0x55FF7F HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(ShowsColour(window, 0x00FE00));  // hsl(85, 255, 127): green
  t.FreeAPI();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Threads(), threadsBefore);
  // The next registration opens it again.
  ASSERT_EQ(t.RegisterHub("usb", e), 0) << e;
  EXPECT_NE(ModulesWindow(), nullptr);
  t.FreeAPI();
  EXPECT_EQ(ModulesWindow(), nullptr);
}

TEST(StandInWindow, OffWithoutTheSettingAndOnWithTheVariable) {
  const QApiTable quiet = LoadCopy("window-none", "module QRN-Q1\n");
  char e[kErrorAreaSize] = "";
  ASSERT_EQ(quiet.RegisterHub("usb", e), 0) << e;
  Sleep(100);
  EXPECT_EQ(ModulesWindow(), nullptr);
  quiet.FreeAPI();

  _putenv_s("QUARN_STANDIN_WINDOW", "1");
  const QApiTable shown = LoadCopy("window-variable", nullptr);
  ASSERT_EQ(shown.RegisterHub("usb", e), 0) << e;
  EXPECT_NE(ModulesWindow(), nullptr);
  shown.FreeAPI();
  EXPECT_EQ(ModulesWindow(), nullptr);
  _putenv_s("QUARN_STANDIN_WINDOW", "");
}

}  // namespace
}  // namespace quarn
