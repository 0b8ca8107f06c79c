// What the installer tests look at and run under Wine: the installers and files the release
// ships, a folder's files with their bytes, the installer's uninstall entries, and processes
// run to their end.
#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarn {

extern const char kUninstallRoot[];
// The player's own uninstall entry, by which the installer finds it without /D=.
extern const char kPlayerKey[];

// The installer of this version, or of the earlier one the build makes for upgrade tests.
std::string Installer(const std::string& version);
// The plug-in and the stand-in as the installer ships them.
std::string ShippedPlugin();
std::string ShippedStandIn();

std::string FileBytes(const std::string& path);
// The SHA-256 of some bytes, in lower-case hex, through Windows' CryptoAPI; "" if it fails.
std::string Sha256Hex(const std::string& bytes);
bool FileExists(const std::string& path);
// The names of what a folder holds that match a pattern of FindFirstFile's ("C:\\Temp\\~nsu*"),
// "." and ".." left out.
std::set<std::string> NamesIn(const std::string& pattern);
// Every file below a folder (with its closing backslash), with its bytes; a folder is its name
// with a closing backslash and no bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// One of the installer's uninstall entries (QuarnwickVis, QuarnwickVis-2, ...), machine-wide or
// per user.
struct Entry {
  HKEY root;
  std::string key;  // below kUninstallRoot
  std::string Path() const;
  std::string Value(const char* name) const;  // empty when there is none
  DWORD Dword(const char* name) const;
  // Every value, as text, to see that an entry was left as it was.
  std::map<std::string, std::string> All() const;
};
// Every key below kUninstallRoot, ours or not, the machine's first.
std::vector<Entry> UninstallKeys();
// Every entry of the installer's, the machine's first.
std::vector<Entry> Entries();
// The entries whose plug-in is in this folder (no closing backslash).
std::vector<Entry> EntriesOf(const std::string& visFolder);
// A value of the first entry there is; empty when there is none.
std::string EntryValue(const char* name);
DWORD EntryDword(const char* name);
bool EntryIn(HKEY root);
bool EntryExists();
void DeleteEntries();

std::string IniValue(const std::string& ini, const char* name);

// Runs a command line to its end (two minutes at most): its exit code, -1 when it could not
// start.
int RunWait(const std::string& command);
// The same from the folder `from` ("" for this one), with what it writes to its standard output
// and error (or to the one of them named) in `said`.
enum class Streams { Both, Output, Errors };
int RunWait(const std::string& command, const std::string& from, std::string& said,
            Streams streams = Streams::Both);
// Removes a folder (no closing backslash) and all below it.
void RemoveTree(const std::string& folder);

// A window of the player's class, as the running player has: the installers wait for it to go.
class RunningPlayer {
 public:
  RunningPlayer();
  ~RunningPlayer();
  RunningPlayer(const RunningPlayer&) = delete;
  RunningPlayer& operator=(const RunningPlayer&) = delete;

 private:
  HWND window_;
};

}  // namespace quarn
