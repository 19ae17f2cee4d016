// Loadable plug-ins: shared objects of this system in the configured
// folder only, checked before they are loaded. The file is opened once,
// checked through its descriptor and loaded through that descriptor, so
// what was checked is what runs. A loaded module stays until the host ends
// (its controls run its code).
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/rirer416/vbx_modele.h"
#include "win/session.h"

namespace rirer {
namespace {

std::map<std::string, std::vector<const VBX_Classe*>>& Charges() {
  static std::map<std::string, std::vector<const VBX_Classe*>> m;
  return m;
}

bool Refuse(const std::string& quoi, const char* pourquoi) {
  std::fprintf(stderr, "RIRER416: %s refused: %s\n", quoi.c_str(), pourquoi);
  return false;
}

// Owned by the user or root, writable by no one else.
bool Sur(const struct stat& st) { return (st.st_uid == geteuid() || st.st_uid == 0) && !(st.st_mode & (S_IWGRP | S_IWOTH)); }

// "switch.so" for "SWITCH.VBX"; empty for a name of any other character.
std::string NomModule(const std::string& fichier) {
  std::string base = fichier.substr(0, fichier.rfind('.'));
  if (base.empty() || base.size() > 64) return {};
  for (char& c : base) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return base + ".so";
}

std::string Dossier() {
  std::string d = win::session::Setting("VBX", "Plugins", "");
  if (!d.empty() && d[0] != '/') d = win::session::Root() + "/" + d;
  return d;
}

// Opens, checks and loads the module; its classes into *out.
bool Charge(const std::string& module, std::vector<const VBX_Classe*>* out) {
  std::string dossier = Dossier();
  if (dossier.empty()) return false;  // no folder configured: nothing loadable
  int d = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st{};
  if (d < 0) return Refuse(dossier, "no such folder");
  bool dossierSur = fstat(d, &st) == 0 && Sur(st);
  int f = dossierSur ? openat(d, module.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  close(d);
  if (!dossierSur) return Refuse(dossier, "the folder is not the user's alone");
  if (f < 0) return false;  // no such plug-in
  bool sur = fstat(f, &st) == 0 && S_ISREG(st.st_mode) && Sur(st);
  void* lib = nullptr;
  if (sur) lib = dlopen(("/proc/self/fd/" + std::to_string(f)).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(f);
  if (!sur) return Refuse(module, "the file is not the user's alone");
  if (!lib) return Refuse(module, dlerror());
  auto* entree = reinterpret_cast<VBX_FnClasses*>(dlsym(lib, VBX_ENTREE));
  std::uint32_t version = 0;
  std::size_t n = 0;
  const VBX_Classe* const* classes = entree ? entree(&version, &n) : nullptr;
  if (!classes || version != VBX_INTERFACE) {
    dlclose(lib);
    return Refuse(module, "no classes of this interface");
  }
  out->assign(classes, classes + n);
  return true;
}

}  // namespace

const VBX_Classe* pVBX_ClasseChargee(const std::string& fichier, const std::string& nom) {
  std::string module = NomModule(fichier);
  if (module.empty()) return nullptr;
  auto it = Charges().find(module);
  if (it == Charges().end()) {
    std::vector<const VBX_Classe*> classes;
    if (!Charge(module, &classes)) return nullptr;
    it = Charges().emplace(module, std::move(classes)).first;
  }
  for (const VBX_Classe* c : it->second)
    if (strcasecmp(c->fichier, fichier.c_str()) == 0 && strcasecmp(c->nom, nom.c_str()) == 0) return c;
  return nullptr;
}

}  // namespace rirer
