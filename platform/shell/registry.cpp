// The registration database, kept in REG.DAT of the session's Windows
// folder.
//
// File layout: ANSI text, lines ended by CR LF (LF alone is read too), the
// layout of the registry editor's exports:
//
//   line                          meaning
//   REGEDIT4                      first line
//   [HKEY_CLASSES_ROOT\A\B]       starts key A\B of a predefined key; the
//                                 keys on its path exist too
//   @="text"                      the key's default value (REG_SZ)
//   "Name"="text"                 a named REG_SZ value; \\ and \" escaped
//   "Name"=dword:0000002a         a REG_DWORD value, eight hex digits
//   "Name"=hex:01,ff              a REG_BINARY value
//   "Name"=hex(N):..              a value of type N (a REG_SZ holding a
//                                 control character is written this way)
//   anything else                 ignored
//
// Every key is written, empty or not, in the order of its names. Reads go
// through a copy of the parsed file checked against the file's identity
// (device, inode, size, change times) at every call. A change takes an
// exclusive lock on a lock file beside the database, reads the file afresh,
// changes the tree and replaces the file through a temporary file and a
// rename, so that two programs writing at once lose nothing and a reader
// sees the old file or the new one.
//
// Open keys are handles naming a path below a predefined key; each call
// finds the path again, so a key deleted by another program answers
// ERROR_BADKEY (ERROR_KEY_DELETED to the Win32 calls).
#include "win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/wholefile.h"
#include "win/codepage.h"
#include "win/session.h"

namespace win {
namespace {

struct Value {
  std::string name;  // "" the default value
  DWORD type = REG_SZ;
  std::string data;  // REG_SZ without its NUL
};

struct Key {
  std::string name;
  std::vector<Value> values;
  std::vector<Key> keys;  // in the order of their names, without case
};

constexpr int kRoots = 4;
constexpr const char* kRootNames[kRoots] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS"};

struct Tree {
  Key roots[kRoots];
};

int CompareNames(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    BYTE x = AnsiUpperChar(static_cast<BYTE>(a[i])), y = AnsiUpperChar(static_cast<BYTE>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

Key* Child(Key& k, std::string_view name) {
  for (Key& c : k.keys)
    if (CompareNames(c.name, name) == 0) return &c;
  return nullptr;
}

Key& AddChild(Key& k, std::string_view name) {
  if (Key* c = Child(k, name)) return *c;
  auto at = std::find_if(k.keys.begin(), k.keys.end(), [&](const Key& c) { return CompareNames(c.name, name) > 0; });
  Key n;
  n.name = std::string(name);
  return *k.keys.insert(at, std::move(n));
}

Value* FindValue(Key& k, std::string_view name) {
  for (Value& v : k.values)
    if (CompareNames(v.name, name) == 0) return &v;
  return nullptr;
}

void SetValue(Key& k, std::string_view name, DWORD type, std::string data) {
  if (Value* v = FindValue(k, name)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  k.values.push_back({std::string(name), type, std::move(data)});
}

// A path "A\B\C" split in its names; false for an empty name inside it.
bool SplitPath(LPCSTR path, std::vector<std::string>* out) {
  if (!path) return true;
  std::string_view p(path);
  while (!p.empty() && p.front() == '\\') p.remove_prefix(1);
  while (!p.empty()) {
    std::size_t cut = p.find('\\');
    std::string_view name = p.substr(0, cut);
    if (name.empty()) return false;
    out->emplace_back(name);
    if (cut == std::string_view::npos) break;
    p.remove_prefix(cut + 1);
    if (p.empty()) return false;
  }
  return true;
}

// ---- the file's text ----

bool IsPlainText(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<BYTE>(c) < 0x20; });
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", static_cast<BYTE>(bytes[i]));
    out += b;
  }
  return out;
}

std::string ValueLine(const Value& v) {
  std::string out = v.name.empty() ? "@=" : Quoted(v.name) + "=";
  if (v.type == REG_SZ && IsPlainText(v.data)) return out + Quoted(v.data);
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    char b[16];
    std::snprintf(b, sizeof b, "dword:%08x", d);
    return out + b;
  }
  if (v.type == REG_BINARY) return out + "hex:" + Hex(v.data);
  return out + "hex(" + std::to_string(v.type) + "):" + Hex(v.data);
}

void WriteKey(const Key& k, const std::string& path, std::string* out) {
  *out += "\r\n[" + path + "]\r\n";
  for (const Value& v : k.values) *out += ValueLine(v) + "\r\n";
  for (const Key& c : k.keys) WriteKey(c, path + "\\" + c.name, out);
}

std::string Text(const Tree& t) {
  std::string out = "REGEDIT4\r\n";
  for (int r = 0; r < kRoots; ++r)
    for (const Key& c : t.roots[r].keys) WriteKey(c, std::string(kRootNames[r]) + "\\" + c.name, &out);
  return out;
}

// A quoted text at the start of `s`, which is moved past it.
bool TakeQuoted(std::string_view& s, std::string* out) {
  if (s.empty() || s.front() != '"') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      *out += s[++i];
    } else if (s[i] == '"') {
      s.remove_prefix(i + 1);
      return true;
    } else {
      *out += s[i];
    }
  }
  return false;
}

bool ParseHex(std::string_view s, std::string* out) {
  while (!s.empty()) {
    unsigned b;
    if (s.size() < 2 || std::sscanf(std::string(s.substr(0, 2)).c_str(), "%2x", &b) != 1) return false;
    out->push_back(static_cast<char>(b));
    s.remove_prefix(2);
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\\')) s.remove_prefix(1);
  }
  return true;
}

bool ParseValue(std::string_view line, Key& k) {
  std::string name, data;
  if (!line.empty() && line.front() == '@') {
    line.remove_prefix(1);
  } else if (!TakeQuoted(line, &name)) {
    return false;
  }
  if (line.empty() || line.front() != '=') return false;
  line.remove_prefix(1);
  DWORD type = REG_SZ;
  if (!line.empty() && line.front() == '"') {
    if (!TakeQuoted(line, &data)) return false;
  } else if (line.substr(0, 6) == "dword:") {
    unsigned long d = std::strtoul(std::string(line.substr(6)).c_str(), nullptr, 16);
    DWORD v = static_cast<DWORD>(d);
    data.assign(reinterpret_cast<const char*>(&v), 4);
    type = REG_DWORD;
  } else if (line.substr(0, 4) == "hex:") {
    type = REG_BINARY;
    if (!ParseHex(line.substr(4), &data)) return false;
  } else if (line.substr(0, 4) == "hex(") {
    std::size_t close = line.find("):");
    if (close == std::string_view::npos) return false;
    type = static_cast<DWORD>(std::strtoul(std::string(line.substr(4, close - 4)).c_str(), nullptr, 10));
    if (!ParseHex(line.substr(close + 2), &data)) return false;
    if (type == REG_SZ && !data.empty() && data.back() == '\0') data.pop_back();
  } else {
    return false;
  }
  SetValue(k, name, type, std::move(data));
  return true;
}

// The key of a "[ROOT\A\B]" header, made in `t`; null when the root is
// unknown or a name is empty.
Key* HeaderKey(Tree& t, std::string_view path) {
  std::string all(path);
  std::size_t cut = all.find('\\');
  std::string root = all.substr(0, cut);
  int r = 0;
  while (r < kRoots && CompareNames(root, kRootNames[r]) != 0) ++r;
  if (r == kRoots) return nullptr;
  std::vector<std::string> names;
  if (cut != std::string::npos && !SplitPath(all.c_str() + cut + 1, &names)) return nullptr;
  Key* k = &t.roots[r];
  for (const std::string& n : names) k = &AddChild(*k, n);
  return k;
}

// Merges a text into the tree; false when it does not begin with REGEDIT4.
bool Parse(std::string_view text, Tree& t) {
  bool first = true;
  Key* current = nullptr;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != "REGEDIT4") return false;
      first = false;
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = HeaderKey(t, line.substr(1, line.size() - 2));
    } else if (current && !line.empty()) {
      ParseValue(line, *current);
    }
  }
  return !first;
}

// ---- the file ----

struct Cache {
  std::string path;
  file::Identity id;
  bool known = false;
  Tree tree;
};

Cache& TheCache() {
  static Cache c;
  return c;
}

std::string DatabasePath() { return session::WindowsDirLinux() + "/REG.DAT"; }

// The tree as the file holds it now.
const Tree& Current() {
  Cache& c = TheCache();
  std::string path = DatabasePath();
  file::Identity id = file::IdentityOf(path);
  if (c.known && c.path == path && c.id == id) return c.tree;
  std::string text;
  c.tree = Tree{};
  if (id.exists && file::ReadWhole(path, &text)) Parse(text, c.tree);
  c.path = path;
  c.id = id;
  c.known = true;
  return c.tree;
}

// Runs `change` on the latest tree under the database's lock and writes
// the tree when it answers ERROR_SUCCESS.
LONG Change(const std::function<LONG(Tree&)>& change) {
  std::string path = DatabasePath();
  file::MakeFolders(session::WindowsDirLinux());
  file::Lock lock(path);
  if (!lock.Held()) return ERROR_CANTWRITE;
  Tree t = Current();
  LONG r = change(t);
  if (r != ERROR_SUCCESS) return r;
  if (!file::ReplaceWhole(path, Text(t))) return ERROR_CANTWRITE;
  Cache& c = TheCache();
  c.tree = std::move(t);
  c.path = path;
  c.id = file::IdentityOf(path);
  return ERROR_SUCCESS;
}

// ---- handles ----

struct Open {
  int root;
  std::vector<std::string> path;
};

struct Handles {
  std::map<HKEY, Open> open;
  HKEY next = 0x100;
};

Handles& H() {
  static Handles h;
  return h;
}

int RootOf(HKEY k) {
  switch (k) {
    case HKEY_CLASSES_ROOT:
    case HKEY_CLASSES_ROOT32: return 0;
    case HKEY_CURRENT_USER: return 1;
    case HKEY_LOCAL_MACHINE: return 2;
    case HKEY_USERS: return 3;
    default: return -1;
  }
}

// The open key's root and path with `sub` added; false for a handle that
// is not open or a malformed path.
bool Resolve(HKEY key, LPCSTR sub, Open* out) {
  int r = RootOf(key);
  if (r >= 0) {
    out->root = r;
    out->path.clear();
  } else {
    auto it = H().open.find(key);
    if (it == H().open.end()) return false;
    *out = it->second;
  }
  return SplitPath(sub, &out->path);
}

Key* Find(Tree& t, const Open& o) {
  Key* k = &t.roots[o.root];
  for (const std::string& n : o.path) {
    k = Child(*k, n);
    if (!k) return nullptr;
  }
  return k;
}

const Key* FindNow(const Open& o) { return Find(const_cast<Tree&>(Current()), o); }

HKEY NewHandle(Open o) {
  Handles& h = H();
  while (h.open.count(h.next) || RootOf(h.next) >= 0) ++h.next;
  HKEY k = h.next++;
  h.open[k] = std::move(o);
  return k;
}

// Copies `text` and its NUL when it fits `size` bytes.
LONG CopyOut(const std::string& text, LPSTR out, DWORD size) {
  if (text.size() + 1 > size) return ERROR_MORE_DATA;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY key, LPCSTR sub, HKEY* result, LONG missing) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Open o;
  if (!Resolve(key, sub, &o)) return ERROR_BADKEY;
  if (!FindNow(o)) return missing;
  *result = NewHandle(std::move(o));
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result) { return OpenKey(key, subKey, result, ERROR_BADKEY); }

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
  return OpenKey(key, subKey, result, ERROR_FILE_NOT_FOUND);
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Open o;
  if (!Resolve(key, subKey, &o)) return ERROR_BADKEY;
  if (!FindNow(o)) {
    LONG r = Change([&](Tree& t) {
      Key* k = &t.roots[o.root];
      for (const std::string& n : o.path) k = &AddChild(*k, n);
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
  }
  *result = NewHandle(std::move(o));
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (RootOf(key) >= 0) return ERROR_SUCCESS;
  return H().open.erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  Open o;
  if (!Resolve(key, subKey, &o)) return ERROR_BADKEY;
  if (o.path.empty()) return ERROR_ACCESS_DENIED;
  return Change([&](Tree& t) {
    std::string last = o.path.back();
    o.path.pop_back();
    Key* parent = Find(t, o);
    if (!parent || !Child(*parent, last)) return ERROR_BADKEY;
    parent->keys.erase(std::find_if(parent->keys.begin(), parent->keys.end(),
                                    [&](const Key& c) { return CompareNames(c.name, last) == 0; }));
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
  if (!size || *size < 0) return ERROR_INVALID_PARAMETER;
  Open o;
  if (!Resolve(key, subKey, &o)) return ERROR_BADKEY;
  const Key* k = FindNow(o);
  if (!k) return ERROR_BADKEY;
  std::string text;
  for (const Value& v : k->values)
    if (v.name.empty() && v.type == REG_SZ) text = v.data;
  LONG need = static_cast<LONG>(text.size() + 1);
  LONG r = value ? CopyOut(text, value, static_cast<DWORD>(*size)) : ERROR_SUCCESS;
  *size = need;
  return r;
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  Open o;
  if (!Resolve(key, subKey, &o)) return ERROR_BADKEY;
  return Change([&](Tree& t) {
    Key* k = &t.roots[o.root];
    for (const std::string& n : o.path) k = &AddChild(*k, n);
    SetValue(*k, "", REG_SZ, data);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
  if (!name) return ERROR_INVALID_PARAMETER;
  Open o;
  if (!Resolve(key, nullptr, &o)) return ERROR_BADKEY;
  const Key* k = FindNow(o);
  if (!k) return ERROR_BADKEY;
  if (index >= k->keys.size()) return ERROR_NO_MORE_ITEMS;
  return CopyOut(k->keys[index].name, name, size);
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Open o;
  if (!Resolve(key, nullptr, &o)) return ERROR_INVALID_HANDLE;
  const Key* k = FindNow(o);
  if (!k) return ERROR_KEY_DELETED;
  const Value* v = FindValue(const_cast<Key&>(*k), name ? name : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  std::string bytes = v->data;
  if (v->type == REG_SZ || v->type == REG_EXPAND_SZ) bytes.push_back('\0');
  if (type) *type = v->type;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  LONG r = ERROR_SUCCESS;
  if (data) {
    if (bytes.size() > *size) r = ERROR_MORE_DATA;
    else std::memcpy(data, bytes.data(), bytes.size());
  }
  *size = static_cast<DWORD>(bytes.size());
  return r;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Open o;
  if (!Resolve(key, nullptr, &o)) return ERROR_INVALID_HANDLE;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if ((type == REG_SZ || type == REG_EXPAND_SZ)) bytes = bytes.substr(0, bytes.find('\0'));
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  return Change([&](Tree& t) {
    Key* k = Find(t, o);
    if (!k) return ERROR_KEY_DELETED;
    SetValue(*k, name ? name : "", type, bytes);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
  Open o;
  if (!Resolve(key, nullptr, &o)) return ERROR_INVALID_HANDLE;
  return Change([&](Tree& t) {
    Key* k = Find(t, o);
    if (!k) return ERROR_KEY_DELETED;
    auto it = std::find_if(k->values.begin(), k->values.end(),
                           [&](const Value& v) { return CompareNames(v.name, name ? name : "") == 0; });
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    k->values.erase(it);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  Open o;
  if (!Resolve(key, nullptr, &o)) return ERROR_INVALID_HANDLE;
  const Key* k = FindNow(o);
  if (!k) return ERROR_KEY_DELETED;
  std::vector<const Value*> named;
  for (const Value& v : k->values)
    if (!v.name.empty()) named.push_back(&v);
  if (index >= named.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = *named[index];
  if (CopyOut(v.name, name, *nameSize) != ERROR_SUCCESS) return ERROR_MORE_DATA;
  *nameSize = static_cast<DWORD>(v.name.size());
  if (type) *type = v.type;
  std::string bytes = v.data;
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) bytes.push_back('\0');
  if (dataSize) {
    LONG r = ERROR_SUCCESS;
    if (data) {
      if (bytes.size() > *dataSize) r = ERROR_MORE_DATA;
      else std::memcpy(data, bytes.data(), bytes.size());
    }
    *dataSize = static_cast<DWORD>(bytes.size());
    return r;
  }
  return ERROR_SUCCESS;
}

namespace registry {

std::string FilePath() { return DatabasePath(); }

bool Import(const std::string& text) {
  Tree check;
  if (!Parse(text, check)) return false;
  return Change([&](Tree& t) { return Parse(text, t) ? ERROR_SUCCESS : ERROR_BADDB; }) == ERROR_SUCCESS;
}

std::string Export(const std::string& fullName) {
  Tree copy = Current();
  if (fullName.empty()) return Text(copy);
  std::size_t cut = fullName.find('\\');
  int r = 0;
  while (r < kRoots && CompareNames(fullName.substr(0, cut), kRootNames[r]) != 0) ++r;
  if (r == kRoots) return {};
  Open o{r, {}};
  if (cut != std::string::npos && !SplitPath(fullName.c_str() + cut + 1, &o.path)) return {};
  if (o.path.empty()) {
    Tree one;
    one.roots[r] = copy.roots[r];
    return Text(one);
  }
  const Key* k = Find(copy, o);
  if (!k) return {};
  std::string out = "REGEDIT4\r\n";
  WriteKey(*k, fullName, &out);
  return out;
}

}  // namespace registry
}  // namespace win
