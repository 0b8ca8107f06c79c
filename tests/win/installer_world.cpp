/*
 * Gives installer tests their view of the machine: which setup and plug-in files to use, what
 * folders hold, what the uninstall registry keys say, and how started commands end. Registry
 * helpers build on one another, from listing the keys under both roots, to keeping the installer's
 * own, to reading or deleting those. No listing is cached, so each call sees the registry as it is
 * then. The file locations follow an environment variable, also read anew each time. Failures
 * mostly come back as empty strings, zeros or negative codes rather than exceptions.
 */
#include "installer_world.h"

#include <fstream>
#include <iterator>

#include "test_paths.h"

namespace quarn {
namespace {

// What is installed: the build's installer and files, or, with QUARN_RELEASE naming the folder
// where scripts/package left the installer and the archive unpacked, the release's own.
std::string Release() {
  char folder[MAX_PATH] = "";
  const DWORD n = GetEnvironmentVariableA("QUARN_RELEASE", folder, MAX_PATH);
  // An unset variable gives 0, and a value too long for the buffer gives the size it would need,
  // which is at least MAX_PATH; both count as no release folder.
  return n > 0 && n < MAX_PATH ? std::string(folder) + "\\" : "";
}
void AddFiles(const std::string& folder, const std::string& prefix,
              std::map<std::string, std::string>& out) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = f.cFileName;
    if (name == "." || name == "..") continue;
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The folder gets an entry of its own, so an empty one still shows in a snapshot. A folder
      // "sub" holding "a.txt" yields the keys "sub\" and "sub\a.txt".
      out[prefix + name + "\\"] = "";
      AddFiles(folder + name + "\\", prefix + name + "\\", out);
    } else {
      out[prefix + name] = FileBytes(folder + name);
    }
  } while (FindNextFileA(h, &f));
  FindClose(h);
}

// A started process's exit code, two minutes at most; its handles closed.
int WaitForExit(PROCESS_INFORMATION& pi) {
  // Differs from the -1 that RunWait returns when nothing could be started. On a timeout the
  // process is not ended, only its handles are closed.
  DWORD code = static_cast<DWORD>(-2);  // still running after its time
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

}  // namespace

const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kPlayerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

std::string Installer(const std::string& version) {
  const std::string name =
      "quarnwick-vis-" + version + (version == QUARN_VERSION ? "" : "-test") + "-setup.exe";
  // Only the current version can come from the release folder; the "-test" installer of any other
  // version is looked for in BinDir() even when QUARN_RELEASE is set.
  return (version == QUARN_VERSION && !Release().empty() ? Release() : BinDir()) + name;
}
std::string ShippedPlugin() {
  return Release().empty() ? PluginPath()
                           : Release() + "quarnwick-vis-" QUARN_VERSION "\\vis_quarnwick.dll";
}
std::string ShippedStandIn() {
  return Release().empty() ? BinDir() + "qapi.dll"
                           : Release() + "quarnwick-vis-" QUARN_VERSION "\\stand-in\\qapi.dll";
}

// A file that can't be opened reads as "", the same as an empty one; FileExists tells the two
// apart.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Sha256Hex(const std::string& bytes) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  std::string hex;
  // CRYPT_VERIFYCONTEXT asks for a temporary context, so no stored key container is needed just to
  // hash.
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
        CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                      static_cast<DWORD>(bytes.size()), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      static const char kHex[] = "0123456789abcdef";
      for (DWORD i = 0; i < size; ++i) {
        // High half first, to keep the usual order: the byte 0x3c becomes "3c".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
      }
    }
    // Still 0 if the hash was never created. It has to go before the provider it belongs to is
    // released.
    if (hash) CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
  }
  return hex;
}

std::set<std::string> NamesIn(const std::string& pattern) {
  std::set<std::string> names;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern.c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = f.cFileName;
    if (name != "." && name != "..") names.insert(name);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return names;
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  AddFiles(folder, "", out);
  return out;
}

std::string Entry::Path() const { return std::string(kUninstallRoot) + "\\" + key; }
// Only REG_SZ values are read; one of another type, or too long for the buffer, gives "" just as a
// missing one does.
std::string Entry::Value(const char* name) const {
  char value[1024] = "";
  DWORD size = sizeof value;
  if (RegGetValueA(root, Path().c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "";
  return value;
}
// A missing value and a stored 0 both come back as 0; All() shows which it is.
DWORD Entry::Dword(const char* name) const {
  DWORD value = 0, size = sizeof value;
  RegGetValueA(root, Path().c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}
std::map<std::string, std::string> Entry::All() const {
  std::map<std::string, std::string> all;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, Path().c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return all;
  char name[256];
  BYTE data[2048];
  for (DWORD i = 0;; ++i) {
    // RegEnumValueA overwrites the sizes with the lengths it found, so they are set back to the
    // full buffers on each pass.
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
      break;
    // The raw bytes are kept with their explicit length, since they may hold zeros: a REG_DWORD of
    // 1 is the four bytes 01 00 00 00.
    all[name] = std::string(reinterpret_cast<char*>(data), dataSize);
  }
  RegCloseKey(k);
  return all;
}

std::vector<Entry> UninstallKeys() {
  std::vector<Entry> keys;
  // This order puts machine-wide entries first, and EntryValue and EntryDword depend on it when
  // they take the front one.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, kUninstallRoot, 0, KEY_READ, &k) != ERROR_SUCCESS) continue;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      keys.push_back({root, name});
    }
    RegCloseKey(k);
  }
  return keys;
}
std::vector<Entry> Entries() {
  std::vector<Entry> entries;
  for (const Entry& e : UninstallKeys()) {
    // The dash matters: "QuarnwickVis-2" is taken, while a longer name such as "QuarnwickVisual"
    // is not. rfind from position 0 tests the start of the name only.
    if (e.key == "QuarnwickVis" || e.key.rfind("QuarnwickVis-", 0) == 0) entries.push_back(e);
  }
  return entries;
}
std::vector<Entry> EntriesOf(const std::string& visFolder) {
  std::vector<Entry> found;
  for (const Entry& e : Entries()) {
    // An exact comparison, so letter case and a closing backslash count.
    if (e.Value("InstallLocation") == visFolder) found.push_back(e);
  }
  return found;
}
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
std::string EntryValue(const char* name) {
  const std::vector<Entry> entries = Entries();
  return entries.empty() ? "" : entries.front().Value(name);
}
DWORD EntryDword(const char* name) {
  const std::vector<Entry> entries = Entries();
  return entries.empty() ? 0 : entries.front().Dword(name);
}
bool EntryIn(HKEY root) {
  for (const Entry& e : Entries()) {
    if (e.root == root) return true;
  }
  return false;
}
bool EntryExists() { return !Entries().empty(); }
void DeleteEntries() {
  // Entries() has finished its enumeration and returned a list, so deleting keys here can't shift
  // the indexes it was walking.
  for (const Entry& e : Entries()) {
    RegDeleteKeyA(e.root, e.Path().c_str());
  }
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
  // CreateProcessA takes a writable buffer, hence the copy.
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  return WaitForExit(pi);
}

int RunWait(const std::string& command, const std::string& from, std::string& said,
            Streams streams) {
  said.clear();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return -1;
  // The pipe was made with both ends inheritable; the child needs only the writing one.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The stream not read goes nowhere.
  HANDLE nowhere =
      CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  // With Both, the two streams share one pipe, so `said` holds them mixed as they arrive.
  si.hStdOutput = streams == Streams::Errors ? nowhere : write;
  si.hStdError = streams == Streams::Output ? nowhere : write;
  PROCESS_INFORMATION pi = {};
  std::string line = command;
  const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      from.empty() ? nullptr : from.c_str(), &si, &pi);
  // This process's own writing end must be closed before reading, or the pipe would never report
  // its end and the loop below would wait forever.
  CloseHandle(write);
  CloseHandle(nowhere);
  if (!started) {
    CloseHandle(read);
    return -1;
  }
  // Read to its end: the pipe closes once the process and whatever it started have gone.
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(read, chunk, sizeof chunk, &n, nullptr) && n > 0) said.append(chunk, n);
  CloseHandle(read);
  return WaitForExit(pi);
}

// The exit code is dropped, so a folder that isn't there is no error to the caller. The quotes
// allow for spaces in the path.
void RemoveTree(const std::string& folder) { RunWait("cmd /c rmdir /s /q \"" + folder + "\""); }

RunningPlayer::RunningPlayer() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Winamp v1.x";
  // The class stays registered after the window goes. For a later RunningPlayer this call fails
  // harmlessly and the window is made from the class already there.
  RegisterClassA(&wc);
  window_ = CreateWindowA(wc.lpszClassName, "Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                          nullptr, wc.hInstance, nullptr);
}
// Windows lets only the thread that created a window destroy it, so the object must end on the
// thread that made it.
RunningPlayer::~RunningPlayer() { DestroyWindow(window_); }

}  // namespace quarn
