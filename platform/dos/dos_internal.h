// What the DOS file service modules share: error recording, DOS names and
// their 8.3 aliases, path resolution, attributes and packed times.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "win/dos.h"

namespace win::dos::detail {

// Records the code as the current task's last error and returns it.
WORD Done(WORD err);
// The DOS code of a Linux errno (ERROR_ACCESS_DENIED for anything unlisted).
WORD FromErrno(int e);

// --- names ---

// ANSI <-> UTF-8 for Linux names (ASCII names are passed through).
std::string ToLinux(std::string_view ansi);
std::string ToAnsi(std::string_view utf8);
std::string UpperAnsi(std::string_view ansi);
// A name of 1 to 8 characters, an optional dot and 1 to 3 characters, all
// valid in 8.3 names (lower-case letters are, the short name is upper-cased).
bool IsValid83(std::string_view ansi);
// A name a new file or folder may take (no wildcard, separator or control).
bool IsValidNewName(std::string_view ansi);

struct FolderEntry {
  std::string name;       // Linux name (UTF-8)
  std::string shortName;  // 8.3 name or alias, upper case
  std::string longName;   // ANSI long name; the alias when it has no ANSI form
};
// The entries of a folder without "." and "..", sorted by Linux name, each
// with its 8.3 alias; false when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>* out);

// --- paths ---

struct Resolved {
  char letter = 0;         // drive letter
  std::string driveRoot;   // Linux folder of the drive
  std::string folder;      // Linux folder holding the target
  std::string linux;       // Linux path of the target
  std::string name;        // Linux name of the target (found, or as given)
  std::string given;       // last component as given (ANSI, trailing dots cut)
  std::string dosDir;      // DOS folders on the way as found ("\DATA"), "" at the root
  std::string dosName;     // last component as found (8.3 names upper-cased) or given
  bool isRoot = false;     // the path names the drive's root
  bool exists = false;     // the target exists (then `st` holds its status)
  struct stat st {};
};
// Resolves a DOS path: every folder on the way must exist
// (ERROR_PATH_NOT_FOUND, also for an unmapped drive); the last component
// need not.
WORD Resolve(LPCSTR path, Resolved* r);
// The short DOS form ("X:\DATA\LONGNA~1") of a Linux path under a drive.
std::string ShortDosPath(char letter, const std::string& driveRoot, const std::string& linux);
// The drive letter of a DOS drive number (0 = current, 1 = A:); 0 when it
// is not mapped.
char DriveLetter(BYTE drive);

// --- attributes ---

// DOS attributes of an entry of status `st`.
WORD AttributesOf(const std::string& linux, const struct stat& st);
// Keeps the hidden, system and archive bits of `attrib` with the file
// (`fd` >= 0: through the open descriptor).
void StoreAttributes(const std::string& linux, int fd, const struct stat& st, WORD attrib);
// Drops what is kept in memory for a file that goes away.
void ForgetAttributes(const struct stat& st);
inline bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// --- files ---

// True when some open of the file, in any process, exists.
bool IsOpen(const std::string& linux);
// Packed DOS date and time of a Linux time, in local time (clamped to the
// years 1980-2107).
void PackLocal(std::time_t t, WORD* date, WORD* time);

}  // namespace win::dos::detail
