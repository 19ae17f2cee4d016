// Field operations of memory tables and of their columns: rows added,
// inserted, modified and deleted, cells read and assigned, the current row,
// the first row shown and the counts. File tables go to the browse machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/chp_clavier.h"
#include "controls/chp_desc.h"
#include "controls/chp_liste.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/lst_couleur.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "controls/tab_masque.h"
#include "core/cmd.h"
#include "core/mem.h"
#include "core/pump.h"
#include "vazovar/fen.h"
#include "win/clipboard.h"
#include "win/controls.h"
#include "win/message.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kv {
namespace {

// Set in an operation's wOptions, it keeps Ajoute from giving its 1 or 0 result.
constexpr std::uint16_t OPT_SANS_RESULTAT = 0x08;
// Bounds each strnlen on a row value here, and keeps the length within the 16 bits Texte passes to
// nCHP_ResultatTexte.
constexpr std::uint16_t TEXTE_MAX = 32767;
enum : std::int16_t { OP_SELECTIONNE = 21, OP_COPIE = 70, OP_COLLE = 71, OP_INSERE_COLLE = 72 };

// Only one byte is asked of the far pointer, so the callers test the result for null and bound the
// length themselves with strnlen.
char* Valeur(const CHP_Operation* op) { return static_cast<char*>(win::PtrFromFar(op->lpValeur, 1)); }

// A read: into the buffer (3, 4), to the host, or as the built-in's text.
std::int16_t Texte(const CHP_Operation* op, const char* text, std::int16_t host) {
  if (op->nCode == CHP_TEXTE || op->nCode == CHP_BRUT) {
    std::size_t n = strnlen(text, TEXTE_MAX);
    // One byte more than the text is asked for, to hold the closing zero. With no usable buffer
    // nothing is copied and the operation still ends with 3.
    if (char* out = static_cast<char*>(win::PtrFromFar(op->lpValeur, static_cast<win::DWORD>(n + 1)))) {
      std::memcpy(out, text, n);
      out[n] = 0;
    }
    return 3;
  }
  if (host) vINS_ResultatTexteLong(text, 0);
  else nCHP_ResultatTexte(text, static_cast<std::uint16_t>(strnlen(text, TEXTE_MAX)));
  return 3;
}

// The host takes every result as text, so a number goes to it in decimal; 16 bytes hold the
// longest, "-2147483648", and its zero.
std::int16_t Entier(std::int32_t v, std::int16_t host) {
  if (host) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
    vINS_ResultatTexteLong(text, 0);
  } else {
    nCHP_ResultatLong(v);
  }
  return 3;
}

// A negative index stands for the row of operations. The row returned is not checked against the
// row count: callers do that before using it.
std::int16_t Ligne(const TAB_Tableau* t, std::int16_t index) { return index < 0 ? t->nLigneOperation : index; }

// The value of an add or insert, its cells' trailing blanks removed in
// the no-trailing-blank mode.
std::string Rangee(const char* v) {
  // A null value gives an empty row. The blanks are removed in place, which moves the closing zero
  // but not the string's size, hence the resize: "a  ", TAB, "b " becomes "a", TAB, "b".
  std::string text(v ? v : "", v ? strnlen(v, TEXTE_MAX) : 0);
  if (nCHP_SansEspace()) vTAB_SansEspaceFin(text.data()), text.resize(std::strlen(text.c_str()));
  return text;
}

// The rows' references in row order.
std::vector<LST_RefElement> References(const TAB_Tableau* t) {
  // One entry per row, so that entry i is the row i that nTAB_PositionTriee searches; a negative
  // count gives an empty list.
  std::vector<LST_RefElement> rows(static_cast<std::size_t>(std::max<std::int16_t>(t->nLignes, 0)));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = lTAB_RefLigneTable(t, static_cast<std::int16_t>(i));
  return rows;
}

// A table that now holds one row makes it current.
void PremiereLigne(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  // Ajoute calls this after counting its row, so the test holds just for the first row of an empty
  // table.
  if (t->nLignes != 1) return;
  t->nLigneOperation = 0;
  vTAB_ChoisitCellule(o, 0, t->nColonneCourante, false);
}

// A new row at `index` (the end when beyond the rows); the result 1, or 0
// and the refused bit when the store refused it.
std::int16_t Ajoute(FEN_Objet* o, CHP_Operation* op, std::int16_t host, std::int16_t index, const char* value) {
  TAB_Tableau* t = pstTAB_Description(o);
  std::string text = Rangee(value);
  // Colour codes before the text are the row's colours.
  const char* plain = pszLST_ApresCouleurs(text.c_str());
  LST_StockElements* store = pstTAB_Stock(t);
  // Tested twice: a row meant for the end stays there even in a sorted table, while an inserted
  // one takes the place its sort keys give, which may itself turn out to be the end.
  bool append = index < 0 || index >= t->nLignes;
  if (!append && t->stTri.nCles) index = static_cast<std::int16_t>(nTAB_PositionTriee(&t->stTri, store, References(t).data(), t->nLignes, plain, pszTAB_TexteTriCombo, o));
  append = index < 0 || index >= t->nLignes;
  // The element keeps the text without its colour codes; the full text is then passed separately
  // to set the row's colours.
  LST_RefElement ref = store ? lLST_AjouteElement(store, plain) : 0;
  if (ref && plain != text.c_str()) nLST_FixeAttributLigne(store, ref, LST_LIGNE, text.c_str(), true);
  t = pstTAB_Description(o);
  // The list item has an empty string because the row's text lives in the store; the item's data
  // carries the reference to it. Position -1 adds at the end.
  win::LRESULT at = ref ? win::SendMessage(t->hListe, win::LB_INSERTSTRING, static_cast<win::WPARAM>(append ? -1 : index),
                                           reinterpret_cast<win::LPARAM>(""))
                        : win::LB_ERR;
  // Covers a store that gave no reference and a list box that refused the item. In the second case
  // the new element is deleted, since no item would refer to it, and the row count has not changed
  // yet.
  if (at < 0) {
    if (ref) bLST_SupprimeElement(store, ref);
    op->wControle |= CHP_REFUSE;
    if (!(op->wOptions & OPT_SANS_RESULTAT) && !host) nCHP_ResultatEntier(0);
    return 3;
  }
  win::SendMessage(t->hListe, win::LB_SETITEMDATA, static_cast<win::WPARAM>(at), static_cast<win::LPARAM>(ref));
  std::int16_t row = static_cast<std::int16_t>(at);
  // Keeps the same row current when one is inserted at or above it: with row 3 current, an insert
  // at 2 makes it row 4. With no current row (-1) the test fails and nothing moves.
  if (!append && t->nLigneCourante >= row) ++t->nLigneCourante;
  ++t->nLignes;
  t->wModifie |= 0x05;
  vTAB_PlageVerticale(o);
  if (!(op->wOptions & OPT_SANS_RESULTAT) && !host) nCHP_ResultatEntier(1);
  PremiereLigne(o);
  t = pstTAB_Description(o);
  // An added row changes only its own line; an inserted one pushes down the rows below it, so the
  // whole table is redrawn and the editor placed again.
  if (append) vTAB_RedessineLigne(o, row);
  else vTAB_InvalideTableau(o);
  if (!append) vTAB_PlaceEditeur(o);
  return 3;
}

// The table emptied: no current row, no rows, the bar reset and disabled.
void Vide(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  // The elements are deleted while the list items still hold their references; once
  // LB_RESETCONTENT has run, the references can no longer be found.
  if (LST_StockElements* store = pstTAB_Stock(t))
    for (std::int16_t i = 0; i < t->nLignes; ++i)
      if (LST_RefElement ref = lTAB_RefLigneTable(t, i)) bLST_SupprimeElement(store, ref);
  t = pstTAB_Description(o);
  if (t->hListe) win::SendMessage(t->hListe, win::LB_RESETCONTENT, 0, 0);
  t->wModifie = 0;
  t->nLigneCourante = -1;
  t->nLigneOperation = 0;
  t->nLignes = 0;
  t->nPremiereLigne = 0;
  // The editor and the bar are updated only after the counters are reset.
  vTAB_PlaceEditeur(o);
  vTAB_PlageVerticale(o);
  vTAB_InvalideTableau(o);
}

void Supprime(FEN_Objet* o, std::int16_t row) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (row < 0 || row >= t->nLignes) return;
  // Removing the only row goes through Vide, which leaves no current row instead of moving to a
  // neighbour.
  if (t->nLignes == 1) {
    Vide(o);
    return;
  }
  // Read before LB_DELETESTRING, which takes the item and its reference away.
  LST_RefElement ref = lTAB_RefLigneTable(t, row);
  // The current row follows its text when a row above goes. If it is deleted itself, the next row
  // takes its number, except at the end: of 5 rows, deleting current row 4 makes 3 current, while
  // deleting current row 1 leaves 1. These tests need the old row count, which is lowered further
  // down.
  if (t->nLigneCourante > row || (t->nLigneCourante == row && row == t->nLignes - 1)) --t->nLigneCourante;
  if (t->nPremiereLigne > row || (t->nPremiereLigne == row && row == t->nLignes - 1 && row > 0)) --t->nPremiereLigne;
  t->wModifie = static_cast<std::uint16_t>(t->wModifie & ~0x01);
  win::SendMessage(t->hListe, win::LB_DELETESTRING, static_cast<win::WPARAM>(row), 0);
  if (LST_StockElements* store = pstTAB_Stock(t); store && ref) bLST_SupprimeElement(store, ref);
  t = pstTAB_Description(o);
  --t->nLignes;
  // Later operations without an index then apply to the current row rather than to the number of
  // the deleted one.
  t->nLigneOperation = t->nLigneDemandee = t->nLigneCourante;
  vTAB_PlageVerticale(o);
  // The current row may now be another text under the same number, so the editor is loaded again
  // even when the number did not change.
  vTAB_ChargeEditeur(o);
  vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
}

// The state change of the table: its window, bars and editor follow.
std::int16_t Etat(FEN_Objet* o, CHP_Operation* op) {
  // The low byte of wOptions is the new state and the high byte the old one; when they are equal
  // nothing is touched.
  std::uint8_t bits = static_cast<std::uint8_t>(op->wOptions & 0xFF);
  std::uint8_t old = static_cast<std::uint8_t>(op->wOptions >> 8);
  if (bits == old) return 3;
  // Only the display bits are replaced, the object's other state bits stay. Without 0x01 or 0x04
  // in wControle the change stops here and the windows are left alone.
  if (op->wControle & 0x02)
    o->cEtat = static_cast<std::uint8_t>((bits & OBJ_AFFICHAGE) | (o->cEtat & ~OBJ_AFFICHAGE));
  if (!(op->wControle & (0x01 | 0x04))) return 3;
  TAB_Tableau* t = pstTAB_Description(o);
  // Bit 0x04 of wControle hides the table whatever the state bits say, and a hidden table's editor
  // and bars are disabled as well.
  bool hide = (bits & OBJ_INVISIBLE) || (op->wControle & 0x04);
  bool enable = !hide && !(bits & (OBJ_GRISE | OBJ_INACTIF));
  if (o->hObjet) win::ShowWindow(o->hObjet, hide ? win::SW_HIDE : win::SW_SHOWNA);
  for (win::HWND h : {t->hEditeur, t->hVertical}) {
    if (!h) continue;
    win::ShowWindow(h, hide ? win::SW_HIDE : win::SW_SHOWNA);
    win::EnableWindow(h, enable);
  }
  // The horizontal bar is shown again only for a table flagged TAB_DEBORDE.
  if (t->hHorizontal && (t->wFlags & TAB_DEBORDE)) {
    win::ShowWindow(t->hHorizontal, hide ? win::SW_HIDE : win::SW_SHOWNA);
    win::EnableWindow(t->hHorizontal, enable);
  }
  vTAB_PlageVerticale(o);
  vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
  return 3;
}

// The current row's text on the clipboard as CF_TEXT.
std::int16_t Copie(const TAB_Tableau* t) {
  // The row copied is the row of operations, which can differ from the current one; outside the
  // rows, the clipboard keeps its content.
  std::int16_t row = t->nLigneOperation;
  if (row < 0 || row >= t->nLignes) return 3;
  vTAB_CopieTexte(pszTAB_Ligne(t, row));
  return 3;
}

// The clipboard's text inserted at the row of operations.
std::int16_t InsereColle(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  std::string text;
  if (!bTAB_TextePressePapier(&text)) return 3;
  const TAB_Tableau* t = pstTAB_Description(o);
  return Ajoute(o, op, host, t->stTri.nCles ? std::int16_t{0} : t->nLigneOperation, text.c_str());
}

// The first index of an operation's index list, or its one index.
std::int16_t PremierIndice(const CHP_Operation* op) {
  // With the list option, lpValeur points to 16-bit indices and nIndice must be above 0 for one to
  // be read. An empty list gives -1, which Selectionne ignores.
  if (!(op->wOptions & CHP_OPT_INDICES)) return op->nIndice;
  std::int16_t first = -1;
  if (op->nIndice > 0)
    if (const auto* p = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 2))) std::memcpy(&first, p, 2);
  return first;
}

void Selectionne(FEN_Objet* o, std::int16_t row) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (row < 0 || row >= t->nLignes) return;
  t->nLigneOperation = row;
  vTAB_ChoisitCellule(o, row, t->nColonneCourante, false);
}

// Accented letters are left as they are, so they match only in the same case.
std::string Minuscules(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A search on a column runs down its table's rows from the start given:
// the cell against the value, letters A to Z folded; with the prefix
// option the cell need only begin with it. A date or time given in its
// shown form is compared in the stored one.
std::int16_t ChercheColonne(const FEN_Objet* o, const FEN_Objet* column, std::int16_t rows, const CHP_Operation* op,
                            std::int16_t host) {
  const TAB_Tableau* t = pstTAB_Description(o);
  const char* v = Valeur(op);
  std::string wanted(v ? v : "", v ? strnlen(v, TAB_CELLULE_MAX) : 0);
  std::uint16_t type = column->stEntete.wTypeEntree;
  // Runs before the letters are folded, so the conversion gets the value as it was given.
  if ((type == 10 || type == 11) && wanted.find_first_of("/:") != std::string::npos && pstTAB_MasqueColonne(column)) {
    char stored[TAB_CELLULE_MAX + 1] = {};
    vTAB_ValeurCellule(column, wanted.c_str(), stored);
    wanted = stored;
  }
  wanted = Minuscules(wanted);
  // An empty value with the prefix option matches the first row looked at; without it, the first
  // empty cell.
  const bool prefix = (op->wOptions & CHP_OPT_PREFIXE) != 0;
  // The start counts from 0 and the result from 1, so a result can be passed back as the next
  // start: a match in row 4 returns 5, and a search from 5 begins just after it.
  for (std::int16_t i = op->nDebut > 0 ? op->nDebut : std::int16_t{0}; i < rows; ++i) {
    char cell[TAB_CELLULE_MAX + 1] = {};
    pszTAB_TexteCellule(cell, pszTAB_Ligne(t, i), column->nElement);
    std::string c = Minuscules(cell);
    if (prefix ? c.compare(0, wanted.size(), wanted) == 0 : c == wanted) return Entier(i + 1, host);
  }
  return Entier(-1, host);
}

}  // namespace

std::int16_t nTAB_Manip(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  // File tables leave here, before any memory table code: their rows are only a page of the file,
  // so adding or deleting them through the list would not touch the records.
  if (bTAB_EstFichier(o)) {
    const TAB_SourceFichier* s = pstTAB_SourceFichier();
    return s && s->pfnManip ? s->pfnManip(o, op, host) : 3;
  }
  TAB_Tableau* t = pstTAB_Description(o);
  if (!t->lpColonnes) return 3;
  switch (op->nCode) {
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      std::int16_t row = Ligne(t, op->nIndice);
      // A row outside the table reads as an empty text, so the caller still gets a result.
      return Texte(op, row >= 0 && row < t->nLignes ? pszTAB_Ligne(t, row) : "", host);
    }
    case CHP_MODIFIE: {
      std::int16_t row = Ligne(t, op->nIndice);
      // Modifying a row that does not exist adds the value at the end: in an empty table, where
      // the row of operations is 0, this creates the first row.
      if (row < 0 || row >= t->nLignes) return Ajoute(o, op, host, -1, Valeur(op));
      // The editor's cell is taken back before the row is replaced, so that the new text is the
      // one that stays.
      vTAB_ValeurColonneCourante(o);
      t = pstTAB_Description(o);
      std::string text = Rangee(Valeur(op));
      const char* plain = pszLST_ApresCouleurs(text.c_str());
      if (LST_StockElements* store = pstTAB_Stock(t)) {
        LST_RefElement ref = lTAB_RefLigneTable(t, row);
        nTAB_ModifieLigne(&t->stTri, store, ref, plain);
        if (plain != text.c_str()) nLST_FixeAttributLigne(store, ref, LST_LIGNE, text.c_str(), true);
      }
      vCHP_MarqueModifie(o, 1);
      vTAB_RedessineLigne(o, row);
      // The editor still shows the cell of the old text.
      if (row == pstTAB_Description(o)->nLigneCourante) vTAB_ChargeEditeur(o);
      return 3;
    }
    case CHP_AJOUTE:
      return Ajoute(o, op, host, -1, Valeur(op));
    case CHP_INSERE: {
      std::int16_t row = op->nIndice < 0 ? t->nLigneOperation : op->nIndice;
      // In a sorted table the index given does not count: 0 merely marks an insert rather than an
      // add, and Ajoute then finds the row's place from the sort keys.
      if (t->stTri.nCles) row = 0;
      return Ajoute(o, op, host, row, Valeur(op));
    }
    case CHP_SUPPRIME:
      Supprime(o, Ligne(t, op->nIndice));
      return 3;
    case CHP_VIDE:
      Vide(o);
      return 3;
    case CHP_POSITION:
      // An index scrolls the table to that row; without one the first row shown is returned,
      // counted from 1, or -1 for an empty table.
      if (op->nIndice >= 0) {
        vTAB_DefileVers(o, op->nIndice);
        return 3;
      }
      return Entier(t->nLignes ? t->nPremiereLigne + 1 : -1, host);
    case CHP_ETAT: case CHP_LIBELLE:
      return nTAB_ManipCommuneTable(o, op, host);
    case CHP_SELECTION:
      // A read whatever the index: a memory table holds one selected row
      // (selecting is 21's).
      return Entier(t->nLigneCourante + 1, host);
    case OP_SELECTIONNE:
      Selectionne(o, PremierIndice(op));
      return 3;
    case CHP_CHERCHE:
      // Searches are made on a column, in ChercheColonne; on the table itself the answer is that
      // nothing was found.
      return Entier(-1, host);
    case CHP_COMPTE: {
      const char* v = Valeur(op);
      // The value chooses the count: "1" the rows per page, "2" the columns, and anything else, or
      // no value, the rows.
      std::int32_t what = v ? std::atol(v) : 0;
      return Entier(what == 1 ? t->nLignesPage : what == 2 ? t->nColonnes : t->nLignes, host);
    }
    case CHP_REAFFICHE:
      vTAB_PlageVerticale(o);
      vTAB_InvalideTableau(o);
      return 3;
    case OP_COPIE:
      return Copie(t);
    case OP_INSERE_COLLE:
      return InsereColle(o, op, host);
    case CHP_RAZ:
      // With the option the rows are deleted; without it they stay, and the selection and the view
      // go back to the first row.
      if (op->wOptions & CHP_OPT_RAZ) Vide(o);
      else if (t->nLignes) Selectionne(o, 0), vTAB_DefileVers(o, 0);
      return 3;
    default:
      return 3;
  }
}

void vTAB_CopieTexte(const char* text) {
  // The closing zero is counted in the size, as CF_TEXT data ends with it.
  bUTI_EcritPressePapier(win::CF_TEXT, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

bool bTAB_TextePressePapier(std::string* out) {
  std::uint32_t size = 0;
  char* data = static_cast<char*>(pUTI_LitPressePapier(win::CF_TEXT, &size));
  if (!data) return false;
  // Bounded by the block's size too, for data without a closing zero. The block belongs to this
  // function, which frees it after the copy; without clipboard text `out` is left unchanged.
  out->assign(data, strnlen(data, std::min<std::uint32_t>(size, TEXTE_MAX)));
  bMEM_Libere(data);
  return true;
}

void vTAB_Reinitialise(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (!t) return;
  // The current row and the columns' modified marks are cleared before the table is emptied or the
  // file read again, so neither starts with the old row's state.
  t->nLigneCourante = -1;
  for (std::int16_t i = 0; i < t->nColonnes; ++i)
    if (TAB_Colonne* c = pTAB_Colonne(t, i)) c->bModifie = 0;
  TAB_Parcours* p = pstTAB_Parcours(o);
  if (!p) {
    Vide(o);
    return;
  }
  // Without a count the bar is relative: its thumb rests in the middle.
  if (p->nModeCompte == 0 && t->hVertical) {
    win::SetScrollRange(t->hVertical, win::SB_CTL, 0, 100, 0);
    win::SetScrollPos(t->hVertical, win::SB_CTL, 50, 1);
  }
  // A file table keeps its records and shows its first page again, where a memory table has lost
  // its rows.
  nTAB_Requete(p, TAB_PREMIER);
}

std::int16_t nTAB_ManipCommuneTable(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  if (op->nCode == CHP_ETAT) return Etat(o, op);
  return nCHP_ManipCommune(o, op, host);
}

std::int16_t nTAB_ManipColonneSaisie(FEN_Objet* column, CHP_Operation* op, std::int16_t host) {
  FEN_Objet* o = pstTAB_TableDe(column);
  if (!o) return 3;
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t row = Ligne(t, op->nIndice);
  // A file table's rows are the page's filled rows.
  const TAB_Parcours* file = pstTAB_Parcours(o);
  std::int16_t rows = file ? std::int16_t{file->nRemplies} : std::int16_t{t->nLignes};  // packed: by value
  bool exists = row >= 0 && row < rows;
  std::int16_t number = column->nElement;
  // While a row's display code runs the editor may still hold another
  // row's cell: it is not taken back.
  bool takeBack = t->nLigneManip < 0 && row == t->nLigneCourante && number == t->nColonneCourante;
  switch (op->nCode) {
    case CHP_AFFECTE: case CHP_MODIFIE: {
      // Unlike a modification on the table itself, assigning a cell of a missing row adds nothing.
      if (!exists) return 3;
      if (takeBack) vTAB_ValeurColonneCourante(o);
      t = pstTAB_Description(o);
      const char* v = Valeur(op);
      std::string value(v ? v : "", v ? strnlen(v, TAB_CELLULE_MAX) : 0);
      if (nCHP_SansEspace()) value.resize(std::strlen(pszCHN_SupprimeBlancsFin(value.data())));
      if (LST_StockElements* store = pstTAB_Stock(t))
        nTAB_ModifieCellule(&t->stTri, store, lTAB_RefLigneTable(t, row), number, t->nColonnes, value.c_str());
      t = pstTAB_Description(o);
      // Option 0x40 leaves the editor as it is when its own cell is assigned.
      if (row == t->nLigneCourante && number == t->nColonneCourante && !(op->wOptions & 0x40)) vTAB_ChargeEditeur(o);
      vTAB_RedessineLigne(o, row);
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      // Text still in the editor is stored first, so the read returns what is being typed and not
      // the previous value.
      if (takeBack) vTAB_ValeurColonneCourante(o);
      t = pstTAB_Description(o);
      char cell[TAB_CELLULE_MAX + 1] = {};
      if (exists) pszTAB_TexteCellule(cell, pszTAB_Ligne(t, row), number);
      std::uint16_t type = column->stEntete.wTypeEntree;
      // Only CHP_LIT turns these entry types into a number, an empty or missing cell giving 0.
      // CHP_TEXTE returns the stored form and CHP_BRUT the form shown through the mask.
      if (op->nCode == CHP_LIT && (type == 9 || type == 20)) return Entier(std::atol(cell), host);
      if (op->nCode == CHP_BRUT) {
        char shown[TAB_CELLULE_MAX + 1];
        vTAB_TexteCellule(column, cell, shown);
        return Texte(op, shown, host);
      }
      return Texte(op, cell, host);
    }
    case CHP_REFORMATE: case CHP_VALIDE: {
      // The cell shown through its mask and taken back: a value typed or
      // assigned in another form takes the mask's.
      if (!exists || !pstTAB_MasqueColonne(column)) return 3;
      char cell[TAB_CELLULE_MAX + 1], shown[TAB_CELLULE_MAX + 1], value[TAB_CELLULE_MAX + 1];
      pszTAB_TexteCellule(cell, pszTAB_Ligne(t, row), number);
      vTAB_TexteCellule(column, cell, shown);
      // A number too wide for the mask keeps its value rather than "+++".
      if (!std::strcmp(shown, "+++")) return 3;
      vTAB_ValeurCellule(column, shown, value);
      if (nCHP_SansEspace()) pszCHN_SupprimeBlancsFin(value);
      if (LST_StockElements* store = pstTAB_Stock(t))
        nTAB_ModifieCellule(&t->stTri, store, lTAB_RefLigneTable(t, row), number, t->nColonnes, value);
      vTAB_RedessineLigne(o, row);
      return 3;
    }
    case CHP_POSITION:
      // With no current row, the column is chosen in row 0.
      vTAB_ChoisitCellule(o, t->nLigneCourante >= 0 ? t->nLigneCourante : std::int16_t{0}, number, false);
      return 3;
    case CHP_CHERCHE:
      // For a file table `rows` is the number of filled rows, so the search covers the page shown
      // and not the whole file.
      return ChercheColonne(o, column, rows, op, host);
    case CHP_ETAT: {
      std::uint8_t bits = static_cast<std::uint8_t>(op->wOptions & 0xFF);
      std::uint8_t old = static_cast<std::uint8_t>(op->wOptions >> 8);
      if (op->wControle & 0x02)
        column->cEtat = static_cast<std::uint8_t>((bits & OBJ_AFFICHAGE) | (column->cEtat & ~OBJ_AFFICHAGE));
      // A column shown or hidden keeps the current and first columns valid.
      if ((bits ^ old) & OBJ_INVISIBLE) {
        std::int16_t current = t->nColonneCourante;
        // Done while the column is still the current one, since the adjustment below may move to
        // another; the editor is loaded again only if it did.
        if (current == number) vTAB_ValeurColonneCourante(o);
        t = pstTAB_Description(o);
        nTAB_ColonneVisibleAjustee(t, pTAB_Colonne(t, number), !(bits & OBJ_INVISIBLE));
        t = pstTAB_Description(o);
        if (t->nColonneCourante != current) vTAB_ChargeEditeur(o);
      }
      vTAB_CalculePositions(t, nTAB_Separateur(o));
      vTAB_PlagesBarres(o);
      vTAB_PlaceEditeur(o);
      vTAB_InvalideTableau(o);
      return 3;
    }
    default:
      return 3;
  }
}

}  // namespace kv
