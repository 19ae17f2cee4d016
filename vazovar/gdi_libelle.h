// Captions with escape codes: one renderer draws a caption or a cell text
// into a device context (normal or selected colours), measures it, strips
// its codes, or releases the pictures it names.
//
// Plain text: byte 0x1F makes the next character text; '&' not followed by
// ESC makes the next character the mnemonic (underlined); the terminator
// (0x1E inside an aligned block) ends the text. ESC (27) and a letter is a
// command; the pending text is drawn before each command but V:
//
//   F colour / T colour   background / text colour ("S" the system's)
//   G                     the context's own colours again
//   H, L                  nothing
//   X, Y [A][+|-]digits   moves x or y (relative with a sign), at most 3275
//   M d / N [X|Y] d       remembers / goes back to position mark d (0-9)
//   D, E, R (l,t,r,b[,colour[,colour]])
//                         line (colour = pen), ellipse, rectangle (fill, pen)
//   C [B|H|V][C|D|G] (RS text RS [,x[,y[,right[,bottom]]]])
//                         the text aligned in a box (not nested)
//   B d[,][index]         component of the owner window's picture strip d
//   B N name[]            a picture file, kept in the context's cache
//   ESC B d name[rows][columns][,C]
//                         declares strip d (answer -2)
//   ESC X [A][+|-]digits  the context's x offset (answer -3)
//   ESC T c, ESC F c      skipped
//   V, W                  stripping: a part to keep; the rest kept as it is
//
// A colour is a letter (W N b j v m r c g B J V M R C G, T transparent,
// S the system's, D the code -3), or RGB(r,g,b) / RVB(r,g,b).
#pragma once

#include <cstdint>

#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;

#pragma pack(push, 1)
// A row of a context's picture cache (87 bytes), rows sorted by name.
struct GDI_ImageLibelle {
  std::uint16_t nUtilisations;  // captions that named it
  char szNom[81];               // upper case
  win::FARPTR lpImage;          // its IMG_Image (allocation layer)
};
// The caption context of a drawing object (a control or a window).
struct GDI_ContexteLibelle {
  std::uint16_t wFlags;         // GDI_LIB_CACHE, GDI_LIB_MAGENTA
  std::int32_t lTexte;          // text colour (GDI_COUL_SYSTEME)
  std::int32_t lFond;           // background (GDI_COUL_TRANSPARENT, GDI_COUL_SYSTEME)
  win::HDC hDC;                 // where to draw; 0 measures on the screen
  win::RECT rcZone;             // layout and clipping area
  std::uint16_t nCapacite;      // cache rows allocated
  std::uint16_t nNombre;        // cache rows used
  std::int16_t nImageDefaut;    // from bRUN_InitListeImages
  std::int16_t nCouleurDefaut;  // colour code of the default, -1 none
  std::int16_t nImbrication;    // depth of aligned sub-texts being drawn
  std::int16_t nDecalageX;      // added to every x (ESC ESC X)
  win::FARPTR lpCache;          // GDI_ImageLibelle rows
};
#pragma pack(pop)
static_assert(sizeof(GDI_ImageLibelle) == 87);

constexpr std::uint16_t GDI_LIB_CACHE = 0x01;    // the context owns a picture cache
constexpr std::uint16_t GDI_LIB_MAGENTA = 0x04;  // pictures drawn with magenta transparent
constexpr std::uint16_t GDI_LIB_GARDE = 0x08;    // the cache keeps its pictures until it goes (no uses counted)

constexpr std::int32_t GDI_COUL_TRANSPARENT = -1;
constexpr std::int32_t GDI_COUL_SYSTEME = -2;
constexpr std::int32_t GDI_COUL_D = -3;

enum : std::int16_t {
  GDI_LIB_DESSINE = 1,    // draw
  GDI_LIB_MESURE = 2,     // measure only
  GDI_LIB_EPURE = 3,      // strip the codes: the plain text written back
  GDI_LIB_LIBERE = 4,     // release the named pictures from the cache
  GDI_LIB_FOCUS = 5,      // draw selected, with a focus rectangle
  GDI_LIB_SELECTION = 6,  // draw selected
};
constexpr std::int16_t GDI_LIB_TAILLE_MAX = 600;

// The width (low word) and height (high word) of the region the text
// covered; -1 on failure, -2 after a strip declaration, -3 after an x-offset
// setting; after a syntax error its message's answer (sign-extended). In
// mode 3 `text` receives the plain text (never longer than the text). The
// owner is the window whose picture strips ESC B names (may be null).
std::int32_t nGDI_DessineLibelle(FEN_Contexte* owner, GDI_ContexteLibelle* context, char* text, std::int16_t mode);

// A colour at `text`: 1 with the colour and the characters used, 2 for a
// ',' (nothing used), 0 for anything else.
std::int16_t nGDI_LitCouleur(const char* text, std::int32_t* colour, std::int16_t* length);

// With the context's flag GDI_LIB_CACHE: its picture cache of 2 rows, the
// default picture and colour (-1 without one), the magenta rule when
// `transparent`; FALSE when the cache cannot be had.
std::int16_t bRUN_InitListeImages(GDI_ContexteLibelle* context, std::int16_t image, const GDI_Couleur* colour,
                                  std::int16_t transparent);
// Frees every picture of the cache and the cache; TRUE.
std::int16_t bRUN_LibereListeImages(GDI_ContexteLibelle* context);

// TRUE when a text needs the renderer: an escape, a literal, or with
// `mnemonics` a '&'.
std::int16_t bGDI_LibelleRiche(const char* text, std::int16_t mnemonics = 1);

// A control's own caption context (`slot`, its far pointer, read and
// written by value): made when a caption first names a picture file (or
// always with `force`), its cache then holds one use of each picture the
// control's current caption names, so painting never loads them again; a
// changed caption gives the old pictures back and takes the new ones. The
// new slot (0 while none is needed or memory is short).
win::FARPTR lGDI_PrepareLibelle(win::FARPTR slot, FEN_Contexte* owner, const char* text, bool force = false);
GDI_ContexteLibelle* pstGDI_ContexteLibelle(win::FARPTR slot);
// The context, its pictures and the kept caption freed (the control goes).
void vGDI_LibereContexteLibelle(win::FARPTR slot);

// The picture cache of a window's list and table cells and of its formatted
// title: every picture they name loaded once, on first need, and kept until
// the window goes (null when memory is short). Started again empty when
// full.
GDI_ContexteLibelle* pstGDI_ImagesCellules(FEN_Contexte* window);
void vGDI_LibereImagesCellules(FEN_Contexte* window);
// nGDI_DessineLibelle with the pictures from the window's cell cache.
std::int32_t nGDI_DessineAvecImages(FEN_Contexte* window, GDI_ContexteLibelle* context, char* text, std::int16_t mode);

// Alignment of nGDI_DessineLibelleAligne: left and centred vertically
// unless told.
constexpr std::uint16_t GDI_ALIGNE_CENTRE = 0x01, GDI_ALIGNE_DROITE = 0x02, GDI_ALIGNE_HAUT = 0x04,
                        GDI_ALIGNE_BAS = 0x08;
// Draws a caption in an area as the controls align theirs: measured, then
// drawn in `mode` (1, 5 or 6) at the place its size gives, clipped to the
// area, in the font selected into `dc`, its pictures from the cache of
// `own` when given. Returns what the drawing answered.
std::int32_t nGDI_DessineLibelleAligne(FEN_Contexte* owner, win::HDC dc, const char* text, const win::RECT& area,
                                       std::int32_t fore, std::int32_t back, std::uint16_t align, std::int16_t mode,
                                       GDI_ContexteLibelle* own = nullptr);

// The width of a caption in a font (null: the default one): a text with
// codes as the renderer lays it out, a plain one as it stands.
std::int16_t nGDI_LargeurLibelle(const GDI_Police* font, const char* text);

}  // namespace kv
