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

constexpr SEL SELECTOROF(FARPTR p) { return static_cast<SEL>(p >> 16); }
constexpr WORD OFFSETOF(FARPTR p) { return static_cast<WORD>(p & 0xFFFF); }
constexpr FARPTR MAKELP(SEL s, WORD o) { return (FARPTR{s} << 16) | o; }
constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD{lo} | (DWORD{hi} << 16); }

}  // namespace win
