// The session: its root, session.ini, the drive map and the Windows folder.
#include "win/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "kernel/task_internal.h"
#include "win/task.h"

namespace win {
namespace session {
namespace {

using Ini = std::map<std::string, std::map<std::string, std::string>>;  // upper-case names

// Strips the carriage return as well, so a session.ini with CR LF line ends reads the same; a line
// of blanks alone comes back empty.
std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string UpperAscii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A file that cannot be opened yields an empty map. Sections of the same name merge, a repeated
// key keeps its last value, and keys ahead of the first header go under the empty section name.
Ini ReadIni(const std::string& path) {
  Ini ini;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // For "[Drives]" the bracket is at 7, so six characters from 1 are taken. Without a closing
      // bracket the count is huge and substr stops at the line's end.
      section = UpperAscii(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits, so a value may hold more of them.
    ini[section][UpperAscii(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return ini;
}

// Creates each parent in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the empty name
// before the leading slash, and the mkdir failure for a folder already there is ignored.
void MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
  }
}

UINT KindOf(const std::string& word) {
  std::string w = UpperAscii(Trim(word));
  if (w == "REMOVABLE" || w == "FLOPPY") return DRIVE_REMOVABLE;
  if (w == "REMOTE" || w == "NETWORK") return DRIVE_REMOTE;
  if (w == "CDROM" || w == "CD-ROM") return DRIVE_CDROM;
  return DRIVE_FIXED;
}

struct State {
  bool open = false;
  // Raised by each load and carried over the reset, so a changed value tells that the session was
  // loaded again.
  std::uint32_t serial = 0;
  std::string root;
  Ini ini;
  std::array<std::optional<Drive>, 26> drives;
  std::string windowsDos;
};

State& S() {
  static State s;
  return s;
}

std::string DefaultRoot() {
  if (const char* r = std::getenv("KV_SESSION"); r && *r) return r;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.korvan";
}

std::string Absolute(const std::string& root, const std::string& folder) {
  std::string f = folder.empty() || folder[0] == '/' ? folder : root + "/" + folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

void Load(const char* root) {
  State& s = S();
  const std::uint32_t serial = s.serial + 1;
  s = State{};
  // Must be set before Setting and DriveOf are called below: both go through Ready, which would
  // otherwise enter Load again without end.
  s.open = true;
  s.serial = serial;
  s.root = Absolute(std::string(), root && *root ? root : DefaultRoot());
  if (s.root.empty() || s.root[0] != '/') {
    char cwd[4096];
    s.root = std::string(getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + s.root;
  }
  MakeFolders(s.root);
  s.ini = ReadIni(s.root + "/session.ini");
  auto drives = s.ini.find("DRIVES");
  if (drives == s.ini.end() || drives->second.empty()) {
    s.ini["DRIVES"]["C"] = "drive_c";
    drives = s.ini.find("DRIVES");
  }
  for (const auto& [key, value] : drives->second) {
    // Keys other than a single letter are skipped, which also keeps the array index within 0 to
    // 25.
    if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') continue;
    auto comma = value.find(',');
    // "D=/mnt/disc, cdrom" gives the folder "/mnt/disc" and DRIVE_CDROM; without a comma the whole
    // value is the folder and the kind is fixed.
    std::string folder = Absolute(s.root, Trim(value.substr(0, comma)));
    UINT kind = comma == std::string::npos ? DRIVE_FIXED : KindOf(value.substr(comma + 1));
    MakeFolders(folder);
    s.drives[key[0] - 'A'] = Drive{key[0], folder, kind};
  }
  s.windowsDos = UpperAscii(Setting("Windows", "Directory", "C:\\WINDOWS"));
  ResetTaskDos();
  // With the defaults, "C:\WINDOWS" loses its first two characters and becomes "/WINDOWS" under
  // the folder of drive C.
  if (const Drive* d = DriveOf(s.windowsDos[0])) {
    std::string rest = s.windowsDos.size() > 2 ? s.windowsDos.substr(2) : std::string();
    for (auto& c : rest)
      if (c == '\\') c = '/';
    MakeFolders(d->folder + rest);
  }
}

State& Ready() {
  if (!S().open) Load(nullptr);
  return S();
}

// The match must end at a folder boundary: "/a/b" holds "/a/b/c" but not "/a/bc". The root folder
// is tested apart, as its own slash is already the boundary.
bool Holds(const std::string& folder, const std::string& path) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

}  // namespace

const std::string& Root() { return Ready().root; }

std::uint32_t Serial() { return Ready().serial; }

void Open(const char* root) { Load(root); }

const Drive* DriveOf(char letter) {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i >= 26) return nullptr;
  auto& d = Ready().drives[static_cast<std::size_t>(i)];
  return d ? &*d : nullptr;
}

// The deepest mapped folder wins when drives nest. When none holds the path, a free letter is
// mapped to its folder and stays so until the next load; null means no letter was left.
const Drive* DriveForLinuxPath(const std::string& path) {
  State& s = Ready();
  const Drive* best = nullptr;
  for (auto& d : s.drives)
    if (d && Holds(d->folder, path) && (!best || d->folder.size() > best->folder.size())) best = &*d;
  if (best) return best;
  struct stat st{};
  std::string folder = path;
  // A path that is no existing directory is taken as a file, and its parent is mapped:
  // "/home/u/a.txt" gives "/home/u", "/a.txt" gives "/".
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    auto slash = path.rfind('/');
    folder = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  // Runs from Z down to D; A, B and C are never handed out here.
  for (int i = 25; i >= 3; --i) {
    if (!s.drives[static_cast<std::size_t>(i)]) {
      s.drives[static_cast<std::size_t>(i)] = Drive{static_cast<char>('A' + i), folder, DRIVE_FIXED};
      return &*s.drives[static_cast<std::size_t>(i)];
    }
  }
  return nullptr;
}

const std::string& WindowsDirDos() { return Ready().windowsDos; }

std::string WindowsDirLinux() {
  const std::string& dos = WindowsDirDos();
  const Drive* d = DriveOf(dos[0]);
  if (!d) return Root();
  std::string rest = dos.size() > 2 ? dos.substr(2) : std::string();
  for (auto& c : rest)
    if (c == '\\') c = '/';
  return d->folder + rest;
}

// The default stands in only for a missing section or key; a key present with nothing after its
// '=' returns an empty string.
std::string Setting(const char* section, const char* key, const char* def) {
  const Ini& ini = Ready().ini;
  auto s = ini.find(UpperAscii(section));
  if (s == ini.end()) return def;
  auto k = s->second.find(UpperAscii(key));
  return k == s->second.end() ? std::string(def) : k->second;
}

}  // namespace session

namespace {
// "C:\WINDOWS" has 10 characters: a buffer of 11 takes it whole and 10 is returned, while one of
// 10 gets 9 characters and a zero, and 11, the size needed, is returned.
UINT CopyOut(const std::string& s, LPSTR out, UINT size) {
  if (!out || size == 0) return static_cast<UINT>(s.size());
  auto n = std::min<std::size_t>(s.size(), size - 1u);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<UINT>(s.size() < size ? s.size() : s.size() + 1);
}
}  // namespace

UINT GetWindowsDirectory(LPSTR out, UINT size) { return CopyOut(session::WindowsDirDos(), out, size); }

UINT GetSystemDirectory(LPSTR out, UINT size) {
  return CopyOut(session::WindowsDirDos() + "\\SYSTEM", out, size);
}

// Counts drives from 0 for A. An unmapped drive gives 0, and a CD-ROM is reported as remote.
UINT GetDriveType(int drive) {
  const session::Drive* d = session::DriveOf(static_cast<char>('A' + drive));
  if (!d) return 0;
  return d->kind == DRIVE_CDROM ? DRIVE_REMOTE : d->kind;
}

}  // namespace win
