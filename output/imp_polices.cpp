// The numbered fonts and colours of a print job, and the job's start on
// demand (every drawing print function calls bIMP_Demarre first).
//
// Font numbers given by the program are 0 and above; fonts made without a
// number take -2, -3, ...; a number made twice is the newer font. Sizes are
// points: the typographic point gives the character height, the Didot
// point (a positive size) the cell height.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/mem.h"
#include "output/imp_etat.h"
#include "output/imp_point.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/text.h"

namespace kv {
namespace {

// The 14 colours every job starts with, numbered 0 to -13.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
constexpr std::uint32_t kCouleurs[14] = {
    Rgb(0, 0, 0),     Rgb(255, 255, 255), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(0, 0, 255),
    Rgb(255, 255, 0), Rgb(0, 255, 255),   Rgb(255, 0, 255), Rgb(128, 0, 0),   Rgb(0, 128, 0),
    Rgb(0, 0, 128),   Rgb(128, 128, 0),   Rgb(0, 128, 128), Rgb(128, 0, 128),
};

int PremiereFace(const win::LOGFONT* lf, const win::TEXTMETRIC*, int, win::LPARAM data) {
  auto* out = reinterpret_cast<win::LOGFONT*>(data);
  out->lfCharSet = lf->lfCharSet;
  std::memcpy(out->lfFaceName, lf->lfFaceName, sizeof out->lfFaceName);
  return 0;
}

std::int16_t LargeurMoyenne(const win::LOGFONT& lf) {
  const win::HFONT f = win::CreateFontIndirect(&lf);
  if (!f) return 0;
  const win::HDC dc = hIMP_DCMesure();
  const win::HGDIOBJ before = win::SelectObject(dc, f);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  win::SelectObject(dc, before);
  win::DeleteObject(f);
  return tm.tmAveCharWidth;
}

std::int16_t nIMP_AjoutePolice(std::int16_t number, const win::LOGFONT& lf, std::uint32_t colour, double size,
                               std::int32_t attributes, std::int16_t points) {
  IMP_Impression& s = I();
  if (number == -1) {
    for (IMP_Police* p = s.polices; p; p = p->pSuivant)
      if (p->nNumero <= -2 && std::memcmp(&p->lf, &lf, sizeof lf) == 0) return p->nNumero;
    number = s.nProchaineAuto;
  }
  auto* node = static_cast<IMP_Police*>(pMEM_AlloueSansErreur(sizeof(IMP_Police)));
  if (!node) return 0;
  node->hPolice = win::CreateFontIndirect(&lf);
  if (!node->hPolice) {
    bMEM_Libere(node);
    return 0;
  }
  if (number <= -2) --s.nProchaineAuto;
  node->nNumero = number;
  node->lf = lf;
  node->dwCouleur = colour;
  node->dTaille = size;
  node->lAttributs = attributes;
  node->bPoints = points ? 1 : 0;
  node->bLargeurs = 0;
  node->pSuivant = s.polices;
  s.polices = node;
  if (number == 0) {
    s.nPoliceCourante = 0;
    s.hPoliceCourante = node->hPolice;
    if (!s.bPoliceChoisie) bIMP_SelectPolice(0);
  }
  return number == 0 ? -1 : number;
}

}  // namespace

win::HDC hIMP_DCMesure() {
  const IMP_Impression& s = I();
  return s.bImprimante && s.hdcImprimante ? s.hdcImprimante : s.hdcSortie;
}

std::int16_t bIMP_Demarre() {
  IMP_Impression& s = I();
  if (s.bDemarrage) return 1;
  if (s.bAbandon) return 0;
  s.bDemarrage = 1;
  std::int16_t ok = 1;
  if (!s.bDemarre) ok = bIMP_DebutSortie(s.bDestTexte ? 3 : s.bDestApercu ? 2 : 1);
  if (ok && !s.bCouleursPretes) ok = bIMP_CouleursInitiales();
  if (ok && !s.bPolicesPretes) ok = bIMP_PolicesInitiales();
  s.bDemarrage = 0;
  vIMP_Respire();
  return ok && !s.bAbandon ? 1 : 0;
}

std::int16_t bIMP_PolicesInitiales() {
  vIMP_LiberePolices();
  IMP_Impression& s = I();
  if (!s.hdcSortie) return 0;
  if (!bIMP_CreePolice(0, 12, 0, 0x20, "Arial", 1, 0, 0)) return 0;
  if (s.bTexte && !s.pGrille && (!bIMP_CreePolice(1, 12, 0, 0x30, "Courier New", 1, 0, 0) || !bIMP_CreeGrille()))
    return 0;
  bIMP_SelectPolice(0);
  s.bPolicesPretes = 1;
  return 1;
}

void vIMP_TaillePolice(win::LOGFONT* lf, double size, std::int32_t attributes, std::int16_t points) {
  if (points) {
    const bool didot = std::fabs(dIMP_TaillePoint(0) - IMP_POINT_DIDOT) < 1e-9;
    const std::int32_t px = std::max(1, nIMP_PointsEnPixels(std::fabs(size)));
    lf->lfHeight = static_cast<std::int16_t>(didot && size > 0 ? px : -px);
  } else {
    lf->lfHeight = static_cast<std::int16_t>(-std::max(1, nIMP_Arrondi(std::fabs(size))));
  }
  lf->lfWidth = 0;
  if (attributes & 0x700) {
    double w = LargeurMoyenne(*lf);
    for (std::int32_t bit : {0x100, 0x200, 0x400})
      if (attributes & bit) w = w * (bit == 0x100 ? 60 : bit == 0x200 ? 120 : 140) / 100;
    const auto width = static_cast<std::int16_t>(std::floor(w + 0.5));
    lf->lfWidth = width <= 1 ? 1 : width;
  }
}

std::int16_t bIMP_CreePolice(std::int16_t number, double size, std::int32_t attributes, std::uint8_t pitch,
                             const char* face, std::int16_t points, std::uint32_t colour, std::int16_t escapement) {
  if (!bIMP_Demarre()) return 0;
  win::LOGFONT lf{};
  lf.lfEscapement = static_cast<std::int16_t>(escapement * 10);
  lf.lfWeight = static_cast<std::int16_t>(attributes & 0x08 ? 700 : 400);
  lf.lfItalic = attributes & 0x04 ? 1 : 0;
  lf.lfUnderline = attributes & 0x02 ? 1 : 0;
  lf.lfStrikeOut = attributes & 0x10 ? 1 : 0;
  lf.lfPitchAndFamily = pitch;
  if (face && *face) {
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    win::EnumFontFamilies(hIMP_DCMesure(), lf.lfFaceName, PremiereFace, reinterpret_cast<win::LPARAM>(&lf));
  }
  vIMP_TaillePolice(&lf, size, attributes, points);
  return nIMP_AjoutePolice(number, lf, colour, size, attributes, points);
}

IMP_Police* pstIMP_Police(std::int16_t number) {
  for (IMP_Police* p = I().polices; p; p = p->pSuivant)
    if (p->nNumero == number) return p;
  return nullptr;
}

std::int16_t bIMP_SelectPolice(std::int16_t number) {
  IMP_Impression& s = I();
  IMP_Police* p = pstIMP_Police(number);
  const bool found = p != nullptr;
  if (!p) p = s.polices;
  if (!p) return 0;
  s.nPoliceCourante = found ? number : 0;
  s.hPoliceCourante = p->hPolice;
  s.bPoliceChoisie = 1;
  vIMP_CouleurTexte(p->dwCouleur);
  hIMP_SelectFonte(p->hPolice);
  return found ? 1 : 0;
}

std::int16_t nIMP_CouleurPolice(std::int16_t number, std::uint32_t colour) {
  IMP_Police* p = pstIMP_Police(number);
  if (!p) return 0;
  p->dwCouleur = colour;
  return 1;
}

void vIMP_LiberePolices() {
  IMP_Impression& s = I();
  if (s.hdcSortie && s.polices) hIMP_SelectFonte(win::GetStockObject(win::SYSTEM_FONT));
  vIMP_LibereChaine(&s.polices, [](IMP_Police* p) {
    win::DeleteObject(p->hPolice);
    bMEM_Libere(p);
  });
  s.hPoliceCourante = 0;
  s.bPolicesPretes = 0;
  s.bPoliceChoisie = 0;
  s.nPoliceCourante = -1;
}

// ---- colours ----

std::int16_t bIMP_CouleursInitiales() {
  vIMP_LibereCouleurs();
  IMP_Impression& s = I();
  s.bCouleursPretes = 1;
  for (std::int16_t n = -13; n <= 0; ++n) {
    const std::uint32_t c = kCouleurs[-n];
    if (!bIMP_CreeCouleur(n, nullptr, 0, static_cast<std::int16_t>(c & 0xFF), static_cast<std::int16_t>(c >> 8 & 0xFF),
                          static_cast<std::int16_t>(c >> 16 & 0xFF)))
      return 0;
  }
  return 1;
}

std::int16_t bIMP_CreeCouleur(std::int16_t number, std::uint32_t* colour, std::int16_t percent, std::int16_t r,
                              std::int16_t g, std::int16_t b) {
  const auto comp = [&](std::int16_t v) -> std::uint32_t {
    v = std::max<std::int16_t>(v, 0);
    return percent == 1 ? std::min<std::int16_t>(v, 100) * 255u / 100 : std::min<std::int16_t>(v, 255);
  };
  auto* node = static_cast<IMP_Couleur*>(pMEM_AlloueSansErreur(sizeof(IMP_Couleur)));
  if (!node) return 0;
  node->nNumero = number;
  node->dwCouleur = comp(r) | comp(g) << 8 | comp(b) << 16;
  node->pSuivant = I().couleurs;
  I().couleurs = node;
  if (colour) *colour = node->dwCouleur;
  return 1;
}

// The colour becomes the text colour, and the current font's, so that the
// pieces that follow in that font take it.
std::int16_t bIMP_SelectCouleur(std::int16_t number) {
  IMP_Impression& s = I();
  IMP_Couleur* c = s.couleurs;
  while (c && c->nNumero != number) c = c->pSuivant;
  const bool found = c != nullptr;
  if (!c) c = s.couleurs;
  if (!c) return 0;
  s.nCouleurCourante = found ? number : 0;
  vIMP_CouleurTexte(c->dwCouleur);
  nIMP_CouleurPolice(s.nPoliceCourante, c->dwCouleur);
  return found ? 1 : 0;
}

void vIMP_LibereCouleurs() {
  IMP_Impression& s = I();
  vIMP_LibereChaine(&s.couleurs, bMEM_Libere);
  s.bCouleursPretes = 0;
}

}  // namespace kv
