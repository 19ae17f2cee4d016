// The class layer. Class records and their lists live on the heap of the
// module; the client's table of them is reached through its data segment.
#include "sb/classes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kv/segment.h"
#include "sb/etat.h"
#include "sb/module.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr std::uint16_t CLF_PENDING = 1, CLF_DRAFT = 2, CLF_UNDEFINED = 4;

struct Classe;
struct Ancetre {
  Classe* p;          // ancestor class
  bool bPublic;       // public ancestor
  std::uint16_t off;  // offset of its part
};
struct Membre {
  std::string nom;    // member name
  WR_Type t;          // its type (class handle in the length word)
  Classe* cls;        // member's class, or null
  bool bPublic;       // public member
  std::uint16_t off;  // offset in the instance
};
struct Methode {
  std::string nom;    // upper case
  bool bPublic;       // public method
  void* code;         // compiled module
};
struct Classe {
  std::uint16_t h = 0;               // class handle
  std::uint16_t flags = 0;           // CLF_*
  std::string nom;                   // class name
  std::vector<Ancetre> ancetres;     // in order
  std::vector<Membre> membres;       // in order
  std::vector<Methode> methodes;     // registered methods
  std::uint16_t taille = 2;          // instance size
  void* ouverture = nullptr;         // opening code
  void* fermeture = nullptr;         // closing code
  std::uint32_t vivants = 0;         // instances in use
};
struct Composant {
  void* ouverture;                   // opening code
  void* fermeture;                   // closing code
  std::vector<void*> methodes;       // procedure set
};
struct Table {
  std::vector<std::unique_ptr<Classe>> classes;
  std::vector<Composant> composants;
};

struct ClassesGlobals {
  Table* table;  // the client's classes
};

win::PerClient<ClassesGlobals> g(KvSegment());

Table& T() {
  if (!g->table) g->table = new Table;
  return *g->table;
}

Classe* C(std::uint16_t h) {
  if (h == HNOCLASS || h > T().classes.size()) Probleme("hClass!=HNOCLASS", "SBOBJET", __LINE__);
  return T().classes[h - 1].get();
}

Classe* ParNom(const std::string& n) {
  for (auto& c : T().classes)
    if (c->nom == n) return c.get();
  return nullptr;
}

Classe* Nouvelle(const std::string& n, std::uint16_t flags) {
  auto c = std::make_unique<Classe>();
  c->nom = n;
  c->flags = flags;
  c->h = static_cast<std::uint16_t>(T().classes.size() + 1);
  T().classes.push_back(std::move(c));
  return T().classes.back().get();
}

Classe* Trouve(const std::string& n, Classe* user) {
  Classe* c = ParNom(n);
  if (!c) c = Nouvelle(n, CLF_UNDEFINED);
  if (c->flags & (CLF_PENDING | CLF_UNDEFINED)) user->flags |= CLF_PENDING;
  return c;
}

// Bounds-checked reader of a class image.
struct Lecteur {
  const std::uint8_t* p;
  std::uint32_t n, i = 0;
  std::uint8_t Octet() {
    if (i >= n) Probleme("image de classe tronqu\xE9" "e", "SBOBJET", __LINE__);
    return p[i++];
  }
  std::string Texte() {
    std::uint8_t k = Octet();
    if (i + k > n || k > 20) Probleme("nom de classe", "SBOBJET", __LINE__);
    std::string s(reinterpret_cast<const char*>(p + i), k);
    i += k;
    return s;
  }
  void Bloc(void* out, std::uint32_t k) {
    if (i + k > n) Probleme("image de classe tronqu\xE9" "e", "SBOBJET", __LINE__);
    std::memcpy(out, p + i, k);
    i += k;
  }
};

void Dispose(Classe* c) {
  if (!(c->flags & CLF_PENDING)) return;
  if (c->flags & CLF_DRAFT) {
    if (c->ouverture) vWrFixeLocalisation(c->ouverture, 0);
    EchecTexte(4231, c->nom.c_str(), 0);
  }
  c->flags |= CLF_DRAFT;
  std::uint32_t off = 2;
  for (auto& a : c->ancetres) {
    if (a.p->flags & CLF_UNDEFINED) EchecTexte(4207, a.p->nom.c_str(), 0);
    Dispose(a.p);
    a.off = static_cast<std::uint16_t>(off);
    off += a.p->taille;
  }
  for (auto& m : c->membres) {
    if (m.cls) {
      if (m.cls->flags & CLF_UNDEFINED) EchecTexte(4207, m.cls->nom.c_str(), 0);
      Dispose(m.cls);
    }
    m.off = static_cast<std::uint16_t>(off);
    off += wWrTailleValeur(&m.t, false);
  }
  if (off > MEM_TAILLE_MAX) Echec(4221);
  c->taille = static_cast<std::uint16_t>(off);
  c->flags &= static_cast<std::uint16_t>(~CLF_PENDING);
}

// Own list first, then ancestors; the offset adds the parts crossed.
template <class F>
std::int32_t Cherche(Classe* c, bool inside, F match) {
  if (std::int32_t r = match(c, inside); r >= 0) return r;
  for (auto& a : c->ancetres) {
    if (!inside && !a.bPublic) continue;
    std::int32_t r = Cherche(a.p, false, match);
    if (r >= 0) return r + a.off;
  }
  return -1;
}

}  // namespace

bool bWrInitClasses() {
  // A new client's data is a copy of another's: the table is its own.
  g->table = new Table;
  return true;
}

void vWrFinClasses() {
  Table& t = T();
  for (auto& c : t.classes) {
    if (c->vivants && bWrModeDebug()) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "Classe %s: %lu objet(s) non lib\xE9r\xE9(s)", c->nom.c_str(),
                    static_cast<unsigned long>(c->vivants));
      win::MessageBox(0, buf, "Sarbo", win::MB_OK);
    }
  }
  delete g->table;
  g->table = nullptr;
}

bool bWrDeclareComposant(void* opening, void* closing, void* const* methods, std::uint16_t n) {
  T().composants.push_back({opening, closing, std::vector<void*>(methods, methods + n)});
  return true;
}

std::uint16_t hWrChargeImageClasse(const std::uint8_t* image, std::uint32_t avail) {
  Lecteur r{image, avail};
  std::uint16_t size;
  r.Bloc(&size, 2);
  if (size > avail) Probleme("wImgSize<=avail", "SBOBJET", __LINE__);
  r.n = size;
  std::string nom = r.Texte();
  Classe* c = ParNom(nom);
  if (c) {
    // A second image of the same class would append a second set of
    // members: it is refused.
    if (!(c->flags & CLF_UNDEFINED)) Probleme("pstClass->wFlag&CLF_UNDEFINED", "SBOBJET", __LINE__);
    c->flags &= static_cast<std::uint16_t>(~CLF_UNDEFINED);
  } else {
    c = Nouvelle(nom, 0);
  }
  std::uint32_t off = 2;
  for (;;) {
    std::uint8_t f = r.Octet();
    if (f & 0x04) break;
    if (f & 0x01) {
      Classe* a = Trouve(r.Texte(), c);
      c->ancetres.push_back({a, (f & 0x02) != 0, static_cast<std::uint16_t>(off)});
      off += a->taille;
      continue;
    }
    Membre m{r.Texte(), {}, nullptr, (f & 0x02) != 0, static_cast<std::uint16_t>(off)};
    r.Bloc(&m.t, sizeof m.t);
    if (f & 0x08) {
      m.cls = Trouve(r.Texte(), c);
      m.t.wLng = m.cls->h;
    }
    off += TypeCode(m.t) == TYP_OBJET && m.cls && (m.cls->flags & (CLF_PENDING | CLF_UNDEFINED)) ? 0
                                                                                         : wWrTailleValeur(&m.t, false);
    c->membres.push_back(m);
  }
  if (r.i != size) Probleme("wImgSize==(WORD)(p-(LPSTR)pClImg)", "SBOBJET", __LINE__);
  c->taille = static_cast<std::uint16_t>(off > MEM_TAILLE_MAX ? MEM_TAILLE_MAX : off);
  return c->h;
}

void vWrChargeClasses() {
  Table& t = T();
  for (auto& comp : t.composants) {
    std::uint8_t* ct = comp.ouverture ? pWrTableClasses(comp.ouverture) : nullptr;
    if (!ct) {
      if (comp.ouverture) vWrFixeLocalisation(comp.ouverture, 0);
      Echec(4207);
    }
    std::uint8_t* cst = pWrConstantes(comp.ouverture);
    const WR_InfoModule* info = pWrInfoModule(comp.ouverture);
    WR_VERIFIE(cst != nullptr && info != nullptr);
    std::uint16_t off;
    std::memcpy(&off, ct, 2);
    if (off >= info->nConst) Probleme("image de classe hors des constantes", "SBOBJET", __LINE__);
    Classe* c = C(hWrChargeImageClasse(cst + off, info->nConst - off));
    c->ouverture = comp.ouverture;
    c->fermeture = comp.fermeture;
    for (void* m : comp.methodes) {
      std::uint16_t flags;
      const char* n = pszWrNomEtFlags(m, &flags);
      const char* dot = std::strchr(n, '.');
      if (!dot) Probleme("pzPoint!=NULL", "SBOBJET", __LINE__);
      std::string nom(n, dot);
      if (strcasecmp(nom.c_str(), "CONSTRUCTOR") == 0) nom = "CONSTRUCTEUR";
      if (strcasecmp(nom.c_str(), "DESTRUCTOR") == 0) nom = "DESTRUCTEUR";
      if (nom.size() > 20) Probleme("STRLEN(pszName)<=SMETHODNAME", "SBOBJET", __LINE__);
      std::string up;
      for (char ch : nom) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
      c->methodes.push_back({up, (flags & 0xFF) != 0, m});
    }
  }
  bool pending = true;
  while (pending) {
    pending = false;
    for (auto& c : t.classes)
      if (c->flags & CLF_PENDING) {
        Dispose(c.get());
        pending = true;
      }
  }
  for (auto& c : t.classes)
    if (c->flags & CLF_UNDEFINED) EchecTexte(4207, c->nom.c_str(), 0);
}

std::int32_t nWrMethodeClasse(std::uint16_t cls, const char* name, bool inside, void** code, std::int16_t* reason) {
  *reason = 0;
  std::int32_t r = Cherche(C(cls), inside, [&](Classe* c, bool in) -> std::int32_t {
    for (auto& m : c->methodes)
      if (m.nom == name) {
        if (!in && !m.bPublic) {
          *reason = 1;
          return -1;
        }
        *code = m.code;
        return 0;
      }
    for (auto& m : c->membres)
      if (m.nom == name) *reason = 2;
    return -1;
  });
  if (r >= 0) *reason = 0;
  return r;
}

std::int32_t nWrMembreClasse(std::uint16_t cls, const char* name, bool inside, const WR_Type** type,
                             std::int16_t* reason) {
  *reason = 0;
  std::int32_t r = Cherche(C(cls), inside, [&](Classe* c, bool in) -> std::int32_t {
    for (auto& m : c->membres)
      if (m.nom == name) {
        if (!in && !m.bPublic) {
          *reason = 1;
          return -1;
        }
        *type = &m.t;
        return m.off;
      }
    std::string up;
    for (const char* p = name; *p; ++p) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    for (auto& m : c->methodes)
      if (m.nom == up) *reason = 2;
    return -1;
  });
  if (r >= 0) *reason = 0;
  return r;
}

std::int32_t nWrAncetreClasse(std::uint16_t cls, const char* name, bool inside, std::uint16_t* ancestor) {
  Classe* c = C(cls);
  if (c->nom == name) {
    *ancestor = cls;
    return 0;
  }
  for (auto& a : c->ancetres) {
    if (!inside && !a.bPublic) continue;
    std::int32_t r = nWrAncetreClasse(a.p->h, name, false, ancestor);
    if (r >= 0) return r + a.off;
  }
  return -1;
}

std::int16_t nWrGenreNomClasse(std::uint16_t cls, const char* name) {
  Classe* c = C(cls);
  for (auto& m : c->membres)
    if (m.nom == name) return 1;
  for (auto& m : c->methodes)
    if (m.nom == name) return 2;
  for (auto& a : c->ancetres)
    if (std::int16_t g = nWrGenreNomClasse(a.p->h, name)) return g;
  return 0;
}

std::uint16_t wWrTailleClasse(std::uint16_t cls) { return cls ? C(cls)->taille : 0; }
const char* pszWrNomClasse(std::uint16_t cls) { return C(cls)->nom.c_str(); }
std::uint16_t wWrNbClasses() { return static_cast<std::uint16_t>(T().classes.size()); }

std::uint16_t hWrClasseParNom(const char* name) {
  Classe* c = ParNom(name);
  return c ? c->h : HNOCLASS;
}

void wWrParcoursConstruction(win::FARPTR instance, std::uint16_t cls, WR_VisiteConstruction visit) {
  Classe* c = C(cls);
  std::memcpy(Adr(instance, 2), &cls, 2);
  for (auto& a : c->ancetres) visit(instance + a.off, a.p->h);
  for (auto& m : c->membres) {
    if (!m.cls) continue;
    std::int32_t n = lWrNombreElements(&m.t);
    for (std::int32_t i = 0; i < n; ++i) visit(instance + m.off + static_cast<std::uint32_t>(i) * m.cls->taille, m.cls->h);
  }
}

void wWrParcoursDestruction(win::FARPTR instance, WR_VisiteDestruction visit) {
  std::uint16_t cls;
  std::memcpy(&cls, Adr(instance, 2), 2);
  Classe* c = C(cls);
  for (auto& a : c->ancetres) visit(instance + a.off);
  for (auto& m : c->membres) {
    if (m.t.bPtr) continue;
    if (m.cls) {
      std::int32_t n = lWrNombreElements(&m.t);
      for (std::int32_t i = 0; i < n; ++i) visit(instance + m.off + static_cast<std::uint32_t>(i) * m.cls->taille);
    } else if (TypeCode(m.t) == TYP_DYN) {
      vWrLibereChaines(instance + m.off, &m.t);
    }
  }
}

win::FARPTR pWrAlloueObjet(std::uint16_t cls) {
  Classe* c = C(cls);
  void* p = pMEM_AlloueSansErreur(c->taille);
  if (!p) return 0;
  std::memset(p, 0, c->taille);
  ++c->vivants;
  return win::FarFromPtr(p);
}

bool bWrLibereObjet(std::uint16_t cls, win::FARPTR instance) {
  Classe* c = C(cls);
  void* p = win::PtrFromFar(instance, c->taille);
  if (!p || win::OFFSETOF(instance) != 0 || !c->vivants) return false;
  if (!bMEM_Libere(p)) return false;
  --c->vivants;
  return true;
}

std::uint32_t lWrObjetsVivants(std::uint16_t cls) { return C(cls)->vivants; }

}  // namespace kv
