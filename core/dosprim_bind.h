// The per-client state of the file primitives and the calls into the bound
// 32-bit file service (for the sources of the primitives only).
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "win/types.h"
#include "win32/wf.h"

namespace kv::dosbind {

constexpr int kRows = 42;

// The generic-thunk entries of KERNEL, as the platform gives them.
using LoadLibraryEx32W_t = std::uint32_t (*)(const char* name, std::uint32_t file, std::uint32_t flags);
using GetProcAddress32W_t = std::uint32_t (*)(std::uint32_t lib, const char* name);
using FreeLibrary32W_t = std::int32_t (*)(std::uint32_t lib);
// Calls entry `proc` with `count` arguments; bit i of `pointers` marks
// argument i as an address.
using CallProc32W_t = std::uint32_t (*)(std::uint32_t proc, std::uint32_t pointers, std::uint32_t count,
                                        const std::uintptr_t* args);

struct DosGlobals {
  std::int16_t service;               // 32-bit service bound: every primitive calls it
  win::HINSTANCE kernel;              // KERNEL while bound
  win::FARPROC loadLibrary;           // LoadLibraryEx32W (code address of the platform)
  win::FARPROC getProcAddress;        // GetProcAddress32W
  win::FARPROC freeLibrary;           // FreeLibrary32W
  win::FARPROC callProc;              // CallProc32W
  std::uint32_t lib32;                // 32-bit handle of the service's library
  std::uint32_t entries[kRows];       // binding table, in the order of the names
  std::uint16_t uses;                 // starts made without the service
  std::int32_t lastError;             // DOS code of the last failing primitive, 0 after success
  std::int16_t compat;                // plain files opened without sharing bits
  std::int16_t longNames;             // cached long-name test: 0 not asked, 1 no, 2 yes
};

win::PerClient<DosGlobals>& G();

// Row numbers of the binding table (from 1).
enum Row : int {
  kGetLastError = 1, kGetAttrib, kSetAttrib, kGetTime, kSetTime, kCreateFile, kOpenFile, kReadFile,
  kWriteFile, kSeekFile, kCloseFile, kDeleteFile, kIsFileExist, kFileSize, kLockFile, kUnlockFile,
  kSetSize, kFlushFile, kCommitFile, kIsDirectory, kCreateDir, kRemoveDir, kSetCurDir, kGetCurDir,
  kFindFirst, kFindNext, kFindClose, kShareCompat, kGetDrive, kIsShare, kGetH32, kInitModule,
  kFinModule, kRenameFile, kDriveType, kIsDriveReady, kCopyFile, kFFGetTime, kSetDrive, kSelectFile,
  kDiskFree, kIsShareN
};

#if KV_WIN32
constexpr bool Bound() { return true; }
#else
inline bool Bound() { return G()->service != 0; }

template <class T>
std::uintptr_t Widen(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<std::uintptr_t>(v);
  else if constexpr (sizeof(T) < 4)
    return static_cast<std::make_unsigned_t<T>>(v);  // 16-bit values widened to 32 bits
  else
    return static_cast<std::uint32_t>(v);
}

template <class... A>
std::uint32_t Thunk(int row, A... args) {
  std::uintptr_t v[] = {Widen(args)..., 0};
  std::uint32_t pointers = 0, bit = 1;
  ((pointers |= std::is_pointer_v<A> ? bit : 0, bit <<= 1), ...);
  auto call = reinterpret_cast<CallProc32W_t>(G()->callProc);
  return call(G()->entries[row - 1], pointers, sizeof...(A), v);
}
#endif

}  // namespace kv::dosbind

// A call of the service: direct in the Win32 form, through the thunks in
// the 16-bit form.
#if KV_WIN32
#define KV_WF(row, fn, ...) static_cast<std::uint32_t>(fn(__VA_ARGS__))
#define KV_WF0(row, fn) static_cast<std::uint32_t>(fn())
#define KV_WFV(row, fn) fn()
#else
#define KV_WF(row, fn, ...) ::kv::dosbind::Thunk(row, __VA_ARGS__)
#define KV_WF0(row, fn) ::kv::dosbind::Thunk(row)
#define KV_WFV(row, fn) ::kv::dosbind::Thunk(row)
#endif
