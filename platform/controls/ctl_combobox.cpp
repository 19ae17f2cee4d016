// The COMBOBOX class: an edit (CBS_SIMPLE, CBS_DROPDOWN) or a face showing
// the selection (CBS_DROPDOWNLIST) over a list of the class "ComboLBox".
// A simple combo's list is a child always shown; the others' is a popup
// dropped below the combo by a click on its button (or on the face), F4 or
// Alt+Down, and closed by a click on an item (taken), Enter (taken),
// Escape or a click elsewhere (cancelled). The height the combo window is
// given (at creation or later) is its face's and its list's together: the
// list takes what the face leaves. The edit child (id 1001) is
// there to be subclassed. CB_ messages go to the list as their LB_ twins;
// the list's owner-drawing messages are passed to the parent as the
// combo's own (ODT_COMBOBOX), and an owner-drawn drop-down list has its
// face drawn by the parent too (the current item, ODS_SELECTED and
// ODS_FOCUS while it has the focus). Up and Down change the selection
// without dropping the list.
//
// The face of a drop-down list is framed whole, its button at the right
// inside the frame behind one line of its own: a raised face with the down
// arrow over its bar, pushed while the list is dropped. A drop-down's
// button stands apart, in a frame of its own a few pixels right of the
// edit's frame (what lies between is the parent's); the edit sits inside
// its frame without a border of its own, its text where a drop-down list
// shows its item. The face follows the font (WM_SETFONT). A disabled combo
// draws its arrow grey (an owner-drawn face is told ODS_DISABLED) and
// disables its edit with it.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace win::ctl {
namespace {

// From the popup list to its combo: the user took an item (wParam 1) or not.
constexpr w32::UINT kListDone = WM_USER + 0x7000;

// The combo whose list is being made (a popup list's owner is the top-level window).
HWND g_makingFor = 0;

struct Combo {
  HWND edit = 0;
  HWND list = 0;
  int listHeight = 100;
  int faceHeight = 20;
  bool dropped = false;
  bool focus = false;
  int selAtDrop = -1;
  HFONT font = 0;
};

Instances<Combo>& All() {
  static Instances<Combo> all;
  return all;
}

DWORD Kind(HWND hwnd) { return Style(hwnd) & 0x3; }

HWND ComboOf(HWND list) { return NotifyTarget(list); }

LRESULT ToList(const Combo& c, w32::UINT msg, WPARAM32 w, LPARAM l) { return user::Send32(c.list, msg, w, l); }

int CurSel(const Combo& c) { return static_cast<int>(ToList(c, w32::LB_GETCURSEL, 0, 0)); }

std::string ItemText(HWND hwnd, const Combo& c, int i) {
  if (i < 0) return {};
  LRESULT n = ToList(c, w32::LB_GETTEXTLEN, static_cast<WPARAM32>(i), 0);
  if (n < 0) return {};
  DWORD style = Style(hwnd);
  if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(style & CBS_HASSTRINGS)) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  ToList(c, w32::LB_GETTEXT, static_cast<WPARAM32>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

// Between a drop-down's edit frame and its button.
constexpr int kGap = 3;
int Gap(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWN ? kGap : 0; }

// The button, its left line included (the frame's right, top and bottom
// lines are the face's).
RECT ButtonRect(HWND hwnd, const Combo& c) {
  RECT r;
  GetClientRect(hwnd, &r);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  return {S(r.right - bw), 0, r.right, S(c.faceHeight)};
}

// The frame of the field: the whole face, or a drop-down's edit alone.
RECT FieldFrame(HWND hwnd, const Combo& c) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.bottom = S(c.faceHeight);
  if (Gap(hwnd)) r.right = S(ButtonRect(hwnd, c).left - Gap(hwnd));
  return r;
}

// Inside the field's frame, left of the button.
RECT FieldRect(HWND hwnd, const Combo& c) {
  RECT f = FieldFrame(hwnd, c), b = ButtonRect(hwnd, c);
  return {1, 1, Gap(hwnd) ? S(f.right - 1) : b.left, S(c.faceHeight - 1)};
}

// Where the edit of a drop-down lies: its text where a drop-down list's is.
RECT EditRect(HWND hwnd, const Combo& c) {
  RECT f = FieldRect(hwnd, c);
  int line = FontMetrics(hwnd, c.font).tmHeight;
  int top = f.top + std::max(0, (f.bottom - f.top - line) / 2);
  return {S(f.left + 1), S(top), f.right, S(std::min<int>(f.bottom, top + line))};
}

// The down arrow over its bar, centred in `face`; grey when disabled.
void Arrow(HDC dc, const RECT& face, bool pushed, bool enabled) {
  COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int cx = (face.left + face.right) / 2 + pushed, top = (face.top + face.bottom - 6) / 2 + pushed;
  for (int i = 0; i < 4; ++i) Line(dc, cx - 3 + i, top + i, cx + 4 - i, top + i, ink);
  Line(dc, cx - 3, top + 5, cx + 4, top + 5, ink);
}

void PaintButton(HDC dc, const RECT& b, bool pushed, bool enabled) {
  Line(dc, b.left, b.top, b.left, b.bottom, GetSysColor(COLOR_WINDOWFRAME));
  RECT face{S(b.left + 1), S(b.top + 1), S(b.right - 1), S(b.bottom - 1)};
  FillRect(dc, &face, SysBrush(COLOR_BTNFACE));
  if (pushed) {
    Line(dc, face.left, face.top, face.right, face.top, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, face.left, face.top, face.left, face.bottom, GetSysColor(COLOR_BTNSHADOW));
  } else {
    Edge3D(dc, face, false, 1);
  }
  Arrow(dc, face, pushed, enabled);
}

// A drop-down list's current item: drawn by the parent when owner-drawn.
void PaintItem(HWND hwnd, HDC dc, Combo& c, const RECT& in) {
  bool hilite = c.focus && !c.dropped;
  DWORD style = Style(hwnd);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = Id(hwnd);
    d.itemID = static_cast<UINT>(CurSel(c));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = static_cast<UINT>((hilite ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED));
    d.hwndItem = hwnd;
    d.hDC = dc;
    d.rcItem = in;
    d.itemData = static_cast<DWORD>(ToList(c, w32::LB_GETITEMDATA, static_cast<WPARAM32>(CurSel(c)), 0));
    FillRect(dc, &in, CtlColor(hwnd, dc, CTLCOLOR_EDIT));
    user::Send32(GetParent(hwnd), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    return;
  }
  HBRUSH bg = CtlColor(hwnd, dc, CTLCOLOR_EDIT);
  FillRect(dc, &in, hilite ? SysBrush(COLOR_HIGHLIGHT) : bg);
  std::string t = ItemText(hwnd, c, CurSel(c));
  SetBkMode(dc, TRANSPARENT);
  if (hilite) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  RECT tr = in;
  tr.left = S(tr.left + 2);
  DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (hilite) DrawFocusRect(dc, &in);
}

void Paint(HWND hwnd, HDC dc, Combo& c) {
  DWORD kind = Kind(hwnd);
  if (kind == CBS_SIMPLE) return;
  RECT r = FieldFrame(hwnd, c), b = ButtonRect(hwnd, c);
  HGDIOBJ old = SelectObject(dc, FontOr(c.font));
  FrameRect(dc, &r, SysBrush(COLOR_WINDOWFRAME));
  if (Gap(hwnd)) FrameRect(dc, &b, SysBrush(COLOR_WINDOWFRAME));
  RECT in = FieldRect(hwnd, c);
  if (kind == CBS_DROPDOWNLIST) PaintItem(hwnd, dc, c, in);
  else FillRect(dc, &in, CtlColor(hwnd, dc, CTLCOLOR_EDIT));  // around the edit
  PaintButton(dc, b, c.dropped, IsWindowEnabled(hwnd) != 0);
  SelectObject(dc, old);
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// The edit (or the face) shows the selected item.
void ShowSelection(HWND hwnd, Combo& c) {
  if (c.edit) {
    std::string t = ItemText(hwnd, c, CurSel(c));
    SetWindowText(c.edit, t.c_str());
    user::Send32(c.edit, w32::EM_SETSEL, 0, -1);
  }
  Redraw(hwnd);
}

void Drop(HWND hwnd, Combo& c, bool down, bool took = false) {
  if (Kind(hwnd) == CBS_SIMPLE || c.dropped == down) return;
  if (down) {
    Notify(hwnd, CBN_DROPDOWN);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    c.selAtDrop = CurSel(c);
    SetWindowPos(c.list, HWND_TOP, wr.left, wr.top + c.faceHeight, wr.right - wr.left, c.listHeight,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    c.dropped = true;
    SetCapture(c.list);
  } else {
    c.dropped = false;
    if (GetCapture() == c.list) ReleaseCapture();
    ShowWindow(c.list, SW_HIDE);
    if (!took && CurSel(c) != c.selAtDrop) {
      ToList(c, w32::LB_SETCURSEL, static_cast<WPARAM32>(c.selAtDrop), 0);
      ShowSelection(hwnd, c);
    }
    Notify(hwnd, took ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(hwnd, CBN_CLOSEUP);
  }
  Redraw(hwnd);
}

void Step(HWND hwnd, Combo& c, int by) {
  int n = static_cast<int>(ToList(c, w32::LB_GETCOUNT, 0, 0));
  if (n == 0) return;
  int i = std::clamp(CurSel(c) < 0 ? 0 : CurSel(c) + by, 0, n - 1);
  if (i == CurSel(c)) return;
  ToList(c, w32::LB_SETCURSEL, static_cast<WPARAM32>(i), 0);
  ShowSelection(hwnd, c);
  Notify(hwnd, CBN_SELCHANGE);
}

// Keys of the combo (its own in a drop-down list, its edit's otherwise);
// `alt` for a system key (Alt held), whatever the key state says.
bool Key(HWND hwnd, Combo& c, UINT vk, bool alt) {
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    Drop(hwnd, c, !c.dropped, c.dropped);
    return true;
  }
  if (c.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    Drop(hwnd, c, false, vk == VK_RETURN);
    return true;
  }
  if (vk == VK_UP || vk == VK_DOWN) {
    Step(hwnd, c, vk == VK_UP ? -1 : 1);
    return true;
  }
  return false;
}

// What the list asks of its owner goes to the combo's parent as the combo's.
LRESULT FromList(HWND hwnd, w32::UINT msg, LPARAM l) {
  HWND parent = GetParent(hwnd);
  switch (msg) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      d->CtlType = ODT_COMBOBOX;
      d->CtlID = Id(hwnd);
      d->hwndItem = hwnd;
      return user::Send32(parent, msg, Id(hwnd), l);
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->CtlType = ODT_COMBOBOX;
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->CtlID = Id(hwnd);
      return user::Send32(parent, msg, Id(hwnd), l);
    case WM_DELETEITEM:
      reinterpret_cast<DELETEITEMSTRUCT*>(l)->CtlType = ODT_COMBOBOX;
      reinterpret_cast<DELETEITEMSTRUCT*>(l)->CtlID = Id(hwnd);
      reinterpret_cast<DELETEITEMSTRUCT*>(l)->hwndItem = hwnd;
      return user::Send32(parent, msg, Id(hwnd), l);
    case WM_COMPAREITEM:
      reinterpret_cast<COMPAREITEMSTRUCT*>(l)->CtlType = ODT_COMBOBOX;
      reinterpret_cast<COMPAREITEMSTRUCT*>(l)->CtlID = Id(hwnd);
      reinterpret_cast<COMPAREITEMSTRUCT*>(l)->hwndItem = hwnd;
      return user::Send32(parent, msg, Id(hwnd), l);
    default:
      return 0;
  }
}

int FaceHeight(HWND hwnd, HFONT font) { return FontMetrics(hwnd, font).tmHeight + 8; }

// The face's height and the edit follow the font.
void Fit(HWND hwnd, Combo& c) {
  c.faceHeight = FaceHeight(hwnd, c.font);
  RECT r;
  GetClientRect(hwnd, &r);
  if (c.edit && Kind(hwnd) != CBS_SIMPLE) {
    RECT e = EditRect(hwnd, c);
    MoveWindow(c.edit, e.left, e.top, e.right - e.left, e.bottom - e.top, TRUE);
  } else if (c.edit) {
    MoveWindow(c.edit, 0, 0, r.right, c.faceHeight, TRUE);
    MoveWindow(c.list, 0, c.faceHeight, r.right, std::max(0, r.bottom - c.faceHeight), TRUE);
  }
  if (Kind(hwnd) != CBS_SIMPLE)
    SetWindowPos(hwnd, 0, 0, 0, r.right, c.faceHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Create(HWND hwnd, Combo& c, const CREATESTRUCT& cs) {
  DWORD style = cs.style, kind = style & 0x3;
  TEXTMETRIC tm = FontMetrics(hwnd, 0);
  c.faceHeight = FaceHeight(hwnd, 0);
  c.listHeight = std::max<int>(tm.tmHeight + 2, cs.cy - c.faceHeight);
  DWORD lbs = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | (style & CBS_SORT ? LBS_SORT : 0) |
              (style & CBS_OWNERDRAWFIXED ? LBS_OWNERDRAWFIXED : 0) |
              (style & CBS_OWNERDRAWVARIABLE ? LBS_OWNERDRAWVARIABLE : 0) |
              (style & CBS_HASSTRINGS ? LBS_HASSTRINGS : 0) | (style & CBS_NOINTEGRALHEIGHT ? LBS_NOINTEGRALHEIGHT : 0);
  DWORD editStyle = WS_CHILD | WS_VISIBLE | (style & CBS_AUTOHSCROLL ? ES_AUTOHSCROLL : 0);
  if (kind == CBS_SIMPLE) {
    c.edit = CreateWindow("EDIT", "", editStyle | WS_BORDER, 0, 0, cs.cx, c.faceHeight, hwnd, kComboEditId,
                          cs.hInstance, nullptr);
  } else if (kind == CBS_DROPDOWN) {
    RECT e = EditRect(hwnd, c);
    c.edit = CreateWindow("EDIT", "", editStyle, e.left, e.top, e.right - e.left, e.bottom - e.top, hwnd,
                          kComboEditId, cs.hInstance, nullptr);
  }
  g_makingFor = hwnd;
  if (kind == CBS_SIMPLE) {
    c.list = CreateWindow("ComboLBox", "", WS_CHILD | WS_VISIBLE | lbs, 0, c.faceHeight, cs.cx, c.listHeight, hwnd,
                          kComboListId, cs.hInstance, nullptr);
  } else {
    c.list = CreateWindowEx(WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | lbs, 0, 0, cs.cx, c.listHeight, hwnd, 0,
                            cs.hInstance, nullptr);
  }
  SetWindowPos(hwnd, 0, 0, 0, cs.cx, kind == CBS_SIMPLE ? cs.cy : c.faceHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  g_makingFor = 0;
}

LRESULT ComboProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    All().Make(hwnd);
    // The scroll bar styles are the list's.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(Style(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
  }
  Combo* cp = All().Get(hwnd);
  if (!cp) return w32::DefWindowProc(hwnd, msg, w, l);
  Combo& c = *cp;
  switch (msg) {
    case WM_CREATE:
      Create(hwnd, c, *reinterpret_cast<const CREATESTRUCT*>(l));
      return c.list ? 0 : -1;
    case WM_DESTROY:
      if (c.list && IsWindow(c.list)) DestroyWindow(c.list);
      return 0;
    case WM_NCDESTROY:
      All().Drop(hwnd);
      return w32::DefWindowProc(hwnd, msg, w, l);
    case WM_WINDOWPOSCHANGING: {
      // The height asked of a drop-down kind is its face's and its list's
      // together: the list takes the rest, the window keeps its face.
      auto* pos = reinterpret_cast<WINDOWPOS*>(l);
      if (Kind(hwnd) != CBS_SIMPLE && !(pos->flags & SWP_NOSIZE) && pos->cy != c.faceHeight) {
        c.listHeight = std::max<int>(FontMetrics(hwnd, c.font).tmHeight + 2, pos->cy - c.faceHeight);
        pos->cy = S(c.faceHeight);
      }
      break;
    }
    case WM_ENABLE:  // the edit follows; the face and arrow are drawn again
      if (c.edit) EnableWindow(c.edit, w != 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, c);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      c.font = static_cast<HFONT>(w);
      if (c.edit) user::Send32(c.edit, msg, w, l);
      user::Send32(c.list, msg, w, l);
      Fit(hwnd, c);
      return 0;
    case WM_GETFONT:
      return c.font;
    case WM_SETFOCUS: {
      bool had = c.focus;
      c.focus = true;
      if (c.edit) {
        SetFocus(c.edit);
        user::Send32(c.edit, w32::EM_SETSEL, 0, -1);
      }
      Redraw(hwnd);
      if (!had) Notify(hwnd, CBN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      HWND to = static_cast<HWND>(w);
      if (to && (to == c.edit || to == c.list)) return 0;
      c.focus = false;
      Drop(hwnd, c, false);
      Redraw(hwnd);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd && GetFocus() != c.edit) SetFocus(hwnd);
      int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l)));
      RECT b = ButtonRect(hwnd, c);
      if (Kind(hwnd) == CBS_DROPDOWNLIST || x >= b.left) Drop(hwnd, c, !c.dropped);
      return 0;
    }
    case WM_KEYDOWN:
      if (Key(hwnd, c, static_cast<UINT>(w), false)) return 0;
      break;
    case WM_SYSKEYDOWN:
      if ((w == VK_DOWN || w == VK_UP) && Key(hwnd, c, static_cast<UINT>(w), true)) return 0;
      break;
    case WM_CHAR:
      if (Kind(hwnd) == CBS_DROPDOWNLIST) {
        int before = CurSel(c);
        user::Send32(c.list, WM_CHAR, w, l);
        if (CurSel(c) != before) {
          ShowSelection(hwnd, c);
          Notify(hwnd, CBN_SELCHANGE);
        }
        return 0;
      }
      if (c.edit) return user::Send32(c.edit, msg, w, l);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (c.edit) return user::Send32(c.edit, msg, w, l);
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(ItemText(hwnd, c, CurSel(c)).size());
      if (msg == WM_GETTEXT && l && w) {
        std::string t = ItemText(hwnd, c, CurSel(c));
        std::size_t n = std::min<std::size_t>(t.size(), w - 1);
        std::memcpy(reinterpret_cast<char*>(l), t.data(), n);
        reinterpret_cast<char*>(l)[n] = 0;
        return static_cast<LRESULT>(n);
      }
      return CB_ERR;
    case WM_COMMAND: {
      HWND from = static_cast<HWND>(l);
      WORD code = HIWORD(static_cast<DWORD>(w));
      if (from == c.edit) {
        if (code == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
        else if (code == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
      } else if (from == c.list) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(hwnd, c);
          Notify(hwnd, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && Kind(hwnd) == CBS_SIMPLE) {
          Notify(hwnd, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      return FromList(hwnd, msg, l);
    case kListDone:
      Drop(hwnd, c, false, w != 0);
      SetFocus(c.edit ? c.edit : hwnd);
      return 0;
    // --- the combo's own messages ---
    case w32::CB_GETEDITSEL:
      return c.edit ? user::Send32(c.edit, w32::EM_GETSEL, w, l) : CB_ERR;
    case w32::CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      user::Send32(c.edit, w32::EM_SETSEL, static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l))),
                   static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l))));
      return 1;
    case w32::CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      user::Send32(c.edit, w32::EM_LIMITTEXT, w, 0);
      return 1;
    case w32::CB_ADDSTRING:
      return ToList(c, w32::LB_ADDSTRING, w, l);
    case w32::CB_INSERTSTRING:
      return ToList(c, w32::LB_INSERTSTRING, w, l);
    case w32::CB_DELETESTRING:
      return ToList(c, w32::LB_DELETESTRING, w, l);
    case w32::CB_RESETCONTENT:
      ToList(c, w32::LB_RESETCONTENT, 0, 0);
      if (c.edit) SetWindowText(c.edit, "");
      Redraw(hwnd);
      return CB_OKAY;
    case w32::CB_GETCOUNT:
      return ToList(c, w32::LB_GETCOUNT, 0, 0);
    case w32::CB_GETCURSEL:
      return CurSel(c);
    case w32::CB_SETCURSEL: {
      LRESULT r = ToList(c, w32::LB_SETCURSEL, w, 0);
      ShowSelection(hwnd, c);
      return r;
    }
    case w32::CB_GETLBTEXT:
      return ToList(c, w32::LB_GETTEXT, w, l);
    case w32::CB_GETLBTEXTLEN:
      return ToList(c, w32::LB_GETTEXTLEN, w, 0);
    case w32::CB_FINDSTRING:
      return ToList(c, w32::LB_FINDSTRING, w, l);
    case w32::CB_FINDSTRINGEXACT:
      return ToList(c, w32::LB_FINDSTRINGEXACT, w, l);
    case w32::CB_SELECTSTRING: {
      LRESULT r = ToList(c, w32::LB_SELECTSTRING, w, l);
      if (r >= 0) ShowSelection(hwnd, c);
      return r;
    }
    case w32::CB_GETITEMDATA:
      return ToList(c, w32::LB_GETITEMDATA, w, 0);
    case w32::CB_SETITEMDATA:
      return ToList(c, w32::LB_SETITEMDATA, w, l);
    case w32::CB_SETITEMHEIGHT:
      return ToList(c, w32::LB_SETITEMHEIGHT, w, l);
    case w32::CB_GETITEMHEIGHT:
      return static_cast<std::int16_t>(w) == -1 ? c.faceHeight : ToList(c, w32::LB_GETITEMHEIGHT, w, 0);
    case w32::CB_SHOWDROPDOWN:
      Drop(hwnd, c, w != 0);
      return 1;
    case w32::CB_GETDROPPEDSTATE:
      return c.dropped ? 1 : 0;
    case w32::CB_GETDROPPEDCONTROLRECT: {
      if (!l) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      r.bottom = static_cast<std::int16_t>(r.top + c.faceHeight + c.listHeight);
      *reinterpret_cast<RECT*>(l) = r;
      return 1;
    }
    case w32::CB_SETEXTENDEDUI:
    case w32::CB_GETEXTENDEDUI:
      return 0;
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

// The list of a combo: a list box that tells its combo when a dropped list
// is done with (a click on an item, or outside it).
LRESULT ComboListProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) SetNotifyTarget(hwnd, g_makingFor);
  if (msg == WM_NCDESTROY) {
    LRESULT r = CallListBox(hwnd, msg, w, l);
    SetNotifyTarget(hwnd, 0);
    return r;
  }
  bool popup = (Style(hwnd) & WS_POPUP) != 0;
  if (popup && msg == WM_LBUTTONDOWN) {
    int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l)));
    int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)));
    RECT r;
    GetClientRect(hwnd, &r);
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {  // outside: cancelled
      user::Send32(ComboOf(hwnd), kListDone, 0, 0);
      return 0;
    }
  }
  if (popup && msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
    user::Send32(ComboOf(hwnd), kListDone, w == VK_RETURN, 0);
    return 0;
  }
  // The release that follows a press in the list takes its item (the one
  // that follows the click that dropped it does not).
  static HWND pressed = 0;
  LRESULT r = CallListBox(hwnd, msg, w, l);
  if (popup && msg == WM_LBUTTONDOWN && IsWindowVisible(hwnd)) {
    pressed = hwnd;
    SetCapture(hwnd);  // keeps the drop's capture
  }
  if (popup && msg == WM_LBUTTONUP && IsWindowVisible(hwnd)) {
    if (pressed == hwnd) user::Send32(ComboOf(hwnd), kListDone, 1, 0);
    else SetCapture(hwnd);
    pressed = 0;
  }
  return r;
}

}  // namespace

void RegisterComboBox() {
  RegisterControl("COMBOBOX", ComboProc, user::ControlKind::combo, CS_DBLCLKS);
  RegisterControl("ComboLBox", ComboListProc, user::ControlKind::list, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace win::ctl
