// Owner drawing of the controls: frames and 3-D reliefs, text in a
// rectangle, push buttons drawn for WM_DRAWITEM, and the frame record made
// when a control record is built.
//
// DES_DescCadre, a frame as window descriptions and style sheets give it
// (34 bytes): one frame side (outer line, relief) and, inside it, a second
// one of the same form, four margins, a kind byte telling where the caption
// stands. DES_Cadre, the frame record of a control (in FEN_Objet): the kind,
// the outer size, the caption and control rectangles and the margins.
#pragma once

#include <cstdint>

#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;

// Kinds of frame (where the caption stands relative to the control).
enum : std::uint8_t {
  DES_CADRE_SYSTEME = 0,     // the system's default frame: nothing drawn by the runtime
  DES_CADRE_GAUCHE = 1,      // caption left of the zone
  DES_CADRE_DESSUS = 2,      // caption above the zone
  DES_CADRE_DANS = 3,        // caption inside the frame, on the left
  DES_CADRE_LIGNE = 4,       // caption on the frame's top line
  DES_CADRE_EN_TETE = 5,     // caption above, frame below it
  DES_CADRE_SANS = 7,        // no separate caption area
  DES_CADRE_BOUTON = 8,      // the built-in button frame
  DES_CADRE_MAX = 10,
  DES_CADRE_ONGLET = 11,     // tab controls
};

// Style bits of a frame side.
constexpr std::uint8_t DES_LIGNE = 0x01;     // a one-pixel line in the frame colour
constexpr std::uint8_t DES_RELIEF1 = 0x02;   // relief bits (a button's look); the line and this
constexpr std::uint8_t DES_RELIEF2 = 0x04;   // one count in lDES_EpaisseurRelief
constexpr std::uint8_t DES_CREUX = 0x08;     // the relief is sunken (dark top-left)

#pragma pack(push, 1)
struct DES_Cote {                // one frame side (12 bytes)
  std::uint8_t cStyle;           // DES_LIGNE, relief bits, DES_CREUX
  std::int8_t cLargeur;          // relief width in pixels; negative: a double 3-D border
  GDI_Couleur stClair;           // light side (top, left)
  GDI_Couleur stSombre;          // dark side (bottom, right), also the line's colour
};
struct DES_DescCadre {           // 34 bytes
  std::uint8_t cGenre;           // DES_CADRE_*
  DES_Cote stExterieur;          // outer side
  DES_Cote stInterieur;          // inner side
  std::int16_t nMarges[4];       // left, top, right, bottom
  std::uint8_t cFlags;           // 1 margins given (else the defaults), 2 corner pixels in the second colour
};
struct DES_Cadre {               // the frame record of a control (36 bytes)
  std::uint8_t cGenre;           // DES_CADRE_*
  std::int16_t nLargeur;         // outer width and height
  std::int16_t nHauteur;
  win::RECT rcLibelle;           // caption rectangle, relative to the control
  win::RECT rcControle;          // zone rectangle (where the control window lies)
  std::int16_t nMarges[4];       // margins inside the frame
  std::int16_t nHauteurLigne;    // caption line height
  std::int16_t nHauteurLigne2;   // second line height
  std::int16_t nDecalage;        // offset of the caption on the frame line
  std::uint8_t cEpaisseur;       // frame thickness (outer + inner)
};
#pragma pack(pop)
static_assert(sizeof(DES_Cote) == 12 && sizeof(DES_DescCadre) == 34 && sizeof(DES_Cadre) == 36);

// Frame set-up of a control record: from a frame description (null: the
// system's default frame) over the control's outer size; FALSE for an
// unknown kind.
std::int16_t bDES_PrepareCadre(DES_Cadre* out, const DES_DescCadre* frame, std::int16_t width, std::int16_t height);
std::int16_t bCHP_CadreSysteme(const DES_DescCadre* frame);
std::uint16_t lDES_EpaisseurRelief(std::uint8_t flags);
// Draws a frame on the rectangle and shrinks the rectangle to its inside.
void vDES_DessineCadre(win::HDC dc, const DES_DescCadre* frame, win::RECT* rect);
// Text in a rectangle: alignment flags 0x08 centred (0x10 top, 0x80 bottom),
// 0x20 right, 0x100 word wrap, 0x200 the greyed (embossed) look.
std::int16_t nDES_TexteRect(win::HDC dc, const char* text, std::uint32_t colour, const win::RECT* rect,
                            std::uint16_t flags);
// WM_DRAWITEM of the runtime's windows; 1 when drawn.
std::int16_t nDES_TraiteDrawItem(const void* drawItem);
// The 3-D colours: window frame, button shadow, highlight, face, face.
void vDES_CouleursRelief(std::uint32_t out[5]);

constexpr std::uint16_t DES_CENTRE = 0x08, DES_HAUT = 0x10, DES_DROITE = 0x20, DES_BAS = 0x80;
constexpr std::uint16_t DES_LIGNES = 0x100, DES_GRISE = 0x200;

}  // namespace kv
