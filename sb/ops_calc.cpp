// Operator opcodes: unification of operand types, arithmetic, comparison,
// logic, strings, array indexing, increments and compound assignment.
#include <cmath>
#include <cstring>

#include "sb/decimal.h"
#include "sb/ops.h"

namespace kv {
namespace {

// Runs the operator opcodes on the typed entries of the value stack. A binary operator normally
// pops its right operand with Operandes, has Unifie bring both sides to one type, then switches on
// that type and writes the result over the left entry. Add, subtract, compare, increment and
// compound assignment first try a quick path, and take the general one only when that path
// declines. Failures leave through Echec, after the popped operand has been dropped where it may
// own a string. The R forms read doubles without looking at the type, so the code being run must
// guarantee it.
constexpr std::uint16_t LOC_MOINS = 2615, LOC_ADD = 2616, LOC_MUL = 2617, LOC_DIV = 2618, LOC_CMP = 2619,
                        LOC_ET = 2620, LOC_OU = 2621, LOC_NON = 2622, LOC_TAB = 2623, LOC_EXTR = 2599,
                        LOC_CAR = 2614;

// True only for a string held by value: a reference to a string, an array of strings or an entry
// with bPtr set is refused, so v.w can be used as a string handle.
bool EstChaine(const WR_EntreePile* p) {
  return TypeCode(p->t) == TYP_DYN && !(p->t.cType & (TYP_ADR | TYP_DIMS)) && !p->t.bPtr;
}

// A failed operator drops its popped right operand, whose string (a
// temporary, or one its conversion made) no frame would free.
[[noreturn]] void EchecOperandes(WR_EntreePile* r, std::uint16_t id, std::uint16_t location = 0) {
  vWrJette(r);
  Echec(id, 0, location);
}

// Converts both entries in place to the higher-ranking of their two types. An ENTIER with a REEL8,
// for example, makes both REEL8. Callers may then switch on the left type alone.
void Unifie(WR_EntreePile* l, WR_EntreePile* r) {
  if (NbDims(l->t) || NbDims(r->t)) EchecOperandes(r, 2707);
  // Equal types are left as they are, so two ENTIER operands stay 16 bits wide and are not widened
  // first.
  if (MotType(l->t) == MotType(r->t)) return;
  std::uint8_t a = TypeCode(l->t), b = TypeCode(r->t);
  auto vers = [&](std::uint8_t t) {
    if (a != t || l->t.bPtr) bWrTransformeType(&l->v, &l->t, t);
    if (b != t || r->t.bPtr) bWrTransformeType(&r->v, &r->t, t);
  };
  // The order of these tests is the ranking: string, decimal, REEL8, REEL4, then LONG after the
  // pointer case. Moving a line changes results; a LONG with a REEL4, for instance, is computed as
  // REEL4 and can lose low digits (16777217 becomes 16777216).
  if (a == TYP_DYN || b == TYP_DYN) return vers(TYP_DYN);
  if (a == TYP_DECIMAL || b == TYP_DECIMAL) return vers(TYP_DECIMAL);
  if (a == TYP_REEL8 || b == TYP_REEL8) return vers(TYP_REEL8);
  if (a == TYP_REEL4 || b == TYP_REEL4) return vers(TYP_REEL4);
  // A pointer may meet another pointer, a LONG or an object. The other side is only marked as a
  // pointer and its 32 bits are kept, so Compare can test both through v.dw.
  if (l->t.bPtr || r->t.bPtr) {
    WR_EntreePile* o = l->t.bPtr ? r : l;
    std::uint8_t c = TypeCode(o->t);
    if (!o->t.bPtr && c != TYP_LONG && c != TYP_OBJET) EchecOperandes(r, 2713, 2583);
    o->t.bPtr = 1;
    return;
  }
  // Reached by integer types and by pairs with no common type: one LONG is enough to widen the
  // other side, anything else fails.
  if (a == TYP_LONG || b == TYP_LONG) return vers(TYP_LONG);
  EchecOperandes(r, 2719, 2583);
}

// Pops R, unifies with L (left on the stack), returns both.
void Operandes(WR_Etat& e, WR_EntreePile*& l, WR_EntreePile*& r) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  // The popped slot stays readable through r until something is pushed, so callers must finish
  // with r before they push.
  r = --e.r.pSP;
  l = e.r.pSP - 1;
  Unifie(l, r);
}

void Booleen(WR_EntreePile* l, bool v) {
  l->t = {TYP_ENTIER, 0, 0, {}};
  l->v.n = v ? 1 : 0;
}

// Takes the pointer returned by a decimal routine: null means failure, anything else means the
// left operand already holds the result.
void Decimal(WR_EntreePile* l, std::uint16_t* ok) {
  // Overflow would leave a wrapped or stale value: it is reported.
  if (!ok) Echec(2722, 0, 0);
  (void)l;
}

// Joins two strings given by handle, where 0 is the empty string. The result is never a variable's
// own string, because the entry will be released as a temporary later.
std::uint16_t Concatene(WR_Etat& e, WR_EntreePile* l, WR_EntreePile* r) {
  (void)e;
  std::uint16_t hl = l->v.w, hr = r->v.w;
  if (!hl) {
    l->v.w = bWrChaineTemporaire(hr) ? hr : hWrDupliqueChaine(hr, LOC_ADD);
    return 0;
  }
  // With nothing to append, a temporary left string is passed on as it is and a variable's string
  // is duplicated.
  if (!hr) {
    if (!bWrChaineTemporaire(hl)) hl = hWrDupliqueChaine(hl, LOC_ADD);
  } else {
    // A variable's string is copied once, straight into the result.
    hl = bWrChaineTemporaire(hl) ? hWrAjouteAChaine(hl, hr, LOC_ADD) : hWrConcateneChaines(hl, hr, LOC_ADD);
    // Only now can the right string go, since its text has just been copied into the result.
    vWrLibereTemporaire(hr);
  }
  l->v.w = hl;
  return 0;
}

enum class Op { Add, Sub, Mul };

std::uint16_t Arith(WR_Etat& e, Op op) {
  WR_EntreePile *l, *r;
  Operandes(e, l, r);
  std::uint16_t loc = op == Op::Add ? LOC_ADD : op == Op::Sub ? LOC_MOINS : LOC_MUL;
  // After Unifie the left entry speaks for both, so pointers and references are refused here for
  // either side.
  if (l->t.bPtr || (l->t.cType & TYP_ADR)) EchecOperandes(r, 2713, loc);
  switch (TypeCode(l->t)) {
    case TYP_ENTIER:
      if (op == Op::Mul) {
        // The product is formed in 32 bits so that it can be tested before it is stored. 100 * 200
        // = 20000 stays ENTIER, while 200 * 200 = 40000 turns the entry into a LONG.
        std::int32_t p = std::int32_t{l->v.n} * r->v.n;
        if (p >= -32767 && p <= 32767) {
          l->v.n = static_cast<std::int16_t>(p);
        } else {
          l->t.cType = TYP_LONG;
          l->v.l = p;
        }
      } else {
        // Sums and differences are not widened as products are: they wrap in 16 bits, so 32767 + 1
        // gives -32768.
        l->v.n = static_cast<std::int16_t>(op == Op::Add ? l->v.n + r->v.n : l->v.n - r->v.n);
      }
      return 0;
    case TYP_LONG: {
      // Computed unsigned because signed overflow is undefined in C++; the result wraps modulo
      // 2^32.
      auto a = static_cast<std::uint32_t>(l->v.l), b = static_cast<std::uint32_t>(r->v.l);
      l->v.l = static_cast<std::int32_t>(op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b);
      return 0;
    }
    case TYP_REEL4:
      l->v.r4 = op == Op::Add ? l->v.r4 + r->v.r4 : op == Op::Sub ? l->v.r4 - r->v.r4 : l->v.r4 * r->v.r4;
      return 0;
    case TYP_REEL8:
      l->v.r8 = op == Op::Add ? l->v.r8 + r->v.r8 : op == Op::Sub ? l->v.r8 - r->v.r8 : l->v.r8 * r->v.r8;
      return 0;
    case TYP_DECIMAL:
      if (op == Op::Add) Decimal(l, bWrAjouteDecimal(l->v.dec, r->v.dec));
      else if (op == Op::Sub) Decimal(l, bWrSoustraitDecimal(l->v.dec, r->v.dec));
      else Decimal(l, bWrMultiplieDecimal(l->v.dec, r->v.dec));
      return 0;
    case TYP_DYN:
      // Strings support addition only; subtracting or multiplying them falls through to the type
      // error.
      if (op == Op::Add && EstChaine(l)) return Concatene(e, l, r);
      [[fallthrough]];
    default:
      EchecOperandes(r, 2713, loc);
  }
}

// Tells OpDiv whether the divisor must be refused. A NaN counts as zero here, so dividing by it
// raises the same error instead of spreading the NaN.
bool Zero(const WR_EntreePile* r) {
  switch (TypeCode(r->t)) {
    case TYP_ENTIER: return r->v.n == 0;
    case TYP_LONG: return r->v.l == 0;
    case TYP_REEL4: return r->v.r4 == 0.0f || std::isnan(r->v.r4);
    case TYP_REEL8: return r->v.r8 == 0.0 || std::isnan(r->v.r8);
    case TYP_DECIMAL: return bWrDecimalNul(r->v.dec);
    default: return false;
  }
}

// Widens a number to double, which holds each 32-bit integer exactly. Types not listed are read as
// REEL8, so a decimal or a string must not be passed in.
double Reel(const WR_EntreePile* p) {
  switch (TypeCode(p->t)) {
    case TYP_ENTIER: return p->v.n;
    case TYP_LONG: return p->v.l;
    case TYP_REEL4: return p->v.r4;
    default: return p->v.r8;
  }
}

// Orders two strings as -1, 0 or 1, with handle 0 read as empty. The common length is compared
// byte by byte and the shorter string comes first on a tie, so "AB" is below "ABC".
int CompareChaines(std::uint16_t a, std::uint16_t b) {
  if (a == b) return 0;
  std::uint16_t na = wWrLongueurChaine(a), nb = wWrLongueurChaine(b);
  int c = std::memcmp(a ? pWrTexteChaine(a) : "", b ? pWrTexteChaine(b) : "", na < nb ? na : nb);
  if (c) return c < 0 ? -1 : 1;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

std::uint16_t Compare(WR_Etat& e, WR_Cmp c) {
  // True means the comparison has been carried out already. On false both operands must still be
  // on the stack, since Operandes pops next.
  if (bWrCompareLongs(e, c)) return 0;
  WR_EntreePile *l, *r;
  Operandes(e, l, r);
  bool eq = c == WR_Cmp::Eq || c == WR_Cmp::Ne;
  // Pointers have no order, only identity: their 32 bits are compared and anything but Eq or Ne is
  // an error.
  if (l->t.bPtr || r->t.bPtr) {
    if (!eq) EchecOperandes(r, 2713, LOC_CMP);
    Booleen(l, bWrVerdict(c, l->v.dw == r->v.dw ? 0 : 1));
    return 0;
  }
  if (l->t.cType & TYP_ADR) EchecOperandes(r, 2713, LOC_CMP);
  int s;
  switch (TypeCode(l->t)) {
    case TYP_ENTIER: s = l->v.n < r->v.n ? -1 : l->v.n > r->v.n; break;
    case TYP_LONG: s = l->v.l < r->v.l ? -1 : l->v.l > r->v.l; break;
    case TYP_REEL4: {
      // Equality allows a difference of up to 0.00001, bounds included, while ordering is exact.
      // Two values 0.000005 apart therefore satisfy both Eq and one of Lt or Gt.
      long double d = static_cast<long double>(l->v.r4) - r->v.r4;
      s = eq ? (d >= -0.00001L && d <= 0.00001L ? 0 : 1) : (l->v.r4 < r->v.r4 ? -1 : l->v.r4 > r->v.r4);
      break;
    }
    case TYP_REEL8: {
      // The same tolerance as for REEL4 but with the bounds excluded; EgalR must keep to the same
      // test.
      double d = l->v.r8 - r->v.r8;
      s = eq ? (d > -0.00001 && d < 0.00001 ? 0 : 1) : (l->v.r8 < r->v.r8 ? -1 : l->v.r8 > r->v.r8);
      break;
    }
    case TYP_DECIMAL: s = nWrCompareDecimal(l->v.dec, r->v.dec); break;
    case TYP_DYN:
      s = CompareChaines(l->v.w, r->v.w);
      // The result is an integer, so the entries will no longer refer to these strings and
      // temporaries have to be released here, once only if both sides share a handle.
      vWrLibereTemporaire(l->v.w);
      if (r->v.w != l->v.w) vWrLibereTemporaire(r->v.w);
      break;
    default: EchecOperandes(r, 2713, LOC_CMP);
  }
  Booleen(l, bWrVerdict(c, s));
  return 0;
}

// r: the popped right operand of a binary operator, dropped on failure.
bool Vrai(const WR_EntreePile* p, std::uint16_t loc, WR_EntreePile* r = nullptr) {
  // A unary operator passes no r, because its operand is still on the stack and needs no dropping
  // before the error.
  auto echec = [&]() -> bool {
    if (r) EchecOperandes(r, 2713, loc);
    Echec(2713, 0, loc);
  };
  if (p->t.bPtr || (p->t.cType & TYP_ADR)) return echec();
  switch (TypeCode(p->t)) {
    case TYP_ENTIER: return p->v.n != 0;
    case TYP_LONG: return p->v.l != 0;
    // A NaN is false, in line with Zero, although it differs from 0.
    case TYP_REEL4: return p->v.r4 != 0.0f && !std::isnan(p->v.r4);
    case TYP_REEL8: return p->v.r8 != 0.0 && !std::isnan(p->v.r8);
    // Strings and decimals have no truth value and are refused.
    default: return echec();
  }
}

}  // namespace

// Negates the top entry in place, keeping its type; nothing is popped, so errors need no clean-up.
std::uint16_t OpNeg(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* p = e.r.pSP - 1;
  if (NbDims(p->t)) Echec(2707);
  if (p->t.bPtr || (p->t.cType & TYP_ADR)) Echec(2713, 0, LOC_MOINS);
  switch (TypeCode(p->t)) {
    // The 16-bit result wraps: -32768 has no positive counterpart and stays -32768.
    case TYP_ENTIER: p->v.n = static_cast<std::int16_t>(-p->v.n); return 0;
    // Subtracting unsigned from zero avoids signed overflow for -2147483648, which is returned
    // unchanged.
    case TYP_LONG: p->v.l = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(p->v.l)); return 0;
    case TYP_REEL4: p->v.r4 = -p->v.r4; return 0;
    case TYP_REEL8: p->v.r8 = -p->v.r8; return 0;
    case TYP_DECIMAL: vWrNegDecimal(p->v.dec); return 0;
    default: Echec(2713, 0, LOC_MOINS);
  }
}

namespace {

// "v = v + s" on a string variable (a reference to v, v's own string and a
// string, then the assignment): the assignment would free v's string for
// the new one, so s is appended to v's string in place and the assignment
// is passed over; the variable ends up with the same text.
bool AjouteEnPlace(WR_Etat& e) {
  // Three entries must be present and the next opcode must be 1, the assignment. The end of the
  // code is tested before ip is read.
  if (e.r.pSP - e.r.pPile < 3 || e.r.ip >= e.r.pFinCode || *e.r.ip != 1) return false;
  WR_EntreePile *dest = e.r.pSP - 3, *l = e.r.pSP - 2, *r = e.r.pSP - 1;
  // The types must be exactly a reference to a string with two strings by value above it; a number
  // on the right takes the general route, which converts it.
  if (MotType(dest->t) != (TYP_DYN | TYP_ADR) || MotType(l->t) != TYP_DYN || MotType(r->t) != TYP_DYN) return false;
  std::uint16_t hl = l->v.w, hr = r->v.w, held;
  // An empty side, "v = v + v" and a temporary on the left are left to the general addition. In "v
  // = v + v" the text being appended would be the very string that is growing.
  if (!hl || !hr || hl == hr || bWrChaineTemporaire(hl)) return false;
  std::memcpy(&held, Adr(e, dest->v.dw, 2), 2);
  // The handle stored in the variable must be the left operand's. For "v = w + s" they differ, and
  // appending in place would alter w.
  if (held != hl) return false;
  --e.r.pSP;  // as the addition pops its right operand first
  // The variable still holds hl and is not written again, so this counts on the append keeping the
  // string under the same handle.
  hWrAjouteAChaine(hl, hr, LOC_ADD);
  vWrLibereTemporaire(hr);
  // Drops the left string and the reference. With the pop above, these are the three entries that
  // the addition and the assignment would have used up.
  e.r.pSP -= 2;
  ++e.r.ip;
  return true;
}

}  // namespace

std::uint16_t OpAdd(WR_Etat& e) {
  // Both quick paths must leave the stack untouched when they return false, since Arith then pops
  // the operands itself.
  if (bWrArithLongs(e, false) || AjouteEnPlace(e)) return 0;
  return Arith(e, Op::Add);
}
std::uint16_t OpSub(WR_Etat& e) { return bWrArithLongs(e, true) ? 0 : Arith(e, Op::Sub); }
std::uint16_t OpMul(WR_Etat& e) { return Arith(e, Op::Mul); }

// Divides decimals as decimals and every other number as a double, so two integers also give a
// REEL8: 7 / 2 is 3.5.
std::uint16_t OpDiv(WR_Etat& e) {
  WR_EntreePile *l, *r;
  Operandes(e, l, r);
  std::uint8_t code = TypeCode(l->t);
  if (l->t.bPtr || (l->t.cType & TYP_ADR) || code == TYP_DYN ||
      (code != TYP_ENTIER && code != TYP_LONG && code != TYP_REEL4 && code != TYP_REEL8 && code != TYP_DECIMAL))
    EchecOperandes(r, 2713, LOC_DIV);
  // Strings have been refused by now, so the right operand owns nothing that needs dropping before
  // the error.
  if (Zero(r)) Echec(2706, 0, LOC_DIV);
  if (code == TYP_DECIMAL) {
    if (!bWrDiviseDecimal(l->v.dec, r->v.dec)) Echec(2722, 0, LOC_DIV);
    return 0;
  }
  // The quotient is taken before the entry is retyped, because Reel chooses the field to read from
  // the old type.
  double q = Reel(l) / Reel(r);
  l->t = {TYP_REEL8, 0, 0, {}};
  l->v.r8 = q;
  return 0;
}

std::uint16_t OpNe(WR_Etat& e) { return Compare(e, WR_Cmp::Ne); }
std::uint16_t OpLt(WR_Etat& e) { return Compare(e, WR_Cmp::Lt); }
std::uint16_t OpLe(WR_Etat& e) { return Compare(e, WR_Cmp::Le); }
std::uint16_t OpEq(WR_Etat& e) { return Compare(e, WR_Cmp::Eq); }
std::uint16_t OpGe(WR_Etat& e) { return Compare(e, WR_Cmp::Ge); }
std::uint16_t OpGt(WR_Etat& e) { return Compare(e, WR_Cmp::Gt); }

std::uint16_t OpEt(WR_Etat& e) {
  WR_EntreePile *l, *r;
  Operandes(e, l, r);
  // Both sides are tested before they are combined: there is no short circuit, and a right operand
  // of the wrong type fails even when the left is false. A number paired with a string was
  // converted to a string by Unifie and is refused too.
  bool a = Vrai(l, LOC_ET, r), b = Vrai(r, LOC_ET, r);
  Booleen(l, a && b);
  return 0;
}

std::uint16_t OpOu(WR_Etat& e) {
  WR_EntreePile *l, *r;
  Operandes(e, l, r);
  bool a = Vrai(l, LOC_OU, r), b = Vrai(r, LOC_OU, r);
  Booleen(l, a || b);
  return 0;
}

// Logical, not bitwise: 5 becomes 0 and 0 becomes 1.
std::uint16_t OpNon(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* p = e.r.pSP - 1;
  if (NbDims(p->t)) Echec(2707);
  Booleen(p, !Vrai(p, LOC_NON));
  return 0;
}

// ---- fast forms ----

namespace {

// Compares two REEL8 entries without testing their types; f receives the left value first. Only
// the stack depth is checked.
template <class F>
std::uint16_t CmpR(WR_Etat& e, F f) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = r - 1;
  bool v = f(l->v.r8, r->v.r8);
  l->t = {TYP_ENTIER, 0, 0, {}};
  l->v.n = v ? 1 : 0;
  return 0;
}

// Repeats the REEL8 tolerance of Compare so that the fast and general forms agree. A NaN equals
// nothing, itself included.
bool EgalR(double a, double b) {
  double d = a - b;
  return d > -0.00001 && d < 0.00001;
}

}  // namespace

std::uint16_t OpNegI(WR_Etat& e) {
  // An empty stack or another type is handed to OpNeg, which also raises the errors.
  if (e.r.pSP == e.r.pPile || MotType(e.r.pSP[-1].t) != TYP_ENTIER) return OpNeg(e);
  e.r.pSP[-1].v.n = static_cast<std::int16_t>(-e.r.pSP[-1].v.n);
  return 0;
}

std::uint16_t OpMulI(WR_Etat& e) {
  if (!DeuxEntiers(e)) return OpMul(e);
  std::int32_t p = std::int32_t{e.r.pSP[-2].v.n} * e.r.pSP[-1].v.n;
  // Nothing has been popped yet, so OpMul can start again from both operands and widen the product
  // to LONG.
  if (p < -32768 || p > 32767) return OpMul(e);
  --e.r.pSP;
  e.r.pSP[-1].v.n = static_cast<std::int16_t>(p);
  return 0;
}

std::uint16_t OpNegR(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) Echec(2705);
  e.r.pSP[-1].v.r8 = -e.r.pSP[-1].v.r8;
  return 0;
}

std::uint16_t OpNeR(WR_Etat& e) { return CmpR(e, [](double a, double b) { return !EgalR(a, b); }); }
std::uint16_t OpLtR(WR_Etat& e) { return CmpR(e, [](double a, double b) { return a < b; }); }
std::uint16_t OpLeR(WR_Etat& e) { return CmpR(e, [](double a, double b) { return a <= b; }); }
std::uint16_t OpEqR(WR_Etat& e) { return CmpR(e, EgalR); }
std::uint16_t OpGeR(WR_Etat& e) { return CmpR(e, [](double a, double b) { return a >= b; }); }
std::uint16_t OpGtR(WR_Etat& e) { return CmpR(e, [](double a, double b) { return a > b; }); }

// ---- strings ----

namespace {

// Pops the positions (as 32-bit integers) and the string below them.
std::uint16_t Extrait(WR_Etat& e, int nPos, std::int32_t from, std::int32_t to, bool length, std::uint16_t loc) {
  // A bound passed as 0 means "take it from the popped positions"; callers that fix a bound pass
  // it non-zero.
  std::int32_t pos[2] = {0, 0};
  // The last position lies on top, so the loop runs backwards and pos keeps the order in which
  // they were pushed.
  for (int i = nPos - 1; i >= 0; --i) {
    WR_EntreePile* p = Depile(e);
    if (NbDims(p->t)) Echec(2707);
    std::uint8_t c = TypeCode(p->t);
    // Positions must be plain numbers; strings are refused here, not converted, and the popped
    // entry is dropped first because it may own one.
    if ((p->t.cType & TYP_ADR) || p->t.bPtr || c == TYP_DYN || c == TYP_REFOBJET || c > TYP_DECIMAL) {
      vWrJette(p);
      Echec(2713, 0, loc);
    }
    bWrTransformeType(&p->v, &p->t, TYP_LONG);
    pos[i] = p->v.l;
  }
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* s = e.r.pSP - 1;
  if (NbDims(s->t)) Echec(2707);
  if (!EstChaine(s)) Echec(2713, 0, loc);
  if (from == 0) from = pos[0];
  // With a length, start 3 and length 2 give an end of 4. With a single position and no fixed end,
  // the end is that same position.
  if (nPos == 2) to = length ? pos[0] + pos[1] - 1 : pos[1];
  else if (to == 0) to = pos[0];
  std::int32_t n = wWrLongueurChaine(s->v.w);
  // Bounds outside the string are cut, not reported: from ends up in 1..n+1 and to in 0..n. In
  // "ABCDE", 4 to 9 gives "DE", while 7 to 9 gives from 6 and to 5, hence an empty result.
  if (from < 2) from = 1;
  if (from > n) from = n + 1;
  if (to < 1) to = 0;
  if (to > n) to = n;
  std::uint16_t h = s->v.w, res = 0;
  if (to >= from && n)
    res = hWrNouvelleChaine(pWrTexteChaine(h) + from - 1, static_cast<std::uint16_t>(to - from + 1), loc);
  // Released only after the copy, whose source text belongs to h.
  vWrLibereTemporaire(h);
  s->v.w = res;
  return 0;
}

}  // namespace

// Both bounds come from the one position, so a single character is returned, or an empty string
// when the position lies outside the text.
std::uint16_t OpCar(WR_Etat& e) { return Extrait(e, 1, 0, 0, false, LOC_CAR); }
std::uint16_t OpSousDeA(WR_Etat& e) { return Extrait(e, 2, 0, 0, false, LOC_EXTR); }
std::uint16_t OpSousDeLg(WR_Etat& e) { return Extrait(e, 2, 0, 0, true, LOC_EXTR); }
std::uint16_t OpSousJusque(WR_Etat& e) { return Extrait(e, 1, 1, 0, false, LOC_EXTR); }
// 65535 stands for "to the end": lengths are 16-bit, so the clamp in Extrait always brings it down
// to the real length.
std::uint16_t OpSousDepuis(WR_Etat& e) { return Extrait(e, 1, 0, 65535, false, LOC_EXTR); }

// Compares two strings without regard to case or to spaces at either end, so "  Ab " matches "AB".
// Operands are not converted; anything but two strings is an error.
std::uint16_t OpApprox(WR_Etat& e) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = r - 1;
  if (NbDims(l->t) || NbDims(r->t)) Echec(2707);
  if (!EstChaine(l) || !EstChaine(r)) Echec(4240);
  std::uint16_t a = l->v.w, b = r->v.w;
  bool eq;
  if (a == b) {
    eq = true;
  } else if (!a || !b) {
    eq = false;
  } else {
    // Trims by moving the start and the length over the text in place, so both strings must stay
    // alive until the loop below has finished.
    auto bornes = [](std::uint16_t h, const char*& s, std::uint16_t& n) {
      s = pWrTexteChaine(h);
      n = wWrLongueurChaine(h);
      while (n && *s == ' ') ++s, --n;
      while (n && s[n - 1] == ' ') --n;
    };
    const char *sa, *sb;
    std::uint16_t na, nb;
    bornes(a, sa, na);
    bornes(b, sb, nb);
    eq = na == nb;
    for (std::uint16_t i = 0; eq && i < na; ++i)
      eq = chWrMajuscule(static_cast<unsigned char>(sa[i])) == chWrMajuscule(static_cast<unsigned char>(sb[i]));
  }
  vWrLibereTemporaire(a);
  if (b != a) vWrLibereTemporaire(b);
  Booleen(l, eq);
  return 0;
}

// ---- arrays ----

namespace {

// Applies one index to the array or property reference beneath it. With ref an address or a
// narrower reference is left, otherwise the content; several dimensions take one call each.
std::uint16_t Indice(WR_Etat& e, bool ref) {
  WR_EntreePile* ix = Depile(e);
  if (NbDims(ix->t)) Echec(2707);
  bWrTransformeType(&ix->v, &ix->t, TYP_ENTIER);
  // The index is read unsigned, so -1 becomes 65535 and is then tested against the upper bound.
  std::uint16_t i = ix->v.w;
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* a = e.r.pSP - 1;
  if (TypeCode(a->t) == TYP_REFOBJET && !NbDims(a->t)) {
    WR_RefObjet& o = a->v.ref;
    // 0xFFFF marks a free index slot. A property takes two indexes at most, and a third is an
    // error.
    if (o.wInd[0] == 0xFFFF) o.wInd[0] = i;
    else if (o.wInd[1] == 0xFFFF) o.wInd[1] = i;
    else Echec(2708);
    o.nProp = e.cPropriete;
    // Cleared once used, so that the next property does not inherit this number.
    e.cPropriete = 0;
    if (!ref) {
      // Copied first because o lies inside the entry that is about to be dropped.
      WR_RefObjet read = o;
      vWrJette(--e.r.pSP);
      vWrEmpilePropriete(e, read);
    }
    return 0;
  }
  // The top two bits of cType count the dimensions, so a value below 64 is no array. The array
  // must also be given by address, as its elements are read from memory.
  if (a->t.cType < 64 || !(a->t.cType & TYP_ADR)) Echec(2708);
  WR_Type t = a->t;
  if (i < 1 || i > t.wDim[0]) Echec(2709, 0, LOC_TAB);
  int dims = NbDims(t);
  // Offsets in 32 bits: an array above 64 KiB is never wrapped.
  std::uint32_t step = wWrTailleValeur(&t, true);
  // One step of the first index skips all the later dimensions. With 2-byte elements and
  // dimensions 3 by 4 the step is 8, so index 2 starts 8 bytes in.
  if (dims >= 2) step *= t.wDim[1];
  if (dims >= 3) step *= t.wDim[2];
  win::FARPTR adr = a->v.dw + (i - 1u) * step;
  --e.r.pSP;
  if (!ref || dims == 1) {
    WR_Type el = t;
    el.cType = TypeCode(t);
    if (ref) vWrEmpileAdresse(adr, &el);
    else vWrEmpileContenu(adr, &el);
    return 0;
  }
  // Describes what is left after one index: dimensions 3, 4, 5 become 4, 5, and the count in the
  // top bits drops by one, ready for the next index opcode.
  WR_Type rest = t;
  rest.cType = static_cast<std::uint8_t>(TypeCode(t) | ((dims - 1) << 6));
  rest.wDim[0] = t.wDim[1];
  rest.wDim[1] = t.wDim[2];
  rest.wDim[2] = 0;
  vWrEmpileAdresse(adr, &rest);
  return 0;
}

}  // namespace

std::uint16_t OpIdxVal(WR_Etat& e) { return Indice(e, false); }
std::uint16_t OpIdxRef(WR_Etat& e) { return Indice(e, true); }

// ---- increments and compound assignment ----

namespace {

// The place moved by d, up or down, in its own width (integers wrap).
template <class T>
void Avance(void* place, T d, bool sub) {
  // Going through memcpy makes no assumption about the alignment of the place.
  T v;
  std::memcpy(&v, place, sizeof v);
  v = static_cast<T>(sub ? v - d : v + d);
  std::memcpy(place, &v, sizeof v);
}

// Adds r to the variable that l refers to, or subtracts it; a null r means a step of one. Nothing
// is pushed, so both popped slots stay readable throughout.
void Modifie(WR_Etat& e, WR_EntreePile* l, WR_EntreePile* r, bool sub) {
  if (NbDims(l->t)) Echec(2707);
  std::uint8_t code = TypeCode(l->t);
  if (code == TYP_REFOBJET && !(l->t.cType & TYP_ADR)) Echec(2720);  // window-engine property
  if (!(l->t.cType & TYP_ADR)) Echec(2713, 0, LOC_ADD);
  if (r) {
    if (NbDims(r->t)) Echec(2707);
    // The narrow types take their amount as an ENTIER and then use only its low bits: adding 300
    // to a byte adds 44.
    std::uint8_t to = (code == TYP_OCTET || code == TYP_ENTIERNS) ? std::uint8_t{TYP_ENTIER} : code;
    bWrTransformeType(&r->v, &r->t, to);
  }
  switch (code) {
    case TYP_OCTET:
      return Avance<std::uint8_t>(Adr(e, l->v.dw, 1), r ? static_cast<std::uint8_t>(r->v.n) : 1, sub);
    // Signed and unsigned 16-bit integers share this case because wrapping addition gives the same
    // bits for both.
    case TYP_ENTIER:
    case TYP_ENTIERNS:
      return Avance<std::uint16_t>(Adr(e, l->v.dw, 2), r ? r->v.w : 1, sub);
    case TYP_LONG:
      return Avance<std::uint32_t>(Adr(e, l->v.dw, 4), r ? static_cast<std::uint32_t>(r->v.l) : 1, sub);
    case TYP_REEL4:
      return Avance<float>(Adr(e, l->v.dw, 4), r ? r->v.r4 : 1.0f, sub);
    case TYP_REEL8:
      return Avance<double>(Adr(e, l->v.dw, 8), r ? r->v.r8 : 1.0, sub);
    case TYP_DECIMAL: {
      void* p = Adr(e, l->v.dw, 10);
      // Works on a copy and writes it back only on success, so an overflow leaves the variable
      // unchanged.
      std::uint16_t a[5];
      std::memcpy(a, p, 10);
      const std::uint16_t* d = r ? r->v.dec : e.decUn.dec;
      if (!(sub ? bWrSoustraitDecimal(a, d) : bWrAjouteDecimal(a, d))) Echec(2722, 0, LOC_ADD);
      std::memcpy(p, a, 10);
      return;
    }
    default: Echec(2713, 0, LOC_ADD);
  }
}

std::uint16_t IncDec(WR_Etat& e, bool sub) {
  if (bWrIncLong(e, sub)) return 0;
  WR_EntreePile* l = Depile(e);
  Modifie(e, l, nullptr, sub);
  return 0;
}

// The amount is on top and the reference below it; both are consumed and no result is left.
std::uint16_t AjouteRetire(WR_Etat& e, bool sub) {
  if (bWrAjouteLong(e, sub)) return 0;
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  WR_EntreePile* r = --e.r.pSP;
  WR_EntreePile* l = --e.r.pSP;
  Modifie(e, l, r, sub);
  return 0;
}

}  // namespace

std::uint16_t OpInc(WR_Etat& e) { return IncDec(e, false); }
std::uint16_t OpDec(WR_Etat& e) { return IncDec(e, true); }
// Adding 0xFFFF in 16 bits subtracts one: 5 + 65535 wraps to 4.
std::uint16_t OpDecI(WR_Etat& e) { return RapideRef<std::uint16_t>(e, 0xFFFF, false); }
std::uint16_t OpIncR(WR_Etat& e) { return RapideRef<double>(e, 1.0, false); }
std::uint16_t OpDecR(WR_Etat& e) { return RapideRef<double>(e, -1.0, false); }
std::uint16_t OpAjoute(WR_Etat& e) { return AjouteRetire(e, false); }
std::uint16_t OpRetire(WR_Etat& e) { return AjouteRetire(e, true); }

std::uint16_t OpRetireI(WR_Etat& e) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  // Turns the subtraction into an addition modulo 2^16: an amount of 3 becomes 65533, and 10 +
  // 65533 wraps to 7.
  e.r.pSP[-1].v.w = static_cast<std::uint16_t>(0u - e.r.pSP[-1].v.w);
  return RapideRef<std::uint16_t>(e, 0, true);
}

std::uint16_t OpRetireR(WR_Etat& e) {
  if (e.r.pSP - e.r.pPile < 2) Echec(2705);
  e.r.pSP[-1].v.r8 = -e.r.pSP[-1].v.r8;
  return RapideRef<double>(e, 0.0, true);
}

}  // namespace kv
