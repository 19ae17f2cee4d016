// Pieces shared by the DOS form of the file primitives and the 32-bit file
// service: both stand on the platform's DOS services here.
#pragma once

#include <cstdint>

#include "core/dosprim.h"
#include "win/dos.h"

namespace kv::dosutil {

void Unpack(win::WORD date, win::WORD time, DOS_DateHeure* dh);
void Pack(const DOS_DateHeure& dh, win::WORD* date, win::WORD* time);
// Keeps the file's date (year -1) or time (hour -1) in `dh`; false when both
// are kept (nothing to set).
bool MergeKept(DOS_DateHeure* dh, win::WORD fileDate, win::WORD fileTime);
// Modification time (local) of an existing file or folder; a DOS error code.
win::WORD StatTime(const char* path, DOS_DateHeure* dh);
// Size of an existing regular file, -1 otherwise.
std::int32_t RegularSize(const char* path);
// The session's kind of a drive letter (either case): win::DRIVE_*, 0 when
// not mapped.
unsigned SessionKind(char letter);
// Fills the shared 296 bytes of a find record from an entry.
void Fill(DOS_Recherche* r, const win::dos::FindLong& e);
// Copies a file with its date and time (the target is created or truncated);
// a DOS error code, the source's or the target's.
win::WORD CopyWithDate(const char* target, const char* source);
// The locking test in a folder (with or without a closing separator):
// 1 locking works, 2 it does not, 3 no temporary name, 4 no file.
std::int16_t ShareProbe(const char* folder);
}  // namespace kv::dosutil
