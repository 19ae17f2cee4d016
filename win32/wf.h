// The 32-bit file service: file, folder, drive and file-dialog operations
// with long file names, on small file numbers.
//
// One service per library that carries it (the Win32 runtime, the Win32
// engine, KVFIC416 for the 16-bit modules): one table of file numbers, one
// last error and one directory search per process. Every argument is a
// 32-bit value or a pointer and every result a 32-bit value, so that the
// 16-bit modules can reach the calls through the generic thunks.
//
// File numbers run from 2 to n + 1 (n given to the first bWF_InitModule);
// -1 is no file. Calls that keep the error store the DOS error code of a
// failure as the last error and clear it on success. A sharing violation
// keeps its own code (32), so that a caller never takes a file held by
// another program for a missing one.
#pragma once

#include <cstdint>

#include "core/dosprim.h"
#include "kv/export.h"

// Open mode of bWF_CreateFile / bWF_OpenFile: bit 0 read, bit 1 write;
// bits 2-3 sharing (0 exclusive, 4 others may read, 8 others may write,
// 12 both); 0x20 forces sharing 12; 0x8000 opens an existing file only.
constexpr std::uint32_t WF_MODE_EXISTANT = 0x8000;

KV_EXPORT std::int32_t lWF_GetLastError();
KV_EXPORT std::int32_t bWF_GetAttrib(const char* path, std::uint8_t* attrib);
KV_EXPORT std::int32_t bWF_SetAttrib(const char* path, std::uint32_t attrib);
KV_EXPORT std::int32_t bWF_GetTime(std::uint32_t num, kv::DOS_DateHeure* dh);
KV_EXPORT std::int32_t bWF_SetTime(std::uint32_t num, kv::DOS_DateHeure* dh);
KV_EXPORT std::int32_t bWF_CreateFile(const char* path, std::uint32_t mode, std::uint16_t* num);
KV_EXPORT std::int32_t bWF_OpenFile(const char* path, std::uint32_t mode, std::uint16_t* num);
KV_EXPORT std::int32_t bWF_ReadFile(std::uint32_t num, void* buffer, std::uint32_t count,
                                    std::uint32_t* done);
KV_EXPORT std::int32_t bWF_WriteFile(std::uint32_t num, const void* buffer, std::uint32_t count);
KV_EXPORT std::int32_t bWF_SeekFile(std::uint32_t num, std::int32_t offset, std::uint32_t origin,
                                    std::uint32_t* position);
KV_EXPORT std::int32_t bWF_CloseFile(std::uint32_t num);
KV_EXPORT std::int32_t bWF_DeleteFile(const char* path);
KV_EXPORT std::int32_t bWF_IsFileExist(const char* path);
KV_EXPORT std::uint32_t dwWF_FileSize(const char* path);
KV_EXPORT std::int32_t bWF_LockFile(std::uint32_t num, std::uint32_t offset, std::uint32_t length);
KV_EXPORT std::int32_t bWF_UnlockFile(std::uint32_t num, std::uint32_t offset, std::uint32_t length);
KV_EXPORT std::int32_t bWF_SetSize(std::uint32_t num, std::int32_t size);
KV_EXPORT std::int32_t bWF_FlushFile(std::uint32_t num);
KV_EXPORT std::int32_t bWF_CommitFile(std::uint32_t num);
KV_EXPORT std::int32_t bWF_IsDirectory(const kv::DOS_Recherche* r);
KV_EXPORT std::int32_t bWF_CreateDir(const char* path);
KV_EXPORT std::int32_t bWF_RemoveDir(const char* path);
KV_EXPORT std::int32_t bWF_SetCurDir(const char* path);
KV_EXPORT std::int32_t bWF_GetCurDir(std::uint32_t letter, char* buffer, std::uint32_t size);
KV_EXPORT std::int32_t bWF_FindFirst(const char* pattern, kv::DOS_Recherche* r, std::uint32_t mask);
KV_EXPORT std::int32_t bWF_FindNext(kv::DOS_Recherche* r);
KV_EXPORT void WF_FindClose();
KV_EXPORT std::int32_t bWF_ShareCompat(std::uint32_t on);
KV_EXPORT std::int32_t cWF_GetDrive();
KV_EXPORT std::int32_t bWF_IsShare(const char* folder);
KV_EXPORT std::int32_t hWF_GetH32(std::uint32_t num);
KV_EXPORT std::int32_t bWF_InitModule(std::uint32_t files);
KV_EXPORT void WF_FinModule();
KV_EXPORT std::int32_t bWF_RenameFile(const char* from, const char* to);
KV_EXPORT std::int32_t wWF_DriveType(std::uint32_t letter, std::uint8_t* flags);
KV_EXPORT std::int32_t bWF_IsDriveReady(std::uint32_t letter);
KV_EXPORT std::int32_t bWF_CopyFile(const char* source, const char* target);
KV_EXPORT std::int32_t bWF_FFGetTime(const char* path, kv::DOS_DateHeure* dh);
KV_EXPORT std::int32_t bWF_SetDrive(std::uint32_t letter);
KV_EXPORT std::int32_t bWF_SelectFile(const char* module, char* folder, const char* filter, char* file,
                                      const char* title, char* ext, std::uint32_t flags, char* out);
KV_EXPORT std::int32_t lWF_DiskFree(std::uint32_t letter);
KV_EXPORT std::int32_t nWF_IsShare(const char* folder);
KV_EXPORT std::uint32_t dwWF_FicSize(std::uint32_t num);

namespace kv::wf {

// Not exported: the long or the short name of the file or folder a path
// names (a file first, then a folder), copied into `buffer` when it fits in
// `size` bytes with its zero; the name's length, 0 with an empty buffer when
// the path names nothing.
std::uint32_t nWF_NomLong(const char* path, char* buffer, std::uint32_t size);
std::uint32_t nWF_NomCourt(const char* path, char* buffer, std::uint32_t size);
// True for a bare drive: a letter and a colon with nothing after them.
bool bWF_DisqueSeul(const char* text);

}  // namespace kv::wf
