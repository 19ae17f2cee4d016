// File primitives of the runtime: plain files, folders and drives.
//
// Every primitive either calls the platform's DOS services or, when the
// 32-bit file service is bound (the 16-bit form under Windows 95/NT, and
// always in the Win32 form), hands the same call to that service. Every
// primitive records the last error in one place (lDOS_GetLastError).
// Results are 16-bit TRUE (1) / FALSE (0) unless said otherwise. Handles are
// the DOS handles of the platform (or the service's file numbers), -1 none.
//
// The same primitives are built into the runtime and the QF engine; each
// library binds the service for itself, per client.
#pragma once

#include <cstdint>

#include "win/dos.h"

namespace kv {

#pragma pack(push, 1)
// Date and time of a file; -1 in wAnnee keeps the date, -1 in wHeure the
// time, when the record sets a file's date and time.
struct DOS_DateHeure {
  std::uint16_t wAnnee;    // four-digit year
  std::uint16_t wMois;     // 1..12
  std::uint16_t wJour;     // 1..31
  std::uint16_t wHeure;    // 0..23
  std::uint16_t wMinute;   // 0..59
  std::uint16_t wSeconde;  // 0..59, even for DOS entries
};
static_assert(sizeof(DOS_DateHeure) == 12);

// Find record of a directory search. Its first 296 bytes are shared with the
// 32-bit file service; the 16-bit form keeps the DOS search state behind.
struct DOS_Recherche {
  DOS_DateHeure dh;          // 0: date and time of the entry
  std::uint16_t wAttrib;     // 12: DOS attributes of the entry
  std::uint32_t dwTaille;    // 14: size in bytes
  char szNomLong[261];       // 18: long name (the 8.3 name on DOS)
  char szNomCourt[15];       // 279: short (8.3) name
  std::uint16_t wMasque;     // 294: attribute mask of the search
#if !KV_WIN32
  win::dos::FindBuffer dta;  // 296: DOS search state (16-bit form only)
#endif
};
#pragma pack(pop)
#if KV_WIN32
static_assert(sizeof(DOS_Recherche) == 296);
#else
static_assert(sizeof(DOS_Recherche) == 339);
#endif

// Mode word of bDOS_OpenFile / bDOS_CreateFile (the file layer's bits):
// bit 0 read, bit 1 write (bit 1 alone: write only); bit 2 others may read,
// bit 3 others may write (both: deny none; neither: compatibility);
// bit 5 forces compatibility mode.
constexpr std::uint32_t DOS_MODE_LECTURE = 0x01;
constexpr std::uint32_t DOS_MODE_ECRITURE = 0x02;
constexpr std::uint32_t DOS_MODE_PARTAGE_LECTURE = 0x04;
constexpr std::uint32_t DOS_MODE_PARTAGE_ECRITURE = 0x08;
constexpr std::uint32_t DOS_MODE_COMPATIBLE = 0x20;

std::int32_t lDOS_GetLastError();

std::int16_t bDOS_GetAttrib(const char* name, std::uint16_t* attrib);
std::int16_t bDOS_SetAttrib(const char* name, std::uint16_t attrib);
std::int16_t bDOS_GetTime(std::int16_t h, DOS_DateHeure* dh);
// Keeps the date (year -1) or the time (hour -1); both -1: nothing written.
std::int16_t bDOS_SetTime(std::int16_t h, DOS_DateHeure* dh);
// FALSE when the file does not exist; else its modification time (local).
std::int16_t bDOS_FFGetTime(const char* name, DOS_DateHeure* dh);

// Creates or truncates (read-only attribute when bit 0 is set and bit 1
// clear); *h = -1 on failure.
std::int16_t bDOS_CreateFile(const char* name, std::uint32_t mode, std::int16_t* h);
std::int16_t bDOS_OpenFile(const char* name, std::uint32_t mode, std::int16_t* h);
// With `done`: TRUE and the count read (short at the end); without: TRUE
// only when the whole count was read.
std::int16_t bDOS_ReadFile(std::int16_t h, void* buffer, std::uint32_t count, std::uint32_t* done);
// TRUE only when everything was written.
std::int16_t bDOS_WriteFile(std::int16_t h, const void* buffer, std::uint32_t count);
std::int16_t bDOS_SeekFile(std::int16_t h, std::int32_t offset, std::uint16_t origin,
                           std::uint32_t* position);
std::int16_t bDOS_CloseFile(std::int16_t h);
std::int16_t bDOS_DeleteFile(const char* name);
std::int16_t bDOS_DeleteReadOnly(const char* name);
std::int16_t bDOS_RenameFile(const char* from, const char* to);
std::int16_t bDOS_LockFile(std::int16_t h, std::uint32_t offset, std::uint32_t length);
std::int16_t bDOS_UnlockFile(std::int16_t h, std::uint32_t offset, std::uint32_t length);
std::int16_t bDOS_SetSize(std::int16_t h, std::uint32_t size);
std::int16_t bDOS_FlushFile(std::int16_t h);
std::int16_t bDOS_CommitFile(std::int16_t h);

// Entries whose name begins with '.' are never given; with 0x10 in the mask
// only folders, without it only non-folders.
std::int16_t bDOS_FindFirst(const char* mask, DOS_Recherche* r, std::uint16_t attribMask);
std::int16_t bDOS_FindNext(DOS_Recherche* r);
char* pszDOS_NomCourtTrouve(DOS_Recherche* r);
void vDOS_FindClose();

std::int16_t bDOS_IsFileExist(const char* name);
// Size of an existing regular file, -1 otherwise.
std::int32_t lDOS_FileSize(const char* name);

// The drive's current folder with its drive ("C:\DATA"); letter 0 = current.
std::int16_t bDOS_GetCurDir(char letter, char* buffer, std::uint16_t length);
std::int16_t bDOS_SetCurDir(const char* path);
std::int16_t bDOS_CreateDir(const char* path);
std::int16_t bDOS_RemoveDir(const char* path);
char cDOS_GetDrive();
std::int16_t bDOS_SetDrive(char letter);
// Free bytes of a drive; -1 outside A..Z or on failure.
std::int32_t lDOS_DiskFree(char letter);
void vDOS_ShareCompat(std::int16_t on);
// 0 unknown, 1 absent, 2 floppy (A:, B:), 3 fixed, 4 remote, 5 CD-ROM;
// *flags is set to 0 (the service gives the volume's name flags).
std::int16_t nDOS_DriveType(char letter, std::uint16_t* flags);
std::int16_t bDOS_IsDriveReady(char letter);
std::int16_t bDOS_CopyFile(const char* destination, const char* source);
std::int32_t hDOS_GetH32(std::int16_t h);

// The open/save file selector. flags: 1 save dialog; 2 (with 4: the file
// must exist) else the path must exist (with 4: confirm an overwrite);
// 8 hook WNDSELECT; 16 the output is the name alone; 32 "name.ext".
// `folder`, `file` and `ext` are in/out (at least 260 bytes each), `out`
// receives the whole path (260 bytes).
std::int16_t bDOS_SelectFile(const char* module, char* folder, const char* filter, char* file,
                             const char* title, char* ext, std::uint16_t flags, char* out);

// Long or short name of a file or folder; 0 when absent or longer than
// length - 1, else the name's length.
std::int16_t nDOS_NomLong(const char* name, char* buffer, std::uint16_t length);
std::int16_t nDOS_NomCourt(const char* name, char* buffer, std::uint16_t length);
// TRUE for a letter and a colon only.
std::int16_t bDOS_EstLecteurSeul(const char* name);
// 1 locking works in the folder, 2 it does not, 3 no temporary name,
// 4 the temporary file could not be created.
std::int16_t nDOS_TestePartage(const char* folder);
std::int16_t bDOS_IsShare(const char* folder);
std::int16_t bDOS_Windows95();

// Per-client start and end. FALSE from the start means the 32-bit service
// was found but refused (a missing name, or its start failed): the caller
// shows message 4289 and the primitives keep to DOS.
std::int16_t bDOS_InitModule(std::uint16_t handles);
void vDOS_FinModule();
// TRUE while the 32-bit service is bound for the current client.
std::int16_t bDOS_Service32();

// Drive and folder helpers.
std::int16_t bFIC_LecteurCDROM(char letter);
std::int16_t bFIC_LecteurPret(char letter);
std::int16_t bFIC_LecteurAccessible(char letter);
std::int16_t bFIC_ChangeRepertoire(const char* path);
// The '.' that starts the last component's extension, null when none.
const char* pszFIC_Extension(const char* path);
std::int16_t bFIC_SystemeNomsLongs();

}  // namespace kv
