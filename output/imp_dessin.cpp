// The drawing layer through which every print drawing reaches the output:
// each primitive goes to the current output context and, while a preview
// page is being made, into the page's metafile too (the preview window is
// painted from the page bitmap, which is the output context there). The
// selections are cached, so that selecting the same object again costs
// nothing; a new page metafile gets the remembered selections, since a
// metafile starts from the defaults. Text output draws no line or shape:
// its text goes into the page grid.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "output/imp_etat.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/printer.h"
#include "win/text.h"

namespace kv {
namespace {

// The preview's metafile while the page is being made (not while a page is
// played back).
win::HDC Meta() {
  const IMP_Impression& s = I();
  return bIMP_ApercuSeul() && !s.pages.bRejoue ? s.hdcMeta : 0;
}

// Runs `draw` on the output and the page metafile; false when cancelled.
// While the person looks at another preview page, the page being made goes
// to its metafile only (it is shown whole once done).
template <class F>
bool Partout(F draw) {
  IMP_Impression& s = I();
  if (s.bAbandon) return false;
  vIMP_Respire();
  if (s.hdcSortie && !(s.bHorsVue && bIMP_ApercuSeul())) draw(s.hdcSortie);
  if (win::HDC m = Meta()) draw(m);
  return true;
}

}  // namespace

void vIMP_OublieSelections() { I().caches = {}; }

void vIMP_RetablitSelections(win::HDC meta) {
  const IMP_Caches& c = I().caches;
  for (win::HGDIOBJ o : {c.hPlume, c.hBrosse, c.hFonte})
    if (o) win::SelectObject(meta, o);
  if (c.bTexte) win::SetTextColor(meta, c.dwTexte);
  if (c.bFond) win::SetBkMode(meta, c.nFond);
}

void vIMP_PageMarquee() {
  IMP_Impression& s = I();
  s.bPageVide = 0;
  if (bIMP_ApercuSeul()) s.bApercuSale = 1;
}

void vIMP_DeplaceVers(std::int32_t x, std::int32_t y) {
  if (I().bTexte) return;
  Partout([&](win::HDC dc) { win::MoveTo(dc, x, y); });
}

void vIMP_LigneVers(std::int32_t x, std::int32_t y) {
  if (I().bTexte) return;
  if (Partout([&](win::HDC dc) { win::LineTo(dc, x, y); })) vIMP_PageMarquee();
}

void vIMP_Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  if (I().bTexte) return;
  if (Partout([&](win::HDC dc) { win::Rectangle(dc, l, t, r, b); })) vIMP_PageMarquee();
}

void vIMP_RemplitRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, win::HBRUSH brush) {
  if (I().bTexte) return;
  const win::RECT rc{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r),
                     static_cast<std::int16_t>(b)};
  if (Partout([&](win::HDC dc) { win::FillRect(dc, &rc, brush); })) vIMP_PageMarquee();
}

namespace {

win::HGDIOBJ Selectionne(win::HGDIOBJ* last, win::HGDIOBJ* before, win::HGDIOBJ object) {
  IMP_Impression& s = I();
  if (s.bAbandon || !object) return 0;
  vIMP_Respire();
  if (*last == object) return *before;
  const win::HGDIOBJ previous = s.hdcSortie ? win::SelectObject(s.hdcSortie, object) : 0;
  if (win::HDC m = Meta()) win::SelectObject(m, object);
  *last = object;
  *before = previous;
  return previous;
}

}  // namespace

win::HGDIOBJ hIMP_SelectPlume(win::HGDIOBJ pen) {
  IMP_Caches& c = I().caches;
  return Selectionne(&c.hPlume, &c.hPlumeAvant, pen);
}

win::HGDIOBJ hIMP_SelectBrosse(win::HGDIOBJ brush) {
  IMP_Caches& c = I().caches;
  return Selectionne(&c.hBrosse, &c.hBrosseAvant, brush);
}

win::HGDIOBJ hIMP_SelectFonte(win::HGDIOBJ font) {
  IMP_Caches& c = I().caches;
  return Selectionne(&c.hFonte, &c.hFonteAvant, font);
}

void vIMP_CouleurTexte(std::uint32_t colour) {
  IMP_Impression& s = I();
  IMP_Caches& c = s.caches;
  if (s.bAbandon || !s.bDessinTexte || (c.bTexte && c.dwTexte == colour)) return;
  const std::uint32_t previous = s.hdcSortie ? win::SetTextColor(s.hdcSortie, colour) : 0;
  if (win::HDC m = Meta()) win::SetTextColor(m, colour);
  c.dwTexteAvant = previous;
  c.dwTexte = colour;
  c.bTexte = 1;
}

void vIMP_ModeFond(std::int16_t mode) {
  IMP_Impression& s = I();
  IMP_Caches& c = s.caches;
  if (s.bAbandon || (c.bFond && c.nFond == mode)) return;
  const int previous = s.hdcSortie ? win::SetBkMode(s.hdcSortie, mode) : 0;
  if (win::HDC m = Meta()) win::SetBkMode(m, mode);
  c.nFondAvant = static_cast<std::int16_t>(previous);
  c.nFond = mode;
  c.bFond = 1;
}

std::int16_t bIMP_EcritTexte(std::int32_t x, std::int32_t y, const char* text, std::int32_t length) {
  IMP_Impression& s = I();
  if (length <= 0) return 1;
  if (!s.bDessinTexte || s.bAbandon) return 1;
  vIMP_PageMarquee();
  if (s.bTexte) {
    vIMP_TexteDansGrille(x, y, text, length);
    return 1;
  }
  Partout([&](win::HDC dc) { win::TextOut(dc, x, y, text, length); });
  return 1;
}

std::int16_t bIMP_DessineTexte(const char* text, std::int32_t length, const win::RECT* rect, std::uint16_t flags) {
  IMP_Impression& s = I();
  if (length <= 0) return 1;
  if (!s.bDessinTexte || s.bAbandon) return 1;
  vIMP_PageMarquee();
  if (s.bTexte) {
    vIMP_TexteDansGrille(rect->left, rect->top, text, length);
    return 1;
  }
  Partout([&](win::HDC dc) {
    win::RECT r = *rect;
    win::DrawText(dc, text, length, &r, flags);
  });
  return 1;
}

// A black solid rule of the printer: the driver's pattern rectangle when
// it has one.
bool bIMP_EchapLigne(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  IMP_Impression& s = I();
  if (!s.bImprimante || !s.hdcSortie || s.bAbandon) return false;
  const std::int16_t escape = win::DRAWPATTERNRECT;
  if (win::Escape(s.hdcSortie, win::QUERYESCSUPPORT, sizeof escape, &escape, nullptr) <= 0) return false;
  win::PRECT_STRUCT r{};
  r.prPosition = {static_cast<std::int16_t>(std::min(x1, x2)), static_cast<std::int16_t>(std::min(y1, y2))};
  r.prSize = {static_cast<std::int16_t>(std::abs(x2 - x1) + 1), static_cast<std::int16_t>(std::abs(y2 - y1) + 1)};
  vIMP_Respire();
  if (win::Escape(s.hdcSortie, win::DRAWPATTERNRECT, sizeof r, &r, nullptr) <= 0) return false;
  vIMP_PageMarquee();
  return true;
}

}  // namespace kv
