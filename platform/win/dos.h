// DOS file services (the interrupt 21h functions the system uses), over
// Linux files.
//
// Paths are DOS paths in ANSI: an optional drive letter and colon, '\' or
// '/' between components. A path without a drive is on the current task's
// current drive, and a path not beginning with a separator is relative to
// that drive's current folder. Every component is resolved without letter
// case against the Linux folder of the drive; a component that names a long
// Linux name by its 8.3 alias ("LONGNA~1.TXT") is resolved too. "." and ".."
// are applied to the text (".." stops at the root) and trailing dots cut
// ("README." is "README"). A new file keeps the letter case it was given.
// Names are converted to UTF-8 for Linux; a Linux name with no ANSI form is
// given, and reached, by its alias. A path on an unmapped drive gives
// ERROR_PATH_NOT_FOUND; calls taking a drive number give ERROR_INVALID_DRIVE.
//
// Handles are small numbers from 5 to 254, shared by the tasks of a process.
// Every call returns 0 on success or a DOS error code, and records that code
// as the current task's last error (CurrentTaskDos().lastError).
//
// Sharing: an open file's access (read, write) and sharing mode (compat,
// deny all, deny write, deny read, deny none) are enforced against every
// other open of the same file, in this process or another, as DOS with
// SHARE does: a conflicting open fails with ERROR_SHARING_VIOLATION.
// Compatibility-mode opens conflict with every open in another mode and
// share with each other; a compatibility open for reading of a read-only
// file counts as deny write (the table is in dos_file.cpp). A file that is
// open anywhere cannot be deleted or renamed (ERROR_SHARING_VIOLATION).
//
// Locks: Lock/Unlock take DOS byte-range locks (exclusive, no wait) on open
// file description locks, so that two handles conflict even in one process
// and closing one handle keeps the other's locks. While another handle holds
// a lock over bytes, reading or writing them through this handle fails with
// ERROR_LOCK_VIOLATION, as on DOS. A handle cannot lock bytes it already
// locked, and unlocks only a range exactly as it locked it
// (ERROR_LOCK_VIOLATION otherwise); a length of 0 locks nothing.
#pragma once

#include <string>

#include "win/types.h"

namespace win::dos {

// DOS error codes.
constexpr WORD ERROR_INVALID_FUNCTION = 1;
constexpr WORD ERROR_FILE_NOT_FOUND = 2;
constexpr WORD ERROR_PATH_NOT_FOUND = 3;
constexpr WORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr WORD ERROR_ACCESS_DENIED = 5;
constexpr WORD ERROR_INVALID_HANDLE = 6;
constexpr WORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr WORD ERROR_INVALID_ACCESS = 12;
constexpr WORD ERROR_INVALID_DRIVE = 15;
constexpr WORD ERROR_CURRENT_DIRECTORY = 16;
constexpr WORD ERROR_NOT_SAME_DEVICE = 17;
constexpr WORD ERROR_NO_MORE_FILES = 18;
constexpr WORD ERROR_WRITE_PROTECT = 19;
constexpr WORD ERROR_NOT_READY = 21;
constexpr WORD ERROR_WRITE_FAULT = 29;
constexpr WORD ERROR_READ_FAULT = 30;
constexpr WORD ERROR_SHARING_VIOLATION = 32;
constexpr WORD ERROR_LOCK_VIOLATION = 33;
constexpr WORD ERROR_HANDLE_DISK_FULL = 39;
constexpr WORD ERROR_FILE_EXISTS = 80;
constexpr WORD ERROR_CANNOT_MAKE = 82;
constexpr WORD ERROR_INVALID_PARAMETER = 87;

// Open modes: access in bits 0-2, sharing in bits 4-6.
constexpr WORD OPEN_ACCESS_READONLY = 0x00;
constexpr WORD OPEN_ACCESS_WRITEONLY = 0x01;
constexpr WORD OPEN_ACCESS_READWRITE = 0x02;
constexpr WORD OPEN_SHARE_COMPATIBILITY = 0x00;
constexpr WORD OPEN_SHARE_DENYREADWRITE = 0x10;
constexpr WORD OPEN_SHARE_DENYWRITE = 0x20;
constexpr WORD OPEN_SHARE_DENYREAD = 0x30;
constexpr WORD OPEN_SHARE_DENYNONE = 0x40;

// Attributes.
constexpr WORD ATTR_NORMAL = 0x00;
constexpr WORD ATTR_READONLY = 0x01;
constexpr WORD ATTR_HIDDEN = 0x02;
constexpr WORD ATTR_SYSTEM = 0x04;
constexpr WORD ATTR_VOLUME = 0x08;
constexpr WORD ATTR_DIRECTORY = 0x10;
constexpr WORD ATTR_ARCHIVE = 0x20;

// Seek origins.
constexpr BYTE SEEK_FROM_START = 0;
constexpr BYTE SEEK_FROM_CURRENT = 1;
constexpr BYTE SEEK_FROM_END = 2;

// Packed DOS date and time.
constexpr WORD PackDate(int year, int month, int day) {
  return static_cast<WORD>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr WORD PackTime(int hour, int minute, int second) {
  return static_cast<WORD>((hour << 11) | (minute << 5) | (second / 2));
}

// --- files (3Ch, 5Bh, 3Dh, 3Eh, 3Fh, 40h, 42h, 45h, 68h, 5Ch) ---

// Creates or truncates, opened read/write in compatibility mode; the
// read-only attribute is given to the new file only when `attrib` has it.
WORD Create(LPCSTR path, WORD attrib, HFILE* handle);
// Creates a file that must not exist yet (ERROR_FILE_EXISTS).
WORD CreateNew(LPCSTR path, WORD attrib, HFILE* handle);
WORD Open(LPCSTR path, WORD mode, HFILE* handle);
WORD Close(HFILE h);
// Reads up to `count` bytes at the position; `*done` gets the count read
// (short at the end of the file).
WORD Read(HFILE h, void* buffer, DWORD count, DWORD* done);
// Writes `count` bytes; a count of 0 truncates or extends the file to the
// position, as DOS does. A full disk gives ERROR_HANDLE_DISK_FULL with the
// count written in `*done`.
WORD Write(HFILE h, const void* buffer, DWORD count, DWORD* done);
// Positions are 32-bit: one before the start wraps, as on DOS; an unknown
// origin gives ERROR_INVALID_FUNCTION.
WORD Seek(HFILE h, LONG offset, BYTE origin, DWORD* position);
WORD Commit(HFILE h);
WORD Duplicate(HFILE h, HFILE* copy);
WORD Lock(HFILE h, DWORD offset, DWORD length);
WORD Unlock(HFILE h, DWORD offset, DWORD length);
// Date and time of an open file (57h).
WORD GetFileTime(HFILE h, WORD* date, WORD* time);
WORD SetFileTime(HFILE h, WORD date, WORD time);
// The Linux descriptor behind a handle, -1 when none (for the platform's
// own use, such as memory mapping by the engine's benchmarks).
int LinuxFd(HFILE h);

// --- names (41h, 56h, 43h) ---

WORD Delete(LPCSTR path);
// Renames or moves within one drive (ERROR_NOT_SAME_DEVICE otherwise);
// fails with ERROR_ACCESS_DENIED when the new name exists.
WORD Rename(LPCSTR from, LPCSTR to);
// Attributes: read-only from the Linux write permission; hidden, system and
// archive kept with the file (an extended attribute, or in memory where the
// file system has none); directory from the file's kind.
WORD GetAttributes(LPCSTR path, WORD* attrib);
WORD SetAttributes(LPCSTR path, WORD attrib);

// --- directory search (4Eh, 4Fh) ---

#pragma pack(push, 1)
struct FindBuffer {      // 43 bytes, the DOS transfer area of a search
  BYTE reserved[21];     // the platform's search state
  BYTE attrib;           // attributes of the entry found
  WORD time;             // packed time
  WORD date;             // packed date
  DWORD size;            // size in bytes
  char name[13];         // 8.3 name, upper case, NUL-ended
};
#pragma pack(pop)
static_assert(sizeof(FindBuffer) == 43);

// DOS rules: the pattern's last component is matched against each entry's
// 8.3 name with DOS wildcards ('*' fills the rest of the name or the
// extension with '?', '?' matches any character or none at the end);
// entries with hidden, system or directory attributes are found only when
// the mask has those bits; "." and ".." are found in subfolders as DOS
// gives them. ERROR_NO_MORE_FILES after the last (ERROR_FILE_NOT_FOUND when
// the first call finds nothing). Entries come sorted by Linux name, taken
// when the search starts; no drive has a volume label. The platform keeps
// the 64 searches used last: FindNext on an older one gives
// ERROR_NO_MORE_FILES.
WORD FindFirst(LPCSTR pattern, WORD attribMask, FindBuffer* fb);
WORD FindNext(FindBuffer* fb);

// Long-name search (the DOS 7 long-file-name services): the same rules,
// but the pattern is matched, without case and with '*' for any run and '?'
// for one character, against the long name or the 8.3 name.
struct FindLong {
  WORD attrib;
  DWORD size;
  WORD date, time;        // packed, local time
  std::string longName;   // ANSI
  std::string shortName;  // 8.3, upper case
};
// Returns a search number >= 1 in `*search`; FindLongClose ends it. At most
// 64 are open at once (ERROR_TOO_MANY_OPEN_FILES); FindLongNext on a number
// not open gives ERROR_INVALID_HANDLE.
WORD FindLongFirst(LPCSTR pattern, WORD attribMask, int* search, FindLong* found);
WORD FindLongNext(int search, FindLong* found);
void FindLongClose(int search);

// --- folders and drives (39h, 3Ah, 3Bh, 47h, 19h, 0Eh, 36h) ---

WORD MakeDir(LPCSTR path);
WORD RemoveDir(LPCSTR path);
WORD ChangeDir(LPCSTR path);
// Current folder of a drive (0 = current, 1 = A:) without drive letter and
// without leading '\' (DOS gives "" for the root), at most 64 bytes, in
// 8.3 form. ChangeDir refuses a folder whose 8.3 form does not fit.
WORD GetCurrentDir(BYTE drive, char out[64]);
BYTE GetCurrentDrive();        // 0 = A:
// Makes a drive current (0 = A:); ERROR_INVALID_DRIVE when not mapped.
WORD SetCurrentDrive(BYTE drive);
// Free space (drive 0 = current, 1 = A:) in the 16-bit call's form:
// 512-byte sectors, a power-of-two sectors per cluster chosen so that the
// counts fit, each count capped at 65,535.
WORD DiskFree(BYTE drive, WORD* sectorsPerCluster, WORD* freeClusters, WORD* bytesPerSector,
              WORD* totalClusters);
// Free bytes of a drive, not capped (for the 32-bit file service).
WORD DiskFreeBytes(BYTE drive, std::uint64_t* freeBytes, std::uint64_t* totalBytes);

// --- path services of the platform ---

// The Linux path of a DOS path (the last component need not exist);
// an error when the drive is not mapped or a folder on the way is missing.
WORD LinuxPath(LPCSTR path, std::string* linux);
// The full DOS form of a path: drive, root, components as found on disk
// (upper case for 8.3 names), "." and ".." removed.
WORD FullPath(LPCSTR path, std::string* full);
// The DOS path (upper case, 8.3 components) of a Linux path; the drive is
// the session's drive holding it (mapped when needed).
WORD DosPathOf(const std::string& linux, std::string* dos);
// The 8.3 alias of a Linux entry name within its folder ("README.TXT",
// "LONGNA~1.TXT").
std::string ShortName(const std::string& folderLinux, const std::string& entry);

}  // namespace win::dos
