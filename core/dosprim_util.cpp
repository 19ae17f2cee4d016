// Pieces shared by the DOS form of the file primitives and the 32-bit file
// service.
#include "core/dosprim_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "win/session.h"
#include "win/task.h"

namespace kv::dosutil {

namespace dos = win::dos;

// The date holds years since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 0x5A21
// gives 45, 1 and 1, so 1 January 2025. The time's low 5 bits count two-second steps, hence the
// doubling.
void Unpack(win::WORD date, win::WORD time, DOS_DateHeure* dh) {
  dh->wAnnee = static_cast<std::uint16_t>(1980 + (date >> 9));
  dh->wMois = (date >> 5) & 0x0F;
  dh->wJour = date & 0x1F;
  dh->wHeure = time >> 11;
  dh->wMinute = (time >> 5) & 0x3F;
  dh->wSeconde = static_cast<std::uint16_t>((time & 0x1F) * 2);
}

void Pack(const DOS_DateHeure& dh, win::WORD* date, win::WORD* time) {
  *date = dos::PackDate(dh.wAnnee, dh.wMois, dh.wJour);
  *time = dos::PackTime(dh.wHeure, dh.wMinute, dh.wSeconde);
}

// Replaces the -1 markers with the file's own values, so that dh can be packed afterwards. dh is
// filled in even when the result is false.
bool MergeKept(DOS_DateHeure* dh, win::WORD fileDate, win::WORD fileTime) {
  bool keepDate = dh->wAnnee == 0xFFFF, keepTime = dh->wHeure == 0xFFFF;
  DOS_DateHeure cur;
  Unpack(fileDate, fileTime, &cur);
  if (keepDate) {
    dh->wAnnee = cur.wAnnee;
    dh->wMois = cur.wMois;
    dh->wJour = cur.wJour;
  }
  if (keepTime) {
    dh->wHeure = cur.wHeure;
    dh->wMinute = cur.wMinute;
    dh->wSeconde = cur.wSeconde;
  }
  return !(keepDate && keepTime);
}

win::WORD StatTime(const char* path, DOS_DateHeure* dh) {
  std::string linux;
  // A path that cannot be translated returns its own code, while any failure of stat below is
  // reported as file not found.
  if (win::WORD e = dos::LinuxPath(path, &linux)) return e;
  struct stat st {};
  if (stat(linux.c_str(), &st) != 0) return dos::ERROR_FILE_NOT_FOUND;
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, hence the additions below. Odd seconds are kept
  // here, unlike in Unpack.
  localtime_r(&st.st_mtime, &tm);
  *dh = {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
         static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_hour),
         static_cast<std::uint16_t>(tm.tm_min),         static_cast<std::uint16_t>(tm.tm_sec)};
  return 0;
}

std::int32_t RegularSize(const char* path) {
  std::string linux;
  if (dos::LinuxPath(path, &linux) != 0) return -1;
  struct stat st {};
  // Folders and devices give -1 just like a missing file; sizes above 0x7FFFFFFF are capped so
  // they stay positive.
  if (stat(linux.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int32_t>(std::min<off_t>(st.st_size, 0x7FFFFFFF));
}

unsigned SessionKind(char letter) {
  const win::session::Drive* d = win::session::DriveOf(letter);
  return d ? d->kind : 0;
}

void Fill(DOS_Recherche* r, const dos::FindLong& e) {
  Unpack(e.date, e.time, &r->dh);
  // 0x37 keeps read-only, hidden, system, folder and archive, and drops the volume label bit 0x08.
  r->wAttrib = e.attrib & 0x37;
  r->dwTaille = e.size;
  // Both names are cleared first because the copies below bring no final zero; cutting at 260 and
  // 14 characters leaves room for it.
  std::memset(r->szNomLong, 0, sizeof r->szNomLong);
  std::memset(r->szNomCourt, 0, sizeof r->szNomCourt);
  std::memcpy(r->szNomLong, e.longName.data(), std::min<std::size_t>(e.longName.size(), 260));
  const std::string& s = e.shortName.empty() ? e.longName : e.shortName;
  std::memcpy(r->szNomCourt, s.data(), std::min<std::size_t>(s.size(), 14));
}

namespace {

// Closes a DOS handle on scope exit, keeping the task's last error.
struct Handle {
  win::HFILE h = -1;
  ~Handle() {
    if (h < 0) return;
    // The close may change the task's last error, so the code of the failure that led here is put
    // back.
    win::WORD saved = win::CurrentTaskDos().lastError;
    dos::Close(h);
    win::CurrentTaskDos().lastError = saved;
  }
};

std::string InFolder(const char* folder, const std::string& name) {
  std::string p = folder ? folder : "";
  // Nothing is added after a colon, so "C:" keeps meaning the current folder of that drive; an
  // empty folder gives the bare name.
  if (!p.empty() && p.back() != '\\' && p.back() != '/' && p.back() != ':') p += '\\';
  return p + name;
}

}  // namespace

win::WORD CopyWithDate(const char* target, const char* source) {
  Handle src, dst;
  // Others may not write to the source during the copy. It is opened and its time read before the
  // target is created, so a missing source leaves an existing target intact.
  if (win::WORD e = dos::Open(source, dos::OPEN_ACCESS_READONLY | dos::OPEN_SHARE_DENYWRITE, &src.h)) return e;
  win::WORD date = 0, time = 0;
  if (win::WORD e = dos::GetFileTime(src.h, &date, &time)) return e;
  if (win::WORD e = dos::Create(target, 0, &dst.h)) return e;
  char piece[4096];
  for (;;) {
    win::DWORD got = 0, put = 0;
    if (win::WORD e = dos::Read(src.h, piece, sizeof piece, &got)) return e;
    if (got == 0) break;
    if (win::WORD e = dos::Write(dst.h, piece, got, &put)) return e;
    // A short write without an error code is taken as a full disk.
    if (put != got) return dos::ERROR_HANDLE_DISK_FULL;
    // A short read marks the end: 5000 bytes come as 4096 and 904. An exact multiple of 4096 ends
    // at the empty read above.
    if (got < sizeof piece) break;
  }
  // Set after the last write, since writing would change the file's time again.
  if (win::WORD e = dos::SetFileTime(dst.h, date, time)) return e;
  win::HFILE d = dst.h;
  // Takes the handle from the guard, so it is closed once and the result of that close reaches the
  // caller.
  dst.h = -1;
  return dos::Close(d);
}

std::int16_t ShareProbe(const char* folder) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u ^ win::GetTickCount();
  Handle f;
  std::string path;
  for (int attempt = 0; attempt < 64 && f.h < 0; ++attempt) {
    std::string name = "SH";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The higher bits are used because the low bits of such a generator repeat quickly. "SH" and
      // six characters fill the 8 of a short name.
      name += digits[(seed >> 16) % 36];
    }
    path = InFolder(folder, name);
    // Exclusive creation: never opens a file someone placed under the name.
    win::WORD e = dos::CreateNew(path.c_str(), 0, &f.h);
    // Only a name already in use leads to another attempt; any other error ends the test at once.
    if (e != 0 && e != dos::ERROR_FILE_EXISTS) return 4;
  }
  if (f.h < 0) return 3;
  bool locks = dos::Lock(f.h, 0, 0xFFFFFFFF) == 0;
  if (locks) dos::Unlock(f.h, 0, 0xFFFFFFFF);
  dos::Close(f.h);
  // Stops the guard from closing the handle a second time. The file is closed before it is
  // deleted, and the lock result was already taken.
  f.h = -1;
  dos::Delete(path.c_str());
  return locks ? 1 : 2;
}

}  // namespace kv::dosutil
