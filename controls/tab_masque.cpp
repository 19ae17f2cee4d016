// Cell values through their column's mask: dates and times keep their
// digits in the mask's positions, numbers are formatted by the numeric
// mask; text masks and character filters store what is shown.
#include "controls/tab_masque.h"

#include <cstdio>
#include <cstring>

#include "controls/masque/msq.h"
#include "controls/tab_ligne.h"
#include "controls/chp_objet.h"
#include "vazovar/gdi_libelle.h"
#include "win/memory.h"

namespace kv {
namespace {

// Carries cell text between its stored and its shown form, with the column's mask deciding the
// conversion. Date, time and numeric masks convert in both directions; all other text is copied as
// it stands. The cell editor uses the same conversions, except that caption codes are stripped for
// editing and put back around the typed text when two marks bound it. Results go to the caller's
// buffer, cut at TAB_CELLULE_MAX characters, and that buffer must not overlap the input.
const char* TexteMasque(const CHP_DescSaisie* d) { return static_cast<const char*>(win::PtrFromFar(d->lpMasque)); }

bool Converti(const CHP_DescSaisie* d) {
  return d->cGenreMasque == MSQ_DATE || d->cGenreMasque == MSQ_HEURE || d->cGenreMasque == MSQ_NUMERIQUE;
}

void Copie(const char* text, char* out) { std::snprintf(out, TAB_CELLULE_MAX + 1, "%s", text); }

}  // namespace

const CHP_DescSaisie* pstTAB_MasqueColonne(const FEN_Objet* column) {
  if (!column || column->nType != O_SAISIE) return nullptr;
  const auto* d = pCHP_Description<CHP_DescSaisie>(column);
  const char* mask = d ? TexteMasque(d) : nullptr;
  // An empty mask text counts as no mask, so callers have a single null to test.
  return mask && mask[0] ? d : nullptr;
}

void vTAB_TexteCellule(const FEN_Objet* column, const char* value, char* out) {
  const CHP_DescSaisie* d = pstTAB_MasqueColonne(column);
  if (!d || !Converti(d)) return Copie(value, out);
  char shown[MSQ_TAILLE] = {};
  bool zeroBlank = d->wOptionsMasque & CHP_MASQUE_VIDE_ZERO;
  if (d->cGenreMasque == MSQ_NUMERIQUE) {
    vMSQ_FormateReel(TexteMasque(d), value, shown, false, zeroBlank);
  } else if (zeroBlank && !std::strpbrk(value, "0123456789")) {
    // With the blank-zero option, a date or time without a single digit shows as an empty cell and
    // skips the mask.
    shown[0] = 0;
  } else {
    vMSQ_TexteDateHeure(value, TexteMasque(d), shown);
  }
  Copie(shown, out);
}

void vTAB_ValeurCellule(const FEN_Objet* column, const char* text, char* out) {
  const CHP_DescSaisie* d = pstTAB_MasqueColonne(column);
  if (!d || !Converti(d)) return Copie(text, out);
  char value[MSQ_TAILLE] = {};
  if (d->cGenreMasque == MSQ_NUMERIQUE) vMSQ_ValeurNumerique(text, value);
  else if (d->cGenreMasque == MSQ_DATE) vMSQ_ValeurDate(text, TexteMasque(d), d->nMasque, stMSQ_Aujourdhui(), value);
  else vMSQ_ValeurHeure(text, TexteMasque(d), d->nMasque, value);
  Copie(value, out);
}

namespace {

constexpr char MARQUE[] = "\x1bV";  // bounds of the part of a caption kept when stripped

}  // namespace

void vTAB_TexteEditeur(const FEN_Objet* column, const char* value, char* out) {
  if (!bGDI_LibelleRiche(value, 0)) return vTAB_TexteCellule(column, value, out);
  char plain[GDI_LIB_TAILLE_MAX + 1];
  std::snprintf(plain, sizeof plain, "%s", value);
  GDI_ContexteLibelle context{};
  context.lFond = GDI_COUL_TRANSPARENT;
  if (nGDI_DessineLibelle(nullptr, &context, plain, GDI_LIB_EPURE) < 0) std::snprintf(plain, sizeof plain, "%s", value);
  Copie(plain, out);
}

void vTAB_ValeurEditeur(const FEN_Objet* column, const char* value, const char* typed, char* out) {
  const char* open = std::strstr(value, MARQUE);
  // The search resumes after the two bytes of the opening mark, or it would find that same mark
  // again.
  const char* close = open ? std::strstr(open + 2, MARQUE) : nullptr;
  if (!close) return vTAB_ValeurCellule(column, typed, out);
  // The typed text skips the mask here. With M for the mark, value "aMoldMb" and typed "new" give
  // "aMnewMb".
  std::snprintf(out, TAB_CELLULE_MAX + 1, "%.*s%s%s", static_cast<int>(open + 2 - value), value, typed, close);
}

}  // namespace kv
