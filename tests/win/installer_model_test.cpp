// What users do with the installer, drawn at random from a seed: three players whose folders
// vary, and 4 to 8 steps of installs, uninstalls and the user's own changes. After every step
// the world is checked against a model of what the step must leave: the user's files and ini
// lines as the user left them, nothing of ours outside an entry's folder, every entry naming
// its real folder and uninstaller, and the exit codes README gives. After the last step every
// entry is uninstalled and the world must be as at the start, plus the user's changes.
//
// Every run replays the seeds that once found a fault (installer_model_seeds.txt), then draws
// fresh ones: QUARN_MODEL_SEQUENCES of them (default 80; the test command runs them in both
// prefixes, which together nearly always find an installer fault that only this model sees, put
// back by hand), from QUARN_MODEL_SEED on (default: a seed from the clock, so that each run
// walks paths the last did not). scripts/installer-model sets them. A failure prints its seed
// and steps, and the command that replays it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer_world.h"
#include "test_paths.h"

namespace quarn {
namespace {

const char kPluginName[] = "vis_quarnwick.dll";
const char kUninstallerName[] = "uninstall-quarnwick-vis.exe";
// What an install may put in its folder; a winamp.ini that "Default visualization" made is the
// other file of ours.
const char* const kOurNames[] = {kPluginName, kUninstallerName, "qapi.dll", "qapi-standin.txt"};
constexpr int kPlayers = 3;

unsigned EnvNumber(const char* name, unsigned fallback) {
  char value[32] = "";
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10))
                                   : fallback;
}

// A seed that found a fault, and what it found.
struct KeptSeed {
  unsigned seed;
  std::string found;
};
// installer_model_seeds.txt: a seed and what it found on each line; "#" starts a comment.
std::vector<KeptSeed> KeptSeeds() {
  std::vector<KeptSeed> seeds;
  std::ifstream in(QUARN_MODEL_SEEDS);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    KeptSeed kept{};
    if (!(fields >> kept.seed)) continue;
    std::getline(fields >> std::ws, kept.found);
    seeds.push_back(kept);
  }
  return seeds;
}

std::string NoSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
}
std::string ParentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
// Bytes as a problem line shows them, line ends and all.
std::string Shown(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out + "\"";
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An ini's lines (CR LF ended) without those that set `key`; `add`, when given, goes last.
std::string WithoutKey(const std::string& ini, const std::string& key,
                       const std::string& add = "") {
  std::string out;
  std::istringstream in(ini);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) != 0) out += line + "\n";
  }
  return out + add;
}
std::string WithoutVisLines(const std::string& ini) {
  return WithoutKey(WithoutKey(ini, "visplugin_name"), "visplugin_num");
}

// A player of the world, as drawn for one sequence.
struct Player {
  std::string folder;  // with its closing backslash
  std::string ini;     // its winamp.ini (beside it, or where paths.ini points)
  std::string ownVis;  // the VisDir a user would make for it alone
};

// What one player's install must be, as far as the steps so far say.
struct Install {
  bool on = false;
  std::string folder;  // the entry's InstallLocation
  HKEY root = HKEY_LOCAL_MACHINE;
  bool defaultVis = false;  // an install since the last uninstall made it the visualization
  bool madeIni = false;     // and made the ini, which was not there
};

enum class Kind { Install, SetVisDir, MakersLibrary, ChangeSettings, Uninstall };
// How /D= is written: last and unquoted; wholly quoted; quoted after the = with options after
// it; with forward slashes and a closing one; with a quote that does not close (nothing may be
// installed); or not at all.
enum class FolderForm { Last, Quoted, AfterEquals, Slashes, Unclosed, FromPlayersEntry };
enum class VisTarget { Own, Shared, Missing, Unset };

struct Step {
  Kind kind = Kind::Install;
  int player = 0;
  // Install
  bool standIn = false, defaultVis = false, currentUser = false, earlier = false, asUser = false;
  FolderForm form = FolderForm::Last;
  // Install and Uninstall: the player runs, and the step must change nothing.
  bool running = false;
  // Install: an option the installer does not take (nothing may be installed).
  bool unknownOption = false;
  // SetVisDir
  VisTarget target = VisTarget::Unset;
  // Uninstall: run in place with _?= (waited for), else the entry's quiet command.
  bool inPlace = false;

  std::string Describe() const {
    const std::string who = "player " + std::to_string(player);
    switch (kind) {
      case Kind::Install:
        return std::string("install into ") + who + (earlier ? ", the earlier version" : "") +
               (standIn ? " /STANDIN" : "") + (defaultVis ? " /DEFAULTVIS" : "") +
               (currentUser ? " /CURRENTUSER" : "") + (asUser ? ", as a user account" : "") +
               (form == FolderForm::Quoted             ? ", \"/D=\" quoted"
                : form == FolderForm::AfterEquals      ? ", /D=\"\" quoted after =, options after"
                : form == FolderForm::Slashes          ? ", /D= with forward slashes"
                : form == FolderForm::Unclosed         ? ", /D=\" whose quote does not close"
                : form == FolderForm::FromPlayersEntry ? ", no /D= (found from its entry)"
                                                       : "") +
               (unknownOption ? ", with /AllUsers, an option it does not take" : "") +
               (running ? ", while the player runs" : "");
      case Kind::SetVisDir:
        return who + "'s VisDir " +
               (target == VisTarget::Own       ? "set to a folder of its own"
                : target == VisTarget::Shared  ? "set to the shared folder"
                : target == VisTarget::Missing ? "set to a folder that does not exist"
                                               : "unset");
      case Kind::MakersLibrary:
        return "the maker's qapi.dll copied into " + who + "'s install";
      case Kind::ChangeSettings:
        return "qapi-standin.txt changed in " + who + "'s install";
      case Kind::Uninstall:
        return "uninstall " + who + "'s entry" +
               (inPlace ? ", in place with _?=" : ", with its QuietUninstallString") +
               (running ? ", while the player runs" : "");
    }
    return "";
  }
};

class InstallerModel : public testing::Test {
 protected:
  void TearDown() override {
    DeleteEntries();
    RegDeleteKeyA(HKEY_CURRENT_USER, kPlayerKey);
    RemoveTree(NoSlash(world_));
  }

  // Draws the world for one seed and makes it: the players' folders, inis and VisDirs.
  void MakeWorld(std::mt19937& random) {
    user_.clear();
    for (Install& install : installs_) install = Install();
    for (std::string& vis : visDir_) vis.clear();
    world_ = TempPath("model\\");
    RemoveTree(NoSlash(world_));
    CreateDirectoryA(world_.c_str(), nullptr);
    shared_ = world_ + "Shared Vis";
    missing_ = world_ + "Gone Vis";
    CreateDirectoryA(shared_.c_str(), nullptr);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    for (int p = 0; p < kPlayers; ++p) {
      Player& player = players_[p];
      player.folder = world_ + (chance(50) ? "Player " : "player") + std::to_string(p) + "\\";
      CreateDirectoryA(player.folder.c_str(), nullptr);
      WriteFile(player.folder + "winamp.exe", "a stub of player " + std::to_string(p));
      // Half without Plugins and three in eight without an ini: the paths where an install
      // makes a folder or an ini, which its uninstall must take back, are the commonest.
      if (chance(50)) CreateDirectoryA((player.folder + "Plugins").c_str(), nullptr);
      player.ini = player.folder + "winamp.ini";
      if (chance(25)) {
        WriteFile(player.folder + "paths.ini", "[Winamp]\r\ninidir=Settings\r\n");
        CreateDirectoryA((player.folder + "Settings").c_str(), nullptr);
        player.ini = player.folder + "Settings\\winamp.ini";
      }
      player.ownVis = player.folder + "Vis";
      const char* const vis[] = {"", "visplugin_name=vis_other.dll\r\nvisplugin_num=2\r\n",
                                 "visplugin_name=vis_other.dll\r\n", "visplugin_num=3\r\n"};
      const int kind = static_cast<int>(random() % 8);  // 5 to 7: no ini at all
      if (kind < 5) {
        std::string ini = "[Winamp]\r\n";
        if (kind > 0) ini += "skin=Dark Bento\r\n" + std::string(vis[kind - 1]) + "volume=200\r\n";
        WriteFile(player.ini, ini);
      }
      const int visDir = static_cast<int>(random() % 10);
      if (visDir < 2) SetVisDir(p, VisTarget::Own);
      if (visDir >= 2 && visDir < 4) SetVisDir(p, VisTarget::Shared);
      if (visDir == 4) SetVisDir(p, VisTarget::Missing);
      if (chance(15)) {
        const std::string folder = VisFolderNow(p);
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteFile(folder + "\\qapi.dll", "the maker's qapi.dll, there before");
      }
    }
    const std::string uninst = "\"" + players_[0].folder + "UninstWA.exe\"";
    RegSetKeyValueA(HKEY_CURRENT_USER, kPlayerKey, "UninstallString", REG_SZ, uninst.c_str(),
                    static_cast<DWORD>(uninst.size() + 1));
    for (const auto& [name, bytes] : Snapshot(world_)) user_[world_ + name] = bytes;
    uninstallKeysAtStart_ = AllUninstallKeys();
    temporaryAtStart_ = TemporaryNames();
  }

  // What the temporary folder holds, by name.
  static std::set<std::string> TemporaryNames() {
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    return NamesIn(std::string(temp) + "*");
  }

  // The user's edit of a player's ini, made alike to the file and to the model's copy, so that
  // once our lines are gone the two must match byte for byte.
  void SetVisDir(int p, VisTarget target) {
    const Player& player = players_[p];
    std::string folder;
    if (target == VisTarget::Own) {
      folder = player.ownVis;
      if (CreateDirectoryA(folder.c_str(), nullptr)) user_[folder + "\\"] = "";
    }
    if (target == VisTarget::Shared) folder = shared_;
    if (target == VisTarget::Missing) folder = missing_;
    const std::string line = folder.empty() ? "" : "VisDir=" + folder + "\r\n";
    const bool exists = FileExists(player.ini);
    if (exists || !line.empty())
      WriteFile(player.ini,
                WithoutKey(exists ? FileBytes(player.ini) : "[Winamp]\r\n", "VisDir", line));
    const auto mine = user_.find(player.ini);
    if (mine != user_.end() || !line.empty())
      user_[player.ini] =
          WithoutKey(mine != user_.end() ? mine->second : "[Winamp]\r\n", "VisDir", line);
    // An ini the install made that the user's edit leaves with nothing of the user's in it is
    // the install's again, which its uninstall removes.
    if (installs_[p].madeIni && user_.count(player.ini) && user_[player.ini] == "[Winamp]\r\n")
      user_.erase(player.ini);
    visDir_[p] = folder;
  }

  // Where an install of player `p` must go now: its VisDir when set and there, else Plugins.
  std::string VisFolderNow(int p) const {
    const std::string& vis = visDir_[p];
    if (!vis.empty() && FileExists(vis + "\\")) return vis;
    return players_[p].folder + "Plugins";
  }

  // Every uninstall entry there is, ours or another program's, by its root and key.
  static std::set<std::string> AllUninstallKeys() {
    std::set<std::string> keys;
    for (const Entry& e : UninstallKeys())
      keys.insert((e.root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + e.key);
    return keys;
  }

  // The entry of player `p`'s install; null when there is none.
  static const Entry* EntryOf(const std::vector<Entry>& entries, const Player& player) {
    for (const Entry& e : entries) {
      if (e.Value("PlayerFolder") == NoSlash(player.folder)) return &e;
    }
    return nullptr;
  }

  // A step drawn from what the world allows now.
  Step Draw(std::mt19937& random) const {
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<int> installed, withStandIn, withSettings;
    for (int p = 0; p < kPlayers; ++p) {
      if (!installs_[p].on) continue;
      installed.push_back(p);
      if (FileExists(installs_[p].folder + "\\qapi.dll")) withStandIn.push_back(p);
      if (FileExists(installs_[p].folder + "\\qapi-standin.txt")) withSettings.push_back(p);
    }
    auto pick = [&](const std::vector<int>& from) { return from[random() % from.size()]; };
    Step step;
    step.player = static_cast<int>(random() % kPlayers);
    const int roll = static_cast<int>(random() % 12);
    if (roll < 3 && !installed.empty()) {
      step.kind = Kind::Uninstall;
      step.player = pick(installed);
      step.inPlace = chance(50);
      step.running = step.inPlace && chance(15);
    } else if (roll < 5) {
      step.kind = Kind::SetVisDir;
      step.target = static_cast<VisTarget>(random() % 4);
    } else if (roll == 5 && !withStandIn.empty()) {
      step.kind = Kind::MakersLibrary;
      step.player = pick(withStandIn);
    } else if (roll == 6 && !withSettings.empty()) {
      step.kind = Kind::ChangeSettings;
      step.player = pick(withSettings);
    } else {
      step.kind = Kind::Install;
      step.standIn = chance(60);
      step.defaultVis = chance(50);
      step.currentUser = chance(30);
      step.asUser = !step.currentUser && chance(15);
      step.earlier = chance(20);
      step.running = chance(8);
      const int form = static_cast<int>(random() % 20);
      step.form = form < 4    ? FolderForm::Quoted
                  : form < 7  ? FolderForm::AfterEquals
                  : form < 9  ? FolderForm::Slashes
                  : form == 9 ? FolderForm::Unclosed
                              : FolderForm::Last;
      step.unknownOption = chance(5);
      if (form >= 18) {
        step.form = FolderForm::FromPlayersEntry;
        step.player = 0;
      }
    }
    return step;
  }

  // Runs a step and updates the model; what went against README's exit codes, if anything.
  std::string Run(const Step& step) {
    const Player& player = players_[step.player];
    Install& install = installs_[step.player];
    switch (step.kind) {
      case Kind::SetVisDir:
        SetVisDir(step.player, step.target);
        return "";
      case Kind::MakersLibrary: {
        const std::string file = install.folder + "\\qapi.dll";
        user_[file] = "the maker's qapi.dll, copied over the stand-in";
        WriteFile(file, user_[file]);
        return "";
      }
      case Kind::ChangeSettings: {
        const std::string file = install.folder + "\\qapi-standin.txt";
        user_[file] = FileBytes(file) + "module QRN-USER leds=4\r\n";
        WriteFile(file, user_[file]);
        return "";
      }
      case Kind::Install:
        return RunInstall(step, player, install);
      case Kind::Uninstall:
        return RunUninstall(step, player, install);
    }
    return "";
  }

  std::string RunInstall(const Step& step, const Player& player, Install& install) {
    const std::string folder = NoSlash(player.folder);
    std::string options = std::string(step.standIn ? " /STANDIN" : "") +
                          (step.defaultVis ? " /DEFAULTVIS" : "") +
                          (step.currentUser ? " /CURRENTUSER" : "");
    std::string slashes = player.folder;
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    if (step.form == FolderForm::Quoted) options = " \"/D=" + folder + "\"" + options;
    if (step.form == FolderForm::AfterEquals) options = " /D=\"" + folder + "\"" + options;
    if (step.form == FolderForm::Slashes) options += " /D=" + slashes;
    if (step.form == FolderForm::Unclosed) options += " /D=\"" + folder;
    if (step.form == FolderForm::Last) options += " /D=" + folder;
    if (step.unknownOption) options = " /AllUsers" + options;
    // A wrong command line is refused before anything else is looked at.
    const bool wrongLine = step.unknownOption || step.form == FolderForm::Unclosed;
    const bool refused = step.asUser && install.on && install.root == HKEY_LOCAL_MACHINE;
    const int expected = wrongLine ? 2 : step.running ? 3 : refused ? 5 : 0;
    if (step.asUser) SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", "User");
    const bool iniThere = FileExists(player.ini);
    int code = 0;
    {
      std::unique_ptr<RunningPlayer> running(step.running ? new RunningPlayer : nullptr);
      code = RunWait("\"" + Installer(step.earlier ? "0.9.0" : QUARN_VERSION) + "\" /S" + options);
    }
    SetEnvironmentVariableA("QUARN_INSTALLER_ACCOUNT_TYPE", nullptr);
    if (code == 0) {
      install.on = true;
      install.folder = VisFolderNow(step.player);
      install.root = step.currentUser || step.asUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
      install.defaultVis = install.defaultVis || step.defaultVis;
      install.madeIni = install.madeIni || (step.defaultVis && !iniThere);
    }
    return code == expected ? ""
                            : "the install ended with " + std::to_string(code) + ", not " +
                                  std::to_string(expected);
  }

  std::string RunUninstall(const Step& step, const Player& player, Install& install) {
    const std::vector<Entry> entries = Entries();
    const Entry* entry = EntryOf(entries, player);
    if (!entry) return "the player's entry is gone before its uninstall";
    const std::string quiet = entry->Value("QuietUninstallString");
    const std::string folder = entry->Value("InstallLocation");
    int code = 0, expected = 0;
    if (step.inPlace) {
      // As README gives it to a script: waited for; after a 0 the uninstaller deleted unless
      // the folder still holds another player's plug-in, then the folder if the install made
      // it (the player had no Plugins), which goes only when empty.
      std::unique_ptr<RunningPlayer> running(step.running ? new RunningPlayer : nullptr);
      expected = step.running ? 3 : 0;
      code = RunWait(quiet + " _?=" + folder);
      if (code == 0 && !FileExists(folder + "\\" + kPluginName)) {
        DeleteFileA((folder + "\\" + kUninstallerName).c_str());
        if (!user_.count(folder + "\\")) RemoveDirectoryA(folder.c_str());
      }
    } else {
      // It hands the work to a copy of itself; the work is done when the entry is gone.
      code = RunWait(quiet);
      for (int i = 0; i < 400 && !entry->Value("DisplayName").empty(); ++i) Sleep(50);
      Sleep(300);  // the copy ends once its last file is removed
    }
    if (code == 0 && !step.running) install = Install();
    return code == expected ? ""
                            : "the uninstall ended with " + std::to_string(code) + ", not " +
                                  std::to_string(expected);
  }

  bool IsPlayersIni(const std::string& path) const {
    for (const Player& player : players_) {
      if (player.ini == path) return true;
    }
    return false;
  }

  // Everything the model says must hold now; a line for each thing that does not.
  std::vector<std::string> Check() const {
    std::vector<std::string> problems;
    std::map<std::string, std::string> now;
    for (const auto& [name, bytes] : Snapshot(world_)) now[world_ + name] = bytes;
    const std::vector<Entry> entries = Entries();
    std::set<std::string> entryFolders;
    for (const Entry& e : entries) entryFolders.insert(e.Value("InstallLocation"));

    // The user's files and folders, as the user left them.
    for (const auto& [path, bytes] : user_) {
      if (IsPlayersIni(path)) continue;
      const auto found = now.find(path);
      if (found == now.end())
        problems.push_back("the user's " + path + " is gone");
      else if (found->second != bytes)
        problems.push_back("the user's " + path + " has changed");
    }
    // Each player's ini: the user's lines, and ours only while an install made it the
    // visualization.
    for (int p = 0; p < kPlayers; ++p) {
      const Player& player = players_[p];
      const auto mine = user_.find(player.ini);
      const auto found = now.find(player.ini);
      if (installs_[p].on && installs_[p].defaultVis) {
        if (found == now.end()) {
          problems.push_back(player.ini + " is gone while the install made it name the plug-in");
          continue;
        }
        if (WithoutVisLines(found->second) !=
            WithoutVisLines(mine != user_.end() ? mine->second : "[Winamp]\r\n"))
          problems.push_back(player.ini + " lost or changed a line of the user's");
        if (IniValue(player.ini, "visplugin_name") != kPluginName)
          problems.push_back(player.ini + " does not name the plug-in");
      } else if (mine == user_.end() && found != now.end()) {
        problems.push_back(player.ini + " was made and left behind");
      } else if (mine != user_.end() && (found == now.end() || found->second != mine->second)) {
        problems.push_back(player.ini + " is not as the user left it, " + Shown(mine->second) +
                           ", but " + (found == now.end() ? "gone" : Shown(found->second)));
      }
    }
    // What is not the user's is ours, in an entry's folder.
    for (const auto& [path, bytes] : now) {
      if (user_.count(path) || IsPlayersIni(path)) continue;
      if (path.back() == '\\') {
        const std::string folder = NoSlash(path);
        bool holdsUsers = false;
        for (const auto& [mine, unused] : user_) holdsUsers |= mine.rfind(path, 0) == 0;
        if (!entryFolders.count(folder) && !holdsUsers)
          problems.push_back("the folder " + folder + " is left with no entry");
        continue;
      }
      bool ours = false;
      for (const char* name : kOurNames) ours |= NameOf(path) == name;
      if (!ours)
        problems.push_back("a file that is neither the user's nor ours: " + path);
      else if (!entryFolders.count(ParentOf(path)))
        problems.push_back(path + " is left where no entry is");
    }
    // Nothing of ours outside the players' folders.
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, cwd);
    for (const std::string& outside :
         {std::string("C:\\"), std::string(cwd) + "\\", ParentOf(NoSlash(world_)) + "\\"}) {
      for (const char* name : {kPluginName, kUninstallerName, "qapi-standin.txt"}) {
        if (FileExists(outside + name)) problems.push_back(outside + name + " was written");
      }
    }
    // One entry for each install, naming its real folder and uninstaller.
    std::set<int> seen;
    for (const Entry& e : entries) {
      int p = 0;
      while (p < kPlayers && NoSlash(players_[p].folder) != e.Value("PlayerFolder")) ++p;
      if (p == kPlayers || !installs_[p].on || !seen.insert(p).second) {
        problems.push_back("the entry " + e.key +
                           " is not of an install: " + e.Value("PlayerFolder"));
        continue;
      }
      const Install& install = installs_[p];
      const std::string folder = e.Value("InstallLocation");
      if (folder != install.folder)
        problems.push_back(e.key + " names " + folder + ", not " + install.folder);
      if (e.root != install.root)
        problems.push_back(e.key + " is not in the last install's part of the registry");
      for (const char* name : {kPluginName, kUninstallerName}) {
        if (!FileExists(folder + "\\" + name))
          problems.push_back(e.key + ": " + folder + "\\" + name + " is missing");
      }
      const std::string quiet =
          "\"" + folder + "\\" + kUninstallerName + "\" /ENTRY=" + e.key + " /S";
      if (e.Value("QuietUninstallString") != quiet)
        problems.push_back(e.key + "'s QuietUninstallString is " + e.Value("QuietUninstallString"));
      if (e.Value("DisplayName").find(e.Value("PlayerFolder")) == std::string::npos)
        problems.push_back(e.key + "'s DisplayName does not name its player");
    }
    for (int p = 0; p < kPlayers; ++p) {
      if (installs_[p].on && !seen.count(p))
        problems.push_back("player " + std::to_string(p) + "'s install has no entry");
    }
    return problems;
  }

  // One sequence, from its seed: false when a check failed (and said so).
  bool RunSequence(unsigned seed) {
    std::mt19937 random(seed);
    DeleteEntries();
    MakeWorld(random);
    std::string trace = "seed " + std::to_string(seed) +
                        " (replay: scripts/installer-model --seed " + std::to_string(seed) +
                        " --sequences 1)\n";
    for (int p = 0; p < kPlayers; ++p)
      trace += "player " + std::to_string(p) + ": " + players_[p].folder + ", ini " +
               players_[p].ini + (visDir_[p].empty() ? "" : ", VisDir " + visDir_[p]) + "\n";
    auto fails = [&](const std::string& when, std::vector<std::string> problems) {
      if (problems.empty()) return false;
      std::string all;
      for (const std::string& problem : problems) all += "  " + problem + "\n";
      ADD_FAILURE() << trace << when << ":\n" << all;
      return true;
    };
    if (fails("at the start", Check())) return false;
    const int steps = 4 + static_cast<int>(random() % 5);
    for (int i = 1; i <= steps; ++i) {
      const Step step = Draw(random);
      trace += std::to_string(i) + ". " + step.Describe() + "\n";
      const std::string code = Run(step);
      std::vector<std::string> problems = Check();
      if (!code.empty()) problems.insert(problems.begin(), code);
      if (fails("after step " + std::to_string(i), problems)) return false;
    }
    // Every entry's own uninstall, the last first: then nothing of ours is left.
    for (int round = 0; round < kPlayers; ++round) {
      const std::vector<Entry> entries = Entries();
      if (entries.empty()) break;
      const Entry& last = entries.back();
      int p = 0;
      while (p < kPlayers && NoSlash(players_[p].folder) != last.Value("PlayerFolder")) ++p;
      if (p == kPlayers) break;
      Step step;
      step.kind = Kind::Uninstall;
      step.player = p;
      trace += "end. " + step.Describe() + "\n";
      const std::string code = Run(step);
      std::vector<std::string> problems = Check();
      if (!code.empty()) problems.insert(problems.begin(), code);
      if (fails("at the end", problems)) return false;
    }
    std::vector<std::string> problems;
    if (!Entries().empty()) problems.push_back("entries are left after every uninstall");
    // Nothing of ours in the temporary folder, once Windows has done at a restart what it was
    // asked to do then.
    RunWait("wineboot.exe -r");
    for (const std::string& name : TemporaryNames()) {
      if (!temporaryAtStart_.count(name) && name != NameOf(NoSlash(world_)))
        problems.push_back("left in the temporary folder after a restart: " + name);
    }
    if (AllUninstallKeys() != uninstallKeysAtStart_)
      problems.push_back("the uninstall entries are not those of the start");
    if (fails("after every uninstall", problems)) return false;
    std::printf("%s", trace.c_str());
    return true;
  }

  std::string world_, shared_, missing_;
  Player players_[kPlayers];
  std::string visDir_[kPlayers];
  Install installs_[kPlayers];
  std::map<std::string, std::string> user_;  // the user's files (and folders, with "\"), by path
  std::set<std::string> uninstallKeysAtStart_;
  std::set<std::string> temporaryAtStart_;
};

// The seeds that found a fault, each a fixed case: a fault put back is found again at once.
TEST_F(InstallerModel, TheSeedsThatOnceFoundAFaultStillPass) {
  const std::vector<KeptSeed> seeds = KeptSeeds();
  ASSERT_FALSE(seeds.empty()) << "no seeds read from " << QUARN_MODEL_SEEDS;
  unsigned failed = 0;
  for (const KeptSeed& kept : seeds) {
    SCOPED_TRACE("seed " + std::to_string(kept.seed) + ", which found: " + kept.found);
    if (!RunSequence(kept.seed)) ++failed;
    TearDown();
  }
  std::printf("%zu kept seeds, %u failed\n", seeds.size(), failed);
}

TEST_F(InstallerModel, EveryStepLeavesWhatTheModelSays) {
  const unsigned first =
      EnvNumber("QUARN_MODEL_SEED", (GetTickCount() ^ GetCurrentProcessId()) % 1000000000u);
  const unsigned count = EnvNumber("QUARN_MODEL_SEQUENCES", 80);
  unsigned failed = 0;
  for (unsigned seed = first; seed < first + count; ++seed) {
    if (!RunSequence(seed)) ++failed;
    TearDown();
  }
  std::printf("%u sequences from seed %u, %u failed\n", count, first, failed);
}

}  // namespace
}  // namespace quarn
