// Pictures: the picture record, the image kinds and the image file readers.
//
// IMG_Cache is one zero-filled global block of the allocation layer, shared
// with the outside image library (which returns the same record), packed:
//
//   16-bit form                         Win32 form
//     0  u16   flags of the cache         0  u16
//     2  far   picture bits               2  u32
//     6  far   mask bits (icon, ZAD)      6  u32
//    10  i16   use count                 10  i16
//    12  u16   set to -1 on a change     12  u32
//    14  u16   device bitmap/metafile    16  u32
//    16  u16   palette                   20  u32
//    18  261   shared name               24  261
//   279  far   next record of the ring  285  u32
//   283  far   previous record          289  u32
//   287  40    BITMAPINFOHEADER         293  40
//   327  4n    RGBQUAD palette          333  4n
//
// and 4 spare bytes after the palette (331 / 337 + 4n bytes in all). Every
// pointer of the record is a far pointer (selector:offset) of a global
// block, in both forms: a native address does not fit in 32 bits. Bits are
// the rows of a device-independent bitmap, bottom row first, each padded to
// 4 bytes; for a metafile, the metafile's own bytes. The header's
// compression is always 0: compressed files are expanded when read.
//
// The word at offset 0, which the readers leave 0, is the cache's own: the
// container argument of the load + 1 (bits 0-14) and 0x8000 for a picture
// dithered to 16 colours, so that a name in two containers, or a dithered
// and a plain copy, are separate pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

namespace kv {

// Image kinds.
constexpr std::int16_t IMG_INCONNU = -1;
constexpr std::int16_t IMG_BMP = 0;
constexpr std::int16_t IMG_PCX = 1;
constexpr std::int16_t IMG_ICO = 2;
constexpr std::int16_t IMG_TIF = 3;
constexpr std::int16_t IMG_OS2 = 4;
constexpr std::int16_t IMG_AUCUNE = 5;
constexpr std::int16_t IMG_ZAD = 6;
constexpr std::int16_t IMG_WMF = 7;
constexpr std::int16_t IMG_GIF = 8;
constexpr std::int16_t IMG_JPG = 11;

// Load flags (the low byte of a descriptor's flags).
constexpr std::uint16_t IMG_ENTETE_SEUL = 0x01;  // header and palette only
constexpr std::uint16_t IMG_SILENCE = 0x02;      // no boxes during the load
constexpr std::uint16_t IMG_TRAMAGE = 0x04;      // may be dithered to 16 colours

#pragma pack(push, 1)
struct IMG_EnteteBitmap {  // BITMAPINFOHEADER
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
struct IMG_Rgb {  // RGBQUAD
  std::uint8_t bleu, vert, rouge, zero;
};

struct IMG_Cache {
  std::uint16_t wCache;      // container + 1, 0x8000 dithered
  win::FARPTR lpBits;        // picture bits
  win::FARPTR lpMasque;      // mask bits, inside the same block
  std::int16_t nUtilisations;
#if KV_WIN32
  std::uint32_t dwChange;    // -1 after a change of file
  std::uint32_t hBitmap;     // device bitmap or metafile; -1 failed
  std::uint32_t hPalette;    // logical palette; -1 none
#else
  std::uint16_t dwChange;
  std::uint16_t hBitmap;
  std::uint16_t hPalette;
#endif
  char szNom[261];
  win::FARPTR lpSuivant;
  win::FARPTR lpPrecedent;
  IMG_EnteteBitmap entete;
  IMG_Rgb palette[1];        // 2^bits entries for 1, 4 and 8 bits
};
#pragma pack(pop)
static_assert(sizeof(IMG_EnteteBitmap) == 40);
#if KV_WIN32
static_assert(sizeof(IMG_Cache) == 337 && offsetof(IMG_Cache, entete) == 293);
#else
static_assert(sizeof(IMG_Cache) == 331 && offsetof(IMG_Cache, entete) == 287);
#endif
constexpr std::uint16_t IMG_TAILLE_CACHE = sizeof(IMG_Cache);

constexpr std::uint16_t IMG_CACHE_CONTENEUR = 0x7FFF;
constexpr std::uint16_t IMG_CACHE_TRAME = 0x8000;

// Largest picture the readers take, in bytes of bits (a hostile size is a
// refusal, never a shortage that ends the client).
constexpr std::uint64_t IMG_OCTETS_MAX = 256u << 20;

// Record size for a depth: the base + 4 x 2^bits, in 16 bits (so 16 and more
// bits per pixel give the base).
std::uint16_t wIMG_TailleDescripteur(std::uint16_t bits);
// 2^bits in 16 bits (0 for 16 and more).
std::uint16_t nIMG_NbCouleurs(std::uint16_t bits);
// Bytes of one row, padded to 4: (width x bits x planes + 7) / 8. A depth of
// more than 8 bits counts as 24, except 16 and 32, which count as they are
// (their rows would otherwise be read short). 0 for a negative width.
std::int32_t lIMG_TailleLigne(std::int32_t width, std::uint16_t bits, std::uint16_t planes);

// The two built-in 16-colour tables, red, green, blue.
extern const std::uint8_t kIMG_CouleursPc[16][3];
extern const std::uint8_t kIMG_CouleursWindows[16][3];

// Addresses of a record's parts (null when the far pointer is 0 or stray).
std::uint8_t* pIMG_Bits(const IMG_Cache* c);
std::uint8_t* pIMG_BitsMasque(const IMG_Cache* c);
// Bytes of the picture's bits (rows x height; the metafile's size).
std::uint32_t dwIMG_TailleBits(const IMG_Cache* c);

// Kind of a file; upper-cases the name in place.
std::int16_t nIMG_TypeFichier(char* name, std::int16_t conteneur);
std::int16_t nIMG_ControleIcone(const std::uint8_t* bytes, std::uint16_t count);
std::int16_t nIMG_ChercheEnteteWmf(std::int32_t fileSize, std::uint16_t count, const std::uint8_t* bytes);
std::int16_t bIMG_EstPcx(const std::uint8_t* bytes, std::uint16_t count);

// Readers: a new record, or null after reporting the failure. `flags` bit 0
// asks for the header and the palette only.
IMG_Cache* pstIMG_LitBmp(const char* name, std::int16_t conteneur, std::uint16_t flags);
IMG_Cache* pstIMG_LitBmpOuvert(std::int16_t h, const char* name, std::int16_t zad, std::uint16_t flags);
IMG_Cache* pstIMG_LitOs2(const char* name, std::int16_t conteneur, std::uint16_t flags);
IMG_Cache* pstIMG_LitZad(const char* name, std::int16_t conteneur, std::uint16_t flags);
IMG_Cache* pstIMG_LitIcone(const char* name, std::int16_t conteneur, std::uint16_t flags);
IMG_Cache* pstIMG_LitWmf(const char* name, std::int16_t conteneur);
IMG_Cache* pstIMG_LitPcx(const char* name, std::int16_t conteneur, std::uint16_t flags);
std::int16_t bIMG_PlansVersPixels(const std::uint8_t* line, std::uint16_t planes, std::uint16_t bitsPerPlane,
                                  std::uint16_t planeBytes, std::uint32_t width, std::uint8_t* out);

// A new record for a depth (zero-filled), and the record with its bits freed.
IMG_Cache* pstIMG_NouveauCache(std::uint16_t bits);
void vIMG_LibereCache(IMG_Cache* c);

// The filter text of file dialogs; the number of entries. The buffer holds
// length + 1 bytes.
std::int16_t nIMG_FiltresImages(char* out, std::uint16_t length, std::int16_t tout, const char* caption);
std::int16_t nIMG_ListeFiltres(char* out, std::uint16_t length, std::int16_t tout, const char* caption);
// "ABR\twidth\theight\tbits", or "BAD\t\t\t"; the buffer holds length + 1.
char* pszIMG_InfoImage(const char* name, char* out, std::uint16_t length);

}  // namespace kv
