// Basic types of the platform layer.
//
// The platform layer stands in for the parts of 16-bit Windows that the
// system calls (KERNEL, USER, TOOLHELP, DOS). Its declarations are our own,
// named and numbered as the Windows API documents them, and live in the
// namespace `win` so that they never meet another library's declarations of
// the same names. Widths are those of the 16-bit system: UINT, BOOL and every
// handle are 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using BOOL = std::int16_t;
using LONG = std::int32_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

using HANDLE = std::uint16_t;
using HGLOBAL = std::uint16_t;    // == the block's first selector
using HINSTANCE = std::uint16_t;  // a module's or a task's instance handle
using HMODULE = std::uint16_t;
using HTASK = std::uint16_t;
using HWND = std::uint16_t;
using SEL = std::uint16_t;        // selector of a global block
using FARPTR = std::uint32_t;     // selector:offset, selector in the high word
using HFILE = std::int16_t;       // DOS file handle, -1 none

using LPSTR = char*;
using LPCSTR = const char*;
using FARPROC = void*;            // a native entry address

// --- windows and drawing (USER and GDI) ---
//
// One API serves both forms of the runtime: coordinates and handles have the
// 16-bit widths. Only messages differ between the forms (numbers, packing of
// wParam and lParam): the 16-bit entry points take WPARAM, the Win32 ones
// (win/message.h) WPARAM32, and the platform translates between them. An
// lParam is wide enough for a native pointer, which stands where the 16-bit
// system passed a far pointer.
using WPARAM = std::uint16_t;
using WPARAM32 = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;   // 0x00BBGGRR, or a palette form (high byte 1 or 2)

using HDC = std::uint16_t;
using HGDIOBJ = std::uint16_t;
using HPEN = std::uint16_t;
using HBRUSH = std::uint16_t;
using HFONT = std::uint16_t;
using HBITMAP = std::uint16_t;
using HRGN = std::uint16_t;
using HPALETTE = std::uint16_t;
using HMETAFILE = std::uint16_t;
using HMENU = std::uint16_t;
using HICON = std::uint16_t;
using HCURSOR = std::uint16_t;
using HACCEL = std::uint16_t;
using HRSRC = std::uint16_t;

struct POINT {
  std::int16_t x;
  std::int16_t y;
};
struct SIZE {
  std::int16_t cx;
  std::int16_t cy;
};
struct RECT {
  std::int16_t left;
  std::int16_t top;
  std::int16_t right;   // exclusive
  std::int16_t bottom;  // exclusive
};
static_assert(sizeof(POINT) == 4 && sizeof(SIZE) == 4 && sizeof(RECT) == 8);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr SEL SELECTOROF(FARPTR p) { return static_cast<SEL>(p >> 16); }
constexpr WORD OFFSETOF(FARPTR p) { return static_cast<WORD>(p & 0xFFFF); }
constexpr FARPTR MAKELP(SEL s, WORD o) { return (FARPTR{s} << 16) | o; }
constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD{lo} | (DWORD{hi} << 16); }

}  // namespace win
