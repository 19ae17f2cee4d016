// Window opening's part of tables: the links of a table and of its columns
// from their bound item names, and what makes a table browse a file (its
// row store, the page's rows, the browse record, the file source that the
// table's scrolling and field operations reach).
#include <cstdio>
#include <cstring>

#include "controls/chp_lien.h"
#include "controls/chp_objet.h"
#include "controls/lst.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "win/controls.h"
#include "win/message.h"

namespace kv {
namespace {

std::int16_t Defile(FEN_Objet* table, std::uint16_t code, std::int16_t position) {
  TAB_Parcours* p = pstTAB_Parcours(table);
  return p ? nTAB_DefilementFichier(p, code, position) : std::int16_t{0};
}

const TAB_SourceFichier kSource{Defile, nTAB_ManipFichier};

// Rows per page + 1 empty rows (the spare one last) in the hidden list,
// each an element of the store.
bool AjouteLignes(TAB_Tableau* t, LST_StockElements* store) {
  for (std::int16_t r = 0; r <= t->nLignesPage; ++r) {
    LST_RefElement ref = lLST_AjouteElement(store, "");
    if (!ref) return false;
    auto i = win::SendMessage(t->hListe, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(""));
    if (i < 0 || win::SendMessage(t->hListe, win::LB_SETITEMDATA, static_cast<win::WPARAM>(i),
                                  static_cast<win::LPARAM>(ref)) < 0)
      return false;
  }
  return true;
}

}  // namespace

std::int16_t nTAB_PrepareFichier(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  LST_StockElements* store = t ? pstTAB_Stock(t) : nullptr;
  if (!store || !t->hListe) return 0;
  vCHP_LienDeNom(o);
  bool file = o->stLien.szFichier[0] && o->stLien.szFichier[0] != '#';
  for (std::int16_t i = 0; i < t->nColonnes; ++i) {
    TAB_Colonne* c = pTAB_Colonne(t, i);
    FEN_Objet* column = c->pObjet.get();
    if (!column) continue;
    vCHP_LienDeNom(column);
    if (column->stLien.szFichier[0] == '#') {
      c->cLien = 1;
      column->stLien.szRubrique[0] = 0;
    } else if (column->stLien.szFichier[0]) {
      c->cLien = 3;
      column->stLien.nRang = column->nRangHomonyme;
      file = true;
    } else {
      c->cLien = 2;
    }
  }
  // A memory table keeps the store its maker made (2-byte attributes).
  if (!file) return 1;
  vLST_LibereStock(store);
  if (!bLST_InitStock(store, LST_REMPLISSAGE_ATTRIBUTS, TAB_ATTRIBUTS_FICHIER)) return 0;
  if (!AjouteLignes(t, store)) return 0;
  t->wFlags |= TAB_FICHIER;
  // A file name of 8 characters and a key item of 10.
  std::snprintf(t->szFichier, sizeof t->szFichier, "%.*s", static_cast<int>(sizeof t->szFichier - 1),
                o->stLien.szFichier);
  std::snprintf(t->szCle, sizeof t->szCle, "%.*s", static_cast<int>(sizeof t->szCle - 1), o->stLien.szRubrique);
  auto* p = static_cast<TAB_Parcours*>(win::PtrFromFar(t->lpParcours, sizeof(TAB_Parcours)));
  vTAB_InitParcours(p, o, t, store, pszCHP_Nom(o));
  vTAB_FixeSourceFichier(&kSource);
  return p->dwReserve ? 1 : 0;
}

}  // namespace kv
