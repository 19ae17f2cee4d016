// The session: the emulated Windows machine that a set of programs share.
//
// A session is one folder (the session root), named by the environment
// variable KV_SESSION, or ~/.korvan by default. It holds session.ini, the
// drive map and a few settings of the emulated system:
//
//   [Drives]            letter = folder[,kind]; a relative folder is taken
//   C=drive_c           from the session root; kind is fixed (default),
//   A=floppy,removable  removable, remote or cdrom.
//   [Windows]
//   Directory=C:\WINDOWS   the Windows folder (WIN.INI, KV.INI)
//   Version=3.10           what GetVersion answers the 16-bit modules:
//                          3.10 (Windows 3.1, the default) or 3.95
//                          (Windows 95, where they bind the 32-bit file
//                          service through the generic thunks)
//   [Help]
//   Viewer=program [words] the help viewer WinHelp starts (win/help.h)
//
// Without session.ini the session has drive C: on <root>/drive_c and the
// Windows folder C:\WINDOWS. Folders of the drive map are created when the
// session is first used. A module whose folder lies on no mapped drive gets
// a drive of its own, the highest free letter from Z: down.
#pragma once

#include <string>

#include "win/types.h"

namespace win {

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;

namespace session {

struct Drive {
  char letter;         // 'A'..'Z'
  std::string folder;  // absolute Linux folder, no trailing '/'
  UINT kind;           // DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_REMOTE, DRIVE_CDROM
};

// The session root (absolute).
const std::string& Root();
// Leaves the current session and opens the one at `root` (null: the
// environment's); the drive map and caches are read anew, the current task's
// drive and folders reset to C:\. For tests and tools.
void Open(const char* root);
// A number that changes each time a session is opened: what is cached from a
// session's files keeps it, to read them again in the next session.
std::uint32_t Serial();
// The drive of a letter (either case); null when it is not mapped.
const Drive* DriveOf(char letter);
// The drive whose folder holds the Linux path; when none, a new drive is
// mapped on the path's folder (see above). Null only when no letter is left.
const Drive* DriveForLinuxPath(const std::string& path);
// The Windows folder in DOS form ("C:\WINDOWS").
const std::string& WindowsDirDos();
// The Windows folder as a Linux path.
std::string WindowsDirLinux();
// A setting of session.ini ([Windows] and other sections); `def` when absent.
std::string Setting(const char* section, const char* key, const char* def);

}  // namespace session

UINT GetWindowsDirectory(LPSTR out, UINT size);
UINT GetSystemDirectory(LPSTR out, UINT size);
// Kind of a drive, 0 = A:. 0 when the drive is not mapped. (The 16-bit
// system reports a CD-ROM drive as remote; DRIVE_CDROM is the session's own
// kind, which the drive tests read through session::DriveOf.)
UINT GetDriveType(int drive);

}  // namespace win
