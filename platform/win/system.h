// The machine and its resources, as KERNEL and USER report them.
//
// The emulated machine is a 386 with a coprocessor running Windows in
// enhanced mode. Free memory is what the machine has available, held to
// what the process's selectors can still address. The free system
// resources are those of USER's and GDI's local heaps, 64 KiB segments on
// Windows 3.1 that every window, menu, icon, DC, pen, brush, font, bitmap,
// region and palette took room in: the platform counts its live objects of
// each kind in its handle table at about the room Windows gave them, so
// the figures fall as objects are made and rise as they go.
#pragma once

#include "win/types.h"

namespace win {

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_WIN286 = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_WIN386 = 0x0020;
constexpr DWORD WF_CPU086 = 0x0040;
constexpr DWORD WF_CPU186 = 0x0080;
constexpr DWORD WF_LARGEFRAME = 0x0100;
constexpr DWORD WF_SMALLFRAME = 0x0200;
constexpr DWORD WF_80x87 = 0x0400;
constexpr DWORD WF_PAGING = 0x0800;
constexpr DWORD WF_WINNT = 0x4000;
constexpr DWORD WF_WLO = 0x8000;

// WF_PMODE | WF_CPU386 | WF_ENHANCED | WF_80x87 | WF_PAGING.
DWORD GetWinFlags();

// Bytes of global memory free (the flags, for EMS bank lines, change
// nothing): the machine's available memory less the 64 KiB Windows keeps
// back, at most what the free selectors address (64 KiB each) and below
// 2 GiB.
DWORD GetFreeSpace(UINT flags);

constexpr UINT GFSR_SYSTEMRESOURCES = 0;  // the lower of the two
constexpr UINT GFSR_GDIRESOURCES = 1;
constexpr UINT GFSR_USERRESOURCES = 2;
// The free part of the heap asked for, in percent (0 for another kind).
UINT GetFreeSystemResources(UINT kind);

// The local heap of a module: free bytes in the low word, the heap's size
// (65,520, a segment's room) in the high word. USER's and GDI's hold their
// objects (above); any other module the platform knows keeps nothing in
// its local heap (its data lives in global blocks), which is all free. 0
// for a handle that names no module.
DWORD GetHeapSpaces(HMODULE module);

}  // namespace win
