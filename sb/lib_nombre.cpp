// Numeric functions of the general library: absolute value, rounding,
// parts, extremes, powers, logarithms, trigonometry in degrees, remainder,
// bitwise operations, the formatting of numbers (VersChaine), and the
// 6-byte real.
//
// 6-byte real (type 8), little-endian:
//   0  u8   exponent, bias 129 (0: the value 0)
//   1  5 B  39-bit fraction below an implicit leading 1, low byte first;
//           bit 7 of byte 5 is the sign
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "sb/decimal.h"
#include "sb/etat.h"
#include "sb/lib_etat.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace kv {
namespace {

constexpr double PI = 3.141592653589793;

// The product is rounded, so 90 degrees does not become an exact quarter turn: its cosine comes
// out as a tiny number and not 0. Tang and CoTang therefore test their special angles in degrees,
// before converting.
double Radians(double deg) { return deg * PI / 180.0; }
double Degres(double rad) { return rad * 180.0 / PI; }

// A failing mathematical routine shows its box; its default value stands.
double Maths(const char* routine, double r) {
  const char* kind = nullptr;
  // A NaN is reported and replaced by 0; an infinity is reported and keeps its sign. Raising 0 to
  // the power -1, for example, gives an infinity and the text "pow: OVERFLOW error".
  if (std::isnan(r)) kind = "DOMAIN", r = 0;
  else if (std::isinf(r)) kind = "OVERFLOW", r = r > 0 ? HUGE_VAL : -HUGE_VAL;
  if (kind) {
    char text[80];
    std::snprintf(text, sizeof text, "%s: %s error\n", routine, kind);
    win::MessageBox(0, text, nullptr, win::MB_OK);
  }
  return r;
}

std::int16_t Reel(const char* routine, double r) { return nLIB_ResultatReel(Maths(routine, r)); }

void Un() { vLIB_VerifNbParam(1); }

// The numeric argument i, checked (2719).
std::uint8_t TypeNumerique(std::int16_t i) {
  std::uint8_t t = cLIB_Type(i);
  if (i > nLIB_NbParam() || !bLIB_TypeNumerique(t)) vLIB_ErreurTypeParam(i);
  return t;
}

// Gives the address of the ten-byte decimal inside the argument, seen as 16-bit words. The
// routines that take it can thus change the argument in place, and Arrondi, PartieEntiere and
// PartieDecimale then return that same storage.
std::uint16_t* Decimal(std::int16_t i) { return static_cast<std::uint16_t*>(pLIB_Valeur(i)); }

std::int16_t ResultatDecimal(const std::uint16_t* d) { return nLIB_ResultatValeur(TYP_DECIMAL, d, 10); }

std::int16_t Abs() {
  Un();
  switch (TypeNumerique(1)) {
    case TYP_ENTIER: {
      std::int16_t v = nLIB_Entier(1);
      // -32768 has no positive counterpart in 16 bits, so it comes back unchanged.
      return nLIB_ResultatEntier(v == -32768 ? v : static_cast<std::int16_t>(v < 0 ? -v : v));
    }
    case TYP_LONG: {
      std::int32_t v = lLIB_Long(1);
      // Negating INT32_MIN would overflow a signed integer, which C++ leaves undefined; that value
      // is returned as it is.
      return nLIB_ResultatLong(v < 0 && v != INT32_MIN ? -v : v);
    }
    case TYP_DECIMAL: return ResultatDecimal(pWrAbsDecimal(Decimal(1)));
    // These two types need no sign work and keep their own type and size, whereas the types of the
    // default branch come back as a double.
    case TYP_OCTET: case TYP_ENTIERNS: return nLIB_ResultatValeur(cLIB_Type(1), pLIB_Valeur(1), wLIB_Taille(1));
    default: return nLIB_ResultatReel(std::fabs(rLIB_Reel(1)));
  }
}

std::int16_t Arrondi() {
  vLIB_VerifNbParamEntre(1, 3);
  std::uint8_t t = TypeNumerique(1);
  std::int16_t n = nLIB_NbParam() == 2 ? nLIB_Entier(2) : 0;
  if (n < 0) vLIB_ErreurMessage(2636);
  // More than ten places are cut to ten without an error, while a negative count is refused above.
  if (n > 10) n = 10;
  if (t == TYP_DECIMAL) {
    // A rounding that would pass the top of the decimal range is refused.
    if (!bWrArrondiDecimal(Decimal(1), n)) vLIB_ErreurMessage(2635);
    return ResultatDecimal(Decimal(1));
  }
  double x = rLIB_Reel(1), s = std::pow(10.0, n), v = s * x;
  // Halves round away from zero: 1.25 to one place gives v = 12.5, then 13, then 1.3. Negative
  // values are rounded on their magnitude, so -2.5 gives -3, where floor(v + 0.5) alone would give
  // -2.
  return nLIB_ResultatReel(v >= 0 ? std::floor(v + 0.5) / s : -(std::floor(std::fabs(v) + 0.5) / s));
}

std::int16_t PartieEntiere() {
  Un();
  switch (TypeNumerique(1)) {
    case TYP_DECIMAL: vWrPartieEntiereDecimal(Decimal(1)); return ResultatDecimal(Decimal(1));
    case TYP_REEL4: {
      float f;
      std::memcpy(&f, pLIB_Valeur(1), 4);
      // Rounds down and not towards zero: -1.5 gives -2. The default branch does the same for
      // doubles, but this one keeps the result in four bytes.
      f = std::floor(f);
      return nLIB_ResultatValeur(TYP_REEL4, &f, 4);
    }
    default: return nLIB_ResultatReel(std::floor(rLIB_Reel(1)));
  }
}

std::int16_t PartieDecimale() {
  Un();
  if (TypeNumerique(1) == TYP_DECIMAL) {
    vWrPartieDecimaleDecimal(Decimal(1));
    return ResultatDecimal(Decimal(1));
  }
  // The sign is dropped before the split, so -2.25 gives 0.25 and a finite argument gives a result
  // from 0 up to but not including 1.
  double a = std::fabs(rLIB_Reel(1));
  return nLIB_ResultatReel(a - std::floor(a));
}

// The greatest (sign 1) or smallest (sign -1) of the arguments.
std::int16_t Extreme(int sign) {
  if (nLIB_NbParam() < 1) vLIB_ErreurPeuDeParam();
  // The type of the first argument settles whether all of them are compared as numbers or as
  // texts.
  std::uint8_t t = cLIB_Type(1);
  if (bLIB_TypeNumerique(t)) {
    double best = rLIB_Reel(1);
    for (std::int16_t i = 2; i <= nLIB_NbParam(); ++i) {
      double v = rLIB_Reel(i);
      // Multiplying by sign turns one test into both searches: for Min of 3 and 5, (5 - 3) * -1 is
      // negative and 3 stays. On a tie the earlier argument is kept.
      if ((v - best) * sign > 0) best = v;
    }
    return nLIB_ResultatReel(best);
  }
  if (!bLIB_TypeTexte(t)) return 0;
  // Views the argument's bytes without the terminator and without copying them, so best remains a
  // window on an argument until the result is made.
  auto arg = [](std::int16_t i) {
    const char* s = pszLIB_Texte(i);
    return std::string_view(s, wLIB_Taille(i) - 1u);
  };
  std::string_view best = arg(1);
  for (std::int16_t i = 2; i <= nLIB_NbParam(); ++i) {
    std::string_view v = arg(i);  // string_view compares bytes unsigned
    // compare may return any int, so it is reduced to 1, 0 or -1 before the multiplication by
    // sign. A text that is the beginning of a longer one counts as smaller.
    if ((v.compare(best) > 0 ? 1 : v.compare(best) < 0 ? -1 : 0) * sign > 0) best = v;
  }
  return nLIB_ResultatTexte(best.data(), static_cast<std::uint16_t>(best.size()));
}

std::int16_t Max() { return Extreme(1); }
std::int16_t Min() { return Extreme(-1); }

std::int16_t Puissance() {
  vLIB_VerifNbParam(2);
  double x = rLIB_Reel(1), y = rLIB_Reel(2);
  // A negative base is refused for any exponent below 1 except 0, which covers -1 as well as 0.5.
  // With 1.5 it passes this test, and pow then yields a NaN, which Maths reports and turns into 0.
  if (x < 0 && y < 1 && y != 0) vLIB_ErreurMessage(2637);
  return Reel("pow", std::pow(x, y));
}

std::int16_t Racine() {
  vLIB_VerifNbParamEntre(1, 2);
  double x = rLIB_Reel(1), n = nLIB_NbParam() == 2 ? rLIB_Reel(2) : 2;
  if (x < 0) vLIB_ErreurMessage(2637);
  if (n == 0) vLIB_ErreurMessage(2638);
  // The root is taken as a power: 16 with n = 4 becomes 16 to the 0.25, which is 2. Zero must be
  // refused beforehand because of the division, and a negative x is refused even for odd roots.
  return Reel("pow", std::pow(x, 1 / n));
}

std::int16_t Logarithme(double (*f)(double), const char* routine) {
  Un();
  double x = rLIB_Reel(1);
  if (x <= 0) vLIB_ErreurMessage(2639);
  return Reel(routine, f(x));
}

std::int16_t Ln() { return Logarithme(static_cast<double (*)(double)>(std::log), "log"); }
std::int16_t Log() { return Logarithme(static_cast<double (*)(double)>(std::log10), "log10"); }

std::int16_t Exp() {
  Un();
  return Reel("exp", std::exp(rLIB_Reel(1)));
}

std::int16_t Cosinus() {
  Un();
  return Reel("cos", std::cos(Radians(rLIB_Reel(1))));
}

std::int16_t Sinus() {
  Un();
  return Reel("sin", std::sin(Radians(rLIB_Reel(1))));
}

std::int16_t Tang() {
  Un();
  double x = rLIB_Reel(1);
  // After conversion to radians the tangent of 90 would be a huge finite number, which Maths would
  // let through as a valid result.
  if (x == 90 || x == 270) vLIB_ErreurMessage(2640);
  return Reel("tan", std::tan(Radians(x)));
}

std::int16_t CoTang() {
  Un();
  double x = rLIB_Reel(1);
  if (x == 0 || x == 180) vLIB_ErreurMessage(2641);
  // Gives an exact 0 here, where 1 / tan would leave a tiny remainder.
  if (x == 90 || x == 270) return nLIB_ResultatReel(0);
  return Reel("tan", 1 / std::tan(Radians(x)));
}

// Common body of the inverse functions. borne is set for asin and acos, which are defined from -1
// to 1 alone; values outside are refused before f runs. The result is in degrees, so ArcSinus of 1
// gives 90.
std::int16_t Arc(double (*f)(double), const char* routine, bool borne) {
  Un();
  double x = rLIB_Reel(1);
  if (borne && (x < -1 || x > 1)) vLIB_ErreurMessage(2635);
  return Reel(routine, Degres(f(x)));
}

std::int16_t ArcSinus() { return Arc(static_cast<double (*)(double)>(std::asin), "asin", true); }
std::int16_t ArcCosinus() { return Arc(static_cast<double (*)(double)>(std::acos), "acos", true); }
std::int16_t ArcTang() { return Arc(static_cast<double (*)(double)>(std::atan), "atan", false); }

std::int16_t Modulo() {
  std::int32_t a = lLIB_Long(1), b = lLIB_Long(2);
  if (b == 0) vLIB_ErreurMessage(2706);
  // The remainder by -1 is 0 for every a, and computing it for INT32_MIN would overflow. Otherwise
  // the sign follows a: -7 by 3 gives -1.
  return nLIB_ResultatLong(b == -1 ? 0 : a % b);
}

// Works on 32 bits and returns a long even for 16-bit arguments. With 12 and 10, op 0 gives 8, op
// 1 gives 14 and op 2 gives 6.
std::int16_t Binaire(int op) {
  std::uint32_t a = static_cast<std::uint32_t>(lLIB_Long(1)), b = static_cast<std::uint32_t>(lLIB_Long(2));
  std::uint32_t r = op == 0 ? (a & b) : op == 1 ? (a | b) : (a ^ b);
  return nLIB_ResultatLong(static_cast<std::int32_t>(r));
}

std::int16_t ETBinaire() { return Binaire(0); }
std::int16_t OUBinaire() { return Binaire(1); }
std::int16_t OUEXBinaire() { return Binaire(2); }

// Inversion depends on the width, so the result keeps the argument's own type, and types other
// than these two are refused. For instance 5 gives -6.
std::int16_t NONBinaire() {
  switch (cLIB_Type(1)) {
    case TYP_ENTIER: return nLIB_ResultatEntier(static_cast<std::int16_t>(~nLIB_Entier(1)));
    case TYP_LONG: return nLIB_ResultatLong(~lLIB_Long(1));
    default: vLIB_ErreurTypeParam(1);
  }
}

// ---- VersChaine ----

// One numeric conversion of a program's pattern, parsed and bounded: the
// pattern never reaches a formatter as it stands.
struct Modele {
  std::string prefixe;  // literal text before the conversion
  std::string drapeaux; // flags among "-+ #0"
  // Here and in precision, -1 means not given. LitModele uses -2 for a number above the limit and
  // then returns false.
  int largeur = -1;     // width (at most 64)
  int precision = -1;   // precision (at most 40)
  bool l = false;       // l modifier
  char conversion = 0;  // e E f g G d i o u x X
};

// Reads, in this order, literal text, %, flags, width, precision, l and the conversion letter. It
// returns false as soon as the pattern does not fit; m may then be partly filled and must not be
// used.
bool LitModele(const std::string& f, Modele* m) {
  std::size_t k = 0, n = f.size();
  while (k < n && f[k] != '%') m->prefixe += f[k++];
  if (k == n) return false;
  ++k;
  while (k < n && std::strchr("-+ #0", f[k])) m->drapeaux += f[k++];
  // Reads three digits at most, which keeps v below 1000. A fourth digit stays unread and makes
  // the test of the conversion letter fail.
  auto nombre = [&](int max) {
    int v = 0;
    std::size_t from = k;
    while (k < n && f[k] >= '0' && f[k] <= '9' && k - from < 3) v = v * 10 + (f[k++] - '0');
    return v > max ? -2 : v;
  };
  // A leading zero has already been taken as a flag, so 08 gives the flag 0 and the width 8.
  if (k < n && f[k] >= '0' && f[k] <= '9') m->largeur = nombre(64);
  // A point without digits gives precision 0, as in printf.
  if (k < n && f[k] == '.') ++k, m->precision = nombre(40);
  if (m->largeur == -2 || m->precision == -2) return false;
  if (k < n && f[k] == 'l') m->l = true, ++k;
  // The conversion letter must be the last character, so text after it, or a second conversion,
  // makes the pattern fail. The length test comes first and keeps f[k] within the text.
  if (k + 1 != n || !std::strchr("eEfgGdiouxX", f[k])) return false;
  m->conversion = f[k];
  for (char c : m->prefixe)
    if (c == '%') return false;
  return true;
}

std::string Formate(const Modele& m, std::uint8_t type, const WR_Valeur& v) {
  bool reel = std::strchr("eEfgG", m.conversion) != nullptr;
  // The value's type must agree with the conversion, a double for the real letters and a long for
  // the others, because snprintf reads whatever the pattern announces. A mismatch gives the empty
  // text.
  if (reel != (type == TYP_REEL8) || (!reel && type != TYP_LONG)) return {};
  std::string motif = "%" + m.drapeaux;
  if (m.largeur >= 0) motif += std::to_string(m.largeur);
  if (m.precision >= 0) motif += "." + std::to_string(m.precision);
  char out[160];
  if (reel) {
    motif += m.conversion;
    std::snprintf(out, sizeof out, motif.c_str(), v.r8);
  } else {
    // A long is passed below, so the l is always written, whether or not the script gave it.
    motif += "l";
    motif += m.conversion;
    long x = v.l;
    // Without the script's l the value is cut to 16 bits, signed for d and i, unsigned for the
    // rest: 70000 under i prints 4464, and -1 under x prints ffff.
    if (!m.l) x = (m.conversion == 'd' || m.conversion == 'i') ? static_cast<std::int16_t>(v.l)
                                                              : static_cast<std::uint16_t>(v.l);
    // Text beyond 159 characters is cut off, as a very large double under f would need more.
    std::snprintf(out, sizeof out, motif.c_str(), x);
  }
  return m.prefixe + out;
}

// Reads a separator from the user's international settings, at most seven characters with this
// buffer. The setting may be empty, which VersChaine tests for before it groups digits.
std::string Separateur(const char* key, const char* dflt) {
  char buf[8];
  win::GetProfileString("intl", key, dflt, buf, sizeof buf);
  return buf;
}

std::int16_t VersChaine() {
  vLIB_VerifNbParamEntre(1, 2);
  std::uint8_t t = cLIB_Type(1);
  if (!bLIB_TypeNumerique(t)) {
    if (bLIB_TypeTexte(t)) return nLIB_ResultatTexte(pszLIB_Texte(1), static_cast<std::uint16_t>(wLIB_Taille(1) - 1u));
    return 0;
  }
  if (nLIB_NbParam() == 1) {
    WR_Valeur v{};
    // Copies no more than ten bytes, the size of a decimal, and leaves the rest of v zero for
    // shorter types.
    std::memcpy(&v, pLIB_Valeur(1), wLIB_Taille(1) < 10 ? wLIB_Taille(1) : 10);
    char buf[80];
    vWrTexteNombre(&v, t, buf);
    return nLIB_ResultatTexte(buf);
  }
  std::string f(pszLIB_Texte(2));
  // The % may be left out: 8.2f is read as %8.2f.
  if (f.find('%') == f.npos) f.insert(0, "%");
  // The first d becomes .0f, so %5d turns into %5.0f and the number is printed as a double, free
  // of the 16-bit cut in Formate.
  if (std::size_t k = f.find('d'); k != f.npos) f.replace(k, 1, ".0f");
  bool decimal = false, milliers = false;
  // A comma in the pattern asks for the user's decimal sign, and a final S or s for thousands
  // separators. Both are rewritten or removed before LitModele, which knows neither: 8,2fS ends as
  // %8.2f with both switches set.
  if (std::size_t k = f.find(','); k != f.npos) f[k] = '.', decimal = true;
  if (!f.empty() && (f.back() == 'S' || f.back() == 's')) f.pop_back(), milliers = true;
  Modele m;
  if (!LitModele(f, &m)) return nLIB_ResultatTexte("");
  vLIB_ElargitParam(1);
  // The conversion letter decides the type, so that the type test in Formate holds.
  if (std::strchr("eEfgG", m.conversion)) vLIB_ConvertitParam(1, TYP_REEL8);
  else vLIB_ConvertitParam(1, TYP_LONG);
  WR_Valeur v{};
  std::memcpy(&v, pLIB_Valeur(1), wLIB_Taille(1));
  std::string out = Formate(m, cLIB_Type(1), v);
  std::string sep = ".";
  if (decimal) {
    sep = Separateur("sDecimal", ".");
    if (std::size_t k = out.find('.'); k != out.npos) out.replace(k, 1, sep);
  }
  if (milliers && !sep.empty()) {
    std::string mil = Separateur("sThousand", ",");
    // The search starts after the literal prefix, so a separator inside that text is not taken for
    // the decimal sign. If none is found, the whole text counts as the integer part.
    std::size_t end = out.find(sep, m.prefixe.size());
    if (end == out.npos) end = out.size();
    std::string entier;
    int chiffres = 0;
    // Walks backwards from the decimal sign and adds a separator after every third digit if
    // another digit stands to its left: 1234567.50 becomes 1,234,567.50, while -123 stays as it
    // is. The width was applied earlier, so the separators lengthen a padded text.
    for (std::size_t k = end; k-- > 0;) {
      char c = out[k];
      entier.insert(0, 1, c);
      if (c >= '0' && c <= '9' && ++chiffres % 3 == 0 && k > 0 && out[k - 1] >= '0' && out[k - 1] <= '9')
        entier.insert(0, mil);
    }
    out = entier + out.substr(end);
  }
  return nLIB_ResultatTexte(out.c_str(), static_cast<std::uint16_t>(out.size()));
}

constexpr LIB_Entree kEntrees[] = {
    {0x11B, Abs},      {0x11C, Arrondi},    {0x11D, PartieDecimale}, {0x11E, PartieEntiere},
    {0x11F, Max},      {0x120, Min},        {0x121, Puissance},      {0x122, Racine},
    {0x128, VersChaine}, {0x144, Modulo},   {0x183, Ln},             {0x184, Log},
    {0x185, Cosinus},  {0x186, Sinus},      {0x187, Tang},           {0x194, CoTang},
    {0x1A0, Exp},      {0x1AA, ArcSinus},   {0x1AB, ArcCosinus},     {0x1AC, ArcTang},
    {0x1AD, ETBinaire}, {0x1AE, OUBinaire}, {0x1AF, OUEXBinaire},    {0x1B0, NONBinaire},
};

}  // namespace

const LIB_Groupe kLIB_Nombres{kEntrees, std::size(kEntrees)};

// Converts in place: six bytes are read and eight written, so place needs room for eight. An
// exponent byte of 0 gives 0.0 whatever the other bytes hold.
void vWrReel6VersReel8(void* place) {
  auto* b = static_cast<std::uint8_t*>(place);
  std::uint64_t bits = 0;
  if (b[0]) {
    std::uint64_t frac = 0;
    // Starting at byte 5 puts the high byte on top, with the sign at bit 39.
    for (int i = 5; i >= 1; --i) frac = (frac << 8) | b[i];
    std::uint64_t sign = (frac >> 39) & 1;
    frac &= (1ULL << 39) - 1;
    // 894 is the difference between the biases 1023 and 129, and 13 that between fractions of 52
    // and 39 bits. For 1.0 the byte 129 becomes 1023. The largest byte, 255, gives 1149, so the
    // exponent always fits.
    bits = (sign << 63) | (static_cast<std::uint64_t>(b[0] + 894) << 52) | (frac << 13);
  }
  std::memcpy(place, &bits, 8);
}

// Returns 1 and leaves place untouched when the number is too large, 0 otherwise. On success six
// bytes are written and the last two keep their old contents.
std::int16_t nWrReel8VersReel6(void* place) {
  std::uint64_t bits;
  std::memcpy(&bits, place, 8);
  unsigned exp = static_cast<unsigned>((bits >> 52) & 0x7FF);
  // 1150 - 894 is 256, one more than the exponent byte can hold. Infinities and NaN, with exponent
  // 2047, are refused here too.
  if (exp >= 1150) return 1;
  auto* b = static_cast<std::uint8_t*>(place);
  std::memset(b, 0, 6);
  // An exponent below 895 would give a byte of 0 or less, so such small numbers become the six
  // zero bytes just written.
  if (exp < 895) return 0;
  // The low 13 bits of the fraction are dropped without rounding, and the sign moves to bit 39,
  // the top bit of byte 5.
  std::uint64_t frac = ((bits >> 13) & ((1ULL << 39) - 1)) | ((bits >> 63) << 39);
  b[0] = static_cast<std::uint8_t>(exp - 894);
  for (int i = 1; i <= 5; ++i, frac >>= 8) b[i] = static_cast<std::uint8_t>(frac);
  return 0;
}

}  // namespace kv
