// Icon titles (see icon_title.h).
#include "user/icon_title.h"

#include <algorithm>

#include "user/paint_internal.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace win::user {
namespace {

constexpr UINT kWrap = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
constexpr int kMargin = 2;  // around the text, inside its box

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

HFONT TitleFont() {
  static HFONT font = 0;
  if (font) return font;
  char face[LF_FACESIZE];
  GetProfileString("desktop", "IconTitleFaceName", "MS Sans Serif", face, sizeof face);
  const int points = static_cast<int>(GetProfileInt("desktop", "IconTitleSize", 8));
  HDC dc = GetDC(0);
  const int height = -(points * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
  ReleaseDC(0, dc);
  font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
  return font;
}

bool HasTitle(const Wnd* w) {
  return w && IsTopLevel(w) && (w->style & WS_MINIMIZE) && (w->style & WS_VISIBLE) && !w->text.empty();
}

}  // namespace

RECT IconTitleRect(const Wnd* w) {
  if (!HasTitle(w)) return {0, 0, 0, 0};
  const int limit = GetSystemMetrics(SM_CXICONSPACING) - 2 * kMargin;
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, TitleFont());
  RECT text{0, 0, S(limit), 0};
  DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text, kWrap | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  const RECT icon = ScreenRect(w);
  const int width = std::min<int>(text.right, limit) + 2 * kMargin;
  const int left = (icon.left + icon.right) / 2 - width / 2;
  return {S(left), S(icon.bottom + 2), S(left + width), S(icon.bottom + 2 + text.bottom)};
}

void InvalidateIconTitle(const Wnd* w) { InvalidateScreen(gfx::Region(gfx::ToRect32(IconTitleRect(w)))); }

void DrawIconTitles(HDC dc) {
  HGDIOBJ old = SelectObject(dc, TitleFont());
  SetBkMode(dc, TRANSPARENT);
  for (HWND h : Desktop()->children) {
    const Wnd* w = W(h);
    RECT box = IconTitleRect(w);
    if (box.right <= box.left) continue;
    if (w->active) {
      HBRUSH caption = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
      FillRect(dc, &box, caption);
      DeleteObject(caption);
    }
    SetTextColor(dc, GetSysColor(w->active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
    RECT text{S(box.left + kMargin), box.top, S(box.right - kMargin), box.bottom};
    DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text, kWrap);
  }
  SelectObject(dc, old);
}

}  // namespace win::user
