// String functions of the general library: extraction, search, case,
// blanks, padding, repetition, character codes, text to number, the byte
// complement and the OEM/ANSI conversions.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sb/lib_etat.h"
#include "win/codepage.h"

namespace kv {
namespace {

// A text argument with its length (the copy may hold any bytes).
std::string_view Arg(std::int16_t i) {
  // Points into the parameter's own storage without copying. The stored size counts one byte more
  // than the text, hence the - 1, and taking the length from it rather than from strlen keeps zero
  // bytes inside the text.
  const char* t = pszLIB_Texte(i);
  return {t, static_cast<std::size_t>(wLIB_Taille(i) - 1u)};
}

// Counts are read as 16-bit integers and compared unsigned.
std::uint16_t Compte(std::int16_t i) { return static_cast<std::uint16_t>(nLIB_Entier(i)); }

// The length is cut to 16 bits here, so a caller that builds a longer text must bound it first, as
// Repete does.
std::int16_t Resultat(std::string_view s) {
  return nLIB_ResultatTexte(s.data(), static_cast<std::uint16_t>(s.size()));
}

// Strips the space character only; tabs and other blanks stay. An empty or all-blank text gives an
// empty view.
std::string_view SansBlancsDebut(std::string_view s) {
  std::size_t k = s.find_first_not_of(' ');
  return k == s.npos ? std::string_view{} : s.substr(k);
}

std::string_view SansBlancsFin(std::string_view s) {
  std::size_t k = s.find_last_not_of(' ');
  return k == s.npos ? std::string_view{} : s.substr(0, k + 1);
}

// With one parameter this strips leading blanks; with two it keeps the last n bytes. A count of -1
// is read as 65535 and so returns the whole text.
std::int16_t Droite() {
  vLIB_VerifNbParamEntre(1, 2);
  std::string_view s = Arg(1);
  if (nLIB_NbParam() == 1) return Resultat(SansBlancsDebut(s));
  std::uint16_t n = Compte(2);
  // The n >= size test keeps the subtraction from wrapping below zero. "ABCDE" with 2 takes
  // substr(3), "DE".
  return Resultat(n >= s.size() ? s : s.substr(s.size() - n));
}

// The mirror of Droite: one parameter strips trailing blanks, two keep the first n bytes. substr
// itself shortens a count that runs past the end.
std::int16_t Gauche() {
  vLIB_VerifNbParamEntre(1, 2);
  std::string_view s = Arg(1);
  if (nLIB_NbParam() == 1) return Resultat(SansBlancsFin(s));
  return Resultat(s.substr(0, Compte(2)));
}

// Positions count from 1 and 0 is taken as 1: "ABCDE", 2, 3 gives "BCD". Without a third parameter
// the rest of the text is returned.
std::int16_t Milieu() {
  vLIB_VerifNbParamEntre(1, 3);
  std::string_view s = Arg(1);
  if (nLIB_NbParam() == 1) return Resultat(s);
  std::uint16_t start = Compte(2);
  if (start == 0) start = 1;
  // Must come before substr, which throws when its start lies beyond the end of the text.
  if (start > s.size()) return Resultat({});
  std::string_view rest = s.substr(start - 1u);
  if (nLIB_NbParam() == 3) rest = rest.substr(0, Compte(3));
  return Resultat(rest);
}

// Returns the 1-based place of the first match at or after start, counted from the beginning of
// the whole text, or 0 when there is none. An empty search text also gives 0, where find alone
// would report a match.
std::int16_t Position() {
  vLIB_VerifNbParamEntre(2, 3);
  std::string_view s = Arg(1), what = Arg(2);
  std::uint16_t start = nLIB_NbParam() == 3 ? Compte(3) : 1;
  if (start == 0) start = 1;
  if (what.empty() || s.empty() || start > s.size()) return nLIB_ResultatEntier(0);
  std::size_t k = s.find(what, start - 1u);
  return nLIB_ResultatEntier(k == s.npos ? 0 : static_cast<std::int16_t>(k + 1));
}

// Returns the n-th field, counting from 1, with tab as the default separator. For "a;b;c", 2, ";"
// the loop moves from to 2, the next separator is at 3, and the result is "b".
std::int16_t ExtraitChaine() {
  vLIB_VerifNbParamEntre(2, 3);
  std::string_view s = Arg(1);
  std::uint16_t n = Compte(2);
  std::string_view sep = nLIB_NbParam() == 3 ? Arg(3) : std::string_view("\t");
  if (sep.size() > 20) sep = sep.substr(0, 20);
  // An empty text gives an empty result whatever n is, so the missing-field mark below is kept for
  // texts that have content.
  if (s.empty()) return Resultat({});
  if (n < 1) n = 1;
  std::size_t from = 0;
  for (std::uint16_t k = 1; k < n; ++k) {
    std::size_t at = sep.empty() ? s.npos : s.find(sep, from);
    // A field past the last one returns the single byte 4, which tells it apart from a field that
    // exists but is empty: "a;" has an empty field 2 and no field 3.
    if (at == s.npos) return Resultat("\x04");
    from = at + sep.size();
  }
  std::size_t end = sep.empty() ? s.npos : s.find(sep, from);
  return Resultat(s.substr(from, end == s.npos ? s.npos : end - from));
}

std::int16_t Repete() {
  vLIB_VerifNbParam(2);
  std::string_view s = Arg(1);
  std::int16_t n = nLIB_Entier(2);
  if (n == 0 || s.empty()) return Resultat({});
  // The sign is tested first because a negative n would turn into a huge unsigned factor. The
  // product is taken in 64 bits and the + 1 leaves room for one extra byte: 10 bytes repeated 6399
  // times pass, 6400 times do not.
  if (n < 0 || static_cast<std::uint64_t>(s.size()) * static_cast<std::uint64_t>(n) + 1 > 64000)
    vLIB_ErreurMessage(2633);
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (std::int16_t k = 0; k < n; ++k) out += s;
  return Resultat(out);
}

// Gives a text of exactly n bytes: "AB" with 4 is padded to "AB  ", "ABCDE" with 3 is cut to
// "ABC".
std::int16_t Complete() {
  vLIB_VerifNbParam(2);
  std::int16_t n = nLIB_Entier(2);
  // The lines below count on this call not coming back, since a negative n would become an
  // enormous size in substr and resize.
  if (n < 0) vLIB_ErreurMessage(2634);
  std::string out(Arg(1).substr(0, static_cast<std::size_t>(n)));
  out.resize(static_cast<std::size_t>(n), ' ');
  return Resultat(out);
}

// Accented small letters lose their accent as well as their case, so 0xE9 becomes a plain 'E'.
// Accented codes not listed, such as 0xE1, come back unchanged.
std::uint8_t Majuscule1(std::uint8_t c) {
  switch (c) {
    case 0xE0: case 0xE2: case 0xE4: return 'A';
    case 0xE7: return 'C';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return 'E';
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 'I';
    case 0xF4: case 0xF5: case 0xF6: return 'O';
    case 0xF9: case 0xFB: case 0xFC: return 'U';
    default: return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
  }
}

std::int16_t Majuscule() {
  vLIB_VerifNbParam(1);
  std::string s(Arg(1));
  // The cast to unsigned is needed for the accented codes: where char is signed, bytes from 0x80
  // up are negative and would match no case.
  for (char& c : s) c = static_cast<char>(Majuscule1(static_cast<std::uint8_t>(c)));
  return Resultat(s);
}

// Changes A to Z only, so it does not undo Majuscule: accents removed there are not restored, and
// accented capitals stay as they are.
std::int16_t Minuscule() {
  vLIB_VerifNbParam(1);
  std::string s(Arg(1));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return Resultat(s);
}

std::int16_t SansEspace() {
  vLIB_VerifNbParam(1);
  return Resultat(SansBlancsFin(SansBlancsDebut(Arg(1))));
}

std::int16_t Taille() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(Arg(1).size()));
}

std::int16_t Asc() {
  vLIB_VerifNbParam(1);
  std::string_view s = Arg(1);
  // The unsigned cast gives codes 128 to 255 as positive numbers. An empty text gives 0, the same
  // as a text that starts with a zero byte.
  return nLIB_ResultatEntier(s.empty() ? 0 : static_cast<std::uint8_t>(s[0]));
}

std::int16_t Caract() {
  vLIB_VerifNbParam(1);
  std::int16_t c = nLIB_Entier(1);
  if (c < 0 || c > 255) vLIB_ErreurMessage(2635);
  char b = static_cast<char>(c);
  // b has no terminator, so the length of 1 must be passed; it also lets code 0 give a one-byte
  // text.
  return nLIB_ResultatTexte(&b, 1);
}

// The number at the start of a text: blanks, sign, digits, fraction,
// exponent; reading stops at the first other character.
double LitNombre(std::string_view s) {
  std::size_t k = 0, n = s.size();
  // Moves k past a run of digits and returns how many there were, so callers can tell an absent
  // part from a present one.
  auto chiffres = [&] {
    std::size_t d = 0;
    while (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++d;
    return d;
  };
  while (k < n && s[k] == ' ') ++k;
  std::size_t from = k;
  if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
  std::size_t d = chiffres();
  // Digits on either side of the point are enough: "5." and ".5" are both numbers, while "." or a
  // lone sign leaves d at 0 and gives 0.
  if (k < n && s[k] == '.') ++k, d += chiffres();
  if (!d) return 0;
  std::size_t mantisse = k;
  if (k < n && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    // An exponent without digits is not part of the number, so reading goes back to the end of the
    // mantissa: "12e+" is read as 12.
    if (!chiffres()) k = mantisse;
  }
  // The copy supplies the terminator strtod needs and holds only characters accepted above, so
  // forms such as "0x10" or "inf" never reach it.
  std::string t(s.substr(from, k - from));
  return std::strtod(t.c_str(), nullptr);
}

std::int16_t Val() {
  vLIB_VerifNbParam(1);
  std::string_view s = Arg(1);
  if (s.size() > 80) vLIB_ErreurMessage(2633);
  return nLIB_ResultatReel(LitNombre(s));
}

// Flips every bit of each byte, so applying it twice gives the text back. The result may contain
// zero bytes, which the explicit length preserves.
std::int16_t Inverse() {
  vLIB_VerifNbParam(1);
  std::string s(Arg(1));
  for (char& c : s) c = static_cast<char>(~c);
  return Resultat(s);
}

std::int16_t OemVersAnsi() {
  vLIB_VerifNbParam(1);
  std::string s(Arg(1));
  // Converts in place: each byte maps to one byte, so source and target may be the same buffer and
  // the length does not change.
  win::OemToAnsiBuff(s.data(), s.data(), static_cast<win::UINT>(s.size()));
  return Resultat(s);
}

std::int16_t AnsiVersOem() {
  vLIB_VerifNbParam(1);
  std::string s(Arg(1));
  win::AnsiToOemBuff(s.data(), s.data(), static_cast<win::UINT>(s.size()));
  return Resultat(s);
}

// Ties function numbers to handlers. The numbers are unique here and do not overlap those of the
// date table.
constexpr LIB_Entree kEntrees[] = {
    {0x101, Majuscule}, {0x102, SansEspace}, {0x103, Complete},     {0x104, Taille},
    {0x105, Asc},       {0x106, Val},        {0x107, Caract},       {0x115, Droite},
    {0x116, Gauche},    {0x117, Minuscule},  {0x118, Milieu},       {0x119, Position},
    {0x11A, Repete},    {0x14D, OemVersAnsi}, {0x14E, AnsiVersOem}, {0x193, Inverse},
    {0x1BC, ExtraitChaine},
};

}  // namespace

const LIB_Groupe kLIB_Chaines{kEntrees, std::size(kEntrees)};

}  // namespace kv
