// The 32-bit file service over the platform's DOS services.
//
// Handle table (one per library carrying the service), slots of 8 bytes:
//   0  u16  next slot
//   2  u16  previous slot
//   4  u32  DOS handle of the file, all bits set when free
// Slot 0 heads the free list and keeps n in its handle field; slot 1 heads
// the used list; slots 2 to n + 1 hold files (the file numbers).
#include "win32/wf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim_util.h"
#include "core/fsel.h"
#include "win/codepage.h"
#include "win/session.h"
#include "win/task.h"

namespace {

namespace dos = win::dos;
using kv::DOS_DateHeure;
using kv::DOS_Recherche;

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kPiece = 4096;
constexpr std::size_t kMaxPath = 260;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorPathTooLong = 206;
constexpr std::uint32_t kErrorNegativeSeek = 131;

#pragma pack(push, 1)
struct Slot {
  std::uint16_t next;    // next slot of its list
  std::uint16_t prev;    // previous slot of its list
  std::uint32_t handle;  // DOS handle, kFree when free (slot 0: n)
};
#pragma pack(pop)
static_assert(sizeof(Slot) == 8);

// Process-wide state of the service.
struct Service {
  std::vector<Slot> table;  // empty before the first start
  std::uint32_t lastError = 0;
  std::uint32_t compat = 0;
  int search = 0;           // the one open directory search, 0 none
  std::uint32_t uses = 0;
};
Service& S() {
  static Service s;
  return s;
}

std::int32_t Kept(win::WORD err) {
  S().lastError = err;
  return err == 0;
}
std::int32_t Fail(std::uint32_t err) {
  S().lastError = err;
  return 0;
}

// The DOS handle of a file number in use, -1 when none.
win::HFILE HandleOf(std::uint32_t num) {
  auto& t = S().table;
  if (num < 2 || num >= t.size() || t[num].handle == kFree) return -1;
  return static_cast<win::HFILE>(t[num].handle);
}

void Unlink(std::uint16_t i) {
  auto& t = S().table;
  t[t[i].prev].next = t[i].next;
  t[t[i].next].prev = t[i].prev;
}
void LinkAfter(std::uint16_t head, std::uint16_t i) {
  auto& t = S().table;
  t[i].prev = head;
  t[i].next = t[head].next;
  t[t[head].next].prev = i;
  t[head].next = i;
}

// Takes a slot for an open handle; 0 when the table is full.
std::uint16_t Take(win::HFILE h) {
  auto& t = S().table;
  if (t.empty()) return 0;
  std::uint16_t i = t[0].next;
  if (i == 0) return 0;
  Unlink(i);
  LinkAfter(1, i);
  t[i].handle = static_cast<std::uint16_t>(h);
  return i;
}

void BuildTable(std::uint32_t n) {
  auto& t = S().table;
  t.assign(n + 2, Slot{0, 0, kFree});
  t[0] = {static_cast<std::uint16_t>(n ? 2 : 0), static_cast<std::uint16_t>(n ? n + 1 : 0), n};
  t[1] = {1, 1, kFree};
  for (std::uint32_t i = 2; i < n + 2; ++i) {
    t[i].prev = static_cast<std::uint16_t>(i == 2 ? 0 : i - 1);
    t[i].next = static_cast<std::uint16_t>(i == n + 1 ? 0 : i + 1);
  }
}

char UpperLetter(std::uint32_t letter) {
  char c = static_cast<char>(letter);
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// DOS open mode of the service's mode word.
win::WORD DosMode(std::uint32_t mode) {
  bool read = mode & 1, write = mode & 2;
  win::WORD access = read && write ? dos::OPEN_ACCESS_READWRITE
                     : write       ? dos::OPEN_ACCESS_WRITEONLY
                                   : dos::OPEN_ACCESS_READONLY;
  std::uint32_t share = (mode & 0x20) || S().compat ? 12 : mode & 12;
  win::WORD s = share == 12 ? dos::OPEN_SHARE_DENYNONE
                : share == 4 ? dos::OPEN_SHARE_DENYWRITE
                : share == 8 ? dos::OPEN_SHARE_DENYREAD
                             : dos::OPEN_SHARE_DENYREADWRITE;
  return access | s;
}

// Opens an existing file, or creates (truncates) one, with the mode's
// access and sharing. The cut goes through a handle that may write, so that
// a file created for reading only is cut too.
win::WORD OpenDos(const char* path, std::uint32_t mode, bool existing, win::HFILE* h) {
  if (existing) return dos::Open(path, DosMode(mode), h);
  win::HFILE w = -1;
  win::WORD e = dos::Open(path, DosMode(mode | 3), &w);
  if (e == dos::ERROR_FILE_NOT_FOUND) {
    win::HFILE made = -1;
    if ((e = dos::Create(path, 0, &made)) != 0) return e;
    dos::Close(made);
    return dos::Open(path, DosMode(mode), h);
  }
  if (e) return e;
  win::DWORD pos = 0, done = 0;
  if ((e = dos::Seek(w, 0, dos::SEEK_FROM_START, &pos)) == 0) e = dos::Write(w, nullptr, 0, &done);
  if (e == 0 && (mode & 3) == 3) {
    *h = w;  // already opened as asked
    return 0;
  }
  dos::Close(w);
  return e ? e : dos::Open(path, DosMode(mode), h);
}

std::int32_t OpenNumbered(const char* path, std::uint32_t mode, bool existing, std::uint16_t* num) {
  *num = 0xFFFF;
  if (S().table.empty()) return Fail(dos::ERROR_INVALID_HANDLE);
  win::HFILE h = -1;
  if (win::WORD e = OpenDos(path, mode, existing, &h)) return Fail(e);
  std::uint16_t slot = Take(h);
  if (!slot) {
    dos::Close(h);  // no number for it: never leave it open
    return 0;
  }
  *num = slot;
  return Kept(0);
}

// The position a seek from `origin` counts from, the file's position left
// as it was; a DOS error code.
win::WORD Base(win::HFILE h, std::uint32_t origin, win::DWORD* base) {
  *base = 0;
  if (origin == 0) return 0;
  win::DWORD cur = 0;
  if (win::WORD e = dos::Seek(h, 0, dos::SEEK_FROM_CURRENT, &cur)) return e;
  if (origin == 1) {
    *base = cur;
    return 0;
  }
  if (win::WORD e = dos::Seek(h, 0, dos::SEEK_FROM_END, base)) return e;
  return dos::Seek(h, static_cast<win::LONG>(cur), dos::SEEK_FROM_START, &cur);
}

// Entries are kept while their name does not begin with '.' and their
// folder bit agrees with the mask's.
std::int32_t NextKept(DOS_Recherche* r) {
  dos::FindLong e;
  for (;;) {
    win::WORD err = dos::FindLongNext(S().search, &e);
    if (err) return Fail(err);
    if (e.longName[0] != '.' && ((e.attrib & 0x10) != 0) == ((r->wMasque & 0x10) != 0)) break;
  }
  kv::dosutil::Fill(r, e);
  return Kept(0);
}

}  // namespace

std::int32_t lWF_GetLastError() { return static_cast<std::int32_t>(S().lastError); }

std::int32_t bWF_GetAttrib(const char* path, std::uint8_t* attrib) {
  win::WORD a = 0;
  if (!Kept(dos::GetAttributes(path, &a))) return 0;
  attrib[0] = static_cast<std::uint8_t>(a & 0x37);
  attrib[1] = 0;
  return 1;
}

std::int32_t bWF_SetAttrib(const char* path, std::uint32_t attrib) {
  return Kept(dos::SetAttributes(path, static_cast<win::WORD>(attrib & 0x27)));
}

std::int32_t bWF_GetTime(std::uint32_t num, DOS_DateHeure* dh) {
  win::WORD date = 0, time = 0;
  if (!Kept(dos::GetFileTime(HandleOf(num), &date, &time))) return 0;
  kv::dosutil::Unpack(date, time, dh);
  return 1;
}

std::int32_t bWF_SetTime(std::uint32_t num, DOS_DateHeure* dh) {
  win::HFILE h = HandleOf(num);
  win::WORD date = 0, time = 0;
  if (!Kept(dos::GetFileTime(h, &date, &time))) return 0;
  if (!kv::dosutil::MergeKept(dh, date, time)) return 1;
  kv::dosutil::Pack(*dh, &date, &time);
  return Kept(dos::SetFileTime(h, date, time));
}

std::int32_t bWF_CreateFile(const char* path, std::uint32_t mode, std::uint16_t* num) {
  return OpenNumbered(path, mode, (mode & WF_MODE_EXISTANT) != 0, num);
}

std::int32_t bWF_OpenFile(const char* path, std::uint32_t mode, std::uint16_t* num) {
  return OpenNumbered(path, mode, true, num);
}

std::int32_t bWF_ReadFile(std::uint32_t num, void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (done) *done = 0;
  win::DWORD got = 0;
  if (!Kept(dos::Read(HandleOf(num), buffer, count, &got))) return 0;
  if (done) {
    *done = got;
    return 1;
  }
  return got == count;
}

std::int32_t bWF_WriteFile(std::uint32_t num, const void* buffer, std::uint32_t count) {
  win::HFILE h = HandleOf(num);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  // A write of nothing writes nothing (a DOS write of 0 bytes would cut the
  // file at the current position).
  if (count == 0) return h < 0 ? Fail(dos::ERROR_INVALID_HANDLE) : Kept(0);
  for (std::uint32_t total = 0; total < count;) {
    std::uint32_t want = std::min(count - total, kPiece);
    win::DWORD put = 0;
    if (!Kept(dos::Write(h, p + total, want, &put))) return 0;
    if (put != want) return Fail(dos::ERROR_HANDLE_DISK_FULL);
    total += put;
  }
  return 1;
}

std::int32_t bWF_SeekFile(std::uint32_t num, std::int32_t offset, std::uint32_t origin, std::uint32_t* position) {
  if (origin > 2) return Fail(kErrorInvalidParameter);
  win::HFILE h = HandleOf(num);
  if (offset < 0) {
    win::DWORD base = 0;
    if (win::WORD e = Base(h, origin, &base)) return Fail(e);
    if (base < static_cast<std::uint32_t>(-static_cast<std::int64_t>(offset))) return Fail(kErrorNegativeSeek);
  }
  win::DWORD pos = 0;
  if (!Kept(dos::Seek(h, offset, static_cast<win::BYTE>(origin), &pos))) return 0;
  if (position) *position = pos;
  return 1;
}

std::int32_t bWF_CloseFile(std::uint32_t num) {
  win::HFILE h = HandleOf(num);
  if (h < 0) return 0;
  auto& t = S().table;
  auto slot = static_cast<std::uint16_t>(num);
  Unlink(slot);
  LinkAfter(0, slot);
  t[slot].handle = kFree;
  return Kept(dos::Close(h));
}

std::int32_t bWF_DeleteFile(const char* path) { return Kept(dos::Delete(path)); }

std::int32_t bWF_IsFileExist(const char* path) {
  win::WORD a = 0;
  return dos::GetAttributes(path, &a) == 0 && !(a & dos::ATTR_DIRECTORY);
}

std::uint32_t dwWF_FileSize(const char* path) { return static_cast<std::uint32_t>(kv::dosutil::RegularSize(path)); }

std::int32_t bWF_LockFile(std::uint32_t num, std::uint32_t offset, std::uint32_t length) {
  return Kept(dos::Lock(HandleOf(num), offset, length));
}

std::int32_t bWF_UnlockFile(std::uint32_t num, std::uint32_t offset, std::uint32_t length) {
  return Kept(dos::Unlock(HandleOf(num), offset, length));
}

std::int32_t bWF_SetSize(std::uint32_t num, std::int32_t size) {
  if (size < 0) return Fail(kErrorNegativeSeek);
  win::HFILE h = HandleOf(num);
  win::DWORD pos = 0, done = 0;
  if (!Kept(dos::Seek(h, size, dos::SEEK_FROM_START, &pos))) return 0;
  return Kept(dos::Write(h, nullptr, 0, &done));
}

std::int32_t bWF_FlushFile(std::uint32_t num) { return Kept(dos::Commit(HandleOf(num))); }
std::int32_t bWF_CommitFile(std::uint32_t num) { return bWF_FlushFile(num); }

std::int32_t bWF_IsDirectory(const DOS_Recherche* r) { return r->wAttrib & 0x10; }

// A path without a drive and root is counted with the current folder of the
// current drive before it: over 260 characters in all it is refused, never
// cut to another folder.
std::int32_t bWF_CreateDir(const char* path) {
  std::size_t longueur = std::strlen(path);
  if (!std::strstr(path, ":\\")) {
    char dir[kMaxPath + 1];
    if (!bWF_GetCurDir(0, dir, sizeof dir)) return 0;
    longueur += std::strlen(dir) + 1;
  }
  if (longueur > kMaxPath) return Fail(kErrorPathTooLong);
  return Kept(dos::MakeDir(path));
}

std::int32_t bWF_RemoveDir(const char* path) { return Kept(dos::RemoveDir(path)); }
std::int32_t bWF_SetCurDir(const char* path) { return Kept(dos::ChangeDir(path)); }

std::int32_t bWF_GetCurDir(std::uint32_t letter, char* buffer, std::uint32_t size) {
  char l = letter ? UpperLetter(letter) : static_cast<char>('A' + dos::GetCurrentDrive());
  char dir[64] = {};
  if (!Kept(dos::GetCurrentDir(static_cast<win::BYTE>(l - 'A' + 1), dir))) return 0;
  std::string full = std::string(1, l) + ":\\" + dir;
  if (full.size() + 1 > size) return Fail(kErrorInvalidParameter);
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return 1;
}

std::int32_t bWF_FindFirst(const char* pattern, DOS_Recherche* r, std::uint32_t mask) {
  WF_FindClose();
  r->wMasque = static_cast<std::uint16_t>(mask);
  dos::FindLong e;
  // Every kind of entry is asked for: only the folder bit of the mask counts.
  win::WORD err = dos::FindLongFirst(pattern, 0x16 | static_cast<win::WORD>(mask), &S().search, &e);
  if (err) {
    S().search = 0;
    return Fail(err);
  }
  if (e.longName[0] != '.' && ((e.attrib & 0x10) != 0) == ((mask & 0x10) != 0)) {
    kv::dosutil::Fill(r, e);
    return Kept(0);
  }
  return NextKept(r);
}

std::int32_t bWF_FindNext(DOS_Recherche* r) {
  if (!S().search) return 0;
  return NextKept(r);
}

void WF_FindClose() {
  if (S().search) dos::FindLongClose(S().search);
  S().search = 0;
}

std::int32_t bWF_ShareCompat(std::uint32_t on) {
  std::uint32_t old = S().compat;
  S().compat = on;
  return static_cast<std::int32_t>(old);
}

std::int32_t cWF_GetDrive() { return 'A' + dos::GetCurrentDrive(); }

std::int32_t bWF_IsShare(const char* folder) { return nWF_IsShare(folder) == 1; }

std::int32_t hWF_GetH32(std::uint32_t num) { return HandleOf(num); }

std::int32_t bWF_InitModule(std::uint32_t files) {
  if (S().uses++ > 0) return 1;
  if (files > 0xFFFD) {
    --S().uses;
    return 0;
  }
  BuildTable(files);
  S().search = 0;
  return 1;
}

void WF_FinModule() {
  if (S().uses == 0) return;
  if (--S().uses > 0) return;
  WF_FindClose();
  S().table.clear();
}

std::int32_t bWF_RenameFile(const char* from, const char* to) { return Kept(dos::Rename(from, to)); }

std::int32_t wWF_DriveType(std::uint32_t letter, std::uint8_t* flags) {
  char l = UpperLetter(letter);
  unsigned kind = kv::dosutil::SessionKind(l);
  flags[0] = kind ? 4 : 0;  // case kept, names compared without case
  flags[1] = 0;
  return kind ? static_cast<std::int32_t>(kind) : 1;
}

std::int32_t bWF_IsDriveReady(std::uint32_t letter) {
  win::BYTE saved = dos::GetCurrentDrive();
  if (dos::SetCurrentDrive(static_cast<win::BYTE>(UpperLetter(letter) - 'A')) != 0) return 0;
  dos::SetCurrentDrive(saved);
  return 1;
}

std::int32_t bWF_CopyFile(const char* source, const char* target) {
  return Kept(kv::dosutil::CopyWithDate(target, source));
}

std::int32_t bWF_FFGetTime(const char* path, DOS_DateHeure* dh) { return kv::dosutil::StatTime(path, dh) == 0; }

std::int32_t bWF_SetDrive(std::uint32_t letter) {
  return Kept(dos::SetCurrentDrive(static_cast<win::BYTE>(UpperLetter(letter) - 'A')));
}

std::int32_t bWF_SelectFile(const char*, char* folder, const char* filter, char* file, const char* title, char* ext,
                            std::uint32_t flags, char* out) {
  // The service's own dialog takes no hook.
  return kv::fsel::SelectFile(folder, filter, file, title, ext, static_cast<std::uint16_t>(flags & ~8u), out);
}

std::int32_t lWF_DiskFree(std::uint32_t letter) {
  char l = UpperLetter(letter);
  if (l < 'A' || l > 'Z') return -1;
  std::uint64_t freeBytes = 0, total = 0;
  if (dos::DiskFreeBytes(static_cast<win::BYTE>(l - 'A' + 1), &freeBytes, &total) != 0) return -1;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(freeBytes, 0x7FFFFFFF));
}

std::int32_t nWF_IsShare(const char* folder) { return kv::dosutil::ShareProbe(folder); }

std::uint32_t dwWF_FicSize(std::uint32_t num) {
  win::HFILE h = HandleOf(num);
  win::DWORD pos = 0, end = 0;
  if (dos::Seek(h, 0, dos::SEEK_FROM_CURRENT, &pos) != 0) return kFree;
  if (dos::Seek(h, 0, dos::SEEK_FROM_END, &end) != 0) return kFree;
  dos::Seek(h, static_cast<win::LONG>(pos), dos::SEEK_FROM_START, &pos);
  return end;
}

namespace kv::wf {
namespace {

// The entry a path names: a file first (mask 0x27), then a folder (0x30),
// in a search of its own so that the service's one search stays open.
bool Entree(const char* path, dos::FindLong* e) {
  for (win::WORD mask : {win::WORD{0x27}, win::WORD{0x30}}) {
    int search = 0;
    if (dos::FindLongFirst(path, mask, &search, e) != 0) continue;
    bool found = false;
    do {
      found = ((e->attrib & 0x10) != 0) == ((mask & 0x10) != 0);
    } while (!found && dos::FindLongNext(search, e) == 0);
    dos::FindLongClose(search);
    if (found) return true;
  }
  return false;
}

std::uint32_t Nom(const char* path, char* buffer, std::uint32_t size, bool court) {
  dos::FindLong e;
  if (!Entree(path, &e)) {
    if (size) buffer[0] = 0;
    return 0;
  }
  const std::string& nom = court && !e.shortName.empty() ? e.shortName : e.longName;
  if (nom.size() < size) std::memcpy(buffer, nom.c_str(), nom.size() + 1);
  return static_cast<std::uint32_t>(nom.size());
}

}  // namespace

std::uint32_t nWF_NomLong(const char* path, char* buffer, std::uint32_t size) {
  return Nom(path, buffer, size, false);
}

std::uint32_t nWF_NomCourt(const char* path, char* buffer, std::uint32_t size) {
  return Nom(path, buffer, size, true);
}

bool bWF_DisqueSeul(const char* text) {
  char c = text ? UpperLetter(static_cast<unsigned char>(text[0])) : 0;
  return c >= 'A' && c <= 'Z' && text[1] == ':' && text[2] == 0;
}

}  // namespace kv::wf
