// Windows: creation in Windows' message order, destruction, the desktop, the
// window tree and its walks, text, and the window words.
//
// CreateWindowEx sends, in order: WM_GETMINMAXINFO (top-level windows with
// a caption or a sizing frame), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the parent of a child, then shows a
// WS_VISIBLE window (WM_SHOWWINDOW, WM_WINDOWPOSCHANGING/CHANGED and, for a
// top-level window, activation). WM_NCCREATE answering FALSE or WM_CREATE
// answering -1 ends the window and CreateWindowEx answers 0.
//
// DestroyWindow tells the parent of a child (WM_PARENTNOTIFY), hides the
// window, destroys the windows it owns, sends WM_DESTROY to the whole tree
// (parent first), then WM_NCDESTROY to it (children first).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kernel/handles.h"
#include "user/focus_internal.h"
#include "user/msgform.h"
#include "user/icon_title.h"
#include "user/nonclient.h"
#include "user/paint_internal.h"
#include "user/remote.h"
#include "gdi/surface.h"
#include "gdi/window_dc.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/task.h"
#include "user/wnd.h"

namespace win::user {
namespace {

// The desktop's background, and the titles of the icons on it.
LRESULT DesktopProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DrawIconTitles(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

HWND g_desktop = 0;

// A system setting changed: every top-level window hears of it, and new
// colours are drawn everywhere.
void Broadcast(UINT message, LPCSTR section) {
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list) Send32(h, message, 0, reinterpret_cast<LPARAM>(section));
  if (message == WM_SYSCOLORCHANGE) InvalidateScreen(gfx::Region(gfx::ToRect32(Desktop()->rc)));
}

void Unlink(Wnd* w) {
  if (Wnd* p = W(w->parent)) std::erase(p->children, w->hwnd);
  LayoutChanged();
}

int g_cascade = 0;

// Realizing a palette changed the system palette: every top-level window
// hears it, with the window that realized.
void PaletteChanged(HWND changer) {
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list)
    if (W(h)) Send32(h, WM_PALETTECHANGED, changer, 0);
}

}  // namespace

bool NextCaptured(HWND owner, w32::MSG* m) {
  if (!w32::GetMessage(m, 0, 0, 0)) {
    PostQuitMessage(static_cast<int>(m->wParam));
    return false;
  }
  return W(owner) && GetCapture() == owner;
}

Wnd* Desktop() {
  if (Wnd* d = W(g_desktop)) return d;
  w32::WNDCLASS wc{};
  wc.lpfnWndProc = DesktopProc;
  wc.hbrBackground = 2;  // COLOR_BACKGROUND + 1
  wc.lpszClassName = "#32769";
  RegisterSystemClass(wc);
  auto* d = new Wnd();
  d->cls = FindClass(0, "#32769");
  d->cls->windows++;
  d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  const gfx::Surface& s = gfx::Screen();
  d->rc = {0, 0, static_cast<std::int16_t>(s.width), static_cast<std::int16_t>(s.height)};
  d->rcClient = d->rc;
  d->proc = d->cls->proc;
  d->created = true;
  d->update = gfx::Region(gfx::ToRect32(d->rc));  // the desktop is drawn at the first look at a queue
  d->erase = true;
  d->hwnd = handles::Add(handles::Kind::window, d);
  g_desktop = d->hwnd;
  LayoutChanged();
  AddSettingsHook(Broadcast);
  gdi::SetPaletteChangedHook(PaletteChanged);
  return d;
}

bool IsTopLevel(const Wnd* w) { return w && w->parent == g_desktop && w->hwnd != g_desktop; }

HWND TopLevelOf(HWND hwnd) {
  Wnd* w = W(hwnd);
  while (w && !IsTopLevel(w) && w->parent) w = W(w->parent);
  return IsTopLevel(w) ? w->hwnd : 0;
}

POINT ClientOrigin(const Wnd* w) {
  POINT p{w->rcClient.left, w->rcClient.top};
  if (w->hwnd != g_desktop && w->parent) {
    POINT o = ClientOrigin(W(w->parent));
    p.x = static_cast<std::int16_t>(p.x + o.x);
    p.y = static_cast<std::int16_t>(p.y + o.y);
  }
  return p;
}

POINT WindowOrigin(const Wnd* w) {
  POINT p{w->rc.left, w->rc.top};
  if (w->hwnd != g_desktop && w->parent) {
    POINT o = ClientOrigin(W(w->parent));
    p.x = static_cast<std::int16_t>(p.x + o.x);
    p.y = static_cast<std::int16_t>(p.y + o.y);
  }
  return p;
}

RECT ScreenRect(const Wnd* w) {
  POINT o = WindowOrigin(w);
  return {o.x, o.y, static_cast<std::int16_t>(o.x + w->rc.right - w->rc.left),
          static_cast<std::int16_t>(o.y + w->rc.bottom - w->rc.top)};
}

RECT ScreenClient(const Wnd* w) {
  POINT o = ClientOrigin(w);
  return {o.x, o.y, static_cast<std::int16_t>(o.x + w->rcClient.right - w->rcClient.left),
          static_cast<std::int16_t>(o.y + w->rcClient.bottom - w->rcClient.top)};
}

bool Visible(const Wnd* w) {
  for (; w; w = W(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->hwnd == g_desktop) return true;
  }
  return false;
}

bool Drawn(const Wnd* w) {
  if (!Visible(w)) return false;
  for (const Wnd* p = W(w->parent); p && p->hwnd != g_desktop; p = W(p->parent))
    if (p->style & WS_MINIMIZE) return false;
  return true;
}

void DestroyTaskWindows(HTASK task) {
  Wnd* d = Desktop();
  for (bool again = true; again;) {
    again = false;
    for (HWND h : d->children) {
      Wnd* w = W(h);
      if (w && w->task == task && !w->destroying) {
        DestroyWindow(h);
        again = true;
        break;
      }
    }
  }
}

namespace {

// The last steps of a window: its record and handle go.
void Free(Wnd* w) {
  if (IsTopLevel(w)) remote::Leave(w->hwnd);
  Unlink(w);
  handles::Remove(w->hwnd);
  if (w->cls) w->cls->windows--;
  delete w;
}

// WM_DESTROY to a window, then to each of its children the same way: the
// whole tree hears it, parent first, before any WM_NCDESTROY, so that a
// child still finds its siblings in its WM_DESTROY.
void SendDestroy(HWND h) {
  Send32(h, WM_DESTROY, 0, 0);
  Wnd* me = W(h);
  if (!me) return;
  std::vector<HWND> children = me->children;
  for (HWND c : children) {
    Wnd* cw = W(c);
    if (!cw || cw->destroying) continue;  // gone already, or being destroyed by a WM_DESTROY
    cw->destroying = true;
    KillWindowTimers(c);
    FocusOnDestroy(c);
    SendDestroy(c);
  }
}

// WM_NCDESTROY to the children (each the same way), then to the window, and
// the records go.
void FreeTree(HWND h) {
  Wnd* me = W(h);
  if (!me) return;
  std::vector<HWND> children = me->children;
  for (HWND c : children) FreeTree(c);
  if (!(me = W(h))) return;
  KillWindowTimers(h);
  PurgeQueue(h);
  if (me->created) Send32(h, WM_NCDESTROY, 0, 0);
  if (!(me = W(h))) return;
  ReleaseWindowDCs(me);
  Free(me);
}

HWND Create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
            HMENU menu, HINSTANCE inst, void* param) {
  Wnd* desk = Desktop();
  Class* cls = FindClass(inst, className);
  if (!cls) return 0;
  Wnd* pw = parent ? W(parent) : nullptr;
  if (parent && !pw) return 0;
  if ((style & WS_CHILD) && !pw) return 0;

  auto* w = new Wnd();
  w->cls = cls;
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  w->inst = inst;
  w->proc = cls->proc;
  w->extra.assign(static_cast<std::size_t>(cls->cbWndExtra), 0);
  w->task = GetCurrentTask();
  if (style & WS_CHILD) {
    w->parent = parent;
    w->menu = menu;  // the control id
  } else {
    w->parent = desk->hwnd;
    w->owner = parent ? TopLevelOf(parent) : 0;
    if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;  // an overlapped window has a caption
    w->menu = menu;
  }
  if (style & WS_CHILD) {
    if (pw->task) w->task = pw->task;
  }
  // Default position and size of an overlapped window: cascaded from the corner.
  const RECT scr = desk->rc;
  if (!(style & (WS_CHILD | WS_POPUP))) {
    if (x == CW_USEDEFAULT) {
      int step = 26 * (g_cascade++ % 8);
      x = y = step;
    }
    if (cx == CW_USEDEFAULT) {
      cx = scr.right * 3 / 4;
      cy = scr.bottom * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  w->hwnd = handles::Add(handles::Kind::window, w);
  if (!w->hwnd) {
    delete w;
    return 0;
  }
  cls->windows++;
  HWND h = w->hwnd;
  // Children at the bottom of their siblings (creation order is tab order),
  // top-level windows on top of their band.
  Wnd* par = W(w->parent);
  if (style & WS_CHILD) {
    par->children.push_back(h);
  } else {
    auto pos = par->children.begin();
    if (!(exStyle & WS_EX_TOPMOST))
      while (pos != par->children.end() && (W(*pos)->exStyle & WS_EX_TOPMOST)) ++pos;
    par->children.insert(pos, h);
  }
  LayoutChanged();

  // A sizable or overlapped window is held to its tracking sizes.
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi = GetMinMaxInfo(w);
    if (!W(h)) return 0;
    cx = std::clamp<int>(cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    cy = std::clamp<int>(cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  w->rc = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x + cx),
           static_cast<std::int16_t>(y + cy)};
  w->rcNormal = w->rc;
  LayoutChanged();

  CREATESTRUCT cs{param, inst, menu, parent, static_cast<std::int16_t>(cy), static_cast<std::int16_t>(cx),
                  static_cast<std::int16_t>(y), static_cast<std::int16_t>(x), static_cast<LONG>(style),
                  title, className, exStyle};
  LRESULT ok = Send32(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
  if (!(w = W(h))) return 0;
  w->created = true;
  if (!ok) {
    w->destroying = true;
    FreeTree(h);  // WM_NCDESTROY alone
    return 0;
  }
  if (IsTopLevel(w)) remote::Enter(w);  // seen by the other programs of the session
  CalcClient(w, w->rc, nullptr);
  if (Send32(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !W(h)) {
    if (W(h)) DestroyWindow(h);
    return 0;
  }
  w = W(h);
  Send32(h, WM_SIZE, SIZE_RESTORED,
         static_cast<LPARAM>(MAKELONG(static_cast<WORD>(w->rcClient.right - w->rcClient.left),
                                      static_cast<WORD>(w->rcClient.bottom - w->rcClient.top))));
  if (!(w = W(h))) return 0;
  Send32(h, WM_MOVE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(w->rcClient.left),
                                                     static_cast<WORD>(w->rcClient.top))));
  if (!(w = W(h))) return 0;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    Send32(parent, WM_PARENTNOTIFY, MAKELONG(WM_CREATE, static_cast<WORD>(menu)), h);
  if (!W(h)) return 0;
  if (style & WS_MINIMIZE) ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
  else if (style & WS_MAXIMIZE) ShowWindow(h, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return W(h) ? h : 0;
}

template <typename F>
BOOL EnumList(const std::vector<HWND>& list, F f) {
  std::vector<HWND> copy = list;  // the callback may create or destroy windows
  for (HWND h : copy)
    if (W(h) && !f(h)) return 0;
  return 1;
}

BOOL EnumDeep(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Wnd* p = W(parent);
  if (!p) return 1;
  std::vector<HWND> copy = p->children;
  for (HWND h : copy) {
    if (!W(h)) continue;
    if (!proc(h, param)) return 0;
    if (!EnumDeep(h, proc, param)) return 0;
  }
  return 1;
}

WORD* WordAt(Wnd* w, int index) {
  if (!w || index < 0 || index + 2 > static_cast<int>(w->extra.size())) return nullptr;
  return reinterpret_cast<WORD*>(w->extra.data() + index);
}

}  // namespace
}  // namespace win::user

namespace win {
using namespace user;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menuOrId, HINSTANCE inst, void* param) {
  return Create(0, className, title, style, x, y, cx, cy, parent, menuOrId, inst, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE inst, void* param) {
  return Create(exStyle, className, title, style, x, y, cx, cy, parent, menuOrId, inst, param);
}

BOOL DestroyWindow(HWND hwnd) {
  Wnd* w = W(hwnd);
  if (!w || hwnd == Desktop()->hwnd || w->destroying) return 0;
  w->destroying = true;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && W(w->parent))
    Send32(w->parent, WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, static_cast<WORD>(w->menu)), hwnd);
  if (!(w = W(hwnd))) return 1;
  // Hidden first: a child as ShowWindow hides it, a top-level window
  // deactivated on the way when it was active.
  if (w->style & WS_VISIBLE) {
    if (w->style & WS_CHILD) ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                                            (ActiveWindow() == hwnd ? 0 : SWP_NOACTIVATE));
  }
  if (!(w = W(hwnd))) return 1;
  // The windows it owns go first.
  if (IsTopLevel(w)) {
    for (bool again = true; again;) {
      again = false;
      for (HWND h : Desktop()->children)
        if (Wnd* o = W(h); o && o->owner == hwnd && !o->destroying) {
          DestroyWindow(h);
          again = true;
          break;
        }
    }
  }
  FocusOnDestroy(hwnd);
  if (W(hwnd)) SendDestroy(hwnd);
  FreeTree(hwnd);
  return 1;
}

HWND GetDesktopWindow() { return Desktop()->hwnd; }

BOOL IsWindow(HWND hwnd) { return W(hwnd) || remote::Alive(hwnd) ? 1 : 0; }

HWND WindowOfPeer(HWND ofProcess, HWND there) {
  if (W(ofProcess)) return W(there) ? there : 0;
  peers::Peer p;
  HWND h = 0;
  return remote::Names(ofProcess, &p, &h) ? remote::WindowOf(p, there) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Wnd* w = W(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return 1;
    w = W(w->parent);
  }
  return 0;
}

HWND GetParent(HWND hwnd) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Wnd* w = W(child);
  if (!w) return 0;
  if (!newParent) newParent = Desktop()->hwnd;
  Wnd* np = W(newParent);
  if (!np || child == newParent || IsChild(child, newParent)) return 0;
  HWND old = w->parent;
  bool vis = (w->style & WS_VISIBLE) != 0;
  if (vis) ShowNoActivate(child, false);
  Unlink(w);
  w->parent = newParent;
  np->children.insert(np->children.begin(), child);
  LayoutChanged();
  if (vis) ShowNoActivate(child, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Wnd* p = W(w->parent);
  if (!p) return 0;
  auto& sib = p->children;
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return it + 1 < sib.end() ? *(it + 1) : 0;
    case GW_HWNDPREV: return it != sib.begin() ? *(it - 1) : 0;
    default: return 0;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : Desktop()->hwnd, GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

// This process's top-level windows, then the others' (by their proxies).
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return 0;
  if (!EnumList(Desktop()->children, [&](HWND h) { return proc(h, param) != 0; })) return 0;
  for (HWND h : remote::TopLevels())
    if (!proc(h, param)) return 0;
  return 1;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc || !W(parent)) return 0;
  return EnumDeep(parent, proc, param);
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return 0;
  return EnumList(Desktop()->children, [&](HWND h) { return W(h)->task != task || proc(h, param) != 0; });
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
  for (HWND h : Desktop()->children) {
    Wnd* w = W(h);
    if (className && strcasecmp(w->cls->name.c_str(), className) != 0) continue;
    if (title && strcasecmp(w->text.c_str(), title) != 0) continue;
    return h;
  }
  return remote::Find(className, title);
}

HTASK GetWindowTask(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w ? w->task : 0;
}

BOOL IsWindowVisible(HWND hwnd) { return Visible(W(hwnd)) ? 1 : 0; }

BOOL IsWindowEnabled(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && !(w->style & WS_DISABLED) ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && (w->style & WS_MINIMIZE) ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? 1 : 0;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!W(hwnd)) return 0;
  return Send32(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? 1 : 0;
}

int GetWindowText(HWND hwnd, LPSTR out, int size) {
  if (remote::IsProxy(hwnd)) return remote::TitleOf(hwnd, out, size);
  if (!W(hwnd) || !out || size <= 0) return 0;
  out[0] = 0;
  return static_cast<int>(Send32(hwnd, WM_GETTEXT, static_cast<WPARAM32>(size), reinterpret_cast<LPARAM>(out)));
}

int InternalGetWindowText(HWND hwnd, LPSTR out, int size) {
  if (remote::IsProxy(hwnd)) return remote::TitleOf(hwnd, out, size);
  Wnd* w = W(hwnd);
  if (!w || !out || size <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, w->text.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLength(HWND hwnd) {
  if (!W(hwnd)) return 0;
  return static_cast<int>(Send32(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

WORD GetWindowWord(HWND hwnd, int index) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWW_HINSTANCE: return w->inst;
    case GWW_HWNDPARENT: return GetParent(hwnd);
    case GWW_ID: return (w->style & WS_CHILD) ? w->menu : 0;
    default: break;
  }
  WORD* p = WordAt(w, index);
  return p ? *p : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, index);
  switch (index) {
    case GWW_HINSTANCE: w->inst = value; return old;
    case GWW_ID:
      if (w->style & WS_CHILD) w->menu = value;
      return old;
    case GWW_HWNDPARENT:
      if (w->style & WS_CHILD) return SetParent(hwnd, value);
      w->owner = value;
      return old;
    default: break;
  }
  WORD* p = WordAt(w, index);
  if (!p) return 0;
  *p = value;
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  if (index < 0 || index + 4 > static_cast<int>(w->extra.size())) return 0;
  LONG v;
  std::memcpy(&v, w->extra.data() + index, 4);
  return v;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hwnd, index);
  if (index == GWL_STYLE) {
    w->style = static_cast<DWORD>(value);
    LayoutChanged();
    return old;
  }
  if (index == GWL_EXSTYLE) {
    w->exStyle = static_cast<DWORD>(value);
    LayoutChanged();
    return old;
  }
  if (index < 0 || index + 4 > static_cast<int>(w->extra.size())) return 0;
  std::memcpy(w->extra.data() + index, &value, 4);
  return old;
}

namespace {
template <bool k16>
LONG_PTR WindowLongPtr(HWND hwnd, int index, const LONG_PTR* set) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  if (index >= 0) {  // pointer-wide extra bytes
    if (index + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    if (set) std::memcpy(w->extra.data() + index, set, sizeof *set);
    return old;
  }
  if (index == GWL_WNDPROC) {
    LONG_PTR old = k16 ? reinterpret_cast<LONG_PTR>(As16(w->proc)) : reinterpret_cast<LONG_PTR>(As32(w->proc));
    if (set && *set)
      w->proc = k16 ? ProcFrom16(reinterpret_cast<WNDPROC>(*set)) : ProcFrom32(reinterpret_cast<w32::WNDPROC>(*set));
    return old;
  }
  if (index == GWW_HINSTANCE || index == GWW_ID || index == GWW_HWNDPARENT)
    return set ? SetWindowWord(hwnd, index, static_cast<WORD>(*set)) : GetWindowWord(hwnd, index);
  return set ? SetWindowLong(hwnd, index, static_cast<LONG>(*set)) : GetWindowLong(hwnd, index);
}
}  // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return WindowLongPtr<true>(hwnd, index, nullptr); }
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) { return WindowLongPtr<true>(hwnd, index, &value); }
LONG_PTR w32::GetWindowLongPtr(HWND hwnd, int index) { return WindowLongPtr<false>(hwnd, index, nullptr); }
LONG_PTR w32::SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return WindowLongPtr<false>(hwnd, index, &value);
}

HMENU GetMenu(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && !(w->style & WS_CHILD) ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Wnd* w = W(hwnd);
  if (!w || (w->style & WS_CHILD)) return 0;
  w->menu = menu;
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return 1;
}

}  // namespace win
