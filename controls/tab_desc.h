// The table description (561 bytes): the table's member of the window
// description, which keeps its layout once the table is made. Fields
// marked "run" are zero in the description and filled when the table is
// made. Far pointers are selector:offset values; the bytes without a name
// are kept as they come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/tab_tri.h"
#include "kv/lien.h"
#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;

constexpr int TAB_NB_COLONNES_MAX = 256;  // columns of a table at most

#pragma pack(push, 1)
// A column record: one per column and one ring head, in one array; the
// ring links them in display order, circular through the head.
struct TAB_Colonne {
  win::FARPTR lpTitre;            // run: a title given by code (the table's block), 0 none
  win::HFONT hPolice;             // the table's cell font
  std::int16_t nLargeur;          // pixels; not positive: hidden
  win::RECT rcCellule;            // the column's cells in view
  std::uint16_t wFormat;          // DrawText flags of the cells (0x804 left, 0x805 centred, 0x806 right)
  std::uint8_t cFlags;            // TAB_COL_* flags
  std::uint8_t cType;             // 3 input field, 11 combo box
  win::FARPTR lpLibelle;          // caption, 0 none
  std::int32_t lPosition;         // offset from the first column's left, separators included
  std::uint8_t cOptionCellule;
  std::uint8_t cLien;             // 1 computed, 2 unlinked, 3 a data item
  Lien<FEN_Objet> pObjet;         // the column's control record
  Lien<TAB_Colonne> pSuivant;     // display order
  Lien<TAB_Colonne> pPrecedent;
  std::uint8_t bModifie;          // the current row's cell was changed
  std::uint8_t bEnfonce;          // the header cell is drawn pressed
  std::uint16_t wOptions;         // TAB_OPT_* column options
};

struct TAB_Placement {          // a placement record: left, top, right, bottom
  std::int16_t nGauche, nHaut, nDroite, nBas;
};

struct TAB_Tableau {
  std::uint8_t cLibre0[8];
  win::FARPTR lpAspect;           // 8: the 93-byte aspect description (its colour cells at 55 and 60)
  win::FARPTR lpLibelle;          // 12: caption text
  std::uint8_t cLibre16[2];
  win::FARPTR lpPoliceLibelle;    // 18: caption font description
  std::uint8_t cLibre22[27];
  TAB_Placement stEntete;         // 49: header area
  std::uint16_t wFlags;           // 57: TAB_* flag word
  std::uint16_t wFormatEntete;    // 59: DrawText format of the header captions
  win::FARPTR lpPoliceEntete;     // 61: header font description
  std::uint8_t cCouleursEntete[27];  // 65: colours of the header captions
  TAB_Placement stLibelle;        // 92: caption area; its top (94) and bottom (98) bound the flat header cells
  GDI_Fond stFondSelection;       // 100: background of the selected row (cPresent: selection colours apply)
  GDI_Couleur stTexteSelection;   // 106: text of the selected row
  std::uint8_t cHauteurPolice;    // 111: font height in pixels (0 = 15)
  std::uint8_t cPasLigne;         // 112: run: font height + 1
  std::uint8_t cObjet;            // 113: copied into the object record
  std::uint8_t cLargeurSeparateur;  // 114: separator width (mode 2)
  std::uint8_t cModeSeparateur;   // 115: 1 dotted, 2 solid, 3 relief, other none
  GDI_Couleur stGrille;           // 116: grid lines
  std::uint8_t cLibre121[33];
  win::FARPTR lpPoliceCellule;    // 154: cell font description
  std::int16_t nStyle;            // 158: built-in style 0 to 4
  std::uint8_t cModeLigne;        // 160: row mode byte (0 becomes 3)
  std::uint8_t cEtatInitial;      // 161: initial state bits of the object
  std::uint16_t wRaccourci;       // 162: shortcut key
  std::int16_t nLongueurLibelle;  // 164: run: caption length + 1
  std::uint8_t cSansBandeau;      // 166: run: no caption anywhere, the band above the rows closed
  std::uint8_t cLibre167;
  std::int16_t nColonnes;         // 168: run: number of columns
  std::int16_t nLignesPage;       // 170: run: rows that fit in the row area
  std::uint8_t cHauteurCellule;   // 172: run: font height + 2
  std::uint8_t cHauteurEntete;    // 173: run: header height, also the selector column's width
  std::int16_t nHauteurLibelle;   // 174: caption height of the built-in styles
  std::uint8_t cLibre176[16];
  win::RECT rcLignes;             // 192: run: row area, relative to the table's window
  win::RECT rcSelecteurs;         // 200: run: the row-selector column
  std::uint8_t cLibre208[16];
  win::FARPTR lpColonnes;         // 224: run: the column array
  std::int16_t nLargeurLignes;    // 228: run: row area width
  std::int16_t nHauteurLignes;    // 230: run: row area height
  std::int16_t nPas;              // 232: run: row pitch (cell height - 1)
  std::int32_t lLargeurVue;       // 234: run: width of the non-fixed columns in view
  std::int32_t lLargeurFixes;     // 238: run: width of the fixed columns
  win::FARPTR lpTeteColonnes;     // 242: run: ring head (the array's extra last entry)
  std::uint8_t cLibre246[2];
  win::HWND hVertical;            // 248: run: vertical scroll bar
  win::HWND hHorizontal;          // 250: run: horizontal scroll bar
  std::uint8_t cMaxHorizontal;    // 252: run: columns shown - 1
  std::int16_t nPremiereColonne;  // 253: run: first column shown at the left
  std::int16_t nPremiereNonFixe;  // 255: run: first non-fixed column in view (the count when none)
  std::int16_t nLigneCourante;    // 257: run: current row, -1 none
  std::int16_t nColonneCourante;  // 259: run: current column
  std::uint8_t cLibre261[2];
  std::int16_t n263;              // 263: run: 0 at creation
  std::int16_t nColonneFocus;     // 265: run: column taking the focus with the table
  std::int16_t n267;              // 267: run: -1 at creation
  std::int16_t nLigneDemandee;    // 269: run: row a pending move asks for (-1)
  std::uint8_t cOptionsEditeur;   // 271: 0x01 a multi-line cell editor
  win::HWND hEditeur;             // 272: run: cell editor
  std::int16_t nLigneManip;       // 274: run: row of the field operation under way
  std::uint8_t cLibre276[2];
  std::uint8_t cListeImages[41];  // 278: image list block
  win::HWND hListe;               // 319: run: the hidden list box (row store)
  win::FARPTR lpListe;            // 321: run: the hidden list object
  win::FARPTR lpDescListe;        // 325: run: its description, whose element store holds the rows
  win::FARPTR lpParcours;         // 329: run: the browse record behind the description
  std::uint8_t bFichier;          // 333: run: a file table
  char szFichier[9];              // 334: data file of a file table
  char szCle[11];                 // 343: key item of a file table
  std::uint8_t cNouvelleLigne;    // 354: new-row state of a file table
  std::int16_t nLigneOperation;   // 355: row used by operations
  std::int16_t nPremiereLigne;    // 357: first row shown
  std::int16_t nLignes;           // 359: rows of a memory table
  TAB_Tri stTri;                  // 361: sort mode, the ten keys (363) and their count (543)
  std::int16_t nPeriodeFond;      // 545: period of the background row colours (1)
  std::int16_t nPeriodeTexte;     // 547: period of the text row colours (1)
  win::FARPTR lpCouleursLignes;   // 549: the row-colour array
  std::uint8_t cLibre553[6];
  std::uint16_t wModifie;         // 559: 0x01 current row modified, 0x04 table modified
};
#pragma pack(pop)
static_assert(sizeof(TAB_Tableau) == 561);
static_assert(offsetof(TAB_Tableau, wFlags) == 57 && offsetof(TAB_Tableau, stLibelle) == 92);
static_assert(offsetof(TAB_Tableau, cHauteurPolice) == 111 && offsetof(TAB_Tableau, stGrille) == 116);
static_assert(offsetof(TAB_Tableau, lpPoliceCellule) == 154 && offsetof(TAB_Tableau, nHauteurLibelle) == 174);
static_assert(offsetof(TAB_Tableau, rcLignes) == 192 && offsetof(TAB_Tableau, lpColonnes) == 224);
static_assert(offsetof(TAB_Tableau, hVertical) == 248 && offsetof(TAB_Tableau, nPremiereColonne) == 253);
static_assert(offsetof(TAB_Tableau, hEditeur) == 272 && offsetof(TAB_Tableau, hListe) == 319);
static_assert(offsetof(TAB_Tableau, bFichier) == 333 && offsetof(TAB_Tableau, nLigneOperation) == 355);
static_assert(offsetof(TAB_Tableau, stTri) == 361 && offsetof(TAB_Tableau, nPeriodeFond) == 545);
static_assert(offsetof(TAB_Tableau, wModifie) == 559);

static_assert(sizeof(TAB_Colonne) == 46);

// Column flags (cFlags) and options (wOptions).
constexpr std::uint8_t TAB_COL_SEPARATEUR = 0x01;  // a separator at its right
constexpr std::uint8_t TAB_COL_HORS_VUE = 0x04;    // hidden or scrolled out
constexpr std::uint8_t TAB_COL_FIXE = 0x10;        // stays at the left
constexpr std::uint16_t TAB_OPT_NON_FIGEABLE = 0x01;
constexpr std::uint16_t TAB_OPT_NON_DEPLACABLE = 0x02;
constexpr std::uint16_t TAB_OPT_NON_REDIMENSIONNABLE = 0x04;
constexpr std::uint16_t TAB_OPT_SANS_TRI = 0x08;
constexpr std::uint16_t TAB_OPT_FIXE = 0x10;

// Flag word (wFlags).
constexpr std::uint16_t TAB_DEBORDE = 0x0001;        // columns wider than the row area
constexpr std::uint16_t TAB_VERTICAL = 0x0002;       // vertical scroll bar present
constexpr std::uint16_t TAB_LIGNES_POINTS = 0x0004;  // dotted lines between rows
constexpr std::uint16_t TAB_LIGNES_PLEINES = 0x0008; // solid lines between rows
constexpr std::uint16_t TAB_SANS_VERTICAL = 0x0010;
constexpr std::uint16_t TAB_SANS_ENTETE = 0x0020;    // neither header nor row selectors
constexpr std::uint16_t TAB_VERTICAL_CACHE = 0x0040;
constexpr std::uint16_t TAB_REDIMENSION = 0x0080;    // columns resized with the mouse
constexpr std::uint16_t TAB_FIGE = 0x0100;           // fixing boxes in the header
constexpr std::uint16_t TAB_TRI_ENTETE = 0x0200;     // a header click sorts
constexpr std::uint16_t TAB_RELIEF = 0x0400;         // 3-D header
constexpr std::uint16_t TAB_MENU_EDITION = 0x0800;
constexpr std::uint16_t TAB_FICHIER = 0x1000;        // file table
constexpr std::uint16_t TAB_COMBO_BASE0 = 0x2000;    // combo cells hold 0-based numbers
constexpr std::uint16_t TAB_COMPTE_FICHIER = 0x4000;
constexpr std::uint16_t TAB_DEPLACEMENT = 0x8000;    // columns moved with the mouse

// The width of a column separator: the width byte (mode 2), twice the
// relief unit (mode 3), else 1; never below 1.
std::int16_t nTAB_LargeurSeparateur(const TAB_Tableau* t, std::int16_t reliefUnit);
// True for style 4 or the 3-D header flag.
bool bTAB_EnteteRelief(const TAB_Tableau* t);
// Header height, cell height and row pitch from the font height.
void vTAB_HauteurEntete(TAB_Tableau* t);
// Positions of the columns in ring order, their cell rectangles against
// the first column shown (clipped to the row area, out of view flagged),
// the widths of the fixed and of the other columns in view, the first
// non-fixed column in view; the column objects follow their rectangles.
// A column is hidden when its width is not positive or its object is
// invisible. The cell editor and the scroll bars are the table control's.
void vTAB_CalculePositions(TAB_Tableau* t, std::int16_t separator);
bool bTAB_ObjetCache(const TAB_Colonne* c);
// The layout of a table once its columns are made (widths, objects and
// options filled in creation order): the flag word's overflow and
// vertical-bar bits, the last column's separator, the horizontal maximum,
// the row area's height (17 pixels less when the columns overflow) and
// rows per page, the ring with the fixed columns first, the row-selector
// rectangle. The current and focus column is the first visible column
// whose object has no display state (0 when none); the result is that
// column, or -1 for a table without columns.
std::int16_t nTAB_DisposeColonnes(TAB_Tableau* t, std::int16_t separator);

// The first row shown after a WM_VSCROLL code on a memory table of
// `rows` rows (the thumb position for SB_THUMBPOSITION and SB_THUMBTRACK),
// clamped to 0 .. max(0, rows - rows per page).
std::int16_t nTAB_PremiereLigneApres(const TAB_Tableau* t, std::uint16_t code, std::int16_t position);
// The horizontal range and position of a total width `total` and a
// scrolled offset, with the 16-bit scale when the range passes 32,767.
void vTAB_PlageHorizontale(std::int32_t total, std::int32_t view, std::int32_t offset, std::int16_t* range,
                           std::int16_t* position);

// The browse record of a file table, behind the table description.
constexpr std::uint16_t TAB_TAILLE_PARCOURS = 365;

}  // namespace kv
