// Folders and drives: make, remove and change folders, the current drive
// and folder of the task, free space.
//
// The task keeps each drive's current folder in its long form as found on
// disk ("\DATA\Long Folder"); GetCurrentDir answers the 8.3 form, as DOS
// does, and ChangeDir refuses a folder whose 8.3 form does not fit its
// 64 bytes.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_internal.h"
#include "win/session.h"
#include "win/task.h"

namespace win::dos {
using namespace detail;

namespace {

constexpr std::size_t kCurDirSize = 64;

std::string& CurDirOf(char letter) { return CurrentTaskDos().dirs[static_cast<std::size_t>(letter - 'A')]; }

WORD Statvfs(BYTE drive, struct statvfs* vfs) {
  char letter = DriveLetter(drive);
  if (!letter) return ERROR_INVALID_DRIVE;
  if (statvfs(session::DriveOf(letter)->folder.c_str(), vfs) != 0) return ERROR_NOT_READY;
  return 0;
}

}  // namespace

WORD MakeDir(LPCSTR path) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (r.exists) return Done(ERROR_ACCESS_DENIED);
  if (!IsValidNewName(r.given)) return Done(ERROR_PATH_NOT_FOUND);
  if (mkdir(r.linux.c_str(), 0777) != 0) return Done(errno == EEXIST ? ERROR_ACCESS_DENIED : FromErrno(errno));
  return Done(0);
}

WORD RemoveDir(LPCSTR path) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists || !S_ISDIR(r.st.st_mode)) return Done(ERROR_PATH_NOT_FOUND);
  if (r.isRoot) return Done(ERROR_ACCESS_DENIED);
  Resolved cur;
  std::string here{r.letter, ':', '.'};
  if (Resolve(here.c_str(), &cur) == 0 && cur.exists && cur.st.st_dev == r.st.st_dev && cur.st.st_ino == r.st.st_ino)
    return Done(ERROR_CURRENT_DIRECTORY);
  if (rmdir(r.linux.c_str()) != 0)
    return Done(errno == ENOTEMPTY || errno == EEXIST ? ERROR_ACCESS_DENIED : FromErrno(errno));
  ForgetAttributes(r.st);
  return Done(0);
}

WORD ChangeDir(LPCSTR path) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists || !S_ISDIR(r.st.st_mode)) return Done(ERROR_PATH_NOT_FOUND);
  // "X:\" and the folders: what remains must fit the 64 bytes of 47h.
  if (ShortDosPath(r.letter, r.driveRoot, r.linux).size() - 3 >= kCurDirSize) return Done(ERROR_PATH_NOT_FOUND);
  CurDirOf(r.letter) = r.isRoot ? std::string("\\") : r.dosDir + "\\" + r.dosName;
  return Done(0);
}

WORD GetCurrentDir(BYTE drive, char out[64]) {
  out[0] = 0;
  char letter = DriveLetter(drive);
  if (!letter) return Done(ERROR_INVALID_DRIVE);
  Resolved r;
  std::string here{letter, ':', '.'};
  std::string dir;
  if (Resolve(here.c_str(), &r) == 0 && r.exists) {
    dir = ShortDosPath(letter, r.driveRoot, r.linux).substr(3);
  } else {
    // The folder went away under the task: answer what it holds.
    dir = UpperAnsi(CurDirOf(letter));
    dir.erase(0, dir.find_first_not_of('\\'));
  }
  std::size_t n = std::min(dir.size(), kCurDirSize - 1);
  std::memcpy(out, dir.data(), n);
  out[n] = 0;
  return Done(0);
}

BYTE GetCurrentDrive() { return CurrentTaskDos().drive; }

WORD SetCurrentDrive(BYTE drive) {
  if (drive >= 26 || !DriveLetter(static_cast<BYTE>(drive + 1))) return Done(ERROR_INVALID_DRIVE);
  CurrentTaskDos().drive = drive;
  return Done(0);
}

WORD DiskFree(BYTE drive, WORD* sectorsPerCluster, WORD* freeClusters, WORD* bytesPerSector,
              WORD* totalClusters) {
  struct statvfs vfs {};
  if (WORD err = Statvfs(drive, &vfs)) return Done(err);
  constexpr std::uint64_t kSector = 512;
  std::uint64_t freeSectors = std::uint64_t{vfs.f_bavail} * vfs.f_frsize / kSector;
  std::uint64_t totalSectors = std::uint64_t{vfs.f_blocks} * vfs.f_frsize / kSector;
  std::uint64_t perCluster = 1;
  while (totalSectors / perCluster > 0xFFFF && perCluster < 0x8000) perCluster *= 2;
  *sectorsPerCluster = static_cast<WORD>(perCluster);
  *bytesPerSector = static_cast<WORD>(kSector);
  *freeClusters = static_cast<WORD>(std::min<std::uint64_t>(freeSectors / perCluster, 0xFFFF));
  *totalClusters = static_cast<WORD>(std::min<std::uint64_t>(totalSectors / perCluster, 0xFFFF));
  return Done(0);
}

WORD DiskFreeBytes(BYTE drive, std::uint64_t* freeBytes, std::uint64_t* totalBytes) {
  struct statvfs vfs {};
  if (WORD err = Statvfs(drive, &vfs)) return Done(err);
  *freeBytes = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
  *totalBytes = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
  return Done(0);
}

}  // namespace win::dos
