// xBase files described at run time: a pending description (its fields and
// index keys) checked part by part, then created on disk through the driver
// and opened with its indexes.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/xb.h"
#include "sb/sbtypes.h"
#include "win/codepage.h"

namespace kv {
namespace {

// Builds one pending description in the context, then turns it into files on disk.
// vXB_DecritFichier starts it, vXB_DecritChamp adds fields in record order, and vXB_DecritIndex
// adds an index with its key, which needs at least one field to be there already. A refused field
// or key raises an error before it is linked, so the description keeps what it had. vXB_Creation
// takes the description out of the context, creates the files and opens them through vXB_Ouvre and
// vXB_Index.
XB_Fichier* Decrit() {
  XB_Contexte* x = XbCtx();
  return x ? x->pDecrit : nullptr;
}

// Does not return, so the code after a failed check needs no else.
[[noreturn]] void Refuse(const char* text) { vQF_ErreurGlue(9, text); }

XB_Champ* Champ(XB_Fichier* f, const char* name) {
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant)
    if (bQF_MemeNom(c->szNom, name, 10)) return c;
  return nullptr;
}

// A C or N length within its limits; D, L and M take their own.
bool Longueur(char type, int length, int decimals, std::uint16_t* out) {
  switch (type) {
    case 'C':
      if (length < 1 || length > 254 || decimals >= 0) return false;
      *out = static_cast<std::uint16_t>(length);
      return true;
    case 'N':
      if (length < 1 || length >= 20 || decimals > 15) return false;
      *out = static_cast<std::uint16_t>(length);
      return true;
    // Their own lengths, whatever the text gives.
    case 'D': *out = 8; return true;
    case 'L': *out = 1; return true;
    case 'M': *out = 10; return true;
    default: return false;
  }
}

}  // namespace

void vXB_DecritFichier(const char* name, const char* prefix, const char* path) {
  vXB_VerifieNoms(name, prefix, path);
  XB_Contexte* x = XbCtx();
  if (x->pDecrit) vXB_LibereFichier(x->pDecrit);
  // Cleared before the allocation, whose failure raises an error and would otherwise leave a
  // pointer to the freed description.
  x->pDecrit = nullptr;
  auto* f = new (std::nothrow) XB_Fichier{};
  if (!f) vQF_ErreurGlue(5, path);
  nQF_Plie(name, f->szNom, 8);
  nQF_Plie(prefix, f->szPrefixe, 2);
  char chemin[81];
  vQF_Copie(chemin, sizeof chemin, path);
  for (char* p = chemin; *p; ++p) *p = static_cast<char>(win::AnsiUpperChar(static_cast<std::uint8_t>(*p)));
  vQF_Copie(f->szChemin, sizeof f->szChemin, chemin);
  f->wTailleEnreg = 1;
  x->pDecrit = f;
}

void vXB_DecritChamp(const char* text) {
  XB_Fichier* f = Decrit();
  if (!f) Refuse(text);
  char name[11], type;
  int length, decimals;
  std::uint16_t size = 0;
  if (!bXB_Texte(text, 10, name, &type, &length, &decimals) || !type || !Longueur(type, length, decimals, &size))
    Refuse(text);
  if (Champ(f, name) || f->wNbChamps >= 128 || f->wTailleEnreg + size > 4000) Refuse(text);
  XB_Champ* c = pXB_NouveauChamp();
  if (!c) vQF_ErreurGlue(5, f->szChemin);
  std::memcpy(c->szNom, name, sizeof c->szNom);
  c->cType = type;
  c->wLongueur = size;
  c->nDecimales = static_cast<std::int16_t>(type == 'N' && decimals > 0 ? decimals : 0);
  c->bTypeValeur = type == 'M' ? TYP_DYN : type == 'N' ? TYP_NUMTEXTE : TYP_CHF;
  // The record size starts at 1, so a first C field of 20 sits at offset 1 and brings the size to
  // 21; an N field of 8 then starts at 21 and brings it to 29.
  c->wPosition = f->wTailleEnreg;
  c->wNumero = static_cast<std::uint16_t>(f->wNbChamps + 1);
  XB_Champ** tail = &f->pChamps;
  while (*tail) tail = &(*tail)->pSuivant;
  *tail = c;
  f->wNbChamps++;
  f->wTailleEnreg = static_cast<std::uint16_t>(f->wTailleEnreg + size);
  if (type == 'M') f->bMemo = 1;
}

void vXB_DecritIndex(const char* path, const char* key, const char* expression) {
  if (!path[0]) vQF_ErreurGlue(9, pszQF_Message(2410));
  if (std::strlen(path) > 80) Refuse(path);
  char name[11], type;
  int length, decimals;
  if (!bXB_Texte(key, 10, name, &type, &length, &decimals)) vQF_ErreurGlue(9, pszQF_Message(2411));
  if (std::strlen(expression) >= 100) vQF_ErreurGlue(9, pszQF_Message(2411));
  XB_Fichier* f = Decrit();
  if (!f || !f->pChamps) Refuse(key);
  std::uint16_t size = 0;
  std::string expr = expression;
  bool typed = type && (type == 'D' || type == 'L' || length >= 0);
  if (type && type != 'C' && type != 'N' && type != 'D' && type != 'L') Refuse(key);
  if (typed && !Longueur(type, length, decimals, &size)) Refuse(key);
  // Without a complete type or an expression, a field supplies both: the one named like the key,
  // else the one named by the expression. Key NOM with no expression, on a C field of 20, gives
  // type C, size 20 and expression NOM. For an untyped key, a field of the same name also replaces
  // the expression given.
  if (!typed || expr.empty()) {
    XB_Champ* c = Champ(f, name);
    if (!c && !expr.empty()) c = Champ(f, expr.c_str());
    if (!c || c->cType == 'M') Refuse(key);
    type = c->cType;
    // A numeric key taken from a field has 8 bytes, whatever the field's length.
    size = type == 'N' ? 8 : c->wLongueur;
    expr = c->szNom;
  }
  if (size > 100) Refuse(key);
  auto* ix = new (std::nothrow) XB_Index{};
  auto* k = new (std::nothrow) XB_Cle{};
  if (!ix || !k) {
    // One of the two allocations may have succeeded; delete accepts null for the other.
    delete ix;
    delete k;
    vQF_ErreurGlue(5, f->szChemin);
  }
  vQF_Copie(ix->szChemin, sizeof ix->szChemin, path);
  ix->nGenre = nXB_GenreIndex(path);
  std::memcpy(k->szNom, name, sizeof k->szNom);
  k->cType = type;
  k->wLongueur = size;
  k->pIndex = ix;
  vQF_Copie(k->szExpression, sizeof k->szExpression, expr.c_str());
  XB_Index** itail = &f->pIndex;
  while (*itail) itail = &(*itail)->pSuivant;
  *itail = ix;
  XB_Cle** ktail = &f->pCles;
  while (*ktail) ktail = &(*ktail)->pSuivant;
  *ktail = k;
}

void vXB_Creation() {
  XB_Contexte* x = XbCtx();
  XB_Fichier* f = Decrit();
  if (!f || !f->pChamps) vQF_ErreurGlue(9, "HDBCreation");
  // The description goes whatever happens next.
  x->pDecrit = nullptr;
  // The destructor frees the description on leaving the function, after vXB_Ouvre and vXB_Index
  // have used the names it holds.
  struct Libere {
    XB_Fichier* f;
    ~Libere() { vXB_LibereFichier(f); }
  } libere{f};
  std::vector<XB_DescChamp> d;
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant) {
    XB_DescChamp e{};
    vQF_Copie(e.szNom, sizeof e.szNom, c->szNom);
    e.cType = c->cType;
    e.wLongueur = c->wLongueur;
    e.wDecimales = static_cast<std::uint16_t>(c->nDecimales > 0 ? c->nDecimales : 0);
    d.push_back(e);
  }
  if (!bXB_CreeDonnees(f->szChemin, d.data(), static_cast<std::uint16_t>(d.size()))) vQF_ErreurGlue(5, "Create DBF");
  if (f->bMemo && !bXB_CreeMemo(AvecExtension(f->szChemin, "DBT").c_str())) vQF_ErreurGlue(5, "Create DBT");
  // vXB_DecritIndex makes one index per key, so walking the keys reaches each index once.
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant)
    if (!bXB_CreeIndex(k->pIndex->szChemin, k->szExpression, k->cType, k->wLongueur, false))
      vQF_ErreurGlue(5, "Create NDX");
  vXB_Ouvre(f->szNom, f->szPrefixe, f->szChemin, false);
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant) vXB_Index(f->szNom, k->pIndex->szChemin, k->szNom);
}

}  // namespace kv
