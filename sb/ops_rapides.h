// Handlers of the opcodes that loops and calls run most, defined inline so
// that the interpreter loop expands them in place; the opcode table takes
// the same functions. A handler whose operands fall outside its quick case
// goes to the general handler of its family.
//
// Each handler runs on the state itself (the table, the general paths) or
// on the loop's cursor, which keeps the instruction pointer and the
// value-stack top in registers: a handler on a cursor writes them back
// (Pose) before anything that reads them from the state or may fail, and
// reads them again (Reprend) after anything that may change them.
#pragma once

#include <cstdint>
#include <cstring>

#include "sb/etat.h"

namespace kv {

// Expanded wherever used, the loop above all.
#define WR_RAPIDE [[gnu::always_inline]] inline

struct WR_Curseur {
  WR_Etat& e;
  const std::uint8_t* ip;   // instruction pointer
  WR_EntreePile* sp;        // next free value-stack entry
  const std::uint8_t* fin;  // end of the current module's code
  WR_EntreePile* garde;     // the value-stack entry holding the guard word
};

WR_RAPIDE WR_Etat& Et(WR_Etat& e) { return e; }
WR_RAPIDE const std::uint8_t*& IP(WR_Etat& e) { return e.r.ip; }
WR_RAPIDE WR_EntreePile*& SP(WR_Etat& e) { return e.r.pSP; }
WR_RAPIDE const std::uint8_t* Fin(WR_Etat& e) { return e.r.pFinCode; }
WR_RAPIDE WR_EntreePile* Garde(WR_Etat& e) { return e.r.pGarde; }
WR_RAPIDE void Pose(WR_Etat&) {}
WR_RAPIDE void Reprend(WR_Etat&) {}

WR_RAPIDE WR_Etat& Et(WR_Curseur& c) { return c.e; }
WR_RAPIDE const std::uint8_t*& IP(WR_Curseur& c) { return c.ip; }
WR_RAPIDE WR_EntreePile*& SP(WR_Curseur& c) { return c.sp; }
WR_RAPIDE const std::uint8_t* Fin(WR_Curseur& c) { return c.fin; }
WR_RAPIDE WR_EntreePile* Garde(WR_Curseur& c) { return c.garde; }
WR_RAPIDE void Pose(WR_Curseur& c) {
  c.e.r.ip = c.ip;
  c.e.r.pSP = c.sp;
}
WR_RAPIDE void Reprend(WR_Curseur& c) {
  c.ip = c.e.r.ip;
  c.sp = c.e.r.pSP;
  c.fin = c.e.r.pFinCode;
  c.garde = c.e.r.pGarde;
}

// A general handler run from a handler.
template <class S>
WR_RAPIDE std::uint16_t General(S& s, std::uint16_t (*handler)(WR_Etat&)) {
  Pose(s);
  std::uint16_t stop = handler(Et(s));
  Reprend(s);
  return stop;
}
// An error raised from a handler.
template <class S>
[[noreturn]] WR_RAPIDE void EchecS(S& s, std::uint16_t id) {
  Pose(s);
  Echec(id);
}
template <class S>
WR_RAPIDE void* AdrS(S& s, win::FARPTR fp, std::uint32_t bytes) {
  if (void* p = AdrProche(Et(s), fp, bytes)) return p;
  Pose(s);
  return AdrLente(fp, bytes);
}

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
template <class S>
WR_RAPIDE std::uint16_t LitMot(S& s) {
  std::uint16_t w;
  std::memcpy(&w, IP(s), 2);
  IP(s) += 2;
  return w;
}
template <class S>
WR_RAPIDE std::uint8_t LitOctet(S& s) {
  return *IP(s)++;
}

[[noreturn]] void PilePleine();
[[noreturn]] void PileVide();
// Reserves a new top entry. The guard word catches the entry written over
// it; the bound catches an entry whose first word happens to read 0xAAAA.
template <class S>
WR_RAPIDE WR_EntreePile* NouvelleEntree(S& s) {
  if (Garde(s)->v.w != WR_GARDE || SP(s) > Garde(s)) {
    Pose(s);
    PilePleine();
  }
  return SP(s)++;
}
// Pops without consuming (the entry stays readable until the next push).
template <class S>
WR_RAPIDE WR_EntreePile* Depile(S& s) {
  if (SP(s) == Et(s).r.pPile) {
    Pose(s);
    PileVide();
  }
  return --SP(s);
}
// Entries on the stack.
template <class S>
WR_RAPIDE std::ptrdiff_t NbEntrees(S& s) {
  return SP(s) - Et(s).r.pPile;
}
// Identifier rows are checked against the table when the module is loaded.
template <class S>
WR_RAPIDE WR_Identificateur* Identificateur(S& s, std::uint16_t n) {
  return &Et(s).r.ids.pId[n];
}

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
template <class S>
WR_RAPIDE bool bWrCompareLongs(S& s, WR_Cmp c) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) < 2 || MotType(sp[-1].t) != TYP_LONG || MotType(sp[-2].t) != TYP_LONG) return false;
  WR_EntreePile* r = --sp;
  WR_EntreePile* l = r - 1;
  int v = l->v.l < r->v.l ? -1 : l->v.l > r->v.l;
  EcritType(&l->t, TYP_ENTIER);
  l->v.n = bWrVerdict(c, v) ? 1 : 0;
  return true;
}

// Plain integers added or subtracted in 32 bits (wrapping) when one of
// them has 32 bits: a 16-bit operand is widened first.
template <class S>
WR_RAPIDE bool bWrArithLongs(S& s, bool sub) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) < 2) return false;
  std::uint16_t tl = MotType(sp[-2].t), tr = MotType(sp[-1].t);
  auto entier = [](std::uint16_t t) { return t == TYP_LONG || t == TYP_ENTIER; };
  if (!entier(tl) || !entier(tr) || (tl == TYP_ENTIER && tr == TYP_ENTIER)) return false;
  WR_EntreePile* r = --sp;
  WR_EntreePile* l = r - 1;
  auto a = static_cast<std::uint32_t>(tl == TYP_LONG ? l->v.l : l->v.n);
  auto b = static_cast<std::uint32_t>(tr == TYP_LONG ? r->v.l : r->v.n);
  l->v.l = static_cast<std::int32_t>(sub ? a - b : a + b);
  l->t.cType = TYP_LONG;
  return true;
}

// A 32-bit integer variable incremented or decremented by one.
template <class S>
WR_RAPIDE bool bWrIncLong(S& s, bool sub) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) == 0 || MotType(sp[-1].t) != (TYP_LONG | TYP_ADR)) return false;
  WR_EntreePile* l = --sp;
  void* p = AdrS(s, l->v.dw, 4);
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  w = sub ? w - 1 : w + 1;
  std::memcpy(p, &w, 4);
  return true;
}

// A 32-bit integer added to or subtracted from a 32-bit integer variable.
template <class S>
WR_RAPIDE bool bWrAjouteLong(S& s, bool sub) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) < 2 || MotType(sp[-2].t) != (TYP_LONG | TYP_ADR) || MotType(sp[-1].t) != TYP_LONG) return false;
  WR_EntreePile* r = --sp;
  WR_EntreePile* l = --sp;
  void* p = AdrS(s, l->v.dw, 4);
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
std::uint16_t OpInc(WR_Etat& e);
std::uint16_t OpAjoute(WR_Etat& e);

// A variable pushed the general way: resolved first when it is not yet
// (an outside variable gets its address on first use).
template <class S>
WR_RAPIDE std::uint16_t Lent(S& s, std::uint16_t (*lent)(WR_Etat&, WR_Identificateur*), WR_Identificateur* id) {
  Pose(s);
  std::uint16_t stop = lent(Et(s), id);
  Reprend(s);
  return stop;
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileRef(S& s) {
  WR_Etat& e = Et(s);
  WR_Identificateur* id = Identificateur(s, LitMot(s));
  if (!e.cPropriete && id->pStock && TypeCode(id->stTyp) != TYP_REFOBJET) {
    WR_EntreePile* p = NouvelleEntree(s);
    EcritTypeAdresse(&p->t, id->stTyp);
    p->v.dw = id->pStock;
    return 0;
  }
  return Lent(s, nWrEmpileRefLent, id);
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileVal(S& s) {
  WR_Etat& e = Et(s);
  WR_Identificateur* id = Identificateur(s, LitMot(s));
  std::uint8_t t = id->stTyp.cType;
  if (!e.cPropriete && id->pStock && !id->stTyp.bPtr &&
      (t == TYP_ENTIER || t == TYP_LONG || t == TYP_REEL8 || t == TYP_DYN)) {
    WR_EntreePile* p = NouvelleEntree(s);
    EcritType(&p->t, t);
    // One copy of a fixed size per type.
    if (t == TYP_LONG) std::memcpy(&p->v, AdrS(s, id->pStock, 4), 4);
    else if (t == TYP_REEL8) std::memcpy(&p->v, AdrS(s, id->pStock, 8), 8);
    else std::memcpy(&p->v, AdrS(s, id->pStock, 2), 2);
    return 0;
  }
  // An object among the variables or on the stack: its address and class.
  const void* objet;
  if (t == TYP_OBJET && !e.cPropriete && id->pStock && !id->stTyp.bPtr &&
      (objet = AdrProche(e, id->pStock, 2)) != nullptr) {
    std::uint16_t cls;
    std::memcpy(&cls, objet, 2);
    WR_EntreePile* p = NouvelleEntree(s);
    p->v.dw = id->pStock;
    EcritType(&p->t, TYP_OBJET | std::uint64_t{cls} << 16, 0);
    return 0;
  }
  return Lent(s, nWrEmpileValLent, id);
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileI16(S& s) {
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, TYP_ENTIER);
  p->v.n = static_cast<std::int16_t>(LitMot(s));
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileI32(S& s) {
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, TYP_LONG);
  std::memcpy(&p->v.l, IP(s), 4);
  IP(s) += 4;
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileR8(S& s) {
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, TYP_REEL8);
  std::memcpy(&p->v.r8, IP(s), 8);
  IP(s) += 8;
  return 0;
}

// Jump targets are checked to start an instruction when the module is
// loaded.
template <class S>
WR_RAPIDE std::uint16_t OpSautFaux(S& s) {
  std::uint16_t target = LitMot(s);
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) > 0 && MotType(sp[-1].t) == TYP_ENTIER) {
    if (!(--sp)->v.n) IP(s) = Et(s).r.pCode + target;
    return 0;
  }
  WR_EntreePile* p = Depile(s);
  Pose(s);
  if (!EstVrai(p, 2625)) IP(s) = Et(s).r.pCode + target;
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpSaut(S& s) {
  IP(s) = Et(s).r.pCode + LitMot(s);
  return 0;
}

// A number into a variable of its own type given by address: what
// vWrAffecte does there, with nothing to convert.
template <class S>
WR_RAPIDE std::uint16_t OpAffecteRapide(S& s) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) >= 2) {
    std::uint16_t tr = MotType(sp[-1].t);
    if (MotType(sp[-2].t) == (tr | TYP_ADR)) {
      if (tr == TYP_LONG) {
        WR_EntreePile* r = --sp;
        WR_EntreePile* l = --sp;
        std::memcpy(AdrS(s, l->v.dw, 4), &r->v.l, 4);
        return 0;
      }
      if (tr == TYP_ENTIER) {
        WR_EntreePile* r = --sp;
        WR_EntreePile* l = --sp;
        std::memcpy(AdrS(s, l->v.dw, 2), &r->v.n, 2);
        return 0;
      }
    }
  }
  return General(s, OpAffecte);
}

template <class S>
WR_RAPIDE std::uint16_t OpAffecteI(S& s) {
  WR_EntreePile*& sp = SP(s);
  if (NbEntrees(s) < 2 || MotType(sp[-1].t) != TYP_ENTIER) return General(s, OpAffecte);
  WR_EntreePile* r = --sp;
  WR_EntreePile* l = --sp;
  std::memcpy(AdrS(s, l->v.dw, 2), &r->v.n, 2);
  return 0;
}

// A variable of a fixed type pushed by address or by value, its type known
// from the instruction.
template <std::uint8_t T, class S>
WR_RAPIDE std::uint16_t EmpileRefType(S& s) {
  WR_Identificateur* id = Identificateur(s, LitMot(s));
  if (!id->pStock) return Lent(s, nWrEmpileRefLent, id);
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, T | TYP_ADR);
  p->v.dw = id->pStock;
  return 0;
}

template <std::uint8_t T, std::uint16_t N, class S>
WR_RAPIDE std::uint16_t EmpileValType(S& s) {
  WR_Identificateur* id = Identificateur(s, LitMot(s));
  if (!id->pStock) return Lent(s, nWrEmpileValLent, id);
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, T);
  std::memcpy(&p->v, AdrS(s, id->pStock, N), N);
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileRefI(S& s) { return EmpileRefType<TYP_ENTIER>(s); }
template <class S>
WR_RAPIDE std::uint16_t OpEmpileValI(S& s) { return EmpileValType<TYP_ENTIER, 2>(s); }

template <class S>
WR_RAPIDE std::uint16_t OpAffecteR(S& s) {
  if (NbEntrees(s) < 2) EchecS(s, 2705);
  WR_EntreePile* r = --SP(s);
  WR_EntreePile* l = --SP(s);
  std::memcpy(AdrS(s, l->v.dw, 8), &r->v.r8, 8);
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpEmpileRefR(S& s) { return EmpileRefType<TYP_REEL8>(s); }
template <class S>
WR_RAPIDE std::uint16_t OpEmpileValR(S& s) { return EmpileValType<TYP_REEL8, 8>(s); }

template <class S>
WR_RAPIDE bool DeuxEntiers(S& s) {
  WR_EntreePile* sp = SP(s);
  return NbEntrees(s) >= 2 && MotType(sp[-1].t) == TYP_ENTIER && MotType(sp[-2].t) == TYP_ENTIER;
}

template <class S>
WR_RAPIDE std::uint16_t OpAddI(S& s) {
  if (!DeuxEntiers(s)) return General(s, OpAdd);
  WR_EntreePile* r = --SP(s);
  r[-1].v.n = static_cast<std::int16_t>(r[-1].v.n + r->v.n);
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpSubI(S& s) {
  if (!DeuxEntiers(s)) return General(s, OpSub);
  WR_EntreePile* r = --SP(s);
  r[-1].v.n = static_cast<std::int16_t>(r[-1].v.n - r->v.n);
  return 0;
}

template <class S, class F>
WR_RAPIDE std::uint16_t CmpI(S& s, F f, std::uint16_t (*general)(WR_Etat&)) {
  if (!DeuxEntiers(s)) return General(s, general);
  WR_EntreePile* r = --SP(s);
  WR_EntreePile* l = r - 1;
  l->v.n = f(l->v.n, r->v.n) ? 1 : 0;
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpNeI(S& s) { return CmpI(s, [](int a, int b) { return a != b; }, OpNe); }
template <class S>
WR_RAPIDE std::uint16_t OpLtI(S& s) { return CmpI(s, [](int a, int b) { return a < b; }, OpLt); }
template <class S>
WR_RAPIDE std::uint16_t OpLeI(S& s) { return CmpI(s, [](int a, int b) { return a <= b; }, OpLe); }
template <class S>
WR_RAPIDE std::uint16_t OpEqI(S& s) { return CmpI(s, [](int a, int b) { return a == b; }, OpEq); }
template <class S>
WR_RAPIDE std::uint16_t OpGeI(S& s) { return CmpI(s, [](int a, int b) { return a >= b; }, OpGe); }
template <class S>
WR_RAPIDE std::uint16_t OpGtI(S& s) { return CmpI(s, [](int a, int b) { return a > b; }, OpGt); }

#define WR_ARITH_R(name, op)                  \
  template <class S>                          \
  WR_RAPIDE std::uint16_t name(S& s) {        \
    if (NbEntrees(s) < 2) EchecS(s, 2705);    \
    WR_EntreePile* r = --SP(s);               \
    r[-1].v.r8 = r[-1].v.r8 op r->v.r8;       \
    return 0;                                 \
  }
WR_ARITH_R(OpAddR, +)
WR_ARITH_R(OpSubR, -)
WR_ARITH_R(OpMulR, *)
#undef WR_ARITH_R

template <class T, class S>
WR_RAPIDE std::uint16_t RapideRef(S& s, T d, bool withValue) {
  if (NbEntrees(s) < (withValue ? 2 : 1)) EchecS(s, 2705);
  if (withValue) std::memcpy(&d, &(--SP(s))->v, sizeof(T));
  WR_EntreePile* l = --SP(s);
  void* p = AdrS(s, l->v.dw, sizeof(T));
  T v;
  std::memcpy(&v, p, sizeof(T));
  v = static_cast<T>(v + d);
  std::memcpy(p, &v, sizeof(T));
  return 0;
}

template <class S>
WR_RAPIDE std::uint16_t OpIncI(S& s) { return RapideRef<std::uint16_t>(s, 1, false); }
template <class S>
WR_RAPIDE std::uint16_t OpAjouteI(S& s) { return RapideRef<std::uint16_t>(s, 0, true); }
template <class S>
WR_RAPIDE std::uint16_t OpAjouteR(S& s) { return RapideRef<double>(s, 0.0, true); }

// The general operators with their quick cases first.
template <class S>
WR_RAPIDE std::uint16_t OpAddRapide(S& s) { return bWrArithLongs(s, false) ? 0 : General(s, OpAdd); }
template <class S>
WR_RAPIDE std::uint16_t OpSubRapide(S& s) { return bWrArithLongs(s, true) ? 0 : General(s, OpSub); }
template <class S>
WR_RAPIDE std::uint16_t OpCmpRapide(S& s, WR_Cmp c, std::uint16_t (*general)(WR_Etat&)) {
  return bWrCompareLongs(s, c) ? 0 : General(s, general);
}
template <class S>
WR_RAPIDE std::uint16_t OpIncRapide(S& s) { return bWrIncLong(s, false) ? 0 : General(s, OpInc); }
template <class S>
WR_RAPIDE std::uint16_t OpAjouteRapide(S& s) { return bWrAjouteLong(s, false) ? 0 : General(s, OpAjoute); }

// ---- fused sequences ----
//
// A variable compared with a literal and the conditional jump on the
// verdict (PUSHVAL_I v, PUSHI16 k, NE_I..GT_I, JF t; PUSHVAL v, PUSHI32 k,
// NE..GT, JF t for a long v), a variable less or plus a literal
// (PUSHVAL_I v, PUSHI16 k, SUB_I or ADD_I; PUSHVAL_I v, PUSHI32 k, SUB or
// ADD, in 32 bits), two long variables added or subtracted (PUSHVAL a,
// PUSHVAL b, ADD or SUB) and a long variable incremented (PUSHREF v, INC),
// done at once from the
// first instruction: the stack, the instruction pointer and the variables
// end as the instructions one by one leave them, but for the two entries
// pushed and popped again above the top, which nothing reads. Taken only
// when none of the instructions could fail: both pushes fit below the
// entry holding the guard word and the variable is among the variables or
// on the stack; otherwise false, and the instructions run one by one. The
// module check has made sure that the operands of a whole instruction lie
// in the code and that a jump target starts an instruction.

// The verdict of comparison opcode `op` of the family starting at `ne`
// (NE, LT, LE, EQ, GE, GT), or -1 when `op` is none of them.
WR_RAPIDE int VerdictFusion(std::uint8_t op, std::uint8_t ne, std::int32_t a, std::int32_t b) {
  switch (op - ne) {
    case 0: return a != b;
    case 1: return a < b;
    case 2: return a <= b;
    case 3: return a == b;
    case 4: return a >= b;
    case 5: return a > b;
    default: return -1;
  }
}

// A variable of value `a` plus or minus the 32-bit literal at ip + 3
// (opcode ip[7], ADD or SUB): the long result in the variable's push.
template <class S>
WR_RAPIDE bool bWrFusionPlusLong(S& s, std::int32_t a) {
  const std::uint8_t* ip = IP(s);
  std::uint8_t op = ip[7];
  std::int32_t k;
  std::memcpy(&k, ip + 3, 4);
  auto r = op == 12 ? static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(k)
                    : static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(k);
  WR_EntreePile* p = SP(s)++;
  EcritType(&p->t, TYP_LONG);
  p->v.l = static_cast<std::int32_t>(r);
  IP(s) = ip + 8;
  return true;
}

template <class S>
WR_RAPIDE bool bWrFusionValI(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  // ip: the variable's row (2 bytes), PUSHI16 and its literal, the third
  // opcode, then JF and its target; or PUSHI32, its literal and ADD or SUB.
  std::ptrdiff_t reste = Fin(s) - ip;
  if (reste < 6 || (ip[2] != 5 && (ip[2] != 6 || reste < 8 || (ip[7] != 11 && ip[7] != 12))) ||
      SP(s) + 1 >= Garde(s) || Garde(s)->v.w != WR_GARDE)
    return false;
  std::uint16_t n, k16;
  std::memcpy(&n, ip, 2);
  std::memcpy(&k16, ip + 3, 2);
  const WR_Identificateur* id = &e.r.ids.pId[n];
  const void* v = AdrProche(e, id->pStock, 2);
  if (!v) return false;
  std::int16_t a, k = static_cast<std::int16_t>(k16);
  std::memcpy(&a, v, 2);
  if (ip[2] == 6) return bWrFusionPlusLong(s, a);
  std::uint8_t op = ip[5];
  if (op == 50 || op == 51) {  // ADD_I, SUB_I
    WR_EntreePile* p = SP(s)++;
    EcritType(&p->t, TYP_ENTIER);
    p->v.n = static_cast<std::int16_t>(op == 51 ? a - k : a + k);
    IP(s) = ip + 6;
    return true;
  }
  if (reste < 7 || ip[6] != 34) return false;
  int verdict = VerdictFusion(op, 53, a, k);
  if (verdict < 0) return false;
  if (verdict) {
    IP(s) = ip + 9;
  } else {
    std::uint16_t target;
    std::memcpy(&target, ip + 7, 2);
    IP(s) = e.r.pCode + target;
  }
  return true;
}

// The value of long variable row n among the variables or on the stack.
WR_RAPIDE const void* LongProche(WR_Etat& e, std::uint16_t n) {
  const WR_Identificateur* id = &e.r.ids.pId[n];
  if (id->stTyp.cType != TYP_LONG || id->stTyp.bPtr || !id->pStock) return nullptr;
  return AdrProche(e, id->pStock, 4);
}

// Two long variables added or subtracted (PUSHVAL a, PUSHVAL b, ADD or SUB).
template <class S>
WR_RAPIDE bool bWrFusionDeuxLongs(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  // ip: the first row (2 bytes), PUSHVAL and the second row, the operator
  // (the caller has seen that they lie in the code).
  if ((ip[5] != 11 && ip[5] != 12) || e.cPropriete || SP(s) + 1 >= Garde(s) || Garde(s)->v.w != WR_GARDE)
    return false;
  std::uint16_t n, m;
  std::memcpy(&n, ip, 2);
  std::memcpy(&m, ip + 3, 2);
  const void* va = LongProche(e, n);
  const void* vb = va ? LongProche(e, m) : nullptr;
  if (!vb) return false;
  std::uint32_t a, b;
  std::memcpy(&a, va, 4);
  std::memcpy(&b, vb, 4);
  WR_EntreePile* p = SP(s)++;
  EcritType(&p->t, TYP_LONG);
  p->v.l = static_cast<std::int32_t>(ip[5] == 12 ? a - b : a + b);
  IP(s) = ip + 6;
  return true;
}

template <class S>
WR_RAPIDE bool bWrFusionValL(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  std::ptrdiff_t reste = Fin(s) - ip;
  if (reste < 6) return false;
  if (ip[2] == 4) return bWrFusionDeuxLongs(s);
  // ip: the variable's row (2 bytes), PUSHI32 and its literal, the
  // comparison, then JF and its target.
  if (reste < 9 || ip[2] != 6 || ip[8] != 34 || e.cPropriete || SP(s) + 1 >= Garde(s) ||
      Garde(s)->v.w != WR_GARDE)
    return false;
  std::uint16_t n;
  std::memcpy(&n, ip, 2);
  const WR_Identificateur* id = &e.r.ids.pId[n];
  if (id->stTyp.cType != TYP_LONG || id->stTyp.bPtr || !id->pStock) return false;
  const void* v = AdrProche(e, id->pStock, 4);
  if (!v) return false;
  std::int32_t a, k;
  std::memcpy(&a, v, 4);
  std::memcpy(&k, ip + 3, 4);
  int verdict = VerdictFusion(ip[7], 15, a, k);
  if (verdict < 0) return false;
  if (verdict) {
    IP(s) = ip + 11;
  } else {
    std::uint16_t target;
    std::memcpy(&target, ip + 9, 2);
    IP(s) = e.r.pCode + target;
  }
  return true;
}

// A long variable incremented in place (PUSHREF v, INC): the same when the
// variable is among the variables or on the stack and its push would fit.
template <class S>
WR_RAPIDE bool bWrFusionRefInc(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  if (Fin(s) - ip < 3 || ip[2] != 79 || e.cPropriete || SP(s) + 1 >= Garde(s) ||
      Garde(s)->v.w != WR_GARDE)
    return false;
  std::uint16_t n;
  std::memcpy(&n, ip, 2);
  const WR_Identificateur* id = &e.r.ids.pId[n];
  if (id->stTyp.cType != TYP_LONG || id->stTyp.bPtr || !id->pStock) return false;
  void* v = AdrProche(e, id->pStock, 4);
  if (!v) return false;
  std::uint32_t w;
  std::memcpy(&w, v, 4);
  ++w;
  std::memcpy(v, &w, 4);
  IP(s) = ip + 3;
  return true;
}

// ---- objects ----

std::uint16_t OpEmpileThis(WR_Etat& e);
std::uint16_t OpMembre(WR_Etat& e);

// The first word (the class) of an object among the variables or on the
// stack; false elsewhere.
WR_RAPIDE bool ClasseProche(WR_Etat& e, win::FARPTR adr, std::uint16_t* cls) {
  const void* p = adr ? AdrProche(e, adr, 2) : nullptr;
  if (!p) return false;
  std::memcpy(cls, p, 2);
  return true;
}

// The current object, among the variables or on the stack.
template <class S>
WR_RAPIDE std::uint16_t OpEmpileThisRapide(S& s) {
  WR_Etat& e = Et(s);
  std::uint16_t cls;
  if (!ClasseProche(e, e.r.pThis, &cls)) return General(s, OpEmpileThis);
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, TYP_OBJET | std::uint64_t{cls} << 16, 0);
  p->v.dw = e.r.pThis;
  return 0;
}

// The member or method that row n found before in the class of the object
// on top of the stack, when that object and the current one lie among the
// variables or on the stack; null otherwise. The entry is popped and
// pushed again: a damaged guard refuses the push.
template <class S>
WR_RAPIDE const WR_Resolution* ResoluSurHaut(S& s, std::uint16_t n) {
  WR_Etat& e = Et(s);
  WR_EntreePile* sp = SP(s);
  std::uint16_t cls, self;
  if (NbEntrees(s) == 0 || MotType(sp[-1].t) != TYP_OBJET || Garde(s)->v.w != WR_GARDE ||
      !ClasseProche(e, sp[-1].v.dw, &cls) || !cls)
    return nullptr;
  bool inside = false;
  if (e.r.pThis) {
    if (!ClasseProche(e, e.r.pThis, &self)) return nullptr;
    inside = self == cls;
  }
  return Resolu(e, &e.r.ids.pId[n], cls, inside);
}

// A member found before of an object among the variables or on the stack,
// by address, or a plain integer one by value: what OpMembre does then.
template <class S>
WR_RAPIDE std::uint16_t OpMembreRapide(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  WR_EntreePile* sp = SP(s);
  std::uint16_t n;
  std::memcpy(&n, ip, 2);
  std::uint8_t flag = ip[2];
  const WR_Resolution* r = ResoluSurHaut(s, n);
  if (!r) return General(s, OpMembre);
  win::FARPTR adr = sp[-1].v.dw + static_cast<std::uint32_t>(r->off);
  WR_EntreePile* p = sp - 1;
  if (flag) {
    *p = {{}, r->t};
    p->v.dw = adr;
    p->t.cType |= TYP_ADR;
  } else {
    std::uint16_t t = MotType(r->t);
    std::uint32_t bytes = t == TYP_LONG ? 4 : 2;
    const void* v = (t == TYP_LONG || t == TYP_ENTIER) ? AdrProche(e, adr, bytes) : nullptr;
    if (!v) return General(s, OpMembre);
    // The rest of the value keeps the popped object's bytes, as there.
    EcritType(&p->t, t);
    std::memcpy(&p->v, v, bytes);
  }
  IP(s) = ip + 3;
  return 0;
}

std::uint16_t OpPrepMethode(WR_Etat& e);
std::uint16_t OpAppelMethode(WR_Etat& e);

// A method found before of an object among the variables or on the stack:
// the object's part that the method belongs to in its place, the method's
// module on the exe stack, as OpPrepMethode leaves them.
template <class S>
WR_RAPIDE std::uint16_t OpPrepMethodeRapide(S& s) {
  WR_Etat& e = Et(s);
  const std::uint8_t* ip = IP(s);
  WR_EntreePile* sp = SP(s);
  std::uint16_t n, part;
  std::memcpy(&n, ip, 2);
  const WR_Resolution* r = e.r.pExMax - e.r.pExSP < 2 ? nullptr : ResoluSurHaut(s, n);
  if (!r) return General(s, OpPrepMethode);
  win::FARPTR adr = sp[-1].v.dw + static_cast<std::uint32_t>(r->off);
  if (!ClasseProche(e, adr, &part)) return General(s, OpPrepMethode);
  WR_EntreePile* p = sp - 1;
  EcritType(&p->t, TYP_OBJET | std::uint64_t{part} << 16, 0);
  p->v.dw = adr;
  e.r.pExSP[0] = r->nModule;
  e.r.pExSP[1] = 0;
  e.r.pExSP += 2;
  IP(s) = ip + 2;
  return 0;
}

// ---- calls ----

std::uint16_t OpMarqueNouv(WR_Etat& e);
std::uint16_t OpFixeRes(WR_Etat& e);

// Call marker with a new result entry: the caller's result place and the
// marker word, in the three words of ExPush32 and ExPush.
template <class S>
WR_RAPIDE std::uint16_t OpMarqueNouvRapide(S& s) {
  WR_Etat& e = Et(s);
  if (e.r.pExMax - e.r.pExSP < 3) return General(s, OpMarqueNouv);
  e.r.pExSP[0] = e.r.wResultat;
  e.r.pExSP[1] = 0;
  e.r.pExSP[2] = WR_MARQUE_APPEL;
  e.r.pExSP += 3;
  WR_EntreePile* p = NouvelleEntree(s);
  EcritType(&p->t, 0);
  e.r.wResultat = static_cast<std::uint16_t>(p - e.r.pPile + 1);
  return 0;
}

std::uint16_t OpMarqueHaut(WR_Etat& e);

// Call marker on the top entry, which becomes the result entry, its copy
// above it: the caller's result place and the marker word, as
// OpMarqueHaut leaves them.
template <class S>
WR_RAPIDE std::uint16_t OpMarqueHautRapide(S& s) {
  WR_Etat& e = Et(s);
  WR_EntreePile* sp = SP(s);
  if (e.r.pExMax - e.r.pExSP < 3 || NbEntrees(s) == 0 || Garde(s)->v.w != WR_GARDE || sp > Garde(s))
    return General(s, OpMarqueHaut);
  e.r.pExSP[0] = e.r.wResultat;
  e.r.pExSP[1] = 0;
  e.r.pExSP[2] = WR_MARQUE_APPEL;
  e.r.pExSP += 3;
  WR_EntreePile* top = sp - 1;
  WR_EntreePile copie = {};
  copie.v.dw = top->v.dw;
  copie.t = top->t;
  *sp = copie;
  SP(s) = sp + 1;
  top->t = {};
  e.r.wResultat = static_cast<std::uint16_t>(top - e.r.pPile + 1);
  return 0;
}

// A result that is no string, into a result entry that holds none.
template <class S>
WR_RAPIDE std::uint16_t OpFixeResRapide(S& s) {
  WR_Etat& e = Et(s);
  std::uint16_t place = e.r.wResultat;
  if (NbEntrees(s) > 0 && place != WR_PLACE_AUCUNE && place != WR_PLACE_RESULTAT) {
    WR_EntreePile* p = SP(s) - 1;
    WR_EntreePile* d = e.r.pPile + (place - 1);
    if (!NbDims(p->t) && TypeCode(p->t) != TYP_DYN && TypeCode(d->t) != TYP_DYN) {
      e.r.bResultat = 1;
      SP(s) = p;
      *d = *p;
      return 0;
    }
  }
  return General(s, OpFixeRes);
}

}  // namespace kv
