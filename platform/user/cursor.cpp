// Icons, cursors, the cursor state and the caret (see win/cursor.h, icon.h).
#include "win/cursor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kernel/handles.h"
#include "user/icon.h"
#include "gdi/surface.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/timer.h"
#include "win/window.h"
#include "win/profile.h"
#include "win/sysmetrics.h"

namespace win {
namespace icon {

const Picture* Of(HICON handle) { return handles::As<Picture>(handle, handles::Kind::cursor); }

HICON Add(Picture picture) {
  auto owned = std::make_unique<Picture>(std::move(picture));
  HICON h = handles::Add(handles::Kind::cursor, owned.get());
  if (h) owned.release();
  return h;
}

}  // namespace icon

namespace {

// Device-format rows padded to 16 bits, top row first.
bool FromDeviceBits(int width, int height, int bitsPixel, const std::uint8_t* andBits, const std::uint8_t* xorBits,
                    icon::Picture* p) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andBits || !xorBits) return false;
  if (bitsPixel != 1 && bitsPixel != 24 && bitsPixel != 32) return false;
  const std::size_t andStride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
  const std::size_t xorStride = ((static_cast<std::size_t>(width) * bitsPixel + 15) / 16) * 2;
  p->width = width;
  p->height = height;
  p->andMask.resize(static_cast<std::size_t>(width) * height);
  p->xorColor.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      p->andMask[i] = (andBits[andStride * y + x / 8] >> (7 - x % 8)) & 1;
      const std::uint8_t* xr = xorBits + xorStride * y;
      if (bitsPixel == 1) {
        p->xorColor[i] = ((xr[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
      } else {
        const std::uint8_t* q = xr + static_cast<std::size_t>(x) * (bitsPixel / 8);
        p->xorColor[i] = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
      }
    }
  }
  return true;
}

struct CursorState {
  HCURSOR shown = 0;
  int showCount = 0;
  bool clipped = false;
  RECT clip{0, 0, 0, 0};
  cursor::CaretState caret;
  UINT blink = 0;  // 0: WIN.INI's
};

CursorState& S() {
  static CursorState s;
  return s;
}

HICON Copy(HICON h) {
  const icon::Picture* p = icon::Of(h);
  if (!p) return 0;
  icon::Picture c = *p;
  c.shared = false;
  return icon::Add(std::move(c));
}

BOOL Destroy(HICON h, bool wantIcon) {
  const icon::Picture* p = icon::Of(h);
  if (!p || p->shared || p->isIcon != wantIcon || S().shown == h) return 0;
  handles::Remove(h);
  delete p;
  return 1;
}

// The caret is drawn by inverting its rectangle in its window (grey: with
// the grey brush; a bitmap: with the bitmap), and blinks by a timer of the
// task that shows it.
void InvertCaret() {
  cursor::CaretState& c = S().caret;
  HDC dc = IsWindow(c.owner) ? GetDC(c.owner) : 0;
  if (!dc) return;
  if (c.bitmap > 1) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, c.bitmap);
    BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (c.bitmap == 1) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  }
  ReleaseDC(c.owner, dc);
  c.drawn = !c.drawn;
}

void EraseCaret() {
  if (S().caret.drawn) InvertCaret();
}

void Blink(HWND, UINT, UINT, DWORD) {
  cursor::CaretState& c = S().caret;
  if (!IsWindow(c.owner)) {
    DestroyCaret();  // its window is gone
    return;
  }
  if (c.hideCount == 0 || c.drawn) InvertCaret();
}

// Shows the caret at once and starts the blink anew.
void DrawCaretNow() {
  cursor::CaretState& c = S().caret;
  if (!c.drawn) InvertCaret();
  if (c.timer) KillTimer(0, c.timer);
  c.timer = SetTimer(0, 0, GetCaretBlinkTime(), Blink);
}

RECT ScreenRect() {
  const gfx::Surface& s = gfx::Screen();
  return {0, 0, static_cast<std::int16_t>(s.width), static_cast<std::int16_t>(s.height)};
}

}  // namespace

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const void* andBits,
                 const void* xorBits) {
  icon::Picture p;
  if (planes != 1 || !FromDeviceBits(width, height, bitsPixel, static_cast<const std::uint8_t*>(andBits),
                                     static_cast<const std::uint8_t*>(xorBits), &p)) {
    return 0;
  }
  p.isIcon = true;
  return icon::Add(std::move(p));
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andBits,
                     const void* xorBits) {
  icon::Picture p;
  if (!FromDeviceBits(width, height, 1, static_cast<const std::uint8_t*>(andBits),
                      static_cast<const std::uint8_t*>(xorBits), &p)) {
    return 0;
  }
  if (xHotSpot < 0 || xHotSpot >= width || yHotSpot < 0 || yHotSpot >= height) return 0;
  p.isIcon = false;
  p.hotSpot = {static_cast<std::int16_t>(xHotSpot), static_cast<std::int16_t>(yHotSpot)};
  return icon::Add(std::move(p));
}

BOOL DestroyIcon(HICON icon) { return Destroy(icon, true); }
BOOL DestroyCursor(HCURSOR cursor) { return Destroy(cursor, false); }
HICON CopyIcon(HINSTANCE, HICON icon) { return Copy(icon); }
HCURSOR CopyCursor(HINSTANCE, HCURSOR cursor) { return Copy(cursor); }

HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor && !icon::Of(cursor)) return S().shown;  // an unknown handle changes nothing
  HCURSOR old = S().shown;
  S().shown = cursor;
  return old;
}

HCURSOR GetCursor() { return S().shown; }

int ShowCursor(BOOL show) { return S().showCount += show ? 1 : -1; }

void ClipCursor(const RECT* rect) {
  CursorState& s = S();
  if (!rect) {
    s.clipped = false;
    return;
  }
  RECT r = ScreenRect();
  RECT c{std::max(rect->left, r.left), std::max(rect->top, r.top), std::min(rect->right, r.right),
         std::min(rect->bottom, r.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return;
  s.clip = c;
  s.clipped = true;
  POINT now;
  GetCursorPos(&now);
  POINT in = cursor::ClipPoint(now.x, now.y);
  if (in.x != now.x || in.y != now.y) SetCursorPos(in.x, in.y);
}

void GetClipCursor(RECT* rect) {
  if (rect) *rect = S().clipped ? S().clip : ScreenRect();
}

BOOL CreateCaret(HWND owner, HBITMAP bitmap, int width, int height) {
  if (!owner) return 0;
  DestroyCaret();
  cursor::CaretState& c = S().caret;
  c.owner = owner;
  c.bitmap = bitmap;
  BITMAP bm{};
  if (bitmap > 1 && GetObject(bitmap, sizeof bm, &bm) == static_cast<int>(sizeof bm)) {
    width = bm.bmWidth;
    height = bm.bmHeight;
  }
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return 1;
}

BOOL DestroyCaret() {
  cursor::CaretState& c = S().caret;
  if (!c.owner) return 0;
  EraseCaret();
  if (c.timer) KillTimer(0, c.timer);
  c = {};
  return 1;
}

BOOL HideCaret(HWND owner) {
  cursor::CaretState& c = S().caret;
  if (!c.owner || (owner && owner != c.owner)) return 0;
  EraseCaret();
  ++c.hideCount;
  return 1;
}

BOOL ShowCaret(HWND owner) {
  cursor::CaretState& c = S().caret;
  if (!c.owner || (owner && owner != c.owner) || c.hideCount == 0) return 0;
  if (--c.hideCount == 0) DrawCaretNow();
  return 1;
}

BOOL SetCaretPos(int x, int y) {
  cursor::CaretState& c = S().caret;
  if (!c.owner) return 0;
  EraseCaret();
  c.pos = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  if (c.hideCount == 0) DrawCaretNow();
  return 1;
}

void GetCaretPos(POINT* point) {
  if (point) *point = S().caret.pos;
}

void SetCaretBlinkTime(UINT ms) { S().blink = ms ? ms : 1; }

UINT GetCaretBlinkTime() {
  if (S().blink) return S().blink;
  UINT ms = GetProfileInt("windows", "CursorBlinkRate", 530);
  return ms ? ms : 530;
}

namespace cursor {

POINT ClipPoint(int x, int y) {
  RECT r = S().clipped ? S().clip : ScreenRect();
  x = std::clamp(x, static_cast<int>(r.left), r.right - 1);
  y = std::clamp(y, static_cast<int>(r.top), r.bottom - 1);
  return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

const CaretState& Caret() { return S().caret; }

int ShowCount() { return S().showCount; }

}  // namespace cursor
}  // namespace win
