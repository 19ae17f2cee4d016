// Message bars and icon bars: their description blocks and creators.
//
// A message bar is a window of the runtime's class "BARMESS%04X" along the
// bottom of its window's client area, one pixel outside it left, right and
// below; it shows panes of text, or the window's progress gauge. An icon bar
// is a window of class "BARICON" along the top, the window's push buttons
// over it made its children. Both are entered in the window's lists of bars,
// the first of each becoming the current one. Their class procedures and
// painting are vazovar/fen_barres.h.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/des.h"
#include "output/img_cache.h"
#include "kv/lien.h"
#include "vazovar/gdi.h"

namespace kv {

struct FEN_Contexte;

constexpr std::int16_t CHP_NB_VOLETS = 3;
constexpr std::uint16_t CHP_TEXTE_VOLET = 600;  // a pane's text: 599 characters and the terminator

#pragma pack(push, 1)
// A pane of a message bar (612 bytes): its rectangle in the bar, its text,
// its font.
struct CHP_VoletBarMess {
  win::RECT rc;
  char szTexte[CHP_TEXTE_VOLET];
  Lien<const GDI_Police> pPolice;
};

// Message bar (804 bytes).
struct CHP_DescBarMess {
  std::uint8_t cAttribut;
  std::uint8_t cEtat;
  std::uint8_t cTaille;
  win::FARPTR lpTexte;                 // no caption: 0
  Lien<const GDI_Police> pPolice;      // the bar's font (interned)
  CHP_CouleursZone stCouleurs;         // face and text
  std::int16_t nHauteur;               // the bar's height
  std::int16_t nMarges[4];             // left, top, right, bottom margins of the panes
  std::int16_t nNbVolets;              // panes
  std::int16_t nVoletCourant;          // the pane laid out last
  std::int16_t nLargeurs[CHP_NB_VOLETS];  // pane widths; the last pane takes what is left
  Lien<CHP_VoletBarMess> pVolets;      // the panes (a block of the client)
  std::uint8_t cLibre[804 - 46];
};
// A group of icons: a grid of cells nLargeur x nHauteur, nColonnes to a
// row, inside its frame, showing nNombre icons of an image list, a picture
// strip holding each icon's normal image followed by its selected one (icon
// i: image nPremiere + 2i, selected + 1).
struct CHP_DescIcones {
  std::uint8_t cAttribut;
  std::uint8_t cEtat;
  std::uint8_t cTaille;
  DES_DescCadre stCadre;
  std::int16_t nColonnes;              // icons per row (1 when 0)
  std::int16_t nLargeur, nHauteur;     // a cell
  std::int16_t nNombre;                // icons
  std::int16_t nPremiere;              // image of the first icon
  std::int16_t nCourante;              // the current icon, -1 none
  std::uint8_t bImages;                // the image list is loaded
  IMG_Image stImages;                  // the image list (the group's from its creation)
};
#pragma pack(pop)
static_assert(sizeof(CHP_VoletBarMess) == 612 && sizeof(CHP_DescBarMess) == 804);

// The panes block of a bar, null without one.
CHP_VoletBarMess* pstCHP_VoletsBarMess(const FEN_Objet* bar);
// Lays pane `pane` out in the bar's current width and makes it current.
void vCHP_PlaceVoletBarMess(FEN_Objet* bar, std::int16_t pane);

// Creators (the window record, the position rectangle, the description
// block; null after a message). A message bar takes the whole width of its
// window's client area; an icon bar the rectangle's height along its top.
FEN_Objet* pstCHP_CreeBarMess(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeBarIcone(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeIcones(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The icon under a point of the group's client area: cell (row x columns)
// + column, the pixel line just below the last row (or right of the last
// column) counting with it; -1 outside the grid.
std::int16_t nCHP_IconeDuPoint(const FEN_Objet* group, int x, int y);
// The image list goes with the group.
void vCHP_LibereIcones(FEN_Objet* group);
// The panes block and the font of a message bar go with it.
void vCHP_LibereBarMess(FEN_Objet* bar);

}  // namespace kv
