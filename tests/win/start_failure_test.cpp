// A start whose hub registration fails, in the player's own process: one "Error" box per
// start with the library's message, no window, and frames that draw nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "box_closer.h"
#include "host/plugin_library.h"
#include "host/vis_runner.h"
#include "host_process.h"
#include "test_paths.h"

namespace quarn {
namespace {

TEST(StartFailure, OneErrorBoxPerStartAndNothingDrawn) {
  PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(PluginPath(), nullptr, error)) << error;
  VisModule* m = library.Modules()[0];
  BoxCloser closer;
  for (int start = 1; start <= 2; ++start) {
    EXPECT_EQ(m->Init(m), 1);  // returns only once the box has been closed
    EXPECT_EQ(closer.Boxes(), start);
    EXPECT_EQ(closer.LastText(), "USB access denied by the test");
    EXPECT_FALSE(FindThreadWindow(GetCurrentThreadId()).found);
    EXPECT_EQ(m->Render(m), 0);
    EXPECT_EQ(FindWindowA("TVisuWindow", nullptr), nullptr);
  }
  m->Quit(m);
  EXPECT_EQ(closer.Boxes(), 2);
}

// Without any qapi.dll, beside the plug-in or beside the program: the box names the file,
// where it was looked for and what to do; the start fails and the host's run ends.
TEST(StartFailure, WithoutQapiDllTheBoxSaysWhatIsMissingAndWhatToDo) {
  const std::string folder = TempPath("no-qapi\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(PluginPath().c_str(), (folder + "WinAmpQuarnPlugin.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(HostPath().c_str(), (folder + "quarnhost.exe").c_str(), FALSE));
  BoxCloser closer;
  std::string output;
  EXPECT_EQ(HostProcess::Run("--frames 3 \"" + folder + "WinAmpQuarnPlugin.dll\"", {}, output,
                             60000, folder + "quarnhost.exe"),
            2)
      << output;
  EXPECT_EQ(closer.Boxes(), 1);
  // The first line names the plug-in; the folder stands on a line of its own; the stand-in is
  // named for the installer's users and the archive's.
  EXPECT_EQ(closer.LastText(),
            "The Quarnwick plug-in cannot start: qapi.dll was not found.\n\n"
            "The plug-in drives the Quarn-Color modules through qapi.dll. It comes with the "
            "modules' own software and is not part of the plug-in. It was looked for in the "
            "plug-in's folder, then on Windows' search path. The plug-in's folder is:\n" +
                folder +
                "\n\nCopy qapi.dll from the modules' software into that folder, then start "
                "the visualization again.\n\n"
                "To try the plug-in without modules, use the stand-in qapi.dll instead: the "
                "installer's component \"Stand-in device library\" puts it in place, or copy "
                "qapi.dll and qapi-standin.txt (its settings, which show the simulated modules "
                "in a window of their own) from the stand-in folder of the plug-in's archive "
                "into the plug-in's folder.\n\n(Windows error 126)");
  DeleteFileA((folder + "WinAmpQuarnPlugin.dll").c_str());
  DeleteFileA((folder + "quarnhost.exe").c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace quarn
