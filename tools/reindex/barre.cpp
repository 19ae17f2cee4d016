// The progress bar the tool draws itself in the progress window's client
// area: the percentage centred, the part done in white on red, the rest
// in red on white.
#include <cstdint>
#include <cstdio>

#include "tools/reindex/ndx.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/text.h"
#include "win/window.h"

namespace kv::ndx {
namespace {

constexpr int kHauteur = 15, kBas = 2, kBord = 7;

win::RECT Rect(int left, int top, int right, int bottom) {
  auto c = [](int v) { return static_cast<std::int16_t>(v); };
  return {c(left), c(top), c(right), c(bottom)};
}
constexpr win::COLORREF kRouge = win::RGB(255, 0, 0), kBlanc = win::RGB(255, 255, 255);

}  // namespace

Barre stNDX_OuvreBarre() {
  Barre b;
  b.hFenetre = win::GetActiveWindow();
  if (b.hFenetre) b.hDC = win::GetDC(b.hFenetre);
  return b;
}

void vNDX_DessineBarre(const Barre& b, int percent) {
  if (!b.hDC) return;
  win::RECT client{};
  win::GetClientRect(b.hFenetre, &client);
  win::RECT bar = Rect(kBord, client.bottom - kBas - kHauteur, client.right - kBord, client.bottom - kBas);
  if (bar.right <= bar.left || bar.top < 0) return;
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  char text[8];
  int n = std::snprintf(text, sizeof text, "%d%%", percent);
  win::HGDIOBJ old = win::SelectObject(b.hDC, win::GetStockObject(win::SYSTEM_FONT));
  win::SIZE size{};
  win::GetTextExtentPoint(b.hDC, text, n, &size);
  int x = bar.left + (bar.right - bar.left - size.cx) / 2;
  int y = bar.top + (bar.bottom - bar.top - size.cy) / 2;
  int split = bar.left + (bar.right - bar.left) * percent / 100;
  win::RECT done = Rect(bar.left, bar.top, split, bar.bottom), rest = Rect(split, bar.top, bar.right, bar.bottom);
  win::COLORREF oldBk = win::SetBkColor(b.hDC, kRouge), oldText = win::SetTextColor(b.hDC, kBlanc);
  if (split > bar.left) win::ExtTextOut(b.hDC, x, y, win::ETO_OPAQUE | win::ETO_CLIPPED, &done, text, n, nullptr);
  win::SetBkColor(b.hDC, kBlanc);
  win::SetTextColor(b.hDC, kRouge);
  if (split < bar.right) win::ExtTextOut(b.hDC, x, y, win::ETO_OPAQUE | win::ETO_CLIPPED, &rest, text, n, nullptr);
  win::SetBkColor(b.hDC, oldBk);
  win::SetTextColor(b.hDC, oldText);
  win::SelectObject(b.hDC, old);
}

void vNDX_FermeBarre(Barre* b) {
  if (b->hDC) win::ReleaseDC(b->hFenetre, b->hDC);
  *b = Barre{};
}

}  // namespace kv::ndx
