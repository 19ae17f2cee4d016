// Referential integrity: before a record is added, written, modified,
// crossed out or deleted, the rules of the file are checked by searching
// the linked files through the statements' own entry. The check leaves the
// program's record buffers, the current file and h.NumEnr as it found them.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/qf_glue.h"
#include "win/memory.h"

namespace kv {
namespace {

// A rule as the analysis holds it (34 bytes): flags at 0, this file's item
// at 1, its element at 12, the linked file at 14, its key item at 23.
struct Regle {
  std::uint8_t flags;
  char item[11], fichier[9], lie[11];
  std::uint16_t element;
};

Regle Lit(const qf::QF_Lien* l) {
  Regle r{};
  r.flags = l->abEntree[0];
  std::memcpy(r.item, l->abEntree + 1, 10);
  std::memcpy(&r.element, l->abEntree + 12, 2);
  std::memcpy(r.fichier, l->abEntree + 14, 8);
  std::memcpy(r.lie, l->abEntree + 23, 10);
  for (char* t : {r.item, r.fichier, r.lie})
    for (char* p = t; *p; ++p)
      if (*p == ' ') *p = 0;
  if (!r.element) r.element = 1;
  return r;
}

const QF_Rubrique* Rubrique(const QF_Fichier* f, const char* name) {
  for (int i = 0; i < f->wNbRubriques; ++i)
    if (f->pRubriques[i].wCle != 3 && f->pRubriques[i].wCle != 4 && bQF_MemeNom(f->pRubriques[i].szNom, name, 10))
      return &f->pRubriques[i];
  return nullptr;
}

// A searched value: its type and bytes.
struct Valeur {
  std::uint8_t type;
  std::string bytes;
};

// The value of a rule's item in the record buffer (texts blank-padded to
// their length, so that the search is exact).
bool ValeurDe(const QF_Fichier* f, const Regle& r, Valeur* out) {
  const QF_Rubrique* row = Rubrique(f, r.item);
  if (!row || r.element > row->wNbElements) return false;
  const auto* p = static_cast<const char*>(f->pEnreg) + row->wPosition - 1 + row->wTaille * (r.element - 1);
  if (bQF_EstTexte(row->wTypeAnalyse)) {
    std::string t(p, strnlen(p, row->wLongueurTexte));
    t.resize(row->wLongueurTexte, ' ');
    *out = {TYP_CHZ, t + std::string(1, '\0')};
  } else {
    *out = {row->bTypeValeur, std::string(p, row->wTaille)};
  }
  return true;
}

// HRecherche of the value in the linked file through the entry: 0 found, 6
// not found, 7 a lock or an error.
int Cherche(const Regle& r, const Valeur& v) {
  std::uint16_t status = 0;
  G().bRechIntegrite = 1;
  std::int16_t kind = nQF_AppelInterne(
      18, {ArgTexte(r.fichier), ArgTexte(r.lie), {v.type, v.bytes.data(), static_cast<std::uint16_t>(v.bytes.size())}},
      &status);
  G().bRechIntegrite = 0;
  if (kind || status || H().Bloque) {
    G().abTeste[CTRL_BLOCAGE] = 1;
    return 7;
  }
  return H().Trouve ? 0 : 6;
}

void Texte(const QF_Fichier* f, const Regle& r, int kind) {
  QF_VariablesH& h = H();
  char l1[200], l2[200], l3[300];
  std::snprintf(l1, sizeof l1, pszQF_Message(4290), f->szNom, r.fichier);
  std::snprintf(l2, sizeof l2, pszQF_Message(4291), r.item, r.lie);
  std::snprintf(l3, sizeof l3, pszQF_Message(static_cast<std::uint16_t>(4291 + kind)), r.fichier);
  std::string t = std::string(l1) + "\n" + l2 + "\n" + l3;
  std::snprintf(h.Commentaire, sizeof h.Commentaire, "%.504s", t.c_str());
  std::snprintf(h.NomFichier, sizeof h.NomFichier, "%s", r.fichier);
}

// The statement's state that the searches change, put back after them.
struct Etat {
  QF_Fichier* courant;
  std::uint16_t numFichier, glueFichier, cle;
  std::int16_t moteur;
  std::int32_t numEnr;
  char fichierOp[9], cleOp[11];
  Etat() {
    QF_Glue& g = G();
    courant = Ctx()->pCourant;
    numFichier = Ctx()->wNumFichier;
    glueFichier = g.wNumFichier;
    cle = g.wNumCle;
    moteur = g.nNumMoteur;
    numEnr = g.h.NumEnr;
    std::memcpy(fichierOp, g.szFichierOp, sizeof fichierOp);
    std::memcpy(cleOp, g.szCleOp, sizeof cleOp);
  }
  ~Etat() {
    QF_Glue& g = G();
    if (!Ctx()) return;
    Ctx()->pCourant = courant;
    Ctx()->wNumFichier = numFichier;
    g.wNumFichier = glueFichier;
    g.wNumCle = cle;
    g.nNumMoteur = moteur;
    g.h.NumEnr = numEnr;
    std::memcpy(g.szFichierOp, fichierOp, sizeof fichierOp);
    std::memcpy(g.szCleOp, cleOp, sizeof cleOp);
  }
};

// A text field of a link descriptor, without its blanks.
std::string Partie(const char* d, std::size_t at, std::size_t n) {
  std::string t(d + at, strnlen(d + at, n));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The value a reference designates (its element), as a searched value.
bool ValeurDeRef(const WR_RefVariable& ref, int element, Valeur* out) {
  std::uint16_t size = ref.wLongueur ? ref.wLongueur : 0;
  if (ref.bType == TYP_CHZ || ref.bType == TYP_CHF || ref.bType == TYP_CHL) {
    if (!size) return false;
    const auto* p = static_cast<const char*>(win::PtrFromFar(ref.pAdresse + static_cast<win::FARPTR>(size) * (element - 1), size));
    if (!p) return false;
    std::string t;
    if (ref.bType == TYP_CHL) t.assign(p + 1, std::min<std::size_t>(static_cast<std::uint8_t>(p[0]), size - 1u));
    else t.assign(p, strnlen(p, size));
    *out = {TYP_CHZ, t + '\0'};
    return true;
  }
  static const std::uint8_t kTaille[11] = {0, 1, 1, 2, 2, 4, 4, 4, 6, 8, 10};
  if (ref.bType < 1 || ref.bType > 10) return false;
  std::uint16_t n = kTaille[ref.bType];
  const auto* p = static_cast<const char*>(win::PtrFromFar(ref.pAdresse + static_cast<win::FARPTR>(n) * (element - 1), n));
  if (!p) return false;
  *out = {ref.bType, std::string(p, n)};
  return true;
}

// One link: searches the descriptor's file by its key with the value of
// `ref`, then resolves the descriptor's next item: 0, or 6 not found, 7 a
// lock or an error, or nQF_ResoutRubrique's answer.
std::int16_t Lien(const char* d, WR_RefVariable* ref, int element, bool search, bool read) {
  std::string file = Partie(d, 0, 8), key = Partie(d, 8, 10), prefix = Partie(d, 18, 2), next = Partie(d, 20, 10);
  if (search) {
    Valeur v;
    if (!ValeurDeRef(*ref, element ? element : 1, &v)) return 7;
    std::uint16_t status = 0;
    std::int16_t kind = nQF_AppelInterne(
        static_cast<std::uint8_t>(read || !prefix.empty() ? 17 : 18),
        {ArgTexte(file.c_str()), ArgTexte(key.c_str()), {v.type, v.bytes.data(), static_cast<std::uint16_t>(v.bytes.size())}},
        &status);
    if (kind || status || H().Bloque) return 7;
    if (!H().Trouve) return 6;
  }
  if (prefix.empty()) return 0;
  return nQF_ResoutRubrique(prefix.c_str(), next.c_str(), ref);
}

}  // namespace

std::int16_t nQF_ResoutLiaison(const char* file, const char* item, WR_RefVariable* out, const char* first,
                               const char* second, int element1, int element2, bool search) {
  std::int16_t r = nQF_ResoutRubrique(file, item, out);
  if (r || !first) return r;
  Etat garde;
  r = Lien(first, out, element1, search, false);
  if (r || !second || Partie(first, 18, 2).empty()) return r;
  return Lien(second, out, element2, true, true);
}

std::int16_t nQF_ControleIntegrite(int index, const char* file) {
  QF_VariablesH& h = H();
  h.Commentaire[0] = 0;
  if (!bQF_Fichier(file)) return 0;
  QF_Fichier* f = Ctx()->pCourant;
  if (!f->pLiens) return 0;
  bool ecrit = index == 1 || index == 4 || index == 22, efface = index == 25 || index == 30;
  int kind = 0;
  const qf::QF_Lien* fautive = nullptr;
  {
    Etat garde;
    for (const qf::QF_Lien* l = f->pLiens; l && !kind; l = l->pSuivant) {
      Regle r = Lit(l);
      Valeur v;
      if (!r.fichier[0] || !r.lie[0] || !ValeurDe(f, r, &v)) continue;
      int found = -1;
      if (ecrit && (r.flags & 0x02)) {
        found = Cherche(r, v);
        if (found) kind = found == 7 ? 4 : 1;
      } else if (index == 22 && (r.flags & 0x01) && l->wPositionCle && f->pTamponCles &&
                 l->wPositionCle + l->wTailleCle <= f->wLongueurCles) {
        // A changed key must not leave linked records behind: they are
        // searched with the key as it was read.
        const QF_Rubrique* row = Rubrique(f, r.item);
        std::uint8_t now[QF_TAILLE_RECHERCHE + 16] = {};
        if (!row || l->wTailleCle > QF_TAILLE_RECHERCHE) continue;
        vQF_ImageCle(row, reinterpret_cast<const std::uint8_t*>(v.bytes.data()), now);
        const std::uint8_t* old = f->pTamponCles + l->wPositionCle;
        if (std::memcmp(now, old, l->wTailleCle) == 0) continue;
        Valeur ancienne = bQF_EstTexte(row->wTypeAnalyse)
                              ? Valeur{TYP_CHZ, std::string(reinterpret_cast<const char*>(old), l->wTailleCle) + '\0'}
                              : Valeur{TYP_CHF, std::string(reinterpret_cast<const char*>(old), l->wTailleCle)};
        found = Cherche(r, ancienne);
        if (found != 6) kind = found == 7 ? 4 : 2;
      } else if (efface && (r.flags & 0x01)) {
        found = Cherche(r, v);
        // A linked file that does not exist holds no linked record: the
        // check ends there.
        if (found == 7 && h.Erreur == 3) {
          h.Commentaire[0] = 0;
          break;
        }
        if (found != 6) kind = found == 7 ? 4 : 3;
      }
      if (kind) fautive = l;
    }
  }
  if (!kind) return 0;
  h.Integrite = static_cast<std::int16_t>(kind == 4 ? 2 : 1);
  h.Erreur = static_cast<std::int16_t>(90 + h.Integrite);
  G().abTeste[CTRL_INTEGRITE] = 0;
  Texte(f, Lit(fautive), kind);
  return h.Integrite;
}

}  // namespace kv
