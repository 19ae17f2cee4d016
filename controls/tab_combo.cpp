// Combo columns of tables: creation, cell texts, the drop-down button and
// list, and the column's field operations.
#include "controls/tab_combo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_combo.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "controls/lst.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "controls/tab_dessin.h"
#include "controls/tab_ligne.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_HEAP = 1075, NOM_COMBO = 2662;
// A column's list is created at this place with a provisional size; Ouvre computes the real
// position and size again at each opening.
constexpr std::int16_t HORS_VUE = -1000;
constexpr std::uint16_t BOUTON_LIGNE = 0x0100, BOUTON_TOUTES = 0x0200, SANS_LISTE = 0x0400;
constexpr std::int16_t LARGEUR_MIN_BOUTON = 25, DECALAGE_LISTE = 6, LIGNES_DEFAUT = 8;
// Either bit in an operation's options keeps the `result` helper of nTAB_ManipColonneCombo from
// delivering a number. The answer to CHP_LIT does not pass through that helper.
constexpr std::uint16_t OPT_SANS_RESULTAT = 0x08 | CHP_OPT_PROPRIETE;

CHP_DescCombo* Desc(const FEN_Objet* o) { return pCHP_Description<CHP_DescCombo>(o); }
CHP_Elements Elements(const FEN_Objet* column) { return {column->hControle, &Desc(column)->stStock, false}; }
win::LRESULT Envoie(win::HWND h, fen::UINT m, fen::WPARAM w, win::LPARAM l) { return fen::Envoie(h, m, w, l); }

// OBJ_AFFICHAGE on the table counts here as row mode does: ColonneCourante then answers null, so
// no list can be opened or found open.
bool ModeLigne(const FEN_Objet* table) { return (table->cEtat & (OBJ_FOCUS_TABLE | OBJ_AFFICHAGE)) != 0; }
bool Utilisable(const FEN_Objet* column) { return !(column->cEtat & OBJ_AFFICHAGE); }

// The element a cell's number names (-1 none): numbers count from 1, or
// from 0 with the table's flag.
std::int16_t Element(const TAB_Tableau* t, const char* value) {
  if (!value || !*value) return -1;
  // Text without digits reads as 0: that is no element when numbers count from 1, but the first
  // element with TAB_COMBO_BASE0. "3" gives element 2 without the flag and 3 with it. The upper
  // test keeps the result inside 16 bits.
  long n = std::strtol(value, nullptr, 10);
  if (!(t->wFlags & TAB_COMBO_BASE0)) --n;
  return n >= 0 && n < 0x7FFF ? static_cast<std::int16_t>(n) : std::int16_t{-1};
}

// The inverse of Element: element 2 is written "3", or "2" with TAB_COMBO_BASE0. The two must
// change together, or a chosen element would read back as its neighbour.
std::string Numero(const TAB_Tableau* t, std::int16_t element) {
  return std::to_string((t->wFlags & TAB_COMBO_BASE0) ? element : element + 1);
}

// The current combo column of a table in cell mode, null otherwise.
FEN_Objet* ColonneCourante(FEN_Objet* table) {
  const TAB_Tableau* t = pstTAB_Description(table);
  // For a number equal to the column count pTAB_Colonne answers the ring head, whose record is
  // zeroed and has no object, so the object is tested as well as the column.
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  FEN_Objet* column = c ? c->pObjet.get() : nullptr;
  return column && bTAB_EstColonneCombo(column) && !ModeLigne(table) ? column : nullptr;
}

// No flag records that a list is open: it is read from the visibility of the current column's
// list. The list of a column that is no longer current is therefore not found here, nor by
// vTAB_FermeListeCombo.
FEN_Objet* ColonneOuverte(FEN_Objet* table) {
  FEN_Objet* column = ColonneCourante(table);
  return column && column->hControle && win::IsWindowVisible(column->hControle) ? column : nullptr;
}

// A row of the table in the row store (a file table's holds its page).
std::int16_t Stock(const TAB_Tableau* t, std::int16_t row) {
  // In a file table whose first row shown is 40, table row 42 is stored row 2; in other tables the
  // two numbers are the same.
  return static_cast<std::int16_t>(row - (t->bFichier ? t->nPremiereLigne : 0));
}
// The row of an operation in the row store, -1 none.
std::int16_t LigneOperation(const TAB_Tableau* t, std::int16_t index) {
  // A negative index stands for the table's nLigneOperation. In a file table the limit is the
  // page's row count, so the answer is already a stored row and must not go through Stock again.
  std::int16_t row = index >= 0 ? index : t->nLigneOperation;
  std::int16_t rows = t->bFichier ? t->nLignesPage : t->nLignes;
  return row >= 0 && row < rows ? row : std::int16_t{-1};
}

// A row absent from the store reads as "" through pszTAB_Ligne, so callers need no test of their
// own before comparing or converting the text.
std::string Cellule(const TAB_Tableau* t, std::int16_t stored, std::int16_t number) {
  char cell[TAB_CELLULE_MAX + 1] = {};
  pszTAB_TexteCellule(cell, pszTAB_Ligne(t, stored), number);
  return cell;
}

// The cell of a stored row takes a new number.
void Ecrit(FEN_Objet* table, std::int16_t stored, std::int16_t number, const std::string& value) {
  // `stored` is a row of the store, not of the table. Nothing is marked modified or redrawn here;
  // each caller does what its own case needs.
  TAB_Tableau* t = pstTAB_Description(table);
  LST_StockElements* store = pstTAB_Stock(t);
  LST_RefElement ref = lTAB_RefLigneTable(t, stored);
  // The reference is 0 for a negative row or before the hidden row list exists; the write is then
  // dropped without a message.
  if (!store || !ref) return;
  nTAB_ModifieCellule(&t->stTri, store, ref, number, t->nColonnes, value.c_str());
}

// The list's selection into the current cell (the list closed unless
// `keep`).
void Choisit(FEN_Objet* table, FEN_Objet* column, bool keep = false) {
  TAB_Tableau* t = pstTAB_Description(table);
  // The selection and the row are both read before the list is closed, because closing moves the
  // focus and redraws. LB_GETCURSEL answers a negative value when nothing is selected.
  auto chosen = static_cast<std::int16_t>(Envoie(column->hControle, win::LB_GETCURSEL, 0, 0));
  std::int16_t row = t->nLigneCourante;
  // The list closes even when there is nothing to write, so Enter in an empty list still shuts it.
  if (!keep) vTAB_FermeListeCombo(table);
  if (chosen < 0 || row < 0) return;
  std::string value = Numero(t, chosen);
  // Choosing the element the cell already names must not mark the table modified. The comparison
  // is by text: a cell holding "03" differs from "3" and is rewritten in the plain form.
  if (Cellule(t, Stock(t, row), column->nElement) == value) return;
  Ecrit(table, Stock(t, row), column->nElement, value);
  // The description is fetched again after the write instead of relying on the pointer taken
  // before it.
  t = pstTAB_Description(table);
  t->wModifie |= 0x05;
  nCHP_SignaleModif(column);
  vTAB_RedessineLigne(table, row);
}

void Ouvre(FEN_Objet* table, FEN_Objet* column) {
  const TAB_Tableau* t = pstTAB_Description(table);
  const CHP_DescCombo* b = Desc(column);
  FEN_Contexte* w = table->pFenetre.get();
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  std::int16_t inPage = static_cast<std::int16_t>(t->nLigneCourante - t->nPremiereLigne);
  // inPage is negative when there is no current row (-1) or when it lies above the page; the list
  // needs a row in view to hang from.
  if (!w || !c || (b->wFlags & SANS_LISTE) || !Utilisable(column) || (table->cEtat & OBJ_AFFICHAGE) || inPage < 0 ||
      inPage >= t->nLignesPage)
    return;
  std::int16_t count = static_cast<std::int16_t>(Envoie(column->hControle, win::LB_GETCOUNT, 0, 0));
  std::int16_t visible = b->nLignes > 0 ? b->nLignes : LIGNES_DEFAUT;
  // The list shrinks to its contents only from two elements up. With 8 rows allowed, 3 elements
  // give 3 rows, 20 give 8, and 0 or 1 also give 8.
  std::int16_t rows = count > 1 && count < visible ? count : visible;
  std::int16_t item = column->nHauteurElement > 0 ? column->nHauteurElement : std::int16_t{14};
  // The 2 extra pixels are the border's, one at the top and one at the bottom: 3 rows of 14 make
  // 44.
  std::int16_t height = static_cast<std::int16_t>(rows * item + 2);
  // `top` is relative to the table, while x and y below add the table's own place because the list
  // is a child of the window.
  std::int16_t top = static_cast<std::int16_t>(t->rcLignes.top + 1 + inPage * t->nPas);
  std::int16_t x = static_cast<std::int16_t>(table->nX + c->rcCellule.left + DECALAGE_LISTE);
  std::int16_t y = static_cast<std::int16_t>(table->nY + top + t->nPas - 1);
  // Above the cell when the window has no room below it.
  win::RECT client{};
  win::GetClientRect(w->hFenetre, &client);
  // With the table at 100, top 180, rows of 16 and a height of 114, y is 295 and the list would
  // end at 409. In a client area 400 high it goes to 100 + 180 - 114 = 166 instead. Where there is
  // no room above either, it stays below.
  if (y + height > client.bottom && table->nY + top - height >= 0) y = static_cast<std::int16_t>(table->nY + top - height);
  // The left edge is moved in by DECALAGE_LISTE and the width reduced by as much, so the right
  // edge stays 2 pixels beyond the cell's whatever the offset.
  std::int16_t width = static_cast<std::int16_t>(c->rcCellule.right - c->rcCellule.left + 2 - DECALAGE_LISTE);
  win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(column->hControle, win::GWL_STYLE));
  // The scroll bar follows the count at each opening, since elements may have been added or
  // removed since the last one. The style is set while the list is still hidden.
  style = count > rows ? (style | win::WS_VSCROLL) : (style & ~win::WS_VSCROLL);
  win::SetWindowLong(column->hControle, win::GWL_STYLE, static_cast<win::LONG>(style));
  // A cell that names no element of the list opens on the first one, so Enter straight away writes
  // that element's number into it.
  std::int16_t at = Element(t, Cellule(t, Stock(t, t->nLigneCourante), column->nElement).c_str());
  Envoie(column->hControle, win::LB_SETCURSEL, static_cast<fen::WPARAM>(at >= 0 && at < count ? at : 0), 0);
  win::SetWindowPos(column->hControle, win::HWND_TOP, x, y, width, height, win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
  // SWP_NOACTIVATE leaves the focus where it was, and Liste gets the keys only when the list has
  // it, so it is given explicitly.
  win::SetFocus(column->hControle);
  vTAB_RedessineLigne(table, t->nLigneCourante);
}

// The drop-down list's own handling: a release or Enter chooses, Escape
// and Alt+Up close, Tab chooses and moves on to the next cell, the focus
// leaving for a window outside the table closes it; the other keys are the
// controls' shared ones (function keys, shortcuts).
bool Liste(win::HWND h, FEN_Objet* column, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  FEN_Objet* table = pstTAB_TableDe(column);
  // The table's hidden row list is made with the same control kind, CHP_CTRL_LISTE_TABLE. This
  // test lets its messages pass untouched, as its object is the table and not a combo column.
  if (!table || !bTAB_EstColonneCombo(column)) return false;
  // True ends the message with *out as its answer; false lets it go on to the list box class.
  switch (m) {
    case win::WM_MOUSEMOVE: case win::WM_LBUTTONDOWN:
      // The open list hides a tooltip shown for its cell.
      nBUL_TraiteSouris(static_cast<win::UINT>(m), column);
      return false;
    case win::WM_RBUTTONDOWN:
      nCHP_PosteValidation(w, column, 1);
      return false;
    case win::WM_LBUTTONUP:
      // The class first: it ends its tracking of the press.
      *out = 0;
      // Without a class procedure the answer stays 0 and the choice is still taken.
      if (fen::WNDPROC p = pfnCHP_ProcedureClasse(CHP_CTRL_LISTE_TABLE)) *out = fen::Appelle(p, h, m, wp, l);
      Choisit(table, column);
      return true;
    case win::WM_KEYDOWN:
      if (wp == win::VK_RETURN) {
        Choisit(table, column);
      } else if (wp == win::VK_ESCAPE) {
        vTAB_FermeListeCombo(table);
      } else if (wp == win::VK_TAB) {
        // Chosen, then the table moves on as from its cell editor.
        Choisit(table, column);
        // Choisit has closed the list by now and, if the list had the focus, given it back to the
        // editor, so the same key message replayed there acts on the table and not on the list.
        Envoie(pstTAB_Description(table)->hEditeur, m, wp, l);
      } else if (wp == win::VK_DELETE || !bCHP_TraiteClavier(w, column, h, m, wp)) {
        return false;
      }
      *out = 0;
      return true;
    case win::WM_CHAR:
      // Tab and Enter were taken as they went down; other characters
      // choose by their first letter in the list.
      if (wp != '\t' && wp != '\r') return false;
      *out = 0;
      return true;
    case win::WM_SYSKEYDOWN:
      // A key not taken goes on to the class: the Alt key's release must
      // not open the menu.
      if (wp == win::VK_UP || wp == win::VK_DOWN) {
        // Alt+Up and Alt+Down both take the selection as Enter does, but the message is still
        // passed on afterwards.
        Choisit(table, column);
      } else if (bCHP_TraiteClavier(w, column, h, m, wp)) {
        *out = 0;
        return true;
      }
      return false;
    case win::WM_SYSCHAR: case win::WM_KEYUP:
      if (!bCHP_TraiteClavier(w, column, h, m, wp)) return false;
      *out = 0;
      return true;
    case win::WM_KILLFOCUS: {
      // For WM_KILLFOCUS, wParam is the window gaining the focus. The table's editor is left out
      // because vTAB_FermeListeCombo gives it the focus itself. Nothing is written to the cell on
      // this path.
      auto to = static_cast<win::HWND>(wp);
      if (to != pstTAB_Description(table)->hEditeur && win::IsWindowVisible(column->hControle))
        win::ShowWindow(column->hControle, win::SW_HIDE);
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

FEN_Objet* pstTAB_CreeColonneCombo(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescCombo*>(description);
  // Set by pstTAB_CreeTableau and cleared by pstTAB_FinTableau: a combo column can be created only
  // between the two.
  FEN_Objet* table = w->pTableauEnCours.get();
  // The number is the count of columns already in the table, so it is asked for before the new
  // object is allocated. It is -1 when the table is full.
  std::int16_t number = table ? nTAB_NumeroNouvelleColonne(table) : std::int16_t{-1};
  if (number < 0) return nullptr;
  FEN_Objet* o = pstCHP_AlloueObjet(O_COMBO, rect, d, sizeof *d, w, offsetof(CHP_DescCombo, lpTexte), &d->stCadre);
  if (!o) {
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_COMBO)});
    return nullptr;
  }
  // This flag and the number are what tie the object to a table cell: bTAB_EstColonneCombo and
  // pstTAB_TableDe look at the flag, and the cell texts are read by the number.
  o->bDansTableau = 1;
  o->nElement = number;
  o->nSelection = -1;
  CHP_DescCombo* b = Desc(o);
  o->cEtat = b->cEtat;
  b->wFlags |= CHP_COMBO_TABLE;
  if (!bCHP_CopieContenuCombo(w, &o)) return nullptr;
  // The copy of the contents takes the address of `o` and may replace it, so the description is
  // fetched again from the object as it now stands.
  b = Desc(o);
  b->nSelection = -1;
  if (!bLST_InitStock(&b->stStock, LST_REMPLISSAGE, 0)) {
    vRUN_DetruitObjet(w, o);
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_COMBO)});
    return nullptr;
  }
  // The list has no WS_VISIBLE. LBS_NOTIFY brings the selection changes to vTAB_NotifListeCombo,
  // and LBS_NOINTEGRALHEIGHT keeps Windows from rounding the height Ouvre computes.
  // LBS_OWNERDRAWFIXED without LBS_HASSTRINGS leaves the texts to the column's element store.
  std::uint32_t style = win::WS_CHILD | win::WS_BORDER | win::WS_VSCROLL | win::LBS_NOTIFY | win::LBS_OWNERDRAWFIXED |
                        win::LBS_NOINTEGRALHEIGHT | ((b->wFlags & CHP_COMBO_TRI) ? win::LBS_SORT : 0);
  CHP_CreeCtrl p{CHP_CTRL_LISTE_TABLE, nCHP_NouvelId(w), HORS_VUE, HORS_VUE, o->nLargeur, 14, style, NOM_COMBO, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  vCHP_SousClasseListeCombo(o->hControle);
  return o;
}

TAB_CouleursCellule stTAB_CouleursListeCombo(const FEN_Objet* column) {
  const FEN_Objet* table = pstTAB_TableDe(const_cast<FEN_Objet*>(column));
  const TAB_Tableau* t = table ? pstTAB_Description(table) : nullptr;
  // Without a table or a current row there is no cell to imitate, so the column's own colours are
  // used.
  if (!t || t->nLigneCourante < 0) return {column->stCouleurs.dwFond, column->stCouleurs.dwTexte};
  std::int16_t stored = Stock(t, t->nLigneCourante);
  std::int16_t row = t->bFichier ? stored : t->nLigneCourante;
  return stTAB_CouleursCellule(t, false, row, pstTAB_Stock(t), lTAB_RefLigneTable(t, stored), column->nElement,
                               &column->stCouleurs);
}

// The type alone is not enough, as a combo box outside tables has it too. Null is accepted, so
// callers may pass what a lookup gave them.
bool bTAB_EstColonneCombo(const FEN_Objet* column) {
  return column && column->nType == O_COMBO && column->bDansTableau;
}

void vTAB_PrepareListeCombo(FEN_Objet* column, win::HFONT font, std::int16_t rowHeight) {
  if (!column->hControle) return;
  if (font) Envoie(column->hControle, win::WM_SETFONT, font, 0);
  Envoie(column->hControle, win::LB_SETITEMHEIGHT, 0, rowHeight);
  // Kept for Ouvre, which multiplies it by the row count. It must equal the height given to the
  // list, or the drop-down would cut a row or leave a gap.
  column->nHauteurElement = rowHeight;
}

void vTAB_TexteCombo(const FEN_Objet* table, const FEN_Objet* column, const char* value, char* out,
                     std::uint16_t size) {
  // Emptied first, so a cell naming no element shows nothing. `out` must have room for at least
  // one character.
  out[0] = 0;
  std::int16_t element = Element(pstTAB_Description(table), value);
  if (element >= 0) bCHP_TexteElement(Elements(column), element, out, size);
}

const char* pszTAB_TexteTriCombo(void* table, win::FARPTR column, std::int32_t number, char* buffer) {
  const auto* o = static_cast<const FEN_Objet*>(win::PtrFromFar(column, sizeof(FEN_Objet)));
  if (!o || !bTAB_EstColonneCombo(o)) return nullptr;
  // The number goes back through text so that TAB_COMBO_BASE0 applies exactly as it does when the
  // cell is drawn. `buffer` must hold TAB_CELLULE_MAX + 1 characters. Null means the column is no
  // combo column, while "" is a combo cell without an element.
  vTAB_TexteCombo(static_cast<const FEN_Objet*>(table), o, std::to_string(number).c_str(), buffer, TAB_CELLULE_MAX + 1);
  return buffer;
}

bool bTAB_BoutonCombo(const FEN_Objet* column, bool currentRow, std::int16_t cellWidth) {
  std::uint16_t f = Desc(column)->wFlags;
  // BOUTON_LIGNE wins when both flags are set: 0x0300 shows the button on the current row only. A
  // cell 24 pixels wide gets none, one of 25 does.
  bool wanted = (f & BOUTON_LIGNE) ? currentRow : (f & BOUTON_TOUTES) != 0;
  return wanted && Utilisable(column) && cellWidth >= LARGEUR_MIN_BOUTON;
}

void vTAB_DessineBoutonCombo(win::HDC dc, const win::RECT& cell) {
  // The button takes the last 17 pixels of the cell: for a right edge at 100 it runs from 83 to
  // 99, since right and bottom edges are exclusive. Its face is then 84 to 98.
  win::RECT r{static_cast<std::int16_t>(cell.right - TAB_LARGEUR_BOUTON_COMBO), cell.top, cell.right, cell.bottom};
  auto fill = [&](win::RECT x, int colour) {
    win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(colour));
    win::FillRect(dc, &x, brush);
    win::DeleteObject(brush);
  };
  // Lines are rectangles one pixel thick, filled with a brush that is deleted at once, so no pen
  // or brush stays selected in the caller's device context.
  auto line = [&](int x0, int y0, int x1, int y1, int colour) {
    fill(win::RECT{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1),
                   static_cast<std::int16_t>(y1)},
         colour);
  };
  // Frame, face, highlight at the top left, two shadow lines at the bottom right.
  fill(r, win::COLOR_WINDOWFRAME);
  win::RECT face{static_cast<std::int16_t>(r.left + 1), static_cast<std::int16_t>(r.top + 1),
                 static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1)};
  fill(face, win::COLOR_BTNFACE);
  line(face.left, face.top, face.right - 1, face.top + 1, win::COLOR_BTNHIGHLIGHT);
  line(face.left, face.top, face.left + 1, face.bottom - 1, win::COLOR_BTNHIGHLIGHT);
  line(face.left, face.bottom - 1, face.right, face.bottom, win::COLOR_BTNSHADOW);
  line(face.right - 1, face.top, face.right, face.bottom, win::COLOR_BTNSHADOW);
  // The arrow, 7 pixels wide at its top, and the bar under it.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 - 3;
  // Each row loses a pixel at both ends. With cx = 91 the first covers 88 to 94 and the fourth
  // only 91.
  for (int k = 0; k < 4; ++k) line(cx - 3 + k, cy + k, cx + 4 - k, cy + k + 1, win::COLOR_BTNTEXT);
  // The arrow ends at cy + 3, so one row of the face stays free between it and the bar.
  line(cx - 3, cy + 5, cx + 4, cy + 6, win::COLOR_BTNTEXT);
}

void vTAB_BasculeListeCombo(FEN_Objet* table) {
  // Closing is tried first, so a second click or key on the same cell shuts the list instead of
  // placing it again.
  if (ColonneOuverte(table)) return vTAB_FermeListeCombo(table);
  if (FEN_Objet* column = ColonneCourante(table)) Ouvre(table, column);
}

void vTAB_FermeListeCombo(FEN_Objet* table) {
  FEN_Objet* column = ColonneOuverte(table);
  if (!column) return;
  // Read before the list is hidden, because hiding may take the focus away from it.
  win::HWND focus = win::GetFocus();
  // Hidden before the focus moves, so that Liste finds nothing left to hide when WM_KILLFOCUS
  // arrives.
  win::ShowWindow(column->hControle, win::SW_HIDE);
  const TAB_Tableau* t = pstTAB_Description(table);
  // The editor gets the focus only if the list had it; closing a list from elsewhere does not pull
  // the focus into the table.
  if (focus == column->hControle && t->hEditeur) win::SetFocus(t->hEditeur);
  vTAB_RedessineLigne(table, t->nLigneCourante);
}

// Keyboard moves reach Choisit with `keep` set, so the cell follows the selection while the list
// stays open. LB_SETCURSEL sends no such notification, so Ouvre's own selection writes nothing.
void vTAB_NotifListeCombo(FEN_Objet* column, std::uint16_t code) {
  FEN_Objet* table = pstTAB_TableDe(column);
  if (!table || !bTAB_EstColonneCombo(column)) return;
  // While the button is down its release chooses.
  if (code == win::LBN_SELCHANGE && win::GetKeyState(win::VK_LBUTTON) >= 0) Choisit(table, column, true);
}

bool bTAB_ListeComboOuverte(const FEN_Objet* table) { return ColonneOuverte(const_cast<FEN_Objet*>(table)) != nullptr; }

std::int16_t nTAB_ManipColonneCombo(FEN_Objet* column, CHP_Operation* op, std::int16_t host) {
  FEN_Objet* table = pstTAB_TableDe(column);
  if (!table || !column->hControle) return 3;
  const CHP_Elements e = Elements(column);
  const char* v = pszCHP_ValeurOperation(op);
  std::string value = v ? v : "";
  // A host caller gets no number through this helper, and the return value is 3 whether or not one
  // was delivered.
  auto result = [&](std::int32_t n) {
    if (!host && !(op->wOptions & OPT_SANS_RESULTAT)) nCHP_ResultatLong(n);
    return std::int16_t{3};
  };
  switch (op->nCode) {
    case CHP_AFFECTE: {
      // The number written as the column writes it, the row redrawn
      // unless a row's display code is running.
      const TAB_Tableau* t = pstTAB_Description(table);
      std::int16_t row = LigneOperation(t, op->nIndice);
      if (row < 0) return 3;
      // The text is reduced to its leading number: "07x" is stored as "7" and an empty value as
      // "0". The number is not compared with the list's length.
      Ecrit(table, row, column->nElement, std::to_string(std::strtol(value.c_str(), nullptr, 10)));
      FEN_Contexte* w = table->pFenetre.get();
      // The redraw wants the table's row, so the page's start is added back: stored row 2 of a
      // file table starting at 40 is row 42.
      t = pstTAB_Description(table);
      if (!w || !(w->dwFlags & FEN_AFFICHAGE_LIGNE))
        vTAB_RedessineLigne(table, static_cast<std::int16_t>(row + (t->bFichier ? t->nPremiereLigne : 0)));
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      if (op->nCode == CHP_LIT) {
        const TAB_Tableau* t = pstTAB_Description(table);
        std::int16_t row = LigneOperation(t, op->nIndice);
        // No valid row reads as an empty cell, which converts to 0 in the numeric answer. Only a
        // caller other than the host is answered here; the host goes on to the text column's
        // handling.
        std::string cell = row >= 0 ? Cellule(t, row, column->nElement) : std::string();
        if (!host) {
          nCHP_ResultatLong(std::strtol(cell.c_str(), nullptr, 10));
          return 3;
        }
      }
      return nTAB_ManipColonneSaisie(column, op, host);
    }
    case CHP_MODIFIE: {
      // A negative index means the element selected in the list.
      std::int16_t i = op->nIndice >= 0 ? op->nIndice : static_cast<std::int16_t>(Envoie(e.hControle, win::LB_GETCURSEL, 0, 0));
      if (bCHP_RemplaceElement(e, i, value.c_str())) {
        vTAB_InvalideTableau(table);
        return 3;
      }
      // A replacement that fails becomes an addition: the code below passes index -1 as for
      // CHP_AJOUTE and answers the new element's position.
      [[fallthrough]];
    }
    case CHP_AJOUTE: case CHP_INSERE: {
      bool sorted = (Desc(column)->wFlags & CHP_COMBO_TRI) != 0;
      std::int16_t at = nCHP_InsereElement(e, op->nCode == CHP_INSERE ? op->nIndice : std::int16_t{-1}, value.c_str(), sorted);
      if (at < 0) op->wControle |= CHP_REFUSE;
      // Cells hold numbers and show the list's texts, so a change of the list can alter cells of
      // any row and the whole table is redrawn.
      vTAB_InvalideTableau(table);
      // An insertion answers 1 or 0 for success; an addition answers the position, negative when
      // refused.
      return op->nCode == CHP_INSERE ? result(at >= 0) : result(at);
    }
    case CHP_SUPPRIME:
      // The cells are not renumbered. With elements A, B, C and numbers from 1, a cell holding 2
      // shows B, and C once A is gone.
      bCHP_SupprimeElement(e, op->nIndice);
      vTAB_InvalideTableau(table);
      return 3;
    case CHP_VIDE:
      vCHP_VideElements(e);
      vTAB_InvalideTableau(table);
      return 3;
    case CHP_POSITION: case CHP_ETAT: case CHP_SELECTION:
      return nTAB_ManipColonneSaisie(column, op, host);
    case 21: case 22:
      // This moves the list's selection only. Without a notification from LB_SETCURSEL, the cell
      // keeps its number.
      Envoie(e.hControle, win::LB_SETCURSEL, static_cast<fen::WPARAM>(op->nIndice), 0);
      return 3;
    case 23: case 24: case CHP_CACHE:
      Envoie(e.hControle, win::LB_SETCURSEL, static_cast<fen::WPARAM>(-1), 0);
      return 3;
    case CHP_COMPTE:
      // A count is answered to the host too.
      if (host) {
        vINS_ResultatTexteLong(std::to_string(nCHP_NombreElements(e)).c_str(), 0);
        return 3;
      }
      return result(nCHP_NombreElements(e));
    case CHP_REFORMATE: case CHP_VALIDE:
      vTAB_RedessineLigne(table, pstTAB_Description(table)->nLigneCourante);
      return 3;
    case CHP_RAZ: case CHP_REMPLIT: {
      // CHP_RAZ acts only with CHP_OPT_RAZ, and empties the list before refilling it. CHP_REMPLIT
      // skips the emptying and adds the initial contents to what is there.
      if (op->nCode == CHP_RAZ && !(op->wOptions & CHP_OPT_RAZ)) return 3;
      if (op->nCode == CHP_RAZ) vCHP_VideElements(e);
      const char* contents = static_cast<const char*>(win::PtrFromFar(Desc(column)->lpContenu));
      bool sorted = (Desc(column)->wFlags & CHP_COMBO_TRI) != 0;
      // One element per line: "A\r\nB\n" gives A and B, as a final line end adds nothing, while
      // "A\n\nB" gives three with an empty one between. A refused element is flagged and the loop
      // goes on.
      for (const char* p = contents; p && *p;) {
        const char* end = std::strchr(p, '\n');
        std::string line(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (nCHP_InsereElement(e, -1, line.c_str(), sorted) < 0) op->wControle |= CHP_REFUSE;
        p = end ? end + 1 : nullptr;
      }
      vTAB_InvalideTableau(table);
      return 3;
    }
    default:
      return nCHP_ManipCommune(column, op, host);
  }
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITECBNTABLE(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_LISTE_TABLE, kv::Liste, h, m, wp, l);
}
