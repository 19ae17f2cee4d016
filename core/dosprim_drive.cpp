// Folders, drives, the file selector and the name helpers of the file
// primitives.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/dosprim.h"
#include "core/dosprim_bind.h"
#include "core/dosprim_util.h"
#include "core/fsel.h"
#include "win/codepage.h"
#include "win/session.h"
#include "win/task.h"

namespace kv {

namespace dos = win::dos;
using namespace dosbind;

namespace {

// Stores the DOS code even when it is 0, so a successful call clears the last error. Failures
// noticed without a DOS call, such as a buffer that is too short, return without passing here and
// leave the stored code as it was.
std::int16_t Rec(win::WORD err) {
  G()->lastError = err;
  return err == 0;
}

// Keeps only the low 16 bits of the service's 32-bit result.
std::int16_t B(std::uint32_t r) { return static_cast<std::int16_t>(r); }

char Upper(char c) { return static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(c))); }
std::uint32_t Letter32(char c) { return static_cast<std::uint8_t>(c); }

// DOS drive number of a letter: 0 current, 1 = A:.
win::BYTE DriveNumber(char letter) {
  // 'c' gives 'C' - 'A' + 1 = 3, while 0 stays 0 and means the current drive. The range is not
  // tested here; lDOS_DiskFree tests A..Z before it calls.
  return letter ? static_cast<win::BYTE>(Upper(letter) - 'A' + 1) : 0;
}

bool FolderReadable(char letter) {
  const win::session::Drive* d = win::session::DriveOf(letter);
  // Read permission lets the folder be listed and execute permission lets it be entered, so both
  // are required. An unmapped letter has no drive record and gives false.
  return d && access(d->folder.c_str(), R_OK | X_OK) == 0;
}

// Long or short name of the entry a path names, files first, then folders.
std::int16_t EntryName(const char* name, char* buffer, std::uint16_t length, bool longName) {
  DOS_Recherche r{};
  // 0x27 lacks the folder bit 0x10, so the first search gives only non-folders; 0x30 has it and
  // gives only folders. The second search runs only when the first finds nothing.
  bool found = bDOS_FindFirst(name, &r, 0x27) || bDOS_FindFirst(name, &r, 0x30);
  // Closed before the result is tested, so the not-found path ends the search too.
  vDOS_FindClose();
  if (!found) return 0;
  const char* n = longName ? r.szNomLong : r.szNomCourt;
  std::size_t len = std::strlen(n);
  // The final zero counts: an 8-character name needs a length of 9. A buffer that is too small
  // gives 0, like a missing entry, and stays untouched.
  if (len + 1 > length) return 0;
  std::memcpy(buffer, n, len + 1);
  return static_cast<std::int16_t>(len);
}

}  // namespace

// --- folders and drives ---

std::int16_t bDOS_GetCurDir(char letter, char* buffer, std::uint16_t length) {
  if (Bound()) return B(KV_WF(kGetCurDir, bWF_GetCurDir, Letter32(letter), buffer, static_cast<std::uint32_t>(length)));
  char dir[64] = {};
  if (!Rec(dos::GetCurrentDir(DriveNumber(letter), dir))) return 0;
  char drive = letter ? Upper(letter) : static_cast<char>('A' + dos::GetCurrentDrive());
  // dir comes without drive or leading backslash: letter 'c' with "DATA" gives "C:\DATA", which
  // needs a length of 8, and an empty dir gives the root "C:\".
  std::string full = std::string(1, drive) + ":\\" + dir;
  if (full.size() + 1 > length) return 0;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return 1;
}

std::int16_t bDOS_SetCurDir(const char* path) {
  if (Bound()) return B(KV_WF(kSetCurDir, bWF_SetCurDir, path));
  return Rec(dos::ChangeDir(path));
}

std::int16_t bDOS_CreateDir(const char* path) {
  if (Bound()) return B(KV_WF(kCreateDir, bWF_CreateDir, path));
  return Rec(dos::MakeDir(path));
}

std::int16_t bDOS_RemoveDir(const char* path) {
  if (Bound()) return B(KV_WF(kRemoveDir, bWF_RemoveDir, path));
  return Rec(dos::RemoveDir(path));
}

char cDOS_GetDrive() {
  if (Bound()) return static_cast<char>(KV_WF0(kGetDrive, cWF_GetDrive));
  return static_cast<char>('A' + dos::GetCurrentDrive());
}

std::int16_t bDOS_SetDrive(char letter) {
  if (Bound()) return B(KV_WF(kSetDrive, bWF_SetDrive, Letter32(letter)));
  // A drive that is not ready is refused before DOS is asked, so no error code is recorded. The
  // number passed next counts from 0 (C: is 2), unlike DriveNumber, where C: is 3.
  if (!bDOS_IsDriveReady(letter)) return 0;
  return Rec(dos::SetCurrentDrive(static_cast<win::BYTE>(Upper(letter) - 'A')));
}

std::int32_t lDOS_DiskFree(char letter) {
  if (Bound()) return static_cast<std::int32_t>(KV_WF(kDiskFree, lWF_DiskFree, Letter32(letter)));
  char l = Upper(letter);
  // Letter 0 fails this test, so the current drive must be named by its letter.
  if (l < 'A' || l > 'Z') return -1;
  win::WORD spc = 0, freeClusters = 0, bps = 0, total = 0;
  if (!Rec(dos::DiskFree(DriveNumber(l), &spc, &freeClusters, &bps, &total))) return -1;
  // Needs 64 bits: 65535 clusters of 128 sectors of 512 bytes make 4294901760. The result is
  // capped at 0x7FFFFFFF so that a large drive cannot turn negative and look like the -1 of a
  // failure.
  std::uint64_t bytes = std::uint64_t{freeClusters} * spc * bps;
  return static_cast<std::int32_t>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
}

std::int16_t nDOS_DriveType(char letter, std::uint16_t* flags) {
  // Cleared before the two paths part, so both leave 0 here; a null pointer is accepted.
  if (flags) *flags = 0;
  if (Bound()) {
    std::uint8_t pair[2] = {0, 0};
    return B(KV_WF(kDriveType, wWF_DriveType, Letter32(letter), pair));
  }
  char l = Upper(letter);
  switch (dosutil::SessionKind(l)) {
    case 0: return 1;
    // A removable drive other than A: or B: is reported as unknown, which bDOS_IsDriveReady then
    // treats as not ready.
    case win::DRIVE_REMOVABLE: return l == 'A' || l == 'B' ? 2 : 0;
    case win::DRIVE_FIXED: return 3;
    case win::DRIVE_REMOTE: return 4;
    case win::DRIVE_CDROM: return 5;  // reported as remote; the CD-ROM check answers
    default: return 0;
  }
}

std::int16_t bDOS_IsDriveReady(char letter) {
  if (Bound()) return B(KV_WF(kIsDriveReady, bWF_IsDriveReady, Letter32(letter)));
  switch (nDOS_DriveType(letter, nullptr)) {
    case 2:
    // Removable media and CD-ROMs may be absent, so their folder is probed; fixed and remote
    // drives count as ready once they are mapped.
    case 5: return FolderReadable(Upper(letter));  // the disk verify / CD-ROM status
    case 3:
    case 4: return 1;
    default: return 0;
  }
}

std::int16_t bDOS_SelectFile(const char* module, char* folder, const char* filter, char* file, const char* title,
                             char* ext, std::uint16_t flags, char* out) {
  // module goes to the service only; the built-in selector does not take it.
  if (Bound())
    return B(KV_WF(kSelectFile, bWF_SelectFile, module, folder, filter, file, title, ext,
                   static_cast<std::uint32_t>(flags), out));
  return fsel::SelectFile(folder, filter, file, title, ext, flags, out);
}

// --- names and tests ---

std::int16_t nDOS_NomLong(const char* name, char* buffer, std::uint16_t length) {
  return EntryName(name, buffer, length, true);
}

std::int16_t nDOS_NomCourt(const char* name, char* buffer, std::uint16_t length) {
  return EntryName(name, buffer, length, false);
}

std::int16_t bDOS_EstLecteurSeul(const char* name) {
  // The tests stop at the first mismatch, so "" and "C" are rejected without reading past their
  // final zero.
  return name && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == 0;
}

std::int16_t nDOS_TestePartage(const char* folder) { return dosutil::ShareProbe(folder); }

// Results 2, 3 and 4 all become FALSE, so FALSE can also mean that no temporary file could be
// made, not just that locking failed.
std::int16_t bDOS_IsShare(const char* folder) { return nDOS_TestePartage(folder) == 1; }

// --- the runtime's drive and folder helpers ---

std::int16_t bFIC_LecteurCDROM(char letter) {
  // Asks the session's drive table directly, even while the service is bound.
  return dosutil::SessionKind(Upper(letter)) == win::DRIVE_CDROM;
}

std::int16_t bFIC_LecteurPret(char letter) { return bDOS_IsDriveReady(letter); }

std::int16_t bFIC_LecteurAccessible(char letter) {
  char l = Upper(letter);
  char buf[261];
  switch (dosutil::SessionKind(l)) {
    case win::DRIVE_REMOVABLE: return bDOS_GetCurDir(l, buf, sizeof buf);
    case win::DRIVE_FIXED:
    case win::DRIVE_REMOTE: {
      DOS_Recherche r{};
      std::string root = std::string(1, l) + ":\\*.*";
      bool found = bDOS_FindFirst(root.c_str(), &r, 0x10);
      vDOS_FindClose();
      // A root without subfolders finds nothing under mask 0x10, so the current folder is asked
      // before the drive is given up.
      return found || bDOS_GetCurDir(l, buf, sizeof buf);
    }
    default: return 0;  // CD-ROM drives and unknown kinds
  }
}

std::int16_t bFIC_ChangeRepertoire(const char* path) {
  std::string p = path ? path : "";
  if (p.size() > 260) return 0;
  for (char& c : p) c = Upper(c);
  // "C:" alone would mean the current folder of that drive; the added backslash makes it the root.
  if (p.size() == 2 && p[1] == ':') p += '\\';
  // "C:\DATA\" loses its last separator, while "C:\", only three characters long, keeps the one
  // that makes it a root.
  if (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  bool hasDrive = p.size() >= 2 && p[1] == ':';
  char drive = hasDrive ? p[0] : cDOS_GetDrive();
  // A: and B: skip this test, but with a drive in the path bDOS_SetDrive still checks that they
  // are ready.
  if (drive != 'A' && drive != 'B' && !bFIC_LecteurAccessible(drive)) return 0;
  // The drive is switched before the folder, so it stays switched if bDOS_SetCurDir then fails.
  if (hasDrive && !bDOS_SetDrive(drive)) return 0;
  return bDOS_SetCurDir(p.c_str());
}

const char* pszFIC_Extension(const char* path) {
  if (!path) return nullptr;
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  // Searching from the last component keeps dots in folder names out: "C:\A.B\FILE" gives null,
  // "FILE.TAR.GZ" gives ".GZ".
  return std::strrchr(last, '.');
}

std::int16_t bFIC_SystemeNomsLongs() {
  auto& g = G();
  // Asked once per client; 0 means not asked yet, so a "no" is stored as 1 to be remembered as
  // well.
  if (!g->longNames) g->longNames = bDOS_Windows95() ? 2 : 1;
  return g->longNames == 2;
}

}  // namespace kv
