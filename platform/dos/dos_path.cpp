// DOS paths over the session's drives: drive letters, current folders,
// names resolved without letter case, 8.3 aliases of long Linux names.
//
// Aliases are deterministic: a name that is valid 8.3 is its own short name,
// upper-cased; every other name of a folder, taken in the sorted order of the
// Linux names, gets the first "BASE~N.EXT" (the first 6 valid characters of
// the name before its last dot, fewer when N needs more digits, and the first
// 3 of the extension) that no other entry of the folder holds yet. An alias
// therefore stays the same while the folder's names that share its base stay
// the same.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "dos/dos_internal.h"
#include "win/codepage.h"
#include "win/session.h"
#include "win/task.h"

namespace win::dos {
namespace detail {

WORD Done(WORD err) {
  CurrentTaskDos().lastError = err;
  return err;
}

WORD FromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    default: return ERROR_ACCESS_DENIED;
  }
}

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Characters no DOS name may hold.
bool IsBadChar(unsigned char c) { return c < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr; }

// Characters a long name may hold but an 8.3 name may not.
bool IsLongOnlyChar(unsigned char c) { return std::strchr(" .+,;=[]", c) != nullptr; }

std::string LowerAnsi(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(AnsiLowerChar(static_cast<BYTE>(c)));
  return out;
}

bool StatOf(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0; }

// The base and extension an alias is made from.
struct Basis {
  std::string base;  // at most 6 characters
  std::string ext;   // at most 3
};

std::string Cleaned(std::string_view part, std::size_t max) {
  std::string out;
  for (char ch : part) {
    if (out.size() == max) break;
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '.') continue;
    if (IsBadChar(c) || IsLongOnlyChar(c)) c = '_';
    out += static_cast<char>(AnsiUpperChar(c));
  }
  return out;
}

Basis BasisOf(std::string_view ansi) {
  auto start = ansi.find_first_not_of('.');
  std::string_view s = start == std::string_view::npos ? std::string_view() : ansi.substr(start);
  auto dot = s.rfind('.');
  Basis b{Cleaned(dot == std::string_view::npos ? s : s.substr(0, dot), 6),
          dot == std::string_view::npos ? std::string() : Cleaned(s.substr(dot + 1), 3)};
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string AliasOf(const Basis& b, unsigned n) {
  std::string tail = "~" + std::to_string(n);
  std::string alias = b.base.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
  if (!b.ext.empty()) alias += "." + b.ext;
  return alias;
}

// Gives every entry its short and long DOS names (entries sorted by name).
void NameEntries(std::vector<FolderEntry>& entries) {
  std::unordered_set<std::string> taken;
  std::vector<std::string> ansi(entries.size());
  std::vector<bool> plain(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ansi[i] = ToAnsi(entries[i].name);
    plain[i] = ToLinux(ansi[i]) == entries[i].name;
    if (plain[i] && IsValid83(ansi[i])) {
      entries[i].shortName = UpperAnsi(ansi[i]);
      taken.insert(entries[i].shortName);
    }
  }
  std::unordered_map<std::string, unsigned> next;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FolderEntry& e = entries[i];
    if (e.shortName.empty()) {
      Basis b = BasisOf(ansi[i]);
      unsigned& n = next[b.base + "." + b.ext];
      if (n == 0) n = 1;
      while (taken.count(AliasOf(b, n))) ++n;
      e.shortName = AliasOf(b, n++);
      taken.insert(e.shortName);
    }
    e.longName = plain[i] && IsValidNewName(ansi[i]) ? ansi[i] : e.shortName;
  }
}

bool ReadNames(const std::string& folder, std::vector<FolderEntry>* out) {
  out->clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out->push_back(FolderEntry{e->d_name, {}, {}});
  }
  closedir(d);
  std::sort(out->begin(), out->end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// The DOS form of an existing entry: its ANSI name (upper-cased when 8.3)
// when that names it back, else its alias.
std::string DosComponent(const std::string& folder, const std::string& entry) {
  std::string ansi = ToAnsi(entry);
  if (ToLinux(ansi) == entry && IsValidNewName(ansi)) return IsValid83(ansi) ? UpperAnsi(ansi) : ansi;
  return ShortName(folder, entry);
}

// The entry of `folder` that a DOS component names: the exact name first,
// then the name in lower and in upper case, then a scan without letter case,
// then the 8.3 aliases. Empty when none.
std::string MatchEntry(const std::string& folder, std::string_view comp, struct stat* st) {
  if (std::any_of(comp.begin(), comp.end(), [](char c) { return IsBadChar(static_cast<unsigned char>(c)); }))
    return {};
  std::string exact = ToLinux(comp);
  if (StatOf(folder + "/" + exact, st)) return exact;
  std::string lower = ToLinux(LowerAnsi(comp));
  if (lower != exact && StatOf(folder + "/" + lower, st)) return lower;
  std::string upper = UpperAnsi(comp);
  std::string upperLinux = ToLinux(upper);
  if (upperLinux != exact && StatOf(folder + "/" + upperLinux, st)) return upperLinux;

  std::string best;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view name(e->d_name);
      if (name == "." || name == ".." || (!best.empty() && name >= best)) continue;
      std::string ansi = ToAnsi(name);
      if (ansi.size() == upper.size() && UpperAnsi(ansi) == upper && ToLinux(ansi) == name) best = name;
    }
    closedir(d);
  }
  if (!best.empty() && StatOf(folder + "/" + best, st)) return best;

  if (comp.find('~') != std::string_view::npos && IsValid83(comp)) {
    std::vector<FolderEntry> entries;
    if (ListFolder(folder, &entries)) {
      for (auto& e : entries)
        if (e.shortName == upper && StatOf(folder + "/" + e.name, st)) return e.name;
    }
  }
  return {};
}

// Splits DOS components into `comps`, applying "." and ".." (".." stops at
// the root) and cutting trailing dots ("NAME." is "NAME").
void Split(std::string_view path, std::vector<std::string_view>& comps) {
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsSep(path[end])) ++end;
    std::string_view c = path.substr(at, end - at);
    at = end + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    if (c.find_first_not_of('.') != std::string_view::npos)
      while (c.back() == '.') c.remove_suffix(1);
    comps.push_back(c);
  }
}

}  // namespace

std::string ToLinux(std::string_view ansi) { return IsAscii(ansi) ? std::string(ansi) : AnsiToUtf8(ansi); }

std::string ToAnsi(std::string_view utf8) { return IsAscii(utf8) ? std::string(utf8) : Utf8ToAnsi(utf8); }

std::string UpperAnsi(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(c)));
  return out;
}

bool IsValid83(std::string_view ansi) {
  auto dot = ansi.find('.');
  std::string_view base = ansi.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : ansi.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  auto ok = [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return !IsBadChar(c) && !IsLongOnlyChar(c);
  };
  return std::all_of(base.begin(), base.end(), ok) && std::all_of(ext.begin(), ext.end(), ok);
}

bool IsValidNewName(std::string_view ansi) {
  if (ansi.empty() || ansi.find_first_not_of('.') == std::string_view::npos) return false;
  return std::none_of(ansi.begin(), ansi.end(), [](char c) { return IsBadChar(static_cast<unsigned char>(c)); });
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* out) {
  if (!ReadNames(folder, out)) return false;
  NameEntries(*out);
  return true;
}

char DriveLetter(BYTE drive) {
  if (drive > 26) return 0;
  char letter = static_cast<char>('A' + (drive == 0 ? CurrentTaskDos().drive : drive - 1));
  return session::DriveOf(letter) ? letter : 0;
}

WORD Resolve(LPCSTR path, Resolved* r) {
  *r = Resolved{};
  if (!path || !*path) return ERROR_PATH_NOT_FOUND;
  std::string_view p(path);
  TaskDos& task = CurrentTaskDos();
  char letter = static_cast<char>('A' + task.drive);
  if (p.size() >= 2 && p[1] == ':') {
    letter = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(p[0])));
    p.remove_prefix(2);
  }
  if (letter < 'A' || letter > 'Z') return ERROR_PATH_NOT_FOUND;
  const session::Drive* drive = session::DriveOf(letter);
  if (!drive) return ERROR_PATH_NOT_FOUND;

  std::vector<std::string_view> comps;
  const std::string& cwd = task.dirs[static_cast<std::size_t>(letter - 'A')];
  if (p.empty() || !IsSep(p[0])) Split(cwd, comps);
  Split(p, comps);

  r->letter = letter;
  r->driveRoot = drive->folder;
  std::string folder = drive->folder;
  if (comps.empty()) {
    r->folder = r->linux = folder;
    r->isRoot = true;
    r->exists = StatOf(folder, &r->st);
    return r->exists ? 0 : ERROR_PATH_NOT_FOUND;
  }
  for (std::size_t i = 0; i + 1 < comps.size(); ++i) {
    struct stat st {};
    std::string entry = MatchEntry(folder, comps[i], &st);
    if (entry.empty() || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    r->dosDir += "\\" + DosComponent(folder, entry);
    folder += "/" + entry;
  }
  std::string_view last = comps.back();
  r->folder = folder;
  r->given = std::string(last);
  r->name = MatchEntry(folder, last, &r->st);
  r->exists = !r->name.empty();
  if (r->exists) {
    r->dosName = DosComponent(folder, r->name);
  } else {
    r->name = ToLinux(last);
    r->dosName = IsValid83(last) ? UpperAnsi(last) : r->given;
  }
  r->linux = folder + "/" + r->name;
  return 0;
}

std::string ShortDosPath(char letter, const std::string& driveRoot, const std::string& linux) {
  std::string dos{letter, ':'};
  std::string folder = driveRoot;
  std::string_view rest = std::string_view(linux).substr(std::min(driveRoot.size(), linux.size()));
  std::size_t at = 0;
  while (at < rest.size()) {
    auto end = rest.find('/', at);
    if (end == std::string_view::npos) end = rest.size();
    if (end > at) {
      std::string comp(rest.substr(at, end - at));
      dos += "\\" + ShortName(folder, comp);
      folder += "/" + comp;
    }
    at = end + 1;
  }
  if (dos.size() == 2) dos += "\\";
  return dos;
}

}  // namespace detail

using namespace detail;

std::string ShortName(const std::string& folderLinux, const std::string& entry) {
  if (entry == "." || entry == "..") return entry;
  std::string ansi = ToAnsi(entry);
  if (ToLinux(ansi) == entry && IsValid83(ansi)) return UpperAnsi(ansi);
  std::vector<FolderEntry> entries;
  ReadNames(folderLinux, &entries);
  auto at = std::lower_bound(entries.begin(), entries.end(), entry,
                             [](const FolderEntry& e, const std::string& n) { return e.name < n; });
  if (at == entries.end() || at->name != entry) at = entries.insert(at, FolderEntry{entry, {}, {}});
  std::size_t index = static_cast<std::size_t>(at - entries.begin());
  NameEntries(entries);
  return entries[index].shortName;
}

WORD LinuxPath(LPCSTR path, std::string* linux) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  *linux = r.linux;
  return Done(0);
}

WORD FullPath(LPCSTR path, std::string* full) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  *full = std::string{r.letter, ':'} + r.dosDir + "\\" + r.dosName;
  return Done(0);
}

WORD DosPathOf(const std::string& linux, std::string* dos) {
  std::filesystem::path p(linux);
  std::error_code ec;
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  std::string norm = p.lexically_normal().string();
  while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
  const session::Drive* drive = session::DriveForLinuxPath(norm);
  if (!drive) return Done(ERROR_INVALID_DRIVE);
  *dos = ShortDosPath(drive->letter, drive->folder, norm);
  return Done(0);
}

}  // namespace win::dos
