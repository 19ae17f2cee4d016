// Translation of messages between the 16-bit and the Win32 forms, and the
// thunks that let a procedure of one form be called from the other.
#include "user/msgform.h"

#include <array>
#include <map>
#include <utility>

namespace win::user {
namespace {

std::map<w32::WNDPROC, ControlKind>& Kinds() {
  static std::map<w32::WNDPROC, ControlKind> k;
  return k;
}

// First Win32 number of each control's messages, and the 16-bit n of it.
struct ControlRange {
  ControlKind kind;
  w32::UINT first;
  w32::UINT last;
  UINT firstN;  // WM_USER + firstN is `first`
};
constexpr ControlRange kRanges[] = {
    {ControlKind::edit, w32::EM_GETSEL, w32::EM_LAST, 0},
    {ControlKind::button, w32::BM_GETCHECK, w32::BM_LAST, 0},
    {ControlKind::combo, w32::CB_GETEDITSEL, w32::CB_LAST, 0},
    {ControlKind::statik, w32::STM_SETICON, w32::STM_LAST, 0},
    {ControlKind::list, w32::LB_ADDSTRING, w32::LB_LAST, 1},
};

DWORD D(LPARAM l) { return static_cast<DWORD>(l); }
LPARAM L(DWORD d) { return static_cast<LPARAM>(static_cast<std::int32_t>(d)); }
LPARAM SignedWord(WORD v) { return static_cast<std::int16_t>(v); }

// --- thunks ---
constexpr std::size_t kThunks = 128;
std::array<w32::WNDPROC, kThunks> g_to16{};   // 32-bit procs behind 16-bit thunks
std::array<WNDPROC, kThunks> g_to32{};        // 16-bit procs behind Win32 thunks

template <std::size_t N>
LRESULT Thunk16(HWND h, UINT m, WPARAM w, LPARAM l) {
  return CallProc16(Proc{nullptr, g_to16[N]}, h, m, w, l);
}
template <std::size_t N>
LRESULT Thunk32(HWND h, w32::UINT m, WPARAM32 w, LPARAM l) {
  return CallProc32(Proc{g_to32[N], nullptr}, h, m, w, l);
}
template <std::size_t... I>
constexpr std::array<WNDPROC, kThunks> Make16(std::index_sequence<I...>) {
  return {&Thunk16<I>...};
}
template <std::size_t... I>
constexpr std::array<w32::WNDPROC, kThunks> Make32(std::index_sequence<I...>) {
  return {&Thunk32<I>...};
}
const std::array<WNDPROC, kThunks> kThunk16 = Make16(std::make_index_sequence<kThunks>{});
const std::array<w32::WNDPROC, kThunks> kThunk32 = Make32(std::make_index_sequence<kThunks>{});

template <typename Behind, typename Front>
Front ThunkFor(std::array<Behind, kThunks>& behind, const std::array<Front, kThunks>& front, Behind p) {
  for (std::size_t i = 0; i < kThunks; ++i) {
    if (behind[i] == p) return front[i];
    if (!behind[i]) {
      behind[i] = p;
      return front[i];
    }
  }
  return nullptr;  // more distinct procedures crossing forms than thunks
}

}  // namespace

void RegisterControlProc(w32::WNDPROC proc, ControlKind kind) { Kinds()[proc] = kind; }

ControlKind ControlKindOf(w32::WNDPROC proc) {
  auto it = Kinds().find(proc);
  return it == Kinds().end() ? ControlKind::none : it->second;
}

Msg32 To32(const Msg16& m, ControlKind kind) {
  const DWORD l = D(m.l);
  switch (m.msg) {
    case WM_COMMAND:
      return {m.msg, MAKELONG(m.w, HIWORD(l)), LOWORD(l)};
    case WM_CTLCOLOR:
      return {static_cast<w32::UINT>(WM_CTLCOLORMSGBOX + (HIWORD(l) <= CTLCOLOR_STATIC ? HIWORD(l) : 0)), m.w,
              LOWORD(l)};
    case WM_HSCROLL:
    case WM_VSCROLL:
      return {m.msg, MAKELONG(m.w, LOWORD(l)), HIWORD(l)};
    case WM_ACTIVATE:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return {m.msg, MAKELONG(m.w, HIWORD(l)), LOWORD(l)};
    case WM_MENUSELECT:
    case WM_MENUCHAR:
      return {m.msg, MAKELONG(m.w, LOWORD(l)), HIWORD(l)};
    case WM_PARENTNOTIFY:
      if (m.w == WM_CREATE || m.w == WM_DESTROY) return {m.msg, MAKELONG(m.w, HIWORD(l)), LOWORD(l)};
      return {m.msg, m.w, m.l};
    case WM_MDISETMENU:
      return {m.msg, LOWORD(l), HIWORD(l)};
    default:
      break;
  }
  if (m.msg >= WM_USER && kind != ControlKind::none) {
    for (const auto& r : kRanges) {
      if (r.kind != kind) continue;
      w32::UINT n = m.msg - WM_USER;
      if (n < r.firstN || r.first + (n - r.firstN) > r.last) break;
      w32::UINT msg = r.first + (n - r.firstN);
      if (msg == w32::EM_SETSEL) return {msg, static_cast<WPARAM32>(SignedWord(LOWORD(l))), SignedWord(HIWORD(l))};
      if (msg == w32::EM_LINESCROLL) return {msg, static_cast<WPARAM32>(SignedWord(HIWORD(l))), SignedWord(LOWORD(l))};
      return {msg, m.w, m.l};
    }
  }
  return {m.msg, m.w, m.l};
}

Msg16 To16(const Msg32& m) {
  const DWORD w = static_cast<DWORD>(m.w);
  const WORD lw = LOWORD(D(m.l));
  switch (m.msg) {
    case WM_COMMAND:
      return {WM_COMMAND, LOWORD(w), L(MAKELONG(lw, HIWORD(w)))};
    case WM_HSCROLL:
    case WM_VSCROLL:
      return {static_cast<UINT>(m.msg), LOWORD(w), L(MAKELONG(HIWORD(w), lw))};
    case WM_ACTIVATE:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return {static_cast<UINT>(m.msg), LOWORD(w), L(MAKELONG(lw, HIWORD(w)))};
    case WM_MENUSELECT:
    case WM_MENUCHAR:
      return {static_cast<UINT>(m.msg), LOWORD(w), L(MAKELONG(HIWORD(w), lw))};
    case WM_PARENTNOTIFY:
      if (LOWORD(w) == WM_CREATE || LOWORD(w) == WM_DESTROY)
        return {WM_PARENTNOTIFY, LOWORD(w), L(MAKELONG(lw, HIWORD(w)))};
      return {WM_PARENTNOTIFY, LOWORD(w), m.l};
    case WM_MDISETMENU:
      return {WM_MDISETMENU, 0, L(MAKELONG(LOWORD(w), lw))};
    default:
      break;
  }
  if (m.msg >= WM_CTLCOLORMSGBOX && m.msg <= WM_CTLCOLORSTATIC)
    return {WM_CTLCOLOR, LOWORD(w), L(MAKELONG(lw, static_cast<WORD>(m.msg - WM_CTLCOLORMSGBOX)))};
  for (const auto& r : kRanges) {
    if (m.msg < r.first || m.msg > r.last) continue;
    UINT msg = static_cast<UINT>(WM_USER + r.firstN + (m.msg - r.first));
    if (m.msg == w32::EM_SETSEL) return {msg, 0, L(MAKELONG(LOWORD(w), lw))};
    if (m.msg == w32::EM_LINESCROLL) return {msg, 0, L(MAKELONG(lw, LOWORD(w)))};
    return {msg, LOWORD(w), m.l};
  }
  return {static_cast<UINT>(m.msg), LOWORD(w), m.l};
}

Proc ProcFrom16(WNDPROC p) {
  if (!p) return {};
  for (std::size_t i = 0; i < kThunks; ++i)
    if (kThunk16[i] == p && g_to16[i]) return {nullptr, g_to16[i]};
  return {p, nullptr};
}

Proc ProcFrom32(w32::WNDPROC p) {
  if (!p) return {};
  for (std::size_t i = 0; i < kThunks; ++i)
    if (kThunk32[i] == p && g_to32[i]) return {g_to32[i], nullptr};
  return {nullptr, p};
}

WNDPROC As16(const Proc& p) {
  if (p.p16) return p.p16;
  return p.p32 ? ThunkFor(g_to16, kThunk16, p.p32) : nullptr;
}

w32::WNDPROC As32(const Proc& p) {
  if (p.p32) return p.p32;
  return p.p16 ? ThunkFor(g_to32, kThunk32, p.p16) : nullptr;
}

LRESULT CallProc16(const Proc& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc.p16) return proc.p16(hwnd, msg, wParam, lParam);
  if (!proc.p32) return 0;
  Msg32 m = To32({msg, wParam, lParam}, ControlKindOf(proc.p32));
  return proc.p32(hwnd, m.msg, m.w, m.l);
}

LRESULT CallProc32(const Proc& proc, HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam) {
  if (proc.p32) return proc.p32(hwnd, msg, wParam, lParam);
  if (!proc.p16) return 0;
  Msg16 m = To16({msg, wParam, lParam});
  return proc.p16(hwnd, m.msg, m.w, m.l);
}

}  // namespace win::user
