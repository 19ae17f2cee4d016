// Placing the current cell of a picture by the display mode, and handing it
// to the device.
#include "output/img_affiche.h"

#include <algorithm>

#include "output/img_attente.h"

namespace kv {
namespace {

IMG_Zone Intersection(const IMG_Zone& a, const IMG_Zone& b) {
  std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  std::int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

IMG_Zone Zone(const IMG_Rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// A non-negative remainder.
std::int32_t Reste(std::int32_t a, std::int32_t b) { return ((a % b) + b) % b; }

}  // namespace

IMG_Zone stIMG_Cellule(const IMG_Image* d, std::int32_t width, std::int32_t height) {
  const std::int32_t rows = d->nLignes ? d->nLignes : 1, cols = d->nColonnes ? d->nColonnes : 1;
  IMG_Zone c{0, 0, width / cols, height / rows};
  c.x = c.w * (d->nCellule % cols);
  c.y = c.h * (d->nCellule / cols);
  if (d->bCadre & 1) {
    c.x += 1, c.y += 1;
    c.w = std::max(0, c.w - 2), c.h = std::max(0, c.h - 2);
  }
  return c;
}

std::int16_t bIMG_Place(std::uint16_t mode, const IMG_Zone& cell, const IMG_Zone& area, const IMG_Zone& paint,
                        std::int32_t dx, std::int32_t dy, IMG_Placement* out) {
  if (cell.w <= 0 || cell.h <= 0) return 0;
  IMG_Placement p;
  switch (mode) {
    case 1: {
      // The first tile starts inside the cell where the part to paint begins.
      std::int32_t ox = Reste(paint.x - area.x, cell.w), oy = Reste(paint.y - area.y, cell.h);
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
        std::int64_t wide = static_cast<std::int64_t>(area.w) * cell.h, tall = static_cast<std::int64_t>(cell.w) * area.h;
        if (wide > tall) {
          p.cible.w = static_cast<std::int32_t>(tall / cell.h);
          if (mode == 6) p.cible.x += (area.w - p.cible.w) / 2;
        } else if (tall > wide) {
          p.cible.h = static_cast<std::int32_t>(static_cast<std::int64_t>(area.w) * cell.h / cell.w);
          if (mode == 6) p.cible.y += (area.h - p.cible.h) / 2;
        }
      }
      p.dest = Intersection(p.cible, paint);
      p.sx = cell.x;
      p.sy = cell.y;
      break;
    }
    default: {
      IMG_Zone at{area.x, area.y, cell.w, cell.h};
      if (mode == 2) at.x += (area.w - cell.w) / 2, at.y += (area.h - cell.h) / 2;
      p.dest = Intersection(Intersection(at, paint), area);
      p.sx = cell.x + (p.dest.x - at.x) + dx;
      p.sy = cell.y + (p.dest.y - at.y) + dy;
      break;
    }
  }
  if (p.dest.w <= 0 || p.dest.h <= 0) return 0;
  *out = p;
  return 1;
}

std::int16_t nDES_TailleImage(const char* name, IMG_Image* d, std::int32_t* width, std::int32_t* height) {
  vIMG_InitDescripteur(d, name, -1);
  if (d->nType == IMG_AUCUNE || d->nType == IMG_INCONNU || !bIMG_LitImage(d, -1, 0x28)) return 0;
  const std::int32_t rows = d->nLignes ? d->nLignes : 1, cols = d->nColonnes ? d->nColonnes : 1;
  const std::int32_t frame = d->bCadre & 1 ? 2 : 0;
  *width = d->lLargeur / cols - frame;
  *height = d->lHauteur / rows - frame;
  return 1;
}

std::int16_t bIMG_AfficheImage(std::uint32_t dc, std::uint32_t window, IMG_Image* d, const IMG_Rect* area,
                               const IMG_Rect* paint, const IMG_Fond* fond, std::int32_t dx, std::int32_t dy) {
  IMG_Rect client;
  if (!area) {
    if (!bIMG_RectangleClient(window, &client)) return 0;
    area = &client;
  }
  IMG_Cache* c = pstIMG_Image(d);
  if (!c) return bIMG_PeintFond(dc, fond, area, paint);
  IMG_Placement p;
  if (!bIMG_Place(d->nMode, stIMG_Cellule(d, c->entete.biWidth, c->entete.biHeight), Zone(*area), Zone(*paint), dx,
                  dy, &p))
    return 0;
  return bIMG_DessineCellule(dc, d, c, p, fond);
}

}  // namespace kv
