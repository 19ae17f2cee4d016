// Reading a project's members from the debugger, through the system's own
// container and object-space readers.
#include "source.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/dyn.h"
#include "core/dynfile.h"
#include "core/prj.h"
#include "lib/container.h"
#include "lib/sbasm.h"
#include "win/dos.h"

namespace kvdbg {
namespace {

// Owns one loaded object space and frees it on leaving scope, so the readers below can return
// early at any point. It must not be copied, since both copies would free the same space.
struct Espace {
  kv::DYN_Espace* e = nullptr;
  kv::DYN_HandleObjet racine = 0;
  ~Espace() {
    if (e) kv::vDynLibereEspace(e);
  }
};

// A member of a container (a DOS path) loaded as an object space.
bool Charge(const std::string& dos, const std::string& member, Espace* out) {
  std::string linux;
  if (win::dos::LinuxPath(dos.c_str(), &linux) != 0) return false;
  // mkstemp gives each call its own file, so debuggers running side by side do not overwrite each
  // other. Only the name is needed afterwards, hence the close.
  char tmp[] = "/tmp/kvdbgXXXXXX";
  int fd = mkstemp(tmp);
  if (fd < 0) return false;
  close(fd);
  bool ok = kvfix::ExtractMember(linux, member, tmp).empty();
  std::ifstream f(tmp, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // Removed before the result is tested, so a failed extraction leaves no file behind.
  unlink(tmp);
  if (!ok || bytes.empty()) return false;
  out->e = kv::pstDynChargeMemoire(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &out->racine, nullptr);
  return out->e != nullptr;
}

// Copies the object out, so the text outlives the space. The length comes from the space and not
// from a NUL, as p-code may hold zero bytes; an invalid handle gives an empty string.
std::string Objet(Espace& s, kv::DYN_HandleObjet h) {
  if (!kv::bCHG_HandleValide(s.e, h)) return {};
  const char* p = static_cast<const char*>(kv::pDynObjet(s.e, h));
  return p ? std::string(p, kv::nDynTaille(s.e, h)) : std::string();
}

std::vector<std::string> Lignes(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Cuts the line at its first NUL: "AB" followed by two zero bytes becomes "AB".
    out.push_back(l.substr(0, strnlen(l.c_str(), l.size())));
  }
  return out;
}

// The instructions of the element's code, each with its line, from the
// disassembly.
std::vector<LigneSource> Code(const std::string& dos, const std::string& member, const std::string& element) {
  Espace s;
  if (!Charge(dos, member, &s)) return {};
  std::string rows = Objet(s, s.racine);
  std::vector<LigneSource> out;
  // The root object is read as an array of fixed-size rows, and an incomplete row at the end is
  // ignored.
  for (std::size_t i = 0; i + sizeof(kv::CHG_LigneNom) <= rows.size(); i += sizeof(kv::CHG_LigneNom)) {
    kv::CHG_LigneNom r;
    std::memcpy(&r, rows.data() + i, sizeof r);
    // Ends the name within the copied row, so that strcasecmp stops even when no NUL was stored.
    r.szNom[25] = 0;
    if (strcasecmp(r.szNom, element.c_str()) != 0) continue;
    std::string image = Objet(s, r.hObjet);
    unsigned line = 0;
    for (const std::string& l : Lignes(kvfix::SbDisassemble(std::vector<std::uint8_t>(image.begin(), image.end())))) {
      if (l.rfind(".line ", 0) == 0) {
        line = static_cast<unsigned>(std::strtoul(l.c_str() + 6, nullptr, 10));
      } else if (line && !l.empty() && l.back() != ':') {  // labels left out
        if (l == "end" || l.rfind("module ", 0) == 0) break;
        out.push_back({line, l});
      }
    }
    break;
  }
  return out;
}

struct Reference {
  std::string path, member;
  kv::DYN_HandleObjet handle = 0;  // the source member's object, 0 none
};

// The runtime's "path,member,handle".
bool Decoupe(const std::string& reference, Reference* r) {
  // Splits at the first and last comma: "A,B,7" gives path A, member B, handle 7. A text with
  // fewer than two commas is refused, and a handle that is no number becomes 0, which Membre takes
  // as no source.
  std::size_t a = reference.find(','), b = reference.rfind(',');
  if (a == std::string::npos || a == b) return false;
  r->path = reference.substr(0, a);
  r->member = reference.substr(a + 1, b - a - 1);
  r->handle = static_cast<kv::DYN_HandleObjet>(std::strtoul(reference.c_str() + b + 1, nullptr, 10));
  return true;
}

std::vector<std::string> Membre(const Reference& r) {
  Espace s;
  if (!r.handle || !Charge(r.path, r.member, &s)) return {};
  return Lignes(Objet(s, r.handle));
}

std::vector<LigneSource> CodeDe(const Reference& r, const std::string& element) {
  return Code(r.path, r.member == "SOURCEIN" ? "PCODEINT" : "PCODEPRG", element);
}

}  // namespace

std::vector<LigneSource> SourceEntiere(const std::string& reference, const std::string& element, unsigned line) {
  Reference r;
  if (!Decoupe(reference, &r)) return {};
  std::vector<LigneSource> out;
  for (const std::string& l : Membre(r)) out.push_back({static_cast<unsigned>(out.size() + 1), l});
  return line >= 1 && line <= out.size() ? out : CodeDe(r, element);
}

std::vector<std::string> LignesSource(const std::string& reference, const std::string& element, unsigned line) {
  Reference r;
  if (!Decoupe(reference, &r)) return {};
  std::vector<std::string> all = Membre(r);
  if (line >= 1 && line <= all.size()) return {all[line - 1]};
  std::vector<std::string> out;
  for (const LigneSource& l : CodeDe(r, element))
    if (l.ligne == line) out.push_back(l.texte);
  return out;
}

}  // namespace kvdbg
