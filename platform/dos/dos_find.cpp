// Directory searches: the DOS form (8.3 names, FCB-style wildcards, the
// state behind an id in the find buffer) and the long-name form.
//
// A search takes its entries when it starts (sorted by Linux name, "." and
// ".." first in a subfolder). DOS programs never end a search, so the DOS
// form keeps at most kSearches of them: starting one more drops the one used
// least recently, and FindNext on a dropped search answers
// ERROR_NO_MORE_FILES.
#include <array>
#include <cstring>

#include "dos/dos_internal.h"

namespace win::dos {
using namespace detail;

namespace {

constexpr std::size_t kSearches = 64;
constexpr std::size_t kLongSearches = 64;
constexpr WORD kFoundOnlyIfAsked = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

// Search state kept in FindBuffer::reserved.
constexpr std::size_t kDriveAt = 0;  // drive number, 1 = A:
constexpr std::size_t kIdAt = 1;     // 4 bytes, little-endian search id
constexpr std::size_t kMaskAt = 5;   // attribute mask

struct Entry {
  std::string longName;   // ANSI
  std::string shortName;  // 8.3, upper case
  WORD attrib;
  DWORD size;
  WORD date, time;
};

struct Search {
  DWORD id = 0;  // 0: free
  std::vector<Entry> entries;
  std::size_t next = 0;
  std::uint64_t used = 0;  // last use, for dropping the oldest
};

struct Searches {
  std::array<Search, kSearches> dos;
  std::array<Search, kLongSearches> lfn;
  DWORD lastId = 0;
  std::uint64_t clock = 0;
};

Searches& S() {
  static Searches s;
  return s;
}

using Matcher = bool (*)(const std::string& pattern, const Entry& e);

// The 11 characters of a name in a directory entry: 8 of name, 3 of
// extension, blank-padded ("." and ".." as DOS stores them).
std::array<char, 11> FcbForm(std::string_view name, bool pattern) {
  std::array<char, 11> f;
  f.fill(' ');
  if (name == "." || name == "..") {
    std::memcpy(f.data(), name.data(), name.size());
    return f;
  }
  auto fill = [&](std::string_view part, std::size_t from, std::size_t to) {
    for (std::size_t i = 0, at = from; i < part.size() && at < to; ++i) {
      if (pattern && part[i] == '*') {
        std::fill(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(to), '?');
        return;
      }
      f[at++] = part[i];
    }
  };
  auto dot = name.find('.');
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    fill(ext.substr(0, ext.find('.')), 8, 11);
  }
  return f;
}

bool DosMatch(const std::string& pattern, const Entry& e) {
  auto p = FcbForm(pattern, true);
  auto n = FcbForm(e.shortName, false);
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

// '*' any run, '?' one character (patterns and names upper-cased).
bool Glob(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Long-name rules: a name without extension matches "NAME.*" too, and a
// pattern ending with '.' asks for names without extension.
bool LongMatchOne(std::string_view p, std::string_view name) {
  if (Glob(p, name)) return true;
  bool hasDot = name.find('.') != std::string_view::npos && name != "." && name != "..";
  if (p.size() > 2 && p.substr(p.size() - 2) == ".*" && !hasDot) return Glob(p.substr(0, p.size() - 2), name);
  if (p.size() > 1 && p.back() == '.' && !hasDot) return Glob(p.substr(0, p.find_last_not_of('.') + 1), name);
  return false;
}

bool LongMatch(const std::string& pattern, const Entry& e) {
  return LongMatchOne(pattern, UpperAnsi(e.longName)) || LongMatchOne(pattern, e.shortName);
}

Entry EntryOf(std::string longName, std::string shortName, const std::string& linux, const struct stat& st) {
  Entry e{std::move(longName), std::move(shortName), AttributesOf(linux, st), 0, 0, 0};
  if (!S_ISDIR(st.st_mode)) e.size = static_cast<DWORD>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  PackLocal(st.st_mtime, &e.date, &e.time);
  return e;
}

// Starts a search: the entries of the pattern's folder that match its last
// component and the attribute mask.
WORD Collect(LPCSTR pattern, WORD mask, Matcher match, std::vector<Entry>* out, char* letter) {
  out->clear();
  if (!pattern || !*pattern) return ERROR_FILE_NOT_FOUND;
  std::string_view p(pattern);
  std::size_t nameAt = p.find_last_of("\\/");
  nameAt = nameAt != std::string_view::npos ? nameAt + 1 : (p.size() >= 2 && p[1] == ':') ? 2 : 0;
  std::string name = UpperAnsi(p.substr(nameAt));
  std::string folderPath = std::string(p.substr(0, nameAt)) + ".";
  Resolved r;
  if (WORD err = Resolve(folderPath.c_str(), &r)) return err;
  if (!r.exists || !S_ISDIR(r.st.st_mode)) return ERROR_PATH_NOT_FOUND;
  *letter = r.letter;
  if (name.empty() || mask == ATTR_VOLUME) return ERROR_FILE_NOT_FOUND;  // no volume labels here

  auto keep = [&](Entry e) {
    if ((e.attrib & kFoundOnlyIfAsked & ~mask) == 0 && match(name, e)) out->push_back(std::move(e));
  };
  if (!r.isRoot) {
    struct stat parent {};
    keep(EntryOf(".", ".", r.linux, r.st));
    if (stat((r.linux + "/..").c_str(), &parent) == 0) keep(EntryOf("..", "..", r.linux + "/..", parent));
  }
  std::vector<FolderEntry> entries;
  if (!ListFolder(r.linux, &entries)) return ERROR_PATH_NOT_FOUND;
  for (auto& fe : entries) {
    Entry probe{fe.longName, fe.shortName, 0, 0, 0, 0};
    if (!match(name, probe)) continue;
    std::string linux = r.linux + "/" + fe.name;
    struct stat st {};
    if (stat(linux.c_str(), &st) == 0) keep(EntryOf(fe.longName, fe.shortName, linux, st));
  }
  return out->empty() ? ERROR_FILE_NOT_FOUND : 0;
}

void Fill(const Entry& e, FindBuffer* fb) {
  fb->attrib = static_cast<BYTE>(e.attrib);
  fb->time = e.time;
  fb->date = e.date;
  fb->size = e.size;
  std::memset(fb->name, 0, sizeof fb->name);
  std::memcpy(fb->name, e.shortName.data(), std::min(e.shortName.size(), sizeof fb->name - 1));
}

void Fill(const Entry& e, FindLong* found) {
  found->attrib = e.attrib;
  found->size = e.size;
  found->date = e.date;
  found->time = e.time;
  found->longName = e.longName;
  found->shortName = e.shortName;
}

DWORD IdOf(const FindBuffer* fb) {
  DWORD id = 0;
  for (std::size_t i = 0; i < 4; ++i) id |= DWORD{fb->reserved[kIdAt + i]} << (8 * i);
  return id;
}

Search* DosSearchOf(DWORD id) {
  if (id == 0) return nullptr;
  for (auto& s : S().dos)
    if (s.id == id) return &s;
  return nullptr;
}

Search& OldestDosSearch() {
  Search* best = &S().dos[0];
  for (auto& s : S().dos) {
    if (s.id == 0) return s;
    if (s.used < best->used) best = &s;
  }
  return *best;
}

// Gives the next entry of a DOS search; ends the search after its last.
void Step(Search& s, FindBuffer* fb) {
  Fill(s.entries[s.next++], fb);
  s.used = ++S().clock;
  if (s.next == s.entries.size()) s = Search{};
}

}  // namespace

WORD FindFirst(LPCSTR pattern, WORD attribMask, FindBuffer* fb) {
  std::memset(fb, 0, sizeof *fb);
  std::vector<Entry> entries;
  char letter = 0;
  if (WORD err = Collect(pattern, attribMask, DosMatch, &entries, &letter)) return Done(err);
  Search& s = OldestDosSearch();
  s = Search{};
  if (++S().lastId == 0) ++S().lastId;
  s.id = S().lastId;
  s.entries = std::move(entries);
  fb->reserved[kDriveAt] = static_cast<BYTE>(letter - 'A' + 1);
  for (std::size_t i = 0; i < 4; ++i) fb->reserved[kIdAt + i] = static_cast<BYTE>(s.id >> (8 * i));
  fb->reserved[kMaskAt] = static_cast<BYTE>(attribMask);
  Step(s, fb);
  return Done(0);
}

WORD FindNext(FindBuffer* fb) {
  Search* s = DosSearchOf(IdOf(fb));
  if (!s) return Done(ERROR_NO_MORE_FILES);
  Step(*s, fb);
  return Done(0);
}

WORD FindLongFirst(LPCSTR pattern, WORD attribMask, int* search, FindLong* found) {
  *search = 0;
  std::vector<Entry> entries;
  char letter = 0;
  if (WORD err = Collect(pattern, attribMask, LongMatch, &entries, &letter)) return Done(err);
  for (std::size_t i = 0; i < kLongSearches; ++i) {
    Search& s = S().lfn[i];
    if (s.id) continue;
    s = Search{1, std::move(entries), 1, 0};
    Fill(s.entries[0], found);
    *search = static_cast<int>(i + 1);
    return Done(0);
  }
  return Done(ERROR_TOO_MANY_OPEN_FILES);
}

WORD FindLongNext(int search, FindLong* found) {
  if (search < 1 || search > static_cast<int>(kLongSearches) || !S().lfn[static_cast<std::size_t>(search - 1)].id)
    return Done(ERROR_INVALID_HANDLE);
  Search& s = S().lfn[static_cast<std::size_t>(search - 1)];
  if (s.next == s.entries.size()) return Done(ERROR_NO_MORE_FILES);
  Fill(s.entries[s.next++], found);
  return Done(0);
}

void FindLongClose(int search) {
  if (search >= 1 && search <= static_cast<int>(kLongSearches)) S().lfn[static_cast<std::size_t>(search - 1)] = Search{};
}

}  // namespace win::dos
