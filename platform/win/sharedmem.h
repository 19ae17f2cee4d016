// Memory shared between the processes of a session: GMEM_DDESHARE blocks
// that another program maps by the handle it was given, and the named file
// mappings of the Win32 programs. Both live in files of the session's
// "shm" folder mapped by every side, so that one process's writes are seen
// by the others at once.
#pragma once

#include "win/types.h"

namespace win {

// A zero-filled GMEM_DDESHARE block that other processes of the session can
// map while it lives: its handle is unique within the session, as the one
// global address space of the system made it. It never grows. 0 on failure.
HGLOBAL GlobalAllocShared(DWORD bytes);
// A block of this process over the shared block another process of the
// session gave as `foreign`; GlobalFree unmaps it. 0 when no live block of
// that handle is shared.
HGLOBAL GlobalMapShared(DWORD foreign);
// Whether another process of the session has the shared block `h` (the
// allocator's or a mapping of it) mapped now.
bool GlobalSharedPeerAlive(HGLOBAL h);

namespace w32 {

using HANDLE = void*;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002, FILE_MAP_READ = 0x0004, FILE_MAP_ALL_ACCESS = 0x000F001F;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Only mappings backed by the paging file (`file` INVALID_HANDLE_VALUE) and
// named: another process opens the same memory by the name (compared
// without case). Null on failure.
HANDLE CreateFileMapping(HANDLE file, void* attributes, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
HANDLE OpenFileMapping(DWORD access, BOOL inherit, LPCSTR name);
// The whole mapping when `bytes` is 0; null when the range is outside it.
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, DWORD bytes);
BOOL UnmapViewOfFile(const void* view);
// Closes a mapping handle; the memory goes with the last handle and view of
// the session.
BOOL CloseHandle(HANDLE h);

}  // namespace w32

// Whether another handle of the session has the named mapping open.
bool FileMappingShared(w32::HANDLE mapping);

}  // namespace win
