// The table control: a grid drawn by the runtime in a STATIC window of its
// own, its columns input-field records without windows of their own, one
// cell editor (an EDIT over the current cell), two scroll bars and a
// hidden list box whose items hold, in row order, the references of the
// row texts in the table's element store.
//
// Rows come from a source: a memory table keeps every row in its store
// (row n is item n of the hidden list); a table that browses a data file
// keeps the rows of its page there (item r is row r of the page), filled by
// the browse machine, which the table reaches through the file source
// (TAB_SourceFichier) for its vertical scrolling and its field operations.
#pragma once

#include <cstdint>
#include <string>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/lst.h"
#include "controls/tab_desc.h"
#include "vazovar/fen_forme.h"
#include "vazovar/gdi_libelle.h"

namespace kv {

struct FEN_Contexte;


// Private messages to the cell editor (the application's bindings catch
// them; the editor answers 1): a column resized, the table scrolled
// horizontally or vertically, a column fixed or freed, moved, a header sort.
enum : std::uint16_t {
  TAB_MSG_LARGEUR = 0x5F4, TAB_MSG_HORIZ = 0x5F5, TAB_MSG_VERT = 0x5F6, TAB_MSG_FIGE = 0x5F7,
  TAB_MSG_DEPLACE = 0x5F8, TAB_MSG_TRI = 0x5F9,
};

// The browse machine of file tables: WM_VSCROLL (3 done) and the field
// operations (nTAB_Manip's answers). Both null: file tables do nothing.
struct TAB_SourceFichier {
  std::int16_t (*pfnDefile)(FEN_Objet* table, std::uint16_t code, std::int16_t position);
  std::int16_t (*pfnManip)(FEN_Objet* table, CHP_Operation* op, std::int16_t host);
};
// Installed once per process by the browse machine.
void vTAB_FixeSourceFichier(const TAB_SourceFichier* source);
const TAB_SourceFichier* pstTAB_SourceFichier();

// --- records ---
TAB_Tableau* pstTAB_Description(const FEN_Objet* table);
// The table of a column, or the table itself; null for any other object.
FEN_Objet* pstTAB_TableDe(FEN_Objet* object);
LST_StockElements* pstTAB_Stock(const TAB_Tableau* t);
// The column record of a column object, null when it is none.
TAB_Colonne* pstTAB_ColonneDe(const TAB_Tableau* t, const FEN_Objet* column);
std::int16_t nTAB_Separateur(const FEN_Objet* table);
bool bTAB_EstFichier(const FEN_Objet* table);
// The reference of the row text for table row `row` (memory tables) or
// page row `row` (file tables); 0 when there is none.
LST_RefElement lTAB_RefLigneTable(const TAB_Tableau* t, std::int16_t row);
// The row text, "" when there is none (valid until the store changes).
const char* pszTAB_Ligne(const TAB_Tableau* t, std::int16_t row);

// --- creation and end ---
FEN_Objet* pstTAB_CreeTableau(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// A column: an input-field record of the table under construction, with no
// window; its description is the input field's.
FEN_Objet* pstTAB_CreeColonne(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The number the next column of a table under construction takes, -1 when
// it has all it may.
std::int16_t nTAB_NumeroNouvelleColonne(FEN_Objet* table);
FEN_Objet* pstTAB_FinTableau(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The windows, store, column array, fonts and image list of a table (its
// destruction).
void vTAB_LibereTableau(FEN_Objet* table);
// The table's image list (its description's block at 278): the picture
// cache its cells draw with.
GDI_ContexteLibelle* pstTAB_ListeImages(FEN_Objet* table);
// Column widths from TableAjuste: entries of {caption, width (negative:
// kept), alignment (-1 kept), maximum length}; widths in pixels or in
// widths of "E". Without entries the ring is put back in column order.
// The number of columns changed.
struct TAB_Ajustement {
  const char* pszTitre;
  std::int16_t nLargeur;
  std::int16_t nAlignement;
  std::int16_t nLongueur;
};
std::int16_t nTAB_AjusteColonnes(FEN_Objet* table, const TAB_Ajustement* entries, std::int16_t count,
                                 std::int16_t first, bool pixels);

// Tables' clipboard: a row's text put on it as CF_TEXT; its text (at most
// 32,767 characters) for a paste, false when it holds none.
void vTAB_CopieTexte(const char* text);
bool bTAB_TextePressePapier(std::string* out);

// --- display, scrolling, the cell editor and the mouse ---
void vTAB_Dessine(win::HDC dc, FEN_Objet* table);
void vTAB_InvalideTableau(FEN_Objet* table);
// The row area invalidated (from the header's top with `withHeader`, from
// the window's top with a 3-D header) and the cell editor with it.
void vTAB_InvalideTableau(FEN_Objet* table, bool withHeader);
// The whole window invalidated (less the bar's width at its right with a
// 3-D header, where the vertical bar stands from the header's top) and the
// cell editor with it.
void vTAB_InvalideEntete(FEN_Objet* table);
void vTAB_RedessineLigne(FEN_Objet* table, std::int16_t row);
// Invalidates (without erasing) one column of its table: its strip over
// the row area, to the row area's right edge with TAB_INV_A_DROITE; its
// header cell instead with TAB_INV_ENTETE, down over its strip too with
// TAB_INV_BANDE as well; an open combo list hidden first with
// TAB_INV_COMBO.
enum : std::uint16_t { TAB_INV_ENTETE = 0x01, TAB_INV_BANDE = 0x02, TAB_INV_A_DROITE = 0x04, TAB_INV_COMBO = 0x08 };
void vTAB_InvalideColonne(FEN_Objet* column, std::uint16_t flags);
// Paints the row selectors at once, the page's row `pressed` sunken (-1:
// none) and the current row's arrow; 1.
std::int16_t nTAB_RedessineSelecteurs(FEN_Objet* table, std::int16_t pressed);
// Makes a cell current: the page scrolls to the row, the table to the
// column, the editor is loaded and placed (focus given when `focus`).
void vTAB_ChoisitCellule(FEN_Objet* table, std::int16_t row, std::int16_t column, bool focus);
// The editor's text back into the current cell.
void vTAB_ValeurColonneCourante(FEN_Objet* table);
void vTAB_ChargeEditeur(FEN_Objet* table);
void vTAB_PlaceEditeur(FEN_Objet* table);
// The cell editor's colours (its WM_CTLCOLOR): the current cell's, set on
// the editor's DC; the brush of its background (shared, not to be freed).
win::HBRUSH hTAB_CouleursEditeur(FEN_Objet* table, win::HDC dc);
// Vertical scrolling to a first row shown.
void vTAB_DefileVers(FEN_Objet* table, std::int16_t first);
// WM_VSCROLL and WM_HSCROLL of the table's bars.
void vTAB_Defilement(FEN_Objet* table, bool vertical, std::uint16_t code, std::int16_t position);
// The vertical range from the row count; both bars' ranges.
void vTAB_PlageVerticale(FEN_Objet* table);
void vTAB_PlagesBarres(FEN_Objet* table);
// Messages of the table's own window (paint, mouse); true when answered.
bool bTAB_TraiteMessage(FEN_Objet* table, win::HWND h, fen::UINT m, fen::WPARAM wp, win::LPARAM l,
                        win::LRESULT* out);
// Zones of a point of the table's window: 0 outside, 1 a cell, 2 a column
// separator, 3 a header cell, 4 a header's fixing box, 5 a header click
// that sorts, 6 the row selectors; the column (1 to 5) and the row (1).
std::int16_t nFEN_ZoneTableau(FEN_Objet* table, std::int16_t x, std::int16_t y, TAB_Colonne** column,
                              std::int16_t* row);
// The column a tooltip over a screen point of the table is for (its
// header or one of its cells, not a combo cell's drop-down button) and
// that column's header rectangle on the screen.
bool bTAB_ColonneBulle(FEN_Objet* table, win::POINT screen, FEN_Objet** column, win::RECT* header);
// Sorts a memory table by its keys; 1, or 0 for a file table.
std::int16_t bTAB_Trie(FEN_Objet* table);
// A key for a column object (its kind from the column's input type).
std::int16_t bTAB_AjouteCleColonne(FEN_Objet* table, FEN_Objet* column, std::int16_t ascending);

// --- field operations ---
std::int16_t nTAB_Manip(FEN_Objet* table, CHP_Operation* op, std::int16_t host);
std::int16_t nTAB_ManipColonneSaisie(FEN_Objet* column, CHP_Operation* op, std::int16_t host);
// A table reset: no current row, its columns unchanged; a file table
// reloaded from its first record, a memory table emptied.
void vTAB_Reinitialise(FEN_Objet* table);
// A table's state change (operation 11) and caption (50), file tables'
// as memory tables'.
std::int16_t nTAB_ManipCommuneTable(FEN_Objet* table, CHP_Operation* op, std::int16_t host);

}  // namespace kv

// The cell editor's procedure (before EDIT's own).
win::LRESULT LRUN_TRAITEEDITEUR(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l);
