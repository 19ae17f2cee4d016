// Image descriptors, the picture cache of a client and the image layer's
// start and end.
//
// IMG_Image, the descriptor that client programs allocate and pass to the
// exported image calls (packed; offsets 16-bit / Win32):
//
//     0 /   0  4    reserved
//     4 /   4  u8   frame flag: each cell has a 1-pixel frame not drawn
//     5 /   5  u16  1 after initialisation
//     7 /   7  u16  rows of cells (1: whole picture)
//     9 /   9  u16  columns of cells
//    11 /  11  u16  1 after initialisation
//    13 /  13  u16  display mode
//    15 /  15  owner window (16 / 32 bits)
//    17 /  19  u16  current cell
//    23 /  29  i16  image kind
//    29 /  35  u16  flags: load flags, 0x100 greyed, 0x200 transparency set
//    31 /  37  i32  width        35 / 41  i32  height
//    39 /  45  u32  transparency colour (-1 none)
//    43 /  49  transparency mask bitmap (16 / 32 bits)
//    45 /  53  261  file name
//   306 / 314  far  the picture (a record of the cache), 0 when none
//
// The cache is a ring of IMG_Cache records per client, behind a head record
// that holds no picture; a record is shared by every descriptor that loads
// the same upper-cased name from the same container, and lives while its use
// count is above 0.
#pragma once

#include <cstdint>

#include "output/img.h"
#include "output/img_dll.h"

namespace kv {

constexpr std::uint16_t IMG_GRISE = 0x100;
constexpr std::uint16_t IMG_AVEC_TRANSPARENCE = 0x200;
constexpr std::uint32_t IMG_SANS_TRANSPARENCE = 0xFFFFFFFFu;
constexpr std::uint32_t IMG_MAGENTA = 0x00FF00FFu;  // RGB(255, 0, 255)

#pragma pack(push, 1)
struct IMG_Image {
  std::uint8_t reserve0[4];
  std::uint8_t bCadre;
  std::uint16_t wUn1;
  std::uint16_t nLignes;
  std::uint16_t nColonnes;
  std::uint16_t wUn2;
  std::uint16_t nMode;
  IMG_Handle hFenetre;
  std::uint16_t nCellule;
#if KV_WIN32
  std::uint8_t reserve1[8];
#else
  std::uint8_t reserve1[4];
#endif
  std::int16_t nType;
  std::uint8_t reserve2[4];
  std::uint16_t wFlags;
  std::int32_t lLargeur;
  std::int32_t lHauteur;
  std::uint32_t dwTransparence;
  IMG_Handle hMasque;
  char szNom[261];
  win::FARPTR lpImage;
};

// What BEXE_REMPLITINFOS fills: the header and 256 palette entries.
struct IMG_Infos {
  IMG_EnteteBitmap entete;
  IMG_Rgb palette[256];
};
#pragma pack(pop)
#if KV_WIN32
static_assert(sizeof(IMG_Image) == 318 && offsetof(IMG_Image, nType) == 29 && offsetof(IMG_Image, szNom) == 53);
#else
static_assert(sizeof(IMG_Image) == 310 && offsetof(IMG_Image, nType) == 23 && offsetof(IMG_Image, szNom) == 45);
#endif
static_assert(sizeof(IMG_Infos) == 1064);

// What the image layer knows of the display (read from a screen device
// context at the layer's start).
struct IMG_Ecran {
  std::int16_t bPalette;        // a palette device with more entries than reserved ones
  std::int16_t nEntreesLibres;  // palette size - reserved entries, at least 0
  std::uint16_t nCouleurs;      // 2^(bits x planes) in 16 bits: 0 above 15 bits
  std::int16_t bGrandesPolices; // logical pixels per inch other than 96
};
void vIMG_FixeEcran(const IMG_Ecran& ecran);
IMG_Ecran stIMG_Ecran();
// The client's palettes: the identity palette (0 when the display has no
// 256-colour palette) and the palette of the picture drawn last (-1 none).
struct IMG_EtatPalettes {
  std::uint16_t hIdentite;
  std::uint32_t hDerniere;
};
IMG_EtatPalettes* pstIMG_Palettes();

// Descriptors and loads.
void vIMG_InitDescripteur(IMG_Image* d, const char* name, std::int16_t conteneur);
std::int16_t bIMG_LitImage(IMG_Image* d, std::int16_t conteneur, std::uint16_t flags);
std::int16_t bIMG_Recharge(IMG_Image* d, std::int16_t conteneur, std::int16_t sansTramage);
std::int16_t bIMG_InitEtCharge(IMG_Image* d, const char* name, std::int16_t conteneur);
std::int16_t bIMG_ChangeFichier(IMG_Image* d, const char* name, std::int16_t conteneur);
std::int16_t nIMG_LibereImage(IMG_Image* d);
std::int16_t bIMG_LitInfos(const char* name, std::int16_t conteneur, IMG_Infos* out, std::uint16_t flags);
std::int16_t bIMG_FixeGrise(IMG_Image* d, std::int16_t on);
std::int16_t nIMG_FixeTransparence(IMG_Image* d, std::uint32_t colour);
std::int16_t bIMG_AvecTransparence(const IMG_Image* d);
// The picture of a descriptor, null when none.
IMG_Cache* pstIMG_Image(const IMG_Image* d);
// A name with ESC "MT" in it: the name without those characters, and TRUE
// (the picture is drawn with magenta as transparent).
std::int16_t bIMG_RetireTransparence(char* name);

// The nine pictures of a window, which captions name 1 to 9: far pointers
// to descriptors of the allocation layer and the mask of those allocated
// (a part of the window record).
#pragma pack(push, 1)
struct IMG_ImagesFenetre {
  win::FARPTR lpImages[9];
  std::uint16_t wAllouees;
};
#pragma pack(pop)
static_assert(sizeof(IMG_ImagesFenetre) == 38);
// Loads picture `index` (0-8) of a window from a name (ESC "MT" in it: drawn
// with magenta as transparent), as a strip or grid of rows x columns cells
// (low bytes), framed or not; FALSE after message 2340 for another index,
// or when the picture cannot be loaded.
std::int16_t bIMG_ChargeImageListe(IMG_ImagesFenetre* w, std::int16_t index, const char* name, std::uint16_t rows,
                                   std::uint16_t columns, std::int16_t framed, std::int16_t conteneur);
// Releases and frees the window's pictures (the window closes).
void vIMG_LibereImagesFenetre(IMG_ImagesFenetre* w);

// Start and end of a client's image layer (the window layer calls them).
std::int16_t bIMG_Init(std::uint16_t instance);
void vIMG_Fin();
// The ring head of the client (null before the start).
IMG_Cache* pstIMG_Tete();

// The outside image library, loaded once per client (a failure is kept).
std::int16_t bIMG_ChargeDllImages(std::uint16_t instance);
void vIMG_DechargeDllImages();
void vIMG_LieDllImages();
std::int16_t nIMG_TypeImageDll(const char* name, std::int16_t conteneur);
void vIMG_FormatReconnuDll(char* place, std::uint16_t room);

// The dithering option.
void vIMG_FixeTramage(std::int16_t on);
std::int16_t bIMG_Tramage();

}  // namespace kv
