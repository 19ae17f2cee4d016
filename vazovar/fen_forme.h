// The form of messages the runtime's window procedures are written for:
// the 16-bit form in KVEXE416, the Win32 form in KVEXE432 (KV_WIN32). One
// source serves both: the procedures take fen::UINT and fen::WPARAM, and
// send, post, dispatch and register through the calls below; the pieces of
// messages whose packing differs are read with win::crack.
#pragma once

#include "win/controls.h"
#include "win/message.h"
#include "win/window.h"

namespace kv::fen {

#if KV_WIN32
using UINT = win::w32::UINT;
using WPARAM = win::WPARAM32;
using WNDPROC = win::w32::WNDPROC;
using WNDCLASS = win::w32::WNDCLASS;
using MSG = win::w32::MSG;
namespace api = win::w32;
#else
using UINT = win::UINT;
using WPARAM = win::WPARAM;
using WNDPROC = win::WNDPROC;
using WNDCLASS = win::WNDCLASS;
using MSG = win::MSG;
namespace api = win;
#endif

inline win::LRESULT Envoie(win::HWND h, UINT m, WPARAM w, win::LPARAM l) { return api::SendMessage(h, m, w, l); }
inline win::BOOL Poste(win::HWND h, UINT m, WPARAM w, win::LPARAM l) { return api::PostMessage(h, m, w, l); }
inline win::LRESULT Defaut(win::HWND h, UINT m, WPARAM w, win::LPARAM l) { return api::DefWindowProc(h, m, w, l); }
inline win::LRESULT Appelle(WNDPROC p, win::HWND h, UINT m, WPARAM w, win::LPARAM l) {
  return api::CallWindowProc(p, h, m, w, l);
}
inline win::ATOM EnregistreClasse(const WNDCLASS* wc) { return api::RegisterClass(wc); }
inline win::BOOL InfoClasse(win::HINSTANCE inst, const char* name, WNDCLASS* out) {
  return api::GetClassInfo(inst, name, out);
}
// The procedure of a window, and its replacement (the old one back).
inline WNDPROC Procedure(win::HWND h) { return reinterpret_cast<WNDPROC>(api::GetWindowLongPtr(h, win::GWL_WNDPROC)); }
inline WNDPROC SousClasse(win::HWND h, WNDPROC p) {
  return reinterpret_cast<WNDPROC>(api::SetWindowLongPtr(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(p)));
}
inline win::BOOL PrendMessage(MSG* m) { return api::GetMessage(m, 0, 0, 0); }
inline win::BOOL RegardeMessage(MSG* m) { return api::PeekMessage(m, 0, 0, 0, win::PM_REMOVE); }
inline void Distribue(const MSG* m) {
  api::TranslateMessage(m);
  api::DispatchMessage(m);
}

// Edit selections (EM_GETSEL and EM_SETSEL pack differently).
inline win::LRESULT FixeSelection(win::HWND h, std::int16_t start, std::int16_t end) {
  if constexpr (win::crack::kWin32)
    return Envoie(h, win::crack::EditMessage(1), static_cast<WPARAM>(start), end);
  else
    return Envoie(h, win::crack::EditMessage(1), 0,
                  static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end))));
}

constexpr UINT EM_GETSEL_ = win::crack::EditMessage(0);
constexpr UINT EM_LIMITTEXT_ = win::crack::EditMessage(21);
constexpr UINT EM_SETPASSWORDCHAR_ = win::crack::EditMessage(28);
constexpr UINT BM_SETSTATE_ = win::crack::ButtonMessage(3);
constexpr UINT CB_LIMITTEXT_ = win::crack::ComboMessage(1);
constexpr UINT CB_SETEDITSEL_ = win::crack::ComboMessage(2);

}  // namespace kv::fen
