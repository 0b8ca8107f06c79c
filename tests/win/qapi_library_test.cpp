// The stand-in qapi.dll's binary interface, and the loader that binds it at run time.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "device/quarn_api.h"
#include "pe_image.h"
#include "test_paths.h"
#include "win32/qapi_loader.h"

namespace quarn {
namespace {

TEST(QapiDll, ExportsExactlyTheFifteenFunctions) {
  PeImage pe;
  std::string error;
  ASSERT_TRUE(ReadPeImage(BinDir() + "qapi.dll", pe, error)) << error;
  EXPECT_EQ(pe.machine, 0x14C);
  std::set<std::string> names;
  for (const PeExport& e : pe.exports) names.insert(e.name);
  const std::set<std::string> expected(std::begin(kQApiFunctionNames),
                                       std::end(kQApiFunctionNames));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(pe.exports.size(), 15u);
  for (const std::string& dll : pe.imports) {
    EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll" || dll == "USER32.dll" ||
                dll == "GDI32.dll")
        << dll;
  }
}

TEST(QapiLoader, BindsAllFunctionsAndTheLibraryWorks) {
  QApiTable table;
  std::string error;
  ASSERT_TRUE(LoadNativeLibrary(BinDir(), "qapi.dll", table, error)) << error;
  EXPECT_TRUE(table.Complete());
  char e[kErrorAreaSize] = "";
  EXPECT_EQ(table.RegisterHub("usb", e), 0) << e;
  int32_t buffer[1] = {0}, needed = 0;
  EXPECT_EQ(table.GetFunctionsByClass("ColorLed", 0, buffer, 4, &needed, e), 0);
  EXPECT_EQ(needed, 4 * 6);  // the default set: six colour LEDs
  EXPECT_GT(table.GetTickCount(), 0);
  table.FreeAPI();
}

TEST(QapiLoader, NamesWhatIsMissing) {
  QApiTable table;
  std::string error;
  // What to try without modules ends both texts, as the user reads them in the box.
  const std::string standIn =
      "\n\nTo try the plug-in without modules, use the stand-in qapi.dll instead: the installer's "
      "component \"Stand-in device library\" puts it in place, or copy qapi.dll and "
      "qapi-standin.txt (its settings, which show the simulated modules in a window of their "
      "own) from the stand-in folder of the plug-in's archive into the plug-in's folder.";
  EXPECT_FALSE(LoadNativeLibrary(BinDir(), "qapi_partial.dll", table, error));
  EXPECT_EQ(error,
            "The Quarnwick plug-in cannot start: this qapi_partial.dll has no function qapiSleep, "
            "so it is not a Quarn-Color device library the plug-in can use. It is:\n" +
                BinDir() +
                "qapi_partial.dll\n\nPut the qapi_partial.dll of the modules' own software in "
                "its place, then start the visualization again." +
                standIn);
  EXPECT_FALSE(table.Complete());
  // Found on the search path, not in the folder given: the text names, on a line of its own,
  // the file that was loaded.
  const std::string empty = TempPath("loader-none\\");
  CreateDirectoryA(empty.c_str(), nullptr);
  EXPECT_FALSE(LoadNativeLibrary(empty, "qapi_partial.dll", table, error));
  EXPECT_NE(error.find("It is:\n" + BinDir() + "qapi_partial.dll\n\n"), std::string::npos) << error;
  EXPECT_EQ(error.find("loader-none"), std::string::npos) << error;
  RemoveDirectoryA(empty.c_str());
  EXPECT_FALSE(LoadNativeLibrary(BinDir(), "qapi_absent.dll", table, error));
  EXPECT_EQ(error,
            "The Quarnwick plug-in cannot start: qapi_absent.dll was not found.\n\nThe plug-in "
            "drives the Quarn-Color modules through qapi_absent.dll. It comes with the modules' "
            "own software and is not part of the plug-in. It was looked for in the plug-in's "
            "folder, then on Windows' search path. The plug-in's folder is:\n" +
                BinDir() +
                "\n\nCopy qapi_absent.dll from the modules' software into that folder, then "
                "start the visualization again." +
                standIn + "\n\n(Windows error 126)");
}

TEST(QapiLoader, LooksInTheGivenFolderBeforeTheSearchPath) {
  // A folder whose qapi.dll lacks a function, while the search path (the program's own folder)
  // has a complete one: the folder's is the one taken.
  const std::string folder = TempPath("loader-order\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(
      CopyFileA((BinDir() + "qapi_partial.dll").c_str(), (folder + "qapi.dll").c_str(), FALSE));
  QApiTable table;
  std::string error;
  EXPECT_FALSE(LoadNativeLibrary(folder, "qapi.dll", table, error));
  EXPECT_NE(error.find("loader-order"), std::string::npos) << error;
  EXPECT_NE(error.find("has no function qapiSleep"), std::string::npos) << error;
  // Without one there, the search path's is taken.
  const std::string empty = TempPath("loader-empty\\");
  CreateDirectoryA(empty.c_str(), nullptr);
  EXPECT_TRUE(LoadNativeLibrary(empty, "qapi.dll", table, error)) << error;
  EXPECT_TRUE(table.Complete());
  DeleteFileA((folder + "qapi.dll").c_str());  // may stay in use until the process ends
  RemoveDirectoryA(folder.c_str());
  RemoveDirectoryA(empty.c_str());
}

TEST(QapiLoader, RegisterHubReportsALoadFailureAsAStatus) {
  ResetNativeApi();
  SetNativeLoader([](QApiTable& t, std::string& error) {
    return LoadNativeLibrary(BinDir(), "qapi_partial.dll", t, error);
  });
  std::string error;
  EXPECT_LT(RegisterHub("usb", error), 0);
  EXPECT_NE(error.find("qapiSleep"), std::string::npos) << error;
  SetNativeLoader([](QApiTable& t, std::string& why) {
    return LoadNativeLibrary(BinDir(), "qapi.dll", t, why);
  });
  EXPECT_EQ(RegisterHub("usb", error), 0) << error;
  FreeApi();
  ResetNativeApi();
}

}  // namespace
}  // namespace quarn
