// The installer as a user meets it, under Wine: a fake player folder (a stub winamp.exe, its
// winamp.ini, the player's uninstall entry pointing at it), silent installs with each choice,
// then the uninstaller. Each case compares the player's folder before the install and after
// the uninstall: what the installer put there is gone, and nothing else was touched.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
DWORD EntryDword(const char* name) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(root, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
        ERROR_SUCCESS) {
      return value;
    }
  }
  return 0;
}
bool EntryIn(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
bool EntryExists() { return EntryIn(HKEY_LOCAL_MACHINE) || EntryIn(HKEY_CURRENT_USER); }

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

// An installer run with its pages, as a user runs it: its windows found, read and answered.
class InstallerWindows {
 public:
  explicit InstallerWindows(const std::string& command) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string line = command;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
      CloseHandle(pi_.hThread);
  }
  ~InstallerWindows() {
    if (!pi_.hProcess) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hProcess);
  }
  // The process's dialog whose texts, with its children's, hold `text`; null after 20 s.
  HWND WaitFor(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      for (HWND w : Dialogs()) {
        if (Texts(w).find(text) != std::string::npos) return w;
      }
      Sleep(50);
    }
    return nullptr;
  }
  // Every text a dialog and its children show, one a line.
  static std::string Texts(HWND dialog) {
    std::string all = Text(dialog) + "\n";
    EnumChildWindows(dialog, AddText, reinterpret_cast<LPARAM>(&all));
    return all;
  }
  // Presses the button with this id, as a click does.
  static void Press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  int Wait() {
    DWORD code = static_cast<DWORD>(-1);
    if (pi_.hProcess && WaitForSingleObject(pi_.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }
  std::vector<HWND> Dialogs() const {
    Found found{pi_.dwProcessId, {}};
    EnumWindows(AddDialog, reinterpret_cast<LPARAM>(&found));
    return found.windows;
  }

 private:
  struct Found {
    DWORD process;
    std::vector<HWND> windows;
  };
  static BOOL CALLBACK AddText(HWND child, LPARAM out) {
    if (IsWindowVisible(child)) *reinterpret_cast<std::string*>(out) += Text(child) + "\n";
    return TRUE;
  }
  static BOOL CALLBACK AddDialog(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<Found*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (pid == f->process && IsWindowVisible(w) && std::string(cls) == "#32770")
      f->windows.push_back(w);
    return TRUE;
  }
  // Asked of the window itself (GetWindowText gives only the caption of another process's
  // control), and in Unicode, as the installer is.
  static std::string Text(HWND w) {
    wchar_t wide[4096] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
    char text[8192] = "";
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
  }
  PROCESS_INFORMATION pi_ = {};
};

// A page of memory in the process that owns a window: the controls of another process take
// pointers into their own, so what a message reads or writes goes through it.
class ForeignMemory {
 public:
  static constexpr size_t kTextAt = 1024;  // where texts go, after the record a message takes
  explicit ForeignMemory(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) {
      page_ = static_cast<char*>(
          VirtualAllocEx(process_, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~ForeignMemory() {
    if (page_) VirtualFreeEx(process_, page_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  ForeignMemory(const ForeignMemory&) = delete;
  ForeignMemory& operator=(const ForeignMemory&) = delete;

  bool Ready() const { return page_ != nullptr; }
  LPARAM Start() const { return reinterpret_cast<LPARAM>(page_); }
  wchar_t* TextArea() const { return reinterpret_cast<wchar_t*>(page_ + kTextAt); }
  template <typename T>
  void Put(const T& value) {
    WriteProcessMemory(process_, page_, &value, sizeof value, nullptr);
  }
  template <typename T>
  T Get() const {
    T value = {};
    ReadProcessMemory(process_, page_, &value, sizeof value, nullptr);
    return value;
  }
  // The text area's text, at most `chars` characters, in UTF-8.
  std::string Text(size_t chars) const {
    std::vector<wchar_t> wide(chars + 1, L'\0');
    ReadProcessMemory(process_, page_ + kTextAt, wide.data(), chars * sizeof(wchar_t), nullptr);
    char text[4096] = "";
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, text, sizeof text, nullptr, nullptr);
    return text;
  }

 private:
  HANDLE process_ = nullptr;
  char* page_ = nullptr;
};

// What another process's tree view shows of each item: its text, and whether the text fits the
// list's width.
struct ShownItem {
  std::string text;
  bool fits;
};
std::vector<ShownItem> TreeItems(HWND tree) {
  ForeignMemory memory(tree);
  RECT client = {};
  GetClientRect(tree, &client);
  std::vector<ShownItem> items;
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       memory.Ready() && item;
       item = reinterpret_cast<HTREEITEM>(
           SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)))) {
    // The item in, the rectangle of its text out.
    memory.Put(item);
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, memory.Start());
    const RECT r = memory.Get<RECT>();
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = memory.TextArea();
    tv.cchTextMax = 256;
    memory.Put(tv);
    SendMessageW(tree, TVM_GETITEMW, 0, memory.Start());
    items.push_back({memory.Text(256), r.right <= client.right});
  }
  return items;
}

// The lines of another process's list view (the progress page's details).
std::vector<std::string> ListLines(HWND list) {
  ForeignMemory memory(list);
  std::vector<std::string> lines;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; memory.Ready() && i < count; ++i) {
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = memory.TextArea();
    item.cchTextMax = 1024;
    memory.Put(item);
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), memory.Start());
    lines.push_back(memory.Text(1024));
  }
  return lines;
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
  // Through the welcome, the licence and the components, as they are, to the folder page: the
  // installer's window, or null when a page did not come.
  static HWND ToTheFolderPage(InstallerWindows& setup) {
    HWND wizard = setup.WaitFor(
        "The plug-in drives the modules through the maker's device library, qapi.dll.");
    const char* const next[] = {"Permission is hereby granted, free of charge",
                                "Position your mouse over a component to see its description.",
                                "Choose the player's folder: the one that holds winamp.exe."};
    for (const char* page : next) {
      if (!wizard) return nullptr;
      InstallerWindows::Press(wizard, 1);  // Next, I Agree, Next
      if (!setup.WaitFor(page)) return nullptr;
    }
    return wizard;
  }
  std::string player;
};

TEST_F(InstallerTest, SilentInstallsPutWhatWasChosenAndTheUninstallerTakesItBack) {
  const std::string plugin = FileBytes(PluginPath()), standin = FileBytes(BinDir() + "qapi.dll");
  struct {
    const char* what;
    const char* options;
    bool visDirInIni, makersLibrary, byRegistry;
    bool standinInstalled, iniNamesPlugin, perUser;
  } cases[] = {
      {"the plug-in alone, the folder from the player's entry", "", false, false, true, false,
       false, false},
      {"with the stand-in, as the player's visualization", "/STANDIN /DEFAULTVIS", false, false,
       false, true, true, false},
      {"into the ini's VisDir", "/STANDIN", true, false, false, true, false, false},
      {"the maker's library there already", "/STANDIN", false, true, false, false, false, false},
      {"for the current user only", "/CURRENTUSER /STANDIN /DEFAULTVIS", false, false, false, true,
       true, true},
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
    // Per machine where it may (an administrator, under Wine), else for the user.
    EXPECT_EQ(EntryIn(HKEY_CURRENT_USER), c.perUser);
    EXPECT_EQ(EntryIn(HKEY_LOCAL_MACHINE), !c.perUser);
    EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), plugin);
    EXPECT_EQ(EntryValue("DisplayName"), "Quarnwick Spectrum Analyzer (visualization plug-in)");
    EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
    EXPECT_EQ(EntryValue("Publisher"), "Quarnwick");
    EXPECT_EQ(EntryValue("UninstallString"), "\"" + vis + "uninstall-quarnwick-vis.exe\"");
    EXPECT_EQ(EntryValue("DisplayIcon"), "\"" + vis + "uninstall-quarnwick-vis.exe\",0");
    // In KB, what it put there: the plug-in, the uninstaller and the stand-in when it came.
    const size_t bytes = plugin.size() + FileBytes(vis + "uninstall-quarnwick-vis.exe").size() +
                         (c.standinInstalled ? standin.size() : 0);
    EXPECT_EQ(EntryDword("EstimatedSize"), (bytes + 1023) / 1024);
    // Add/Remove Programs offers only to remove it.
    EXPECT_EQ(EntryDword("NoModify"), 1u);
    EXPECT_EQ(EntryDword("NoRepair"), 1u);
    EXPECT_EQ(FileBytes(vis + "qapi.dll"), c.makersLibrary      ? makers
                                           : c.standinInstalled ? standin
                                                                : "");
    EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"),
              c.iniNamesPlugin ? "vis_quarnwick.dll" : "vis_other.dll");
    if (c.standinInstalled) {
      // Its settings file, a text file on a Windows disk, has CR LF line ends.
      const std::string settings = FileBytes(vis + "qapi-standin.txt");
      EXPECT_NE(settings.find("window on\r\n"), std::string::npos) << settings;
      for (size_t at = settings.find('\n'); at != std::string::npos;
           at = settings.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && settings[at - 1] == '\r') << "a line without CR, at byte " << at;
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
  // paths.ini's inidir as the player takes it: absolute, or {26} for the user's application
  // data; the ini there is the one used (the relative case follows).
  char appData[MAX_PATH] = "";
  ASSERT_GT(GetEnvironmentVariableA("APPDATA", appData, MAX_PATH), 0u);
  const std::string elsewhere = TempPath("player-settings");
  const std::string inAppData =
      std::string(appData) + "\\quarn-" + std::to_string(GetCurrentProcessId()) + "-player";
  for (const auto& [inidir, folder] :
       {std::pair<std::string, std::string>{elsewhere, elsewhere},
        {"{26}" + inAppData.substr(std::strlen(appData)), inAppData}}) {
    SCOPED_TRACE(inidir);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(folder + "\\winamp.ini", std::ios::binary) << "[Winamp]\r\n";
    std::ofstream(player + "paths.ini", std::ios::binary)
        << "[Winamp]\r\ninidir=" << inidir << "\r\n";
    ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
    EXPECT_EQ(IniValue(folder + "\\winamp.ini", "visplugin_name"), "vis_quarnwick.dll");
    EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"), "vis_other.dll");
    ASSERT_TRUE(Uninstall());
    RunWait("cmd /c rmdir /s /q \"" + folder + "\"");
  }
  // Relative to the player's folder; that ini's VisDir is used.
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

// A folder that cannot take the plug-in (here a file where the Plugins folder should be), and
// a second uninstall: each says so, and nothing changes.
TEST_F(InstallerTest, AFolderThatCannotBeWrittenOrASecondUninstallChangesNothing) {
  RunWait("cmd /c rmdir /s /q \"" + player + "Plugins\"");
  std::ofstream(player + "Plugins") << "not a folder";
  const auto blocked = Snapshot(player);
  EXPECT_EQ(Install(QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 4);
  EXPECT_EQ(Snapshot(player), blocked);
  EXPECT_FALSE(EntryExists());

  DeleteFileA((player + "Plugins").c_str());
  CreateDirectoryA((player + "Plugins").c_str(), nullptr);
  const auto before = Snapshot(player);
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  const std::string copy = TempPath("uninstall-copy.exe");
  ASSERT_TRUE(
      CopyFileA((player + "Plugins\\uninstall-quarnwick-vis.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
  // In place (_?=), so its own exit code comes back; run by hand, it says so in a box.
  EXPECT_EQ(RunWait("\"" + copy + "\" /S _?=" + player + "Plugins"), 2);
  EXPECT_EQ(Snapshot(player), before);
  {
    InstallerWindows again("\"" + copy + "\" _?=" + player + "Plugins");
    HWND box = again.WaitFor("The Quarnwick plug-in is not installed: there is nothing to remove.");
    ASSERT_NE(box, nullptr);
    InstallerWindows::Press(box, IDOK);
    EXPECT_EQ(again.Wait(), 2);
  }
  EXPECT_EQ(Snapshot(player), before);
  DeleteFileA(copy.c_str());
}

// The ini names a VisDir that is not there: the plug-in goes into Plugins.
TEST_F(InstallerTest, AVisDirThatDoesNotExistLeavesThePlugInInPlugins) {
  std::ofstream(player + "winamp.ini", std::ios::app | std::ios::binary)
      << "VisDir=" << player << "NoSuchFolder\r\n";
  const auto before = Snapshot(player);
  ASSERT_EQ(Install(QUARN_VERSION, ""), 0);
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(PluginPath()));
  EXPECT_EQ(EntryValue("InstallLocation"), player + "Plugins");
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

// Before any page, the installer asks for the player to be closed; Retry asks again while it
// runs, Cancel ends the installer with nothing changed.
TEST_F(InstallerTest, ThePlayerCheckComesBeforeAnyPage) {
  const auto before = Snapshot(player);
  RunningPlayer running;
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
  HWND box = setup.WaitFor("The player is running. Close it, then choose Retry.");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(setup.Dialogs().size(), 1u);  // the box alone: no page yet
  InstallerWindows::Press(box, IDRETRY);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
  HWND again = setup.WaitFor("The player is running.");
  ASSERT_NE(again, nullptr);
  InstallerWindows::Press(again, IDCANCEL);
  EXPECT_EQ(setup.Wait(), 1);
  EXPECT_EQ(Snapshot(player), before);
  EXPECT_FALSE(EntryExists());
}

// The pages as a user reads them, from the welcome to the finish, with the player found
// through its uninstall entry; then the uninstaller's.
TEST_F(InstallerTest, ThePagesSayWhatTheyDoAndWhatToDoNext) {
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
  HWND wizard =
      setup.WaitFor("The plug-in drives the modules through the maker's device library, qapi.dll.");
  ASSERT_NE(wizard, nullptr);
  const std::string welcome = InstallerWindows::Texts(wizard);
  EXPECT_NE(
      welcome.find("It comes with the modules' own software and is not part of this installer."),
      std::string::npos)
      << welcome;
  EXPECT_NE(welcome.find("To try the plug-in without modules, choose the stand-in"),
            std::string::npos)
      << welcome;
  InstallerWindows::Press(wizard, 1);                                                 // Next
  ASSERT_NE(setup.WaitFor("Permission is hereby granted, free of charge"), nullptr);  // the licence
  InstallerWindows::Press(wizard, 1);                                                 // I Agree
  ASSERT_NE(setup.WaitFor("Position your mouse over a component to see its description."), nullptr);
  // Each component's description, as the mouse over it shows it.
  const char* const descriptions[] = {
      "The plug-in itself, in the player's visualization folder.",
      "Simulated modules, to try the plug-in without Quarn-Color hardware. Put in place only "
      "where no qapi.dll is yet, so the maker's library is never replaced.",
      "Makes the player start this visualization when visualization is started."};
  HWND tree = FindWindowExA(FindWindowExA(wizard, nullptr, "#32770", nullptr), nullptr,
                            "SysTreeView32", nullptr);
  ASSERT_NE(tree, nullptr);
  // Every component's whole name shows in the list, with no scroll bar to reach it.
  const std::vector<ShownItem> components = TreeItems(tree);
  ASSERT_EQ(components.size(), 3u);
  const char* const names[] = {"Quarnwick plug-in", "Stand-in device library",
                               "Default visualization"};
  for (size_t i = 0; i < components.size(); ++i) {
    EXPECT_EQ(components[i].text, names[i]);
    EXPECT_TRUE(components[i].fits) << components[i].text;
  }
  EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_HSCROLL);
  const int rowHeight = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
  for (int i = 0; i < 3; ++i) {
    const POINT inTree = {40, rowHeight * i + rowHeight / 2};
    POINT at = inTree;
    ClientToScreen(tree, &at);
    // The page reads where the pointer is when the tree hears it move; the X server may take
    // a moment to put it there, so the move is made again until the description shows.
    bool shown = false;
    for (int tries = 0; tries < 50 && !shown; ++tries) {
      // Off the items first, so the move onto this one is news to the page.
      POINT off = {inTree.x, rowHeight * 6};
      ClientToScreen(tree, &off);
      for (const POINT& p : {off, at}) {
        SetCursorPos(p.x, p.y);
        Sleep(20);
        POINT client = p;
        ScreenToClient(tree, &client);
        PostMessageA(tree, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        Sleep(30);
      }
      shown = InstallerWindows::Texts(wizard).find(descriptions[i]) != std::string::npos;
    }
    EXPECT_TRUE(shown) << descriptions[i] << "\n" << InstallerWindows::Texts(wizard);
  }
  InstallerWindows::Press(wizard, 1);  // Next
  ASSERT_NE(setup.WaitFor("Choose the player's folder: the one that holds winamp.exe."), nullptr);
  const std::string folderPage = InstallerWindows::Texts(wizard);
  EXPECT_NE(folderPage.find(player.substr(0, player.size() - 1)), std::string::npos);
  // The header asks the same as the page's text: the player's folder.
  EXPECT_NE(folderPage.find("The player's folder\n"), std::string::npos) << folderPage;
  EXPECT_EQ(folderPage.find("Choose the folder in which to install"), std::string::npos)
      << folderPage;
  InstallerWindows::Press(wizard, 1);  // Install
  // The progress page stays, its details telling what was done for the user, and not the
  // installer's own check that the folder can be written.
  ASSERT_NE(setup.WaitFor("Completed"), nullptr);
  HWND details = FindWindowExA(FindWindowExA(wizard, nullptr, "#32770", nullptr), nullptr,
                               "SysListView32", nullptr);
  ASSERT_NE(details, nullptr);
  std::string all;
  for (const std::string& line : ListLines(details)) all += line + "\n";
  EXPECT_NE(all.find("Extract: vis_quarnwick.dll"), std::string::npos) << all;
  EXPECT_EQ(all.find("quarnwick-setup.tmp"), std::string::npos) << all;
  InstallerWindows::Press(wizard, 1);  // Next
  HWND finish =
      setup.WaitFor("To use it, start the player, open Preferences, Plug-ins, Visualization");
  ASSERT_NE(finish, nullptr);
  EXPECT_NE(InstallerWindows::Texts(finish).find("It is in " + player + "Plugins."),
            std::string::npos)
      << InstallerWindows::Texts(finish);
  EXPECT_NE(InstallerWindows::Texts(finish).find(
                "If it says that qapi.dll was not found, copy the maker's qapi.dll from the "
                "modules' software into that folder."),
            std::string::npos)
      << InstallerWindows::Texts(finish);
  InstallerWindows::Press(finish, 1);  // Finish
  EXPECT_EQ(setup.Wait(), 0);
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(PluginPath()));

  // In place (_?=), so its pages belong to this process.
  const std::string vis = player + "Plugins";
  InstallerWindows remove("\"" + vis + "\\uninstall-quarnwick-vis.exe\" _?=" + vis);
  HWND confirm =
      remove.WaitFor("This removes the Quarnwick plug-in and what its installer put beside it.");
  ASSERT_NE(confirm, nullptr);
  InstallerWindows::Press(confirm, 1);  // Uninstall
  HWND done = remove.WaitFor("The Quarnwick plug-in is removed.");
  ASSERT_NE(done, nullptr);
  InstallerWindows::Press(done, 1);  // Finish
  EXPECT_EQ(remove.Wait(), 0);
  EXPECT_FALSE(EntryExists());
  EXPECT_EQ(FileBytes(vis + "\\vis_quarnwick.dll"), "");
  DeleteFileA((vis + "\\uninstall-quarnwick-vis.exe").c_str());  // left by a run in place
}

TEST_F(InstallerTest, AnUpgradeReplacesThePlugInAndKeepsOneEntry) {
  const auto before = Snapshot(player);
  ASSERT_EQ(Install("0.9.0", "/STANDIN"), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), "0.9.0");
  // An upgrade with the stand-in replaces the one an earlier version put there (here with
  // other bytes than this version's).
  std::ofstream(player + "Plugins\\qapi.dll", std::ios::binary) << "an earlier stand-in";
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  EXPECT_EQ(FileBytes(player + "Plugins\\qapi.dll"), FileBytes(BinDir() + "qapi.dll"));
  ASSERT_EQ(Install(QUARN_VERSION, ""), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(PluginPath()));
  // The stand-in the earlier version installed is still known as the installer's own.
  EXPECT_EQ(EntryValue("StandInFile"), player + "Plugins\\qapi.dll");
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

// With the stand-in put in place, the finish page says so, and what to do when the modules come.
TEST_F(InstallerTest, TheFinishPageSaysWhenTheStandInWasPutInPlace) {
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /STANDIN");
  const HWND wizard = ToTheFolderPage(setup);
  ASSERT_NE(wizard, nullptr);
  InstallerWindows::Press(wizard, 1);  // Install
  ASSERT_NE(setup.WaitFor("Completed"), nullptr);
  InstallerWindows::Press(wizard, 1);  // Next
  HWND finish = setup.WaitFor("The stand-in device library is there too");
  ASSERT_NE(finish, nullptr);
  const std::string text = InstallerWindows::Texts(finish);
  EXPECT_NE(text.find("When your Quarn-Color modules come, copy the maker's qapi.dll from their "
                      "software into that folder, over the stand-in's."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("If it says that qapi.dll was not found"), std::string::npos) << text;
  InstallerWindows::Press(finish, 1);  // Finish
  EXPECT_EQ(setup.Wait(), 0);
  EXPECT_EQ(FileBytes(player + "Plugins\\qapi.dll"), FileBytes(BinDir() + "qapi.dll"));
  ASSERT_TRUE(Uninstall());
}

// The uninstaller, too, changes nothing while the player runs: silently, it ends with its exit
// code; the installation stays as it was.
TEST_F(InstallerTest, TheUninstallerRefusesWhileThePlayerRuns) {
  const auto before = Snapshot(player);
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 0);
  const auto installed = Snapshot(player);
  const std::string vis = player + "Plugins";
  {
    RunningPlayer running;
    // In place (_?=), so its own exit code comes back.
    EXPECT_EQ(RunWait("\"" + vis + "\\uninstall-quarnwick-vis.exe\" /S _?=" + vis), 3);
  }
  EXPECT_EQ(Snapshot(player), installed);
  EXPECT_TRUE(EntryExists());
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

// What the player's ini named before the plug-in was made its visualization comes back at the
// uninstall, after one install or two, and also when it named none.
TEST_F(InstallerTest, TheUninstallGivesThePlayerBackTheVisualizationItHad) {
  struct {
    const char* what;
    const char* ini;
    int installs;
  } cases[] = {
      {"another visualization, one install",
       "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\n", 1},
      {"another visualization, two installs",
       "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\n", 2},
      {"no visualization", "[Winamp]\r\nvolume=200\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string ini = player + "winamp.ini";
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << c.ini;
    const std::string name = IniValue(ini, "visplugin_name"), num = IniValue(ini, "visplugin_num");
    for (int i = 0; i < c.installs; ++i) ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
    EXPECT_EQ(IniValue(ini, "visplugin_name"), "vis_quarnwick.dll");
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(IniValue(ini, "visplugin_name"), name);
    EXPECT_EQ(IniValue(ini, "visplugin_num"), num);
  }
}

// On the folder page, a folder without the player is refused with a box that says so, and the
// page stays; cancelling then changes nothing.
TEST_F(InstallerTest, TheFolderPageRefusesAFolderWithoutThePlayer) {
  const std::string elsewhere = TempPath("not-the-player");
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  const auto before = Snapshot(player);
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /D=" + elsewhere);
  const HWND wizard = ToTheFolderPage(setup);
  ASSERT_NE(wizard, nullptr);
  InstallerWindows::Press(wizard, 1);  // Install
  HWND box = setup.WaitFor("does not hold the player (winamp.exe)");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(InstallerWindows::Texts(box).find(
                elsewhere + " does not hold the player (winamp.exe).\n\nChoose the player's "
                            "folder: the one that holds winamp.exe.\n"),
            std::string::npos)
      << InstallerWindows::Texts(box);
  InstallerWindows::Press(box, IDOK);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
  EXPECT_NE(InstallerWindows::Texts(wizard).find("Choose the player's folder"), std::string::npos);
  InstallerWindows::Press(wizard, IDCANCEL);
  EXPECT_EQ(setup.Wait(), 1);  // cancelled
  EXPECT_EQ(Snapshot(player), before);
  EXPECT_FALSE(EntryExists());
  RemoveDirectoryA(elsewhere.c_str());
}

}  // namespace
}  // namespace quarn
