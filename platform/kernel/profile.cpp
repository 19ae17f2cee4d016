// Profile strings on real INI files (WIN.INI and private files).
//
// INI file: ANSI text, one entry per line, lines ended by CR LF (LF alone
// is read too; CR LF is written).
//
//   line                  meaning
//   [name]                starts section `name` (blanks around it ignored,
//                         text after ']' ignored)
//   key=value             an entry of the current section; blanks around
//                         key and value ignored, one pair of matching quotes
//                         ('...' or "...") around the value removed
//   ;text                 a comment, kept as it is
//   anything else         kept as it is, never an entry
//
// Reads go through a cache of parsed files keyed by Linux path and checked
// against the file's identity (device, inode, size, change times) before
// each use, so a file that another process replaced is read anew. Writes
// take an advisory lock on a lock file beside the INI file, read it afresh,
// and replace it whole through a temporary file and a rename: concurrent
// writers never lose each other's entries and a reader sees the old file or
// the new one, never half of one.
#include "win/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/wholefile.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/session.h"

namespace win {
namespace {

struct Line {
  enum Kind : std::uint8_t { Other, Section, Entry };
  std::string text;  // the line without its end
  Kind kind = Other;
  std::uint32_t nameAt = 0, nameLen = 0;    // section name or key, trimmed
  std::uint32_t valueAt = 0, valueLen = 0;  // value, trimmed and unquoted

  std::string_view Name() const { return std::string_view(text).substr(nameAt, nameLen); }
  std::string_view Value() const { return std::string_view(text).substr(valueAt, valueLen); }
};

struct Ini {
  std::vector<Line> lines;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Section names and keys compare without letter case, by the ANSI table.
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] &&
        AnsiUpperChar(static_cast<BYTE>(a[i])) != AnsiUpperChar(static_cast<BYTE>(b[i]))) {
      return false;
    }
  }
  return true;
}

Line MakeLine(std::string text) {
  Line l;
  l.text = std::move(text);
  const std::string_view all(l.text);
  auto offset = [&all](std::string_view part) {
    return static_cast<std::uint32_t>(part.data() - all.data());
  };
  auto size = [](std::string_view part) { return static_cast<std::uint32_t>(part.size()); };
  std::string_view t = Trim(all);
  if (t.empty() || t.front() == ';') return l;
  if (t.front() == '[') {
    std::string_view name = t.substr(1);
    name = Trim(name.substr(0, name.find(']')));
    l.kind = Line::Section;
    l.nameAt = offset(name), l.nameLen = size(name);
    return l;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return l;
  std::string_view key = Trim(t.substr(0, eq));
  std::string_view value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  l.kind = Line::Entry;
  l.nameAt = offset(key), l.nameLen = size(key);
  // An empty value still points inside the line.
  l.valueAt = value.empty() ? offset(t) + static_cast<std::uint32_t>(t.size()) : offset(value);
  l.valueLen = size(value);
  return l;
}

Ini Parse(std::string_view data) {
  Ini ini;
  while (!data.empty()) {
    std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.lines.push_back(MakeLine(std::string(line)));
  }
  return ini;
}

// --- finding sections and entries ---

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t FindSection(const Ini& ini, std::string_view name, std::size_t from = 0) {
  for (std::size_t i = from; i < ini.lines.size(); ++i) {
    const Line& l = ini.lines[i];
    if (l.kind == Line::Section && Same(l.Name(), name)) return i;
  }
  return kNone;
}

// The line after the last of the section whose header is at `header`.
std::size_t SectionEnd(const Ini& ini, std::size_t header) {
  std::size_t i = header + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != Line::Section) ++i;
  return i;
}

std::size_t FindEntry(const Ini& ini, std::size_t header, std::string_view key) {
  for (std::size_t i = header + 1, end = SectionEnd(ini, header); i < end; ++i) {
    const Line& l = ini.lines[i];
    if (l.kind == Line::Entry && Same(l.Name(), key)) return i;
  }
  return kNone;
}

// --- the cache of parsed files ---

struct Identity {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime;
  timespec ctime;

  static Identity Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct Cached {
  Identity id;
  bool settled;  // changed long enough before it was read to be trusted
  std::shared_ptr<const Ini> ini;
};

// File times have the kernel's coarse clock: a file rewritten in place
// within one tick of the last read keeps its identity. A copy read that soon
// after the file's last change is used only once (checked anew each time).
constexpr long kTickNs = 50'000'000;

bool Settled(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
  return ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim)) > kTickNs;
}

struct Cache {
  std::mutex mu;
  std::unordered_map<std::string, Cached> files;
  std::unordered_map<std::string, std::string> names;  // path asked -> path found
};

Cache& TheCache() {
  static Cache c;
  return c;
}

const std::shared_ptr<const Ini>& NoFile() {
  static const std::shared_ptr<const Ini> empty = std::make_shared<const Ini>();
  return empty;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool ReadAll(int fd, std::string* data) {
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data->append(buf, static_cast<std::size_t>(n));
  }
}

// The parsed file at `path` (empty when it does not exist or cannot be
// read); `*exists` tells whether there is a file.
std::shared_ptr<const Ini> Load(const std::string& path, bool* exists = nullptr) {
  Cache& c = TheCache();
  struct stat st;
  if (exists) *exists = false;
  if (stat(path.c_str(), &st) != 0) {
    std::lock_guard<std::mutex> g(c.mu);
    c.files.erase(path);
    return NoFile();
  }
  if (exists) *exists = true;
  {
    std::lock_guard<std::mutex> g(c.mu);
    auto it = c.files.find(path);
    if (it != c.files.end() && it->second.settled && it->second.id == Identity::Of(st)) {
      return it->second.ini;
    }
  }
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string data;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !ReadAll(fd.get(), &data)) {
    return NoFile();
  }
  auto ini = std::make_shared<const Ini>(Parse(data));
  std::lock_guard<std::mutex> g(c.mu);
  c.files[path] = Cached{Identity::Of(st), Settled(st), ini};
  return ini;
}

// --- naming the file ---

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The file `name` (ANSI, no folder) in the Linux folder `dir`, found without
// letter case; the name as given when no such file exists yet.
std::string InFolder(const std::string& dir, LPCSTR name) {
  std::string asked = dir + "/" + AnsiToUtf8(name);
  if (Exists(asked)) return asked;
  Cache& c = TheCache();
  {
    std::lock_guard<std::mutex> g(c.mu);
    auto it = c.names.find(asked);
    if (it != c.names.end() && Exists(it->second)) return it->second;
  }
  std::string found = asked;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (Same(Utf8ToAnsi(e->d_name), name)) {
        found = dir + "/" + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  if (found != asked) {
    std::lock_guard<std::mutex> g(c.mu);
    c.names[asked] = found;
  }
  return found;
}

bool HasFolder(LPCSTR file) { return std::strpbrk(file, "\\/:") != nullptr; }

// The Linux path of a profile file; empty when it cannot be named.
std::string PathOf(LPCSTR file) {
  std::string path;
  if (!file || !*file) return path;
  if (!HasFolder(file)) return InFolder(session::WindowsDirLinux(), file);
  return dos::LinuxPath(file, &path) == 0 ? path : std::string();
}

// The parsed profile file for reading.
std::shared_ptr<const Ini> Read(LPCSTR file) {
  if (!file || !*file) return NoFile();
  if (HasFolder(file)) {
    std::string path = PathOf(file);
    return path.empty() ? NoFile() : Load(path);
  }
  // The name as given is the usual case: one look at the disk.
  std::string dir = session::WindowsDirLinux();
  bool exists = false;
  std::shared_ptr<const Ini> ini = Load(dir + "/" + AnsiToUtf8(file), &exists);
  return exists ? ini : Load(InFolder(dir, file));
}

// --- reading ---

int CopyText(std::string_view text, LPSTR out, int size) {
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Lists the names of the lines [from, to) of one kind, each NUL-ended, the
// list ended by a second NUL; a list cut short ends with two NULs.
int CopyList(const Ini& ini, std::size_t from, std::size_t to, Line::Kind kind, LPSTR out,
             int size) {
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  const std::size_t room = static_cast<std::size_t>(size) - 1;  // one for the list's NUL
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) {
    const Line& l = ini.lines[i];
    if (l.kind != kind) continue;
    std::string_view name = l.Name();
    if (n + name.size() + 1 > room) {
      std::size_t cut = static_cast<std::size_t>(size) - 2;
      std::memcpy(out + n, name.data(), cut > n ? std::min(cut - n, name.size()) : 0);
      out[cut] = '\0';
      out[cut + 1] = '\0';
      return static_cast<int>(cut);
    }
    std::memcpy(out + n, name.data(), name.size());
    n += name.size();
    out[n++] = '\0';
  }
  out[n] = '\0';
  if (n == 0) out[1] = '\0';
  return static_cast<int>(n);
}

// The entry's value; null when the section or the key is absent.
const Line* Lookup(const Ini& ini, LPCSTR section, LPCSTR key) {
  std::size_t h = FindSection(ini, Trim(section));
  if (h == kNone) return nullptr;
  std::size_t e = FindEntry(ini, h, Trim(key));
  return e == kNone ? nullptr : &ini.lines[e];
}

int GetString(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  std::shared_ptr<const Ini> ini = Read(file);
  if (!section) return CopyList(*ini, 0, ini->lines.size(), Line::Section, out, size);
  if (!key) {
    std::size_t h = FindSection(*ini, Trim(section));
    if (h == kNone) return CopyList(*ini, 0, 0, Line::Entry, out, size);  // an empty list
    return CopyList(*ini, h + 1, SectionEnd(*ini, h), Line::Entry, out, size);
  }
  if (const Line* l = Lookup(*ini, section, key)) return CopyText(l->Value(), out, size);
  std::string_view d = def ? def : "";
  while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
  return CopyText(d, out, size);
}

UINT GetInt(LPCSTR file, LPCSTR section, LPCSTR key, int def) {
  if (!section || !key) return static_cast<UINT>(def);
  std::shared_ptr<const Ini> ini = Read(file);
  const Line* l = Lookup(*ini, section, key);
  // An empty value reads as no value at all.
  if (!l || l->valueLen == 0) return static_cast<UINT>(def);
  std::string_view v = l->Value();
  bool neg = v.front() == '-';
  if (neg) v.remove_prefix(1);
  UINT n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = static_cast<UINT>(n * 10 + (c - '0'));  // 16-bit arithmetic, as the system's
  }
  return neg ? static_cast<UINT>(0u - n) : n;
}

// --- writing ---

// Applies one write to `ini`; false when nothing changes.
bool Apply(Ini& ini, std::string_view section, LPCSTR key, LPCSTR value) {
  auto& lines = ini.lines;
  if (!key) {
    bool changed = false;
    for (std::size_t h = FindSection(ini, section); h != kNone; h = FindSection(ini, section, h)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(h),
                  lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(ini, h)));
      changed = true;
    }
    return changed;
  }
  const std::string_view k = Trim(key);
  std::size_t h = FindSection(ini, section);
  if (!value) {
    if (h == kNone) return false;
    bool changed = false;
    for (std::size_t e = FindEntry(ini, h, k); e != kNone; e = FindEntry(ini, h, k)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(e));
      changed = true;
    }
    return changed;
  }
  if (h == kNone) {
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(MakeLine({}));
    lines.push_back(MakeLine("[" + std::string(section) + "]"));
    lines.push_back(MakeLine(std::string(k) + "=" + value));
    return true;
  }
  std::size_t e = FindEntry(ini, h, k);
  if (e != kNone) {
    // The key keeps the spelling it has in the file.
    std::string text = std::string(lines[e].Name()) + "=" + value;
    if (text == lines[e].text) return false;
    lines[e] = MakeLine(std::move(text));
    return true;
  }
  std::size_t at = h + 1;
  for (std::size_t i = h + 1, end = SectionEnd(ini, h); i < end; ++i) {
    if (lines[i].kind == Line::Entry) at = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
               MakeLine(std::string(k) + "=" + value));
  return true;
}

// Replaces the file at `path` with `ini`, through a temporary file beside it.
bool Save(const std::string& path, std::shared_ptr<const Ini> ini) {
  std::string data;
  for (const Line& l : ini->lines) {
    data += l.text;
    data += "\r\n";
  }
  if (!file::ReplaceWhole(path, data)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.mu);
    c.files[path] = Cached{Identity::Of(st), Settled(st), std::move(ini)};
  }
  return true;
}

bool WriteString(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!section || path.empty()) return false;
  file::Lock lock(path);
  if (!lock.Held()) return false;
  // Under the lock the file on disk is the latest; the cache checks it.
  auto ini = std::make_shared<Ini>(*Load(path));
  if (!Apply(*ini, Trim(section), key, value)) return true;
  return Save(path, std::move(ini));
}

// The Windows folder is made when a file is first written into it.
void MakeWindowsFolder(LPCSTR file) {
  if (file && HasFolder(file)) return;
  file::MakeFolders(session::WindowsDirLinux());
}

}  // namespace

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size) {
  return GetString("WIN.INI", section, key, def, out, size);
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size,
                            LPCSTR file) {
  return GetString(file, section, key, def, out, size);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) {
  return GetInt("WIN.INI", section, key, def);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  return GetInt(file, section, key, def);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  MakeWindowsFolder(nullptr);
  return WriteString(PathOf("WIN.INI"), section, key, value) ? 1 : 0;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file || !*file) return 0;
  MakeWindowsFolder(file);
  return WriteString(PathOf(file), section, key, value) ? 1 : 0;
}

}  // namespace win
