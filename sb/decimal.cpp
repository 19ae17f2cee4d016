// Decimals on 128-bit integers (the 160-bit product in four 64-bit limbs),
// the shaping of real texts, and the upper-case map.
#include "sb/decimal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kv {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// The largest magnitude 80 bits hold, 604462909807314587.353087 once the scale of 10^6 is taken
// off.
const i128 kMax = (i128{1} << 79) - 1;
const i128 kMin = -(i128{1} << 79);
constexpr std::uint32_t kEchelle = 1000000;

// Builds the value from the top word down, then copies bit 79 into the upper 48 bits, without
// which a negative number would read as a huge positive one.
i128 Lit(const std::uint16_t* a) {
  u128 u = 0;
  for (int i = 4; i >= 0; --i) u = (u << 16) | a[i];
  if (a[4] & 0x8000) u |= ~((u128{1} << 80) - 1);
  return static_cast<i128>(u);
}

// Keeps the low 80 bits and drops the rest silently, so a caller that must refuse an overflow has
// to test the range itself.
void Ecrit(std::uint16_t* a, i128 v) {
  auto u = static_cast<u128>(v);
  for (int i = 0; i < 5; ++i) {
    a[i] = static_cast<std::uint16_t>(u & 0xFFFF);
    u >>= 16;
  }
}

}  // namespace

// Two 80-bit values cannot overflow 128 bits, so the sum is exact; it is stored, read back and
// compared to see whether it wrapped. The lowest value, -2^79, is refused too because it has no
// positive counterpart.
std::uint16_t* bWrAjouteDecimal(std::uint16_t* a, const std::uint16_t* b) {
  i128 s = Lit(a) + Lit(b);
  Ecrit(a, s);
  i128 w = Lit(a);  // the wrapped value
  return (w == s && w != kMin) ? a : nullptr;
}

// The negation is done on a copy, which leaves b untouched and lets a and b be the same number.
std::uint16_t* bWrSoustraitDecimal(std::uint16_t* a, const std::uint16_t* b) {
  std::uint16_t n[5];
  std::memcpy(n, b, sizeof n);
  vWrNegDecimal(n);
  return bWrAjouteDecimal(a, n);
}

void vWrNegDecimal(std::uint16_t* a) { Ecrit(a, -Lit(a)); }

std::uint16_t* pWrAbsDecimal(std::uint16_t* a) {
  if (a[4] & 0x8000) vWrNegDecimal(a);
  return a;
}

// Multiplies the magnitudes and puts the sign back at the end, so halves round away from zero. The
// raw product carries the scale twice, hence the division by 10^6: 1.5 * 2 is 1500000 * 2000000 =
// 3 * 10^12, which comes back to 3000000.
std::uint16_t* bWrMultiplieDecimal(std::uint16_t* a, const std::uint16_t* b) {
  i128 x = Lit(a), y = Lit(b);
  bool neg = (x < 0) != (y < 0);
  u128 mx = static_cast<u128>(x < 0 ? -x : x), my = static_cast<u128>(y < 0 ? -y : y);
  // 160-bit product in limbs of 64 bits, most significant first.
  std::uint64_t xl = static_cast<std::uint64_t>(mx), xh = static_cast<std::uint64_t>(mx >> 64);
  std::uint64_t yl = static_cast<std::uint64_t>(my), yh = static_cast<std::uint64_t>(my >> 64);
  // The high halves are below 2^16, so the sum of the two cross products stays far from
  // overflowing 128 bits.
  u128 ll = u128{xl} * yl, lh = u128{xl} * yh + u128{xh} * yl, hh = u128{xh} * yh;
  std::uint64_t limb[4];
  u128 t = static_cast<std::uint64_t>(ll);
  limb[3] = static_cast<std::uint64_t>(t);
  t = (ll >> 64) + static_cast<std::uint64_t>(lh);
  limb[2] = static_cast<std::uint64_t>(t);
  t = (t >> 64) + (lh >> 64) + static_cast<std::uint64_t>(hh);
  limb[1] = static_cast<std::uint64_t>(t);
  limb[0] = static_cast<std::uint64_t>((t >> 64) + (hh >> 64));
  u128 rem = 0;
  // Long division from the top limb down; the remainder stays below 10^6, so each partial quotient
  // fits its 64-bit limb.
  for (auto& l : limb) {
    u128 cur = (rem << 64) | l;
    l = static_cast<std::uint64_t>(cur / kEchelle);
    rem = cur % kEchelle;
  }
  if (limb[0] || limb[1]) return nullptr;
  u128 q = (u128{limb[2]} << 64) | limb[3];
  // Half a unit rounds up: 0.000001 * 0.5 leaves quotient 0 and remainder 500000, giving 0.000001.
  if (rem >= (kEchelle >> 1)) ++q;
  if (q > static_cast<u128>(kMax)) return nullptr;
  i128 r = static_cast<i128>(q);
  Ecrit(a, neg ? -r : r);
  return a;
}

// The dividend is scaled by 10^6 before dividing, which keeps six decimals: 1 / 3 becomes 10^12 /
// 3000000 = 333333 raw. The scaled dividend stays under 2^99, well inside 128 bits. A zero divisor
// returns before a is written.
std::uint16_t* bWrDiviseDecimal(std::uint16_t* a, const std::uint16_t* b) {
  i128 x = Lit(a), y = Lit(b);
  if (y == 0) return nullptr;
  bool neg = (x < 0) != (y < 0);
  u128 mx = static_cast<u128>(x < 0 ? -x : x) * kEchelle, my = static_cast<u128>(y < 0 ? -y : y);
  u128 q = mx / my, r = mx % my;
  if (r >= (my >> 1)) ++q;
  i128 v = static_cast<i128>(q);
  Ecrit(a, neg ? -v : v);
  return a;
}

void vWrDecimalDepuisLong(std::uint16_t* out, std::int32_t v) { Ecrit(out, i128{v} * kEchelle); }

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t lWrDecimalVersLong(const std::uint16_t* a) {
  i128 x = Lit(a);
  u128 m = static_cast<u128>(x < 0 ? -x : x);
  u128 q = m / kEchelle, r = m % kEchelle;
  if (r >= (kEchelle >> 1)) ++q;
  i128 v = static_cast<i128>(q);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<u128>(x < 0 ? -v : v)));
}

// Reads leading spaces, a sign, digits and a fraction, and stops at the first character that does
// not fit, so a text without digits gives 0. Since out is zeroed first, a null return for a number
// too large leaves 0 there.
std::uint16_t* bWrTexteVersDecimal(const char* text, std::uint16_t* out) {
  Ecrit(out, 0);
  const char* p = text;
  while (*p == ' ') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  i128 v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Testing after each digit also keeps v from overflowing the 128 bits on a long text.
    if (v > kMax) return nullptr;
  }
  int dec = 0;
  if (*p == '.' && p[1] >= '0' && p[1] <= '9') {
    for (++p; *p >= '0' && *p <= '9'; ++p) {
      // Digits after the sixth are read but dropped without rounding: 1.9999999 gives 1.999999.
      if (dec == 6) continue;
      v = v * 10 + (*p - '0');
      ++dec;
      if (v > kMax) return nullptr;
    }
  }
  // Brings v up to the scale of 10^6: "12.3" has v = 123 and dec = 1, and five more factors of ten
  // give 12300000.
  for (; dec < 6; ++dec) {
    v *= 10;
    if (v > kMax) return nullptr;
  }
  Ecrit(out, neg ? -v : v);
  return out;
}

// Produces the digits in reverse, with the point after the sixth, then copies them back to front.
// The longest result is a sign, 18 digits, the point and 6 decimals, so the buffer needs 27 bytes
// with the terminator.
char* vWrDecimalVersTexte(char* buffer, const std::uint16_t* a) {
  i128 x = Lit(a);
  u128 m = static_cast<u128>(x < 0 ? -x : x);
  char tmp[48];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
    if (n == 6) tmp[n++] = '.';
  } while (m);
  // Small values are filled up to six decimals: raw 5 becomes 0.000005.
  while (n < 7) {
    tmp[n++] = '0';
    if (n == 6) tmp[n++] = '.';
  }
  if (tmp[n - 1] == '.') tmp[n++] = '0';
  char* o = buffer;
  if (x < 0) *o++ = '-';
  while (n) *o++ = tmp[--n];
  *o = 0;
  // Trailing zeros of the decimals, then the point.
  while (o > buffer && o[-1] == '0') *--o = 0;
  // The point written above stops the removal of zeros, so 100.000000 ends as 100 and not as 1.
  if (o > buffer && o[-1] == '.') *--o = 0;
  return buffer;
}

// The rounding to six decimals is left to printf, because the text reader would merely cut them.
// The largest double has 309 digits before the point, which 400 bytes hold.
std::uint16_t* bWrReelVersDecimal(std::uint16_t* out, double r) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.6f", r);
  return bWrTexteVersDecimal(buf, out);
}

double rWrDecimalVersReel(const std::uint16_t* a) {
  char buf[48];
  return std::strtod(vWrDecimalVersTexte(buf, a), nullptr);
}

std::int16_t nWrCompareDecimal(const std::uint16_t* a, const std::uint16_t* b) {
  i128 x = Lit(a), y = Lit(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

std::int16_t nWrCompareDecimalLong(const std::uint16_t* a, std::int32_t v) {
  std::uint16_t d[5];
  vWrDecimalDepuisLong(d, v);
  return nWrCompareDecimal(a, d);
}

// Rounds down, not toward zero: -1.5 divides to -1 with a remainder, so it becomes -2.
void vWrPartieEntiereDecimal(std::uint16_t* a) {
  i128 x = Lit(a);
  i128 q = x / kEchelle;  // toward zero
  if (x < 0 && x % kEchelle) --q;
  Ecrit(a, q * kEchelle);
}

// The sign is dropped: -1.25 gives 0.25.
void vWrPartieDecimaleDecimal(std::uint16_t* a) {
  i128 x = Lit(a);
  if (x < 0) x = -x;
  Ecrit(a, x % kEchelle);
}

// Rounds to n decimals, halves away from zero; n outside 0 to 5 leaves the value as it is. For n =
// 2 the unit is 10000, so 1.235 goes from 1235000 to 1240000, or 1.24.
std::uint16_t* bWrArrondiDecimal(std::uint16_t* a, std::int16_t n) {
  if (n < 0 || n > 5) return a;
  i128 x = Lit(a);
  bool neg = x < 0;
  i128 m = neg ? -x : x;
  i128 unite = 1;
  for (int i = n; i < 6; ++i) unite *= 10;
  m += unite / 2;
  if (m > kMax) return nullptr;
  m -= m % unite;
  Ecrit(a, neg ? -m : m);
  return a;
}

// Two's complement has a single zero, so testing the bits is enough.
bool bWrDecimalNul(const std::uint16_t* a) { return !(a[0] | a[1] | a[2] | a[3] | a[4]); }

// ---- shaping the text of a real ----

namespace {

bool Chiffre(char c) { return c >= '0' && c <= '9'; }

// Rounds the digits of s up from position `last` (a digit), carrying through
// nines; a carry out of the first digit inserts a '1'.
void Arrondit(std::string& s, long last) {
  long i = last;
  for (; i >= 0; --i) {
    // The point and the sign are stepped over, which lets a carry cross from the decimals into the
    // integer part.
    if (!Chiffre(s[i])) continue;
    if (s[i] == '9') {
      s[i] = '0';
      continue;
    }
    ++s[i];
    return;
  }
  // Reached when no digit could absorb the carry. The '1' goes before the first digit and so after
  // a minus sign: -9.9 has become -0.0 and ends as -10.0.
  std::size_t first = s.find_first_of("0123456789");
  s.insert(first == std::string::npos ? 0 : first, "1");
}

}  // namespace

char* nWrReelVersTexte(char* text, std::int16_t width, std::int16_t decimals, std::int16_t digits,
                       std::int16_t align, bool exponent) {
  std::string s(text, strnlen(text, 99));
  // 1. Blanks, lower case, exponent apart, leading '+'.
  std::size_t b = s.find_first_not_of(' ');
  s = b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  std::string exp;
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    // Kept apart so that the rounding below does not take the exponent's digits for digits of the
    // number.
    exp = s.substr(e);
    s.erase(e);
  }
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  // 2. The exponent applied to the point.
  if (!exp.empty() && exponent) {
    long ex = std::strtol(exp.c_str() + 1, nullptr, 10);
    std::size_t pt = s.find_first_of(".,");
    if (pt == std::string::npos) pt = s.size();
    else s.erase(pt, 1);
    // The index where the point lands once the old one is removed: 1.5e3 has pt = 1 and pos = 4,
    // and zeros fill it up to 1500.
    long pos = static_cast<long>(pt) + ex;
    long start = (!s.empty() && s[0] == '-') ? 1 : 0;
    // A value whose point would move past what the text can hold is too
    // large to write: "*E*" rather than a wrong number.
    if (pos > 49) {
      std::strcpy(text, "*E*");
      return text;
    }
    while (static_cast<long>(s.size()) < pos) s.push_back('0');
    // Guarantees a digit before the point: 1.5e-2 has pos = -1, takes two zeros in front and
    // becomes 0.015.
    while (pos <= start) {
      s.insert(static_cast<std::size_t>(start), "0");
      ++pos;
    }
    if (width >= 0 && pos > width) {
      std::strcpy(text, "*E*");
      return text;
    }
    if (static_cast<std::size_t>(pos) < s.size()) s.insert(static_cast<std::size_t>(pos), ".");
    exp.clear();
  }
  // 3. Significant digits.
  if (digits > 0) {
    // Leading zeros and the point do not count as significant, so 0.00123 starts counting at the
    // 1.
    std::size_t i = 0;
    while (i < s.size() && (!Chiffre(s[i]) || s[i] == '0')) ++i;
    int kept = 0;
    for (; i < s.size(); ++i) {
      if (!Chiffre(s[i])) continue;
      if (kept < digits) {
        ++kept;
        continue;
      }
      if (kept == digits) {
        bool up = s[i] > '4';
        // Digits past the limit become zeros instead of being removed, which keeps the magnitude:
        // 1278 with two digits becomes 1200, then 1300 by the carry.
        for (std::size_t j = i; j < s.size(); ++j)
          if (Chiffre(s[j])) s[j] = '0';
        if (up) {
          long last = static_cast<long>(i) - 1;
          while (last >= 0 && !Chiffre(s[last])) --last;
          Arrondit(s, last);
        }
        break;
      }
    }
  }
  // 4. Decimals.
  std::size_t pt = s.find('.');
  if (decimals >= 0) {
    if (pt != std::string::npos) {
      std::size_t cut = pt + 1 + static_cast<std::size_t>(decimals);
      if (cut < s.size()) {
        // The first digit cut off decides: 2.675 at two decimals is cut to 2.67 and rounded to
        // 2.68.
        bool up = s[cut] >= '5';
        s.erase(cut);
        if (up) Arrondit(s, static_cast<long>(s.size()) - 1);
      }
      // Looked up again because a carry may have inserted a digit before the point.
      pt = s.find('.');
      if (decimals == 0 && pt != std::string::npos) s.erase(pt);
    } else if (decimals > 0) {
      s.push_back('.');
    }
    pt = s.find('.');
    if (pt != std::string::npos)
      while (s.size() - pt - 1 < static_cast<std::size_t>(decimals)) s.push_back('0');
  } else if (pt != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // 5. A '-' before a value without a non-zero digit.
  if (!s.empty() && s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  if (s.empty() || s == ".") s = "0";
  if (!exponent) s += exp;
  // 6. Width.
  if (width >= 0) {
    if (static_cast<long>(s.size()) > width) {
      s = "*E*";
    } else if (align == 1) {
      s.append(static_cast<std::size_t>(width) - s.size(), ' ');
    } else if (align == 0) {
      s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    }
  }
  if (s.size() > 255) s = "*E*";  // a width is at most 255; callers hold 300 bytes
  std::memcpy(text, s.c_str(), s.size() + 1);
  return text;
}

// ---- upper case ----

unsigned char chWrMajuscule(unsigned char c) {
  // Indexed by c - 192. Accented capitals and small letters fold to the same plain letter: 201 and
  // 233 both give 'E'.
  static const char kHaut[] =  // 192..255
      "AAAAAAACEEEEIIII"         // 192-207
      "DNOOOOO+OUUUUY__"         // 208-223
      "AAAAAAACEEEEIIII"         // 224-239
      "DNOOOOO_OUUUUY_Y";        // 240-255
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 192) return static_cast<unsigned char>(kHaut[c - 192]);
  return c;
}

void vWrMajuscules(char* text) {
  for (; *text; ++text) *text = static_cast<char>(chWrMajuscule(static_cast<unsigned char>(*text)));
}

}  // namespace kv
