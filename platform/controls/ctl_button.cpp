// The BUTTON class: push buttons (default or not), check boxes (plain, auto,
// three-state), radio buttons (plain, auto), group boxes and owner-drawn
// buttons.
//
// A press by the left button takes the capture and the focus and shows the
// button pushed while the pointer stays over it; releasing over it clicks.
// The space bar presses and releases the same way. A click toggles an auto
// check box, cycles an auto three-state box, checks an auto radio button
// (unchecking the other auto radio buttons of its group) and sends
// BN_CLICKED to the parent. Check boxes, radio buttons and group boxes paint
// on the brush the parent answers WM_CTLCOLORBTN with.
#include <strings.h>

#include <algorithm>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "user/wnd.h"

namespace win::ctl {
namespace {

// One button's state, made at WM_NCCREATE and dropped at WM_NCDESTROY. The text, the kind and the
// enabled flag are not kept here: they are read from the window whenever needed, so a style or
// text changed from outside shows at the next paint. A mouse press lives in `tracking`, a space
// press in `spaceDown`; both share `pushed`, which decides at the release whether there is a
// click.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focus = false;
  bool tracking = false;  // the left button went down on it: the capture is ours
  bool spaceDown = false;
  // The handle given by WM_SETFONT; it stays the sender's, as nothing here deletes it.
  HFONT font = 0;
};

Instances<Button>& All() {
  static Instances<Button> all;
  return all;
}

// The low four bits hold one kind number, not flags, so kinds are compared with == and not tested
// bit by bit. BS_LEFTTEXT lies above them and is tested apart.
DWORD Kind(HWND hwnd) { return Style(hwnd) & 0x0F; }
bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

RECT Inset(RECT r, int d) {
  return {static_cast<std::int16_t>(r.left + d), static_cast<std::int16_t>(r.top + d),
          static_cast<std::int16_t>(r.right - d), static_cast<std::int16_t>(r.bottom - d)};
}

// Draws the caption on one line, centred vertically in `r`, at most 255 characters of it. The
// caller sets the text colour first: the grey of a disabled button replaces it here.
void Text(HWND hwnd, HDC dc, RECT r, UINT format, bool focus) {
  char text[256];
  int n = GetWindowText(hwnd, text, sizeof text);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT t{};  // where the text went, for the focus frame
  DrawTextPlaced(dc, text, n, &r, format | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP, &t);
  // The frame follows the text as placed, one pixel wider at each side, and not the whole button;
  // an empty caption gets none.
  if (focus && n > 0) {
    RECT f = {static_cast<std::int16_t>(t.left - 1), t.top, static_cast<std::int16_t>(t.right + 1),
              static_cast<std::int16_t>(t.bottom)};
    DrawFocusRect(dc, &f);
  }
}

void PaintPush(HWND hwnd, HDC dc, const Button& b, bool isDefault) {
  RECT r = Client(hwnd);
  HBRUSH frame = SysBrush(COLOR_WINDOWFRAME);
  int border = isDefault ? 2 : 1;
  // The whole area is filled with the frame colour and the face laid over it, so what remains at
  // the edge is the border: 1 pixel, or 2 for a default button.
  FillRect(dc, &r, frame);
  // Rounded corners: the corner pixels show what lies behind the button.
  COLORREF behind = GetSysColor(COLOR_WINDOW);
  SetPixel(dc, r.left, r.top, behind);
  SetPixel(dc, r.right - 1, r.top, behind);
  SetPixel(dc, r.left, r.bottom - 1, behind);
  SetPixel(dc, r.right - 1, r.bottom - 1, behind);
  RECT face = Inset(r, border);
  FillRect(dc, &face, SysBrush(COLOR_BTNFACE));
  RECT text = face;
  if (b.pushed) {
    Line(dc, face.left, face.top, face.right, face.top, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, face.left, face.top, face.left, face.bottom, GetSysColor(COLOR_BTNSHADOW));
    // Moving the left and top edges by 2 while the others stay shifts centred text by 1: a face
    // from 2 to 78 centres on 40, and from 4 to 78 on 41.
    text.left = static_cast<std::int16_t>(text.left + 2);
    text.top = static_cast<std::int16_t>(text.top + 2);
  } else {
    Edge3D(dc, face, false, 2);
  }
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  Text(hwnd, dc, text, DT_CENTER, b.focus);
}

void PaintCheck(HWND hwnd, HDC dc, const Button& b, DWORD kind) {
  RECT r = Client(hwnd);
  FillRect(dc, &r, CtlColor(hwnd, dc, CTLCOLOR_BTN));
  // The box is 13 pixels or the client height when that is less, centred vertically: a height of
  // 20 puts it 3 pixels down.
  int box = std::min<int>(13, r.bottom - r.top);
  bool left = (Style(hwnd) & BS_LEFTTEXT) != 0;
  int bx = left ? r.right - box : r.left;
  int by = r.top + (r.bottom - r.top - box) / 2;
  COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
  HPEN pen = CreatePen(PS_SOLID, b.pushed ? 2 : 1, ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, SysBrush(COLOR_WINDOW));
  if (IsRadio(kind)) {
    Ellipse(dc, bx, by, bx + box, by + box);
    if (b.check) {
      SelectObject(dc, SysBrush(COLOR_WINDOWTEXT));
      Ellipse(dc, bx + 3, by + 3, bx + box - 3, by + box - 3);
    }
  } else {
    if (b.pushed) {
      // The pushed box gets its inside from the fill below, so the rectangle drawn after it, with
      // the empty brush, adds just the thicker outline.
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      RECT in{static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by), static_cast<std::int16_t>(bx + box),
              static_cast<std::int16_t>(by + box)};
      FillRect(dc, &in, SysBrush(COLOR_WINDOW));
    }
    Rectangle(dc, bx, by, bx + box, by + box);
    if (b.check == BST_CHECKED) {
      Line(dc, bx + 2, by + 2, bx + box - 2, by + box - 2, ink);
      Line(dc, bx + box - 3, by + 2, bx + 1, by + box - 2, ink);
    } else if (b.check == BST_INDETERMINATE) {
      RECT g{static_cast<std::int16_t>(bx + 2), static_cast<std::int16_t>(by + 2),
             static_cast<std::int16_t>(bx + box - 2), static_cast<std::int16_t>(by + box - 2)};
      FillRect(dc, &g, SysBrush(COLOR_BTNSHADOW));
    }
  }
  // The old objects go back before the pen is deleted, since a pen still selected in a device
  // context must not be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  RECT text = r;
  if (left) text.right = static_cast<std::int16_t>(bx - 4);
  else text.left = static_cast<std::int16_t>(bx + box + 4);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Asked a second time because the line above has just set the default colour: in this order the
  // parent's colour wins, and the default stays if the parent sets none.
  CtlColor(hwnd, dc, CTLCOLOR_BTN);  // the text colour the parent asks for
  Text(hwnd, dc, text, DT_LEFT, b.focus);
}

void PaintGroup(HWND hwnd, HDC dc) {
  RECT r = Client(hwnd);
  HBRUSH bg = CtlColor(hwnd, dc, CTLCOLOR_BTN);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT frame = r;
  // The top line runs through the middle of the caption: with a text height of 16 it lies 8 pixels
  // down. The order that follows matters: frame, then a gap cleared in it, then the text in the
  // gap.
  frame.top = static_cast<std::int16_t>(r.top + tm.tmHeight / 2);
  FrameRect(dc, &frame, SysBrush(COLOR_WINDOWFRAME));
  char text[256];
  int n = GetWindowText(hwnd, text, sizeof text);
  if (n == 0) return;
  RECT t{static_cast<std::int16_t>(r.left + 8), r.top, r.right, static_cast<std::int16_t>(r.top + tm.tmHeight)};
  // DT_CALCRECT draws nothing; it shrinks `t` to the text's size, which is then widened by a pixel
  // at each side for the gap.
  DrawText(dc, text, n, &t, DT_SINGLELINE | DT_CALCRECT);
  t.left = static_cast<std::int16_t>(t.left - 1);
  t.right = static_cast<std::int16_t>(t.right + 1);
  FillRect(dc, &t, bg);
  t.left = static_cast<std::int16_t>(t.left + 1);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text, n, &t, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
}

// Hands the drawing to the parent. The structure is on the stack, so the parent may use it during
// the send but must not keep its address. Without a parent nothing is drawn.
void PaintOwner(HWND hwnd, HDC dc, const Button& b, UINT action) {
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_BUTTON;
  d.CtlID = Id(hwnd);
  d.itemAction = action;
  d.itemState = static_cast<UINT>((b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) |
                                  (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED));
  d.hwndItem = hwnd;
  d.hDC = dc;
  d.rcItem = Client(hwnd);
  if (HWND parent = GetParent(hwnd)) user::Send32(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// The common way to the screen for WM_PAINT and Redraw. The font is selected here for all kinds,
// so the painters measure and draw with it, and the old one is put back before the device context
// is given up.
void Paint(HWND hwnd, HDC dc, UINT action) {
  Button* b = All().Get(hwnd);
  if (!b || !IsWindowVisible(hwnd)) return;
  HGDIOBJ oldFont = SelectObject(dc, FontOr(b->font));
  DWORD kind = Kind(hwnd);
  if (kind == BS_OWNERDRAW) PaintOwner(hwnd, dc, *b, action);
  else if (IsPush(kind)) PaintPush(hwnd, dc, *b, kind == BS_DEFPUSHBUTTON);
  else if (kind == BS_GROUPBOX) PaintGroup(hwnd, dc);
  else PaintCheck(hwnd, dc, *b, kind);
  SelectObject(dc, oldFont);
}

// Paints at once instead of invalidating, so a press or a check shows before the code that
// follows, such as the parent's click handler, runs. `action` reaches the parent of an owner-drawn
// button as itemAction.
void Redraw(HWND hwnd, UINT action) {
  HDC dc = GetDC(hwnd);
  Paint(hwnd, dc, action);
  ReleaseDC(hwnd, dc);
}

// A group box's band of text, cleared to its background before a new text.
void ClearCaption(HWND hwnd, const Button& b) {
  // PaintGroup fills just the gap behind the new text, so the end of a longer old caption would
  // stay visible. Only the band of one text height is cleared, which leaves the rest of the box's
  // inside alone; the part of the frame lost with it returns at the redraw.
  HDC dc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, FontOr(b.font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT band = Client(hwnd);
  band.bottom = static_cast<std::int16_t>(band.top + tm.tmHeight);
  FillRect(dc, &band, CtlColor(hwnd, dc, CTLCOLOR_BTN));
  SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

void SetPushed(HWND hwnd, Button& b, bool pushed) {
  // WM_MOUSEMOVE and repeated key-downs come here again and again; without this test each would
  // repaint the button.
  if (b.pushed == pushed) return;
  b.pushed = pushed;
  Redraw(hwnd, ODA_SELECT);
}

void SetCheck(HWND hwnd, Button& b, UINT check) {
  DWORD kind = Kind(hwnd);
  if (!IsCheck(kind) && !IsRadio(kind)) return;
  // Brings the value into the kind's range: 5 becomes BST_CHECKED for any kind, and
  // BST_INDETERMINATE does too unless the box is three-state.
  if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE))
    check = BST_CHECKED;
  if (b.check == check) return;
  b.check = check;
  // A radio button checked is the one of its group a Tab reaches.
  if (IsRadio(kind)) {
    DWORD style = Style(hwnd);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(check ? style | WS_TABSTOP : style & ~WS_TABSTOP));
  }
  Redraw(hwnd, ODA_DRAWENTIRE);
}

// The siblings of `hwnd` in its group: from the nearest WS_GROUP at or before
// it up to the next one.
void UncheckGroup(HWND hwnd) {
  HWND first = hwnd;
  // With no WS_GROUP before it, the walk ends at the first sibling. For A (WS_GROUP), B, C, D
  // (WS_GROUP) and a click on C, it stops at A; the loop below then visits A and B, skips C and
  // ends at D.
  while (!(Style(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
    // The first window usually carries WS_GROUP itself, so it must not end the loop.
    if (h != first && (Style(h) & WS_GROUP)) break;
    if (h == hwnd) continue;
    char cls[16];
    // Siblings may be of any class, and the low style bits mean a button kind for buttons alone,
    // so the class is tested before the kind. The message runs SetCheck in the sibling, which
    // takes away its WS_TABSTOP too.
    if (GetClassName(h, cls, sizeof cls) && strcasecmp(cls, "BUTTON") == 0 && Kind(h) == BS_AUTORADIOBUTTON)
      user::Send32(h, w32::BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND hwnd, Button& b) {
  switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
      SetCheck(hwnd, b, b.check ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Goes round 0, 1, 2, 0: unchecked, checked, indeterminate, unchecked.
      SetCheck(hwnd, b, static_cast<UINT>((b.check + 1) % 3));
      break;
    case BS_AUTORADIOBUTTON:
      SetCheck(hwnd, b, BST_CHECKED);
      UncheckGroup(hwnd);
      break;
    default:
      break;
  }
  // Sent last, so a parent that asks BM_GETCHECK in its handler reads the new state. The kinds
  // that are not automatic arrive here unchanged, and their check is the parent's to set.
  Notify(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM l) {
  RECT r = Client(hwnd);
  // The words are signed: under capture the pointer may be left of or above the button, and 0xFFFB
  // is then -5.
  int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l)));
  int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT ButtonProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) All().Make(hwnd);
  Button* b = All().Get(hwnd);
  // Messages that come before WM_NCCREATE or after the state is dropped find none and get the
  // default treatment.
  if (!b) return w32::DefWindowProc(hwnd, msg, w, l);
  DWORD kind = Kind(hwnd);
  switch (msg) {
    case WM_NCDESTROY:
      All().Drop(hwnd);
      return w32::DefWindowProc(hwnd, msg, w, l);
    case WM_GETDLGCODE:
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:  // a group box lets the mouse through to what it holds
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids a flash; the painters must therefore fill
      // what they need themselves.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, ODA_DRAWENTIRE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      b->font = static_cast<HFONT>(w);
      if (LOWORD(static_cast<DWORD>(l))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return b->font;
    case WM_SETTEXT: {  // drawn again at once, as the text changes
      // The default procedure stores the text first, since the drawing below reads it back from
      // the window.
      LRESULT r = w32::DefWindowProc(hwnd, msg, w, l);
      if (!IsWindowVisible(hwnd)) return r;
      if (kind == BS_GROUPBOX) ClearCaption(hwnd, *b);
      Redraw(hwnd, ODA_DRAWENTIRE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      b->focus = true;
      Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focus = false;
      // Forgotten here so that a space released after the focus comes back does not click.
      b->spaceDown = false;
      if (b->tracking) ReleaseCapture();
      SetPushed(hwnd, *b, false);
      Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // These kinds report the second press and start no tracking, so its release is ignored. The
      // others take it as an ordinary press, and a fast double click on a push button gives two
      // clicks.
      if (IsRadio(kind) || kind == BS_OWNERDRAW) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      b->tracking = true;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetPushed(hwnd, *b, true);
      return 0;
    case WM_MOUSEMOVE:
      // The button comes up when the pointer leaves it and goes down again when it returns, for as
      // long as the press lasts.
      if (b->tracking) SetPushed(hwnd, *b, Inside(hwnd, l));
      return 0;
    case WM_LBUTTONUP:
      if (!b->tracking) return 0;
      b->tracking = false;
      ReleaseCapture();
      // The release does not test its own position: `pushed`, as the press or the last move left
      // it, tells whether the pointer was over the button.
      if (b->pushed) {
        // Raised before the click, as the parent's handler may run for long, for example in a
        // dialog.
        SetPushed(hwnd, *b, false);
        Click(hwnd, *b);
      }
      return 0;
    case WM_CANCELMODE:
      if (b->tracking) {
        b->tracking = false;
        ReleaseCapture();
      }
      SetPushed(hwnd, *b, false);
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE && kind != BS_GROUPBOX) {
        b->spaceDown = true;
        SetPushed(hwnd, *b, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      // A space pressed in another window and released here does not click, since `spaceDown` was
      // not set by this button.
      if (w == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        if (b->pushed) {
          SetPushed(hwnd, *b, false);
          Click(hwnd, *b);
        }
        return 0;
      }
      break;
    case w32::BM_GETCHECK:
      return b->check;
    case w32::BM_SETCHECK:
      SetCheck(hwnd, *b, static_cast<UINT>(w));
      return 0;
    case w32::BM_GETSTATE:
      // The check value takes the two low bits and the flags lie above: checked, pushed and
      // focused give 1 + 4 + 8 = 13.
      return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    case w32::BM_SETSTATE:
      SetPushed(hwnd, *b, w != 0);
      return 0;
    case w32::BM_SETSTYLE:
      // Only the low word, the button's own styles, is replaced; the window styles above it stay.
      // A style of 0x50010000 with w = 1 becomes 0x50010001, a default push button.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((Style(hwnd) & ~0xFFFFu) | (w & 0xFFFF)));
      if (l) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case w32::BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      SetPushed(hwnd, *b, true);
      SetPushed(hwnd, *b, false);
      Click(hwnd, *b);
      return 0;
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

void RegisterButton() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; without it the second press would
  // come as WM_LBUTTONDOWN and BN_DOUBLECLICKED would not be sent.
  RegisterControl("BUTTON", ButtonProc, user::ControlKind::button, CS_DBLCLKS);
}

}  // namespace win::ctl
