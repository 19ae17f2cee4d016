// Caption graphics of the general library: functions that draw nothing but
// return the escape texts a caption carries (colours, figures, pictures,
// cursor moves, aligned blocks, parts kept by stripping), the colour value
// of three components, and the type code of a value.
#include <algorithm>
#include <cstdint>
#include <string>

#include "sb/lib_etat.h"
#include "sb/sbtypes.h"
#include "win/format.h"

namespace kv {
namespace {

constexpr char ESC = 27, RS = 30;
constexpr std::size_t TAILLE_MAX = 600;  // what a caption holds

// Colour letters by value (0x00BBGGRR), in ascending order.
struct Lettre {
  std::int32_t valeur;
  char lettre;
};
constexpr Lettre kLettres[] = {
    {0x000000, 'N'}, {0x000080, 'r'}, {0x0000FF, 'R'}, {0x008000, 'v'}, {0x008080, 'j'}, {0x00FF00, 'V'},
    {0x00FFFF, 'J'}, {0x800000, 'b'}, {0x800080, 'm'}, {0x808000, 'c'}, {0x808080, 'g'}, {0xC0C0C0, 'G'},
    {0xFF0000, 'B'}, {0xFF00FF, 'M'}, {0xFFFF00, 'C'}, {0xFFFFFF, 'W'},
};

std::string Nombre(const char* format, std::int32_t v) {
  char t[16];
  win::wsprintf(t, sizeof t, format, {v});
  return t;
}

// The colour code of argument i: a text as it stands, else T, S, a letter
// or RVB(r,g,b).
std::string Code(std::int16_t i) {
  if (bLIB_TypeTexte(cLIB_Type(i))) return pszLIB_Texte(i);
  const std::int32_t c = lLIB_Long(i);
  if (c == -1) return "T";
  if (c == -2) return "S";
  const Lettre* at = std::lower_bound(std::begin(kLettres), std::end(kLettres), c,
                                      [](const Lettre& l, std::int32_t v) { return l.valeur < v; });
  if (at != std::end(kLettres) && at->valeur == c) return std::string(1, at->lettre);
  char t[32];
  win::wsprintf(t, sizeof t, "RVB(%d,%d,%d)", {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF});
  return t;
}

std::int16_t Resultat(std::string s) {
  if (s.size() > TAILLE_MAX) s.resize(TAILLE_MAX);
  return nLIB_ResultatTexte(s.c_str(), static_cast<std::uint16_t>(s.size()));
}

std::int16_t Couleur(char command) {
  vLIB_VerifNbParam(1);
  return Resultat(std::string(1, ESC) + command + Code(1));
}
std::int16_t gFond() { return Couleur('F'); }
std::int16_t gStylo() { return Couleur('T'); }

// ESC letter "(" up to four coordinates, commas for those missing, then
// the colours given, ")".
std::int16_t Figure(char command, std::int16_t colours) {
  const std::int16_t n = nLIB_NbParam();
  vLIB_VerifNbParamEntre(0, static_cast<std::int16_t>(4 + colours));
  std::string s = std::string(1, ESC) + command + "(";
  for (std::int16_t i = 1; i <= 4; ++i) {
    if (i <= n) s += Nombre("%d", nLIB_Entier(i));
    if (i < 4) s += ',';
  }
  for (std::int16_t i = 5; i <= n; ++i) s += "," + Code(i);
  return Resultat(s + ")");
}
std::int16_t gRectangle() { return Figure('R', 2); }
std::int16_t gCercle() { return Figure('E', 2); }
std::int16_t gLigne() { return Figure('D', 1); }

std::int16_t gImage() {
  vLIB_VerifNbParamEntre(1, 2);
  if (nLIB_NbParam() == 1) return Resultat(std::string(1, ESC) + "BN" + pszLIB_Texte(1) + "[]");
  return Resultat(std::string(1, ESC) + "B" + Nombre("%d", nLIB_Entier(1)) + "[" + Nombre("%d", nLIB_Entier(2)) +
                  "]");
}

std::int16_t gCoord() {
  vLIB_VerifNbParam(2);
  const bool x = !bLIB_TypeTexte(cLIB_Type(1)), y = !bLIB_TypeTexte(cLIB_Type(2));
  std::string s;
  if (x) s += std::string(1, ESC) + "X" + Nombre(y ? "%d" : "%04d", nLIB_Entier(1));
  if (y) s += std::string(1, ESC) + "Y" + Nombre("%04d", nLIB_Entier(2));
  return Resultat(s);
}

std::int16_t gCadrage() {
  vLIB_VerifNbParamEntre(2, 4);
  const std::int16_t n = nLIB_NbParam();
  std::string s = std::string(1, ESC) + "C" + pszLIB_Texte(1) + "V(" + RS + pszLIB_Texte(2) + RS;
  if (n >= 3) s += "," + Nombre("%d", nLIB_Entier(3));
  if (n >= 4) s += ",," + Nombre("%d", nLIB_Entier(4));
  return Resultat(s + ")");
}

std::int16_t gARecuperer() {
  vLIB_VerifNbParam(1);
  const std::string v(1, ESC);
  return Resultat(v + "V" + pszLIB_Texte(1) + v + "V");
}

std::int16_t RVB() {
  vLIB_VerifNbParam(3);
  return nLIB_ResultatLong(lLIB_Long(1) + 256 * lLIB_Long(2) + 65536 * lLIB_Long(3));
}

std::int16_t TypeVariable() {
  vLIB_VerifNbParam(1);
  static constexpr std::int16_t kCodes[] = {0, 5, 17, 1, 2, 3, 4, 6, 7, 8, 18, 16, 9, 10, 11, 12, 13, 15, 0, 20};
  const std::uint8_t t = cLIB_Type(1) & TYP_CODE;
  return nLIB_ResultatEntier(t < std::size(kCodes) ? kCodes[t] : 0);
}

constexpr LIB_Entree kEntrees[] = {
    {0x189, gFond},  {0x18A, gStylo}, {0x18B, gRectangle}, {0x18C, gCercle},      {0x18D, gLigne},
    {0x18E, gImage}, {0x18F, gCoord}, {0x190, gCadrage},   {0x191, gARecuperer}, {0x192, RVB},
    {0x19E, TypeVariable},
};

}  // namespace

const LIB_Groupe kLIB_Graphiques{kEntrees, std::size(kEntrees)};

}  // namespace kv
