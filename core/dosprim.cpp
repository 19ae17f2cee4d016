// File primitives over the platform's DOS services, or over the 32-bit file
// service when it is bound; the binding of that service.
#include "core/dosprim.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/dosprim_bind.h"
#include "core/dosprim_util.h"
#include "core/names.h"
#include "win/task.h"

namespace kv {

namespace dos = win::dos;
using namespace dosbind;

namespace dosbind {
namespace {
// Placed when the library loads, before any client runs.
win::PerClient<DosGlobals> g(KvSegment());
}  // namespace
// The unnamed namespace hides `g`, so code outside it reaches the client's globals through this
// reference. It hands out the wrapper, and `->` picks the data at each use.
win::PerClient<DosGlobals>& G() { return g; }
}  // namespace dosbind

namespace {

// Largest transfer asked of DOS in one call: a read of 10000 bytes goes as 4096, 4096 and 1808.
constexpr std::uint32_t kPiece = 4096;

// Records a DOS result as the last error; TRUE on success.
std::int16_t Rec(win::WORD err) {
  // Success stores 0, so a good call also wipes the error of an earlier one.
  G()->lastError = err;
  return err == 0;
}

// Keeps only the low 16 bits of a service result, enough for a yes or no. Sizes and 32-bit handles
// must not pass through here; lDOS_FileSize and hDOS_GetH32 cast for themselves.
std::int16_t B(std::uint32_t r) { return static_cast<std::int16_t>(r); }

// Access and sharing of a mode word (the file layer's bits) in DOS form.
win::WORD DosMode(std::uint32_t mode) {
  // Bit 2 asks for writing and bit 1 for reading: 3 gives read-write, 2 write-only, and 0 or 1
  // read-only.
  win::WORD access = (mode & 2) == 0 ? dos::OPEN_ACCESS_READONLY
                     : (mode & 1)    ? dos::OPEN_ACCESS_READWRITE
                                     : dos::OPEN_ACCESS_WRITEONLY;
  // The mode bits say what others may do, while DOS says what they are denied, so the sense is
  // inverted: 4 alone (others may read) becomes DENYWRITE. Neither bit gives compatibility mode,
  // not a full denial.
  bool shareRead = mode & 4, shareWrite = mode & 8;
  win::WORD share = shareRead && shareWrite ? dos::OPEN_SHARE_DENYNONE
                    : shareRead            ? dos::OPEN_SHARE_DENYWRITE
                    : shareWrite           ? dos::OPEN_SHARE_DENYREAD
                                           : dos::OPEN_SHARE_COMPATIBILITY;
  // Bit 0x20 for one file, or the client's setting from vDOS_ShareCompat, overrides the sharing
  // bits.
  if ((mode & 0x20) || G()->compat) share = dos::OPEN_SHARE_COMPATIBILITY;
  return access | share;
}

#if !KV_WIN32
bool Skipped(const DOS_Recherche& r) {
  // Drops "." and ".." along with every other name that starts with a dot. DOS returns ordinary
  // files as well when directories are asked for, so the second test keeps directories only if the
  // mask has that bit, and non-directories only if it has not.
  return r.szNomLong[0] == '.' || ((r.wAttrib & dos::ATTR_DIRECTORY) != 0) != ((r.wMasque & dos::ATTR_DIRECTORY) != 0);
}

// Needs a DTA just filled by a successful search. DOS supplies a single name, so the long and the
// short name receive the same text.
void FromDta(DOS_Recherche* r) {
  dosutil::Unpack(r->dta.date, r->dta.time, &r->dh);
  r->wAttrib = r->dta.attrib;
  r->dwTaille = r->dta.size;
  std::memset(r->szNomLong, 0, sizeof r->szNomLong);
  std::memset(r->szNomCourt, 0, sizeof r->szNomCourt);
  std::memcpy(r->szNomLong, r->dta.name, sizeof r->dta.name);
  std::memcpy(r->szNomCourt, r->dta.name, sizeof r->dta.name);
  // An 8.3 name has at most 12 characters, so a zero at index 12 always ends it.
  r->szNomLong[12] = r->szNomCourt[12] = 0;
}

// Goes on with the DOS search until an entry passes the rule.
std::int16_t DosFindFrom(DOS_Recherche* r, win::WORD err) {
  // `err` is the result of a search call already made by the caller. The loop ends on the first
  // accepted entry, or on a DOS error, which includes running out of entries and stays as the last
  // error.
  for (;;) {
    if (err) return Rec(err);
    FromDta(r);
    if (!Skipped(*r)) return Rec(0);
    err = dos::FindNext(&r->dta);
  }
}
#endif

#if !KV_WIN32
// The order must match the row constants: bDOS_InitModule stores the address of name i in
// entries[i], and calls pick their entry by row. A name moved here alone would make calls reach
// the wrong function.
const char* const kNames[kRows] = {
    "lWF_GetLastError", "bWF_GetAttrib",   "bWF_SetAttrib",    "bWF_GetTime",    "bWF_SetTime",
    "bWF_CreateFile",   "bWF_OpenFile",    "bWF_ReadFile",     "bWF_WriteFile",  "bWF_SeekFile",
    "bWF_CloseFile",    "bWF_DeleteFile",  "bWF_IsFileExist",  "dwWF_FileSize",  "bWF_LockFile",
    "bWF_UnlockFile",   "bWF_SetSize",     "bWF_FlushFile",    "bWF_CommitFile", "bWF_IsDirectory",
    "bWF_CreateDir",    "bWF_RemoveDir",   "bWF_SetCurDir",    "bWF_GetCurDir",  "bWF_FindFirst",
    "bWF_FindNext",     "WF_FindClose",    "bWF_ShareCompat",  "cWF_GetDrive",   "bWF_IsShare",
    "hWF_GetH32",       "bWF_InitModule",  "WF_FinModule",     "bWF_RenameFile", "wWF_DriveType",
    "bWF_IsDriveReady", "bWF_CopyFile",    "bWF_FFGetTime",    "bWF_SetDrive",   "bWF_SelectFile",
    "lWF_DiskFree",     "nWF_IsShare"};

// Counts a start made without the service.
std::int16_t WithoutService(std::int16_t result) {
  // Used for starts that return 0 as well as 1; vDOS_FinModule takes the count down again.
  G()->service = 0;
  ++G()->uses;
  return result;
}

void ReleaseService() {
  auto& g = G();
  // The 32-bit library goes first, because the routine that frees it was obtained from the KERNEL
  // module released next. When a thunk is missing, lib32 has not been loaded yet and this step is
  // passed over.
  if (g->lib32) reinterpret_cast<FreeLibrary32W_t>(g->freeLibrary)(g->lib32);
  // Values below 32 are LoadLibrary error codes, not modules. Both fields are then zeroed so that
  // a second call frees nothing.
  if (g->kernel >= 32) win::FreeLibrary(g->kernel);
  g->lib32 = 0;
  g->kernel = 0;
}
#endif

}  // namespace

// --- files ---

std::int32_t lDOS_GetLastError() {
  // With the service bound, errors are kept on its side; G()->lastError only reflects calls made
  // through DOS.
  if (Bound()) return static_cast<std::int32_t>(KV_WF0(kGetLastError, lWF_GetLastError));
  return G()->lastError;
}

std::int16_t bDOS_GetAttrib(const char* name, std::uint16_t* attrib) {
  if (Bound()) {
    // The service receives a two-byte buffer, of which only the first byte is used. The caller's
    // value is written on success only.
    std::uint8_t pair[2] = {0, 0};
    std::int16_t ok = B(KV_WF(kGetAttrib, bWF_GetAttrib, name, pair));
    if (ok) *attrib = pair[0];
    return ok;
  }
  win::WORD a = 0;
  std::int16_t ok = Rec(dos::GetAttributes(name, &a));
  if (ok) *attrib = a;
  return ok;
}

std::int16_t bDOS_SetAttrib(const char* name, std::uint16_t attrib) {
  if (Bound()) return B(KV_WF(kSetAttrib, bWF_SetAttrib, name, static_cast<std::uint32_t>(attrib)));
  return Rec(dos::SetAttributes(name, attrib));
}

std::int16_t bDOS_GetTime(std::int16_t h, DOS_DateHeure* dh) {
  // The handle goes through an unsigned 16-bit type before widening, so that no sign is extended:
  // -1 is passed as 0x0000FFFF, not 0xFFFFFFFF. The other handle calls do the same.
  if (Bound()) return B(KV_WF(kGetTime, bWF_GetTime, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), dh));
  win::WORD date = 0, time = 0;
  if (!Rec(dos::GetFileTime(h, &date, &time))) return 0;
  dosutil::Unpack(date, time, dh);
  return 1;
}

std::int16_t bDOS_SetTime(std::int16_t h, DOS_DateHeure* dh) {
  if (Bound()) return B(KV_WF(kSetTime, bWF_SetTime, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), dh));
  win::WORD date = 0, time = 0;
  if (!Rec(dos::GetFileTime(h, &date, &time))) return 0;
  // Merging works on a copy, so the caller's structure is left as it was.
  DOS_DateHeure want = *dh;
  if (want.wAnnee == 0xFFFF || want.wHeure == 0xFFFF) {
    // Kept fields take the current date or time.
    DOS_DateHeure now;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 95 and 0 become 1995 and 1.
    now = {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
           static_cast<std::uint16_t>(tm.tm_mday), static_cast<std::uint16_t>(tm.tm_hour),
           static_cast<std::uint16_t>(tm.tm_min), static_cast<std::uint16_t>(tm.tm_sec)};
    win::WORD nd, nt;
    dosutil::Pack(now, &nd, &nt);
    // When the merge says there is nothing to set, the file's stamp is left alone and the call
    // still succeeds.
    if (!dosutil::MergeKept(&want, nd, nt)) return Rec(0);
  }
  dosutil::Pack(want, &date, &time);
  return Rec(dos::SetFileTime(h, date, time));
}

std::int16_t bDOS_FFGetTime(const char* name, DOS_DateHeure* dh) {
  if (Bound()) return B(KV_WF(kFFGetTime, bWF_FFGetTime, name, dh));
  return Rec(dosutil::StatTime(name, dh));
}

std::int16_t bDOS_CreateFile(const char* name, std::uint32_t mode, std::int16_t* h) {
  *h = -1;
  if (Bound()) {
    std::uint16_t num = 0xFFFF;
    std::int16_t ok = B(KV_WF(kCreateFile, bWF_CreateFile, name, mode, &num));
    *h = ok ? static_cast<std::int16_t>(num) : -1;
    return ok;
  }
  // Bit 1 without bit 2 (reading only) creates a file marked read-only; modes 0, 2 and 3 create a
  // normal one.
  win::WORD attrib = (mode & 1) && !(mode & 2) ? dos::ATTR_READONLY : dos::ATTR_NORMAL;
  win::HFILE f = -1;
  if (!Rec(dos::Create(name, attrib, &f))) return 0;
  *h = f;
  return 1;
}

std::int16_t bDOS_OpenFile(const char* name, std::uint32_t mode, std::int16_t* h) {
  *h = -1;
  if (Bound()) {
    std::uint16_t num = 0xFFFF;
    std::int16_t ok = B(KV_WF(kOpenFile, bWF_OpenFile, name, mode, &num));
    *h = ok ? static_cast<std::int16_t>(num) : -1;
    return ok;
  }
  win::HFILE f = -1;
  // Only DOS needs the mode translated; the service takes the mode word as it is.
  if (!Rec(dos::Open(name, DosMode(mode), &f))) return 0;
  *h = f;
  return 1;
}

std::int16_t bDOS_ReadFile(std::int16_t h, void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (Bound()) return B(KV_WF(kReadFile, bWF_ReadFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), buffer, count, done));
  // A count of 0 never enters the loop, so the old error has to be cleared here.
  G()->lastError = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint32_t total = 0;
  bool end = false;
  while (!end && total < count) {
    std::uint32_t want = std::min(count - total, kPiece);
    win::DWORD got = 0;
    // An error part way leaves the earlier pieces in the buffer and `done` unwritten.
    if (!Rec(dos::Read(h, p + total, want, &got))) return 0;
    total += got;
    end = got < want;
  }
  // A caller that passes `done` accepts a short read; one that passes null demands the full count.
  // With 4500 bytes left and 5000 asked, the pieces give 4096 and 404: the first caller gets 1 and
  // a total of 4500, the second gets 0 while the last error stays 0.
  if (done) {
    *done = total;
    return 1;
  }
  return total == count;
}

std::int16_t bDOS_WriteFile(std::int16_t h, const void* buffer, std::uint32_t count) {
  if (Bound()) return B(KV_WF(kWriteFile, bWF_WriteFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), buffer, count));
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t total = 0;
  // The body runs once even for a count of 0, and DOS treats a write of no bytes as setting the
  // file's end at the current position.
  do {
    std::uint32_t want = std::min(count - total, kPiece);
    win::DWORD put = 0;
    if (!Rec(dos::Write(h, p + total, want, &put))) return 0;
    total += put;
    // DOS reports a full disk as a successful but short write, so it is turned into an error here.
    // Bytes already written stay in the file.
    if (put < want) {
      Rec(dos::ERROR_HANDLE_DISK_FULL);
      return 0;
    }
  } while (total < count);
  return 1;
}

std::int16_t bDOS_SeekFile(std::int16_t h, std::int32_t offset, std::uint16_t origin, std::uint32_t* position) {
  if (Bound())
    return B(KV_WF(kSeekFile, bWF_SeekFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), offset,
                   static_cast<std::uint32_t>(origin), position));
  win::DWORD pos = 0;
  if (!Rec(dos::Seek(h, offset, static_cast<win::BYTE>(origin), &pos))) return 0;
  if (position) *position = pos;
  return 1;
}

std::int16_t bDOS_CloseFile(std::int16_t h) {
  if (Bound()) return B(KV_WF(kCloseFile, bWF_CloseFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h))));
  return Rec(dos::Close(h));
}

std::int16_t bDOS_DeleteFile(const char* name) {
  if (Bound()) return B(KV_WF(kDeleteFile, bWF_DeleteFile, name));
  return Rec(dos::Delete(name));
}

std::int16_t bDOS_DeleteReadOnly(const char* name) {
  // The attributes are cleared first because DOS refuses to delete a read-only file. If the
  // deletion then fails, they stay cleared.
  return bDOS_SetAttrib(name, 0) && bDOS_DeleteFile(name);
}

std::int16_t bDOS_RenameFile(const char* from, const char* to) {
  if (Bound()) return B(KV_WF(kRenameFile, bWF_RenameFile, from, to));
  return Rec(dos::Rename(from, to));
}

std::int16_t bDOS_LockFile(std::int16_t h, std::uint32_t offset, std::uint32_t length) {
  if (Bound()) return B(KV_WF(kLockFile, bWF_LockFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), offset, length));
  return Rec(dos::Lock(h, offset, length));
}

std::int16_t bDOS_UnlockFile(std::int16_t h, std::uint32_t offset, std::uint32_t length) {
  if (Bound()) return B(KV_WF(kUnlockFile, bWF_UnlockFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), offset, length));
  return Rec(dos::Unlock(h, offset, length));
}

std::int16_t bDOS_SetSize(std::int16_t h, std::uint32_t size) {
  if (Bound()) return B(KV_WF(kSetSize, bWF_SetSize, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)), static_cast<std::int32_t>(size)));
  win::DWORD pos = 0, put = 0;
  // The seek places the file pointer at the wanted size and the empty write makes that the end,
  // cutting or extending the file. The pointer is left there, so a caller must seek again before
  // reading elsewhere.
  if (!Rec(dos::Seek(h, static_cast<win::LONG>(size), dos::SEEK_FROM_START, &pos))) return 0;
  return Rec(dos::Write(h, nullptr, 0, &put));
}

std::int16_t bDOS_FlushFile(std::int16_t h) {
  if (Bound()) return B(KV_WF(kFlushFile, bWF_FlushFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h))));
  // Closing a duplicate makes DOS write out the file's buffers and directory entry, while the
  // original handle stays open.
  win::HFILE copy = -1;
  if (!Rec(dos::Duplicate(h, &copy))) return 0;
  return Rec(dos::Close(copy));
}

std::int16_t bDOS_CommitFile(std::int16_t h) {
  if (Bound()) return B(KV_WF(kCommitFile, bWF_CommitFile, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h))));
  return Rec(dos::Commit(h));
}

// --- search ---

std::int16_t bDOS_FindFirst(const char* mask, DOS_Recherche* r, std::uint16_t attribMask) {
#if KV_WIN32
  return B(bWF_FindFirst(mask, r, attribMask));
#else
  if (Bound()) return B(KV_WF(kFindFirst, bWF_FindFirst, mask, r, static_cast<std::uint32_t>(attribMask)));
  // Must be stored before the search goes on, since Skipped compares every entry with it, also in
  // later bDOS_FindNext calls.
  r->wMasque = attribMask;
  return DosFindFrom(r, dos::FindFirst(mask, attribMask, &r->dta));
#endif
}

std::int16_t bDOS_FindNext(DOS_Recherche* r) {
#if KV_WIN32
  return B(bWF_FindNext(r));
#else
  if (Bound()) return B(KV_WF(kFindNext, bWF_FindNext, r));
  // Continues from the DTA and mask that bDOS_FindFirst left in `r`, so the same structure must be
  // passed back unchanged.
  return DosFindFrom(r, dos::FindNext(&r->dta));
#endif
}

char* pszDOS_NomCourtTrouve(DOS_Recherche* r) { return r->szNomCourt; }

void vDOS_FindClose() {
  // A DOS search holds nothing to release, so without the service there is no work to do.
  if (Bound()) KV_WFV(kFindClose, WF_FindClose);
}

std::int16_t bDOS_IsFileExist(const char* name) {
  if (Bound()) return B(KV_WF(kIsFileExist, bWF_IsFileExist, name));
  win::WORD a = 0;
  // A directory gives 0 here, yet the last error is 0 too, because the attribute query itself
  // succeeded.
  return Rec(dos::GetAttributes(name, &a)) && !(a & dos::ATTR_DIRECTORY);
}

std::int32_t lDOS_FileSize(const char* name) {
  if (Bound()) return static_cast<std::int32_t>(KV_WF(kFileSize, dwWF_FileSize, name));
  return dosutil::RegularSize(name);
}

std::int16_t bDOS_CopyFile(const char* destination, const char* source) {
  // The service takes the source first, the reverse of this function's own order.
  if (Bound()) return B(KV_WF(kCopyFile, bWF_CopyFile, source, destination));
  return Rec(dosutil::CopyWithDate(destination, source));
}

std::int32_t hDOS_GetH32(std::int16_t h) {
  if (Bound()) return static_cast<std::int32_t>(KV_WF(kGetH32, hWF_GetH32, static_cast<std::uint32_t>(static_cast<std::uint16_t>(h))));
  // Without the service there is no 32-bit handle, and the DOS handle is returned in its place.
  return h;
}

void vDOS_ShareCompat(std::int16_t on) {
  if (Bound()) {
    KV_WF(kShareCompat, bWF_ShareCompat, static_cast<std::uint32_t>(on != 0));
    return;
  }
  // Read by DosMode at each later open; files already open keep their sharing.
  G()->compat = on != 0;
}

// --- start and end ---

std::int16_t bDOS_Windows95() {
#if KV_WIN32
  win::DWORD v = win::w32::GetVersion();  // the Win32 modules run on Windows 95 or NT
#else
  win::DWORD v = win::GetVersion();
#endif
  // The major version is in the low byte and the minor in the next. Windows 95 tells 16-bit
  // programs it is 3.95, so 0x5F03 gives 3 and 95 and passes, while 0x0A03 (3.10) does not.
  int major = v & 0xFF, minor = (v >> 8) & 0xFF;
  return minor == 95 || major > 3;
}

std::int16_t bDOS_Service32() { return Bound() ? 1 : 0; }

#if KV_WIN32
std::int16_t bDOS_InitModule(std::uint16_t handles) { return B(bWF_InitModule(handles)); }
void vDOS_FinModule() { WF_FinModule(); }
#else
std::int16_t bDOS_InitModule(std::uint16_t handles) {
  auto& g = G();
  // Returns 1 with DOS alone when the system is too old or when KERNEL, a thunk or the library
  // cannot be had. It returns 0 when the library loads but lacks an entry or refuses to start.
  if (!bDOS_Windows95()) return WithoutService(1);
  g->kernel = win::LoadLibrary("KERNEL");
  if (g->kernel < 32) return WithoutService(1);
  // The two arrays run in parallel: each name fills the pointer at the same index.
  win::FARPROC* thunks[] = {&g->loadLibrary, &g->getProcAddress, &g->freeLibrary, &g->callProc};
  const char* names[] = {"LoadLibraryEx32W", "GetProcAddress32W", "FreeLibrary32W", "CallProc32W"};
  for (int i = 0; i < 4; ++i) {
    *thunks[i] = win::GetProcAddress(g->kernel, names[i]);
    if (!*thunks[i]) {
      ReleaseService();
      return WithoutService(1);
    }
  }
  g->lib32 = reinterpret_cast<LoadLibraryEx32W_t>(g->loadLibrary)(pszINS_NomDll(DLL_FIC), 0, 0);
  if (!g->lib32) {
    ReleaseService();
    return WithoutService(1);
  }
  auto getProc = reinterpret_cast<GetProcAddress32W_t>(g->getProcAddress);
  for (int i = 0; i < kRows; ++i) {
    // All rows must resolve; a library with only some of the entries is released rather than used
    // in part.
    g->entries[i] = getProc(g->lib32, kNames[i]);
    if (!g->entries[i]) {
      ReleaseService();
      return WithoutService(0);
    }
  }
  if (!Thunk(kInitModule, static_cast<std::uint32_t>(handles))) {
    ReleaseService();
    return WithoutService(0);
  }
  // Set only once every entry is resolved and the service has started, since vDOS_FinModule uses
  // it to decide whether there is a service to end.
  g->service = 1;
  return 1;
}

void vDOS_FinModule() {
  auto& g = G();
  if (g->service) {
    // The service's own end routine has to run while its library is still loaded, hence before
    // ReleaseService.
    Thunk(kFinModule);
    if (g->uses == 0) {
      ReleaseService();
      g->service = 0;
    }
    return;
  }
  // Undoes the count of WithoutService; the test keeps an extra end call from taking it below
  // zero.
  if (g->uses) --g->uses;
}
#endif

}  // namespace kv
