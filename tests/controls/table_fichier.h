// A file table made without a window, for the tests and the benchmark of
// the browse machine: its description, columns linked to items of the
// file, a hidden list box whose items keep the rows' references into an
// element store (rows per page + the spare row), a vertical scroll bar and
// the browse record, all in one global block so that they have far
// addresses.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "controls/lst.h"
#include "controls/tab_desc.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "win/controls.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kvtab {

struct TableFichier {
  win::HGLOBAL bloc = 0;
  kv::TAB_Tableau* t = nullptr;
  kv::TAB_Parcours* p = nullptr;
  kv::FEN_Objet* objet = nullptr;  // the table object, its description t
  kv::LST_StockElements* store = nullptr;
  win::HWND list = 0, bar = 0;

  // `items` are the columns' items of `file`, in creation order.
  bool Fait(const char* file, const char* key, std::int16_t rows, const std::vector<const char*>& items) {
    std::size_t n = items.size();
    std::size_t size = sizeof(kv::TAB_Tableau) + (n + 1) * sizeof(kv::TAB_Colonne) + (n + 1) * sizeof(kv::FEN_Objet) +
                       sizeof(kv::LST_StockElements) + sizeof(kv::TAB_Parcours);
    bloc = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, static_cast<win::DWORD>(size));
    auto* at = static_cast<std::uint8_t*>(win::GlobalLock(bloc));
    if (!at) return false;
    t = reinterpret_cast<kv::TAB_Tableau*>(at);
    at += sizeof(kv::TAB_Tableau);
    auto* cols = reinterpret_cast<kv::TAB_Colonne*>(at);
    at += (n + 1) * sizeof(kv::TAB_Colonne);
    auto* objs = reinterpret_cast<kv::FEN_Objet*>(at);
    at += (n + 1) * sizeof(kv::FEN_Objet);
    objet = &objs[n];
    objet->nType = kv::O_TABLEAU;
    objet->pDesc.fp = win::FarFromPtr(t);
    store = reinterpret_cast<kv::LST_StockElements*>(at);
    p = reinterpret_cast<kv::TAB_Parcours*>(at + sizeof(kv::LST_StockElements));
    // Bound item names as window loading leaves them: "FILE.ITEM", or the
    // item alone ("#..." computed; "" bound to nothing) without a file.
    std::snprintf(objet->stEntete.szLie, sizeof objet->stEntete.szLie, "%s%s%s", file, file[0] ? "." : "",
                  file[0] ? key : "");
    t->lpParcours = win::FarFromPtr(p);
    t->nLignesPage = rows;
    t->nColonnes = static_cast<std::int16_t>(n);
    t->lpColonnes = win::FarFromPtr(cols);
    for (std::size_t k = 0; k < n; ++k) {
      objs[k].nType = kv::O_SAISIE;
      objs[k].bDansTableau = 1;
      bool alone = !file[0] || items[k][0] == '#';
      std::snprintf(objs[k].stEntete.szLie, sizeof objs[k].stEntete.szLie, "%s%s%s", alone ? "" : file,
                    alone ? "" : ".", items[k]);
      std::snprintf(objs[k].stEntete.szNom, sizeof objs[k].stEntete.szNom, "COL%u", static_cast<unsigned>(k % 100 + 1));
      cols[k].pObjet = &objs[k];
    }
    // As the table maker leaves it: a memory table's store, an empty list.
    std::snprintf(objet->stEntete.szNom, sizeof objet->stEntete.szNom, "TABLE");
    if (!kv::bLST_InitStock(store, kv::LST_ANNEAU, 2)) return false;
    t->lpDescListe = win::FarFromPtr(store);
    list = win::CreateWindow("LISTBOX", "", win::WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    t->hListe = list;
    bar = win::CreateWindow("SCROLLBAR", "", win::WS_POPUP | win::SBS_VERT, 0, 0, 16, 100, 0, 0, 0, nullptr);
    t->hVertical = bar;
    return kv::nTAB_PrepareFichier(objet) == 1;
  }

  // Before the object spaces end.
  void Libere() {
    if (list) win::DestroyWindow(list);
    if (bar) win::DestroyWindow(bar);
    if (store) kv::vLST_LibereStock(store);
    if (bloc) win::GlobalFree(bloc);
    list = bar = 0;
    store = nullptr;
    bloc = 0;
  }
  ~TableFichier() { Libere(); }

  // The text of a row.
  std::string Ligne(std::int16_t row) const {
    const char* s = kv::pszTAB_TexteLigne(p, row);
    return s ? s : "";
  }
  // The row's text replaced (what typing into its cells leaves).
  void Tape(std::int16_t row, const char* text) { kv::lLST_RemplaceTexte(store, kv::lTAB_RefLigne(list, row), text); }
};

}  // namespace kvtab
