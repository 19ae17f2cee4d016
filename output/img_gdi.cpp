// The device side of pictures: objects, the display, dither patterns,
// palettes and the DIB of a device bitmap.
#include "output/img_gdi.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "output/img_tramage.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/paint.h"
#include "win/palette.h"
#include "win/window.h"

namespace kv {
namespace {

// Wraps the GDI work of the picture layer: it reads what the display can do, paints backgrounds,
// makes and swaps palettes, and turns a device bitmap into a DIB that bIMG_SauveBitmap puts in a
// record for saving. A palette handle has two values that are no palette, 0 for not yet tried and
// IMG_AUCUNE_PALETTE for tried in vain, and Reelle turns away both. Palette swaps come in pairs,
// where hIMG_ChoisitPalette returns the handle that vIMG_RetablitPalette puts back.
constexpr std::uint32_t IMG_AUCUNE_PALETTE = IMG_HANDLE_ECHEC;

bool Reelle(std::uint32_t palette) { return palette != 0 && palette != IMG_AUCUNE_PALETTE; }

// A screen DC for the time of a scope.
struct Ecran {
  win::HDC dc = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ~Ecran() {
    if (dc) win::DeleteDC(dc);
  }
};

// A BITMAPINFO with room for 256 entries.
struct Info {
  win::BITMAPINFOHEADER h;
  win::RGBQUAD couleurs[256];
};

}  // namespace

std::int16_t bIMG_SupprimeObjet(std::uint32_t handle) {
  return handle && win::DeleteObject(static_cast<win::HGDIOBJ>(handle)) ? 1 : 0;
}

std::int16_t bIMG_SupprimeMetafile(std::uint32_t handle) {
  return handle && win::DeleteMetaFile(static_cast<win::HMETAFILE>(handle)) ? 1 : 0;
}

IMG_Ecran stIMG_EcranCourant() {
  Ecran e;
  IMG_Ecran out{0, 0, 0, 0};
  if (!e.dc) return out;
  const int size = win::GetDeviceCaps(e.dc, win::SIZEPALETTE);
  const int reserved = win::GetDeviceCaps(e.dc, win::NUMRESERVED);
  out.bPalette = (win::GetDeviceCaps(e.dc, win::RASTERCAPS) & win::RC_PALETTE) && size > reserved;
  out.nEntreesLibres = static_cast<std::int16_t>(out.bPalette ? size - reserved : 0);
  const int depth = win::GetDeviceCaps(e.dc, win::BITSPIXEL) * win::GetDeviceCaps(e.dc, win::PLANES);
  // Bits and planes multiply: 4 planes of 1 bit give depth 4 and 16 colours. From depth 16 on the
  // count would not fit in 16 bits, and 0 stands for that.
  out.nCouleurs = depth < 16 ? static_cast<std::uint16_t>(1u << depth) : 0;
  out.bGrandesPolices = win::GetDeviceCaps(e.dc, win::LOGPIXELSY) != 96;
  return out;
}

// Lets GDI dither the colour on a 4-bit bitmap and reads the pattern back as 64 colour numbers,
// row by row from the top. out stays all zero if an object or the reading fails.
void vIMG_MotifBrosse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t out[64]) {
  std::memset(out, 0, 64);
  const win::HDC dc = win::CreateCompatibleDC(0);
  const win::HBITMAP bm = win::CreateBitmap(8, 8, 1, 4, nullptr);
  const win::HBRUSH brush = win::CreateSolidBrush(win::RGB(red, green, blue));
  if (dc && bm && brush) {
    const win::HGDIOBJ old = win::SelectObject(dc, bm);
    const win::RECT all{0, 0, 8, 8};
    win::FillRect(dc, &all, brush);
    // GetDIBits requires a bitmap that is selected in no DC.
    win::SelectObject(dc, old);
    // Read back as a 4-bit DIB; its table gives each index's colour, which
    // names the standard colour.
    Info info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 8;
    info.h.biHeight = -8;
    info.h.biPlanes = 1;
    info.h.biBitCount = 4;
    std::uint8_t rows[8 * 4] = {};
    if (win::GetDIBits(dc, bm, 0, 8, rows, reinterpret_cast<win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS) == 8) {
      for (int i = 0; i < 64; ++i) {
        // Each row is 4 bytes with two pixels a byte, the left one in the high half. For i = 19,
        // row 2 and column 3 give byte 9, and the odd i takes its low half.
        const std::uint8_t b = rows[(i / 8) * 4 + (i % 8) / 2];
        const win::RGBQUAD& q = info.couleurs[i & 1 ? b & 15 : b >> 4];
        out[i] = static_cast<std::uint8_t>(nIMG_CouleurProche(q.rgbRed, q.rgbGreen, q.rgbBlue));
      }
    }
  }
  if (brush) win::DeleteObject(brush);
  if (bm) win::DeleteObject(bm);
  if (dc) win::DeleteDC(dc);
}

std::int16_t bIMG_RectangleClient(std::uint32_t window, IMG_Rect* out) {
  const auto hwnd = static_cast<win::HWND>(window);
  if (!hwnd || !win::IsWindow(hwnd)) return 0;
  win::RECT r{};
  win::GetClientRect(hwnd, &r);
  *out = {static_cast<IMG_Coord>(r.left), static_cast<IMG_Coord>(r.top), static_cast<IMG_Coord>(r.right),
          static_cast<IMG_Coord>(r.bottom)};
  return 1;
}

// Returns 1 also when there is nothing to paint: no background, type 0, or an area and a paint
// rectangle that do not meet. Types other than 0 and 1 give 0.
std::int16_t bIMG_PeintFond(std::uint32_t dc, const IMG_Fond* fond, const IMG_Rect* area, const IMG_Rect* paint) {
  if (!fond || fond->bType == 0) return 1;
  if (fond->bType != 1) return 0;
  const int l = std::max<int>(area->left, paint->left), t = std::max<int>(area->top, paint->top);
  const int r0 = std::min<int>(area->right, paint->right), b = std::min<int>(area->bottom, paint->bottom);
  win::RECT r{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r0),
              static_cast<std::int16_t>(b)};
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  const win::HBRUSH brush = win::CreateSolidBrush(fond->dwCouleur);
  if (!brush) return 0;
  const int ok = win::FillRect(static_cast<win::HDC>(dc), &r, brush);
  win::DeleteObject(brush);
  return ok ? 1 : 0;
}

std::uint32_t hIMG_PaletteImage(IMG_Cache* c) {
  if (c->hPalette != 0) return c->hPalette;
  // The failure mark is set first, so each way out without a palette keeps it and later calls do
  // not try again. The record owns the palette, and Detruit deletes it.
  c->hPalette = IMG_AUCUNE_PALETTE;
  IMG_Palette entries;
  if (!bIMG_EntreesPalette(c, &entries)) return c->hPalette;
  if (win::HPALETTE p = win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(&entries))) c->hPalette = p;
  return c->hPalette;
}

// Selects as a background palette and returns the old one of dc, or 0 when nothing was selected,
// which vIMG_RetablitPalette takes as nothing to undo.
std::uint16_t hIMG_ChoisitPalette(std::uint16_t dc, std::uint16_t dc2, std::uint32_t palette) {
  if (!Reelle(palette)) return 0;
  const auto p = static_cast<win::HPALETTE>(palette);
  const win::HPALETTE old = win::SelectPalette(dc, p, 1);
  if (dc2) win::SelectPalette(dc2, p, 1);
  win::RealizePalette(dc);
  return old;
}

// dc2 gets the old palette of dc, as its own was not kept; the two must have started with the same
// one.
void vIMG_RetablitPalette(std::uint16_t dc, std::uint16_t dc2, std::uint16_t palette) {
  if (!palette) return;
  win::SelectPalette(dc, palette, 1);
  if (dc2) win::SelectPalette(dc2, palette, 1);
}

std::uint16_t hIMG_PaletteIdentite() {
  const IMG_Ecran e = stIMG_EcranCourant();
  if (!e.bPalette || e.nCouleurs != 256) return 0;
  IMG_Palette entries;
  vIMG_EntreesIdentite(&entries);
  return win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(&entries));
}

void vIMG_FinPaletteIdentite() {
  IMG_EtatPalettes* p = pstIMG_Palettes();
  if (p->hIdentite) win::DeleteObject(p->hIdentite);
  p->hIdentite = 0;
}

namespace {

// Realises a window's palette in the foreground or the background, then
// puts the old palette back; the entries changed.
std::uint16_t Realise(std::uint16_t window, std::uint32_t palette, std::uint16_t found, bool background) {
  if (!Reelle(palette) || !win::IsWindow(window)) return 0;
  const win::HDC dc = win::GetDC(window);
  if (!dc) return 0;
  const win::HPALETTE old = win::SelectPalette(dc, static_cast<win::HPALETTE>(palette), background);
  const win::UINT changed = win::RealizePalette(dc);
  win::SelectPalette(dc, old, 1);
  win::RealizePalette(dc);
  win::ReleaseDC(window, dc);
  if (changed && found && win::IsWindow(found)) win::InvalidateRect(found, nullptr, 1);
  return static_cast<std::uint16_t>(changed);
}

}  // namespace

std::uint16_t nIMG_RealisePalette(std::uint16_t window, std::uint32_t palette, std::uint16_t found) {
  return Realise(window, palette, found, false);
}

void vIMG_PaletteChangee(std::uint16_t window, std::uint32_t palette, std::uint16_t found, std::uint16_t changer) {
  // The window that realised its palette is told of the change too; answering its own would start
  // the round again without end.
  if (changer == window) return;
  Realise(window, palette, found, true);
}

std::uint16_t nIMG_RealisePaletteFond(std::uint16_t window, std::uint32_t palette, std::uint16_t found) {
  return Realise(window, palette, found, true);
}

// On success the caller owns two blocks, the returned header and the pixels given through bits,
// and frees each. On null neither output is written.
std::uint8_t* hIMG_DibDeBitmap(std::uint16_t window, std::uint16_t bitmap, std::uint8_t** bits,
                               std::uint16_t* headerSize) {
  win::BITMAP bm{};
  if (!bitmap || win::GetObject(bitmap, sizeof bm, &bm) != sizeof bm) return nullptr;
  const unsigned depth = static_cast<unsigned>(bm.bmPlanes) * bm.bmBitsPixel;
  // Depth 32 would overflow the shift, so 0 marks it. Anything above 256 colours is read at 24
  // bits without a table: depth 16 gives 65536 colours, hence 24.
  const std::uint32_t colours = depth < 32 ? 1u << depth : 0;
  const std::uint16_t bitCount = colours == 0 || colours > 256 ? 24 : static_cast<std::uint16_t>(depth);
  const std::uint16_t entries = colours == 16 || colours == 256 ? static_cast<std::uint16_t>(colours)
                                : colours == 2 ? 2 : 0;
  const std::uint32_t row = static_cast<std::uint32_t>(lIMG_TailleLigne(bm.bmWidth, bitCount, 1));
  const std::uint32_t size = row * static_cast<std::uint32_t>(bm.bmHeight);
  // Room for 256 entries whatever the depth; headerSize reports only the used part, 40 + 4 * 16 =
  // 104 bytes for 16 colours.
  auto* block = static_cast<std::uint8_t*>(pMEM_Alloue(static_cast<std::uint16_t>(40 + 4 * 256)));
  if (!block) return nullptr;
  auto* data = static_cast<std::uint8_t*>(pMEM_AlloueGrand(size + 1));
  if (!data) {
    bMEM_Libere(block);
    return nullptr;
  }
  auto* info = reinterpret_cast<Info*>(block);
  info->h.biSize = 40;
  info->h.biWidth = bm.bmWidth;
  info->h.biHeight = bm.bmHeight;
  info->h.biPlanes = 1;
  info->h.biBitCount = bitCount;
  info->h.biSizeImage = size;
  const win::HWND hwnd = win::IsWindow(window) ? window : 0;
  const win::HDC dc = win::GetDC(hwnd);
  win::HPALETTE old = 0;
  const std::uint16_t identite = pstIMG_Palettes()->hIdentite;
  if (entries == 256 && identite) {
    old = win::SelectPalette(dc, identite, 0);
    win::RealizePalette(dc);
  }
  win::GetDIBits(dc, bitmap, 0, static_cast<win::UINT>(bm.bmHeight), data, reinterpret_cast<win::BITMAPINFO*>(info),
                 win::DIB_RGB_COLORS);
  if (entries == 256 && identite) {
    // The system palette's real colours.
    for (int i = 0; i < 256; ++i) {
      // PALETTEINDEX refers to the palette selected in dc, so this must run before the old one is
      // put back.
      const win::COLORREF c = win::GetNearestColor(dc, win::PALETTEINDEX(static_cast<win::WORD>(i)));
      info->couleurs[i] = {win::GetBValue(c), win::GetGValue(c), win::GetRValue(c), 0};
    }
  } else if (entries == 16) {
    // The constants hold red first, while RGBQUAD starts with blue, hence 2, 1, 0.
    for (int i = 0; i < 16; ++i)
      info->couleurs[i] = {kIMG_CouleursWindows[i][2], kIMG_CouleursWindows[i][1], kIMG_CouleursWindows[i][0], 0};
  }
  if (old) win::SelectPalette(dc, old, 1);
  win::ReleaseDC(hwnd, dc);
  *bits = data;
  *headerSize = static_cast<std::uint16_t>(40 + 4 * entries);
  return block;
}

std::int16_t bIMG_SauveBitmap(std::uint16_t window, std::uint16_t bitmap, const char* name, std::int16_t test,
                              std::int16_t garde, std::uint16_t colours, std::int16_t conteneur) {
  std::uint8_t* bits = nullptr;
  std::uint16_t headerSize = 0;
  std::uint8_t* block = hIMG_DibDeBitmap(window, bitmap, &bits, &headerSize);
  if (!block) return 0;
  // A record around the DIB, for the saving of records.
  IMG_Cache* c = pstIMG_NouveauCache(8);
  std::int16_t ok = 0;
  if (c) {
    // Header and table go in as one piece, so the palette of IMG_Cache must lie right behind its
    // header.
    std::memcpy(&c->entete, block, headerSize);
    c->lpBits = win::FarFromPtr(bits);
    ok = test ? 0 : bIMG_SauveCache(c, name, conteneur, colours, garde);
    // Frees the pixels along with the record, which is why they are freed alone only when no
    // record was made. The header block was merely copied and goes in both cases.
    vIMG_LibereCache(c);
  } else {
    bMEM_Libere(bits);
  }
  bMEM_Libere(block);
  return ok;
}

}  // namespace kv
