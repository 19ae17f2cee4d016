// The date check and the conversions between a masked field's screen text
// and its value: numbers, dates (completed from a day), times, and the
// formatting of a number through a numeric mask.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "controls/masque/msq.h"
#include "controls/masque/msq_format.h"

namespace kv {
namespace {

bool Chiffre(char c) { return c >= '0' && c <= '9'; }
char Lettre(char m) { return static_cast<char>(std::toupper(static_cast<unsigned char>(m))); }
// The test of `m` keeps the mask's terminator from matching in strchr.
bool Champ(char m) { return m && std::strchr("ACHJMS", Lettre(m)); }

// `out` must hold MSQ_TAILLE characters; longer results are cut. The string built first lets the
// source and `out` be the same buffer.
void Copie(const std::string& s, char* out) { std::snprintf(out, MSQ_TAILLE, "%s", s.c_str()); }

// One field of a date or time mask: its letter, width and the characters
// typed at its positions.
struct Zone {
  char cLettre;
  std::string sTape;
  int Chiffres() const {
    // Zero means that the field was left blank, which Valeur cannot tell from a typed 0.
    int n = 0;
    for (char c : sTape) n += Chiffre(c);
    return n;
  }
  int Valeur() const {
    // Blanks are skipped, so "_5" and "5_" are both 5.
    int v = 0;
    for (char c : sTape)
      if (Chiffre(c)) v = v * 10 + (c - '0');
    return v;
  }
  std::string Seuls() const {
    std::string s;
    for (char c : sTape)
      if (Chiffre(c)) s += c;
    return s;
  }
};

// The fields of `mask` in their order, with what `text` holds at their
// positions (blank past its end).
int Zones(const char* mask, const char* text, Zone* out, int room) {
  int n = 0;
  std::size_t len = std::strlen(text);
  for (std::size_t k = 0; mask[k]; ++k) {
    if (!Champ(mask[k])) continue;
    char u = Lettre(mask[k]);
    // A change of letter starts a field even without a literal between them. JJ/MM/AAAA over
    // "12/3" gives J "12", M "3 " and A four blanks.
    if (k == 0 || Lettre(mask[k - 1]) != u || !Champ(mask[k - 1])) {
      // Fields beyond `room` are ignored, not reported.
      if (n == room) break;
      out[n++] = Zone{u, {}};
    }
    out[n - 1].sTape += k < len ? text[k] : ' ';
  }
  return n;
}

// The fields of a text typed through a mask, and whether any digit is in.
struct Saisie {
  Zone z[6];
  int n = 0;
  bool bChiffres = false;
};
Saisie LitSaisie(const char* mask, const char* text) {
  Saisie s;
  s.n = Zones(mask, text, s.z, 6);
  for (int k = 0; k < s.n; ++k) s.bChiffres = s.bChiffres || s.z[k].Chiffres();
  return s;
}

const Zone* Trouve(const Zone* z, int n, char letter) {
  for (int k = 0; k < n; ++k)
    if (z[k].cLettre == letter) return &z[k];
  return nullptr;
}

// 2000 is a leap year, 1900 is not.
bool Bissextile(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::string Deux(int v) {
  char b[8];
  // The last two digits, zero in front: 1998 gives "98", 5 gives "05".
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

}  // namespace

// Returns 1 for an impossible date. Blank parts are not errors, as vMSQ_ValeurDate completes them,
// so each check waits for the parts it needs.
std::int16_t bMSQ_DateIncorrecte(const char* text, const char* mask) {
  std::string padded(text);
  if (padded.size() < 8) padded.resize(8, ' ');
  const Saisie s = LitSaisie(mask, padded.c_str());
  const Zone* d = Trouve(s.z, s.n, 'J');
  const Zone* m = Trouve(s.z, s.n, 'M');
  const Zone* y = Trouve(s.z, s.n, 'A');
  bool day = d && d->Chiffres(), month = m && m->Chiffres(), year = y && y->Chiffres();
  if (day && d->Valeur() == 0) return 1;
  if (!month) return 0;
  // Two characters per month, February at 29; the leap year is tested apart, once a year is known.
  static const char kJours[] = "312931303130313130313031";
  int mo = m->Valeur();
  if (mo < 1 || mo > 12) return 1;
  if (!day) return 0;
  int dd = d->Valeur();
  // Month 4 reads places 6 and 7, "30", so 31 is refused.
  if (dd > (kJours[2 * (mo - 1)] - '0') * 10 + (kJours[2 * mo - 1] - '0')) return 1;
  if (mo == 2 && dd == 29 && year) {
    int yy = y->Valeur();
    // A two-digit year is in the century that completing it gives.
    if (y->Chiffres() <= 2) yy += pstMSQ_Intl()->nSiecle * 100;
    // With nSiecle at 19, year 00 is tested as 1900 and 29 February refused; at 20 it is 2000 and
    // passes.
    if (!Bissextile(yy)) return 1;
  }
  return 0;
}

MSQ_Jour stMSQ_Aujourdhui() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm counts months from 0 and years from 1900, hence the two additions.
  return MSQ_Jour{static_cast<std::int16_t>(t.tm_mday), static_cast<std::int16_t>(t.tm_mon + 1),
                  static_cast<std::int16_t>(t.tm_year + 1900)};
}

// Gives the form vMSQ_FormateReel reads back: the decimal separator becomes '.', and grouping and
// other characters drop out. With ',' as decimal, "1 234,50" becomes "1234.50".
void vMSQ_ValeurNumerique(const char* text, char* out) {
  if (bMSQ_SansFormat()) return Copie(text, out);
  const char decimal = pstMSQ_Intl()->cDecimal;
  std::string v;
  for (const char* p = text; *p && v.size() < MSQ_TAILLE - 1; ++p) {
    char c = *p;
    if (Chiffre(c) || c == '+' || c == '-' || c == 'E' || c == 'e') v += c;
    else if (c == decimal) v += '.';
  }
  // A sign typed alone is no number and gives an empty value.
  if (v == "+" || v == "-") v.clear();
  Copie(v, out);
}

// Blank fields are completed from `today`, in the mask's order: 05 typed in JJ/MM/AAAA during
// March 2031 gives "05032031", or "05-03-2031" when `number` is 7. With no digit at all, the value
// is empty.
void vMSQ_ValeurDate(const char* text, const char* mask, std::int16_t number, const MSQ_Jour& today, char* out) {
  if (bMSQ_SansFormat()) return Copie(text, out);
  const Saisie s = LitSaisie(mask, text);
  std::string v;
  if (s.bChiffres) {
    for (int k = 0; k < s.n; ++k) {
      const Zone& f = s.z[k];
      std::string digits = f.Seuls();
      std::string part;
      if (f.cLettre == 'A') {
        std::size_t width = f.sTape.size();
        if (digits.empty()) {
          part = width >= 4 ? std::to_string(today.nAnnee) : Deux(today.nAnnee);
        } else if (width >= 4 && digits.size() == 2) {
          // Two digits in a four-place year take the century: 24 with nSiecle at 20 gives 2024.
          part = Deux(pstMSQ_Intl()->nSiecle) + digits;
        } else {
          for (char c : f.sTape) part += Chiffre(c) ? c : '0';
        }
      } else {
        int today2 = f.cLettre == 'J' ? today.nJour : today.nMois;
        // A lone digit gets its zero in front whichever place it was typed in: "5_" gives "05".
        part = digits.empty() ? Deux(today2) : digits.size() == 1 ? "0" + digits : digits;
      }
      if (number == 7 && k) v += '-';
      v += part;
    }
  }
  Copie(v, out);
}

void vMSQ_ValeurHeure(const char* text, const char* mask, std::int16_t number, char* out) {
  if (bMSQ_SansFormat()) return Copie(text, out);
  const Saisie s = LitSaisie(mask, text);
  std::string v;
  // Blank positions become 0, not the current time: "12:3_" in HH:MM gives "1230", or "12:30" when
  // `number` is 4. Without any digit the value stays empty.
  for (int k = 0; s.bChiffres && k < s.n; ++k) {
    if (number == 4 && k) v += ':';
    for (char c : s.z[k].sTape) v += Chiffre(c) ? c : '0';
  }
  Copie(v, out);
}

// Pours the value's digits into the mask's positions one by one, passing over its separators, so
// the value's fields must come in the mask's order. Positions left over show '_', as in typing.
void vMSQ_TexteDateHeure(const char* value, const char* mask, char* out) {
  if (bMSQ_SansFormat()) return Copie(value, out);
  std::string s;
  const char* v = value;
  for (const char* m = mask; *m && s.size() < MSQ_TAILLE - 1; ++m) {
    if (!Champ(*m)) {
      s += *m;
      continue;
    }
    while (*v && !Chiffre(*v)) ++v;
    s += *v ? *v++ : '_';
  }
  Copie(s, out);
}

// Prints the number with the mask's width and decimals, then rebuilds sign, zeros, grouping and
// separator. With ' ' and ',' as separators, "1234.5" through "9 999,99" gives "1 234,50".
void vMSQ_FormateReel(const char* mask, const char* text, char* out, bool noGrouping, bool zeroBlank) {
  if (bMSQ_SansFormat()) return Copie(text, out);
  const MSQ_Intl& intl = *pstMSQ_Intl();
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  t.erase(0, t.find_first_not_of(' '));
  out[0] = 0;
  if (t.empty() || (zeroBlank && t.find_first_of("123456789") == std::string::npos)) return;

  // What the mask asks: width, decimals, exponent, its integer part.
  std::string m(mask);
  std::size_t sep = m.find(intl.cDecimal);
  std::size_t expo = m.find_first_of("eE");
  bool exponent = expo != std::string::npos;
  int decimals = 0;
  // The characters between the separator and the exponent or the end: in "999,99E+99", 6 - 3 - 1 =
  // 2.
  if (sep != std::string::npos) decimals = static_cast<int>((exponent && expo > sep ? expo : m.size()) - sep - 1);
  int width = 0;
  // Grouping separators do not count, as snprintf writes none: "9 999,99" is 7 wide.
  for (char c : m) width += c != intl.cMilliers;
  std::string integerMask = m.substr(0, sep);
  if (exponent && expo < integerMask.size()) integerMask.resize(expo);

  // The number, converted with that width and those decimals.
  std::string digits;
  for (std::size_t k = 0; k < t.size() && k < MSQ_TAILLE - 1; ++k)
    if (std::strchr("+-.0123456789Ee", t[k])) digits += t[k];
  double value = std::strtod(digits.c_str(), nullptr);
  char conv[512];
  int len = std::snprintf(conv, sizeof conv, exponent ? "%*.*e" : "%*.*f", width, decimals, value);
  // Shorter numbers are padded to the width, so a longer result means that the value does not fit:
  // 12345.5 needs 8 places in the 7 of "9 999,99". A minus sign takes a place too.
  if (len < 0 || len > width) return Copie("+++", out);
  std::string c(conv);
  c.erase(0, c.find_first_not_of(' '));
  std::string exponentPart;
  if (exponent) {
    std::size_t e = c.find('e');
    int power = std::atoi(c.c_str() + e + 1);
    char b[16];
    std::snprintf(b, sizeof b, "e%02d", power);
    exponentPart = power < 0 ? "e-" + std::string(b + 2) : b;
    c.resize(e);
  }
  std::size_t point = c.find('.');
  std::string integer = c.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : c.substr(point + 1);
  fraction.resize(static_cast<std::size_t>(decimals), '0');

  std::string sign;
  // The sign is set aside so that filling zeros go between it and the digits: -5 through "-000"
  // gives "-005".
  if (!integer.empty() && (integer[0] == '-' || integer[0] == '+')) {
    sign = integer.substr(0, 1);
    integer.erase(0, 1);
  }
  bool grouping = !noGrouping && integerMask.find(intl.cMilliers) != std::string::npos;
  if (integerMask.find('0') == std::string::npos) {
    integer.erase(0, integer.find_first_not_of('0'));
  } else {
    // Zeros in front up to the mask's digit positions (with its separators
    // and sign when the digits stand ungrouped).
    std::size_t positions = 0;
    for (char ch : integerMask)
      positions += grouping ? (ch == '0' || ch == '9') : (ch != '+' && ch != '-');
    if (integer.size() < positions) integer.insert(0, positions - integer.size(), '0');
  }
  // Stripping the zeros of a number below 1 leaves nothing, so one zero is put back.
  if (integer.empty()) integer = "0";
  std::string whole = sign + integer;
  if (grouping) {
    std::string g;
    int count = 0;
    for (std::size_t k = whole.size(); k-- > 0;) {
      if (count && count % 3 == 0) g.insert(0, 1, intl.cMilliers);
      g.insert(0, 1, whole[k]);
      ++count;
    }
    // The sign was counted as a character above, so "-123456" comes out as "- 123 456"; the
    // separator after the sign is removed.
    if (g.size() > 1 && (g[0] == '-' || g[0] == '+') && g[1] == intl.cMilliers) g.erase(1, 1);
    whole = g;
  }
  if (decimals) whole += intl.cDecimal + fraction;
  Copie(whole + exponentPart, out);
}

}  // namespace kv
