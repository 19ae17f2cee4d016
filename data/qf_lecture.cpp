// Reading, searching and positioning: records by number, browsing in key
// order, key searches, the current key's value, saved positions, key-image
// conversions and the memos of a record read.
#include <cstring>
#include <string>

#include "data/qf_glue.h"
#include "sb/etat.h"
#include "sb/sb.h"
#include "win/codepage.h"

namespace kv {
namespace {

struct Parcours {
  std::uint8_t index;
  std::uint16_t op;
  std::int16_t lock, read;
};
constexpr Parcours kParcours[] = {
    {11, 17, 0, 1},  {12, 17, 0, 0},  {13, 15, 0, 1},  {14, 15, 0, 0},  {15, 16, 0, 1},  {16, 16, 0, 0},
    {19, 14, 0, 1},  {20, 14, 0, 0},  {41, 17, 1, 1},  {42, 15, 2, 1},  {43, 15, 2, 1},  {44, 16, 1, 1},
    {47, 14, 2, 1},  {48, 14, 2, 1},  {79, 17, -1, 1}, {80, 15, -1, 1}, {81, 16, -1, 1}, {83, 14, -1, 1},
};

void FixeEnDehors(std::uint16_t st) {
  H().EnDehors = st == 2;
  if (QF_Fichier* f = pstQF_Courant()) f->bEnDehors = st == 2;
}

// The engine's status for an index that does not match the data file.
constexpr std::uint16_t kIndexAbime = 21;

// After a keyed read has rebuilt the key buffer from the record: the entry
// the engine stood on must hold the record's own image of the key, else the
// index points at a record of another key (a damaged index, not a result).
bool EntreeConformeAuRecord() {
  QF_Glue& g = G();
  QF_Fichier* f = pstQF_Courant();
  if (!H().Typ || !f || !f->ppCles || !f->pTamponCles) return true;
  int length = 0;
  int at = nQF_PlaceCle(f, g.wNumCle - 1, &length);
  if (at < 0 || length <= 0 || length > QF_TAILLE_RECHERCHE - 1 || at + length > f->wLongueurCles) return true;
  std::uint8_t entry[QF_TAILLE_RECHERCHE] = {};
  std::uint16_t st = 0;
  g.m.WSIPCLE(g.wInstance, QF_TAILLE_RECHERCHE - 1, entry, g.nNumMoteur, &st);
  return st != 0 || std::memcmp(entry, f->pTamponCles + at, std::size_t(length)) == 0;
}

// The common end of a search or a browse.
void Fin(std::uint16_t st, bool read) {
  QF_VariablesH& h = H();
  h.Trouve = st == 0;
  FixeEnDehors(st);
  h.Erreur = static_cast<std::int16_t>(st);
  if (st > 2) vQF_TraiteEtat(st);
  else if (read && st != 2) {
    vQF_Echange(2);
    if (!EntreeConformeAuRecord()) {
      h.Trouve = 0;
      vQF_TraiteEtat(kIndexAbime);
      return;
    }
    vQF_LitMemos();
  }
}

void LitEnregistrement(const char* file, std::int32_t n, std::int16_t lock) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_SelectionneFichier(file, 0, 1);
  if (h.Erreur) return;
  vQF_AvecDeverrouillage([&] {
    h.NumEnr = n;
    vQF_AvecReessai([&](std::uint16_t* st) { g.m.WSIPGET(g.wInstance, &h.Sup, &h.Actif, g.nNumMoteur, st, n, lock); });
    std::uint16_t st = static_cast<std::uint16_t>(h.Erreur);
    FixeEnDehors(st);
    if (st == 2) h.Actif = h.Sup = 0;
    vQF_TraiteEtat(st);
    if (st == 0) {
      vQF_Echange(2);
      vQF_LitMemos();
    }
  });
}

// A browse of `file` on `key`; `count` the entries of a pass (codes 18, 19).
void Parcourt(const Parcours& p, const char* file, const char* key, std::int32_t count = 0) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_SelectionneFichier(file, 0, 1);
  if (h.Erreur) return;
  vQF_AvecDeverrouillage([&] {
    vQF_SelectionneCle(key);
    if (h.Erreur) return;
    nQF_Plie(key, pstQF_Courant()->szCleCourante, 10);
    h.NumEnr = count;
    vQF_AvecReessai([&](std::uint16_t* st) {
      g.m.WSIPSUITE(g.wInstance, p.op, g.wNumCle, g.nNumMoteur, st, &h.NumEnr, p.lock, p.read);
    });
    Fin(static_cast<std::uint16_t>(h.Erreur), p.read);
  });
}

void Recherche(const char* file, const char* key, std::int16_t lock, std::int16_t read) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_SelectionneFichier(file, 0, 1);
  if (h.Erreur) return;
  vQF_AvecDeverrouillage([&] {
    vQF_SelectionneCle(key);
    if (h.Erreur) return;
    const std::uint8_t* value = nullptr;
    if (!bQF_ValeurCle(Ctx()->stRecherche1, &value, g.abImage)) {
      h.Erreur = 11;
      vQF_TraiteEtat(11);
      return;
    }
    nQF_Plie(key, pstQF_Courant()->szCleCourante, 10);
    h.NumEnr = g.bRechIntegrite ? -1 : 0;
    vQF_AvecReessai([&](std::uint16_t* st) {
      g.m.WSIPRECH(g.wInstance, value, g.wNumCle, g.nNumMoteur, st, &h.NumEnr, lock, read);
    });
    Fin(static_cast<std::uint16_t>(h.Erreur), read);
  });
}

void ValCle(const char* file, char* out) {
  QF_Glue& g = G();
  vQF_SelectionneFichier(file, 0, 1);
  if (H().Erreur) return;
  vQF_AvecDeverrouillage([&] {
    std::uint16_t st = 0;
    g.m.WSIPCLE(g.wInstance, 100, out, g.nNumMoteur, &st);
    H().Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
  });
}

void SauvePosition(const char* file) {
  QF_Glue& g = G();
  g.nResultat = -1;
  vQF_SelectionneFichier(file, 0, 0);
  if (H().Erreur) return;
  vQF_AvecDeverrouillage([&] {
    std::uint16_t st = 0;
    g.m.WSIPSAVEPOSITION(g.wInstance, g.szFichierOp, pstQF_Courant()->szCleCourante, g.nNumMoteur, &g.nResultat, &st);
    H().Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
  });
}

void RetourPosition(const char* file, bool byHandle, std::int16_t handle) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  char name[16] = {};
  if (byHandle) {
    vQF_DebutOperation();
    std::uint16_t st = 0;
    g.m.WSIPRESTOREPOSITION(g.wInstance, handle, name, -1, nullptr, nullptr, &st);
    h.Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
    if (st) return;
    file = name;
  }
  vQF_SelectionneFichier(file, 0, 0);
  if (h.Erreur) return;
  vQF_AvecDeverrouillage([&] {
    char key[12] = {};
    std::uint16_t st = 0;
    g.m.WSIPRESTOREPOSITION(g.wInstance, byHandle ? handle : -1, g.szFichierOp, g.nNumMoteur, key, &h.NumEnr, &st);
    if (st) key[0] = 0;
    nQF_Plie(key, pstQF_Courant()->szCleCourante, 10);
    h.Trouve = st == 0;
    FixeEnDehors(st);
    if (st <= 2 && h.NumEnr > 0) {
      st = 0;
      g.m.WSIPGET(g.wInstance, &h.Sup, &h.Actif, g.nNumMoteur, &st, h.NumEnr, 0);
      if (!st) {
        vQF_Echange(2);
        vQF_LitMemos();
      }
    }
    h.Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
  });
}

void Convertit(int index, std::uint8_t* out, const WR_Valeur* v) {
  const QF_Moteur& m = G().m;
  switch (index) {
    case 32: m.WSIPCONVE(out, v); break;
    case 33: m.WSIPCONVU(out, v); break;
    case 34: case 35: m.WSIPCONVV(out, v); break;
    case 36: m.WSIPCONVG(out, v); break;
    case 37: m.WSIPCONVR(out, v); break;
    case 38: m.WSIPCONVD(out, v); break;
    case 39: m.WSIPCONVP(out, v); break;
    default: m.WSIPCONVM(out, v); break;
  }
}

}  // namespace

// The value to search a key with: a numeric value on a simple numeric key
// becomes that key's image; any other value is searched as it is (a text of
// an OEM file in the OEM set).
bool bQF_ValeurCle(const QF_Valeur& v, const std::uint8_t** out, std::uint8_t* image) {
  *out = v.ab;
  QF_Fichier* f = pstQF_Courant();
  if (!f || !f->ppCles) return true;
  int keys = f->szCreation[0] >= '0' ? f->szCreation[0] - '0' : 0;
  int k = G().wNumCle - 1;
  if (k < 0 || k >= keys) return true;
  QF_Rubrique** p = f->ppCles;
  for (int i = 0; i < k; ++i) {
    while (*p) ++p;
    ++p;
  }
  if (!p[0] || p[1]) return true;  // a composite key: the value as it is
  const QF_Rubrique* r = p[0];
  bool numItem = r->bTypeValeur >= 2 && r->bTypeValeur <= 10;
  bool numValue = v.bType >= 2 && v.bType <= 10;
  if (!numValue && bQF_EstTexte(r->wTypeAnalyse) && f->bOem) {
    // The key holds the text in the OEM set.
    std::size_t n = strnlen(reinterpret_cast<const char*>(v.ab), std::min<std::size_t>(v.wTaille, QF_TAILLE_RECHERCHE - 1));
    win::AnsiToOemBuff(reinterpret_cast<const char*>(v.ab), reinterpret_cast<char*>(image), static_cast<win::UINT>(n));
    image[n] = 0;
    *out = image;
    return true;
  }
  if (numItem && numValue) {
    WR_Valeur x{};
    WR_Type t{v.bType, 0, 0, {}};
    std::memcpy(&x, v.ab, std::min<std::size_t>(v.wTaille, sizeof x));
    try {
      bWrTransformeType(&x, &t, r->bTypeValeur);
    } catch (...) {
      return false;
    }
    vQF_ImageCle(r, reinterpret_cast<const std::uint8_t*>(&x), image);
    *out = image;
    return true;
  }
  return true;
}

void vQF_LitMemos() {
  QF_Glue& g = G();
  QF_Fichier* f = pstQF_Courant();
  if (!f || !f->bMemo) return;
  std::uint16_t last = 0;
  for (int i = 0; i < f->wNbRubriques; ++i) {
    QF_Rubrique& r = f->pRubriques[i];
    if (r.bTypeValeur != TYP_DYN) continue;
    if (r.hChaine) vWrLibereChaine(r.hChaine);
    r.hChaine = 0;
    std::int32_t ref = 0;
    std::memcpy(&ref, static_cast<std::uint8_t*>(f->pEnreg) + r.wPosition - 1, 4);
    if (!ref || g.bMemoNon) continue;
    std::uint16_t size = 0, st = 0;
    g.m.WSIPMMOSIZ(g.wInstance, g.nNumMoteur, &size, ref, &st);
    if (st) {
      last = st;
      continue;
    }
    if (!size) continue;
    std::string text(size, '\0');
    g.m.WSIPMMOLIT(g.wInstance, g.nNumMoteur, ref, text.data(), &st);
    if (st) {
      last = st;
      continue;
    }
    r.hChaine = hWrNouvelleChaine(text.data(), size, 0);
    if (r.hChaine) vWrAdopteChaine(r.hChaine);
    else last = 7;
  }
  f->lEnregMemo = H().NumEnr;
  if (last) {
    H().Erreur = static_cast<std::int16_t>(last);
    vQF_TraiteEtat(last);
  }
}

void vQF_PasseCle(const char* file, const char* key, std::int32_t count, bool backward) {
  Parcourt(Parcours{0, static_cast<std::uint16_t>(backward ? 19 : 18), 0, 0}, file, key, count);
}

void vQF_Lecture(int index, QF_Args& a) {
  for (const Parcours& p : kParcours)
    if (p.index == index) return Parcourt(p, a.t[0], a.t[1]);
  switch (index) {
    case 10: return LitEnregistrement(a.t[0], a.numero, 0);
    case 40: return LitEnregistrement(a.t[0], a.numero, 1);
    case 78: return LitEnregistrement(a.t[0], a.numero, -1);
    case 17: return Recherche(a.t[0], a.t[1], 0, 1);
    case 18: return Recherche(a.t[0], a.t[1], 0, 0);
    case 45: case 46: return Recherche(a.t[0], a.t[1], 2, 1);
    case 82: return Recherche(a.t[0], a.t[1], -1, 1);
    case 31: return ValCle(a.t[0], reinterpret_cast<char*>(a.sortie));
    case 95: return SauvePosition(a.t[0]);
    case 96: return RetourPosition(a.t[0], a.typeValeur == 1, a.entier);
    default:
      if ((index >= 32 && index <= 39) || index == 100) return Convertit(index, a.sortie, a.valeur);
  }
}

}  // namespace kv
