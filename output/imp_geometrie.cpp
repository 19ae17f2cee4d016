// Page geometry, lines, frames and images of a print job. Margins are given
// from the paper's edges and kept relative to the printable area; binding
// margins shift odd pages and narrow even ones. Lines are drawn as one
// device unit at a time, frames as nested rectangles (or side by side when
// the printer's resolutions differ), images through the image layer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/img_affiche.h"
#include "output/img_cache.h"
#include "core/mem.h"
#include "output/imp_etat.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/text.h"

namespace kv {
namespace {

bool Impaire() { return (I().nPage & 1) != 0; }

// A width or height of the page the driver did not give is the printable one.
std::int32_t Physique(std::uint32_t physical, std::uint32_t printable) {
  return static_cast<std::int32_t>(physical ? physical : printable);
}

// The pen and brush of a figure, and its corners in output coordinates.
struct Figure {
  win::HGDIOBJ plume = 0, brosse = 0;        // made for the figure (0: a stock object)
  win::HGDIOBJ plumeAvant = 0, brosseAvant = 0;
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

std::int32_t Coordonnee(double v, std::int16_t axis) {
  const IMP_Impression& s = I();
  if (v == -1) return axis ? s.x : s.y;
  return nIMP_EnPixels(v, axis, 1) + (axis ? nIMP_Gauche(1) : nIMP_Haut(1));
}

// The fill colour of a density: towards white below 100, towards black above.
std::uint32_t Densite(std::uint32_t colour, std::int16_t d) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double c = (colour >> shift) & 0xFF;
    double v;
    if (colour == 0) v = d <= 100 ? 255.0 * (100 - d) / 100 : 0;
    else if (colour == 0xFFFFFF) v = d > 100 ? 255.0 * (200 - d) / 100 : 255;
    else v = d <= 100 ? c + (255 - c) * (100 - d) / 100 : c * (200 - d) / 100;
    out |= static_cast<std::uint32_t>(std::min(255.0, std::floor(v))) << shift;
  }
  return out;
}

win::HGDIOBJ Brosse(std::int16_t style, std::uint32_t colour) {
  switch (style) {
    case -1: return win::GetStockObject(win::BLACK_BRUSH);
    case 1: return win::CreateSolidBrush(colour);
    case 2: return win::CreateHatchBrush(win::HS_HORIZONTAL, colour);
    case 3: return win::CreateHatchBrush(win::HS_VERTICAL, colour);
    case 4: return win::CreateHatchBrush(win::HS_CROSS, colour);
    case 5: return win::CreateHatchBrush(win::HS_DIAGCROSS, colour);
    case 6: return win::CreateHatchBrush(win::HS_FDIAGONAL, colour);
    case 7: return win::CreateHatchBrush(win::HS_BDIAGONAL, colour);
    default: return win::CreateHatchBrush(style, colour);
  }
}

bool bIMP_PlumeBrosse(Figure* f, std::int16_t style, std::uint32_t colour, std::int16_t density, std::int16_t brush,
                      double x1, double y1, double x2, double y2) {
  if (I().bTexte) return false;
  if (style == -1) {
    f->plumeAvant = hIMP_SelectPlume(win::GetStockObject(win::BLACK_PEN));
  } else {
    const win::LOGPEN lp{static_cast<win::UINT>(style >= 1 && style <= 7 ? style - 1 : style), {1, 0}, colour};
    f->plume = win::CreatePenIndirect(&lp);
    f->plumeAvant = hIMP_SelectPlume(f->plume);
  }
  density = std::clamp<std::int16_t>(density, 0, 200);
  win::HGDIOBJ b;
  if (density == 0) {
    b = win::GetStockObject(win::NULL_BRUSH);
  } else {
    b = Brosse(brush, Densite(colour, density));
    if (brush != -1) f->brosse = b;
  }
  f->brosseAvant = hIMP_SelectBrosse(b);
  f->x1 = Coordonnee(x1, 1);
  f->x2 = Coordonnee(x2, 1);
  f->y1 = Coordonnee(y1, 0);
  f->y2 = Coordonnee(y2, 0);
  return true;
}

void vIMP_RestaurePlumeBrosse(const Figure& f) {
  if (f.plumeAvant) hIMP_SelectPlume(f.plumeAvant);
  if (f.brosseAvant) hIMP_SelectBrosse(f.brosseAvant);
  if (f.plume) win::DeleteObject(f.plume);
  if (f.brosse) win::DeleteObject(f.brosse);
}

// A one-unit line: a black solid horizontal or vertical one is a rule of
// the printer when its driver draws them.
void vIMP_Ligne(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
                std::int16_t style) {
  if (colour == 0 && (style == 1 || style == -1) && (x1 == x2 || y1 == y2) && bIMP_EchapLigne(x1, y1, x2, y2)) return;
  vIMP_DeplaceVers(x1, y1);
  vIMP_LigneVers(x2, y2);
}

// Natural size and the rectangle of an image in output coordinates.
struct Place {
  IMG_Rect rect{};
};

bool PlaceImage(const char* name, const double r[4], std::int16_t mode, IMG_Image* d, Place* out) {
  const IMP_Impression& s = I();
  std::int32_t w = 0, h = 0;
  if (!nDES_TailleImage(name, d, &w, &h)) {
    nIMG_LibereImage(d);
    return false;
  }
  double nw = w, nh = h;
  if (bIMP_ApercuSeul()) nw *= s.dEchelleX, nh *= s.dEchelleY;
  std::int32_t x1 = Coordonnee(r[0], 1), y1 = Coordonnee(r[1], 0), x2 = Coordonnee(r[2], 1), y2 = Coordonnee(r[3], 0);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const double rw = x2 - x1, rh = y2 - y1;
  const bool rect = rw > 0 || rh > 0;
  double ow = nw, oh = nh;
  std::int32_t left = x1, top = y1;
  switch (mode) {
    case 0:
      if (rect) {
        const double k = std::min(rw > 0 ? rw / nw : rh / nh, rh > 0 ? rh / nh : rw / nw);
        ow = nw * k, oh = nh * k;
      }
      break;
    case 100:
      if (rect) ow = rw, oh = rh;
      break;
    case 999:
      if (rect && rw >= nw && rh >= nh) {
        left += static_cast<std::int32_t>((rw - nw) / 2);
        top += static_cast<std::int32_t>((rh - nh) / 2);
      } else if (rect) {
        ow = rw, oh = rh;
      }
      break;
    default:
      if (!rect) ow = nw * mode / 100, oh = nh * mode / 100;
      break;
  }
  out->rect = {static_cast<IMG_Coord>(left), static_cast<IMG_Coord>(top), static_cast<IMG_Coord>(left + nIMP_Arrondi(ow)),
               static_cast<IMG_Coord>(top + nIMP_Arrondi(oh))};
  return true;
}

}  // namespace

std::int32_t nIMP_VersZoneImprimable(std::int32_t value, std::int16_t axis, std::int16_t preview) {
  const IMP_Impression& s = I();
  if (s.bImprimante) return value;
  value += static_cast<std::int32_t>(axis ? s.infosImprimante.dwDecalageX : s.infosImprimante.dwDecalageY);
  if (preview && bIMP_ApercuSeul()) return nIMP_Arrondi(value * (axis ? s.dEchelleX : s.dEchelleY));
  return value;
}

std::int32_t nIMP_Haut(std::int16_t preview) {
  const IMP_Impression& s = I();
  return nIMP_VersZoneImprimable(s.margeHaut + (Impaire() ? s.reliureHaut : 0), 0, preview);
}

std::int32_t nIMP_Bas(std::int16_t preview) {
  const IMP_Impression& s = I();
  const auto v = static_cast<std::int32_t>(s.infosImprimante.dwVertRes) - s.margeBas - (Impaire() ? 0 : s.reliureHaut);
  return nIMP_VersZoneImprimable(v, 0, preview);
}

std::int32_t nIMP_Gauche(std::int16_t preview) {
  const IMP_Impression& s = I();
  return nIMP_VersZoneImprimable(s.margeGauche + (Impaire() ? s.reliureGauche : 0), 1, preview);
}

std::int32_t nIMP_Droite(std::int16_t preview) {
  const IMP_Impression& s = I();
  const auto v = static_cast<std::int32_t>(s.infosImprimante.dwHorzRes) - s.margeDroite - (Impaire() ? 0 : s.reliureGauche);
  return nIMP_VersZoneImprimable(v, 1, preview);
}

std::int16_t bIMP_Marges(double top, double bottom, double bindingTop, double left, double right,
                         double bindingLeft) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  const IMP_InfosPeripherique& p = s.infosImprimante;
  const auto ox = static_cast<std::int32_t>(p.dwDecalageX), oy = static_cast<std::int32_t>(p.dwDecalageY);
  if (top != -1) s.margeHaut = std::max(s.decalageHautMin, std::max(0, nIMP_EnPixels(top, 0, 0) - oy));
  if (bottom != -1)
    s.margeBas = std::max(0, nIMP_EnPixels(bottom, 0, 0) + oy + static_cast<std::int32_t>(p.dwVertRes) -
                                 Physique(p.dwHauteurPhysique, p.dwVertRes));
  if (left != -1) s.margeGauche = std::max(0, nIMP_EnPixels(left, 1, 0) - ox);
  if (right != -1)
    s.margeDroite = std::max(0, nIMP_EnPixels(right, 1, 0) + ox + static_cast<std::int32_t>(p.dwHorzRes) -
                                    Physique(p.dwLargeurPhysique, p.dwHorzRes));
  if (bindingTop != -1) s.reliureHaut = nIMP_EnPixels(bindingTop, 0, 0);
  if (bindingLeft != -1) s.reliureGauche = nIMP_EnPixels(bindingLeft, 1, 0);
  s.x = nIMP_Gauche(1);
  s.y = nIMP_Haut(1);
  return 1;
}

double dIMP_PositionH(double x) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  if (x != -1) {
    s.xAvant = s.x;
    s.x = std::min(nIMP_Gauche(1) + nIMP_EnPixels(x, 1, 1), nIMP_Droite(1));
    s.bXFixe = 1;
  }
  return dIMP_EnUnites(s.x - nIMP_Gauche(1), 1, 1);
}

double dIMP_PositionV(double y) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  if (y != -1) {
    s.yAvant = s.y;
    s.y = std::min(nIMP_Haut(1) + nIMP_EnPixels(y, 0, 1), nIMP_Bas(1));
    s.bYFixe = 1;
  }
  return dIMP_EnUnites(s.y - nIMP_Haut(1), 0, 1);
}

namespace {

// Runs `measure` with a printer context when no job is running (made for
// the measure and deleted after, the job's record kept).
template <class F>
double Mesure(F measure) {
  IMP_Impression& s = I();
  if (s.bDemarre) return measure();
  bIMP_PrepareParametres(1);
  const IMP_InfosPeripherique kept = s.infosImprimante;
  const std::uint8_t owned = s.bDCPropre;
  const win::HDC hdc = hIMP_CreeDCImprimante();
  if (!hdc) return 0;
  vIMP_InfosPeripherique(hdc, &s.infosImprimante, true);
  const double r = measure();
  win::DeleteDC(hdc);
  s.infosImprimante = kept;
  s.bDCPropre = owned;
  vIMP_InfosPeripherique(0, &s.infosEcran, false);
  return r;
}

double Dimension(std::int16_t font, bool width) {
  return Mesure([&] {
    const IMP_Impression& s = I();
    const IMP_InfosPeripherique& p = s.infosImprimante;
    const std::int32_t size = width ? static_cast<std::int32_t>(p.dwHorzRes) - s.margeGauche - s.margeDroite - s.reliureGauche
                                    : static_cast<std::int32_t>(p.dwVertRes) - s.margeHaut - s.margeBas - s.reliureHaut;
    if (font != -1 && s.bPolicesPretes) {
      if (IMP_Police* f = pstIMP_Police(font)) {
        const win::HGDIOBJ before = win::SelectObject(hIMP_DCMesure(), f->hPolice);
        win::TEXTMETRIC tm{};
        win::GetTextMetrics(hIMP_DCMesure(), &tm);
        win::SelectObject(hIMP_DCMesure(), before);
        const double unit = width ? tm.tmAveCharWidth : tm.tmHeight;
        const double scale = bIMP_ApercuSeul() ? (width ? s.dEchelleX : s.dEchelleY) : 1.0;
        return unit > 0 ? std::floor(size * scale / unit) : 0.0;
      }
    }
    const std::int32_t extra = (width ? s.margeDroite : s.margeBas) ? 1 : 0;
    return dIMP_EnUnites(size + extra, width ? 1 : 0, 0);
  });
}

}  // namespace

double dIMP_LargeurPage(std::int16_t font) { return Dimension(font, true); }
double dIMP_HauteurPage(std::int16_t font) { return Dimension(font, false); }

std::int16_t bIMP_Trait(double x1, double y1, double x2, double y2, std::int16_t style, double thickness,
                        std::uint32_t colour, std::int16_t axis) {
  if (!bIMP_Demarre()) return 0;
  if (I().bTexte) return 1;
  Figure f;
  if (!bIMP_PlumeBrosse(&f, style, colour, 0, -1, x1, y1, x2, y2)) return 0;
  const std::int32_t n = std::max(1, nIMP_EnPixels(thickness, axis, 1));
  vIMP_MontreAttente();
  // A horizontal line grows downwards, a vertical one to the right, any
  // other both ways.
  const bool across = f.y1 == f.y2, down = f.x1 == f.x2;
  for (std::int32_t i = 0; i < n && !bIMP_Abandon(); ++i) {
    const std::int32_t dx = across ? 0 : i, dy = down && !across ? 0 : i;
    vIMP_Ligne(f.x1 + dx, f.y1 + dy, f.x2 + dx, f.y2 + dy, colour, style);
  }
  vIMP_RestaurePlumeBrosse(f);
  return bIMP_Abandon() ? 0 : 1;
}

std::int16_t bIMP_Cadre(double x1, double y1, double x2, double y2, std::int16_t style, double thickness,
                        std::int16_t density, std::uint32_t colour, std::int16_t brush) {
  if (!bIMP_Demarre()) return 0;
  if (I().bTexte) return 1;
  Figure f;
  if (!bIMP_PlumeBrosse(&f, style, colour, density, brush, x1, y1, x2, y2)) return 0;
  if (f.x1 > f.x2) std::swap(f.x1, f.x2);
  if (f.y1 > f.y2) std::swap(f.y1, f.y2);
  vIMP_MontreAttente();
  const IMP_InfosPeripherique& p = I().infosImprimante;
  if (thickness != 0) {
    const std::int32_t tv = nIMP_EnPixels(thickness, 0, 1), th = nIMP_EnPixels(thickness, 1, 1);
    const bool solid = style == 1 || style == -1 || style == 7;
    if (p.dwLogPixelsX == p.dwLogPixelsY && solid && tv > 1) {
      // The rectangles inset one unit at a time, as one band of that width
      // inside the frame: the same dots, one drawing.
      const win::LOGPEN lp{win::PS_INSIDEFRAME, {static_cast<std::int16_t>(tv), 0}, colour};
      const win::HGDIOBJ band = win::CreatePenIndirect(&lp);
      hIMP_SelectPlume(band);
      vIMP_Rectangle(f.x1, f.y1, f.x2 + 1, f.y2 + 1);
      hIMP_SelectPlume(f.plume ? f.plume : win::GetStockObject(win::BLACK_PEN));
      win::DeleteObject(band);
    } else {
      vIMP_Rectangle(f.x1, f.y1, f.x2 + 1, f.y2 + 1);
      if (p.dwLogPixelsX == p.dwLogPixelsY) {
        hIMP_SelectBrosse(win::GetStockObject(win::NULL_BRUSH));
        for (std::int32_t i = 1; i < tv; ++i) vIMP_Rectangle(f.x1 + i, f.y1 + i, f.x2 + 1 - i, f.y2 + 1 - i);
      } else {
        for (std::int32_t i = 1; i < tv; ++i) {
          vIMP_Ligne(f.x1, f.y1 + i, f.x2, f.y1 + i, colour, style);
          vIMP_Ligne(f.x1, f.y2 - i, f.x2, f.y2 - i, colour, style);
        }
        for (std::int32_t i = 1; i < th; ++i) {
          vIMP_Ligne(f.x1 + i, f.y1, f.x1 + i, f.y2, colour, style);
          vIMP_Ligne(f.x2 - i, f.y1, f.x2 - i, f.y2, colour, style);
        }
      }
    }
  } else if (density != 0) {
    vIMP_RemplitRect(f.x1, f.y1, f.x2 + 1, f.y2 + 1, static_cast<win::HBRUSH>(I().caches.hBrosse));
  }
  vIMP_RestaurePlumeBrosse(f);
  return bIMP_Abandon() ? 0 : 1;
}

std::int16_t bIMP_DessineImage(win::HDC hdc, const char* name, const double rect[4], std::int16_t mode) {
  IMG_Image d{};
  Place place;
  if (!PlaceImage(name, rect, mode, &d, &place)) return 0;
  return nDES_AfficheImage(hdc, &d, &place.rect, 3, 1);
}

std::int16_t bIMP_ImprimeImage(const char* name, double x1, double y1, double x2, double y2, std::int16_t mode) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  if (s.bTexte) return 1;
  const double rect[4] = {x1, y1, x2, y2};
  IMG_Image d{};
  Place place;
  if (!PlaceImage(name, rect, mode, &d, &place)) return 0;
  vIMP_MontreAttente();
  vIMP_Respire();
  if (bIMP_ApercuSeul()) {
    vIMP_FermePageApercu();
    IMP_Element item{};
    item.nType = 0;
    char* copy = pszIMP_CopieTexte(name);
    item.lpNom = copy ? win::FarFromPtr(copy) : 0;
    std::copy(rect, rect + 4, item.dRect);
    item.nMode = static_cast<std::uint16_t>(mode);
    if (copy && !bIMP_AjouteElement(&s.pages, &item)) bMEM_Libere(copy);
  }
  const bool shown = !(s.bHorsVue && bIMP_ApercuSeul());
  const std::int16_t ok = shown ? nDES_AfficheImage(s.hdcSortie, &d, &place.rect, 3, 1) : (nIMG_LibereImage(&d), 1);
  if (ok) vIMP_PageMarquee();
  return s.bAbandon ? 0 : ok;
}

std::int16_t bIMP_ImageConnue(const char* name) {
  char copy[261];
  std::snprintf(copy, sizeof copy, "%s", name);
  if (!*copy || !bFIC_ExisteFic(copy)) return 0;
  const std::int16_t kind = nIMG_TypeFichier(copy, -1);
  return kind != IMG_AUCUNE && kind != IMG_INCONNU ? 1 : 0;
}

double dIMP_TailleImage(const char* name, std::int16_t axis, std::int16_t release) {
  if (I().bTexte) return 0;
  return Mesure([&] {
    IMG_Image d{};
    std::int32_t w = 0, h = 0;
    if (!nDES_TailleImage(name, &d, &w, &h)) {
      nIMG_LibereImage(&d);
      return 0.0;
    }
    if (release) nIMG_LibereImage(&d);
    return axis ? w * I().dMmParPixelX : h * I().dMmParPixelY;
  });
}

}  // namespace kv
