// Handlers of the opcodes that loops and calls run most, defined inline so
// that the interpreter loop expands them in place; the opcode table takes
// the same functions. A handler whose operands fall outside its quick case
// goes to the general handler of its family.
#pragma once

#include <cstdint>
#include <cstring>

#include "sb/etat.h"

namespace kv {

// Expanded wherever used, the loop above all.
#define WR_RAPIDE [[gnu::always_inline]] inline

// ---- operand readers and stack entries ----

// The type of a new entry is written with its first eight bytes in one
// store: the next handler reads the type word (code and pointer flag) at
// once, which a processor forwards only from a single store.
inline void EcritType(WR_Type* d, std::uint64_t debut, std::uint16_t fin) {
  std::memcpy(d, &debut, 8);
  std::memcpy(reinterpret_cast<std::uint8_t*>(d) + 8, &fin, 2);
}
inline void EcritType(WR_Type* d, std::uint8_t code) { EcritType(d, code, 0); }
// A copy of a type with the address flag set.
inline void EcritTypeAdresse(WR_Type* d, const WR_Type& t) {
  std::uint64_t debut;
  std::uint16_t fin;
  std::memcpy(&debut, &t, 8);
  std::memcpy(&fin, reinterpret_cast<const std::uint8_t*>(&t) + 8, 2);
  EcritType(d, debut | TYP_ADR, fin);
}

// Operand readers (the module check has made sure they lie inside the code).
inline std::uint16_t LitMot(WR_Etat& e) {
  std::uint16_t w;
  std::memcpy(&w, e.r.ip, 2);
  e.r.ip += 2;
  return w;
}
inline std::uint8_t LitOctet(WR_Etat& e) { return *e.r.ip++; }

[[noreturn]] void PilePleine();
[[noreturn]] void PileVide();
// Reserves a new top entry. The guard word catches the entry written over
// it; the bound catches an entry whose first word happens to read 0xAAAA.
inline WR_EntreePile* NouvelleEntree(WR_Etat& e) {
  if (e.r.pGarde->v.w != WR_GARDE || e.r.pSP > e.r.pGarde) PilePleine();
  return e.r.pSP++;
}
// Pops without consuming (the entry stays readable until the next push).
inline WR_EntreePile* Depile(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) PileVide();
  return --e.r.pSP;
}
// Identifier rows are checked against the table when the module is loaded.
inline WR_Identificateur* Identificateur(WR_Etat& e, std::uint16_t n) { return &e.r.ids.pId[n]; }

// Parts of general handlers that the loop also expands: each returns false,
// having touched nothing, when the operands are not its case.
enum class WR_Cmp { Ne, Lt, Le, Eq, Ge, Gt };

inline bool bWrVerdict(WR_Cmp c, int s) {
  switch (c) {
    case WR_Cmp::Ne: return s != 0;
    case WR_Cmp::Lt: return s < 0;
    case WR_Cmp::Le: return s <= 0;
    case WR_Cmp::Eq: return s == 0;
    case WR_Cmp::Ge: return s >= 0;
    default: return s > 0;
  }
}

// Two plain 32-bit integers compared.
WR_RAPIDE bool bWrCompareLongs(WR_Etat& e, WR_Cmp c) {
  if (e.r.pSP - e.r.pPile < 2 || MotType(e.r.pSP[-1].t) != TYP_LONG || MotType(e.r.pSP[-2].t) != TYP_LONG)
    return false;
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = r - 1;
  int s = l->v.l < r->v.l ? -1 : l->v.l > r->v.l;
  EcritType(&l->t, TYP_ENTIER);
  l->v.n = bWrVerdict(c, s) ? 1 : 0;
  return true;
}

// Plain integers added or subtracted in 32 bits (wrapping) when one of
// them has 32 bits: a 16-bit operand is widened first.
WR_RAPIDE bool bWrArithLongs(WR_Etat& e, bool sub) {
  if (e.r.pSP - e.r.pPile < 2) return false;
  std::uint16_t tl = MotType(e.r.pSP[-2].t), tr = MotType(e.r.pSP[-1].t);
  auto entier = [](std::uint16_t t) { return t == TYP_LONG || t == TYP_ENTIER; };
  if (!entier(tl) || !entier(tr) || (tl == TYP_ENTIER && tr == TYP_ENTIER)) return false;
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = r - 1;
  auto a = static_cast<std::uint32_t>(tl == TYP_LONG ? l->v.l : l->v.n);
  auto b = static_cast<std::uint32_t>(tr == TYP_LONG ? r->v.l : r->v.n);
  l->v.l = static_cast<std::int32_t>(sub ? a - b : a + b);
  l->t.cType = TYP_LONG;
  return true;
}

// A 32-bit integer variable incremented or decremented by one.
WR_RAPIDE bool bWrIncLong(WR_Etat& e, bool sub) {
  if (e.r.pSP == e.r.pPile || MotType(e.r.pSP[-1].t) != (TYP_LONG | TYP_ADR)) return false;
  WR_EntreePile* l = --e.r.pSP;
  void* p = Adr(e, l->v.dw, 4);
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  w = sub ? w - 1 : w + 1;
  std::memcpy(p, &w, 4);
  return true;
}

// A 32-bit integer added to or subtracted from a 32-bit integer variable.
WR_RAPIDE bool bWrAjouteLong(WR_Etat& e, bool sub) {
  if (e.r.pSP - e.r.pPile < 2 || MotType(e.r.pSP[-2].t) != (TYP_LONG | TYP_ADR) ||
      MotType(e.r.pSP[-1].t) != TYP_LONG)
    return false;
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = --e.r.pSP;
  void* p = Adr(e, l->v.dw, 4);
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  w = sub ? w - static_cast<std::uint32_t>(r->v.l) : w + static_cast<std::uint32_t>(r->v.l);
  std::memcpy(p, &w, 4);
  return true;
}

// ---- the handlers ----

// General paths, out of line.
std::uint16_t nWrEmpileRefLent(WR_Etat& e, WR_Identificateur* id);
std::uint16_t nWrEmpileValLent(WR_Etat& e, WR_Identificateur* id);
bool EstVrai(WR_EntreePile* p, std::uint16_t location);
std::uint16_t OpAffecte(WR_Etat& e);
std::uint16_t OpAdd(WR_Etat& e);
std::uint16_t OpSub(WR_Etat& e);
std::uint16_t OpNe(WR_Etat& e);
std::uint16_t OpLt(WR_Etat& e);
std::uint16_t OpLe(WR_Etat& e);
std::uint16_t OpEq(WR_Etat& e);
std::uint16_t OpGe(WR_Etat& e);
std::uint16_t OpGt(WR_Etat& e);

WR_RAPIDE std::uint16_t OpEmpileRef(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  if (!e.cPropriete && id->pStock && TypeCode(id->stTyp) != TYP_REFOBJET) {
    WR_EntreePile* p = NouvelleEntree(e);
    EcritTypeAdresse(&p->t, id->stTyp);
    p->v.dw = id->pStock;
    return 0;
  }
  return nWrEmpileRefLent(e, id);
}

WR_RAPIDE std::uint16_t OpEmpileVal(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  std::uint8_t t = id->stTyp.cType;
  if (!e.cPropriete && id->pStock && !id->stTyp.bPtr &&
      (t == TYP_ENTIER || t == TYP_LONG || t == TYP_REEL8 || t == TYP_DYN)) {
    WR_EntreePile* p = NouvelleEntree(e);
    EcritType(&p->t, t);
    // One copy of a fixed size per type.
    if (t == TYP_LONG) std::memcpy(&p->v, Adr(e, id->pStock, 4), 4);
    else if (t == TYP_REEL8) std::memcpy(&p->v, Adr(e, id->pStock, 8), 8);
    else std::memcpy(&p->v, Adr(e, id->pStock, 2), 2);
    return 0;
  }
  return nWrEmpileValLent(e, id);
}

WR_RAPIDE std::uint16_t OpEmpileI16(WR_Etat& e) {
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_ENTIER);
  p->v.n = static_cast<std::int16_t>(LitMot(e));
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileI32(WR_Etat& e) {
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_LONG);
  std::memcpy(&p->v.l, e.r.ip, 4);
  e.r.ip += 4;
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileR8(WR_Etat& e) {
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_REEL8);
  std::memcpy(&p->v.r8, e.r.ip, 8);
  e.r.ip += 8;
  return 0;
}

// Jump targets are checked to start an instruction when the module is
// loaded.
WR_RAPIDE std::uint16_t OpSautFaux(WR_Etat& e) {
  std::uint16_t target = LitMot(e);
  if (e.r.pSP > e.r.pPile && MotType(e.r.pSP[-1].t) == TYP_ENTIER) {
    if (!(--e.r.pSP)->v.n) e.r.ip = e.r.pCode + target;
    return 0;
  }
  if (!EstVrai(Depile(e), 2625)) e.r.ip = e.r.pCode + target;
  return 0;
}

WR_RAPIDE std::uint16_t OpSaut(WR_Etat& e) {
  e.r.ip = e.r.pCode + LitMot(e);
  return 0;
}

WR_RAPIDE std::uint16_t OpAffecteI(WR_Etat& e) {
  if (e.r.pSP - e.r.pPile < 2 || MotType(e.r.pSP[-1].t) != TYP_ENTIER) return OpAffecte(e);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = --e.r.pSP;
  std::memcpy(Adr(e, l->v.dw, 2), &r->v.n, 2);
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileRefI(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_ENTIER | TYP_ADR);
  p->v.dw = id->pStock;
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileValI(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_ENTIER);
  std::memcpy(&p->v.n, Adr(e, id->pStock, 2), 2);
  return 0;
}

WR_RAPIDE std::uint16_t OpAffecteR(WR_Etat& e) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = --e.r.pSP;
  std::memcpy(Adr(e, l->v.dw, 8), &r->v.r8, 8);
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileRefR(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_REEL8 | TYP_ADR);
  p->v.dw = id->pStock;
  return 0;
}

WR_RAPIDE std::uint16_t OpEmpileValR(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  WR_EntreePile* p = NouvelleEntree(e);
  EcritType(&p->t, TYP_REEL8);
  std::memcpy(&p->v.r8, Adr(e, id->pStock, 8), 8);
  return 0;
}

inline bool DeuxEntiers(WR_Etat& e) {
  return e.r.pSP - e.r.pPile >= 2 && MotType(e.r.pSP[-1].t) == TYP_ENTIER && MotType(e.r.pSP[-2].t) == TYP_ENTIER;
}

WR_RAPIDE std::uint16_t OpAddI(WR_Etat& e) {
  if (!DeuxEntiers(e)) return OpAdd(e);
  WR_EntreePile* r = --e.r.pSP;
  r[-1].v.n = static_cast<std::int16_t>(r[-1].v.n + r->v.n);
  return 0;
}

WR_RAPIDE std::uint16_t OpSubI(WR_Etat& e) {
  if (!DeuxEntiers(e)) return OpSub(e);
  WR_EntreePile* r = --e.r.pSP;
  r[-1].v.n = static_cast<std::int16_t>(r[-1].v.n - r->v.n);
  return 0;
}

template <class F>
WR_RAPIDE std::uint16_t CmpI(WR_Etat& e, F f, std::uint16_t (*general)(WR_Etat&)) {
  if (!DeuxEntiers(e)) return general(e);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = r - 1;
  l->v.n = f(l->v.n, r->v.n) ? 1 : 0;
  return 0;
}

WR_RAPIDE std::uint16_t OpNeI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a != b; }, OpNe); }
WR_RAPIDE std::uint16_t OpLtI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a < b; }, OpLt); }
WR_RAPIDE std::uint16_t OpLeI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a <= b; }, OpLe); }
WR_RAPIDE std::uint16_t OpEqI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a == b; }, OpEq); }
WR_RAPIDE std::uint16_t OpGeI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a >= b; }, OpGe); }
WR_RAPIDE std::uint16_t OpGtI(WR_Etat& e) { return CmpI(e, [](int a, int b) { return a > b; }, OpGt); }

#define WR_ARITH_R(name, op)                      \
  WR_RAPIDE std::uint16_t name(WR_Etat& e) {      \
    if (e.r.pSP - e.r.pPile < 2) Echec(2705); \
    WR_EntreePile* r = --e.r.pSP;                 \
    r[-1].v.r8 = r[-1].v.r8 op r->v.r8;           \
    return 0;                                     \
  }
WR_ARITH_R(OpAddR, +)
WR_ARITH_R(OpSubR, -)
WR_ARITH_R(OpMulR, *)
#undef WR_ARITH_R

template <class T>
WR_RAPIDE std::uint16_t RapideRef(WR_Etat& e, T d, bool withValue) {
  if (e.r.pSP - e.r.pPile < (withValue ? 2 : 1)) Echec(2705);
  if (withValue) std::memcpy(&d, &(--e.r.pSP)->v, sizeof(T));
  WR_EntreePile* l = --e.r.pSP;
  void* p = Adr(e, l->v.dw, sizeof(T));
  T v;
  std::memcpy(&v, p, sizeof(T));
  v = static_cast<T>(v + d);
  std::memcpy(p, &v, sizeof(T));
  return 0;
}

WR_RAPIDE std::uint16_t OpIncI(WR_Etat& e) { return RapideRef<std::uint16_t>(e, 1, false); }
WR_RAPIDE std::uint16_t OpAjouteI(WR_Etat& e) { return RapideRef<std::uint16_t>(e, 0, true); }
WR_RAPIDE std::uint16_t OpAjouteR(WR_Etat& e) { return RapideRef<double>(e, 0.0, true); }

}  // namespace kv
