// What the OLE fields read of the registration database, in both forms:
// the registered servers, a class's verbs and the class of a file's
// extension.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "output/ole.h"
#include "win/registry.h"

namespace kv {
namespace {

// The text as a block of the memory layer (freed by the caller), null when
// it is empty.
char* Bloc(const std::string& text) {
  if (text.empty()) return nullptr;
  auto* p = static_cast<char*>(pMEM_AlloueGrand(static_cast<std::uint32_t>(text.size() + 1)));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

bool Valeur(const std::string& key, char* out, win::LONG size) {
  return win::RegQueryValue(win::HKEY_CLASSES_ROOT, key.c_str(), out, &size) == win::ERROR_SUCCESS;
}

}  // namespace

char* pszOLE_Serveurs(std::int16_t* count) {
  std::string text;
  std::int16_t n = 0;
  char key[260];
  for (win::DWORD i = 0; win::RegEnumKey(win::HKEY_CLASSES_ROOT, i, key, sizeof key) == win::ERROR_SUCCESS; ++i) {
    char server[260], name[260];
    if (!Valeur(std::string(key) + "\\protocol\\StdFileEditing\\server", server, sizeof server) || !*server)
      continue;
    if (!Valeur(key, name, sizeof name)) name[0] = '\0';
    char line[128 + 1 + 260 + 3];
    std::snprintf(line, sizeof line, "%-128.128s\t%s", name, key);
    if (n++) text += "\r\n";
    text += line;
  }
  if (count) *count = n;
  return Bloc(text);
}

char* pszOLE_Verbes(const char* className, std::int16_t* count) {
  std::string text;
  std::int16_t n = 0;
  for (;; ++n) {
    char verb[512];
    if (!Valeur(std::string(className) + "\\protocol\\StdFileEditing\\verb\\" + std::to_string(n), verb,
                sizeof verb))
      break;
    if (n) text += "\r\n";
    text += verb;
  }
  if (count) *count = n;
  return Bloc(text);
}

void vOLE_Extension(const char* fileName, char* className) {
  std::string f = fileName ? fileName : "";
  std::size_t slash = f.find_last_of('\\'), dot = f.rfind('.');
  className[0] = '\0';
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  if (!Valeur(f.substr(dot), className, 129)) className[0] = '\0';
}

}  // namespace kv
