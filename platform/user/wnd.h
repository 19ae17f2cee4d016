// The records of USER's windows and classes, shared by its modules.
//
// A window record lives behind its handle (handles::Kind::window). Its
// position is kept in its parent's client coordinates (screen coordinates
// for a top-level window, whose parent is the desktop); children are listed
// in z-order, topmost first. The update region is in client coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "kernel/handles.h"
#include "win/message.h"
#include "win/window.h"

namespace win::user {

// A window procedure with its form.
struct Proc {
  WNDPROC p16 = nullptr;
  w32::WNDPROC p32 = nullptr;
  bool operator==(const Proc&) const = default;
  explicit operator bool() const { return p16 || p32; }
};

struct Class {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  Proc proc;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE inst = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  LPCSTR builtinCursor = nullptr;  // a system class's cursor, loaded when the class is first looked up
  HBRUSH background = 0;
  std::string menuName;
  bool menuIsId = false;  // the menu name was MAKEINTRESOURCE(id)
  std::vector<std::uint8_t> extra;
  HDC classDC = 0;      // the DC of a CS_CLASSDC class
  bool system = false;  // the platform's own (desktop, controls): found from every instance
  int windows = 0;      // live windows of the class
};

struct ScrollState {  // a window scroll bar
  int min = 0;
  int max = 100;
  int pos = 0;
  std::uint32_t page = 0;  // SetScrollInfo's; 0: the square thumb
  int trackPos = 0;   // the thumb's place while dragged
  bool tracking = false;
  UINT disabled = 0;  // ESB_DISABLE_ bits
};

struct Wnd {
  HWND hwnd = 0;
  Class* cls = nullptr;
  HWND parent = 0;  // the desktop for a top-level window; 0 only for the desktop
  HWND owner = 0;
  std::vector<HWND> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rc{};        // window rectangle, parent's client coordinates
  RECT rcClient{};  // client rectangle, parent's client coordinates
  RECT rcNormal{};  // the restored position while minimised or maximised
  POINT iconPos{-1, -1};
  bool iconPlaced = false;
  std::string text;
  HMENU menu = 0;   // menu bar (top-level) or control id (child)
  HINSTANCE inst = 0;
  Proc proc;
  std::vector<std::uint8_t> extra;
  HTASK task = 0;
  // painting
  gfx::Region update;     // client coordinates
  bool erase = false;     // WM_ERASEBKGND owed with the next BeginPaint
  bool ncPaint = false;   // WM_NCPAINT owed
  bool internalPaint = false;
  HDC ownDC = 0;
  // state
  bool destroying = false;
  bool created = false;       // WM_NCCREATE answered; WM_NCDESTROY is owed
  bool active = false;        // caption drawn active (WM_NCACTIVATE)
  bool hiddenWithOwner = false;
  ScrollState hbar, vbar;  // an owned popup hidden while its owner is an icon
};

// The record of a live window, else null.
inline Wnd* W(HWND hwnd) { return handles::As<Wnd>(hwnd, handles::Kind::window); }
// The next message of a modal loop that holds the mouse capture on
// `owner`; false when the loop must end: WM_QUIT (posted again for the loop
// outside), the window gone, or the capture lost.
bool NextCaptured(HWND owner, w32::MSG* m);
Wnd* Desktop();
Class* FindClass(HINSTANCE inst, const char* name);
// Registers one of the platform's own classes (the desktop, the controls):
// found from every instance, never unregistered.
// `cursor` names a built-in cursor (IDC_*), loaded when the class is first
// looked up: the library registers its classes before any session exists.
ATOM RegisterSystemClass(const w32::WNDCLASS& wc, LPCSTR cursor = nullptr);

// Calls a window's procedure with a message in the Win32 form; translated
// for a 16-bit procedure.
LRESULT Send32(HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam);
LRESULT CallProc32(const Proc& proc, HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam);
LRESULT CallProc16(const Proc& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The offset of a window's client area from its window corner, and the
// screen position of its client origin and of its window corner.
POINT ClientOrigin(const Wnd* w);
POINT WindowOrigin(const Wnd* w);
RECT ScreenRect(const Wnd* w);
RECT ScreenClient(const Wnd* w);
// Visible: WS_VISIBLE on the window and every ancestor.
bool Visible(const Wnd* w);
// Drawn on the screen: visible, and no ancestor is minimised (an icon is all
// its window shows).
bool Drawn(const Wnd* w);
bool IsTopLevel(const Wnd* w);
HWND TopLevelOf(HWND hwnd);

// What windows show changed: a window was made, moved, sized, shown or
// hidden, restacked, given a new parent or style, or destroyed. Forgets
// the visible regions kept for window DCs; every such change calls it.
void LayoutChanged();

// Windows of a task end with it (DestroyWindow of each of its top-level windows).
void DestroyTaskWindows(HTASK task);

// What the other modules forget of a window that goes (timers, queued
// messages, focus, activation and capture, DCs).
void KillWindowTimers(HWND hwnd);
void PurgeQueue(HWND hwnd);
void FocusOnDestroy(HWND hwnd);
void ReleaseWindowDCs(Wnd* w);

// Frame and position machinery (winpos.cpp).
// rcClient from rc through WM_NCCALCSIZE: the RECT form at creation, the
// NCCALCSIZE_PARAMS form (wParam TRUE) for a window `moving` from `oldRect`.
void CalcClient(Wnd* w, const RECT& oldRect, WINDOWPOS* moving);
// WM_GETMINMAXINFO with the defaults of the window's frame and the screen.
MINMAXINFO GetMinMaxInfo(Wnd* w);
// Shows or hides a window without activating (creation, destruction).
void ShowNoActivate(HWND hwnd, bool show);

}  // namespace win::user
