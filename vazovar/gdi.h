// The drawing-object cache of a client: fonts, pens and brushes made once
// for a description and handed out from sorted caches for the life of the
// client; font descriptions and control aspects interned with use counts;
// the colour records of controls; the default interface font; the shared
// null brush.
//
// GDI_Police, the runtime's font description (98 bytes):
//   0 i16 height (LOGFONT)   2 i16 width   4 i16 weight
//   6 81  face name, zero-terminated, the tail zero when interned
//  87 i16 escapement  89 i16 orientation
//  91 u16 style bits: 1 italic, 2 underline, 4 strike-out, 8 fitted to the screen
//  93 5   character set, output precision, clip precision, quality, pitch and family
//
// Colour cells: 5 bytes {RGB or system colour, code byte}: a code c > 0 is
// the system colour c - 1, 0 the stored RGB value. Fill cells add a sixth
// "present" byte (0: transparent).
//
// The caches (pens, brushes, fonts) keep rows sorted by their description
// bytes; an object is made on the first request and deleted at the window
// layer's end, never before.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/font.h"
#include "win/types.h"

namespace kv {

struct IMG_Image;

#pragma pack(push, 1)
struct GDI_Police {
  std::int16_t nHauteur;       // LOGFONT height
  std::int16_t nLargeur;       // LOGFONT width
  std::int16_t nGraisse;       // weight (400 normal, 700 bold)
  char szNom[81];              // face name
  std::int16_t nEchappement;   // escapement
  std::int16_t nOrientation;   // orientation
  std::uint16_t wStyle;        // GDI_ITALIQUE ...
  std::uint8_t cJeu;           // character set
  std::uint8_t cPrecisionSortie;
  std::uint8_t cPrecisionClip;
  std::uint8_t cQualite;
  std::uint8_t cFamille;       // pitch and family
};
struct GDI_Couleur {           // a colour cell (5 bytes)
  std::uint32_t dwRgb;         // RGB value, or unused when cCode is set
  std::uint8_t cCode;          // system colour + 1, 0 the RGB value
};
struct GDI_Fond {              // a fill cell (6 bytes)
  std::uint32_t dwRgb;
  std::uint8_t cCode;          // system colour + 1, 0 the RGB value
  std::uint8_t cPresent;       // 0: transparent
};
// GDI_Couleurs, the colour record of a control or a window.
struct GDI_Couleurs {
  std::uint8_t cFlags;         // 1 the background brush is made, 2 the text colour is set
  GDI_Fond stFond;             // background cell
  std::uint32_t dwFond;        // background RGB value
  win::HBRUSH hFond;           // background brush (the null brush when transparent)
  GDI_Couleur stTexte;         // text cell
  std::uint32_t dwTexte;       // text RGB value
};
#pragma pack(pop)
static_assert(sizeof(GDI_Police) == 98 && sizeof(GDI_Couleur) == 5 && sizeof(GDI_Fond) == 6);
static_assert(sizeof(GDI_Couleurs) == 22);

constexpr std::uint16_t GDI_ITALIQUE = 1, GDI_SOULIGNE = 2, GDI_BARRE = 4, GDI_AJUSTEE = 8;
constexpr std::uint8_t GDI_COULEURS_FOND = 1, GDI_COULEURS_TEXTE = 2;
// The "none" colour code of captions (3.121: the caption line's colour).
constexpr std::uint8_t GDI_COULEUR_AUCUNE = 19;

// Window-layer start and end of the caches (at the layer's start, and at its
// end).
std::int16_t bGDI_InitCaches();
void vGDI_LibereCaches();

// Fonts: a font of the cache for a description (the system font for null).
win::HFONT hGDI_Police(const GDI_Police* description);
void vGDI_DecritPolice(win::LOGFONT* out, const GDI_Police* description);
// After the system's fonts changed: every cached font that no longer
// selects is made again from its description, then the window is redrawn.
void vGDI_RecreePolices(win::HWND window);
// The default interface font, made at the layer's start.
win::HFONT hGDI_PoliceDefaut();
// The built-in default description of the current look.
const GDI_Police* pstGDI_PoliceDefaut();
// Interned font descriptions: the shared copy (use count + 1); null takes
// the default description; null when memory runs out.
const GDI_Police* pstGDI_PartagePolice(const GDI_Police* description);
void vGDI_LiberePolice(const GDI_Police* shared);

// Pens and brushes from the caches.
win::HPEN hGDI_Crayon(std::int16_t style, std::int16_t width, std::uint32_t colour);
win::HBRUSH hGDI_BrosseUnie(std::uint32_t colour);
win::HBRUSH hGDI_Brosse(std::int16_t style, std::uint32_t colour, std::int16_t hatch);
// A new solid brush of a fill cell's colour, or the shared null brush when
// the cell is not present; the caller deletes it with bGDI_SupprimeObjet.
win::HBRUSH hGDI_BrosseCouleur(const GDI_Fond* cell);
win::HBRUSH hGDI_BrosseNulle();
// Deletes a drawing object unless it is the shared null brush.
std::int16_t bGDI_SupprimeObjet(win::HGDIOBJ object);

// Colour cells.
std::uint32_t lDES_CouleurSys(const GDI_Couleur* cell);
std::uint32_t lDES_CouleurSys2(const GDI_Fond* cell);
// Colour records: copies the cells (null keeps the record's), makes the
// background brush; returns the text colour.
std::uint32_t nGDI_FixeCouleurs(GDI_Couleurs* record, const GDI_Fond* fond, const GDI_Couleur* texte);
// Bit 1: the background brush; bit 2: the text colour.
void vGDI_LibereCouleurs(GDI_Couleurs* record, std::int16_t which);
void vGDI_FondGris(GDI_Couleurs* record);

// Text measures on the screen.
std::int16_t nGDI_HauteurLigne(const GDI_Police* description);
std::int16_t nGDI_LargeurTexte(const GDI_Police* description, const char* text);
void vGDI_TailleTexte(win::HDC dc, const char* text, std::int16_t length, std::int16_t* width,
                      std::int16_t* height);
// The width of "EEEEWIwi" in a font on the screen.
std::int16_t nGDI_LargeurMoyenne(const win::LOGFONT* font);
// The size of one component of a picture strip (rows and columns of 0 count
// as 1; 2 less each way for a framed picture); 0 without a descriptor.
std::int16_t bGDI_TailleCellule(const IMG_Image* picture, std::int16_t* width, std::int16_t* height);
// The message bar's two built-in fonts: bold MS Sans Serif 18 x 7, and the
// Helv 14 x 6 that the bar uses.
std::int16_t bGDI_PolicesBarre(GDI_Police* large, GDI_Police* small);

// Invalidation helpers of the window services.
std::int16_t bGDI_Invalide(win::HWND hwnd, const win::RECT* rect, std::int16_t erase);
void vGDI_Redessine(win::HWND hwnd, const win::RECT* rect, std::int16_t erase);

}  // namespace kv
