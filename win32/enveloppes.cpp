// The Win32 build's drawing and selection wrappers: MoveToEx and the other
// Ex forms with the previous values packed as the 16-bit calls answered
// them, GetTextExtentPoint, the metafile of a global block's bits, the
// Win32 numbers of the edit and combo selection messages, and
// SetScrollInfo looked up in USER32 for proportional scroll boxes.
#include "win32/enveloppes.h"

#include <cstring>

#include "kv/segment.h"
#include "win/draw.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/metafile.h"
#include "win/task.h"
#include "win/text.h"

namespace kv {
namespace {

// Both halves are cut to 16 bits before they are joined, so that the sign bits of a negative x do
// not spill into y: x = -1 and y = 2 give 0x0002FFFF.
std::int32_t Paquet(int x, int y) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16 |
                                   static_cast<std::uint16_t>(x));
}

// The scroll information of the first 32-bit systems (no track position).
struct SCROLLINFO {
  std::uint32_t cbSize, fMask;
  std::int32_t nMin, nMax;
  std::uint32_t nPage;
  std::int32_t nPos;
};
// The system tells the versions of this structure apart by `cbSize`; six fields of 4 bytes make
// the 24 of the form without a track position.
static_assert(sizeof(SCROLLINFO) == 24);
constexpr std::uint32_t SIF_PAGE = 0x0002;
using SetScrollInfoProc = int (*)(win::HWND, int, const SCROLLINFO*, win::BOOL);

// `user32` may be set while `setScrollInfo` is null: the library was loaded but has no such entry,
// and it must still be freed.
struct Ascenseurs {
  win::HINSTANCE user32;
  SetScrollInfoProc setScrollInfo;
};
win::PerClient<Ascenseurs> g(KvSegment());

}  // namespace

void vGDI_TailleTexte(win::HDC dc, const char* text, std::uint16_t length, std::int16_t* width, std::int16_t* height) {
  // With an explicit length the text needs no terminator; only 65,535 makes strlen run over it.
  const int n = length == 0xFFFF ? static_cast<int>(std::strlen(text)) : length;
  win::SIZE size{};
  if (!win::GetTextExtentPoint(dc, text, n, &size)) size = {};
  *width = size.cx;
  *height = size.cy;
}

// A previous position of (0, 0) packs to 0 as well, so the caller cannot tell it from a failure;
// the same holds for the packed answers below.
std::int32_t lGDI_DeplaceVers(win::HDC dc, int x, int y) {
  win::POINT p{};
  return win::MoveToEx(dc, x, y, &p) ? Paquet(p.x, p.y) : 0;
}

std::int32_t lGDI_OrigineVue(win::HDC dc, int x, int y) {
  win::POINT p{};
  return win::SetViewportOrgEx(dc, x, y, &p) ? Paquet(p.x, p.y) : 0;
}

std::int32_t lGDI_EtendueVue(win::HDC dc, int x, int y) {
  win::SIZE s{};
  return win::SetViewportExtEx(dc, x, y, &s) ? Paquet(s.cx, s.cy) : 0;
}

std::int32_t lGDI_EtendueFenetre(win::HDC dc, int x, int y) {
  win::SIZE s{};
  return win::SetWindowExtEx(dc, x, y, &s) ? Paquet(s.cx, s.cy) : 0;
}

void vGDI_OrigineFenetre(win::HDC dc, int x, int y) { win::SetWindowOrgEx(dc, x, y, nullptr); }

std::int32_t lGDI_LitOrigineFenetre(win::HDC dc) {
  win::POINT p{};
  return win::GetWindowOrgEx(dc, &p) ? Paquet(p.x, p.y) : 0;
}

win::HMETAFILE hGDI_MetaFichier(const void* bits) {
  const win::SEL sel = bits ? win::SelectorOf(bits) : 0;
  const win::HGLOBAL block = sel ? static_cast<win::HGLOBAL>(win::GlobalHandle(sel)) : 0;
  if (!block) return 0;
  const auto* base = static_cast<const win::BYTE*>(win::GlobalLock(block));
  const auto* start = static_cast<const win::BYTE*>(bits);
  const win::DWORD size = win::GlobalSize(block);
  // Only the bytes from `start` to the end of the block are handed over: bits 22 bytes into a
  // block of 1,000 give 978. The range test comes first because the unsigned subtraction would
  // wrap for a pointer outside the block.
  const win::HMETAFILE mf =
      base && start >= base && start < base + size ? win::SetMetaFileBitsEx(static_cast<win::UINT>(size - (start - base)), start) : 0;
  if (base) win::GlobalUnlock(block);
  return mf;
}

std::int32_t lRUN_LitSelection(win::HWND control, std::int16_t combo) {
  // Both messages answer with the start in the low word and the end in the high word; the zero
  // parameters mean that no pointers are given to be filled.
  return static_cast<std::int32_t>(win::w32::SendMessage(control, combo ? win::w32::CB_GETEDITSEL : win::w32::EM_GETSEL, 0, 0));
}

std::int32_t lRUN_FixeSelection(win::HWND control, std::int16_t combo, std::int16_t start, std::int16_t end) {
  // The combo message takes start and end packed in lParam, while EM_SETSEL takes them apart in
  // wParam and lParam.
  if (combo)
    return static_cast<std::int32_t>(win::w32::SendMessage(control, win::w32::CB_SETEDITSEL, 0, win::MAKELONG(start, end)));
  win::w32::SendMessage(control, win::w32::EM_SETSEL, static_cast<win::WPARAM32>(start), end);
  // The 32-bit EM_SETSEL does not bring the caret into view, so this is asked for separately. The
  // answer is that of the scrolling, not the selection.
  return static_cast<std::int32_t>(win::w32::SendMessage(control, win::w32::EM_SCROLLCARET, 0, 0));
}

std::int32_t lRUN_SelectionTotale(win::HWND control, std::int16_t combo) {
  if (!control) return 0;
  // The control cuts the end back to its text length, so reading the selection back also gives
  // that length: 12 characters answer 0x000C0000.
  lRUN_FixeSelection(control, combo, 0, 32767);
  return lRUN_LitSelection(control, combo);
}

std::int16_t bFEN_LieInfoAscenseur() {
  Ascenseurs& a = *g;
  // Cleared first, so that a failed load leaves no entry to call and no library to free.
  a = {};
  const win::HINSTANCE lib = win::LoadLibrary("USER32");
  if (lib < 32) return 0;
  a.user32 = lib;
  a.setScrollInfo = reinterpret_cast<SetScrollInfoProc>(win::GetProcAddress(lib, "SetScrollInfo"));
  return a.setScrollInfo ? 1 : 0;
}

void vFEN_DelieInfoAscenseur() {
  Ascenseurs& a = *g;
  if (a.user32) win::FreeLibrary(a.user32);
  // Clearing both fields makes a second call do nothing and turns vFEN_FixePageAscenseur into a
  // no-op.
  a = {};
}

void vFEN_FixePageAscenseur(win::HWND window, int bar, int page, win::BOOL redraw) {
  const Ascenseurs& a = *g;
  if (!a.setScrollInfo) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // Only the page is marked as given, so the zeros in the range and position fields are ignored
  // and the bar keeps its own.
  si.fMask = SIF_PAGE;
  si.nPage = static_cast<std::uint32_t>(page);
  a.setScrollInfo(window, bar, &si, redraw);
}

}  // namespace kv
