// Tab controls (object type 23, O_ONGLET95): a strip of tabs, in one or
// more rows, on one side of a pane area, drawn by the runtime; every
// control of the window that lies on one of its panes is a tab member (its
// pOnglet the tab object, its header's nPage the pane), shown only while
// its pane is the selected one.
//
// The record's object window is a STATIC over the whole control (strip and
// pane area); its control window a 2 x 2 button parked at (-1000, -1000)
// that holds the keyboard focus for it. A click on a tab, an arrow while
// the tab has the focus or a pane's mnemonic asks for the pane: the field
// being left is validated first, then the focus machine applies the
// request (bONG_AppliqueDemande) and runs the tab's click code.
#pragma once

#include <cstdint>

#include "vazovar/fen_forme.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;
struct CHP_Operation;

// Style bits of the description.
constexpr std::uint16_t ONG_COTE = 0x0007;         // 0 top, 1 bottom, 2 right, 4 left
constexpr std::uint16_t ONG_SANS_ETIREMENT = 0x0008;  // rows of tabs are not stretched; tabs equally wide
constexpr std::uint16_t ONG_DECALE = 0x0010;       // each further row 2 pixels shorter
constexpr std::uint16_t ONG_PAR_RANGEE = 0x0020;   // a fixed number of tabs per row; tabs equally wide
// Flags of a pane.
constexpr std::uint16_t ONG_SELECTIONNE = 0x01, ONG_GRISE = 0x04, ONG_CACHE = 0x08, ONG_INACTIF = 0x10;
constexpr std::uint16_t ONG_DROITE = 0x20, ONG_ALIGNE_C = 0x40;
constexpr std::int16_t ONG_MAX_PAGES = 130;

#pragma pack(push, 1)
// The tab description (160 bytes), the block behind the record.
struct ONG_Desc {
  std::uint16_t wStyle;            //   0 ONG_* style
  std::int16_t nPages;             //   2 run: panes
  std::int16_t nMarge;             //   4 pixels each side of a caption
  std::int16_t nHauteurLegende;    //   6 run: caption height
  std::int16_t nLargeurMax;        //   8 run: the widest tab
  std::int16_t nRangees;           //  10 run: rows of tabs
  std::int16_t nHauteurRangee;     //  12 run: row height
  std::int16_t nParRangee;         //  14 tabs per row (ONG_PAR_RANGEE)
  std::int16_t nSelection;         //  16 run: selected pane
  std::int16_t nEpaisseur;         //  18 run: the strip's thickness
  std::int16_t nDemande;           //  20 run: requested pane
  std::int16_t nBulle;             //  22 run: pane under the tooltip, -1 the object's own
  std::uint8_t cEtat;              //  24 initial display state
  std::uint8_t cOctet25;           //  25
  std::uint8_t cCote;              //  26 run: frame side code 1 top, 16 bottom, 4 right, 64 left
  win::HWND hBouton;               //  27 run: the hidden focus button
  std::uint32_t dwCouleurs[5];     //  29 3-D colours: highlight, shadow, dark shadow, face, tab face
  std::uint8_t cLibre49[8];
  win::FARPTR lpAspect;            //  57 the shared aspect (0: the runtime's)
  win::FARPTR lpDefinitions;       //  61 the panes' definitions text
  std::uint8_t cLibre65[2];
  win::FARPTR lpPolice;            //  67 font description (0: the runtime's default font)
  std::uint8_t cLibre71[35];
  std::uint8_t cLogFont[50];       // 106 the font as a LOGFONT
  win::FARPTR lpPages;             // 156 run: the pane array (ONG_Page)
};
static_assert(sizeof(ONG_Desc) == 160);

// One pane; the array holds a ring head at the index equal to the count.
struct ONG_Page {
  std::int16_t nSuivant, nPrecedent;  // ring in display order
  std::uint16_t wFlags;               // ONG_SELECTIONNE ...
  std::int16_t nLargeurLegende;       // caption width in pixels
  std::int16_t nRangee;               // 0: the row next to the pane area
  win::RECT rc;                       // its tab, in the object's client coordinates
  win::FARPTR lpImage;                // its picture (IMG_Image, a block of its own), 0 none
  char szNom[11];
  char szLegende[81];
  char szBulle[81];
};
#pragma pack(pop)

// A zeroed description with margin 3, byte 25 = 255 and the system's 3-D
// colours.
void lONG_DescDefaut(ONG_Desc* description);
// The creator (a description naming no pane, or more than 130, makes
// nothing).
FEN_Objet* pstONG_CreeOnglet(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The description and pane array of a tab object (null for another type).
ONG_Desc* pstONG_Description(const FEN_Objet* tab);
ONG_Page* pstONG_Pages(const FEN_Objet* tab);
void vONG_LiberePages(FEN_Objet* tab);

// Layout: the pane area and the strip, in the object's client coordinates.
void vONG_RectOnglet(const FEN_Objet* tab, win::RECT* out);
void vONG_RectBandeau(const FEN_Objet* tab, win::RECT* out);
// The shown pane whose tab contains the point (client coordinates), -1.
std::int16_t nONG_PageSousPoint(const FEN_Objet* tab, std::int16_t x, std::int16_t y);
// The pane later tooltip calls address (-1 the control's own; other
// controls: nothing).
void lONG_ChoisitPage(FEN_Objet* tab, std::int16_t pane);
// A pane's tab in the window's client coordinates; 0 for an invalid pane.
std::int16_t nONG_RectPage(const FEN_Objet* tab, std::int16_t pane, win::RECT* out);
// The strip, one pixel more toward the pane area, repainted.
void vONG_InvalideBandeau(const FEN_Objet* tab);
// Paints the pane area's frame and every tab; 0 for another type.
std::int16_t nONG_DessineBord(win::HDC dc, FEN_Objet* tab);

// Selection and members.
std::int16_t nONG_SelectionnePage(FEN_Objet* tab, std::int16_t pane);
std::int16_t nONG_ChercheNom(const char* name, const FEN_Objet* tab);
// The pane of that name (any case) selected when it is usable: 1, else 0.
std::int16_t nONG_SelectionneNom(FEN_Objet* tab, const char* name);
// For a control name and a pane name: 0 for an empty control name, 1 when
// the window has no tab control of that name, 2 when the pane name is not
// its first pane's, 3 when it is (any case).
std::int16_t nONG_NomEstOnglet(FEN_Contexte* window, const char* object, const char* pane);
// The selected pane's name into `out` (11 bytes): 1, or 0 for another type
// or no valid selection.
std::int16_t nONG_NomPageSelectionnee(const FEN_Objet* tab, char* out);
// A tab control of the window, other than the one `*object` names on entry
// (null: none), whose pane area holds the point (window client
// coordinates) and which has a valid selection: 1 with it in `*object` and
// its selected pane's name in `pane` (11 bytes), else 0.
std::int16_t nONG_OngletSousPoint(FEN_Contexte* window, win::POINT point, FEN_Objet** object, char* pane);
// The first member of the requested pane, in the member ring after the
// tab, in tab order and able to take the focus; the tab itself when none.
FEN_Objet* pstONG_ObjetSuivant(FEN_Objet* tab);
// The hidden focus button takes the focus and the strip is redrawn.
void vONG_DonneFocus(FEN_Objet* tab);
// TRUE when the window holding the focus belongs to a member of the tab.
std::int16_t bONG_FocusSurMembre(const FEN_Objet* tab);
// A person asks for a pane: it becomes the requested one and the tab's
// validation is posted (the field left is validated first).
void vONG_DemandePage(FEN_Objet* tab, std::int16_t pane);
// The focus machine reaching the tab: the requested pane is selected.
void vONG_AppliqueDemande(FEN_Objet* tab);
// A pane is usable: the tab shows no display state and the pane is neither
// greyed, hidden nor inactive.
std::int16_t bONG_PageActive(const FEN_Objet* tab, std::int16_t pane);
std::int16_t bONG_MembreVisible(const FEN_Objet* member);
// Pane states. The tab's overall state: its own display bits when a pane
// is normal, else invisible (every pane hidden), greyed or inactive.
std::uint8_t lONG_CompteEtats(const FEN_Objet* tab);
// After a pane's state changed: a selection still usable stays, else the
// first usable pane is selected, else an inactive one (4), else a greyed
// one (2); 1 when nothing can be shown, 0 with a usable selection.
std::int16_t nONG_ActiveSelonEtat(FEN_Objet* tab);
// A pane's state (control bits: invisible, greyed, inactive, none normal;
// pane -1 the whole tab's): the rows, the selection and the members
// follow. 3.
std::int16_t nONG_EtatPage(FEN_Objet* tab, std::int16_t pane, std::uint8_t state);
// A pane's caption (80 characters, '&' before its letter) set by code: the
// tabs are arranged again. 0 for an invalid pane.
std::int16_t nONG_FixeTextePage(FEN_Objet* tab, std::int16_t pane, const char* text);
// The effective state of a pane (invisible for an invalid one), and of a
// member.
std::uint8_t lONG_EtatMembre(const FEN_Objet* tab, std::int16_t pane);
std::uint8_t lONG_EtatOnglet(const FEN_Objet* member);
// Window loading done: every control whose header names a tab object and
// one of its panes becomes its member, the members of the other panes
// hidden; a control on a page of the older tabs joins that page's pane
// object (made when there is none yet).
void vONG_LieMembres(FEN_Contexte* window);
// A key while the tab holds the focus (Left and Right: the next usable
// pane); TRUE when taken.
std::int16_t bONG_Touche(FEN_Objet* tab, std::uint16_t key);
// The tab object's own messages (its STATIC); TRUE when answered.
bool bONG_TraiteMessage(FEN_Objet* tab, win::HWND hwnd, fen::UINT message, win::LPARAM lParam,
                        win::LRESULT* out);
// Field operations: assign, read, text, count, caption.
std::int16_t nONG_Manip(FEN_Objet* tab, CHP_Operation* op, std::int16_t host);

}  // namespace kv
