// Compiled p-code modules.
//
// Module image (offsets from its first byte, words little-endian):
//   0   u8      format marker: '_' older format, else current
//   1   31      name, NUL-terminated (current format)
//   32  u8      module type            33  u8  internal version
//   34  u16     identifier table (0 none): u16 byte length, 36-byte rows
//   36  u16     code: starts 2 bytes after the offset
//   38  u16     constants (0 none): start 2 bytes after the offset
//   40  u16     line table (0 none): u16 length counted from its first
//               byte, rows {u16 code offset, u16 unused, u16 line}
//   42  u16     class table (0 none): starts 2 bytes after the offset
//   44  u16     flag word (0x100 running)
// Older format: a NUL-terminated text from offset 0 ('_' and the name),
// then type, version and the six words above, no class table.
#include "sb/module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/loc.h"
#include "core/mem.h"
#include "core/prj.h"
#include "sb/etat.h"
#include "sb/opcodes.h"

namespace kv {
namespace {

#pragma pack(push, 1)
struct EnTete {
  std::uint8_t type;      // module type
  std::uint8_t version;   // internal version
  std::uint16_t ids;      // identifier table offset
  std::uint16_t code;     // code offset
  std::uint16_t consts;   // constants offset
  std::uint16_t lignes;   // line table offset
  std::uint16_t classes;  // class table offset
  std::uint16_t flags;    // flag word
};
#pragma pack(pop)
static_assert(sizeof(EnTete) == 14);

bool Ancien(const void* m) { return static_cast<const std::uint8_t*>(m)[0] == '_'; }

EnTete* Tete(const void* m) {
  auto* p = static_cast<std::uint8_t*>(const_cast<void*>(m));
  if (Ancien(m)) return reinterpret_cast<EnTete*>(p + std::strlen(reinterpret_cast<char*>(p)) + 1);
  return reinterpret_cast<EnTete*>(p + 32);
}

std::uint8_t* A(const void* m, std::uint32_t off) {
  return static_cast<std::uint8_t*>(const_cast<void*>(m)) + off;
}

std::uint16_t Mot(const std::uint8_t* p) {
  std::uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

}  // namespace

char* pszWrNomModule(const void* module) { return reinterpret_cast<char*>(A(module, 1)); }

void vWrFixeNomModule(void* module, const char* name) {
  if (std::strlen(name) > 30) Probleme("strlen(pszName)<=30", "SBEXE", __LINE__);
  if (Ancien(module)) Probleme("Ancien format de module", "SBEXE", __LINE__);
  std::strcpy(pszWrNomModule(module), name);
}

void vWrTableIdentificateurs(const void* module, WR_TableIds* out) {
  const EnTete* h = Tete(module);
  if (!h->ids) {
    *out = {};
    return;
  }
  std::uint16_t n = Mot(A(module, h->ids)) / sizeof(WR_Identificateur);
  *out = {reinterpret_cast<WR_Identificateur*>(A(module, h->ids + 2u)), n, n};
}

std::uint8_t* pWrDebutCode(const void* module) { return A(module, Tete(module)->code + 2u); }

std::uint8_t* pWrConstantes(const void* module) {
  const EnTete* h = Tete(module);
  return h->consts ? A(module, h->consts + 2u) : nullptr;
}

std::uint8_t* pWrTableLignes(const void* module) {
  const EnTete* h = Tete(module);
  return h->lignes ? A(module, h->lignes) : nullptr;
}

std::uint8_t* pWrTableClasses(const void* module) {
  if (Ancien(module)) return nullptr;
  const EnTete* h = Tete(module);
  return h->classes ? A(module, h->classes + 2u) : nullptr;
}

char* pszWrNomEtFlags(const void* module, std::uint16_t* flags) {
  *flags = Tete(module)->flags;
  return pszWrNomModule(module);
}

std::int16_t nWrTypeModule(const void* module) { return Ancien(module) ? 0 : Tete(module)->type; }
std::int16_t nWrVersionModule(const void* module) { return Tete(module)->version; }

std::uint16_t wWrAjouteFlags(void* module, std::uint16_t bits) {
  if (Ancien(module)) return 0;
  EnTete* h = Tete(module);
  std::uint16_t old = h->flags;
  h->flags = static_cast<std::uint16_t>(old | bits);
  return old;
}

std::uint16_t wWrRetireFlags(void* module, std::uint16_t bits) {
  if (Ancien(module)) return 0;
  EnTete* h = Tete(module);
  std::uint16_t old = h->flags;
  h->flags = static_cast<std::uint16_t>(old & ~bits);
  return old;
}

namespace {

// Walks the line rows: the `other` column of the last row whose `key`
// column is not greater than the value.
std::uint16_t ChercheLigne(const void* module, int key, int other, std::uint16_t value) {
  WR_VERIFIE(module != nullptr);
  const std::uint8_t* t = pWrTableLignes(module);
  if (!t) return 0;
  std::uint16_t rows = static_cast<std::uint16_t>((Mot(t) - 2) / 6);
  std::uint16_t answer = 0;
  for (std::uint16_t i = 0; i < rows; ++i) {
    const std::uint8_t* row = t + 2 + 6 * i;
    if (Mot(row + 2 * key) > value) break;
    answer = Mot(row + 2 * other);
  }
  return answer;
}

}  // namespace

std::uint16_t nWrLigneDeCode(const void* module, std::uint16_t offset) {
  return ChercheLigne(module, 0, 2, offset);
}

std::uint16_t nWrCodeDeLigne(const void* module, std::uint16_t line) {
  return ChercheLigne(module, 2, 0, line);
}

// ---- the check of a module read from outside ----

namespace {

struct Zone {
  std::uint32_t debut, fin;  // [debut, fin) in the image
};

const char* VerifieCode(const std::uint8_t* code, std::uint32_t n, std::uint16_t nIds, const std::uint8_t* cst,
                        std::uint32_t nCst) {
  std::vector<std::uint8_t> debut(n + 1, 0);
  std::vector<std::uint16_t> cibles;
  std::uint32_t pc = 0;
  while (pc < n) {
    debut[pc] = 1;
    std::uint8_t op = code[pc++];
    if (op >= WR_NB_OPCODES) return "unknown opcode";
    for (const char* k = gWrOpcodes[op].pszOperandes; *k; ++k) {
      std::uint16_t sz = wWrTailleOperande(*k);
      if (pc + sz > n) return "operand past the end of the code";
      std::uint16_t w = sz >= 2 ? Mot(code + pc) : 0;
      if (*k == 'i' && w >= nIds) return "identifier row out of range";
      if (*k == 't') cibles.push_back(w);
      if (*k == 'c' && (!cst || w + 2u > nCst || w + 2u + Mot(cst + w) > nCst)) return "constant out of range";
      pc += sz;
    }
  }
  for (std::uint16_t t : cibles)
    if (t >= n || !debut[t]) return "jump target not on an instruction";
  return nullptr;
}

}  // namespace

const char* pszWrVerifieModule(const void* module, std::uint32_t size, WR_InfoModule* info) {
  const auto* m = static_cast<const std::uint8_t*>(module);
  if (!m || size < 2) return "image too small";
  std::uint32_t tete;
  if (m[0] == '_') {
    const void* nul = std::memchr(m, 0, std::min<std::uint32_t>(size, 32));
    if (!nul) return "name without terminator";
    tete = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - m) + 1;
  } else {
    if (size < 32) return "image too small";
    if (!std::memchr(m + 1, 0, 31)) return "name without terminator";
    tete = 32;
  }
  if (tete + sizeof(EnTete) > size) return "header past the end";
  EnTete h;
  std::memcpy(&h, m + tete, sizeof h);
  std::uint32_t finTete = tete + sizeof(EnTete);
  // Area starts, so that an area ends where the next begins.
  std::vector<std::uint32_t> bornes = {size};
  for (std::uint16_t o : {h.ids, h.code, h.consts, h.lignes, m[0] == '_' ? std::uint16_t(0) : h.classes})
    if (o) bornes.push_back(o);
  auto fin = [&](std::uint32_t o) {
    std::uint32_t f = size;
    for (std::uint32_t b : bornes)
      if (b > o && b < f) f = b;
    return f;
  };
  auto dedans = [&](std::uint16_t o) { return o >= finTete && o + 2u <= size; };
  if (!dedans(h.code)) return "code area outside the image";
  std::uint16_t nIds = 0;
  if (h.ids) {
    if (!dedans(h.ids)) return "identifier table outside the image";
    std::uint16_t len = Mot(m + h.ids);
    if (len % sizeof(WR_Identificateur) || h.ids + 2u + len > fin(h.ids)) return "identifier table length";
    nIds = len / sizeof(WR_Identificateur);
    for (std::uint16_t i = 0; i < nIds; ++i)
      if (!std::memchr(m + h.ids + 2 + 36 * i, 0, 21)) return "identifier name without terminator";
  }
  std::uint32_t nCst = 0;
  if (h.consts) {
    if (!dedans(h.consts)) return "constants outside the image";
    nCst = fin(h.consts) - h.consts - 2;
  }
  if (h.lignes) {
    if (!dedans(h.lignes)) return "line table outside the image";
    std::uint16_t len = Mot(m + h.lignes);
    if (len < 2 || (len - 2) % 6 || h.lignes + len > fin(h.lignes)) return "line table length";
  }
  if (m[0] != '_' && h.classes) {
    if (!dedans(h.classes) || h.classes + 4u > size) return "class table outside the image";
  }
  std::uint32_t nCode = fin(h.code) - h.code - 2;
  if (const char* err = VerifieCode(m + h.code + 2, nCode, nIds, h.consts ? m + h.consts + 2 : nullptr, nCst))
    return err;
  if (info) *info = {size, nCode, nCst};
  return nullptr;
}

// ---- declared modules ----
//
// The rows the executor reads (WR_ModuleDeclare) and, after the capacity's
// rows in the same block, where each module came from (Origine). A module
// found in an object space runs from a copy in a block of its own: the
// space may compact or grow under the interpreter (an allocation anywhere
// in it moves its objects), and the copy stays where it is for as long as
// it is declared. A module declared by its address is used in place.

namespace {

struct Origine {
  dyn::Espace pEspace;        // space of the object copied; null: used in place
  DYN_HandleObjet h;          // its handle
  std::uint32_t nTaille;      // its size when copied
  std::uint64_t nEmpreinte;   // digest of its bytes when copied
  char szAffiche[26];         // element name that held it, empty when none
};

constexpr std::uint32_t kRang = sizeof(WR_ModuleDeclare) + sizeof(Origine);

Origine* Origines(WR_Etat& e) { return reinterpret_cast<Origine*>(e.pDecl + e.wDeclCap); }

Origine* OrigineDe(WR_Etat& e, std::uint16_t n) { return n && n <= e.wDeclNb ? &Origines(e)[n - 1] : nullptr; }

// FNV-1a: tells an object that still holds the bytes copied from one that
// took its handle later (a space freed and made again, a project reopened).
std::uint64_t Empreinte(const void* p, std::uint32_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint32_t i = 0; i < n; ++i) h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 0x100000001b3ull;
  return h;
}

// A new row (the table grows by 64 rows); 0 when the table is full or
// there is no memory.
std::uint16_t NouveauRang(WR_Etat& e) {
  if (e.wDeclNb == e.wDeclCap) {
    std::uint16_t old = e.wDeclCap;
    std::uint16_t cap = static_cast<std::uint16_t>(old + 64);
    if (std::uint32_t{cap} * kRang + 2 > MEM_TAILLE_MAX) return 0;
    auto taille = static_cast<std::uint16_t>(cap * kRang);
    void* p = e.pDecl ? pMEM_RealloueSansErreur(e.pDecl, taille) : pMEM_AlloueSansErreur(taille);
    if (!p) return 0;
    e.pDecl = static_cast<WR_ModuleDeclare*>(p);
    // The origins follow the rows: move them past the new rows.
    std::memmove(e.pDecl + cap, e.pDecl + old, old * sizeof(Origine));
    e.wDeclCap = cap;
  }
  return ++e.wDeclNb;
}

// Fills row n for a checked module image.
void Declare(WR_Etat& e, std::uint16_t n, std::uint8_t* module, const WR_InfoModule& info, const Origine& from) {
  OublieResolutions(e);
  WR_ModuleDeclare d{module, info, {}, pWrDebutCode(module), pWrConstantes(module),
                     Ancien(module) ? nullptr : reinterpret_cast<std::uint8_t*>(&Tete(module)->flags)};
  vWrTableIdentificateurs(module, &d.ids);
  e.pDecl[n - 1] = d;
  Origines(e)[n - 1] = from;
}

void LibereCopie(WR_Etat& e, std::uint16_t n) {
  Origine& o = Origines(e)[n - 1];
  if (o.pEspace && e.pDecl[n - 1].p) {
    bMEM_Libere(e.pDecl[n - 1].p);
    e.pDecl[n - 1].pFlags = nullptr;
  }
  o = Origine{};
  e.pDecl[n - 1].p = nullptr;
}

}  // namespace

std::uint16_t nWrNumeroModule(const void* module) {
  WR_Etat& e = E();
  for (std::uint16_t i = 0; i < e.wDeclNb; ++i)
    if (e.pDecl[i].p == module) return i + 1;
  return 0;
}

WR_ModuleDeclare* pWrModuleDeclare(std::uint16_t n) {
  WR_Etat& e = E();
  return n && n <= e.wDeclNb ? &e.pDecl[n - 1] : nullptr;
}

bool bWrDeclareModule(void* module, std::uint32_t size) {
  WR_InfoModule info;
  if (pszWrVerifieModule(module, size, &info)) return false;
  WR_Etat& e = E();
  std::uint16_t n = nWrNumeroModule(module);
  Origine from = n ? *OrigineDe(e, n) : Origine{};
  if (!n && !(n = NouveauRang(e))) return false;
  Declare(e, n, static_cast<std::uint8_t*>(module), info, from);
  return true;
}

void* pWrDeclareObjet(dyn::Espace space, DYN_HandleObjet h) {
  if (!bCHG_HandleValide(space, h)) return nullptr;
  WR_Etat& e = E();
  const void* objet = dyn::pDynObjet(space, h);
  std::uint32_t size = dyn::nDynTaille(space, h);
  std::uint64_t empreinte = Empreinte(objet, size);
  // The row of an earlier copy of this object: the same bytes give that
  // copy; other bytes (the object was replaced) take the row over when the
  // earlier copy is not running.
  std::uint16_t n = 0;
  for (std::uint16_t i = 0; i < e.wDeclNb; ++i) {
    const Origine& o = Origines(e)[i];
    if (o.pEspace != space || o.h != h || !e.pDecl[i].p) continue;
    if (o.nTaille == size && o.nEmpreinte == empreinte) return e.pDecl[i].p;
    if (!n && !Ancien(e.pDecl[i].p) && !(Tete(e.pDecl[i].p)->flags & MOD_EN_COURS)) n = i + 1;
  }
  WR_InfoModule info;
  if (pszWrVerifieModule(objet, size, &info)) return nullptr;
  // The element name is taken now: the copy lies in no space of the project.
  Origine from{space, h, size, empreinte, {}};
  if (const char* element = pszLOC_NomElementCode(objet))
    std::snprintf(from.szAffiche, sizeof from.szAffiche, "%s", element);
  auto* copie = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size)));
  if (copie && n) LibereCopie(e, n);
  else if (copie) n = NouveauRang(e);
  if (!n) {
    if (copie) bMEM_Libere(copie);
    return nullptr;
  }
  std::memcpy(copie, objet, size);
  Declare(e, n, copie, info, from);
  return copie;
}

void vWrValideAppels(WR_Etat& e) {
  std::uint32_t generation = dwPRJ_Generation();
  if (generation == e.dwGenProjet) return;
  OublieResolutions(e);
  e.dwGenProjet = generation;
}

void vWrRetireModule(const void* module) {
  WR_Etat& e = E();
  // Numbers stay stable: a removed module leaves an empty row.
  if (std::uint16_t n = nWrNumeroModule(module)) LibereCopie(e, n);
  OublieResolutions(e);
}

void vWrOublieModules() {
  WR_Etat& e = E();
  for (std::uint16_t n = 1; n <= e.wDeclNb; ++n) LibereCopie(e, n);
  if (e.pDecl) bMEM_Libere(e.pDecl);
  e.pDecl = nullptr;
  e.wDeclNb = e.wDeclCap = 0;
  OublieResolutions(e);
}

const WR_InfoModule* pWrInfoModule(const void* module) {
  WR_ModuleDeclare* d = pWrModuleDeclare(nWrNumeroModule(module));
  return d ? &d->info : nullptr;
}

const char* pszWrNomAffiche(const void* module) {
  // A copy lies in no space: its element was named when it was copied.
  WR_Etat& e = E();
  const Origine* o = OrigineDe(e, nWrNumeroModule(module));
  const char* element = o && o->pEspace ? o->szAffiche : pszLOC_NomElementCode(module);
  return element && *element ? element : pszWrNomModule(module);
}

const void* pWrObjetOrigine(const void* module) {
  WR_Etat& e = E();
  const Origine* o = OrigineDe(e, nWrNumeroModule(module));
  if (!o || !o->pEspace || !bCHG_HandleValide(o->pEspace, o->h)) return module;
  const void* objet = dyn::pDynObjet(o->pEspace, o->h);
  return dyn::nDynTaille(o->pEspace, o->h) == o->nTaille && Empreinte(objet, o->nTaille) == o->nEmpreinte ? objet : module;
}

void* pWrChercheModule(const char* name) {
  // The procedures of the open project first (copied and checked when first
  // found), then the modules declared in place by their loaders; the copies
  // of procedures are reached only through the project.
  dyn::Espace space{};
  DYN_HandleObjet h = 0;
  if (pstLOC_ChercheProcedure(name, nullptr, &space, &h)) {
    if (void* m = pWrDeclareObjet(space, h)) return m;
  }
  WR_Etat& e = E();
  std::size_t n = std::strcspn(name, ".");
  for (std::uint16_t i = 0; i < e.wDeclNb; ++i) {
    if (!e.pDecl[i].p || Origines(e)[i].pEspace) continue;
    const char* mn = pszWrNomModule(e.pDecl[i].p);
    std::size_t k = std::strcspn(mn, ".");
    if (k == n && strncasecmp(mn, name, n) == 0) return e.pDecl[i].p;
  }
  return nullptr;
}

}  // namespace kv
