// Names of files: delete, rename, attributes.
//
// Read-only is the owner's write permission. Hidden, system and archive live
// in the extended attribute "user.kv.attr" (one byte of DOS bits); where the
// file system has no extended attributes they are kept in memory, for this
// process only, by device and inode. A regular file with nothing kept has
// the archive bit, as a file freshly written.
#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "dos/dos_internal.h"

namespace win::dos {
using namespace detail;

namespace {

constexpr char kAttrName[] = "user.kv.attr";
constexpr WORD kKeptBits = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

std::map<std::pair<dev_t, ino_t>, BYTE>& Fallback() {
  static std::map<std::pair<dev_t, ino_t>, BYTE> kept;
  return kept;
}

bool NoXattrs(int e) { return e == ENOTSUP || e == EPERM; }

WORD KeptBits(const std::string& linux, const struct stat& st) {
  BYTE v = 0;
  ssize_t n = getxattr(linux.c_str(), kAttrName, &v, 1);
  if (n == 1) return v & kKeptBits;
  if (n < 0 && NoXattrs(errno)) {
    auto it = Fallback().find({st.st_dev, st.st_ino});
    if (it != Fallback().end()) return it->second;
  }
  return S_ISDIR(st.st_mode) ? 0 : ATTR_ARCHIVE;
}

mode_t WritableMode(mode_t mode) {
  mode_t mask = umask(0);
  umask(mask);
  return (mode | S_IWUSR | (0222 & ~mask)) & 07777;
}

}  // namespace

namespace detail {

WORD AttributesOf(const std::string& linux, const struct stat& st) {
  WORD a = KeptBits(linux, st);
  if (S_ISDIR(st.st_mode)) a |= ATTR_DIRECTORY;
  if (IsReadOnly(st)) a |= ATTR_READONLY;
  return a;
}

void StoreAttributes(const std::string& linux, int fd, const struct stat& st, WORD attrib) {
  BYTE v = static_cast<BYTE>(attrib & kKeptBits);
  int rc = fd >= 0 ? fsetxattr(fd, kAttrName, &v, 1, 0) : setxattr(linux.c_str(), kAttrName, &v, 1, 0);
  if (rc == 0) {
    Fallback().erase({st.st_dev, st.st_ino});
  } else if (NoXattrs(errno)) {
    Fallback()[{st.st_dev, st.st_ino}] = v;
  }
}

void ForgetAttributes(const struct stat& st) { Fallback().erase({st.st_dev, st.st_ino}); }

}  // namespace detail

WORD Delete(LPCSTR path) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists) return Done(ERROR_FILE_NOT_FOUND);
  if (r.isRoot || S_ISDIR(r.st.st_mode) || IsReadOnly(r.st)) return Done(ERROR_ACCESS_DENIED);
  if (IsOpen(r.linux)) return Done(ERROR_SHARING_VIOLATION);
  if (unlink(r.linux.c_str()) != 0) return Done(FromErrno(errno));
  ForgetAttributes(r.st);
  return Done(0);
}

WORD Rename(LPCSTR from, LPCSTR to) {
  Resolved a, b;
  if (WORD err = Resolve(from, &a)) return Done(err);
  if (!a.exists) return Done(ERROR_FILE_NOT_FOUND);
  if (WORD err = Resolve(to, &b)) return Done(err);
  if (a.letter != b.letter) return Done(ERROR_NOT_SAME_DEVICE);
  if (a.isRoot || b.isRoot) return Done(ERROR_ACCESS_DENIED);
  // The new name may differ from the old one in letter case only.
  if (b.exists && b.linux != a.linux) return Done(ERROR_ACCESS_DENIED);
  if (!IsValidNewName(b.given)) return Done(ERROR_PATH_NOT_FOUND);
  if (!S_ISDIR(a.st.st_mode) && IsOpen(a.linux)) return Done(ERROR_SHARING_VIOLATION);
  std::string target = b.folder + "/" + ToLinux(b.given);
  if (target == a.linux) return Done(0);
  int rc = renameat2(AT_FDCWD, a.linux.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) rc = rename(a.linux.c_str(), target.c_str());
  if (rc != 0) return Done(errno == EEXIST || errno == ENOTEMPTY ? ERROR_ACCESS_DENIED : FromErrno(errno));
  return Done(0);
}

WORD GetAttributes(LPCSTR path, WORD* attrib) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists) return Done(ERROR_FILE_NOT_FOUND);
  *attrib = AttributesOf(r.linux, r.st);
  return Done(0);
}

WORD SetAttributes(LPCSTR path, WORD attrib) {
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists) return Done(ERROR_FILE_NOT_FOUND);
  if (r.isRoot || (attrib & ATTR_VOLUME)) return Done(ERROR_ACCESS_DENIED);
  // Folders keep their permissions: a read-only folder means nothing to DOS.
  bool file = !S_ISDIR(r.st.st_mode);
  mode_t writable = WritableMode(r.st.st_mode);
  // Extended attributes need write permission: open up first.
  if (file && IsReadOnly(r.st) && chmod(r.linux.c_str(), writable) != 0) return Done(FromErrno(errno));
  StoreAttributes(r.linux, -1, r.st, attrib);
  if (file && chmod(r.linux.c_str(), (attrib & ATTR_READONLY) ? r.st.st_mode & 07555 : writable) != 0)
    return Done(FromErrno(errno));
  return Done(0);
}

}  // namespace win::dos
