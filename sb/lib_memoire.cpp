// Memory-zone functions of the general library: keys and values taken from
// the arguments by their types, zones named by text arguments, and values
// of zone records given back as Sarbo values.
#include <cstring>
#include <string>

#include "core/msg.h"
#include "core/zon.h"
#include "sb/lib_etat.h"
#include "win/format.h"

namespace kv {
namespace {

// A key or value: its type letter and bytes.
struct Donnee {
  char lettre;         // 'B', 'D', 'E', 'F', 'L'
  const void* octets;  // in the argument's copy
  std::uint16_t n;     // length
};

// Folds the Sarbo types into five letters: TYP_OCTET widens to E, TYP_ENTIERNS to L, and TYP_REEL6
// and TYP_DECIMAL to D. The argument itself is converted first and its address taken afterwards,
// so octets points at the converted value. TYP_MOT4 and TYP_REEL4 go out as their raw four bytes
// under F.
Donnee Argument(std::int16_t i) {
  // The count is tested before the type, so a missing argument ends in the same type error as an
  // unsuitable one. Control must not come back from that call, as the default branch below has no
  // value to return.
  if (i > nLIB_NbParam()) vLIB_ErreurTypeParam(i);
  switch (cLIB_Type(i)) {
    case TYP_DYN: case TYP_CHF: case TYP_CHL: case TYP_CHZ:
      // The size counts the terminator, which is left out here: ABC has size 4 and gives n = 3,
      // and an empty text gives 0.
      return {'B', pLIB_Valeur(i), static_cast<std::uint16_t>(wLIB_Taille(i) - 1u)};
    case TYP_OCTET: case TYP_ENTIER: vLIB_ConvertitParam(i, TYP_ENTIER); return {'E', pLIB_Valeur(i), 2};
    case TYP_ENTIERNS: case TYP_LONG: vLIB_ConvertitParam(i, TYP_LONG); return {'L', pLIB_Valeur(i), 4};
    case TYP_REEL6: case TYP_DECIMAL: case TYP_REEL8: vLIB_ConvertitParam(i, TYP_REEL8); return {'D', pLIB_Valeur(i), 8};
    case TYP_MOT4: case TYP_REEL4: return {'F', pLIB_Valeur(i), 4};
    default: vLIB_ErreurTypeParam(i);
  }
}

// The zone named by text argument i, which must exist (null and empty
// names always pass); an unknown zone ends the program.
const char* Zone(std::int16_t i) {
  const char* name = pszLIB_Texte(i);
  // The first character is tested before the lookup, so an empty name is handed on as it is.
  if (*name && !bZON_Existe(name)) {
    std::string text = win::FormatW(pszMSG_TexteBrut(2646) + 1, {name});
    nMSG_Erreur(1080, {text.c_str()});
  }
  return name;
}

// The optional leading zone of a call of `max` arguments at most.
const char* ZoneOptionnelle(std::int16_t max) { return nLIB_NbParam() == max ? Zone(1) : nullptr; }

// Rebuilds a typed result from a record's bytes. A null p gives the empty text, which a script
// cannot tell from a stored empty text. The numeric letters use their fixed sizes; n counts for
// texts alone.
std::int16_t Valeur(const void* p, char lettre, std::uint16_t n) {
  if (!p) return nLIB_ResultatTexte("");
  switch (lettre) {
    case 'D': return nLIB_ResultatValeur(TYP_REEL8, p, 8);
    case 'E': return nLIB_ResultatValeur(TYP_ENTIER, p, 2);
    case 'F': return nLIB_ResultatValeur(TYP_REEL4, p, 4);
    case 'L': return nLIB_ResultatValeur(TYP_LONG, p, 4);
    default: return nLIB_ResultatTexte(static_cast<const char*>(p), n);
  }
}

std::int16_t MemCree() {
  vLIB_VerifNbParam(1);
  // The name goes in without the check made by Zone, since a zone about to be created need not
  // exist yet.
  return nLIB_ResultatEntier(bZON_Cree(pszLIB_Texte(1)));
}

std::int16_t MemAjoute() {
  vLIB_VerifNbParamEntre(1, 3);
  std::int16_t n = nLIB_NbParam();
  const char* zone = n == 3 ? Zone(1) : nullptr;
  // Arguments are taken from the end: the last is the value, the one before it the key. A single
  // argument serves as both, and with one or two arguments the zone stays null.
  Donnee v = Argument(n), k = n == 1 ? v : Argument(static_cast<std::int16_t>(n - 1));
  return nLIB_ResultatEntier(bZON_Ajoute(zone, k.octets, k.n, k.lettre, v.octets, v.n, v.lettre));
}

std::int16_t MemRecupere() {
  vLIB_VerifNbParamEntre(1, 2);
  const char* zone = ZoneOptionnelle(2);
  // The record number is the last argument: argument 1 without a zone, argument 2 after one.
  std::int32_t n = lLIB_Long(nLIB_NbParam());
  char l = 0;
  std::uint16_t len = 0;
  const void* p = pZON_Recupere(zone, nullptr, nullptr, n, ZON_VALEUR, &l, &len);
  return Valeur(p, l, len);
}

std::int16_t MemRecherche() {
  vLIB_VerifNbParamEntre(1, 2);
  const char* zone = ZoneOptionnelle(2);
  Donnee k = Argument(nLIB_NbParam());
  // The search key is packed as letter, two-byte length, then bytes: the text AB becomes five
  // bytes, the letter B, the length 2 on two bytes, then A and B.
  std::string cle(3 + k.n, '\0');
  cle[0] = k.lettre;
  std::memcpy(&cle[1], &k.n, 2);
  std::memcpy(&cle[3], k.octets, k.n);
  char l = 0;
  std::uint16_t len = 0;
  const void* p = pZON_Recherche(zone, cle.data(), ZON_VALEUR, &l, &len);
  return Valeur(p, l, len);
}

// Shared body of the four moves: f is the zone routine for one move, and it fills in the letter
// and length from which Valeur rebuilds the typed result.
std::int16_t Parcours(const void* (*f)(const char*, char*, std::uint16_t*)) {
  vLIB_VerifNbParamEntre(0, 1);
  const char* zone = ZoneOptionnelle(1);
  char l = 0;
  std::uint16_t len = 0;
  const void* p = f(zone, &l, &len);
  return Valeur(p, l, len);
}

std::int16_t MemPremier() { return Parcours(pZON_Premier); }
std::int16_t MemSuivant() { return Parcours(pZON_Suivant); }
std::int16_t MemDernier() { return Parcours(pZON_Dernier); }
std::int16_t MemPrecedent() { return Parcours(pZON_Precedent); }

const char* ZoneSeule() {
  vLIB_VerifNbParamEntre(0, 1);
  return ZoneOptionnelle(1);
}

std::int16_t MemOccurrence() { return nLIB_ResultatLong(lZON_Occurrence(ZoneSeule())); }
std::int16_t MemTrouve() { return nLIB_ResultatEntier(bZON_Trouve(ZoneSeule())); }
std::int16_t MemEnDehors() { return nLIB_ResultatEntier(bZON_EnDehors(ZoneSeule())); }
std::int16_t MemEncours() { return nLIB_ResultatLong(lZON_EnCours(ZoneSeule())); }

std::int16_t MemSupprimeTout() {
  vLIB_VerifNbParamEntre(0, 1);
  const char* zone = nullptr;
  if (nLIB_NbParam() == 1) {
    zone = pszLIB_Texte(1);
    // The text * goes through as it stands; any other name must pass the existence check.
    if (std::strcmp(zone, "*") != 0) zone = Zone(1);
  }
  // The -1 takes the place of the record number that MemSupprime passes.
  return nLIB_ResultatEntier(bZON_Supprime(zone, -1));
}

std::int16_t MemTri() {
  vLIB_VerifNbParamEntre(0, 2);
  const char* zone = nullptr;
  // The order stays 1 unless a number is given. A single argument is told apart by its type: a
  // number is the order for the null zone, anything else is read as a zone name.
  std::int16_t order = 1;
  if (nLIB_NbParam() == 2) zone = Zone(1), order = nLIB_Entier(2);
  else if (nLIB_NbParam() == 1 && bLIB_TypeNumerique(cLIB_Type(1))) order = nLIB_Entier(1);
  else if (nLIB_NbParam() == 1) zone = Zone(1);
  return nLIB_ResultatEntier(bZON_Trie(zone, order));
}

std::int16_t MemSupprime() {
  vLIB_VerifNbParam(2);
  const char* zone = Zone(1);
  return nLIB_ResultatEntier(bZON_Supprime(zone, lLIB_Long(2)));
}

std::int16_t MemPositionne() {
  vLIB_VerifNbParam(2);
  const char* zone = Zone(1);
  std::int32_t n = lLIB_Long(2);
  bZON_Positionne(zone, n);
  char l = 0;
  std::uint16_t len = 0;
  // The value comes from a second call with the same number n, after the positioning; a null
  // answer becomes the empty text in Valeur.
  const void* p = pZON_Recupere(zone, nullptr, nullptr, n, ZON_VALEUR, &l, &len);
  return Valeur(p, l, len);
}

std::int16_t MemModifie() {
  vLIB_VerifNbParam(4);
  const char* zone = Zone(1);
  Donnee k = Argument(2), v = Argument(3);
  return nLIB_ResultatEntier(bZON_Modifie(zone, k.octets, k.n, k.lettre, v.octets, v.n, v.lettre, lLIB_Long(4)));
}

constexpr LIB_Entree kEntrees[] = {
    {0x176, MemAjoute},    {0x177, MemRecupere},  {0x178, MemRecherche}, {0x179, MemPremier},
    {0x17A, MemSuivant},   {0x17B, MemDernier},   {0x17C, MemPrecedent}, {0x17D, MemOccurrence},
    {0x17E, MemTrouve},    {0x17F, MemEnDehors},  {0x180, MemEncours},   {0x181, MemSupprimeTout},
    {0x182, MemTri},       {0x19B, MemCree},      {0x1E4, MemSupprime},  {0x1E5, MemPositionne},
    {0x1E6, MemModifie},
};

}  // namespace

// A const at namespace scope has internal linkage unless it was declared extern before, so an
// included header must declare this group for other files to link to it.
const LIB_Groupe kLIB_Memoire{kEntrees, std::size(kEntrees)};

}  // namespace kv
