/* The 32-bit file service (KVFIC416.so; the Win32 runtime KVEXE432.so
 * carries the same calls but lWF_DiskFree and dwWF_FicSize): files,
 * folders, drives and the file dialog, with long file names, on small file
 * numbers, in the session's drives.
 *
 * Every argument is a 32-bit value or a pointer and every result a 32-bit
 * value. File numbers run from 2 to n + 1 (n given to the first
 * bWF_InitModule); -1 is no file. Boolean results are 1 or 0; a failure
 * keeps the DOS error code as the last error (lWF_GetLastError; 32 for a
 * file another program holds), a success clears it. Paths are DOS paths of
 * the session (drive letter, '\'), ANSI.
 *
 * Open mode of bWF_CreateFile / bWF_OpenFile: bit 0 read, bit 1 write; bits
 * 2-3 sharing (0 exclusive, 4 others may read, 8 others may write, 12
 * both); 0x20 forces sharing 12; 0x8000 opens an existing file only.
 */
#ifndef KORVAN_KVFIC_H
#define KORVAN_KVFIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KORVAN_INTERNAL_TYPES
#pragma pack(push, 1)
/* A date and time (12 bytes). */
typedef struct DOS_DateHeure {
  uint16_t wAnnee;   /* four-digit year */
  uint16_t wMois;    /* 1..12 */
  uint16_t wJour;    /* 1..31 */
  uint16_t wHeure;   /* 0..23 */
  uint16_t wMinute;  /* 0..59 */
  uint16_t wSeconde; /* 0..59 */
} DOS_DateHeure;

/* A directory search's record (296 bytes, kept by the caller between calls). */
typedef struct DOS_Recherche {
  DOS_DateHeure dh;    /* date and time of the entry */
  uint16_t wAttrib;    /* DOS attributes: 1 read-only, 2 hidden, 4 system, 0x10 folder, 0x20 archive */
  uint32_t dwTaille;   /* size in bytes */
  char szNomLong[261]; /* long name */
  char szNomCourt[15]; /* short (8.3) name */
  uint16_t wMasque;    /* attribute mask of the search */
} DOS_Recherche;
#pragma pack(pop)
#endif

/* Module start (the table of `files` file numbers) and end. */
int32_t bWF_InitModule(uint32_t files);
void WF_FinModule(void);
int32_t lWF_GetLastError(void);

/* Files by number. */
int32_t bWF_CreateFile(const char* path, uint32_t mode, uint16_t* num);
int32_t bWF_OpenFile(const char* path, uint32_t mode, uint16_t* num);
int32_t bWF_ReadFile(uint32_t num, void* buffer, uint32_t count, uint32_t* done);
int32_t bWF_WriteFile(uint32_t num, const void* buffer, uint32_t count);
/* Moves the position (origin 0 start, 1 current, 2 end); the new one in *position. */
int32_t bWF_SeekFile(uint32_t num, int32_t offset, uint32_t origin, uint32_t* position);
int32_t bWF_CloseFile(uint32_t num);
int32_t bWF_LockFile(uint32_t num, uint32_t offset, uint32_t length);
int32_t bWF_UnlockFile(uint32_t num, uint32_t offset, uint32_t length);
int32_t bWF_SetSize(uint32_t num, int32_t size);
int32_t bWF_FlushFile(uint32_t num);
int32_t bWF_CommitFile(uint32_t num);
int32_t bWF_GetTime(uint32_t num, DOS_DateHeure* dh);
int32_t bWF_SetTime(uint32_t num, DOS_DateHeure* dh);
/* The system's handle behind a file number. */
int32_t hWF_GetH32(uint32_t num);
/* The size of an open file (KVFIC416 only). */
uint32_t dwWF_FicSize(uint32_t num);

/* Files by name. */
int32_t bWF_GetAttrib(const char* path, uint8_t* attrib);
int32_t bWF_SetAttrib(const char* path, uint32_t attrib);
int32_t bWF_DeleteFile(const char* path);
int32_t bWF_RenameFile(const char* from, const char* to);
int32_t bWF_CopyFile(const char* source, const char* target);
int32_t bWF_IsFileExist(const char* path);
uint32_t dwWF_FileSize(const char* path);
int32_t bWF_FFGetTime(const char* path, DOS_DateHeure* dh);

/* Folders and searches. */
int32_t bWF_CreateDir(const char* path);
int32_t bWF_RemoveDir(const char* path);
int32_t bWF_SetCurDir(const char* path);
/* The current folder of drive `letter` ('A'..'Z', 0 the current drive). */
int32_t bWF_GetCurDir(uint32_t letter, char* buffer, uint32_t size);
int32_t bWF_FindFirst(const char* pattern, DOS_Recherche* r, uint32_t mask);
int32_t bWF_FindNext(DOS_Recherche* r);
void WF_FindClose(void);
int32_t bWF_IsDirectory(const DOS_Recherche* r);

/* Drives and sharing. */
int32_t cWF_GetDrive(void);
int32_t bWF_SetDrive(uint32_t letter);
int32_t wWF_DriveType(uint32_t letter, uint8_t* flags);
int32_t bWF_IsDriveReady(uint32_t letter);
/* Free bytes of a drive (KVFIC416 only). */
int32_t lWF_DiskFree(uint32_t letter);
int32_t bWF_ShareCompat(uint32_t on);
int32_t bWF_IsShare(const char* folder);
int32_t nWF_IsShare(const char* folder);

/* The file dialog: the chosen path in `out`. */
int32_t bWF_SelectFile(const char* module, char* folder, const char* filter, char* file, const char* title,
                       char* ext, uint32_t flags, char* out);

#ifdef __cplusplus
}
#endif

#endif
