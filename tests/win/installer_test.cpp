// The installer as a user meets it, under Wine: a fake player folder (a stub winamp.exe, its
// winamp.ini, the player's uninstall entry pointing at it), silent installs with each choice,
// then the uninstaller. Each case compares the player's folder before the install and after
// the uninstall: what the installer put there is gone, and nothing else was touched.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "host_process.h"
#include "test_paths.h"

namespace quarn {
namespace {

const char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuarnwickVis";
const char kPlayerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

std::string Installer(const std::string& version) {
  return BinDir() + "quarnwick-vis-" + version + (version == QUARN_VERSION ? "" : "-test") +
         "-setup.exe";
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below a folder, with its bytes.
void Snapshot(const std::string& folder, const std::string& prefix,
              std::map<std::string, std::string>& out) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = f.cFileName;
    if (name == "." || name == "..") continue;
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[prefix + name + "\\"] = "";
      Snapshot(folder + name + "\\", prefix + name + "\\", out);
    } else {
      out[prefix + name] = FileBytes(folder + name);
    }
  } while (FindNextFileA(h, &f));
  FindClose(h);
}
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  Snapshot(folder, "", out);
  return out;
}

// The installer's uninstall entry, machine-wide or per user; empty when there is none.
std::string EntryValue(const char* name) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    char value[1024] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(root, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) ==
        ERROR_SUCCESS) {
      return value;
    }
  }
  return "";
}
bool EntryExists() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

std::string IniValue(const std::string& ini, const char* name) {
  char value[256] = "";
  GetPrivateProfileStringA("Winamp", name, "", value, sizeof value, ini.c_str());
  return value;
}

int RunWait(const std::string& command) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  DWORD code = 0;
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) code = static_cast<DWORD>(-2);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// A player's main window, as the installer looks for it.
class RunningPlayer {
 public:
  RunningPlayer() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Winamp v1.x";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                            nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~RunningPlayer() { DestroyWindow(window_); }

 private:
  HWND window_;
};

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    player = TempPath("player\\");
    CreateDirectoryA(player.c_str(), nullptr);
    CreateDirectoryA((player + "Plugins").c_str(), nullptr);
    std::ofstream(player + "winamp.exe") << "a stub of the player";
    std::ofstream(player + "winamp.ini", std::ios::binary)
        << "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\n";
    RegSetKeyValueA(HKEY_CURRENT_USER, kPlayerKey, "UninstallString", REG_SZ,
                    ("\"" + player + "UninstWA.exe\"").c_str(),
                    static_cast<DWORD>(player.size() + 15));
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kPlayerKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kUninstallKey);
    RunWait("cmd /c rmdir /s /q \"" + player.substr(0, player.size() - 1) + "\"");
  }
  int Install(const std::string& version, const std::string& options, bool giveFolder = true) {
    const std::string folder = player.substr(0, player.size() - 1);
    return RunWait("\"" + Installer(version) + "\" /S " + options +
                   (giveFolder ? " /D=" + folder : ""));
  }
  // The uninstaller runs a copy of itself and returns at once; its work is done when the entry
  // is gone.
  bool Uninstall() {
    const std::string quiet = EntryValue("QuietUninstallString");
    if (quiet.empty() || RunWait(quiet) != 0) return false;
    for (int i = 0; i < 400 && EntryExists(); ++i) Sleep(50);
    Sleep(200);  // the copy ends once its last file is removed
    return !EntryExists();
  }
  std::string player;
};

TEST_F(InstallerTest, SilentInstallsPutWhatWasChosenAndTheUninstallerTakesItBack) {
  const std::string plugin = FileBytes(PluginPath()), standin = FileBytes(BinDir() + "qapi.dll");
  struct {
    const char* what;
    const char* options;
    bool visDirInIni, makersLibrary, byRegistry;
    bool standinInstalled, iniNamesPlugin;
  } cases[] = {
      {"the plug-in alone, the folder from the player's entry", "", false, false, true, false,
       false},
      {"with the stand-in, as the player's visualization", "/STANDIN /DEFAULTVIS", false, false,
       false, true, true},
      {"into the ini's VisDir", "/STANDIN", true, false, false, true, false},
      {"the maker's library there already", "/STANDIN", false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string vis = player + "Plugins\\";
    if (c.visDirInIni) {
      vis = player + "Vis\\";
      CreateDirectoryA(vis.c_str(), nullptr);
      std::ofstream(player + "winamp.ini", std::ios::app | std::ios::binary)
          << "VisDir=" << vis.substr(0, vis.size() - 1) << "\r\n";
    }
    const std::string makers = "the maker's own qapi.dll";
    if (c.makersLibrary) std::ofstream(vis + "qapi.dll", std::ios::binary) << makers;
    const auto before = Snapshot(player);

    ASSERT_EQ(Install(QUARN_VERSION, c.options, !c.byRegistry), 0);
    EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), plugin);
    EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
    EXPECT_EQ(EntryValue("Publisher"), "Quarnwick");
    EXPECT_EQ(EntryValue("UninstallString"), "\"" + vis + "uninstall-quarnwick-vis.exe\"");
    EXPECT_EQ(FileBytes(vis + "qapi.dll"), c.makersLibrary      ? makers
                                           : c.standinInstalled ? standin
                                                                : "");
    EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"),
              c.iniNamesPlugin ? "vis_quarnwick.dll" : "vis_other.dll");
    if (c.standinInstalled) {
      // The host, run on the installed plug-in, finds the stand-in's simulated LEDs.
      std::string out;
      ASSERT_EQ(HostProcess::Run("--frames 2 \"" + vis + "vis_quarnwick.dll\"", {}, out), 0) << out;
      EXPECT_NE(out.find("status 0: \"6 ColorLeds found\""), std::string::npos) << out;
    }
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(Snapshot(player), before);
  }
}

TEST_F(InstallerTest, FindsTheIniWherePathsIniPointsAndKeepsEntriesItNoLongerOwns) {
  // The player keeps its ini elsewhere, named by paths.ini; that ini's VisDir is used.
  const std::string settings = player + "settings\\", vis = player + "MyVis\\";
  CreateDirectoryA(settings.c_str(), nullptr);
  CreateDirectoryA(vis.c_str(), nullptr);
  std::ofstream(player + "paths.ini", std::ios::binary) << "[Winamp]\r\ninidir=settings\r\n";
  std::ofstream(settings + "winamp.ini", std::ios::binary)
      << "[Winamp]\r\nVisDir=" << vis.substr(0, vis.size() - 1) << "\r\n";
  ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
  EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), FileBytes(PluginPath()));
  EXPECT_EQ(IniValue(settings + "winamp.ini", "visplugin_name"), "vis_quarnwick.dll");
  EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"), "vis_other.dll");  // not this one
  // The user picks another visualization afterwards: the uninstaller leaves that choice.
  WritePrivateProfileStringA("Winamp", "visplugin_name", "vis_users_choice.dll",
                             (settings + "winamp.ini").c_str());
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(IniValue(settings + "winamp.ini", "visplugin_name"), "vis_users_choice.dll");
  EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), "");
}

TEST_F(InstallerTest, RefusesWhileThePlayerRunsOrWithoutThePlayer) {
  const auto before = Snapshot(player);
  {
    RunningPlayer running;
    EXPECT_EQ(Install(QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 3);
  }
  EXPECT_EQ(Snapshot(player), before);
  EXPECT_FALSE(EntryExists());
  DeleteFileA((player + "winamp.exe").c_str());
  const auto noPlayer = Snapshot(player);
  EXPECT_EQ(Install(QUARN_VERSION, ""), 2);
  EXPECT_EQ(Snapshot(player), noPlayer);
  EXPECT_FALSE(EntryExists());
}

TEST_F(InstallerTest, AnUpgradeReplacesThePlugInAndKeepsOneEntry) {
  const auto before = Snapshot(player);
  ASSERT_EQ(Install("0.9.0", "/STANDIN"), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), "0.9.0");
  ASSERT_EQ(Install(QUARN_VERSION, ""), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(PluginPath()));
  // The stand-in the earlier version installed is still known as the installer's own.
  EXPECT_EQ(EntryValue("StandInFile"), player + "Plugins\\qapi.dll");
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

}  // namespace
}  // namespace quarn
