// The value stack, the exe stack, local data and the public table of the
// current context, and the loads of values.
#include <cstdlib>
#include <cstring>

#include "core/mem.h"
#include "kv/segment.h"
#include "sb/classes.h"
#include "sb/etat.h"
#include "sb/ops.h"
#include "vazovar/fen_fonctions.h"

namespace kv {

namespace {
// Holds the per-client interpreter state and moves values between memory and the value stack. A
// push reserves its entry with NouvelleEntree, then fills in type and value; pops and reads hand
// out pointers into the stack itself. vWrEmpileContenu is the central load: it picks an entry form
// from the declared type, widening small integers and turning the text types into string handles.
// Failures leave through the Echec and error calls, and PilEmpiler turns a WR_Trap into a return
// code. Local data and the public table are growable blocks whose address can change on growth.
win::PerClient<WR_Etat> g(KvSegment());
}  // namespace

WR_Etat& E() { return *g; }

void* Adr(win::FARPTR fp, std::uint32_t bytes) { return Adr(E(), fp, bytes); }

// A size of zero is looked up as one byte, so the address is still checked.
void* AdrLente(win::FARPTR fp, std::uint32_t bytes) {
  void* p = win::PtrFromFar(fp, bytes ? bytes : 1);
  if (!p) Probleme("adresse valide", "SBEXE", __LINE__);
  return p;
}

// Places count from 1: place 1 is pPile[0]. The two reserved values must be tested first, since
// they are not stack positions.
WR_EntreePile* PlaceResultat(WR_Etat& e, std::uint16_t place) {
  if (place == WR_PLACE_AUCUNE) return nullptr;
  if (place == WR_PLACE_RESULTAT) return &e.resultat;
  return e.r.pPile + (place - 1);
}

WR_EntreePile* pWrResultat() { return &E().resultat; }

// ---- value stack ----

void PilePleine() { Echec(2703); }
void PileVide() { Echec(2705); }

namespace {

// An address takes 4 bytes whatever type it points to. Sizes without a case of their own, such as
// 0 and 6, copy all ten bytes of the value.
void CopieValeur(WR_Valeur* d, const WR_Valeur* s, std::uint8_t code, bool adr) {
  static const std::uint8_t kTaille[32] = {0, 1, 1, 2, 2, 4, 4, 4, 6, 8, 10, 0, 2, 0, 0, 0, 0, 10};
  std::uint8_t n = adr ? 4 : kTaille[code];
  switch (n) {
    case 1: d->b = s->b; break;
    case 2: d->w = s->w; break;
    case 4: d->dw = s->dw; break;
    case 8: std::memcpy(d, s, 8); break;
    default: std::memcpy(d, s, 10); break;
  }
}

void CopieType(WR_Type* d, const WR_Type* s) {
  // Without dimensions only the first four bytes (code, pointer flag, length) are written. The old
  // dimension words stay in the entry and mean nothing while NbDims is 0.
  if (NbDims(*s)) *d = *s;
  else std::memcpy(d, s, 4);
}

}  // namespace

void vWrEmpile(const WR_Valeur* v, const WR_Type* t) {
  WR_Etat& e = E();
  WR_EntreePile* p = NouvelleEntree(e);
  if (t) {
    WR_VERIFIE(!t->bPtr);
    CopieType(&p->t, t);
  }
  // The size follows the entry's type, not t: when t is null, that is the type the entry already
  // held.
  if (v) CopieValeur(&p->v, v, TypeCode(p->t), false);
}

void vWrEmpileAdresse(win::FARPTR adr, const WR_Type* t) {
  WR_Etat& e = E();
  WR_EntreePile* p = NouvelleEntree(e);
  // This assignment also clears the value, so it has to come before the address is stored.
  if (t) *p = {{}, *t};
  p->v.dw = adr;
  p->t.cType |= TYP_ADR;
}

// The entry holds the pointer's target address and is marked by bPtr alone, without TYP_ADR;
// vWrEmpile refuses such types.
void vWrEmpilePointeur(win::FARPTR adr, const WR_Type* t) {
  WR_VERIFIE(t->bPtr);
  WR_Etat& e = E();
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = *t;
  p->v.dw = adr;
}

// Both pointers lead into the popped entry, which the next push reuses, so the caller must finish
// with them before that.
void vWrDepile(WR_Valeur** v, WR_Type** t) {
  WR_EntreePile* p = Depile(E());
  *v = &p->v;
  *t = &p->t;
}

void vWrLitPile(std::uint16_t depth, WR_Valeur** v, WR_Type** t) {
  WR_Etat& e = E();
  // Depth 0 is the top entry. With 3 entries, depth 2 reaches the lowest one and depth 3 fails.
  if (e.r.pSP - e.r.pPile <= depth) Echec(2705);
  WR_EntreePile* p = e.r.pSP - 1 - depth;
  *v = &p->v;
  *t = &p->t;
}

std::uint16_t wWrNbEntrees() {
  WR_Etat& e = E();
  return static_cast<std::uint16_t>(e.r.pSP - e.r.pPile);
}

std::uint32_t wWrTailleValeur(const WR_Type* t, bool element) {
  static const std::uint8_t kTaille[32] = {0, 1, 1, 2, 2, 4, 4, 4, 6, 8, 10, 0, 2, 0, 0, 0, 0, 10};
  std::uint8_t code = TypeCode(*t);
  if (!element && ((t->cType & TYP_ADR) || t->bPtr)) return 4;
  std::uint32_t n;
  if (code >= TYP_NUMTEXTE && code <= TYP_COMPOSE && code != TYP_DYN) {
    // A numeric text keeps its width in the high byte of wLng: 0x0A02 gives 10 bytes.
    n = code == TYP_NUMTEXTE ? (t->wLng >> 8) : t->wLng;
  } else if (code == TYP_OBJET) {
    n = wWrTailleClasse(t->wLng);
  } else {
    n = kTaille[code];
  }
  // Arrays are sized in 32 bits: the binding refuses what does not fit.
  if (!element) n *= static_cast<std::uint32_t>(lWrNombreElements(t));
  return n;
}

// Dimensions of 4 and 5 give 20; a type without dimensions counts as one element, so callers can
// multiply or loop without a special case.
std::int32_t lWrNombreElements(const WR_Type* t) {
  switch (NbDims(*t)) {
    case 1: return t->wDim[0];
    case 2: return std::int32_t{t->wDim[0]} * t->wDim[1];
    case 3: return std::int32_t{t->wDim[0]} * t->wDim[1] * t->wDim[2];
    default: return 1;
  }
}

void vWrLibereChaines(win::FARPTR place, const WR_Type* t) {
  if (!place || TypeCode(*t) != TYP_DYN) return;
  std::int32_t n = lWrNombreElements(t);
  // The handles need not be aligned: a place can start at any byte.
  auto* h = static_cast<std::byte*>(Adr(place, static_cast<std::uint32_t>(n) * 2));
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint16_t handle;
    std::memcpy(&handle, h + 2 * i, 2);
    if (handle) vWrLibereChaine(handle);
    // Zeroing the handle after the release lets a second call on the same place find nothing to
    // free.
    std::memset(h + 2 * i, 0, 2);
  }
}

std::uint16_t wWrCvtLng(const WR_Valeur* v, const WR_Type* t) {
  const void* data = (t->cType & TYP_ADR) ? Adr(v->dw, 1) : v;
  switch (TypeCode(*t)) {
    case TYP_DYN: return wWrLongueurChaine(*static_cast<const std::uint16_t*>(data));
    case TYP_CHF: return t->wLng;
    case TYP_CHL: return *static_cast<const std::uint8_t*>(data);
    // A declared length of zero means no declared bound, so the scan may run to 65535 characters.
    case TYP_CHZ: return static_cast<std::uint16_t>(strnlen(static_cast<const char*>(data), t->wLng ? t->wLng : 65535));
    default: nWrErreur(2713, 0, 2586); return 0;
  }
}

void vWrEmpilePropriete(WR_Etat& e, const WR_RefObjet& ref) {
  std::uint8_t type;
  WR_Valeur v;
  // The property is read into locals before an entry is reserved, so a trap raised during the read
  // leaves no half-filled entry on the stack.
  vFEN_DonnePropriete(&type, &v, &ref);
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {type, 0, 0, {}};
  p->v = v;
}

void vWrEmpileContenu(win::FARPTR place, const WR_Type* t) {
  WR_Etat& e = E();
  // Arrays are tested before pointers, so an array of pointers is pushed by address like any other
  // array.
  if (NbDims(*t)) {
    vWrEmpileAdresse(place, t);
    return;
  }
  if (t->bPtr) {
    vWrEmpilePointeur(*static_cast<std::uint32_t*>(Adr(e, place, 4)), t);
    return;
  }
  std::uint8_t code = TypeCode(*t);
  WR_EntreePile* p;
  switch (code) {
    case TYP_OCTET:
      p = NouvelleEntree(e);
      p->t = {TYP_ENTIER, 0, 0, {}};
      p->v.n = *static_cast<std::uint8_t*>(Adr(e, place, 1));
      return;
    case TYP_ENTIER:
      p = NouvelleEntree(e);
      p->t = {TYP_ENTIER, 0, 0, {}};
      std::memcpy(&p->v.n, Adr(e, place, 2), 2);
      return;
    case TYP_ENTIERNS:
      p = NouvelleEntree(e);
      p->t = {TYP_LONG, 0, 0, {}};
      {
        // Going through an unsigned word keeps the value positive: 0xFFFF is pushed as 65535, not
        // -1.
        std::uint16_t w;
        std::memcpy(&w, Adr(e, place, 2), 2);
        p->v.l = w;
      }
      return;
    case TYP_LONG:
    case TYP_MOT4:
    case TYP_REEL4:
      p = NouvelleEntree(e);
      p->t = {code, 0, 0, {}};
      std::memcpy(&p->v.dw, Adr(e, place, 4), 4);
      return;
    case TYP_REEL6:
    case TYP_NUMTEXTE:
    case TYP_REEL8: {
      p = NouvelleEntree(e);
      // The source type stands here only until the value has been converted; every path ends with
      // the plain TYP_REEL8 set below.
      p->t = {code, 0, t->wLng, {}};
      if (code == TYP_REEL8) {
        std::memcpy(&p->v.r8, Adr(e, place, 8), 8);
      } else if (code == TYP_REEL6) {
        std::memcpy(p->v.raw, Adr(e, place, 6), 6);
        bWrTransformeType(&p->v, &p->t, TYP_REEL8);
      } else {
        std::uint16_t w = t->wLng >> 8;
        // The cap leaves room for the terminator in buf, which strtod needs because the stored
        // digits have a fixed width.
        if (w >= 100) w = 99;
        char buf[100];
        std::memcpy(buf, Adr(e, place, w), w);
        buf[w] = 0;
        p->v.r8 = std::strtod(buf, nullptr);
      }
      p->t = {TYP_REEL8, 0, 0, {}};
      return;
    }
    case TYP_CAR:
    case TYP_CHF:
    case TYP_CHL:
    case TYP_CHZ:
    case TYP_COMPOSE: {
      const char* s;
      std::uint16_t n;
      if (code == TYP_CAR) {
        s = static_cast<const char*>(Adr(e, place, 1));
        n = 1;
      } else if (code == TYP_CHL) {
        s = static_cast<const char*>(Adr(e, place, 1));
        n = static_cast<std::uint8_t>(*s++);
        // The length byte had to be read first; this call checks the whole text, so a length of 5
        // checks 6 bytes.
        Adr(e, place, n + 1u);
      } else {
        if (code == TYP_CHF) WR_VERIFIE(t->wLng != 0);
        s = static_cast<const char*>(Adr(e, place, t->wLng));
        n = code == TYP_CHZ ? static_cast<std::uint16_t>(strnlen(s, t->wLng)) : t->wLng;
      }
      // The string is made before the entry is reserved, so a trap here leaves the stack as it
      // was.
      std::uint16_t h = hWrNouvelleChaine(s, n, 0);
      p = NouvelleEntree(e);
      p->t = {TYP_DYN, 0, 0, {}};
      p->v.w = h;
      return;
    }
    case TYP_REFOBJET: {
      WR_RefObjet ref;
      std::memcpy(&ref, Adr(e, place, sizeof ref), sizeof ref);
      ref.nProp = e.cPropriete;
      // The pending property number serves one load only. It goes into the local copy of the
      // reference and is cleared before the read, so it stays cleared even if the read fails.
      e.cPropriete = 0;
      vWrEmpilePropriete(e, ref);
      return;
    }
    case TYP_OBJET: {
      p = NouvelleEntree(e);
      // An object is pushed as its address, with the class from its first word in the type's
      // length field.
      p->v.dw = place;
      std::uint16_t cls;
      std::memcpy(&cls, Adr(e, place, 2), 2);
      p->t = {TYP_OBJET, 0, cls, {}};
      return;
    }
    default: {
      p = NouvelleEntree(e);
      p->t = {};
      CopieType(&p->t, t);
      std::uint32_t n = wWrTailleValeur(t, true);
      // The full size is checked, but an entry's value holds at most ten bytes.
      std::memcpy(&p->v, Adr(e, place, n), n > 10 ? 10 : n);
      return;
    }
  }
}

// Returns 0 on success or the trap's code, so a WR_Trap does not reach the caller. Types other
// than TYP_ENTIER and TYP_CHZ go to error 2720.
std::int16_t PilEmpiler(const void* value, std::uint8_t type) {
  try {
    if (type == TYP_ENTIER) {
      WR_Valeur v{};
      std::memcpy(&v.n, value, 2);
      WR_Type t{TYP_ENTIER, 0, 0, {}};
      vWrEmpile(&v, &t);
    } else if (type == TYP_CHZ) {
      const char* s = static_cast<const char*>(value);
      std::uint16_t h = hWrNouvelleChaine(s, static_cast<std::uint16_t>(std::strlen(s)), 0);
      WR_EntreePile* p = NouvelleEntree(E());
      p->t = {TYP_DYN, 0, 0, {}};
      p->v.w = h;
    } else {
      nWrErreurTexte(2720, nullptr, pszMSG_TexteBrut(2590) + 1);
    }
  } catch (const WR_Trap& t) {
    return static_cast<std::int16_t>(t.code);
  }
  return 0;
}

void vWrFixeResultat(std::uint8_t type, std::uint16_t size, const void* data) {
  WR_Etat& e = E();
  WR_EntreePile& r = e.resultat;
  WR_VERIFIE(type != TYP_CHL);
  if (type == TYP_CHF || type == TYP_CHZ) {
    // The size includes the terminator: 6 gives 5 characters, and 0 gives an empty string.
    std::uint16_t n = size ? static_cast<std::uint16_t>(size - 1) : 0;
    r.v.w = hWrNouvelleChaine(static_cast<const char*>(data), n, 0);
    r.t = {TYP_DYN, 0, 0, {}};
    return;
  }
  WR_Type t{type, 0, 0, {}};
  std::uint32_t n = wWrTailleValeur(&t, true);
  r.v = {};
  std::memcpy(&r.v, data, n > 10 ? 10 : n);
  r.t = t;
}

// ---- exe stack ----

void ExDeborde() { Echec(2703); }
void ExVide() { Probleme("gpwExSP!=gpwExStack", "SBEXE", __LINE__); }

// ---- local data ----

void vWrGranditLocal(WR_Etat& e, std::uint32_t need) {
  if (need > MEM_TAILLE_MAX - 2) EchecTexte(2704, pszMSG_TexteBrut(2591) + 1, 2592);
  // Rounds up to whole kilobytes, so 1025 becomes 2048. The cap below can then cut the result to a
  // size that still covers need.
  std::uint32_t size = (need + 1023) / 1024 * 1024;
  if (size > MEM_TAILLE_MAX - 2) size = MEM_TAILLE_MAX - 2;
  void* p = pMEM_RealloueSansErreur(e.r.pLocal, static_cast<std::uint16_t>(size));
  if (!p) EchecTexte(2700, pszMSG_TexteBrut(2591) + 1, 2592);
  // Only the added part is zeroed, which requires wLocalTaille to hold the old size still, and
  // need to be above it.
  std::memset(static_cast<std::uint8_t*>(p) + e.r.wLocalTaille, 0, size - e.r.wLocalTaille);
  e.r.pLocal = static_cast<std::uint8_t*>(p);
  e.r.wLocalTaille = static_cast<std::uint16_t>(size);
  // The block may have moved, so the far address is renewed with the pointer; addresses taken into
  // the old block no longer hold.
  e.r.fpLocal = win::FarFromPtr(p);
}

// ---- public identifiers ----

void vWrAjoutePublic(const WR_Identificateur* id) {
  WR_Etat& e = E();
  if (e.r.wPubNb == e.r.wPubCap) {
    // The size is computed in 32 bits so that it can be compared with the limit before the cast to
    // 16 bits. The table grows one row at a time and may move, so row pointers do not outlast an
    // addition.
    std::uint32_t size = (e.r.wPubCap + 1u) * sizeof(WR_Identificateur);
    void* p = size <= MEM_TAILLE_MAX - 2 ? pMEM_RealloueSansErreur(e.r.pPublics, static_cast<std::uint16_t>(size))
                                          : nullptr;
    if (!p) EchecTexte(2700, pszMSG_TexteBrut(2594) + 1, 2592);
    e.r.pPublics = static_cast<WR_Identificateur*>(p);
    ++e.r.wPubCap;
  }
  e.r.pPublics[e.r.wPubNb++] = *id;
}

WR_Identificateur* pstWrChercheIdentificateur(const char* name, WR_Identificateur* table, std::uint16_t n) {
  // Searching from the end makes the latest of several rows with the same name win; with n at 0
  // the loop does not run.
  for (std::uint16_t i = n; i-- > 0;)
    if (std::strcmp(table[i].szNom, name) == 0) return &table[i];
  return nullptr;
}

}  // namespace kv
