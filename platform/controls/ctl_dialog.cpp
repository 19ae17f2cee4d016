// Dialog boxes: the template reader, the "#32770" class and DefDlgProc,
// modeless and modal dialogs, the dialog manager's keyboard and the dialog
// item helpers (see win/dialog.h).
//
// The dialog procedure is kept with its form, and called with the message
// in that form. DefDlgProc gives the procedure the first say; what it
// leaves (FALSE) goes to DefWindowProc, but WM_CLOSE becomes IDCANCEL and
// the focus is kept on the control that had it when the dialog comes back.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/dialog.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/codepage.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/text.h"
#include "user/wnd.h"

namespace win {
namespace {

struct Dialog {
  DLGPROC proc16 = nullptr;
  w32::DLGPROC proc32 = nullptr;
  HFONT font = 0;
  bool ownFont = false;
  int baseX = 8, baseY = 16;
  WORD defId = IDOK;
  HWND lastFocus = 0;
  bool ended = false;
  int result = 0;
};

ctl::Instances<Dialog>& All() {
  static ctl::Instances<Dialog> all;
  return all;
}

// What the next dialog made gets, between CreateWindow and its WM_NCCREATE.
Dialog* g_making = nullptr;

// --- the template ---

struct Reader {
  const BYTE* p;
  BYTE Byte() { return *p++; }
  WORD Word() {
    WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  std::string Text() {
    std::string s(reinterpret_cast<const char*>(p));
    p += s.size() + 1;
    return s;
  }
  // A name, or 0xFF and an ordinal (`ordinal` set, the name empty).
  std::string NameOrId(int* ordinal) {
    *ordinal = -1;
    if (*p == 0xFF) {
      ++p;
      *ordinal = Word();
      return {};
    }
    return Text();
  }
};

struct ItemTemplate {
  int x, y, cx, cy;
  WORD id;
  DWORD style;
  std::string cls, text;
  int textOrdinal;
  std::string extra;
};

const char* PredefinedClass(BYTE b) {
  switch (b) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "";
  }
}

void BaseUnits(HFONT font, int* x, int* y) {
  TEXTMETRIC tm = ctl::FontMetrics(0, font);
  *x = std::max<int>(1, tm.tmAveCharWidth);
  *y = std::max<int>(1, tm.tmHeight);
}

int ToX(const Dialog& d, int du) { return du * d.baseX / 4; }
int ToY(const Dialog& d, int du) { return du * d.baseY / 8; }

LRESULT CallDlgProc(HWND hwnd, Dialog& d, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (d.proc32) return d.proc32(hwnd, msg, w, l);
  if (!d.proc16) return 0;
  user::Msg16 m = user::To16({msg, w, l});
  return d.proc16(hwnd, m.msg, m.w, m.l);
}

HWND FirstTabStop(HWND dlg) { return GetNextDlgTabItem(dlg, 0, FALSE); }

// A push button with the focus looks the default one; elsewhere the default
// id's button does.
void ShowDefault(HWND dlg, HWND focus) {
  Dialog* d = All().Get(dlg);
  if (!d) return;
  LRESULT code = focus ? user::Send32(focus, WM_GETDLGCODE, 0, 0) : 0;
  bool onPush = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  HWND want = onPush ? focus : GetDlgItem(dlg, d->defId);
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    LRESULT c = user::Send32(h, WM_GETDLGCODE, 0, 0);
    if (h == want && (c & DLGC_UNDEFPUSHBUTTON)) user::Send32(h, w32::BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (h != want && (c & DLGC_DEFPUSHBUTTON)) user::Send32(h, w32::BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

void FocusControl(HWND dlg, HWND ctl) {
  if (!ctl) return;
  SetFocus(ctl);
  ShowDefault(dlg, ctl);
  if (user::Send32(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) user::Send32(ctl, w32::EM_SETSEL, 0, -1);
  if (Dialog* d = All().Get(dlg)) d->lastFocus = ctl;
}

HWND Create(HINSTANCE inst, const void* tmpl, HWND owner, DLGPROC p16, w32::DLGPROC p32, LPARAM init) {
  if (!tmpl) return 0;
  Reader r{static_cast<const BYTE*>(tmpl)};
  DWORD style = r.Dword();
  int items = r.Byte();
  int x = static_cast<std::int16_t>(r.Word()), y = static_cast<std::int16_t>(r.Word());
  int cx = static_cast<std::int16_t>(r.Word()), cy = static_cast<std::int16_t>(r.Word());
  int ord;
  std::string menu = r.NameOrId(&ord);
  int menuId = ord;
  std::string cls = r.Text();
  std::string caption = r.Text();
  Dialog d;
  d.proc16 = p16;
  d.proc32 = p32;
  if (style & DS_SETFONT) {
    int points = r.Word();
    std::string face = r.Text();
    HDC dc = GetDC(0);
    int height = -(points * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
    ReleaseDC(0, dc);
    d.font = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
    d.ownFont = d.font != 0;
  }
  BaseUnits(d.font, &d.baseX, &d.baseY);
  // Position: dialog units from the owner's client area (the screen with DS_ABSALIGN).
  POINT origin{0, 0};
  if (owner && !(style & DS_ABSALIGN) && !(style & WS_CHILD)) ClientToScreen(owner, &origin);
  RECT rc{0, 0, static_cast<std::int16_t>(ToX(d, cx)), static_cast<std::int16_t>(ToY(d, cy))};
  DWORD ex = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  HMENU hmenu = 0;
  if (menuId >= 0) hmenu = LoadMenu(inst, MAKEINTRESOURCE(menuId));
  else if (!menu.empty()) hmenu = LoadMenu(inst, menu.c_str());
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, hmenu != 0, ex);
  int wx = origin.x + ToX(d, x) + rc.left, wy = origin.y + ToY(d, y) + rc.top;
  if (!(style & WS_CHILD)) {  // a top-level dialog is kept on the screen
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    wx = std::max<int>(0, std::min<int>(wx, screen.right - (rc.right - rc.left)));
    wy = std::max<int>(0, std::min<int>(wy, screen.bottom - (rc.bottom - rc.top)));
  }
  auto* made = new Dialog(d);
  g_making = made;
  HWND dlg = CreateWindowEx(ex, cls.empty() ? "#32770" : cls.c_str(), caption.c_str(),
                            style & ~(WS_VISIBLE | 0xFFFFu), wx, wy, rc.right - rc.left,
                            rc.bottom - rc.top, owner, hmenu, inst, nullptr);
  if (g_making == made) {  // a class of the program's own that never calls DefDlgProc
    g_making = nullptr;
    if (made->ownFont) DeleteObject(made->font);
    delete made;
  }
  if (!dlg) return 0;
  // The dialog's messages go to its window, whatever its class: a private
  // class hands them to DefDlgProc, which calls the dialog procedure.
  Dialog* dd = All().Get(dlg);
  HFONT font = dd ? dd->font : 0;
  if (font) user::Send32(dlg, WM_SETFONT, font, 0);
  for (int i = 0; i < items; ++i) {
    ItemTemplate it;
    it.x = static_cast<std::int16_t>(r.Word());
    it.y = static_cast<std::int16_t>(r.Word());
    it.cx = static_cast<std::int16_t>(r.Word());
    it.cy = static_cast<std::int16_t>(r.Word());
    it.id = r.Word();
    it.style = r.Dword();
    if (*r.p & 0x80) it.cls = PredefinedClass(r.Byte());
    else it.cls = r.Text();
    it.text = r.NameOrId(&it.textOrdinal);
    int extra = r.Byte();
    r.p += extra;
    const Dialog& units = dd ? *dd : d;
    std::string text = it.textOrdinal >= 0 ? "#" + std::to_string(it.textOrdinal) : it.text;
    HWND c = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.cls.c_str(), text.c_str(), it.style | WS_CHILD, ToX(units, it.x),
                            ToY(units, it.y), ToX(units, it.cx), ToY(units, it.cy), dlg, it.id, inst, nullptr);
    if (!c) continue;
    if (font) user::Send32(c, WM_SETFONT, font, 0);
  }
  HWND first = FirstTabStop(dlg);
  if (user::Send32(dlg, WM_INITDIALOG, first, init) && IsWindow(dlg) && first) FocusControl(dlg, first);
  if (IsWindow(dlg) && (style & WS_VISIBLE)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  return IsWindow(dlg) ? dlg : 0;
}

const void* FromResource(HINSTANCE inst, LPCSTR name) {
  HRSRC res = FindResource(inst, name, RT_DIALOG);
  return res ? LockResource(LoadResource(inst, res)) : nullptr;
}

int RunModal(HWND dlg, HWND owner) {
  if (!dlg) return -1;
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  UpdateWindow(dlg);
  MSG m;
  while (IsWindow(dlg) && !All().Get(dlg)->ended) {
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  int result = IsWindow(dlg) ? All().Get(dlg)->result : -1;
  if (reenable) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// --- the dialog manager's keyboard ---

bool IsPushButton(LRESULT code) {
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Command(HWND dlg, int id) {
  HWND ctl = GetDlgItem(dlg, id);
  if (ctl && !IsWindowEnabled(ctl)) return;
  user::Send32(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), ctl);
}

// The control whose text has `c` after '&', the search starting after `from`.
HWND Mnemonic(HWND dlg, HWND from, unsigned char c) {
  char want[2] = {static_cast<char>(c), 0};
  AnsiUpper(want);
  HWND start = from ? from : GetWindow(dlg, GW_CHILD);
  HWND h = start;
  do {
    h = h ? GetWindow(h, GW_HWNDNEXT) : 0;
    if (!h) h = GetWindow(dlg, GW_CHILD);
    if (!h) return 0;
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    if ((ctl::Style(h) & 0x80) && user::Send32(h, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;  // SS_NOPREFIX
    char text[256];
    int n = GetWindowText(h, text, sizeof text);
    for (int i = 0; i + 1 < n; ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      char got[2] = {text[i + 1], 0};
      AnsiUpper(got);
      if (got[0] == want[0]) return h;
      break;
    }
  } while (h != start);
  return 0;
}

HWND DirectChild(HWND dlg, HWND h);

bool DoMnemonic(HWND dlg, HWND focus, unsigned char c) {
  HWND h = Mnemonic(dlg, DirectChild(dlg, focus), c);
  if (!h) return false;
  LRESULT code = user::Send32(h, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_STATIC) {  // a label: the control after it
    HWND next = GetNextDlgTabItem(dlg, h, FALSE);
    FocusControl(dlg, next);
    return true;
  }
  if (code & DLGC_BUTTON) {
    FocusControl(dlg, h);
    user::Send32(h, w32::BM_CLICK, 0, 0);
    return true;
  }
  FocusControl(dlg, h);
  return true;
}

LRESULT DialogClassProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE && g_making) {
    All().Make(hwnd);
    *All().Get(hwnd) = *g_making;
    delete g_making;
    g_making = nullptr;
  } else if (msg == WM_NCCREATE) {
    All().Make(hwnd);  // made as a window of the class: no procedure
  }
  Dialog* d = All().Get(hwnd);
  if (!d) return w32::DefWindowProc(hwnd, msg, w, l);
  if (msg == WM_NCDESTROY) {
    CallDlgProc(hwnd, *d, msg, w, l);
    if (d->ownFont) DeleteObject(d->font);
    All().Drop(hwnd);
    return w32::DefWindowProc(hwnd, msg, w, l);
  }
  LRESULT r = CallDlgProc(hwnd, *d, msg, w, l);
  bool ctlColor = msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  if (r) {
    if (ctlColor || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM ||
        msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG)
      return r;
    return GetWindowLong(hwnd, DWL_MSGRESULT);
  }
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HDC dc = static_cast<HDC>(w);
      HBRUSH b = static_cast<HBRUSH>(user::Send32(hwnd, WM_CTLCOLORMSGBOX + CTLCOLOR_DLG, dc, hwnd));
      FillRect(dc, &rc, b ? b : ctl::SysBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_CLOSE:
      user::Send32(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), GetDlgItem(hwnd, IDCANCEL));
      return 0;
    case WM_SETFOCUS:
      if (d->lastFocus && IsWindow(d->lastFocus) && IsChild(hwnd, d->lastFocus)) SetFocus(d->lastFocus);
      else FocusControl(hwnd, FirstTabStop(hwnd));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(static_cast<DWORD>(w)) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) d->lastFocus = f;
      } else if (!IsIconic(hwnd)) {
        DialogClassProc(hwnd, WM_SETFOCUS, 0, 0);
      }
      return 0;
    default:
      break;
  }
  if (msg == WM_USER) return MAKELONG(d->defId, DC_HASDEFID);  // DM_GETDEFID
  if (msg == WM_USER + 1) {                                    // DM_SETDEFID
    d->defId = static_cast<WORD>(w);
    ShowDefault(hwnd, GetFocus());
    return 1;
  }
  if (ctlColor) return 0;
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

namespace ctl {
void RegisterDialog() {
  w32::WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = DialogClassProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = "#32770";
  user::RegisterSystemClass(wc, IDC_ARROW);
}
}  // namespace ctl

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(inst, name, owner, proc, 0);
}
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
  return Create(inst, FromResource(inst, name), owner, proc, nullptr, init);
}
HWND CreateDialogIndirect(HINSTANCE inst, const void* t, HWND owner, DLGPROC proc) {
  return Create(inst, t, owner, proc, nullptr, 0);
}
HWND CreateDialogIndirectParam(HINSTANCE inst, const void* t, HWND owner, DLGPROC proc, LPARAM init) {
  return Create(inst, t, owner, proc, nullptr, init);
}
int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(inst, name, owner, proc, 0);
}
int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
  const void* t = FromResource(inst, name);
  return t ? RunModal(Create(inst, t, owner, proc, nullptr, init), owner) : -1;
}
int DialogBoxIndirect(HINSTANCE inst, const void* t, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(inst, t, owner, proc, 0);
}
int DialogBoxIndirectParam(HINSTANCE inst, const void* t, HWND owner, DLGPROC proc, LPARAM init) {
  return RunModal(Create(inst, t, owner, proc, nullptr, init), owner);
}

HWND w32::CreateDialogIndirectParam(HINSTANCE inst, const void* t, HWND owner, w32::DLGPROC proc, LPARAM init) {
  return Create(inst, t, owner, nullptr, proc, init);
}
int w32::DialogBoxIndirectParam(HINSTANCE inst, const void* t, HWND owner, w32::DLGPROC proc, LPARAM init) {
  return RunModal(Create(inst, t, owner, nullptr, proc, init), owner);
}

BOOL EndDialog(HWND dlg, int result) {
  Dialog* d = All().Get(dlg);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  ShowWindow(dlg, SW_HIDE);
  PostMessage(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  user::Msg32 m = user::To32({msg, w, l}, user::ControlKind::none);
  return DialogClassProc(dlg, m.msg, m.w, m.l);
}

BOOL IsDialogMessage(HWND dlg, MSG* m) {
  if (!m || !dlg || (m->hwnd != dlg && !IsChild(dlg, m->hwnd))) return FALSE;
  if (m->message == WM_KEYDOWN || m->message == WM_CHAR || m->message == WM_SYSCHAR) {
    HWND focus = GetFocus();
    HWND target = m->hwnd;
    w32::MSG m32{m->hwnd, m->message, m->wParam, m->lParam, m->time, m->pt};
    LRESULT code = user::Send32(target, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&m32));
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (m->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
      switch (m->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          FocusControl(dlg, GetNextDlgTabItem(dlg, focus, shift));
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dlg, focus, m->wParam == VK_LEFT || m->wParam == VK_UP);
          if (next && next != focus) {
            FocusControl(dlg, next);
            if (user::Send32(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) user::Send32(next, w32::BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          if (focus && IsPushButton(code) && IsChild(dlg, focus)) {
            Command(dlg, GetDlgCtrlID(focus));
          } else {
            DWORD def = static_cast<DWORD>(user::Send32(dlg, WM_USER, 0, 0));
            Command(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          }
          return TRUE;
        }
        case VK_ESCAPE:
          Command(dlg, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
    if ((m->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) || m->message == WM_SYSCHAR) {
      if (DoMnemonic(dlg, focus, static_cast<unsigned char>(m->wParam))) return TRUE;
      if (m->message == WM_SYSCHAR) {
        MessageBeep(0);
        return TRUE;
      }
    }
  }
  TranslateMessage(m);
  DispatchMessage(m);
  return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetWindowWord(h, GWW_ID) == static_cast<WORD>(id)) return h;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) { return GetWindowWord(hwnd, GWW_ID); }

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  if (HWND h = GetDlgItem(dlg, id)) SetWindowText(h, text);
}

int GetDlgItemText(HWND dlg, int id, LPSTR out, int size) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) {
    if (out && size > 0) out[0] = 0;
    return 0;
  }
  return GetWindowText(h, out, size);
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char buf[16];
  std::snprintf(buf, sizeof buf, isSigned ? "%d" : "%u",
                isSigned ? static_cast<int>(static_cast<std::int16_t>(value)) : static_cast<int>(value));
  SetDlgItemText(dlg, id, buf);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItemText(dlg, id, buf, sizeof buf)) return 0;
  const char* p = buf;
  while (*p == ' ') ++p;
  char* end;
  long v = std::strtol(p, &end, 10);
  while (*end == ' ') ++end;
  if (end == p || *end || (!isSigned && (v < 0 || v > 65535)) || (isSigned && (v < -32768 || v > 32767)))
    return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) return FALSE;
  user::Send32(h, w32::BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  return h ? static_cast<UINT>(user::Send32(h, w32::BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND h = GetDlgItem(dlg, id)) user::Send32(h, w32::BM_SETCHECK, id == check ? 1 : 0, 0);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND h = GetDlgItem(dlg, id);
  return h ? SendMessage(h, msg, w, l) : 0;
}

namespace {

bool Reachable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// The dialog's own child holding `h` (a combo box for its edit), 0 for none.
HWND DirectChild(HWND dlg, HWND h) {
  while (h && GetParent(h) != dlg) {
    if (!(ctl::Style(h) & WS_CHILD)) return 0;
    h = GetParent(h);
  }
  return h;
}

HWND Next(HWND dlg, HWND h) {
  HWND n = h ? GetWindow(h, GW_HWNDNEXT) : 0;
  return n ? n : GetWindow(dlg, GW_CHILD);
}
HWND Prev(HWND dlg, HWND h) {
  HWND p = h ? GetWindow(h, GW_HWNDPREV) : 0;
  if (p) return p;
  HWND first = GetWindow(dlg, GW_CHILD);
  return first ? GetWindow(first, GW_HWNDLAST) : 0;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  HWND start = DirectChild(dlg, ctl);
  HWND h = start;
  for (int guard = 0; guard < 1000; ++guard) {
    h = previous ? Prev(dlg, h) : Next(dlg, h);
    if (!h) return 0;
    if ((ctl::Style(h) & WS_TABSTOP) && Reachable(h)) return h;
    if (h == start || (!start && h == (previous ? Prev(dlg, 0) : GetWindow(dlg, GW_CHILD)) && guard > 0)) break;
  }
  return start;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  ctl = DirectChild(dlg, ctl);
  if (!ctl) return GetNextDlgTabItem(dlg, 0, FALSE);
  // The group: from the nearest WS_GROUP at or before `ctl` to the next one.
  HWND first = ctl;
  while (!(ctl::Style(first) & WS_GROUP) && GetWindow(first, GW_HWNDPREV)) first = GetWindow(first, GW_HWNDPREV);
  HWND last = first;
  for (HWND n = GetWindow(first, GW_HWNDNEXT); n && !(ctl::Style(n) & WS_GROUP); n = GetWindow(n, GW_HWNDNEXT))
    last = n;
  HWND h = ctl;
  for (int guard = 0; guard < 1000; ++guard) {
    if (previous) h = h == first ? last : GetWindow(h, GW_HWNDPREV);
    else h = h == last ? first : GetWindow(h, GW_HWNDNEXT);
    if (h == ctl) return ctl;
    if (Reachable(h)) return h;
  }
  return ctl;
}

void MapDialogRect(HWND dlg, RECT* r) {
  Dialog* d = All().Get(dlg);
  if (!r) return;
  Dialog units;
  if (!d) BaseUnits(0, &units.baseX, &units.baseY);
  const Dialog& u = d ? *d : units;
  r->left = static_cast<std::int16_t>(ToX(u, r->left));
  r->right = static_cast<std::int16_t>(ToX(u, r->right));
  r->top = static_cast<std::int16_t>(ToY(u, r->top));
  r->bottom = static_cast<std::int16_t>(ToY(u, r->bottom));
}

DWORD GetDialogBaseUnits() {
  int x, y;
  BaseUnits(0, &x, &y);
  return MAKELONG(x, y);
}

}  // namespace win
