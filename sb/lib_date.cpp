// Date, time and random-number functions of the general library.
//
// Date text "YYYYMMDD"; time text "HHMMSSCC" (hundredths), completed with
// '0' or cut to eight characters. Day number 1 = 1 January 1800 (Gregorian
// dates from 1583); time value in hundredths of a second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "core/msg.h"
#include "sb/lib_etat.h"
#include "win/task.h"

namespace kv {
namespace {

// Days of a common year that come before each month. The leap day is not in the table;
// lLIB_NumeroJour adds it from March on.
constexpr std::int32_t K[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// The value lLIB_NumeroJour gives for 1 January 1583: 577814 - 657071. It must change together
// with that formula.
constexpr std::int32_t JOUR_1583 = -79257;

bool Bissextile(std::int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// m must already be 1 to 12, as it indexes the table unchecked.
std::int32_t JoursDuMois(std::int32_t y, std::int32_t m) {
  constexpr std::int32_t n[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Bissextile(y) ? 29 : n[m - 1];
}

// The date of a date text; false when it is not a valid date.
bool LitDate(std::string_view s, std::int32_t* y, std::int32_t* m, std::int32_t* d) {
  // The exact length is checked first because num reads fixed positions up to index 7.
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  auto num = [&](std::size_t at, std::size_t n) {
    std::int32_t v = 0;
    for (std::size_t k = at; k < at + n; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  *y = num(0, 4), *m = num(4, 2), *d = num(6, 2);
  // The month is tested before JoursDuMois is called, which would otherwise index outside its
  // table. The outputs are already written by now, even when the result is false.
  return *y > 1582 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= JoursDuMois(*y, *m);
}

// A time text as hours, minutes, seconds and hundredths; false when invalid.
bool LitHeure(std::string_view s, std::int32_t part[4]) {
  // Short times are completed on the right: "0930" becomes "09300000", that is 9 h 30. An empty
  // text therefore counts as midnight and is valid.
  std::string t(s.substr(0, 8));
  t.resize(8, '0');
  for (char c : t)
    if (c < '0' || c > '9') return false;
  for (int i = 0; i < 4; ++i) part[i] = (t[2 * i] - '0') * 10 + (t[2 * i + 1] - '0');
  // Hundredths need no test, since two digits cannot exceed 99.
  return part[0] < 24 && part[1] < 60 && part[2] < 60;
}

std::string_view Arg(std::int16_t i) {
  const char* t = pszLIB_Texte(i);
  return {t, static_cast<std::size_t>(wLIB_Taille(i) - 1u)};
}

// Callers use the three values straight away, so they rely on the error call not returning for an
// invalid date.
void DateArg(std::int16_t i, std::int32_t* y, std::int32_t* m, std::int32_t* d) {
  if (!LitDate(Arg(i), y, m, d)) vLIB_ErreurMessage(2643);
}

// A day number before 1 January 1583 has no date: 2643.
void DateDuJour(std::int32_t n, std::int32_t* y, std::int32_t* m, std::int32_t* d) {
  if (!bLIB_DateDuJour(n, y, m, d)) vLIB_ErreurMessage(2643);
}

// Adding 657071 counts days from 1 January of year 1, a Monday. Day 1 gives 657072 % 7 = 3, a
// Wednesday. The second + 7 and % 7 keep the result in 0 to 6 when the sum is negative.
std::int32_t JourSemaine(std::int32_t n) { return ((n + 657071) % 7 + 7) % 7; }  // 0 = Sunday

// Formats may use fewer than four numbers; the surplus arguments are ignored by snprintf.
std::int16_t Texte(const char* fmt, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                static_cast<int>(d));
  return nLIB_ResultatTexte(buf);
}

std::int16_t DateSys() {
  vLIB_VerifNbParam(0);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Texte("%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::int16_t HeureSys() {
  vLIB_VerifNbParam(0);
  // Seconds and hundredths come from this single reading, so they belong to the same instant.
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return Texte("%02d%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<std::int32_t>(ms / 10));
}

std::int16_t DateVersEntier() {
  vLIB_VerifNbParam(1);
  std::int32_t y, m, d;
  DateArg(1, &y, &m, &d);
  return nLIB_ResultatLong(lLIB_NumeroJour(y, m, d));
}

// The first letter of the optional second parameter picks the year (A), day (J) or month (M), in
// either case. Without it, or with another letter, the whole date text is returned.
std::int16_t EntierVersDate() {
  vLIB_VerifNbParamEntre(1, 2);
  std::int32_t n = lLIB_Long(1), y, m, d;
  char part = 0;
  if (nLIB_NbParam() == 2) {
    // The second parameter must be a text, so a numeric type is refused before its text is read.
    if (bLIB_TypeNumerique(cLIB_Type(2))) vLIB_ErreurTypeParam(2);
    part = *pszLIB_Texte(2);
  }
  DateDuJour(n, &y, &m, &d);
  switch (part) {
    case 'A': case 'a': return Texte("%04d", y);
    case 'J': case 'j': return Texte("%02d", d);
    case 'M': case 'm': return Texte("%02d", m);
    default: return Texte("%04d%02d%02d", y, m, d);
  }
}

// Reports 0 or 1 and raises no date error, so it can be used to test a text before the functions
// that go through DateArg.
std::int16_t DateValide() {
  vLIB_VerifNbParam(1);
  std::int32_t y, m, d;
  return nLIB_ResultatEntier(LitDate(Arg(1), &y, &m, &d) ? 1 : 0);
}

std::int16_t HeureValide() {
  vLIB_VerifNbParam(1);
  std::int32_t p[4];
  return nLIB_ResultatEntier(LitHeure(Arg(1), p) ? 1 : 0);
}

std::int16_t DateVersChaine() {
  vLIB_VerifNbParam(1);
  // An empty date stays empty; without this test DateArg would raise 2643.
  if (Arg(1).empty()) return nLIB_ResultatTexte("");
  std::int32_t y, m, d;
  DateArg(1, &y, &m, &d);
  return Texte("%02d/%02d/%04d", d, m, y);
}

// Also checks the parameter count, which is why its two callers do not.
void HeureArg(std::int32_t p[4]) {
  vLIB_VerifNbParam(1);
  if (!LitHeure(Arg(1), p)) vLIB_ErreurMessage(2645);
}

std::int16_t HeureVersChaine() {
  std::int32_t p[4];
  HeureArg(p);
  return Texte("%02d:%02d:%02d:%02d", p[0], p[1], p[2], p[3]);
}

std::int16_t HeureVersEntier() {
  std::int32_t p[4];
  HeureArg(p);
  // An hour holds 360000 hundredths and a minute 6000: "01020304" gives 360000 + 12000 + 300 + 4 =
  // 372304. The largest valid time, 8639999, fits easily in 32 bits.
  return nLIB_ResultatLong(p[0] * 360000 + p[1] * 6000 + p[2] * 100 + p[3]);
}

std::int16_t EntierVersHeure() {
  vLIB_VerifNbParam(1);
  std::int32_t v = lLIB_Long(1);
  if (v < 0) vLIB_ErreurMessage(2644);
  // The reverse of HeureVersEntier: 372304 gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3
  // seconds and 4 hundredths.
  return Texte("%02d%02d%02d%02d", v / 360000, v / 6000 % 60, v / 100 % 60, v % 100);
}

std::int16_t EntierVersJour() {
  vLIB_VerifNbParam(1);
  std::int32_t w = JourSemaine(lLIB_Long(1));
  // Days run from Monday = 1 to Sunday = 7, so the 0 that JourSemaine uses for Sunday is turned
  // into 7.
  return nLIB_ResultatEntier(static_cast<std::int16_t>(w ? w : 7));
}

std::int16_t Nom(std::uint16_t id) { return nLIB_ResultatTexte(pszMSG_Texte(id)); }

std::int16_t EntierVersJourEnLettre() {
  vLIB_VerifNbParam(1);
  // The seven day names must be consecutive messages starting with Sunday at 2771, matching
  // JourSemaine.
  return Nom(static_cast<std::uint16_t>(2771 + JourSemaine(lLIB_Long(1))));
}

std::int16_t EntierVersMoisEnLettre() {
  vLIB_VerifNbParam(1);
  std::int32_t y, m, d;
  DateDuJour(lLIB_Long(1), &y, &m, &d);
  // Month names are messages 3443 (January) to 3454 (December), as m starts at 1.
  return Nom(static_cast<std::uint16_t>(3442 + m));
}

std::int16_t NumeroDeSemaine() {
  vLIB_VerifNbParam(1);
  std::int32_t y, m, d;
  DateArg(1, &y, &m, &d);
  return nLIB_ResultatLong(lLIB_NumeroSemaine(lLIB_NumeroJour(y, m, d)));
}

std::int16_t EntierVersNumeroDeSemaine() {
  vLIB_VerifNbParam(1);
  std::int32_t n = lLIB_Long(1), y, m, d;
  // Called only for its check: lLIB_NumeroSemaine would quietly return 0 for a day before 1583,
  // whereas this raises 2643.
  DateDuJour(n, &y, &m, &d);
  return nLIB_ResultatLong(lLIB_NumeroSemaine(n));
}

// A given seed, cut to 16 bits, makes the sequence of Hasard repeatable. Without one the clock
// supplies the seed.
std::int16_t InitHasard() {
  vLIB_VerifNbParamEntre(0, 1);
  if (nLIB_NbParam() == 1) {
    vLIB_InitHasard(static_cast<std::uint16_t>(nLIB_Entier(1)));
    return 0;
  }
  win::DWORD t0 = win::GetTickCount();
  // Spins until the tick counter moves on, so the call lasts until the next tick.
  while (win::GetTickCount() == t0) {
  }
  vLIB_InitHasard(static_cast<std::uint32_t>(std::time(nullptr)));
  return 0;
}

std::int16_t Hasard() {
  vLIB_VerifNbParamEntre(0, 2);
  // The draw is at most 32767, so the result is at least 0 and stays below 1.
  if (nLIB_NbParam() == 0) return nLIB_ResultatReel(wLIB_Hasard() / 32768.0);
  std::int32_t a = 1, b;
  if (nLIB_NbParam() == 1) {
    b = nLIB_Entier(1);
    if (b < 1) vLIB_ErreurMessage(2709);
  } else {
    a = nLIB_Entier(1), b = nLIB_Entier(2);
    if (a > b) vLIB_ErreurMessage(2709);
  }
  // Scales the draw to a..b, both included: for 1 to 6, a draw of 16384 gives 3 + 1 = 4 and 32767
  // gives 5 + 1 = 6. Even the widest 16-bit range has 65536 values, and 32767 * 65536 still fits
  // in 32 bits. Multiplying must come before dividing.
  std::int32_t v = static_cast<std::int32_t>(wLIB_Hasard()) * (b - a + 1) / 32768 + a;
  return nLIB_ResultatEntier(static_cast<std::int16_t>(v));
}

constexpr LIB_Entree kEntrees[] = {
    {0x108, DateSys},         {0x109, HeureSys},        {0x123, Hasard},
    {0x124, EntierVersDate},  {0x125, EntierVersJour},  {0x126, EntierVersHeure},
    {0x127, InitHasard},      {0x129, HeureVersEntier}, {0x12B, HeureVersChaine},
    {0x12C, DateVersEntier},  {0x12D, DateVersChaine},  {0x14F, DateValide},
    {0x151, NumeroDeSemaine}, {0x152, EntierVersJourEnLettre},
    {0x154, EntierVersNumeroDeSemaine}, {0x1B9, EntierVersMoisEnLettre},
    {0x1D1, HeureValide},
};

}  // namespace

const LIB_Groupe kLIB_Dates{kEntrees, std::size(kEntrees)};

// Days of the full years before y, with their leap days, plus the days within y. The 657071 days
// before 1800 are then taken off, so 1 January 1800 is 1 and 1 March 1800, not a leap year, is 59
// + 1 = 60. m must be 1 to 12.
std::int32_t lLIB_NumeroJour(std::int32_t y, std::int32_t m, std::int32_t d) {
  std::int32_t p = y - 1;
  return p * 365 + p / 4 - p / 100 + p / 400 + K[m - 1] + d + (m > 2 && Bissextile(y) ? 1 : 0) - 657071;
}

bool bLIB_DateDuJour(std::int32_t n, std::int32_t* y, std::int32_t* m, std::int32_t* d) {
  if (n < JOUR_1583) return false;
  // Dividing by 365 ignores leap days, so from 1583 on the guess is never too low and the loop
  // only has to step down. Day 365 first gives 1801, whose 1 January is 366, then settles on 1800
  // with rest 364, which is 31 December.
  std::int32_t year = (n + 657071) / 365;
  while (lLIB_NumeroJour(year, 1, 1) > n) --year;
  std::int32_t rest = n - lLIB_NumeroJour(year, 1, 1), month = 1;
  while (month < 12 && rest >= JoursDuMois(year, month)) rest -= JoursDuMois(year, month++);
  *y = year, *m = month, *d = rest + 1;
  return true;
}

// Weeks start on Monday and are counted within the year of x; late December is never moved to week
// 1 of the next year. A day without a date gives 0.
std::int32_t lLIB_NumeroSemaine(std::int32_t x) {
  std::int32_t y, m, d;
  if (!bLIB_DateDuJour(x, &y, &m, &d)) return 0;
  std::int32_t first = lLIB_NumeroJour(y, 1, 1), w = JourSemaine(first), D = w ? w : 7;
  // When 1 January falls on Friday to Sunday, the o days before the first Monday are week 0. For a
  // Friday start o is 3, so 4 January opens week 1.
  if (D >= 5) {
    std::int32_t o = 8 - D;
    return x - first < o ? 0 : (x - first - o) / 7 + 1;
  }
  // Otherwise 1 January is in week 1, and D - 1 shifts the count to Monday. In 1800, which starts
  // on a Wednesday, 6 January gives (5 + 2) / 7 + 1 = 2.
  return (x - first + D - 1) / 7 + 1;
}

void vLIB_InitHasard(std::uint32_t seed) { L().dwHasard = seed; }

std::uint16_t wLIB_Hasard() {
  // A reference, so the step below updates the shared state that vLIB_InitHasard sets; each draw
  // depends on the one before.
  std::uint32_t& s = L().dwHasard;
  s = s * 22695477u + 1u;
  // Unsigned wrap-around is part of the generator. Bits 16 to 30 are returned, giving 0 to 32767,
  // the range Hasard's division by 32768 depends on.
  return static_cast<std::uint16_t>((s >> 16) & 0x7FFF);
}

}  // namespace kv
