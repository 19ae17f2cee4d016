// Conversions between value types, the stores of a text into text places,
// and the assignment of a value to a place.
//
// 6-byte real: byte 0 the exponent (bias 129, 0 = zero); bytes 1 to 5 the
// fraction, 39 bits, least significant first; bit 7 of byte 5 the sign.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kv/segment.h"
#include "sb/decimal.h"
#include "sb/ops.h"
#include "sb/sb.h"
#include "win/dataseg.h"
#include "win/memory.h"

namespace kv {
namespace {

// Converts values from one type to another and stores them. bWrTransformeType rewrites a value and
// its type code in place; vWrAffecte uses it to bring the right-hand value to a working type, then
// writes that into the place in the place's own layout. Text places go through WrCvtCh, which
// first gathers a source into one string and then lays it out for the destination. Failures leave
// through Echec, which does not return, so temporary strings must be released before it is called.
// The only state kept here is the watched place, one per client, which vWrAffecte flags when it is
// assigned.
double Reel6VersReel8(const std::uint8_t* r6) {
  if (!r6[0]) return 0.0;
  std::uint64_t frac = 0;
  // Byte 5 goes in first and byte 1 last, so the sign lands on bit 39 and the fraction on bits 0
  // to 38.
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | r6[i];
  bool neg = (frac >> 39) & 1;
  frac &= (std::uint64_t{1} << 39) - 1;
  // The leading 1 is implied, not stored. Bytes 132, 0, 0, 0, 0, 20h give a fraction of 2^37, so
  // 1.25 * 2^(132-129) = 10.
  double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(frac), -39), r6[0] - 129);
  return neg ? -v : v;
}

// Returns false when v has no 6-byte form (NaN or too large). The output is cleared first, so zero
// and values too small are already stored when it returns early.
bool Reel8VersReel6(double v, std::uint8_t* r6) {
  std::memset(r6, 0, 6);
  if (v == 0.0 || std::isnan(v)) return !std::isnan(v);
  int ex;
  // For 10, m is 0.625 and ex is 4: the stored exponent is 132 and the fraction m * 2 - 1 is 0.25.
  double m = std::frexp(std::fabs(v), &ex);  // m in [0.5, 1)
  // 1.f * 2^(ex-1): the stored exponent is ex - 1 + 129.
  int stored = ex - 1 + 129;
  if (stored <= 0) return true;  // too small: zero
  // The largest exponent, 255, stands for 2^126, so magnitudes from 2^127 up do not fit.
  if (stored > 255) return false;
  auto frac = static_cast<std::uint64_t>(std::llround(std::ldexp(m * 2.0 - 1.0, 39)));
  // A fraction just below 1 can round up to 2^39, which would spill into the sign bit; the value
  // is then exactly the next power of two.
  if (frac >> 39) {  // rounding carried into the integer bit
    frac = 0;
    if (++stored > 255) return false;
  }
  if (v < 0) frac |= std::uint64_t{1} << 39;
  r6[0] = static_cast<std::uint8_t>(stored);
  for (int i = 1; i <= 5; ++i) r6[i] = static_cast<std::uint8_t>(frac >> (8 * (i - 1)));
  return true;
}

// Reads an integer text: blanks, sign, digits; saturates far outside 64 bits.
std::int64_t LitEntier(const char* s) {
  while (*s == ' ') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  std::int64_t v = 0;
  // Digits stop counting once v reaches 2^50. The result stays far beyond 32 bits, so the caller's
  // range tests still refuse it and v cannot overflow. A text without digits gives 0.
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < (std::int64_t{1} << 50)) v = v * 10 + (*s - '0');
  return neg ? -v : v;
}

void TexteReel(double r, int digits, bool applyExp, char* buf) {
  std::snprintf(buf, 64, "%.*g", digits, r);
  nWrReelVersTexte(buf, -1, -1, static_cast<std::int16_t>(digits), 0, applyExp);
}

[[noreturn]] void Capacite(std::uint16_t location) { Echec(4221, 0, location); }

}  // namespace

// The buffer must hold at least 64 bytes, the bound given to snprintf here and in TexteReel. A
// type that is not a number gives the empty text.
void vWrTexteNombre(const WR_Valeur* v, std::uint8_t type, char* buf) {
  switch (type) {
    case TYP_OCTET: std::snprintf(buf, 64, "%d", v->b); break;
    case TYP_ENTIER: std::snprintf(buf, 64, "%d", v->n); break;
    case TYP_ENTIERNS: std::snprintf(buf, 64, "%u", v->w); break;
    case TYP_LONG: std::snprintf(buf, 64, "%ld", static_cast<long>(v->l)); break;
    case TYP_REEL4: TexteReel(v->r4, 7, false, buf); break;
    case TYP_REEL6: TexteReel(Reel6VersReel8(v->raw), 11, true, buf); break;
    case TYP_REEL8: TexteReel(v->r8, 15, false, buf); break;
    case TYP_DECIMAL: vWrDecimalVersTexte(buf, v->dec); break;
    default: buf[0] = 0;
  }
}

// Works in place: each case reads the old value into a local before a helper writes the new one
// over it, and the type code is changed last, through fixe. Returns the target code; a pair with
// no conversion ends in error 2713.
std::uint8_t bWrTransformeType(WR_Valeur* v, WR_Type* t, std::uint8_t target, std::uint16_t location) {
  std::uint8_t src = TypeCode(*t);
  if (src == target) return target;
  // Replaces only the code bits of cType, so the flags beside them survive the conversion.
  auto fixe = [&](std::uint8_t code) {
    t->cType = static_cast<std::uint8_t>((t->cType & ~TYP_CODE) | code);
    return code;
  };
  // Writes x in the target's integer form, or returns false when the target is not one of these
  // integer types. The range tests cover ENTIER and LONG only; OCTET and ENTIERNS keep the low
  // bits, so 300 becomes the byte 44.
  auto entier = [&](std::int64_t x, bool checked) {
    // Narrowing that would lose the value is reported, not wrapped.
    switch (target) {
      case TYP_OCTET: v->b = static_cast<std::uint8_t>(x); break;
      case TYP_ENTIER:
        // The range is symmetric: -32768 is refused although 16 bits could hold it.
        if (checked && (x < -32767 || x > 32767)) Capacite(location);
        v->n = static_cast<std::int16_t>(x);
        break;
      case TYP_ENTIERNS: v->w = static_cast<std::uint16_t>(x); break;
      case TYP_LONG:
        if (checked && (x < -2147483647LL - 1 || x > 2147483647LL)) Capacite(location);
        v->l = static_cast<std::int32_t>(x);
        break;
      default: return false;
    }
    return true;
  };
  // Counterpart of entier for the three real types; false means that the target is not a real.
  auto reel = [&](double r) {
    switch (target) {
      case TYP_REEL4:
        // An infinity is let through as a float infinity; only finite values beyond the float
        // range are reported.
        if (std::fabs(r) > 3.4028234663852886e+38 && !std::isinf(r)) Capacite(location);
        v->r4 = static_cast<float>(r);
        return true;
      case TYP_REEL8: v->r8 = r; return true;
      case TYP_REEL6:
        if (!Reel8VersReel6(r, v->raw)) Capacite(location);
        return true;
      default: return false;
    }
  };
  auto chaine = [&](const char* s) {
    v->w = hWrNouvelleChaine(s, static_cast<std::uint16_t>(std::strlen(s)), location);
  };
  auto decimal = [&](const char* s) {
    if (!bWrTexteVersDecimal(s, v->dec)) Echec(2722, 0, location);
  };
  char buf[400];
  switch (src) {
    case TYP_CAR: {
      char c = static_cast<char>(v->b);
      if (target == TYP_DYN) {
        v->w = hWrNouvelleChaine(&c, 1, location);
        return fixe(target);
      }
      // A digit character counts as its value, any other as 0: '7' gives 7, 'A' gives 0.
      int d = (c >= '0' && c <= '9') ? c - '0' : 0;
      if (target == TYP_DECIMAL) {
        vWrDecimalDepuisLong(v->dec, d);
        return fixe(target);
      }
      // At most one of the two helpers knows the target; when neither does, the error at the end
      // is reached.
      if (entier(d, false) || reel(d)) return fixe(target);
      break;
    }
    case TYP_OCTET:
    case TYP_ENTIER:
    case TYP_ENTIERNS:
    case TYP_LONG: {
      std::int64_t x = src == TYP_OCTET ? v->b : src == TYP_ENTIER ? v->n : src == TYP_ENTIERNS ? v->w : v->l;
      if (target == TYP_DYN) {
        vWrTexteNombre(v, src, buf);
        chaine(buf);
        return fixe(target);
      }
      if (target == TYP_DECIMAL) {
        std::uint16_t d[5];
        if (x > 2147483647LL) {
          std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x));
          decimal(buf);
        } else {
          vWrDecimalDepuisLong(d, static_cast<std::int32_t>(x));
          std::memcpy(v->dec, d, 10);
        }
        return fixe(target);
      }
      if (target == TYP_REEL4 || target == TYP_REEL8) {
        reel(static_cast<double>(x));
        return fixe(target);
      }
      if (target == TYP_MOT4) break;
      // Only a LONG source is range-checked. An ENTIERNS of 40000 sent to ENTIER keeps its bits
      // and becomes -25536.
      if (entier(x, src == TYP_LONG)) return fixe(target);
      break;
    }
    case TYP_REEL4:
    case TYP_REEL6:
    case TYP_REEL8: {
      double r = src == TYP_REEL4 ? v->r4 : src == TYP_REEL8 ? v->r8 : Reel6VersReel8(v->raw);
      if (target == TYP_DYN) {
        vWrTexteNombre(v, src, buf);
        chaine(buf);
        return fixe(target);
      }
      if (target == TYP_DECIMAL) {
        // Reals reach a decimal through text with six decimals: 1.23456789 becomes 1.234568. The
        // largest double needs 317 characters with its sign, which fits the buffer.
        std::snprintf(buf, sizeof buf, "%.6f", r);
        decimal(buf);
        return fixe(target);
      }
      if (target == TYP_OCTET || target == TYP_ENTIER || target == TYP_ENTIERNS || target == TYP_LONG) {
        // The fraction is dropped toward zero before any range test: -2.9 gives -2, and
        // 2147483647.9 still fits a LONG.
        double tr = std::trunc(r);
        // Casting a NaN or a value outside 64 bits to an integer is undefined, so these are
        // refused before the cast.
        if (std::isnan(tr) || tr >= 9.2e18 || tr <= -9.2e18) Capacite(location);
        if (target == TYP_LONG && (tr >= 2147483648.0 || tr < -2147483648.0)) Capacite(location);
        entier(static_cast<std::int64_t>(tr), true);
        return fixe(target);
      }
      if (reel(r)) return fixe(target);
      break;
    }
    case TYP_DECIMAL: {
      if (target == TYP_DYN) {
        vWrDecimalVersTexte(buf, v->dec);
        chaine(buf);
        return fixe(target);
      }
      if (target == TYP_REEL4 || target == TYP_REEL8) {
        reel(rWrDecimalVersReel(v->dec));
        return fixe(target);
      }
      // Overflow is found by a round trip: the long is turned back into a decimal and compared
      // with the original rounded to no decimals. 3000000000 cannot come back from 32 bits, so it
      // is reported. Both roundings must agree on halves, or a value such as 2.5 would be reported
      // too.
      std::int32_t x = lWrDecimalVersLong(v->dec);
      std::uint16_t back[5];
      vWrDecimalDepuisLong(back, x);
      std::uint16_t whole[5];
      std::memcpy(whole, v->dec, 10);
      bWrArrondiDecimal(whole, 0);
      if (nWrCompareDecimal(back, whole) != 0) Capacite(location);
      if (entier(x, true)) return fixe(target);
      break;
    }
    case TYP_DYN: {
      std::uint16_t h = v->w;
      if (target == TYP_CAR) {
        // The character is read before the string is released; handle 0 gives a blank.
        v->b = h ? static_cast<std::uint8_t>(pWrTexteChaine(h)[0]) : ' ';
        vWrLibereTemporaire(h);
        return fixe(target);
      }
      std::uint16_t n = wWrLongueurChaine(h);
      // Longer texts are refused as numbers, not cut; the string is released first because Echec
      // does not come back.
      if (n > 49) {
        vWrLibereTemporaire(h);
        Echec(1, 2582, 2583);
      }
      std::memcpy(buf, pWrTexteChaine(h), n);
      buf[n] = 0;
      // The local copy is enough from here on, and releasing now covers the error exits below as
      // well.
      vWrLibereTemporaire(h);
      if (target == TYP_DECIMAL) {
        decimal(buf);
        return fixe(target);
      }
      if (target == TYP_REEL4 || target == TYP_REEL8 || target == TYP_REEL6) {
        // Text after the number is ignored and a text with no number gives 0: "12abc" gives 12.
        reel(std::strtod(buf, nullptr));
        return fixe(target);
      }
      std::int64_t x = LitEntier(buf);
      // Tested here rather than in entier so that an unfit text raises error 1 and not the
      // capacity error 4221. For LONG the lower limit is -2147483647, one above what entier
      // accepts.
      if ((target == TYP_ENTIER && (x < -32767 || x > 32767)) ||
          (target == TYP_LONG && (x < -2147483647LL || x > 2147483647LL)))
        Echec(1, 2582, 2583);
      if (entier(x, false)) return fixe(target);
      break;
    }
    default: break;
  }
  Echec(2713, 0, 2583);
}

// The sizes depend on the type: for NUMTEXTE the high byte is the width and, in destSize, the low
// byte the decimals; for the others they are byte lengths. A DYN source or destination is the
// address of a handle.
void WrCvtCh(void* dest, std::uint8_t destType, std::uint16_t destSize, const void* src, std::uint8_t srcType,
             std::uint16_t srcLng) {
  // The text is held apart from both sides, so the source may be the very string that the
  // destination frees.
  std::string text;
  const char* s = static_cast<const char*>(src);
  switch (srcType) {
    case TYP_NUMTEXTE: text.assign(s, strnlen(s, srcLng >> 8)); break;
    case TYP_DYN: {
      std::uint16_t h;
      std::memcpy(&h, src, 2);
      text.assign(pWrTexteChaine(h), wWrLongueurChaine(h));
      break;
    }
    case TYP_CHF: text.assign(s, srcLng); break;
    case TYP_CHL: text.assign(s + 1, static_cast<std::uint8_t>(s[0])); break;
    // A length of 0 means unknown: the NUL is then looked for within 65535 bytes.
    case TYP_CHZ: text.assign(s, strnlen(s, srcLng ? srcLng : 65535)); break;
    default:
      if (srcType == destType) Echec(2713, 0, 2584);
      break;
  }
  char* d = static_cast<char*>(dest);
  switch (destType) {
    case TYP_NUMTEXTE: {
      // A size of 0A02h means 10 characters with 2 decimals; 255 decimals is passed on as -1.
      std::uint16_t width = destSize >> 8, decs = destSize & 0xFF;
      char buf[300];
      std::snprintf(buf, sizeof buf, "%.15g", std::strtod(text.c_str(), nullptr));
      nWrReelVersTexte(buf, static_cast<std::int16_t>(width), decs == 255 ? -1 : static_cast<std::int16_t>(decs), 15, 0,
                       true);
      // A leading asterisk marks a number that does not fit the width; the place has not been
      // written yet.
      if (buf[0] == '*') Echec(2722, 0, 2584);
      // Exactly width bytes are stored, without a NUL.
      std::memcpy(d, buf, width);
      return;
    }
    case TYP_DYN: {
      std::uint16_t old;
      std::memcpy(&old, d, 2);
      vWrLibereChaine(old);
      std::uint16_t h = hWrNouvelleChaine(text.data(), static_cast<std::uint16_t>(text.size()), 2584);
      vWrAdopteChaine(h);
      std::memcpy(d, &h, 2);
      return;
    }
    case TYP_CHF: {
      // Too long a text is cut, a short one filled with blanks: "AB" in 4 bytes is stored as "AB"
      // and two blanks.
      std::size_t n = text.size() < destSize ? text.size() : destSize;
      std::memcpy(d, text.data(), n);
      std::memset(d + n, ' ', destSize - n);
      return;
    }
    case TYP_CHL: {
      // The count is one byte: never more than 255 characters.
      std::size_t n = text.size();
      // destSize includes the count byte, so 11 leaves room for 10 characters; 0 sets no limit but
      // the 255 below.
      if (destSize && n + 1 > destSize) n = destSize - 1u;
      if (n > 255) n = 255;
      d[0] = static_cast<char>(n);
      std::memcpy(d + 1, text.data(), n);
      return;
    }
    case TYP_CHZ: {
      std::size_t n = text.size();
      // One byte is kept for the NUL. With a destSize of 0 nothing is cut, and the caller must
      // provide the room.
      if (destSize && n + 1 > destSize) n = destSize - 1u;
      std::memcpy(d, text.data(), n);
      d[n] = 0;
      return;
    }
    default: Echec(1, 2585, 2584);
  }
}

// ---- assignment ----

namespace {

// The one place whose assignments are watched, and whether one happened.
struct Surveillance {
  // Null when no place is watched.
  const void* pPlace;
  bool bAffectee;
};
win::PerClient<Surveillance> gSurveillance(KvSegment());

}  // namespace

// Replaces the watched place and clears the flag, so the caller must read bWrPlaceAffectee before
// watching another.
void vWrSurveillePlace(const void* place) { *gSurveillance = Surveillance{place, false}; }

bool bWrPlaceAffectee() { return gSurveillance->bAffectee; }

// l holds the far address of the place and its type, r the value, which is converted in place and
// so is changed by the call.
void vWrAffecte(WR_EntreePile* l, WR_EntreePile* r) {
  WR_Etat& e = E();
  (void)e;
  if (NbDims(l->t) || NbDims(r->t)) Echec(2707);
  std::uint8_t code = TypeCode(l->t);
  if (code == TYP_REFOBJET && !(l->t.cType & TYP_ADR)) {
    vWrJette(r);
    Echec(2720, 0, 2612);  // property assignment belongs to the window engine
  }
  WR_VERIFIE((l->t.cType & TYP_ADR) || l->t.bPtr);
  win::FARPTR adr = l->v.dw;
  Surveillance& watch = *gSurveillance;
  // Flagged before the value is converted, so the flag is set even when the assignment then fails.
  // Only an assignment at the exact address counts, not one inside the place.
  if (watch.pPlace && win::PtrFromFar(adr) == watch.pPlace) watch.bAffectee = true;
  if (l->t.bPtr) {
    if (MotType(r->t) != MotType(l->t)) {
      std::uint8_t rc = TypeCode(r->t);
      // A pointer place takes any pointer, whatever its type, and otherwise a LONG or an OBJET;
      // the four bytes are copied as they are.
      if (!r->t.bPtr && rc != TYP_LONG && rc != TYP_OBJET) Echec(2713, 0, 2583);
    }
    std::memcpy(Adr(adr, 4), &r->v.dw, 4);
    return;
  }
  // The type the value is converted to before it is stored. ENTIERNS goes through LONG because
  // ENTIER would refuse 40000; REEL6 and NUMTEXTE go through REEL8, and fixed texts through a DYN
  // string.
  std::uint8_t work;
  switch (code) {
    case TYP_CAR: case TYP_CHF: case TYP_CHL: case TYP_CHZ: case TYP_COMPOSE: work = TYP_DYN; break;
    case TYP_OCTET: work = TYP_ENTIER; break;
    case TYP_ENTIERNS: work = TYP_LONG; break;
    case TYP_REEL6: case TYP_NUMTEXTE: work = TYP_REEL8; break;
    case TYP_OBJET: Echec(4218, 0, 2612);
    default: work = code; break;
  }
  if (r->t.cType & TYP_ADR) Echec(2719, 0, 2612);
  // A failed conversion leaves here, before the place has been written.
  bWrTransformeType(&r->v, &r->t, work, 2583);
  if (code == work) {
    switch (code) {
      case TYP_ENTIER: std::memcpy(Adr(adr, 2), &r->v.n, 2); return;
      case TYP_LONG: std::memcpy(Adr(adr, 4), &r->v.l, 4); return;
      case TYP_REEL4: std::memcpy(Adr(adr, 4), &r->v.r4, 4); return;
      case TYP_REEL8: std::memcpy(Adr(adr, 8), &r->v.r8, 8); return;
      case TYP_DECIMAL: std::memcpy(Adr(adr, 10), r->v.dec, 10); return;
      case TYP_DYN: {
        auto* p = static_cast<std::uint16_t*>(Adr(adr, 2));
        std::uint16_t old, h = r->v.w;
        std::memcpy(&old, p, 2);
        // Assigning a string to itself must stop here, or the release below would free the string
        // the place still names.
        if (h == old) return;
        // A temporary is taken over without a copy; a string that is not temporary is duplicated,
        // so that two places never own the same one.
        if (bWrChaineTemporaire(h)) vWrAdopteChaine(h);
        else h = hWrDupliqueChaine(h, 2612), vWrAdopteChaine(h);
        // The old string goes only once its successor is ready.
        vWrLibereChaine(old);
        std::memcpy(p, &h, 2);
        return;
      }
      default: Echec(1, 2613, 0);
    }
  }
  switch (code) {
    case TYP_CHF: case TYP_CHL: case TYP_CHZ: case TYP_COMPOSE: {
      std::uint16_t h = r->v.w, u = l->t.wLng, w = wWrLongueurChaine(h);
      // In debug mode the lengths must match exactly; otherwise the text is cut or completed with
      // zeros: 6 characters into 10 bytes leave 4 zero bytes.
      if (code == TYP_COMPOSE && u != w && bWrModeDebug()) {
        vWrLibereTemporaire(h);
        Echec(4238, 0, 2612);
      }
      char* d = static_cast<char*>(Adr(adr, code == TYP_CHL ? u : u));
      if (code == TYP_COMPOSE) {
        std::uint16_t n = u < w ? u : w;
        std::memcpy(d, pWrTexteChaine(h), n);
        std::memset(d + n, 0, u - n);
      } else {
        WrCvtCh(d, code, u, &h, TYP_DYN, 0);
      }
      vWrLibereTemporaire(h);
      return;
    }
    case TYP_CAR: {
      std::uint16_t h = r->v.w;
      *static_cast<char*>(Adr(adr, 1)) = h ? pWrTexteChaine(h)[0] : ' ';
      vWrLibereTemporaire(h);
      return;
    }
    // The low byte is kept without a test: 300 is stored as 44 and -1 as 255.
    case TYP_OCTET: *static_cast<std::uint8_t*>(Adr(adr, 1)) = static_cast<std::uint8_t>(r->v.n); return;
    case TYP_ENTIERNS: {
      // Keeps the low 16 bits: -1 is stored as 65535 and 70000 as 4464.
      auto w = static_cast<std::uint16_t>(r->v.l);
      std::memcpy(Adr(adr, 2), &w, 2);
      return;
    }
    case TYP_REEL6: {
      std::uint8_t r6[6];
      // Converted into a local first, so a value too large leaves the place as it was.
      if (!Reel8VersReel6(r->v.r8, r6)) Echec(4221, 0, 2612);
      std::memcpy(Adr(adr, 6), r6, 6);
      return;
    }
    case TYP_NUMTEXTE: {
      std::uint16_t width = l->t.wLng >> 8, decs = l->t.wLng & 0xFF;
      char buf[300];
      std::snprintf(buf, sizeof buf, "%.15g", r->v.r8);
      nWrReelVersTexte(buf, static_cast<std::int16_t>(width), decs == 255 ? -1 : static_cast<std::int16_t>(decs), 15, 0,
                       true);
      if (buf[0] == '*') Echec(2722, 0, 2612);
      std::memcpy(Adr(adr, width), buf, width);
      return;
    }
    default: Echec(2719, 0, 2612);
  }
}

}  // namespace kv
