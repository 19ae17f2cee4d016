// Placing the current cell of a picture by the display mode, and drawing it
// on a device context: the device bitmap or the bits, masks, the greyed
// look, palettes and metafiles.
#include "output/img_affiche.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/mem.h"
#include "core/msg.h"
#include "output/img_gdi.h"
#include "output/img_tramage.h"
#include "vazovar/fen_outils.h"
#include "vazovar/gdi.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/rgn.h"
#include "win/syscolor.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CONTEXTE = 1055;
constexpr std::uint16_t MSG_WMF_FORMAT = 1743;
constexpr std::uint16_t MSG_WMF_JEU = 1744;
constexpr std::uint16_t MSG_DRIVER = 3949;
constexpr win::DWORD ROP_DSNA = 0x00220326;    // destination AND NOT source
constexpr win::DWORD ROP_DSPDXAX = 0x00E20746; // the brush where the source is 1
constexpr win::COLORREF BLANC = 0x00FFFFFF;

// Disjoint rectangles give a width or height of 0, not a negative one, so callers need only test w
// and h. {0, 0, 10, 10} with {6, 4, 10, 10} gives {6, 4, 4, 6}.
IMG_Zone Intersection(const IMG_Zone& a, const IMG_Zone& b) {
  std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  std::int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

IMG_Zone Zone(const IMG_Rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// A non-negative remainder.
std::int32_t Reste(std::int32_t a, std::int32_t b) { return ((a % b) + b) % b; }

}  // namespace

// A count of 0 rows or columns is taken as 1. Cells are numbered along the rows, and the division
// drops spare pixels: with a width of 100 and 3 columns each cell is 33 wide, and cell 4 starts at
// x = 33 in the second row.
IMG_Zone stIMG_Cellule(const IMG_Image* d, std::int32_t width, std::int32_t height) {
  const std::int32_t rows = d->nLignes ? d->nLignes : 1, cols = d->nColonnes ? d->nColonnes : 1;
  IMG_Zone c{0, 0, width / cols, height / rows};
  c.x = c.w * (d->nCellule % cols);
  c.y = c.h * (d->nCellule / cols);
  // Bit 0 marks cells with a one-pixel border, which is left out: a 16 x 16 cell at (16, 0)
  // becomes 14 x 14 at (17, 1). A cell too small for that ends with size 0, which bIMG_Place
  // refuses.
  if (d->bCadre & 1) {
    c.x += 1, c.y += 1;
    c.w = std::max(0, c.w - 2), c.h = std::max(0, c.h - 2);
  }
  return c;
}

// Works out which part of the destination is painted (dest) and where the source pixels for its
// corner lie (sx, sy). For stretched modes it also gives the full target of the whole cell
// (cible). Returns 0, with *out untouched, when the cell is empty or nothing falls inside the part
// to paint.
std::int16_t bIMG_Place(std::uint16_t mode, const IMG_Zone& cell, const IMG_Zone& area, const IMG_Zone& paint,
                        std::int32_t dx, std::int32_t dy, IMG_Placement* out) {
  if (cell.w <= 0 || cell.h <= 0) return 0;
  IMG_Placement p;
  switch (mode) {
    case 1: {
      // The first tile starts inside the cell where the part to paint begins.
      std::int32_t ox = Reste(paint.x - area.x, cell.w), oy = Reste(paint.y - area.y, cell.h);
      // With area.x = 10, paint.x = 45 and a cell 16 wide, ox is 35 mod 16 = 3: the tile starts at
      // 42, dest at 45, and sx is 3 pixels into the cell. bIMG_AfficheImage finds the tile's
      // corner again from dest and sx.
      p.dest = Intersection({paint.x - ox, paint.y - oy, cell.w, cell.h}, Intersection(paint, area));
      p.sx = cell.x + (p.dest.x - (paint.x - ox));
      p.sy = cell.y + (p.dest.y - (paint.y - oy));
      break;
    }
    case 3:
    case 5:
    case 6: {
      p.etire = true;
      p.cible = area;
      if (mode != 3) {
        // Compares the two width-to-height ratios by cross products, in 64 bits so that large
        // sizes do not overflow. For an area of 200 x 100 and a cell of 50 x 50, wide is 10000 and
        // tall 5000: the target becomes 100 wide, and mode 6 moves it 50 right to centre it, while
        // mode 5 leaves it at the left.
        std::int64_t wide = static_cast<std::int64_t>(area.w) * cell.h, tall = static_cast<std::int64_t>(cell.w) * area.h;
        if (wide > tall) {
          p.cible.w = static_cast<std::int32_t>(tall / cell.h);
          if (mode == 6) p.cible.x += (area.w - p.cible.w) / 2;
        } else if (tall > wide) {
          // The area is too tall here, so the height shrinks: 100 x 200 with a 50 x 50 cell gives
          // a target 100 high, moved 50 down in mode 6.
          p.cible.h = static_cast<std::int32_t>(static_cast<std::int64_t>(area.w) * cell.h / cell.w);
          if (mode == 6) p.cible.y += (area.h - p.cible.h) / 2;
        }
      }
      p.dest = Intersection(p.cible, paint);
      // The source start stays at the cell's corner even when dest is cut, because the whole cell
      // maps onto cible; the caller finds the visible part from dest less cible.
      p.sx = cell.x;
      p.sy = cell.y;
      break;
    }
    default: {
      IMG_Zone at{area.x, area.y, cell.w, cell.h};
      // A cell larger than the area gets a negative offset, so its middle shows: a cell 40 wide in
      // an area of 20 starts 10 before the area, and sx then skips 10 source pixels.
      if (mode == 2) at.x += (area.w - cell.w) / 2, at.y += (area.h - cell.h) / 2;
      p.dest = Intersection(Intersection(at, paint), area);
      // dx and dy move the point read in the source, not the rectangle painted.
      p.sx = cell.x + (p.dest.x - at.x) + dx;
      p.sy = cell.y + (p.dest.y - at.y) + dy;
      break;
    }
  }
  if (p.dest.w <= 0 || p.dest.h <= 0) return 0;
  *out = p;
  return 1;
}

// Loads the picture into the caller's descriptor and gives the size of its current cell. The two
// sizes are written only on success, and the picture is not released here.
std::int16_t nDES_TailleImage(const char* name, IMG_Image* d, std::int32_t* width, std::int32_t* height) {
  vIMG_InitDescripteur(d, name, -1);
  if (d->nType == IMG_AUCUNE || d->nType == IMG_INCONNU || !bIMG_LitImage(d, -1, 0x28)) return 0;
  // bGDI_TailleCellule fills 16-bit values, hence these locals in place of the caller's 32-bit
  // ones.
  std::int16_t w = 0, h = 0;
  bGDI_TailleCellule(d, &w, &h);
  *width = w;
  *height = h;
  return 1;
}


namespace {

// Works without a copy because the record keeps its palette directly after the header, as a
// BITMAPINFO does. The pointer is good only as long as the record is.
const win::BITMAPINFO* InfoDe(const IMG_Cache* c) { return reinterpret_cast<const win::BITMAPINFO*>(&c->entete); }
// The header sits at an odd offset in the packed record; the copy is properly aligned.
win::BITMAPINFOHEADER EnteteDe(const IMG_Cache* c) {
  win::BITMAPINFOHEADER h;
  std::memcpy(&h, &c->entete, sizeof h);
  return h;
}
win::RECT Rect(const IMG_Zone& z) {
  return {static_cast<std::int16_t>(z.x), static_cast<std::int16_t>(z.y), static_cast<std::int16_t>(z.x + z.w),
          static_cast<std::int16_t>(z.y + z.h)};
}

// A memory DC with a bitmap selected, and the bitmap when it is its own.
struct Memoire {
  // dc stays 0 when there is no bitmap or the DC cannot be made, so users of this type test dc
  // before drawing.
  win::HDC dc = 0;
  win::HGDIOBJ avant = 0;
  win::HBITMAP propre = 0;
  Memoire(win::HDC like, win::HBITMAP bitmap, bool owned) : propre(owned ? bitmap : 0) {
    if (!bitmap) return;
    dc = win::CreateCompatibleDC(like);
    if (dc) avant = win::SelectObject(dc, bitmap);
  }
  // The order matters: GDI does not delete a bitmap still selected in a DC, so the former one goes
  // back first. An owned bitmap is deleted even if no DC was made for it.
  ~Memoire() {
    if (dc) {
      win::SelectObject(dc, avant);
      win::DeleteDC(dc);
    }
    if (propre) win::DeleteObject(propre);
  }
  // A copy would release the same DC and bitmap twice.
  Memoire(const Memoire&) = delete;
  Memoire& operator=(const Memoire&) = delete;
};

// Stretched DIB drawing with COLORONCOLOR, the mode put back afterwards.
bool EtireDib(win::HDC dst, const IMG_Zone& d, const IMG_Zone& s, const void* bits, const win::BITMAPINFO* info,
              std::int32_t height, win::DWORD rop) {
  const int avant = win::SetStretchBltMode(dst, win::COLORONCOLOR);
  // The rows are stored bottom first, so the source's y is counted from the bottom: in a picture
  // 100 high, a part 30 high starting at row 20 from the top gives 100 - 20 - 30 = 50.
  const int rows = win::StretchDIBits(dst, d.x, d.y, d.w, d.h, s.x, height - s.y - s.h, s.w, s.h, bits, info,
                                      win::DIB_RGB_COLORS, rop);
  win::SetStretchBltMode(dst, avant);
  return rows > 0;
}

// Pixels to copy: a memory DC holding a bitmap, or a picture's bits.
struct Source {
  // When dc is set it is the source; otherwise the bits of c are drawn. RegionDe reads pixels with
  // GetPixel and so needs a source with a dc.
  win::HDC dc = 0;
  const IMG_Cache* c = nullptr;
  // The source rectangle s onto d, stretched when the sizes differ.
  bool Copie(win::HDC dst, const IMG_Zone& d, const IMG_Zone& s, win::DWORD rop) const {
    if (!dc) {
      IMG_Cache* record = const_cast<IMG_Cache*>(c);
      // A 24-bit picture has no colour table, so its header must not announce one. The write goes
      // to the shared record itself, hence the const_cast.
      if (record->entete.biBitCount == 24) record->entete.biClrUsed = 0;
      return EtireDib(dst, d, s, pIMG_Bits(c), InfoDe(c), c->entete.biHeight, rop);
    }
    if (d.w == s.w && d.h == s.h) return win::BitBlt(dst, d.x, d.y, d.w, d.h, dc, s.x, s.y, rop);
    return win::StretchBlt(dst, d.x, d.y, d.w, d.h, dc, s.x, s.y, s.w, s.h, rop);
  }
};

// A monochrome bitmap of 1-bit rows (bottom row first, padded to 4).
win::HBITMAP Monochrome(std::int32_t w, std::int32_t h, const std::uint8_t* rows) {
  const win::HBITMAP b = win::CreateBitmap(w, h, 1, 1, nullptr);
  if (!b) return 0;
  // Colour 0 is black and colour 1 white, so a mask bit of 1 becomes a white pixel. The masked
  // copies and RegionDe rely on this.
  struct {
    win::BITMAPINFOHEADER h;
    win::RGBQUAD q[2];
  } info{{40, w, h, 1, 1, 0, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  win::SetDIBits(0, b, 0, static_cast<win::UINT>(h), rows, reinterpret_cast<const win::BITMAPINFO*>(&info),
                 win::DIB_RGB_COLORS);
  return b;
}

// A monochrome bitmap from a 1-bit mask block of the record, freed here.
win::HBITMAP MonochromeDe(const IMG_Cache* c, std::uint8_t* block) {
  // Takes over the block: it is freed whether or not the bitmap could be made. A null block gives
  // 0.
  if (!block) return 0;
  const win::HBITMAP b = Monochrome(c->entete.biWidth, c->entete.biHeight, block);
  bMEM_Libere(block);
  return b;
}

bool Imprimante(win::HDC dc) { return win::GetDeviceCaps(dc, win::TECHNOLOGY) == win::DT_RASPRINTER; }

// A region of the pixels of a source rectangle that are white (or not),
// placed at d. A printer draws every raster operation as a copy: masks and
// the greyed look go through such regions there.
win::HRGN RegionDe(const Source& src, const IMG_Zone& d, const IMG_Zone& s, bool blanc) {
  // Each run of matching pixels in a row becomes a rectangle one pixel high, joined to the result.
  // Pixels of s and d are paired one to one, so both must have the same size. The caller deletes
  // the region returned.
  const win::HRGN out = win::CreateRectRgn(0, 0, 0, 0), ligne = win::CreateRectRgn(0, 0, 0, 0);
  auto pris = [&](std::int32_t x, std::int32_t y) { return (win::GetPixel(src.dc, s.x + x, s.y + y) == BLANC) == blanc; };
  for (std::int32_t y = 0; y < d.h; ++y) {
    for (std::int32_t x = 0; x < d.w;) {
      while (x < d.w && !pris(x, y)) ++x;
      const std::int32_t debut = x;
      while (x < d.w && pris(x, y)) ++x;
      if (x > debut) {
        // Right and bottom edges are exclusive: with d.x = 10, a run over pixels 3 to 5 ends with
        // x = 6 and gives 13 to 16.
        win::SetRectRgn(ligne, d.x + debut, d.y + y, d.x + x, d.y + y + 1);
        win::CombineRgn(out, out, ligne, win::RGN_OR);
      }
    }
  }
  win::DeleteObject(ligne);
  return out;
}

// The picture copied through the region of its opaque pixels (the mask is
// white where the destination shows through).
bool CopieDecoupee(win::HDC dst, const IMG_Zone& d, const IMG_Zone& s, const Source& image, const Source& masque) {
  const win::HRGN opaque = RegionDe(masque, d, s, false), avant = win::CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when the DC has a clipping region. That region is then intersected
  // with the opaque pixels, so the picture does not spill outside the caller's clip.
  const bool clip = win::GetClipRgn(dst, avant) == 1;
  if (clip) win::CombineRgn(opaque, opaque, avant, win::RGN_AND);
  win::SelectClipRgn(dst, opaque);
  const bool ok = image.Copie(dst, d, s, win::SRCCOPY);
  // Selecting 0 removes the clipping, which is the former state when there was no region. The DC
  // works on a copy of the region, so both can be deleted afterwards.
  win::SelectClipRgn(dst, clip ? avant : 0);
  win::DeleteObject(opaque);
  win::DeleteObject(avant);
  return ok;
}

// The greyed look: the highlight one pixel right and down, then the shadow,
// where the black-and-white bitmap is 1.
bool CopieGrisee(win::HDC dst, const IMG_Zone& d, const IMG_Zone& s, const Source& grise) {
  // When a monochrome bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
  // bits the background colour. Black and white here make the bits act as plain masks; the DC's
  // own colours are put back at the end.
  const win::COLORREF bk = win::SetBkColor(dst, BLANC), text = win::SetTextColor(dst, 0);
  const win::HBRUSH clair = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
  const win::HBRUSH ombre = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNSHADOW));
  bool ok = true;
  if (Imprimante(dst)) {
    const win::HRGN r = RegionDe(grise, d, s, true);
    // The same region serves twice: moved by one for the highlight, then moved back for the
    // shadow, which covers the highlight where they overlap.
    win::OffsetRgn(r, 1, 1);
    win::FillRgn(dst, r, clair);
    win::OffsetRgn(r, -1, -1);
    win::FillRgn(dst, r, ombre);
    win::DeleteObject(r);
  } else {
    // The raster operation paints with the brush selected in the DC. The former brush is selected
    // again before the two are deleted, since a selected brush must not be deleted.
    const win::HGDIOBJ avant = win::SelectObject(dst, clair);
    ok = grise.Copie(dst, {d.x + 1, d.y + 1, d.w, d.h}, s, ROP_DSPDXAX);
    win::SelectObject(dst, ombre);
    ok = grise.Copie(dst, d, s, ROP_DSPDXAX) && ok;
    win::SelectObject(dst, avant);
  }
  win::DeleteObject(clair);
  win::DeleteObject(ombre);
  win::SetBkColor(dst, bk);
  win::SetTextColor(dst, text);
  return ok;
}

// The picture through its mask (1 where the destination shows through):
// the picture less the mask in a bitmap, the destination ANDed with the
// mask, then the bitmap ORed on.
bool CopieMasquee(win::HDC dst, const IMG_Zone& d, const IMG_Zone& s, const Source& image, const Source* masque,
                  const Source* grise) {
  if (d.w <= 0 || d.h <= 0) return false;
  // The greyed look comes before the mask: neither the picture's colours nor the mask is used
  // then.
  if (grise) return CopieGrisee(dst, d, s, *grise);
  if (!masque) return image.Copie(dst, d, s, win::SRCCOPY);
  if (Imprimante(dst)) return CopieDecoupee(dst, d, s, image, *masque);
  Memoire tmp(dst, win::CreateCompatibleBitmap(dst, d.w, d.h), true);
  if (!tmp.dc) return false;
  const IMG_Zone t{0, 0, d.w, d.h};
  // Where the mask is 1 the temporary pixel turns black; where it is 0 the picture's pixel stays.
  // The new DC already has black text on a white background, so its colours need no setting.
  bool ok = image.Copie(tmp.dc, t, s, win::SRCCOPY) && masque->Copie(tmp.dc, t, s, ROP_DSNA);
  const win::COLORREF bk = win::SetBkColor(dst, BLANC), text = win::SetTextColor(dst, 0);
  // Keeps the destination where the mask is 1 and blackens it where it is 0. The final OR then
  // joins one black side with one coloured side at each pixel: mask 1 gives the old destination,
  // mask 0 the picture.
  ok = masque->Copie(dst, d, s, win::SRCAND) && ok;
  win::SetBkColor(dst, bk);
  win::SetTextColor(dst, text);
  return win::BitBlt(dst, d.x, d.y, d.w, d.h, tmp.dc, 0, 0, win::SRCPAINT) && ok;
}

// Fills `cover` less `inner` with a solid background.
void RemplitAutour(win::HDC dc, const IMG_Fond* fond, const IMG_Zone& cover, const IMG_Zone& inner) {
  auto fill = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    if (r <= l || b <= t) return;
    const IMG_Rect z{static_cast<IMG_Coord>(l), static_cast<IMG_Coord>(t), static_cast<IMG_Coord>(r),
                     static_cast<IMG_Coord>(b)};
    bIMG_PeintFond(dc, fond, &z, &z);
  };
  // Cutting inner to cover keeps the strips inside the part to paint. If nothing is left of it,
  // the whole cover is filled.
  const IMG_Zone in = Intersection(inner, cover);
  const std::int32_t r = cover.x + cover.w, b = cover.y + cover.h;
  if (in.w <= 0 || in.h <= 0) return fill(cover.x, cover.y, r, b);
  // The top and bottom strips take the full width, the side strips only the height of inner. For a
  // cover of 100 x 80 and an inner of 50 x 40 at (20, 10), these are rows 0-10 and 50-80, then
  // columns 0-20 and 70-100. Inner is not touched, so this may run after the picture is drawn.
  fill(cover.x, cover.y, r, in.y);
  fill(cover.x, in.y + in.h, r, b);
  fill(cover.x, in.y, in.x, in.y + in.h);
  fill(in.x + in.w, in.y, r, in.y + in.h);
}

// The mask bitmap of a descriptor: ZAD its second plane, an icon its AND
// mask (made for this drawing), otherwise the transparency mask.
win::HBITMAP MasqueDe(win::HDC dc, const IMG_Image* d, const IMG_Cache* c, bool* propre) {
  *propre = true;
  const std::uint8_t* bits = pIMG_BitsMasque(c);
  const win::BITMAPINFOHEADER hdr = EnteteDe(c);
  if (bits && d->nType == IMG_ZAD) return win::CreateDIBitmap(dc, &hdr, win::CBM_INIT, bits, InfoDe(c), win::DIB_RGB_COLORS);
  if (bits) return Monochrome(c->entete.biWidth, c->entete.biHeight, bits);
  *propre = false;
  // This bitmap belongs to the descriptor and outlives the drawing; propre is false so that
  // Memoire does not delete it.
  return static_cast<win::HBITMAP>(d->hMasque);
}

// The bytes a far pointer of a global block may reach.
std::uint32_t Disponible(win::FARPTR fp) {
  // The high word of the far pointer serves as the block's handle. A block of 1000 bytes with an
  // offset of 200 leaves 800; an offset past the end gives 0 instead of wrapping round.
  const std::uint32_t size = win::GlobalSize(static_cast<win::HGLOBAL>(fp >> 16)), offset = fp & 0xFFFF;
  return size > offset ? size - offset : 0;
}

// A metafile handle made from a copy of the bytes in a global block of
// their own, through the build's metafile wrapper (the 16-bit system gives
// the block to the metafile, the 32-bit one copies it); 0 when they make
// no metafile.
win::HMETAFILE Metafile(const std::uint8_t* bytes, std::uint32_t size) {
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
  void* p = block ? win::GlobalLock(block) : nullptr;
  if (!p) return block ? (win::GlobalFree(block), 0) : 0;
  std::memcpy(p, bytes, size);
  win::GlobalUnlock(block);
  const win::HMETAFILE mf = hGDI_MetaFichier(p);
#if KV_WIN32
  win::GlobalFree(block);
#else
  if (!mf) win::GlobalFree(block);
#endif
  return mf;
}

// Restores a DC's stretch and mapping modes at scope exit.
struct Modes {
  // The constructor sets the modes and stores the former ones in one go. MM_TEXT makes one unit
  // one pixel, which the zones assume. SetMapMode returns 0 on failure, and then there is nothing
  // to put back.
  win::HDC dc;
  int etirement, projection;
  explicit Modes(win::HDC h)
      : dc(h), etirement(win::SetStretchBltMode(h, win::COLORONCOLOR)), projection(win::SetMapMode(h, win::MM_TEXT)) {}
  ~Modes() {
    win::SetStretchBltMode(dc, etirement);
    if (projection) win::SetMapMode(dc, projection);
  }
};

}  // namespace

// Builds the mask of the pixels of one colour and stores it in the descriptor without releasing an
// earlier one; bIMG_AfficheImage calls it only when hMasque is 0.
std::int16_t bIMG_CreeMasque(std::uint32_t, IMG_Image* d, std::uint32_t colour) {
  const IMG_Cache* c = pstIMG_Image(d);
  if (!c) return 0;
  const win::HBITMAP b = MonochromeDe(c, pIMG_MasqueCouleur(c, colour));
  if (!b) return 0;
  d->hMasque = b;
  return 1;
}

std::int16_t bIMG_AMasque(const IMG_Image* d) {
  const IMG_Cache* c = pstIMG_Image(d);
  // A mask inside the record counts whatever the flags are; the descriptor's own bitmap counts
  // only while its transparency flag is set.
  return c && (pIMG_BitsMasque(c) || ((d->wFlags & IMG_AVEC_TRANSPARENCE) && d->hMasque));
}

std::int16_t bIMG_AfficheWmf(std::uint32_t dc, const IMG_Image* d, const IMG_Rect* area, IMG_Cache* c) {
  if (c->hBitmap == IMG_HANDLE_ECHEC) return 0;
  const auto h = static_cast<win::HDC>(dc);
  // The metafile is made at the first drawing and kept in the record for later ones.
  if (!c->hBitmap) {
    const std::uint8_t* bits = pIMG_Bits(c);
    // Bytes 6 to 9 of a metafile header hold its size in 16-bit words, low byte first: 10 01 00 00
    // in hexadecimal is 272 words, so 544 bytes. Less than the 18-byte header, or more than the
    // block holds, is refused before the copy.
    const std::uint32_t size = bits ? 2u * (bits[6] | bits[7] << 8 | bits[8] << 16 | static_cast<std::uint32_t>(bits[9]) << 24) : 0;
    const win::HMETAFILE mf = size >= 18 && size <= Disponible(c->lpBits) ? Metafile(bits, size) : 0;
    if (!mf) {
      // Marking the failure makes later drawings return at once instead of showing the message
      // again.
      c->hBitmap = IMG_HANDLE_ECHEC;
      return nMSG_Erreur(MSG_WMF_FORMAT, {d->szNom});
    }
    c->hBitmap = mf;
  }
  // The mapping set below and whatever the metafile's records change in the DC are undone together
  // by RestoreDC.
  const int saved = win::SaveDC(h);
  const std::int32_t w = area->right - area->left, hgt = area->bottom - area->top;
  const bool iso = d->nMode == 5 || d->nMode == 6;
  win::SetMapMode(h, iso ? win::MM_ISOTROPIC : win::MM_ANISOTROPIC);
  std::int32_t ox = area->left, oy = area->top;
  if (iso) {
    if (w > hgt) ox += (w - hgt) / 2;
    else oy += (hgt - w) / 2;
  }
  // In the isotropic mode the window extent must be set before the viewport extent, because GDI
  // adjusts the viewport to the window's proportions.
  lGDI_EtendueFenetre(h, d->lLargeur, d->lHauteur);
  lGDI_EtendueVue(h, w, hgt);
  lGDI_OrigineVue(h, ox, oy);
  win::SetMapperFlags(h, 1);
  const bool ok = win::PlayMetaFile(h, static_cast<win::HMETAFILE>(c->hBitmap));
  win::RestoreDC(h, saved);
  if (!ok) return nMSG_Erreur(MSG_WMF_JEU, {d->szNom});
  return 1;
}

// Draws the background, then the current cell, in the order palette, device bitmap, masks,
// placement, copy. A null area means the window's client rectangle; paint must be given whenever
// there is a picture to place. Without a picture only the background is painted.
std::int16_t bIMG_AfficheImage(std::uint32_t dc, std::uint32_t window, IMG_Image* d, const IMG_Rect* area,
                               const IMG_Rect* paint, const IMG_Fond* fond, std::int32_t dx, std::int32_t dy) {
  IMG_Rect client;
  if (!area) {
    if (!bIMG_RectangleClient(window, &client)) return 0;
    area = &client;
  }
  IMG_Cache* c = d ? pstIMG_Image(d) : nullptr;
  if (!c) return bIMG_PeintFond(dc, fond, area, paint);
  const auto h = static_cast<win::HDC>(dc);
  // These kinds let the background show through, so it is painted beneath them first. For the
  // others it is painted only around the picture, which avoids painting the same pixels twice.
  const bool fondPeint = d->nType == IMG_WMF || d->nType == IMG_ZAD || d->nType == IMG_ICO ||
                         bIMG_AvecTransparence(d) || (d->wFlags & IMG_GRISE);
  if (fondPeint) bIMG_PeintFond(dc, fond, area, paint);
  if (d->nType == IMG_WMF) return bIMG_AfficheWmf(dc, d, area, c);
  if (c->hBitmap == IMG_HANDLE_ECHEC || !pIMG_Bits(c)) return 0;

  // The palette, the device bitmap or the bits.
  const std::uint32_t palette = hIMG_PaletteImage(c);
  std::uint16_t avant = 0;
  // The palette is chosen before CreateDIBitmap, which matches the picture's colours against the
  // palette of the DC.
  if (palette != 0 && palette != IMG_HANDLE_ECHEC) {
    pstIMG_Palettes()->hDerniere = palette;
    avant = hIMG_ChoisitPalette(dc, 0, palette);
  }
  // Puts the former palette back on each return below, including the early ones.
  struct Retour {
    std::uint32_t dc;
    std::uint16_t palette;
    ~Retour() { vIMG_RetablitPalette(static_cast<std::uint16_t>(dc), 0, palette); }
  } retour{dc, avant};
  const std::int32_t width = c->entete.biWidth, height = c->entete.biHeight;
  const bool etire = d->nMode == 3 || d->nMode == 5 || d->nMode == 6;
  // Stretched pictures are drawn straight from their bits, except 1-bit ones under 100 pixels both
  // ways: 64 x 64 goes through a device bitmap, 120 x 50 does not.
  const bool parBits = etire && !(c->entete.biBitCount == 1 && width < 100 && height < 100);
  if (!parBits && !c->hBitmap) {
    const win::BITMAPINFOHEADER hdr = EnteteDe(c);
    c->hBitmap = win::CreateDIBitmap(h, &hdr, win::CBM_INIT,
                                     pIMG_Bits(c), InfoDe(c), win::DIB_RGB_COLORS);
    if (!c->hBitmap) {
      // The mark stays in the record, so later drawings of this picture stop before trying again.
      c->hBitmap = IMG_HANDLE_ECHEC;
      bIMG_PeintFond(dc, fond, area, paint);
      return 0;
    }
  }
  std::optional<Memoire> bitmap;
  Source image{0, c};
  if (!parBits) {
    // The device bitmap belongs to the record and serves later drawings, so it is passed as not
    // owned.
    bitmap.emplace(h, static_cast<win::HBITMAP>(c->hBitmap), false);
    if (!bitmap->dc) return nMSG_Erreur(MSG_CONTEXTE);
    image.dc = bitmap->dc;
  }
  // The mask is made once and kept in the descriptor. If that fails, bIMG_AMasque finds none and
  // the picture is drawn opaque.
  if ((d->wFlags & IMG_AVEC_TRANSPARENCE) && !d->hMasque && !pIMG_BitsMasque(c))
    bIMG_CreeMasque(dc, d, d->dwTransparence);

  const IMG_Zone cell = stIMG_Cellule(d, width, height);
  if (cell.w <= 0 || cell.h <= 0) return 0;
  std::optional<Memoire> masque, grise;
  Source sourceMasque, sourceGrise;
  const bool avecMasque = bIMG_AMasque(d);
  if (avecMasque) {
    bool propre = false;
    const win::HBITMAP m = MasqueDe(h, d, c, &propre);
    masque.emplace(h, m, propre);
    sourceMasque.dc = masque->dc;
  }
  if (d->wFlags & IMG_GRISE) {
    grise.emplace(h, MonochromeDe(c, pIMG_MasqueGrise(c)), true);
    sourceGrise.dc = grise->dc;
  }
  // The pointers stay null when a bitmap or its DC could not be made, and CopieMasquee then draws
  // as if that mask were not asked for.
  const Source* pm = masque && masque->dc ? &sourceMasque : nullptr;
  const Source* pg = grise && grise->dc ? &sourceGrise : nullptr;
  const Modes modes(h);

  IMG_Placement p;
  const IMG_Zone zArea = Zone(*area), zPaint = Zone(*paint), cover = Intersection(zArea, zPaint);
  if (!bIMG_Place(d->nMode, cell, zArea, zPaint, dx, dy, &p)) return 0;
  const bool remplit = fond && fond->bType == 1 && !avecMasque && !fondPeint;
  bool ok = true;
  if (d->nMode == 1) {
    // Tiles from the first one, whose corner may lie before the cover.
    const std::int32_t x0 = p.dest.x - (p.sx - cell.x), y0 = p.dest.y - (p.sy - cell.y);
    for (std::int32_t ty = y0; ty < cover.y + cover.h; ty += cell.h)
      for (std::int32_t tx = x0; tx < cover.x + cover.w; tx += cell.w) {
        // Tiles at the edges are cut to the cover, and the source start moves by the same amount.
        // The copy stands before "&& ok", so one failed tile does not stop the others.
        const IMG_Zone t = Intersection({tx, ty, cell.w, cell.h}, cover);
        if (t.w > 0 && t.h > 0)
          ok = CopieMasquee(h, t, {cell.x + t.x - tx, cell.y + t.y - ty, t.w, t.h}, image, pm, pg) && ok;
      }
  } else if (!p.etire) {
    ok = CopieMasquee(h, p.dest, {p.sx, p.sy, p.dest.w, p.dest.h}, image, pm, pg);
    if (remplit) RemplitAutour(h, fond, cover, p.dest);
  } else {
    if (remplit) RemplitAutour(h, fond, cover, p.cible);
    // A printer scales images in its own way: it gets the stretched pixels.
    const bool entier = cover.x == zArea.x && cover.y == zArea.y && cover.w == zArea.w && cover.h == zArea.h;
    // The direct stretch is kept for a full repaint on a display. A printer must not come here:
    // its masks go through RegionDe, which needs source and destination of equal size.
    if (entier && !Imprimante(h)) {
      if (!CopieMasquee(h, p.cible, cell, image, pm, pg)) {
        ok = nMSG_Erreur(MSG_DRIVER);
        const win::RECT r = Rect(p.cible);
        win::FillRect(h, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
      }
    } else {
      // The whole cell stretched once, so that partial repaints line up.
      const IMG_Zone t{0, 0, p.cible.w, p.cible.h};
      // This etire is a memory DC and hides the bool of the same name. It holds the full target,
      // not just the part to paint, so that rounding in the stretch is the same for each partial
      // repaint.
      Memoire etire(h, win::CreateCompatibleBitmap(h, t.w, t.h), true);
      if (!etire.dc) return nMSG_Erreur(MSG_CONTEXTE);
      const std::uint16_t avantTmp = hIMG_ChoisitPalette(etire.dc, 0, palette);
      ok = image.Copie(etire.dc, t, cell, win::SRCCOPY);
      std::optional<Memoire> m2, g2;
      Source s2{etire.dc, c}, sm2, sg2;
      if (pm) {
        // The masks are stretched to the same target size as the picture, so that the three line
        // up pixel for pixel.
        m2.emplace(h, win::CreateBitmap(t.w, t.h, 1, 1, nullptr), true);
        ok = m2->dc && pm->Copie(m2->dc, t, cell, win::SRCCOPY) && ok;
        sm2.dc = m2->dc;
      }
      if (pg) {
        g2.emplace(h, win::CreateBitmap(t.w, t.h, 1, 1, nullptr), true);
        ok = g2->dc && pg->Copie(g2->dc, t, cell, win::SRCCOPY) && ok;
        sg2.dc = g2->dc;
      }
      // Turns dest into coordinates of the temporary bitmaps: a target at x = 10 with dest at x =
      // 30 reads from column 20. Sizes are equal from here on, so nothing is stretched again.
      const IMG_Zone s{p.dest.x - p.cible.x, p.dest.y - p.cible.y, p.dest.w, p.dest.h};
      ok = CopieMasquee(h, p.dest, s, s2, pm ? &sm2 : nullptr, pg ? &sg2 : nullptr) && ok;
      // Done by hand before the temporary DC is deleted at the end of the block; Retour looks
      // after the caller's DC only.
      vIMG_RetablitPalette(etire.dc, 0, avantTmp);
    }
  }
  return ok ? 1 : 0;
}

std::int16_t nDES_AfficheImage(std::uint32_t dc, IMG_Image* d, const IMG_Rect* rect, std::uint16_t mode,
                               std::int16_t release) {
  if (!d || !rect) return 0;
  // The mode stays set in the descriptor after the call.
  d->nMode = mode;
  IMG_Rect r = *rect;
  // Mode 0 uses only the rectangle's left and top; the other edges come from the cell, so it is
  // not cut to the rectangle. With left = 10 and a cell 32 wide, right becomes 42.
  if (mode == 0) {
    if (const IMG_Cache* c = pstIMG_Image(d)) {
      const IMG_Zone cell = stIMG_Cellule(d, c->entete.biWidth, c->entete.biHeight);
      r.right = static_cast<IMG_Coord>(r.left + cell.w);
      r.bottom = static_cast<IMG_Coord>(r.top + cell.h);
    }
  }
  const IMG_Fond transparent{};
  // The area is given, so the window is not consulted and can be 0. The result is kept before the
  // release, which does not alter it.
  const std::int16_t ok = bIMG_AfficheImage(dc, 0, d, &r, &r, &transparent, 0, 0);
  if (release) nIMG_LibereImage(d);
  return ok;
}

}  // namespace kv
