// Registry keys and values in memory, for the process, while the
// registration database is not built. Key names are compared without case.
#include "win32/reg_attente.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace win {
namespace {

struct SansCasse {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct Valeur {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
};

struct Registre {
  std::map<std::string, std::vector<Valeur>, SansCasse> cles;  // full path -> values in their order
  std::map<HKEY, std::string> ouvertes;
  HKEY prochaine = 1;
};

Registre& R() {
  static Registre r;
  return r;
}

bool Chemin(HKEY key, LPCSTR subKey, std::string* out) {
  std::string base;
  switch (key) {
    case HKEY_CLASSES_ROOT: base = "HKCR"; break;
    case HKEY_CURRENT_USER: base = "HKCU"; break;
    case HKEY_LOCAL_MACHINE: base = "HKLM"; break;
    case HKEY_USERS: base = "HKU"; break;
    default: {
      const auto it = R().ouvertes.find(key);
      if (it == R().ouvertes.end()) return false;
      base = it->second;
    }
  }
  *out = subKey && *subKey ? base + "\\" + subKey : base;
  return true;
}

HKEY Ouvre(const std::string& path) {
  const HKEY h = R().prochaine++;
  R().ouvertes[h] = path;
  return h;
}

std::vector<Valeur>* Valeurs(HKEY key) {
  std::string path;
  if (!Chemin(key, nullptr, &path)) return nullptr;
  const auto it = R().cles.find(path);
  return it == R().cles.end() ? nullptr : &it->second;
}

LSTATUS Copie(const std::vector<BYTE>& from, BYTE* to, DWORD* size) {
  if (!size) return ERROR_SUCCESS;
  const DWORD room = *size;
  *size = static_cast<DWORD>(from.size());
  if (!to) return ERROR_SUCCESS;
  if (room < from.size()) return ERROR_MORE_DATA;
  std::memcpy(to, from.data(), from.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* out) {
  std::string path;
  if (!out || !Chemin(key, subKey, &path) || !R().cles.count(path)) return ERROR_FILE_NOT_FOUND;
  *out = Ouvre(path);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, HKEY* out) {
  std::string path;
  if (!out || !Chemin(key, subKey, &path)) return ERROR_FILE_NOT_FOUND;
  R().cles[path];
  *out = Ouvre(path);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) { return R().ouvertes.erase(key) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; }

LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* type, BYTE* data, DWORD* dataSize) {
  std::vector<Valeur>* values = Valeurs(key);
  if (!values) return ERROR_FILE_NOT_FOUND;
  if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
  const Valeur& v = (*values)[index];
  if (!name || !nameSize || *nameSize <= v.name.size()) return ERROR_MORE_DATA;
  std::memcpy(name, v.name.c_str(), v.name.size() + 1);
  *nameSize = static_cast<DWORD>(v.name.size());
  if (type) *type = v.type;
  return Copie(v.data, data, dataSize);
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, DWORD* type, BYTE* data, DWORD* dataSize) {
  std::vector<Valeur>* values = Valeurs(key);
  if (!values) return ERROR_FILE_NOT_FOUND;
  for (const Valeur& v : *values) {
    if (strcasecmp(v.name.c_str(), name ? name : "") != 0) continue;
    if (type) *type = v.type;
    return Copie(v.data, data, dataSize);
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  std::vector<Valeur>* values = Valeurs(key);
  if (!values) return ERROR_FILE_NOT_FOUND;
  const std::string n = name ? name : "";
  std::vector<BYTE> bytes(data, data + size);
  for (Valeur& v : *values)
    if (strcasecmp(v.name.c_str(), n.c_str()) == 0) {
      v.type = type;
      v.data = std::move(bytes);
      return ERROR_SUCCESS;
    }
  values->push_back({n, type, std::move(bytes)});
  return ERROR_SUCCESS;
}

}  // namespace win
