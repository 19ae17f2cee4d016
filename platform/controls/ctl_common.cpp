// What the standard controls share (see ctl_common.h).
#include "controls/ctl_common.h"

#include <array>

#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "user/wnd.h"

namespace win::ctl {

void RegisterControl(const char* name, w32::WNDPROC proc, user::ControlKind kind, UINT style, LPCSTR cursor) {
  w32::WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  user::RegisterSystemClass(wc, cursor);
  if (kind != user::ControlKind::none) user::RegisterControlProc(proc, kind);
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
WORD Id(HWND hwnd) { return GetWindowWord(hwnd, GWW_ID); }

namespace {
std::unordered_map<HWND, HWND>& Targets() {
  static std::unordered_map<HWND, HWND> t;
  return t;
}
}  // namespace

HWND NotifyTarget(HWND hwnd) {
  auto it = Targets().find(hwnd);
  return it != Targets().end() ? it->second : GetParent(hwnd);
}

void SetNotifyTarget(HWND hwnd, HWND target) {
  if (target) Targets()[hwnd] = target;
  else Targets().erase(hwnd);
}

void Notify(HWND hwnd, UINT code) {
  HWND parent = NotifyTarget(hwnd);
  if (!parent) return;
  user::Send32(parent, WM_COMMAND, MAKELONG(Id(hwnd), code), hwnd);
}

HBRUSH SysBrush(int colorIndex) {
  struct Cached {
    COLORREF color = 0;
    HBRUSH brush = 0;
  };
  static std::array<Cached, 32> cache;
  Cached& c = cache.at(static_cast<std::size_t>(colorIndex));
  COLORREF now = GetSysColor(colorIndex);
  if (!c.brush || c.color != now) {
    if (c.brush) DeleteObject(c.brush);
    c.brush = CreateSolidBrush(now);
    c.color = now;
  }
  return c.brush;
}

HBRUSH CtlColor(HWND hwnd, HDC dc, UINT kind) {
  HWND parent = NotifyTarget(hwnd);
  LRESULT r = parent ? user::Send32(parent, WM_CTLCOLORMSGBOX + kind, dc, hwnd) : 0;
  if (r) return static_cast<HBRUSH>(r);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return SysBrush(COLOR_WINDOW);
}

HFONT FontOr(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

TEXTMETRIC FontMetrics(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm;
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, x0, y0);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The light sides of every ring with one pen, then the dark sides with
// another: rings are nested, so no two colours share a pixel.
void Edge3D(HDC dc, const RECT& r, bool sunken, int depth) {
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  if (sunken) std::swap(light, dark);
  for (bool lit : {true, false}) {
    HPEN pen = CreatePen(PS_SOLID, 1, lit ? light : dark);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < depth; ++i) {
      int l = r.left + i, t = r.top + i, rt = r.right - 1 - i, b = r.bottom - 1 - i;
      if (lit) {
        MoveTo(dc, l, t);
        LineTo(dc, rt, t);
        MoveTo(dc, l, t);
        LineTo(dc, l, b);
      } else {
        MoveTo(dc, l, b);
        LineTo(dc, rt + 1, b);
        MoveTo(dc, rt, t);
        LineTo(dc, rt, b);
      }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

}  // namespace win::ctl
