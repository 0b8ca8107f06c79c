// The built DLL as the player sees it: its exports and imports, its header and module
// records, and the callbacks before a start.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "host/file_version.h"
#include "host/vis_runner.h"
#include "loaded_plugin.h"
#include "pe_image.h"
#include "test_paths.h"

namespace quarn {
namespace {

// Takes a copy, so the caller's name keeps its own case for a failure message. std::tolower is
// undefined for negative values other than EOF, hence the unsigned char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The player looks the getter up by this exact name, so a decorated or renamed export would leave
// the plug-in unusable. The count is asserted first because the lines after it index exports[0].
TEST(DllFile, ExportsOnlyTheHeaderGetterAtOrdinalOne) {
  PeImage pe;
  std::string error;
  ASSERT_TRUE(ReadPeImage(PluginPath(), pe, error)) << error;
  EXPECT_EQ(pe.machine, 0x14C);  // i386
  EXPECT_TRUE(pe.isDll);
  ASSERT_EQ(pe.exports.size(), 1u);
  EXPECT_EQ(pe.exports[0].name, "winampVisGetHeader");
  EXPECT_EQ(pe.exports[0].ordinal, 1u);
}

// Each of the four parts of a file version in its place: a DLL of version 1.2.3.4.
TEST(DllFile, TheFileVersionIsReadPartByPart) {
  const FileVersion v = ReadFileVersion(BinDir() + "other_header_vis.dll");
  ASSERT_TRUE(v.found);
  EXPECT_EQ(v.fixed, "1.2.3.4");
  EXPECT_EQ(v.texts.at("FileVersion"), "1.2.3.4");
}

// What Explorer's Properties show of both shipped DLLs.
TEST(DllFile, BothDllsCarryTheProjectsVersion) {
  // The fixed version has four parts while QUARN_VERSION fills the first three, so the last is 0;
  // the text fields below carry QUARN_VERSION without it.
  const std::string fixed = std::string(QUARN_VERSION) + ".0";
  struct {
    std::string path, file;
  } dlls[] = {{PluginPath(), "WinAmpQuarnPlugin.dll"}, {BinDir() + "qapi.dll", "qapi.dll"}};
  for (const auto& d : dlls) {
    const FileVersion v = ReadFileVersion(d.path);
    ASSERT_TRUE(v.found) << d.path;
    EXPECT_EQ(v.fixed, fixed);
    EXPECT_EQ(v.texts.at("FileVersion"), QUARN_VERSION);
    EXPECT_EQ(v.texts.at("ProductVersion"), QUARN_VERSION);
    EXPECT_EQ(v.texts.at("ProductName"), "Quarnwick Spectrum Analyzer");
    EXPECT_EQ(v.texts.at("OriginalFilename"), d.file);
    // Compares just the 14 characters of the prefix, so what follows it may change without
    // touching this test.
    EXPECT_EQ(v.texts.at("LegalCopyright").compare(0, 14, "Copyright (C) "), 0);
    EXPECT_FALSE(v.texts.at("FileDescription").empty());
  }
  // Shipped stripped: no symbol table left in the plug-in.
  PeImage pe;
  std::string error;
  ASSERT_TRUE(ReadPeImage(PluginPath(), pe, error)) << error;
  EXPECT_EQ(pe.symbolCount, 0u);
}

TEST(DllFile, ImportsOnlyWindowsSystemLibraries) {
  PeImage pe;
  std::string error;
  ASSERT_TRUE(ReadPeImage(PluginPath(), pe, error)) << error;
  // Names are in lower case to match Lower's result, as import tables spell them in either case. A
  // compiler runtime DLL would fail here, and so would a link-time import of qapi.dll.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll",   "gdi32.dll", "comctl32.dll",
                                        "msvcrt.dll",   "advapi32.dll", "ole32.dll", "shell32.dll"};
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(pe.imports.empty());
  for (const std::string& dll : pe.imports) {
    EXPECT_TRUE(system.count(Lower(dll))) << dll << " is not a Windows system DLL";
  }
}

using LoadedPlugin = LoadedPluginTest;

TEST_F(LoadedPlugin, HeaderAndModuleRecords) {
  const VisHeader* h = library.Header();
  EXPECT_EQ(h->version, 0x101);
  EXPECT_STREQ(h->description, "Quarnwick WinAMP Plugin for Quarn-Color devices");
  ASSERT_NE(h->getModule(0), nullptr);
  EXPECT_EQ(h->getModule(0), m);
  // A null record ends the player's walk over the modules, so index 1 must give one.
  EXPECT_EQ(h->getModule(1), nullptr);
  EXPECT_EQ(h->getModule(-1), nullptr);
  ASSERT_EQ(library.Modules().size(), 1u);
  EXPECT_STREQ(m->description, "Quarnwick Spectrum Analyzer");
  EXPECT_EQ(m->latencyMs, 10);
  // Milliseconds between renders: 1000 / 33 is about 30 frames a second.
  EXPECT_EQ(m->delayMs, 33);
  EXPECT_EQ(m->spectrumNch, 2);
  EXPECT_EQ(m->waveformNch, 0);
  EXPECT_EQ(m->hwndParent, nullptr);
  EXPECT_EQ(m->sRate, 0);
  EXPECT_EQ(m->userData, nullptr);
  EXPECT_NE(m->Config, nullptr);
  EXPECT_NE(m->Init, nullptr);
  EXPECT_NE(m->Render, nullptr);
  EXPECT_NE(m->Quit, nullptr);
}

TEST_F(LoadedPlugin, RenderBeforeInitDrawsNothingAndMakesNoWindow) {
  // Loud input in all 576 bins of both channels, so silence cannot be the reason that nothing is
  // drawn.
  std::fill_n(&m->spectrumData[0][0], 2 * 576, 200);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m->Render(m), 0);
  EXPECT_FALSE(FindThreadWindow(GetCurrentThreadId()).found);
  EXPECT_EQ(FindWindowA(nullptr, "Quarnwick plug-in for WinAmp"), nullptr);
  m->Quit(m);  // a stop without a start only releases the native library
  EXPECT_EQ(m->Render(m), 0);
  EXPECT_EQ(FindWindowA(nullptr, "Quarnwick plug-in for WinAmp"), nullptr);
}

}  // namespace
}  // namespace quarn
