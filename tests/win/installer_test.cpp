// The installer as a user meets it, under Wine: a fake player folder (a stub winamp.exe, its
// winamp.ini, the player's uninstall entry pointing at it), silent installs with each choice,
// then the uninstaller. Each case compares the player's folder before the install and after
// the uninstall: what the installer put there is gone, and nothing else was touched.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host_process.h"
#include "installer_world.h"
#include "test_paths.h"

namespace quarn {
namespace {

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
  // Presses OK in a box and waits for it to go.
  static void Dismiss(HWND box) {
    Press(box, IDOK);
    for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
  }
  // Cancel on the wizard's page, Yes to the question that follows: the exit code, or -2 when
  // the question did not come.
  int CancelAndQuit(HWND wizard) {
    Press(wizard, IDCANCEL);
    HWND ask = WaitFor("Nothing has been changed yet. Do you want to quit the installer?");
    if (!ask) return -2;
    Press(ask, IDYES);
    return Wait();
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

// What another process's list view (the progress page's details) shows of each line: its
// text, and whether it can be read whole: it fits the column, the few pixels the view keeps at
// the sides left over, and the column fits the list or the list scrolls to its end. `wider`, if
// given, is set when a line is wider than the list itself, so that only its scroll bar shows it.
std::vector<ShownItem> ListItems(HWND list, bool* wider = nullptr) {
  ForeignMemory memory(list);
  std::vector<ShownItem> items;
  const int column = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  RECT client = {};
  GetClientRect(list, &client);
  // Past the list's width, its scroll bar must bring the column's end into view: scrolled as far
  // right as it goes, the first line ends inside the list.
  bool scrolls = false;
  if (column > client.right && (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) && memory.Ready()) {
    SendMessageA(list, LVM_SCROLL, static_cast<WPARAM>(column), 0);
    memory.Put(RECT{LVIR_BOUNDS, 0, 0, 0});
    SendMessageA(list, LVM_GETITEMRECT, 0, memory.Start());
    const RECT scrolled = memory.Get<RECT>();
    scrolls = scrolled.right <= client.right && scrolled.right - scrolled.left >= column;
    SendMessageA(list, LVM_SCROLL, static_cast<WPARAM>(-column), 0);
  }
  const bool reachable = column <= client.right || scrolls;
  for (int i = 0; memory.Ready() && i < count; ++i) {
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = memory.TextArea();
    item.cchTextMax = 1024;
    memory.Put(item);
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), memory.Start());
    const int width = static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(memory.TextArea())));
    if (wider && width > client.right) *wider = true;
    items.push_back({memory.Text(1024), width + 12 <= column && reachable});
  }
  return items;
}
// The texts of a dialog's controls that do not show whole at `dpi`: each static's text laid out
// as the static lays it out, in the font the page gives it (the dialog's, or the bold ones of its
// titles), against the static's size; each button's ideal size (BCM_GETIDEALSIZE) against its
// size. The fonts are made here from what the installer's pages use, since another process's
// font cannot be read (WM_GETFONT gives none across processes under Wine).
struct TextWalk {
  int dpi;
  const std::vector<std::string>* titles;
  std::vector<std::string> cut;
};
// A text that does not show whole, with the room it needs and the room it has.
std::string CutText(const std::string& text, LONG width, LONG height, const RECT& has) {
  return text + " (needs " + std::to_string(width) + "x" + std::to_string(height) + ", has " +
         std::to_string(has.right) + "x" + std::to_string(has.bottom) + ")";
}
BOOL CALLBACK AddCutText(HWND child, LPARAM p) {
  auto& w = *reinterpret_cast<TextWalk*>(p);
  if (!IsWindowVisible(child)) return TRUE;
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  wchar_t wide[4096] = L"";
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(child, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG,
                      2000, &ignored);
  if (!wide[0]) return TRUE;
  char text[8192] = "";
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  RECT client = {};
  GetClientRect(child, &client);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (std::string(cls) == "Static") {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) return TRUE;
    // The branding line at the foot (1028, and 1256 its shadow) says the product's name too.
    const int id = GetDlgCtrlID(child);
    const bool title = id != 1028 && id != 1256 &&
                       std::find(w.titles->begin(), w.titles->end(), text) != w.titles->end();
    const bool header = id == 1037;  // the header's title
    const int points = title ? 12 : 8;
    HFONT font =
        CreateFontA(-MulDiv(points, w.dpi, 72), 0, 0, 0, title || header ? FW_BOLD : FW_NORMAL,
                    FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT needed = {0, 0, client.right, 0};
    DrawTextW(dc, wide, -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | (style & SS_NOPREFIX ? DT_NOPREFIX : 0));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    if (needed.bottom > client.bottom || needed.right > client.right)
      w.cut.push_back(CutText(text, needed.right, needed.bottom, client));
  } else if (std::string(cls) == "Button" && (style & BS_TYPEMASK) != BS_GROUPBOX) {
    ForeignMemory memory(child);
    if (!memory.Ready()) return TRUE;
    memory.Put(SIZE{0, 0});
    SendMessageA(child, BCM_GETIDEALSIZE, 0, memory.Start());
    const SIZE ideal = memory.Get<SIZE>();
    if (ideal.cx > client.right || ideal.cy > client.bottom)
      w.cut.push_back(CutText(text, ideal.cx, ideal.cy, client));
  }
  return TRUE;
}
std::vector<std::string> TextsCut(HWND dialog, int dpi, const std::vector<std::string>& titles) {
  TextWalk walk{dpi, &titles, {}};
  EnumChildWindows(dialog, AddCutText, reinterpret_cast<LPARAM>(&walk));
  return walk.cut;
}

// Where the licence's own text begins, as its authors wrote it.
const char kLicenceStart[] = "MIT License";

// The name of a folder given with its closing backslash.
std::string FolderName(const std::string& folder) {
  const std::string path = folder.substr(0, folder.size() - 1);
  return path.substr(path.find_last_of('\\') + 1);
}

// A player's main window, as the installer looks for it.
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
    DeleteEntries();
    RemoveTree(player.substr(0, player.size() - 1));
  }
  int Install(const std::string& version, const std::string& options, bool giveFolder = true) {
    return giveFolder ? InstallInto(player, version, options)
                      : RunWait("\"" + Installer(version) + "\" /S " + options);
  }
  // Into the player in `folder` (with its closing backslash).
  static int InstallInto(const std::string& folder, const std::string& version,
                         const std::string& options) {
    return RunWait("\"" + Installer(version) + "\" /S " + options +
                   " /D=" + folder.substr(0, folder.size() - 1));
  }
  // The uninstaller runs a copy of itself and returns at once; its work is done when its entry
  // is gone.
  static bool Uninstall(const Entry& entry) {
    const std::string quiet = entry.Value("QuietUninstallString");
    if (quiet.empty() || RunWait(quiet) != 0) return false;
    for (int i = 0; i < 400 && !entry.Value("DisplayName").empty(); ++i) Sleep(50);
    Sleep(200);  // the copy ends once its last file is removed
    return entry.Value("DisplayName").empty();
  }
  // The one install there is.
  static bool Uninstall() {
    const std::vector<Entry> entries = Entries();
    return entries.size() == 1 && Uninstall(entries.front()) && !EntryExists();
  }
  // Through the welcome, the licence and the components, as they are, to the folder page: the
  // installer's window, or null when a page did not come.
  static HWND ToTheFolderPage(InstallerWindows& setup) {
    HWND wizard = setup.WaitFor(
        "The plug-in drives the modules through the maker's device library, qapi.dll.");
    const char* const next[] = {"Permission is hereby granted, free of charge",
                                "Position your mouse over a component to see its description.",
                                "Choose the folder that holds winamp.exe."};
    for (const char* page : next) {
      if (!wizard) return nullptr;
      InstallerWindows::Press(wizard, 1);  // Next, I Agree, Next
      if (!setup.WaitFor(page)) return nullptr;
    }
    return wizard;
  }
  // The progress page's details, once it says "Completed"; empty when it does not come. `cut`,
  // if given, gets the lines, ours and NSIS's own, that cannot be read whole; `wider` is set
  // when a line is wider than the list.
  static std::string DetailsWhenCompleted(InstallerWindows& run, HWND wizard,
                                          std::vector<std::string>* cut = nullptr,
                                          bool* wider = nullptr) {
    if (!run.WaitFor("Completed")) return "";
    Sleep(100);  // the column is fitted once the last line is in
    HWND details = FindWindowExA(FindWindowExA(wizard, nullptr, "#32770", nullptr), nullptr,
                                 "SysListView32", nullptr);
    std::string all;
    if (details) {
      for (const ShownItem& line : ListItems(details, wider)) {
        all += line.text + "\n";
        if (cut && !line.fits) cut->push_back(line.text);
      }
    }
    return all;
  }
  // The uninstaller in `visFolder` run in place with its pages, as a user answers them: its
  // details as they stay after the work, then its finish page closed. Empty if a page did not
  // come or it did not end with 0.
  static std::string UninstallWithPages(const std::string& visFolder,
                                        std::vector<std::string>* cut = nullptr,
                                        bool* wider = nullptr) {
    InstallerWindows remove("\"" + visFolder + "\\uninstall-quarnwick-vis.exe\" _?=" + visFolder);
    HWND confirm = remove.WaitFor("This removes the Quarnwick plug-in from " + visFolder +
                                  " and what its installer put beside it.");
    if (!confirm) return "";
    InstallerWindows::Press(confirm, 1);  // Uninstall
    const std::string details = DetailsWhenCompleted(remove, confirm, cut, wider);
    // The details stay until the user goes on.
    Sleep(300);
    if (details.empty() || !remove.WaitFor("Completed")) return "";
    InstallerWindows::Press(confirm, 1);  // Next
    HWND done = remove.WaitFor("The Quarnwick plug-in is removed.");
    if (!done) return "";
    InstallerWindows::Press(done, 1);  // Finish
    return remove.Wait() == 0 ? details : "";
  }
  std::string player;
};

TEST_F(InstallerTest, SilentInstallsPutWhatWasChosenAndTheUninstallerTakesItBack) {
  const std::string plugin = FileBytes(ShippedPlugin()), standin = FileBytes(ShippedStandIn());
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
    EXPECT_EQ(EntryValue("DisplayName"), "Quarnwick plug-in for " + FolderName(player) + " (" +
                                             player.substr(0, player.size() - 1) + ")");
    EXPECT_EQ(EntryValue("Comments"), "The plug-in is in " + vis.substr(0, vis.size() - 1) +
                                          ", for the Winamp in " +
                                          player.substr(0, player.size() - 1) + ".");
    EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
    EXPECT_EQ(EntryValue("Publisher"), "Quarnwick");
    EXPECT_EQ(EntryValue("UninstallString"),
              "\"" + vis + "uninstall-quarnwick-vis.exe\" /ENTRY=QuarnwickVis");
    EXPECT_EQ(EntryValue("QuietUninstallString"),
              "\"" + vis + "uninstall-quarnwick-vis.exe\" /ENTRY=QuarnwickVis /S");
    EXPECT_EQ(EntryValue("DisplayIcon"), "\"" + vis + "uninstall-quarnwick-vis.exe\",0");
    // In KB, what it put there: the plug-in, the uninstaller, and the stand-in and its settings
    // when they came.
    const size_t bytes =
        plugin.size() + FileBytes(vis + "uninstall-quarnwick-vis.exe").size() +
        (c.standinInstalled ? standin.size() + FileBytes(vis + "qapi-standin.txt").size() : 0);
    EXPECT_EQ(EntryDword("EstimatedSize"), (bytes + 1023) / 1024);
    // Add/Remove Programs offers only to remove it.
    EXPECT_EQ(EntryDword("NoModify"), 1u);
    EXPECT_EQ(EntryDword("NoRepair"), 1u);
    EXPECT_EQ(FileBytes(vis + "qapi.dll"), c.makersLibrary      ? makers
                                           : c.standinInstalled ? standin
                                                                : "");
    EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"),
              c.iniNamesPlugin ? "vis_quarnwick.dll" : "vis_other.dll");
    // The plug-in's one module is number 0; the one the player had comes back at the uninstall.
    EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_num"), c.iniNamesPlugin ? "0" : "1");
    // Every note the uninstall goes by is true of the files and the ini that it names.
    EXPECT_EQ(EntryValue("PlayerFolder"), player.substr(0, player.size() - 1));
    EXPECT_EQ(EntryValue("InstallLocation"), vis.substr(0, vis.size() - 1));
    EXPECT_EQ(EntryValue("PluginFile"), vis + "vis_quarnwick.dll");
    EXPECT_EQ(EntryValue("IniFile"), player + "winamp.ini");
    for (const std::string note : {"StandInFile", "StandInSettings"}) {
      SCOPED_TRACE(note);
      const std::string path = EntryValue(note.c_str());
      EXPECT_EQ(path, c.standinInstalled
                          ? vis + (note == "StandInFile" ? "qapi.dll" : "qapi-standin.txt")
                          : "");
      EXPECT_EQ(EntryValue((note + "Sha256").c_str()),
                path.empty() ? "" : Sha256Hex(FileBytes(path)));
    }
    EXPECT_EQ(EntryValue("WroteIni"), c.iniNamesPlugin ? "1" : "");
    EXPECT_EQ(EntryValue("PreviousVisPlugin"), c.iniNamesPlugin ? "vis_other.dll" : "");
    EXPECT_EQ(EntryValue("PreviousVisNum"), c.iniNamesPlugin ? "1" : "");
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
    RemoveTree(folder);
  }
  // Relative to the player's folder; that ini's VisDir is used.
  const std::string settings = player + "settings\\", vis = player + "MyVis\\";
  CreateDirectoryA(settings.c_str(), nullptr);
  CreateDirectoryA(vis.c_str(), nullptr);
  std::ofstream(player + "paths.ini", std::ios::binary) << "[Winamp]\r\ninidir=settings\r\n";
  std::ofstream(settings + "winamp.ini", std::ios::binary)
      << "[Winamp]\r\nVisDir=" << vis.substr(0, vis.size() - 1) << "\r\n";
  ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
  EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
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
  RemoveTree(player + "Plugins");
  std::ofstream(player + "Plugins") << "not a folder";
  const auto blocked = Snapshot(player);
  EXPECT_EQ(Install(QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 4);
  EXPECT_EQ(Snapshot(player), blocked);
  EXPECT_FALSE(EntryExists());
  {
    // With pages, a box says so and what to do, and the installer ends there.
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) +
                           "\" /D=" + player.substr(0, player.size() - 1));
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    InstallerWindows::Press(wizard, 1);  // Install
    HWND box = setup.WaitFor("The plug-in cannot be written into");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(InstallerWindows::Texts(box).find(
                  "The plug-in cannot be written into " + player +
                  "Plugins. Nothing was changed.\n\nRun the installer again as an administrator, "
                  "or make that folder writable.\n"),
              std::string::npos)
        << InstallerWindows::Texts(box);
    InstallerWindows::Dismiss(box);
    setup.Wait();
  }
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
    HWND box = again.WaitFor("The Quarnwick plug-in is not installed in " + player +
                             "Plugins: there is nothing to remove.");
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
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
  EXPECT_EQ(EntryValue("InstallLocation"), player + "Plugins");
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

// A player folder without Plugins (cleaned up, or a portable player): the install makes it and
// puts everything there, its entry names it, and the uninstall takes the folder back with the
// rest. Nothing lands at the root of the drive.
TEST_F(InstallerTest, APlayerWithoutPluginsGetsTheFolderMadeAndTheUninstallTakesItBack) {
  RemoveDirectoryA((player + "Plugins").c_str());
  const auto before = Snapshot(player);
  ASSERT_EQ(before.count("Plugins\\"), 0u);
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  const std::string vis = player + "Plugins\\";
  EXPECT_EQ(FileBytes(vis + "vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
  EXPECT_TRUE(FileExists(vis + "qapi.dll"));
  EXPECT_TRUE(FileExists(vis + "uninstall-quarnwick-vis.exe"));
  EXPECT_EQ(EntryValue("InstallLocation"), player + "Plugins");
  EXPECT_EQ(EntryValue("QuietUninstallString"),
            "\"" + vis + "uninstall-quarnwick-vis.exe\" /ENTRY=QuarnwickVis /S");
  for (const char* file : {"\\vis_quarnwick.dll", "\\qapi.dll", "\\qapi-standin.txt"})
    EXPECT_FALSE(FileExists(file)) << file;
  EXPECT_FALSE(FileExists(player + "uninstall-quarnwick-vis.exe"));
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
  // A Plugins folder that was there stays, even empty.
  CreateDirectoryA((player + "Plugins").c_str(), nullptr);
  const auto withPlugins = Snapshot(player);
  ASSERT_EQ(Install(QUARN_VERSION, ""), 0);
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), withPlugins);
}

// /D= in every form a user or a script writes it: each installs into exactly the folder it
// names, or installs nothing and ends with exit code 2, and never into the player the installer
// would find by itself (the one of the player's entry). Typed as cmd hands it over, too: a batch
// file's line, whose quotes reach the installer as typed.
TEST_F(InstallerTest, EveryFormOfTheFolderInstallsIntoItOrNowhere) {
  const std::string parent = TempPath("Players"), other = parent + "\\Winamp B";
  const std::string none = TempPath("No Player Here");
  const std::string forward = [&] {
    std::string f = other;
    for (char& c : f) c = c == '\\' ? '/' : c;
    return f;
  }();
  struct {
    const char* what;
    std::string options;  // after the installer's path
    bool installed;       // into `other`, else nowhere (exit 2)
    bool standIn;
    bool fromParent;  // run from `parent`, for a relative folder
  } cases[] = {
      {"unquoted, last", "/S /D=" + other, true, false, false},
      {"wholly quoted", "/S \"/D=" + other + "\"", true, false, false},
      {"quoted after =", "/S /D=\"" + other + "\"", true, false, false},
      {"a quote that does not close", "/S /D=\"" + other, false, false, false},
      {"wholly quoted, not closed", "/S \"/D=" + other, false, false, false},
      {"a closing backslash", "/S /D=" + other + "\\", true, false, false},
      {"a closing backslash, quoted", "/S \"/D=" + other + "\\\"", true, false, false},
      {"forward slashes", "/S /D=" + forward, true, false, false},
      {"relative to the current folder", "/S \"/D=Winamp B\"", true, false, true},
      {"a folder that does not exist", "/S /D=" + none, false, false, false},
      {"no folder after /D=", "/S /D=", false, false, false},
      {"an empty quoted folder", "/S \"/D=\"", false, false, false},
      {"/D= twice", "/S \"/D=" + other + "\" /D=" + other, false, false, false},
      {"options before it", "/STANDIN /S /D=" + other, true, true, false},
      {"options after it, quoted", "/S /D=\"" + other + "\" /STANDIN", true, true, false},
      {"options after it, wholly quoted", "/S \"/D=" + other + "\" /STANDIN", true, true, false},
      // Unquoted, /D= takes the rest of the line: no such folder.
      {"options after it, unquoted", "/S /D=" + other + " /STANDIN", false, false, false},
      {"an option spelt in small letters", "/s /standin /D=" + other, true, true, false},
  };
  const std::string setup = Installer(QUARN_VERSION);
  for (const bool byCmd : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byCmd ? ", typed in a batch file" : "") + ": " +
                   c.options);
      TearDown();
      SetUp();
      RemoveTree(parent);
      CreateDirectoryA(parent.c_str(), nullptr);
      CreateDirectoryA(other.c_str(), nullptr);
      CreateDirectoryA((other + "\\Plugins").c_str(), nullptr);
      std::ofstream(other + "\\winamp.exe") << "a stub of a player in a folder with a blank";
      const auto found = Snapshot(player), given = Snapshot(other + "\\");
      std::string said;
      int code = -1;
      if (byCmd) {
        const std::string batch = parent + "\\install.bat";
        std::ofstream(batch, std::ios::binary)
            << "@echo off\r\n\"" << setup << "\" " << c.options << "\r\nexit /b %errorlevel%\r\n";
        code = RunWait("cmd /c \"" + batch + "\"", parent, said);
        DeleteFileA(batch.c_str());
      } else {
        code = RunWait("\"" + setup + "\" " + c.options, c.fromParent ? parent : "", said);
      }
      EXPECT_TRUE(Snapshot(player) == found);  // never the player of the entry
      if (!c.installed) {
        EXPECT_EQ(code, 2) << said;
        EXPECT_TRUE(Entries().empty());
        EXPECT_TRUE(Snapshot(other + "\\") == given);
        // Silent, it says why on its standard error, for the script's log.
        EXPECT_NE(said.find(c.options.find(none) != std::string::npos ||
                                    c.options.find(other + " /") != std::string::npos
                                ? "does not hold Winamp (winamp.exe)"
                                : "/D="),
                  std::string::npos)
            << said;
        continue;
      }
      ASSERT_EQ(code, 0) << said;
      const std::vector<Entry> entries = Entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries.front().Value("PlayerFolder"), other);
      EXPECT_EQ(entries.front().Value("InstallLocation"), other + "\\Plugins");
      EXPECT_EQ(FileBytes(other + "\\Plugins\\vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
      EXPECT_EQ(FileExists(other + "\\Plugins\\qapi.dll"), c.standIn);
      ASSERT_TRUE(Uninstall());
      EXPECT_TRUE(Snapshot(other + "\\") == given);
    }
  }
  RemoveTree(parent);
}

// With its pages: a /D= folder, quoted after the =, is the one the folder page shows; one whose
// quote does not close is said in a box, and the folder page starts empty rather than with the
// player found elsewhere.
TEST_F(InstallerTest, TheFolderPageShowsTheGivenFolderOrNone) {
  const std::string other = TempPath("Winamp B");
  RemoveTree(other);
  CreateDirectoryA(other.c_str(), nullptr);
  std::ofstream(other + "\\winamp.exe") << "a stub of a player in a folder with a blank";
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "quoted after =" : "a quote that does not close");
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /D=\"" + other +
                           (closed ? "\"" : ""));
    if (!closed) {
      HWND box = setup.WaitFor("has a quote that does not close");
      ASSERT_NE(box, nullptr);
      EXPECT_NE(InstallerWindows::Texts(box).find("/D=\"" + other), std::string::npos)
          << InstallerWindows::Texts(box);
      // And what to do, where.
      EXPECT_NE(InstallerWindows::Texts(box).find(
                    "\nThe folder page starts empty: choose the folder that holds winamp.exe "
                    "there.\n"),
                std::string::npos)
          << InstallerWindows::Texts(box);
      InstallerWindows::Dismiss(box);
    }
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    HWND page = FindWindowExA(wizard, nullptr, "#32770", nullptr);
    HWND field = FindWindowExA(page, nullptr, "Edit", nullptr);
    ASSERT_NE(field, nullptr);
    wchar_t wide[MAX_PATH] = L"";
    SendMessageW(field, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(wide));
    char text[MAX_PATH * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    EXPECT_EQ(std::string(text), closed ? other : "");
    EXPECT_EQ(setup.CancelAndQuit(wizard), 1);
  }
  EXPECT_TRUE(Entries().empty());
  RemoveTree(other);
}

// The options the installer takes are the ones /? lists, and only those: each is taken, and any
// other word (the multi-user library's /AllUsers, NSIS's own /NCRC, a typing error) ends it with
// exit code 2 and nothing installed, its message (silent, on its standard error) naming the
// word. /? shows the list and ends with 0: silent, on its standard output, else in a box.
TEST_F(InstallerTest, TakesExactlyTheOptionsItListsAndNamesAnyOther) {
  const std::string setup = "\"" + Installer(QUARN_VERSION) + "\"";
  std::string list;
  ASSERT_EQ(RunWait(setup + " /S /?", "", list, Streams::Output), 0);
  EXPECT_NE(list.find("Usage: quarnwick-vis-" QUARN_VERSION "-setup.exe "), std::string::npos)
      << list;
  EXPECT_TRUE(Entries().empty());
  // The options of the usage line, each [/NAME] or [/NAME=...].
  std::vector<std::string> listed;
  const std::string usage = list.substr(0, list.find('\n'));
  for (size_t at = usage.find("[/"); at != std::string::npos; at = usage.find("[/", at + 1))
    listed.push_back(usage.substr(at + 1, usage.find_first_of("]=", at) - at - 1));
  EXPECT_EQ(listed,
            (std::vector<std::string>{"/S", "/STANDIN", "/DEFAULTVIS", "/CURRENTUSER", "/D"}));
  for (const std::string& option : listed) {
    if (option == "/D" || option == "/S") continue;  // every install below gives them
    SCOPED_TRACE(option);
    std::string said;
    EXPECT_EQ(
        RunWait(setup + " /S " + option + " /D=" + player.substr(0, player.size() - 1), "", said),
        0)
        << said;
    EXPECT_EQ(Entries().size(), 1u);
    ASSERT_TRUE(Uninstall());
  }
  const auto before = Snapshot(player);
  for (const std::string unknown : {"/AllUsers", "/NCRC", "/STANDINN", "-S", "STANDIN"}) {
    SCOPED_TRACE(unknown);
    std::string said;
    EXPECT_EQ(RunWait(setup + " /S " + unknown + " /D=" + player.substr(0, player.size() - 1), "",
                      said, Streams::Errors),
              2);
    EXPECT_NE(said.find("It does not know the option \"" + unknown + "\"."), std::string::npos)
        << said;
    EXPECT_NE(said.find("Usage: "), std::string::npos) << said;  // and what it does know
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(Snapshot(player) == before);
  }
  {
    InstallerWindows asked(setup + " /?");
    HWND box = asked.WaitFor("Usage: quarnwick-vis-" QUARN_VERSION "-setup.exe");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(asked.Dialogs().size(), 1u);  // no page
    InstallerWindows::Press(box, IDOK);
    EXPECT_EQ(asked.Wait(), 0);
  }
  {
    InstallerWindows wrong(setup + " /AllUsers");
    HWND box = wrong.WaitFor("It does not know the option \"/AllUsers\".");
    ASSERT_NE(box, nullptr);
    InstallerWindows::Press(box, IDOK);
    EXPECT_EQ(wrong.Wait(), 2);
  }
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(Snapshot(player) == before);
}

// An account that may not install for everyone, after an install for everyone: it cannot take
// that entry over (it may not remove it), so it changes nothing and ends with exit code 5. The
// tests run as an administrator; the installer's test hook makes the account a user's.
TEST_F(InstallerTest, AnInstallForEveryoneIsLeftToTheAdministrators) {
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  ASSERT_TRUE(EntryIn(HKEY_LOCAL_MACHINE));
  const auto installed = Snapshot(player);
  const std::vector<Entry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const std::string location = entries.front().Value("InstallLocation");
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", "User");
  const int code = Install(QUARN_VERSION, "/DEFAULTVIS");
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", nullptr);
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(EntryIn(HKEY_CURRENT_USER));
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries().front().Value("InstallLocation"), location);
  EXPECT_TRUE(Snapshot(player) == installed);
  // Of another player, the same account installs for itself alone.
  const std::string second = TempPath("user-player\\");
  RemoveTree(second.substr(0, second.size() - 1));
  CreateDirectoryA(second.c_str(), nullptr);
  std::ofstream(second + "winamp.exe") << "a stub of a player of the user's";
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", "User");
  EXPECT_EQ(InstallInto(second, QUARN_VERSION, ""), 0);
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", nullptr);
  EXPECT_TRUE(EntryIn(HKEY_CURRENT_USER));
  for (const Entry& e : Entries()) EXPECT_TRUE(Uninstall(e)) << e.key;
  RemoveTree(second.substr(0, second.size() - 1));
}

// With its pages, an account that may not change the player's install for everyone hears so
// before any page asks anything, not after Install over a progress page; a folder of such an
// install chosen on the folder page is said there, and the page stays for another.
TEST_F(InstallerTest, AnInstallForEveryoneIsSaidBeforeAnyPageAsks) {
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  ASSERT_TRUE(EntryIn(HKEY_LOCAL_MACHINE));
  const auto installed = Snapshot(player);
  const std::string second = TempPath("users-own-player");
  RemoveTree(second);
  CreateDirectoryA(second.c_str(), nullptr);
  std::ofstream(second + "\\winamp.exe") << "a stub of a player of the user's";
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", "User");
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");  // the player of the entry
    HWND box = setup.WaitFor("is installed for everyone, and only an administrator can change");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(setup.Dialogs().size(), 1u);  // the box alone: no page yet
    InstallerWindows::Press(box, IDOK);
    EXPECT_EQ(setup.Wait(), 5);
  }
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /D=" + second);
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    HWND field =
        FindWindowExA(FindWindowExA(wizard, nullptr, "#32770", nullptr), nullptr, "Edit", nullptr);
    ASSERT_NE(field, nullptr);
    const std::string everyones = player.substr(0, player.size() - 1);
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(everyones.c_str()));
    InstallerWindows::Press(wizard, 1);  // Install
    HWND box = setup.WaitFor(
        "Choose another Winamp's folder, or run the installer again as an administrator.");
    ASSERT_NE(box, nullptr);
    InstallerWindows::Dismiss(box);
    EXPECT_NE(InstallerWindows::Texts(wizard).find("Choose the folder that holds winamp.exe."),
              std::string::npos);
    EXPECT_EQ(setup.CancelAndQuit(wizard), 1);
  }
  SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", nullptr);
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(Snapshot(player) == installed);
  ASSERT_TRUE(Uninstall());
  RemoveTree(second);
}

// Before any page, the installer asks for the player to be closed; Retry asks again while it
// runs, Cancel ends the installer with nothing changed.
TEST_F(InstallerTest, ThePlayerCheckComesBeforeAnyPage) {
  const auto before = Snapshot(player);
  RunningPlayer running;
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
  HWND box = setup.WaitFor("Winamp is running. Close it, then choose Retry.");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(setup.Dialogs().size(), 1u);  // the box alone: no page yet
  InstallerWindows::Press(box, IDRETRY);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
  HWND again = setup.WaitFor("Winamp is running.");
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
  EXPECT_NE(welcome.find("This installs the Quarnwick visualization plug-in for Winamp."),
            std::string::npos)
      << welcome;
  EXPECT_NE(welcome.find("To try the plug-in without modules, tick \"Stand-in device library\" on "
                         "the Components page."),
            std::string::npos)
      << welcome;
  InstallerWindows::Press(wizard, 1);                                                 // Next
  ASSERT_NE(setup.WaitFor("Permission is hereby granted, free of charge"), nullptr);  // the licence
  // In the spelling of every other page, its header among them; the licence's own text is as
  // its authors wrote it.
  {
    std::string page = InstallerWindows::Texts(wizard);
    const size_t from = page.find(kLicenceStart), to = page.rfind("SOFTWARE.");
    ASSERT_LT(from, to) << page;
    page = page.substr(0, from) + page.substr(to + 9);
    EXPECT_NE(page.find("Licence\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("License"), std::string::npos) << page;
    EXPECT_EQ(page.find("license"), std::string::npos) << page;
  }
  InstallerWindows::Press(wizard, 1);  // I Agree
  ASSERT_NE(setup.WaitFor("Position your mouse over a component to see its description."), nullptr);
  // Each component's description, as the mouse over it shows it.
  const char* const descriptions[] = {
      "The plug-in itself, in Winamp's visualization folder.",
      "Simulated modules, to try the plug-in without Quarn-Color hardware. Put in place only "
      "where no qapi.dll is yet, or over the stand-in this installer put there, so the maker's "
      "library is never replaced.",
      "Makes Winamp start this visualization when visualization is started."};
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
  ASSERT_NE(setup.WaitFor("Choose the folder that holds winamp.exe."), nullptr);
  const std::string folderPage = InstallerWindows::Texts(wizard);
  EXPECT_NE(folderPage.find(player.substr(0, player.size() - 1)), std::string::npos);
  // The header, the text and the box all speak of Winamp's folder, not of an install folder,
  // and none of their sentences is said twice on the page.
  const char* const folderTexts[] = {
      "Winamp's folder\n", "Where Winamp is, so that the plug-in goes where Winamp finds it.\n",
      "Choose the folder that holds winamp.exe. The plug-in goes into its visualization folder: "
      "Plugins, or the VisDir that Winamp's winamp.ini names.\n",
      "Winamp is in this folder\n"};
  for (const std::string said : folderTexts) {
    EXPECT_NE(folderPage.find(said), std::string::npos) << said << "\n" << folderPage;
    for (size_t at = 0; at < said.size();) {
      const size_t end = std::min(said.find(". ", at), said.size() - 1);
      const std::string sentence = said.substr(at, end - at);
      size_t times = 0;
      for (size_t p = folderPage.find(sentence); p != std::string::npos;
           p = folderPage.find(sentence, p + 1))
        ++times;
      EXPECT_EQ(times, 1u) << sentence << "\n" << folderPage;
      at = end + 2;
    }
  }
  for (const char* unsaid : {"Choose the folder in which to install", "Destination Folder"}) {
    EXPECT_EQ(folderPage.find(unsaid), std::string::npos) << unsaid << "\n" << folderPage;
  }
  InstallerWindows::Press(wizard, 1);  // Install
  // The progress page stays, its details telling what was done for the user, and not the
  // installer's own check that the folder can be written. Every line can be read whole, the
  // one that names where the uninstaller went, longer than the list is wide, among them.
  std::vector<std::string> cut;
  bool wider = false;
  const std::string all = DetailsWhenCompleted(setup, wizard, &cut, &wider);
  EXPECT_EQ(cut, std::vector<std::string>{}) << all;
  EXPECT_TRUE(wider) << all;
  EXPECT_NE(all.find("Created uninstaller: " + player + "Plugins\\uninstall-quarnwick-vis.exe\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Extract: vis_quarnwick.dll"), std::string::npos) << all;
  EXPECT_EQ(all.find("quarnwick-setup.tmp"), std::string::npos) << all;
  InstallerWindows::Press(wizard, 1);  // Next
  HWND finish = setup.WaitFor("To use it, start Winamp, open Preferences, Plug-ins, Visualization");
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
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(ShippedPlugin()));

  // In place (_?=), so its pages belong to this process.
  const std::string vis = player + "Plugins";
  cut.clear();
  const std::string removed = UninstallWithPages(vis, &cut);
  EXPECT_EQ(cut, std::vector<std::string>{}) << removed;
  EXPECT_NE(removed.find("Delete file: " + vis + "\\vis_quarnwick.dll"), std::string::npos)
      << removed;
  EXPECT_FALSE(EntryExists());
  EXPECT_EQ(FileBytes(vis + "\\vis_quarnwick.dll"), "");
  DeleteFileA((vis + "\\uninstall-quarnwick-vis.exe").c_str());  // left by a run in place
}

// A player in a folder with a long name, as users' folders have: every line of the installer's
// details and of the uninstaller's, NSIS's own that name a file among them, can be read whole,
// scrolled to where the list is too narrow for it.
// The screen at another DPI for the programs started from now on, as Windows has it after the
// user changed the scale; back as it was afterwards.
class ScreenDpi {
 public:
  explicit ScreenDpi(DWORD dpi) {
    DWORD size = sizeof before_;
    had_ = RegGetValueA(HKEY_CURRENT_USER, kKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &before_,
                        &size) == ERROR_SUCCESS;
    RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }
  ~ScreenDpi() {
    if (had_) {
      RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &before_, sizeof before_);
    } else {
      RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels");
    }
  }
  ScreenDpi(const ScreenDpi&) = delete;
  ScreenDpi& operator=(const ScreenDpi&) = delete;

 private:
  static constexpr const char* kKey = "Control Panel\\Desktop";
  DWORD before_ = 0;
  bool had_ = false;
};

// At 144 DPI, as on many laptops' screens: the installer and the uninstaller are drawn at that
// size (they declare themselves DPI aware), and every text of every page shows whole, the
// details' lines among them.
TEST_F(InstallerTest, EveryPageReadsWholeAt144Dpi) {
  const std::vector<std::string> titles = {"Quarnwick Spectrum Analyzer " QUARN_VERSION,
                                           "The plug-in is installed", "The plug-in is removed"};
  std::vector<std::string> cut;
  const auto look = [&](HWND wizard, const std::string& page) {
    for (const std::string& text : TextsCut(wizard, 144, titles)) cut.push_back(page + ": " + text);
  };
  ScreenDpi dpi(144);
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /STANDIN");
    HWND wizard = setup.WaitFor(
        "The plug-in drives the modules through the maker's device library, qapi.dll.");
    ASSERT_NE(wizard, nullptr);
    RECT outer = {};
    GetWindowRect(wizard, &outer);
    ASSERT_GE(outer.right - outer.left, 700) << "the installer is not drawn at 144 DPI";
    look(wizard, "welcome");
    const struct {
      const char* shows;
      const char* page;
    } pages[] = {{"Permission is hereby granted, free of charge", "licence"},
                 {"Position your mouse over a component to see its description.", "components"},
                 {"Choose the folder that holds winamp.exe.", "folder"}};
    for (const auto& next : pages) {
      InstallerWindows::Press(wizard, 1);  // Next, I Agree, Next
      ASSERT_NE(setup.WaitFor(next.shows), nullptr) << next.page;
      look(wizard, next.page);
    }
    InstallerWindows::Press(wizard, 1);  // Install
    std::vector<std::string> lines;
    DetailsWhenCompleted(setup, wizard, &lines);
    for (const std::string& line : lines) cut.push_back("progress: " + line);
    look(wizard, "progress");
    InstallerWindows::Press(wizard, 1);  // Next
    HWND finish = setup.WaitFor("It is in " + player + "Plugins.");
    ASSERT_NE(finish, nullptr);
    look(finish, "finish");
    InstallerWindows::Press(finish, 1);  // Finish
    EXPECT_EQ(setup.Wait(), 0);
  }
  const std::string vis = player + "Plugins";
  {
    InstallerWindows remove("\"" + vis + "\\uninstall-quarnwick-vis.exe\" _?=" + vis);
    HWND confirm = remove.WaitFor("This removes the Quarnwick plug-in from " + vis);
    ASSERT_NE(confirm, nullptr);
    look(confirm, "uninstall");
    InstallerWindows::Press(confirm, 1);  // Uninstall
    std::vector<std::string> lines;
    DetailsWhenCompleted(remove, confirm, &lines);
    for (const std::string& line : lines) cut.push_back("uninstall progress: " + line);
    look(confirm, "uninstall progress");
    InstallerWindows::Press(confirm, 1);  // Next
    HWND done = remove.WaitFor("The Quarnwick plug-in is removed.");
    ASSERT_NE(done, nullptr);
    EXPECT_NE(InstallerWindows::Texts(done).find(
                  "The Quarnwick plug-in is removed. If its installer had made it Winamp's "
                  "visualization, Winamp's earlier choice is back.\n"),
              std::string::npos)
        << InstallerWindows::Texts(done);
    look(done, "uninstall finish");
    InstallerWindows::Press(done, 1);  // Finish
    EXPECT_EQ(remove.Wait(), 0);
  }
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_FALSE(EntryExists());
  DeleteFileA((vis + "\\uninstall-quarnwick-vis.exe").c_str());  // left by a run in place
}

TEST_F(InstallerTest, EveryDetailsLineCanBeReadWhole) {
  const std::string deep = TempPath("A player whose folder has a name as long as users give");
  RemoveTree(deep);
  CreateDirectoryA(deep.c_str(), nullptr);
  CreateDirectoryA((deep + "\\Plugins").c_str(), nullptr);
  std::ofstream(deep + "\\winamp.exe") << "a stub of a player";
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /STANDIN /D=" + deep);
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    InstallerWindows::Press(wizard, 1);  // Install
    std::vector<std::string> cut;
    bool wider = false;
    const std::string details = DetailsWhenCompleted(setup, wizard, &cut, &wider);
    EXPECT_NE(details.find("Created uninstaller: " + deep), std::string::npos) << details;
    EXPECT_TRUE(wider) << details;
    EXPECT_EQ(cut, std::vector<std::string>{}) << details;
    InstallerWindows::Press(wizard, 1);  // Next
    HWND finish = setup.WaitFor("The plug-in is installed");
    ASSERT_NE(finish, nullptr);
    InstallerWindows::Press(finish, 1);  // Finish
    EXPECT_EQ(setup.Wait(), 0);
  }
  std::vector<std::string> cut;
  bool wider = false;
  const std::string removed = UninstallWithPages(deep + "\\Plugins", &cut, &wider);
  EXPECT_NE(removed.find("Delete file: " + deep + "\\Plugins\\qapi-standin.txt"), std::string::npos)
      << removed;
  EXPECT_TRUE(wider) << removed;
  EXPECT_EQ(cut, std::vector<std::string>{}) << removed;
  RemoveTree(deep);
}

TEST_F(InstallerTest, AnUpgradeReplacesThePlugInAndKeepsOneEntry) {
  const auto before = Snapshot(player);
  ASSERT_EQ(Install("0.9.0", "/STANDIN"), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), "0.9.0");
  // An upgrade with the stand-in replaces the one the earlier version put there (its bytes
  // are other than this version's).
  EXPECT_EQ(FileBytes(player + "Plugins\\qapi.dll"), FileBytes(BinDir() + "qapi_partial.dll"));
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  EXPECT_EQ(FileBytes(player + "Plugins\\qapi.dll"), FileBytes(ShippedStandIn()));
  ASSERT_EQ(Install(QUARN_VERSION, ""), 0);
  EXPECT_EQ(EntryValue("DisplayVersion"), QUARN_VERSION);
  EXPECT_EQ(FileBytes(player + "Plugins\\vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
  // The stand-in the earlier version installed is still known as the installer's own.
  EXPECT_EQ(EntryValue("StandInFile"), player + "Plugins\\qapi.dll");
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Snapshot(player), before);
}

// With the stand-in put in place, the finish page says so, and what to do when the modules come.
// The finish page says whether the stand-in was put in place, and when it was not, why, and
// what to do to have it.
TEST_F(InstallerTest, TheFinishPageSaysWhenTheStandInWasPutInPlace) {
  const std::string makers = "the maker's own device library";
  for (const bool makersThere : {false, true}) {
    SCOPED_TRACE(makersThere ? "the maker's qapi.dll is there" : "no qapi.dll");
    TearDown();
    SetUp();
    if (makersThere) std::ofstream(player + "Plugins\\qapi.dll", std::ios::binary) << makers;
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /STANDIN");
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    InstallerWindows::Press(wizard, 1);  // Install
    ASSERT_NE(setup.WaitFor("Completed"), nullptr);
    InstallerWindows::Press(wizard, 1);  // Next
    HWND finish = setup.WaitFor(makersThere ? "Your own qapi.dll was found in that folder and kept"
                                            : "The stand-in device library is there too");
    ASSERT_NE(finish, nullptr);
    const std::string text = InstallerWindows::Texts(finish);
    EXPECT_NE(text.find(makersThere
                            ? "Your own qapi.dll was found in that folder and kept, and the "
                              "plug-in uses it, so the stand-in device library was not put in "
                              "place. To try the stand-in instead, move that qapi.dll elsewhere "
                              "and install again."
                            : "When your Quarn-Color modules come, copy the maker's qapi.dll from "
                              "their software into that folder, over the stand-in's."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("If it says that qapi.dll was not found"), std::string::npos) << text;
    // The user's library is named as found and kept, not as something that is wrong.
    EXPECT_EQ(text.find("is not the stand-in"), std::string::npos) << text;
    InstallerWindows::Press(finish, 1);  // Finish
    EXPECT_EQ(setup.Wait(), 0);
    EXPECT_EQ(FileBytes(player + "Plugins\\qapi.dll"),
              makersThere ? makers : FileBytes(ShippedStandIn()));
    ASSERT_TRUE(Uninstall());
  }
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
// The player's ini comes back byte for byte; one that the install made goes again.
TEST_F(InstallerTest, TheUninstallGivesThePlayerBackTheVisualizationItHad) {
  struct {
    const char* what;
    const char* ini;  // none: no winamp.ini
    int installs;
  } cases[] = {
      {"another visualization, one install",
       "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\n", 1},
      {"another visualization, two installs",
       "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\n", 2},
      {"no visualization", "[Winamp]\r\nvolume=200\r\n", 1},
      {"a visualization without its number", "[Winamp]\r\nvisplugin_name=vis_other.dll\r\n", 1},
      {"a number without its visualization", "[Winamp]\r\nvisplugin_num=3\r\nvolume=200\r\n", 1},
      {"no winamp.ini, one install", nullptr, 1},
      {"no winamp.ini, two installs", nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string ini = player + "winamp.ini";
    DeleteFileA(ini.c_str());
    if (c.ini) std::ofstream(ini, std::ios::binary) << c.ini;
    const auto before = Snapshot(player);
    for (int i = 0; i < c.installs; ++i) ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
    EXPECT_EQ(IniValue(ini, "visplugin_name"), "vis_quarnwick.dll");
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(FileExists(ini) ? FileBytes(ini) : std::string("(none)"),
              c.ini ? std::string(c.ini) : std::string("(none)"));
    EXPECT_TRUE(Snapshot(player) == before);
  }
  // An ini the install made, to which the player (or the user) has added a line since, is the
  // user's too: it stays, with that line and without ours.
  TearDown();
  SetUp();
  const std::string ini = player + "winamp.ini";
  DeleteFileA(ini.c_str());
  ASSERT_EQ(Install(QUARN_VERSION, "/DEFAULTVIS"), 0);
  std::ofstream(ini, std::ios::app | std::ios::binary) << "volume=120\r\n";
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(FileBytes(ini), "[Winamp]\r\nvolume=120\r\n");
}

// On the folder page, a folder without the player is refused with a box that says so, and the
// page stays; cancelling then changes nothing.
// Without the player's uninstall entry, the folder page proposes Winamp in the Program Files of
// 32-bit programs: on 64-bit Windows (a WoW64 prefix), "Program Files (x86)".
TEST_F(InstallerTest, WithoutThePlayersEntryTheProposalIsThe32BitProgramFiles) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kPlayerKey);
  char programFiles[MAX_PATH] = "";
  ASSERT_GT(GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH), 0u);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  // scripts/with-wine says which prefix this is: the test knows which it should see.
  char arch[16] = "";
  if (GetEnvironmentVariableA("WINEARCH", arch, sizeof arch) > 0) {
    EXPECT_EQ(wow64 != FALSE, std::string(arch) == "win64") << arch;
  }
  if (wow64) {
    EXPECT_NE(std::string(programFiles).find("(x86)"), std::string::npos) << programFiles;
  }
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
  const HWND wizard = ToTheFolderPage(setup);
  ASSERT_NE(wizard, nullptr);
  EXPECT_NE(InstallerWindows::Texts(wizard).find(std::string(programFiles) + "\\Winamp\n"),
            std::string::npos)
      << InstallerWindows::Texts(wizard);
  EXPECT_EQ(setup.CancelAndQuit(wizard), 1);
}

TEST_F(InstallerTest, TheFolderPageRefusesAFolderWithoutThePlayer) {
  const std::string elsewhere = TempPath("not-the-player");
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  const auto before = Snapshot(player);
  InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /D=" + elsewhere);
  const HWND wizard = ToTheFolderPage(setup);
  ASSERT_NE(wizard, nullptr);
  InstallerWindows::Press(wizard, 1);  // Install
  HWND box = setup.WaitFor("does not hold Winamp (winamp.exe)");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(InstallerWindows::Texts(box).find(elsewhere +
                                              " does not hold Winamp (winamp.exe).\n\nChoose the "
                                              "folder that holds winamp.exe.\n"),
            std::string::npos)
      << InstallerWindows::Texts(box);
  InstallerWindows::Dismiss(box);
  EXPECT_NE(InstallerWindows::Texts(wizard).find("Choose the folder that holds winamp.exe."),
            std::string::npos);
  EXPECT_EQ(setup.CancelAndQuit(wizard), 1);  // cancelled
  EXPECT_EQ(Snapshot(player), before);
  EXPECT_FALSE(EntryExists());
  RemoveDirectoryA(elsewhere.c_str());
}

// The maker's library copied over the stand-in, as the finish page says to do, or the stand-in's
// settings changed by the user: the next installs with the stand-in or without (an upgrade, a
// repair) and the uninstall leave them as they are; what is still the installer's own goes.
TEST_F(InstallerTest, WhatTheUserPutInPlaceOfTheStandInIsNeverReplacedNorRemoved) {
  const std::string vis = player + "Plugins\\";
  const std::string makers = "the maker's own qapi.dll";
  const std::string edited = "window off\r\nmodule QRN-A leds=3\r\n";
  struct {
    const char* what;
    bool makersLibrary, editedSettings;
  } cases[] = {
      {"the maker's library over the stand-in", true, false},
      {"the stand-in's settings changed", false, true},
      {"both", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const auto before = Snapshot(player);
    ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
    if (c.makersLibrary) std::ofstream(vis + "qapi.dll", std::ios::binary) << makers;
    if (c.editedSettings) std::ofstream(vis + "qapi-standin.txt", std::ios::binary) << edited;
    const std::string library = FileBytes(vis + "qapi.dll");
    const std::string settings = FileBytes(vis + "qapi-standin.txt");
    for (const char* again : {"/STANDIN", "/STANDIN /DEFAULTVIS", ""}) {
      ASSERT_EQ(Install(QUARN_VERSION, again), 0);
      EXPECT_EQ(FileBytes(vis + "qapi.dll"), library) << again;
      EXPECT_EQ(FileBytes(vis + "qapi-standin.txt"), settings) << again;
    }
    ASSERT_TRUE(Uninstall());
    auto expected = before;
    if (c.makersLibrary) expected["Plugins\\qapi.dll"] = makers;
    if (c.editedSettings) expected["Plugins\\qapi-standin.txt"] = edited;
    EXPECT_EQ(Snapshot(player), expected);
  }
}

// A noted file that cannot be read (another program holds it open without sharing reads, as a
// running program or a virus scanner does), where the entry has no digest of it (an entry of an
// earlier version, or one a user edited): it cannot be shown to be ours, so it is the user's. An
// install with the stand-in leaves it, and so does the uninstall.
TEST_F(InstallerTest, ANotedFileThatCannotBeReadIsNeverTakenForOurs) {
  const std::string vis = player + "Plugins\\";
  const std::string makers = "the maker's own qapi.dll";
  for (const std::string step : {"install", "uninstall"}) {
    SCOPED_TRACE(step);
    TearDown();
    SetUp();
    ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_FALSE(entries.front().Value("StandInFileSha256").empty());
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(entries.front().root, entries.front().Path().c_str(), 0, KEY_SET_VALUE, &key),
        ERROR_SUCCESS);
    RegDeleteValueA(key, "StandInFileSha256");
    RegCloseKey(key);
    ASSERT_TRUE(entries.front().Value("StandInFileSha256").empty());
    std::ofstream(vis + "qapi.dll", std::ios::binary | std::ios::trunc) << makers;
    // Held open: no other program may read it, though it may still be written or deleted.
    HANDLE held =
        CreateFileA((vis + "qapi.dll").c_str(), GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    if (step == "install") {
      EXPECT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
    } else {
      EXPECT_TRUE(Uninstall());
    }
    EXPECT_TRUE(FileExists(vis + "qapi.dll"));
    CloseHandle(held);
    EXPECT_EQ(FileBytes(vis + "qapi.dll"), makers);
    if (step == "install") {
      ASSERT_TRUE(Uninstall());
    }
    EXPECT_EQ(FileBytes(vis + "qapi.dll"), makers);  // the user's, after the last uninstall too
  }
}

// Two players, an install each, with entries for everyone or for this user: each player's own
// uninstaller takes back its install and leaves the other's plug-in and entry as they were.
TEST_F(InstallerTest, TwoPlayersEachUninstallerTakesBackOnlyItsOwnInstall) {
  const std::string second = TempPath("second-player\\");
  struct {
    const char* what;
    const char *first, *other;
  } cases[] = {
      {"for everyone, then for this user", "", "/CURRENTUSER"},
      {"both for everyone", "", ""},
      {"both for this user", "/CURRENTUSER", "/CURRENTUSER"},
  };
  for (const auto& c : cases) {
    for (const bool firstIsRemoved : {false, true}) {
      SCOPED_TRACE(std::string(c.what) +
                   (firstIsRemoved ? ", the first removed" : ", the second removed"));
      TearDown();
      SetUp();
      RemoveTree(second.substr(0, second.size() - 1));
      CreateDirectoryA(second.c_str(), nullptr);
      CreateDirectoryA((second + "Plugins").c_str(), nullptr);
      std::ofstream(second + "winamp.exe") << "a stub of the second player";
      std::ofstream(second + "winamp.ini", std::ios::binary) << "[Winamp]\r\n";
      const auto firstBefore = Snapshot(player), secondBefore = Snapshot(second);
      ASSERT_EQ(InstallInto(player, QUARN_VERSION, std::string(c.first) + " /STANDIN"), 0);
      ASSERT_EQ(InstallInto(second, QUARN_VERSION, std::string(c.other) + " /STANDIN /DEFAULTVIS"),
                0);
      ASSERT_EQ(Entries().size(), 2u);
      const std::vector<Entry> ofFirst = EntriesOf(player + "Plugins");
      const std::vector<Entry> ofSecond = EntriesOf(second + "Plugins");
      ASSERT_EQ(ofFirst.size(), 1u);
      ASSERT_EQ(ofSecond.size(), 1u);
      // The first name free in both parts of the registry, which the command alone names.
      EXPECT_EQ(ofFirst.front().key, "QuarnwickVis");
      EXPECT_EQ(ofSecond.front().key, "QuarnwickVis-2");
      // Add/Remove Programs cuts long names: the two differ within what it shows.
      EXPECT_EQ(ofSecond.front().Value("DisplayName"),
                "Quarnwick plug-in for " + FolderName(second) + " (" +
                    second.substr(0, second.size() - 1) + ")");
      EXPECT_NE(ofFirst.front().Value("DisplayName").substr(0, 40),
                ofSecond.front().Value("DisplayName").substr(0, 40));
      const std::string& removedFolder = firstIsRemoved ? player : second;
      const std::string& keptFolder = firstIsRemoved ? second : player;
      const Entry removed = firstIsRemoved ? ofFirst.front() : ofSecond.front();
      const Entry kept = firstIsRemoved ? ofSecond.front() : ofFirst.front();
      const auto keptFiles = Snapshot(keptFolder);
      const auto keptValues = kept.All();
      ASSERT_TRUE(Uninstall(removed));
      EXPECT_EQ(Snapshot(removedFolder), firstIsRemoved ? firstBefore : secondBefore);
      EXPECT_EQ(Snapshot(keptFolder), keptFiles);
      EXPECT_EQ(kept.All(), keptValues);
      ASSERT_TRUE(Uninstall(kept));
      EXPECT_EQ(Snapshot(keptFolder), firstIsRemoved ? secondBefore : firstBefore);
      EXPECT_FALSE(EntryExists());
    }
  }
  RemoveTree(second.substr(0, second.size() - 1));
}

// Two players whose winamp.ini name one VisDir, both with "Default visualization": one folder,
// one uninstaller, two entries, in one part of the registry or one in each. Each entry's
// uninstall gives its own player's ini back and leaves the other's install whole; the files go
// with the last of them, the stand-in too, whichever entry put it there.
TEST_F(InstallerTest, TwoPlayersOfOneVisDirEachUninstallGivesBackItsOwn) {
  for (const char* secondsPart : {"", "/CURRENTUSER"})
    for (const bool firstGoesFirst : {true, false}) {
      SCOPED_TRACE(
          std::string(*secondsPart ? "the second for this user, " : "both for everyone, ") +
          (firstGoesFirst ? "the first player's entry first" : "the second's first"));
      TearDown();
      SetUp();
      const std::string second = TempPath("shared-second\\"), shared = TempPath("shared-vis");
      for (const std::string& dir : {second.substr(0, second.size() - 1), shared}) RemoveTree(dir);
      CreateDirectoryA(second.c_str(), nullptr);
      CreateDirectoryA(shared.c_str(), nullptr);
      std::ofstream(second + "winamp.exe") << "a stub of the second player";
      const std::string ini1 = player + "winamp.ini", ini2 = second + "winamp.ini";
      std::ofstream(ini1, std::ios::binary | std::ios::trunc)
          << "[Winamp]\r\nvisplugin_name=vis_other.dll\r\nvisplugin_num=1\r\nVisDir=" << shared
          << "\r\n";
      std::ofstream(ini2, std::ios::binary) << "[Winamp]\r\nVisDir=" << shared << "\r\n";
      const std::string before1 = FileBytes(ini1), before2 = FileBytes(ini2);
      const auto sharedBefore = Snapshot(shared + "\\");
      ASSERT_EQ(InstallInto(player, QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 0);
      ASSERT_EQ(InstallInto(second, QUARN_VERSION, std::string(secondsPart) + " /DEFAULTVIS"), 0);
      const std::vector<Entry> ofFolder = EntriesOf(shared);
      ASSERT_EQ(ofFolder.size(), 2u);
      // One uninstaller for both: the command names the entry, whichever part it is in.
      EXPECT_NE(ofFolder[0].Value("QuietUninstallString"),
                ofFolder[1].Value("QuietUninstallString"));
      const bool firstIsZero = ofFolder[0].Value("PlayerFolder") + "\\" == player;
      const Entry& goes = ofFolder[firstIsZero == firstGoesFirst ? 0 : 1];
      const Entry& stays = ofFolder[firstIsZero == firstGoesFirst ? 1 : 0];
      ASSERT_TRUE(Uninstall(goes));
      EXPECT_EQ(FileBytes(firstGoesFirst ? ini1 : ini2), firstGoesFirst ? before1 : before2);
      EXPECT_EQ(IniValue(firstGoesFirst ? ini2 : ini1, "visplugin_name"), "vis_quarnwick.dll");
      ASSERT_EQ(EntriesOf(shared).size(), 1u);
      EXPECT_EQ(EntriesOf(shared).front().key, stays.key);
      for (const char* file : {"vis_quarnwick.dll", "uninstall-quarnwick-vis.exe", "qapi.dll"})
        EXPECT_TRUE(FileExists(shared + "\\" + file)) << file;
      ASSERT_TRUE(Uninstall(stays));
      EXPECT_EQ(FileBytes(ini1), before1);
      EXPECT_EQ(FileBytes(ini2), before2);
      EXPECT_TRUE(Entries().empty());
      EXPECT_TRUE(Snapshot(shared + "\\") == sharedBefore);
      for (const std::string& dir : {second.substr(0, second.size() - 1), shared}) RemoveTree(dir);
    }
}

// Two players of one VisDir, and the first one's VisDir then set to a folder of its own: its
// next install moves there, and the shared folder keeps the files that the second player's
// entry names, the stand-in too, which that entry's uninstall then takes back.
TEST_F(InstallerTest, AnInstallMovedOutOfASharedVisDirLeavesTheOtherPlayersFiles) {
  const std::string second = TempPath("shared-second\\"), shared = TempPath("shared-vis");
  const std::string own = player + "Vis";
  for (const std::string& dir : {second.substr(0, second.size() - 1), shared}) RemoveTree(dir);
  CreateDirectoryA(second.c_str(), nullptr);
  CreateDirectoryA(shared.c_str(), nullptr);
  CreateDirectoryA(own.c_str(), nullptr);
  std::ofstream(second + "winamp.exe") << "a stub of the second player";
  const std::string ini1 = player + "winamp.ini";
  std::ofstream(ini1, std::ios::binary | std::ios::trunc)
      << "[Winamp]\r\nVisDir=" << shared << "\r\n";
  std::ofstream(second + "winamp.ini", std::ios::binary)
      << "[Winamp]\r\nVisDir=" << shared << "\r\n";
  const auto sharedBefore = Snapshot(shared + "\\");
  ASSERT_EQ(InstallInto(player, QUARN_VERSION, "/STANDIN"), 0);
  ASSERT_EQ(InstallInto(second, QUARN_VERSION, ""), 0);
  ASSERT_EQ(EntriesOf(shared).size(), 2u);
  const auto installed = Snapshot(shared + "\\");
  std::ofstream(ini1, std::ios::binary | std::ios::trunc) << "[Winamp]\r\nVisDir=" << own << "\r\n";
  ASSERT_EQ(InstallInto(player, QUARN_VERSION, ""), 0);
  ASSERT_EQ(EntriesOf(own).size(), 1u);
  ASSERT_EQ(EntriesOf(shared).size(), 1u);
  EXPECT_EQ(EntriesOf(shared).front().Value("PlayerFolder") + "\\", second);
  EXPECT_TRUE(Snapshot(shared + "\\") == installed);
  EXPECT_TRUE(FileExists(own + "\\vis_quarnwick.dll"));
  // The moved install keeps no note of the shared folder's files: its uninstall leaves them.
  ASSERT_TRUE(Uninstall(EntriesOf(own).front()));
  EXPECT_TRUE(Snapshot(own + "\\").empty());
  EXPECT_TRUE(Snapshot(shared + "\\") == installed);
  ASSERT_TRUE(Uninstall(EntriesOf(shared).front()));
  EXPECT_TRUE(Snapshot(shared + "\\") == sharedBefore);  // the stand-in went with the last entry
  EXPECT_TRUE(Entries().empty());
  for (const std::string& dir : {second.substr(0, second.size() - 1), shared}) RemoveTree(dir);
}

// A Plugins folder that the first player's install made, which a second player's VisDir then
// names: whichever entry goes first, the folder goes with the last, once it is empty.
TEST_F(InstallerTest, AFolderTheInstallMadeGoesWithTheLastEntryThatUsesIt) {
  for (const bool madeItGoesFirst : {true, false}) {
    SCOPED_TRACE(madeItGoesFirst ? "the entry that made it first" : "the other first");
    TearDown();
    SetUp();
    const std::string second = TempPath("second-of-plugins\\");
    RemoveTree(second.substr(0, second.size() - 1));
    CreateDirectoryA(second.c_str(), nullptr);
    std::ofstream(second + "winamp.exe") << "a stub of the second player";
    RemoveDirectoryA((player + "Plugins").c_str());
    const auto before = Snapshot(player);
    ASSERT_EQ(InstallInto(player, QUARN_VERSION, ""), 0);
    const std::string plugins = player + "Plugins";
    std::ofstream(second + "winamp.ini", std::ios::binary)
        << "[Winamp]\r\nVisDir=" << plugins << "\r\n";
    ASSERT_EQ(InstallInto(second, QUARN_VERSION, ""), 0);
    ASSERT_EQ(EntriesOf(plugins).size(), 2u);
    const Entry made =
        EntriesOf(plugins)[EntriesOf(plugins)[0].Value("PlayerFolder") + "\\" == player ? 0 : 1];
    const Entry other = EntriesOf(plugins)[made.key == EntriesOf(plugins)[0].key ? 1 : 0];
    ASSERT_TRUE(Uninstall(madeItGoesFirst ? made : other));
    EXPECT_TRUE(FileExists(plugins + "\\vis_quarnwick.dll"));
    ASSERT_TRUE(Uninstall(madeItGoesFirst ? other : made));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Snapshot(player), before);  // no Plugins left
    RemoveTree(second.substr(0, second.size() - 1));
  }
}

// One player installed for everyone and again for this user alone, or the other way round: one
// entry, in the last install's place, still knows what the first put there, so the uninstall
// takes back the stand-in and gives the player its earlier visualization.
TEST_F(InstallerTest, OnePlayerInstalledForEveryoneAndForTheUserKeepsOneEntry) {
  for (const auto& [first, second] :
       {std::pair<std::string, std::string>{"", "/CURRENTUSER"}, {"/CURRENTUSER", ""}}) {
    SCOPED_TRACE("first '" + first + "', then '" + second + "'");
    TearDown();
    SetUp();
    const auto before = Snapshot(player);
    ASSERT_EQ(Install(QUARN_VERSION, first + " /STANDIN /DEFAULTVIS"), 0);
    ASSERT_EQ(Install(QUARN_VERSION, second), 0);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(EntryIn(HKEY_CURRENT_USER), second == "/CURRENTUSER");
    EXPECT_EQ(EntryValue("StandInFile"), player + "Plugins\\qapi.dll");
    ASSERT_TRUE(Uninstall());
    EXPECT_EQ(Snapshot(player), before);
  }
}

// Winamp's VisDir set between two installs: the second moves the install, so that its one entry
// describes every file of ours, and after the uninstall nothing of ours is left in any folder.
// A library that is not the stand-in the installer put there stays where it is.
TEST_F(InstallerTest, AVisDirSetBetweenInstallsMovesTheInstall) {
  const std::string makers = "the maker's own qapi.dll";
  struct {
    const char* what;
    const char* options;
    bool makersLibrary;
  } cases[] = {
      {"the plug-in alone", "", false},
      {"with the stand-in", "/STANDIN", false},
      {"the maker's library over the stand-in", "/STANDIN", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const auto before = Snapshot(player);
    ASSERT_EQ(Install(QUARN_VERSION, c.options), 0);
    if (c.makersLibrary) std::ofstream(player + "Plugins\\qapi.dll", std::ios::binary) << makers;
    const std::string vis = player + "Vis";
    CreateDirectoryA(vis.c_str(), nullptr);
    std::ofstream(player + "winamp.ini", std::ios::app | std::ios::binary)
        << "VisDir=" << vis << "\r\n";
    ASSERT_EQ(Install(QUARN_VERSION, c.options), 0);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(EntryValue("InstallLocation"), vis);
    EXPECT_EQ(FileBytes(vis + "\\vis_quarnwick.dll"), FileBytes(ShippedPlugin()));
    auto moved = before;
    moved["winamp.ini"] = FileBytes(player + "winamp.ini");
    if (c.makersLibrary) moved["Plugins\\qapi.dll"] = makers;
    moved["Vis\\"] = "";
    for (const auto& [name, bytes] : Snapshot(vis + "\\")) moved["Vis\\" + name] = bytes;
    EXPECT_EQ(Snapshot(player), moved);  // nothing of ours left in Plugins
    ASSERT_TRUE(Uninstall());
    moved.erase("Vis\\vis_quarnwick.dll");
    moved.erase("Vis\\uninstall-quarnwick-vis.exe");
    moved.erase("Vis\\qapi.dll");
    moved.erase("Vis\\qapi-standin.txt");
    EXPECT_EQ(Snapshot(player), moved);
  }
}

// What README gives a script: the uninstaller run in place (_?=FOLDER) returns its own exit code
// and leaves only itself, which the script then deletes. The entry's quiet form returns 0 at
// once, even while the player runs and nothing is removed.
TEST_F(InstallerTest, TheDocumentedUninstallCommandReturnsItsExitCode) {
  const auto before = Snapshot(player);
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN /DEFAULTVIS"), 0);
  const std::string vis = player + "Plugins";
  const std::string uninstaller = vis + "\\uninstall-quarnwick-vis.exe";
  const std::string documented = "\"" + uninstaller + "\" /S _?=" + vis;
  const auto installed = Snapshot(player);
  {
    RunningPlayer running;
    EXPECT_EQ(RunWait(documented), 3);
    EXPECT_EQ(Snapshot(player), installed);
    EXPECT_EQ(RunWait(EntryValue("QuietUninstallString")), 0);
    Sleep(2000);  // its copy's time to end, with nothing done
    EXPECT_EQ(Snapshot(player), installed);
  }
  EXPECT_EQ(RunWait(documented), 0);
  EXPECT_FALSE(EntryExists());
  auto left = before;
  left["Plugins\\uninstall-quarnwick-vis.exe"] =
      installed.at("Plugins\\uninstall-quarnwick-vis.exe");
  EXPECT_EQ(Snapshot(player), left);
  EXPECT_EQ(RunWait(documented), 2);  // nothing left to remove
  EXPECT_TRUE(DeleteFileA(uninstaller.c_str()));
  EXPECT_EQ(Snapshot(player), before);
}

// The quiet uninstall hands its work to a copy of itself in a folder of the temporary folder,
// which cannot remove itself while it runs: Windows is asked to remove it, the file and then its
// folder, at the next start. After a restart (wineboot -r), nothing of it is left.
TEST_F(InstallerTest, AQuietUninstallLeavesNothingInTheTemporaryFolderAfterARestart) {
  char temp[MAX_PATH] = "";
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const auto names = [&temp] { return NamesIn(std::string(temp) + "~nsu*"); };
  // What earlier uninstalls left for a restart goes first, so that this one's copy is seen.
  EXPECT_EQ(RunWait("wineboot.exe -r"), 0);
  const std::set<std::string> before = names();
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  ASSERT_TRUE(Uninstall());
  // The copy was there, and is still, until the restart.
  EXPECT_NE(names(), before);
  EXPECT_EQ(RunWait("wineboot.exe -r"), 0);
  EXPECT_EQ(names(), before);
}

// The uninstaller run by hand from the folder it is in, without /ENTRY= (as README allows): it
// finds its install by that folder, for everyone or for this user alone, also when the player's
// VisDir names the folder with a closing backslash.
TEST_F(InstallerTest, AnUninstallerRunByHandFindsItsInstallByItsFolder) {
  struct {
    const char* what;
    const char* options;
    bool visDirWithSlash;
  } cases[] = {
      {"for everyone", "", false},
      {"for this user", "/CURRENTUSER", false},
      {"for this user, VisDir with a closing backslash", "/CURRENTUSER", true},
      {"for everyone, VisDir with a closing backslash", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string vis = player + "Plugins";
    if (c.visDirWithSlash) {
      vis = player + "Vis";
      CreateDirectoryA(vis.c_str(), nullptr);
      std::ofstream(player + "winamp.ini", std::ios::app | std::ios::binary)
          << "VisDir=" << vis << "\\\r\n";
    }
    const auto before = Snapshot(player);
    ASSERT_EQ(Install(QUARN_VERSION, c.options), 0);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(EntryValue("InstallLocation"), vis);
    EXPECT_EQ(EntryIn(HKEY_CURRENT_USER), std::string(c.options) == "/CURRENTUSER");
    EXPECT_EQ(RunWait("\"" + vis + "\\uninstall-quarnwick-vis.exe\" /S _?=" + vis), 0);
    EXPECT_FALSE(EntryExists());
    EXPECT_TRUE(DeleteFileA((vis + "\\uninstall-quarnwick-vis.exe").c_str()));
    EXPECT_EQ(Snapshot(player), before);
  }
}

// Cancel (Escape among its ways) asks before it quits; No goes on where the user was.
TEST_F(InstallerTest, CancelAsksBeforeQuitting) {
  const auto before = Snapshot(player);
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
    HWND wizard = setup.WaitFor("This installs the Quarnwick visualization plug-in for Winamp.");
    ASSERT_NE(wizard, nullptr);
    for (const int answer : {IDNO, IDYES}) {
      InstallerWindows::Press(wizard, IDCANCEL);
      HWND ask = setup.WaitFor("Nothing has been changed yet. Do you want to quit the installer?");
      ASSERT_NE(ask, nullptr) << answer;
      InstallerWindows::Press(ask, answer);
      for (int i = 0; i < 100 && IsWindow(ask); ++i) Sleep(20);
      if (answer == IDNO) {
        Sleep(300);
        ASSERT_TRUE(IsWindow(wizard));
        EXPECT_NE(InstallerWindows::Texts(wizard).find("This installs the Quarnwick"),
                  std::string::npos);
      }
    }
    EXPECT_EQ(setup.Wait(), 1);
  }
  EXPECT_EQ(Snapshot(player), before);
  EXPECT_FALSE(EntryExists());

  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  const auto installed = Snapshot(player);
  // Over an earlier install, which stays as it is.
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\"");
    HWND wizard = setup.WaitFor("This installs the Quarnwick visualization plug-in for Winamp.");
    ASSERT_NE(wizard, nullptr);
    InstallerWindows::Press(wizard, IDCANCEL);
    HWND ask = setup.WaitFor("Do you want to quit the installer?");
    ASSERT_NE(ask, nullptr);
    EXPECT_NE(InstallerWindows::Texts(ask).find("Nothing has been changed yet."), std::string::npos)
        << InstallerWindows::Texts(ask);
    EXPECT_EQ(InstallerWindows::Texts(ask).find("installed"), std::string::npos)
        << InstallerWindows::Texts(ask);
    InstallerWindows::Press(ask, IDYES);
    EXPECT_EQ(setup.Wait(), 1);
  }
  EXPECT_EQ(Snapshot(player), installed);
  const std::string vis = player + "Plugins";
  {
    InstallerWindows remove("\"" + vis + "\\uninstall-quarnwick-vis.exe\" _?=" + vis);
    HWND confirm = remove.WaitFor("This removes the Quarnwick plug-in from " + vis);
    ASSERT_NE(confirm, nullptr);
    InstallerWindows::Press(confirm, IDCANCEL);
    HWND ask = remove.WaitFor("Nothing is removed yet. Do you want to quit the uninstaller?");
    ASSERT_NE(ask, nullptr);
    InstallerWindows::Press(ask, IDYES);
    EXPECT_EQ(remove.Wait(), 1);
  }
  EXPECT_EQ(Snapshot(player), installed);
  ASSERT_TRUE(Uninstall());
}

// With the pages, over the maker's library where the stand-in was and with "Default
// visualization" ticked: the details say what was kept and what changed in the player's ini,
// the finish page that the player now starts this visualization; the uninstaller's details,
// which stay until the user goes on, say what was removed and what was kept.
TEST_F(InstallerTest, TheDetailsSayWhatWasDoneAndWhatWasKept) {
  const std::string vis = player + "Plugins";
  const std::string makers = "the maker's own qapi.dll";
  ASSERT_EQ(Install(QUARN_VERSION, "/STANDIN"), 0);
  std::ofstream(vis + "\\qapi.dll", std::ios::binary) << makers;
  const std::string kept = "qapi.dll is not the stand-in this installer put there; it is kept.";
  {
    InstallerWindows setup("\"" + Installer(QUARN_VERSION) + "\" /STANDIN /DEFAULTVIS");
    const HWND wizard = ToTheFolderPage(setup);
    ASSERT_NE(wizard, nullptr);
    InstallerWindows::Press(wizard, 1);  // Install
    std::vector<std::string> cut;
    const std::string details = DetailsWhenCompleted(setup, wizard, &cut);
    EXPECT_EQ(cut, std::vector<std::string>{}) << details;
    EXPECT_NE(details.find("\n" + kept + "\n"), std::string::npos) << details;
    EXPECT_NE(details.find("Winamp's visualization is now this plug-in (before: vis_other.dll).\n"
                           "Its ini says visplugin_name=vis_quarnwick.dll, visplugin_num=0:\n"
                           "  " +
                           player + "winamp.ini\n"),
              std::string::npos)
        << details;
    InstallerWindows::Press(wizard, 1);  // Next
    HWND finish = setup.WaitFor("Winamp now starts it whenever you start visualization");
    ASSERT_NE(finish, nullptr);
    const std::string text = InstallerWindows::Texts(finish);
    EXPECT_EQ(text.find("To use it, start Winamp"), std::string::npos) << text;
    EXPECT_EQ(text.find("The stand-in device library is there too"), std::string::npos) << text;
    InstallerWindows::Press(finish, 1);  // Finish
    EXPECT_EQ(setup.Wait(), 0);
  }
  EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"), "vis_quarnwick.dll");
  const std::string removed = UninstallWithPages(vis);
  for (const std::string& line :
       {"Delete file: " + vis + "\\vis_quarnwick.dll", "Delete file: " + vis + "\\qapi-standin.txt",
        kept,
        "Winamp's visualization is vis_other.dll again, as before the install:\n  " + player +
            "winamp.ini"}) {
    EXPECT_NE(removed.find(line + "\n"), std::string::npos) << line << "\n" << removed;
  }
  EXPECT_EQ(FileBytes(vis + "\\qapi.dll"), makers);
  EXPECT_EQ(IniValue(player + "winamp.ini", "visplugin_name"), "vis_other.dll");
  DeleteFileA((vis + "\\uninstall-quarnwick-vis.exe").c_str());  // left by a run in place
}

}  // namespace
}  // namespace quarn
