/* Pictures: the runtime's image calls (KVEXE416.so) and the entries of the
 * outside image library (KVIMG416.so), which reads TIFF, GIF, JPEG and PNG
 * files for the runtime.
 *
 * Link with `pkg-config --libs korvan` (the runtime's calls). The image
 * library is loaded and bound by the runtime itself; its entries are
 * declared here for programs that load it by name (dlopen/dlsym).
 *
 * Records cross as bytes: a picture descriptor is 310 bytes, zero-filled by
 * the caller before its first load and handed back unchanged; information
 * records are 1,064 bytes (a 40-byte BITMAPINFOHEADER and 256 RGBQUADs).
 * Window and DC handles are the platform's 16-bit handles. Texts are ANSI.
 */
#ifndef KORVAN_KVIMAGE_H
#define KORVAN_KVIMAGE_H

#include <stdint.h>

#include "korvan/kvexe.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KORVAN_INTERNAL_TYPES
typedef struct IMG_Image {
  uint8_t bytes[310];
} IMG_Image;
typedef struct IMG_Infos {
  uint8_t bytes[1064];
} IMG_Infos;
typedef struct IMG_Rect {
  int16_t left, top, right, bottom;
} IMG_Rect;
typedef struct IMG_Cache IMG_Cache; /* a picture as the library reads it */
typedef uint16_t IMG_Handle;
#endif

/* --- the runtime's image calls; `key` names the client (its data
 * segment's selector) --- */

/* Loads the picture file or library member `name` into the descriptor. */
int16_t BEXE_CHARGEIMAGE(uint16_t key, const char* name, IMG_Image* d, uint16_t flags);
/* Draws the descriptor's picture on `dc` for `window`, the part `paint`
 * of it (required), offset by dx, dy. */
int16_t BEXE_AFFICHEIMAGE(uint16_t key, IMG_Handle window, IMG_Handle dc, IMG_Image* d, const IMG_Rect* paint,
                          int16_t dx, int16_t dy);
/* Releases the descriptor's picture (the last user frees it). */
int16_t BEXE_FINIMAGE(uint16_t key, IMG_Image* d);
/* The file-selector filter of the picture kinds read, into `out`. */
int16_t NEXE_FORMATRECONNU(uint16_t key, char* out, uint16_t length, int16_t all, const char* caption);
/* The kind of a picture file (0 when not a picture). */
int16_t NEXE_TYPEIMAGE(uint16_t key, const char* name);
/* The header and palette of a picture file or member. */
int16_t BEXE_REMPLITINFOS(uint16_t key, const char* name, int16_t container, IMG_Infos* out, uint16_t flags);
/* A picture's information text, into a buffer of `length` bytes. */
int16_t BEXE_GETINFOIMAGE(const char* name, char* out, int16_t length);
/* Asks the client's running program to stop (its stop code, which the
 * step machine reads). */
int16_t EXE_ARRETBRUTAL(uint16_t key);

/* --- the image library's entries (KVIMG416.so); the first argument is
 * the client's data segment --- */

IMG_Cache* pstIMG_LectureImage(uint16_t ds, IMG_Handle owner, const char* name, int16_t container,
                               uint16_t flags);
void IMG_FormatReconnu(char* place, uint16_t room);
int16_t nIMG_TypeImage(uint16_t ds, const char* name, int16_t container);
int16_t bIMG_InitInstance(uint16_t ds, IMG_Handle instance, INS_TableVersions* versions);
void bIMG_FinInstance(uint16_t ds);
char* pszIMG_GetMessage(uint16_t ds, char* out, int16_t length);

#ifdef __cplusplus
}
#endif

#endif
