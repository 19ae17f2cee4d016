// DOS file handles over Linux descriptors: opening with sharing modes,
// reading and writing at a handle's own position, byte-range locks, dates.
//
// Sharing is published on the file itself, so that it holds between
// processes: each open takes shared open-file-description locks on single
// bytes far beyond any 32-bit DOS offset, one per property it has:
//
//   kShareBase + 0  it reads            + 1  it writes
//   kShareBase + 2  it denies reading   + 3  it denies writing
//   kShareBase + 4  compatibility mode  + 5  a sharing mode
//
// A new open is refused with ERROR_SHARING_VIOLATION when another open
// holds: a sharing-mode byte (+5), for a compatibility open; for an open in
// a sharing mode, a compatibility byte (+4), +2 if it reads, +3 if it
// writes, +0 if it denies reading, +1 if it denies writing. Check and
// publication happen under an exclusive flock of the file, so that two opens
// cannot pass the check together. The resulting table (earlier open down,
// later open across, either order gives the same; C compatibility, DA deny
// all, DW deny write, DR deny read, DN deny none; r/w/b read, write, both):
//
//          C r w b  DA r w b  DW r w b  DR r w b  DN r w b
//   C r w b  Y Y Y     N N N     N N N     N N N     N N N
//   DA       N N N     N N N     N N N     N N N     N N N
//   DW r     N N N     N N N     Y N N     N N N     Y N N
//   DW w     N N N     N N N     N N N     Y N N     Y N N
//   DW b     N N N     N N N     N N N     N N N     Y N N
//   DR r     N N N     N N N     N Y N     N N N     N Y N
//   DR w     N N N     N N N     N N N     N Y N     N Y N
//   DR b     N N N     N N N     N N N     N N N     N Y N
//   DN r     N N N     N N N     Y Y Y     N N N     Y Y Y
//   DN w     N N N     N N N     N N N     Y Y Y     Y Y Y
//   DN b     N N N     N N N     N N N     N N N     Y Y Y
//
// Compatibility opens share with each other, in this process or another:
// several instances of one program open their own program file so. As on
// DOS, a compatibility open for reading of a read-only file is taken as
// deny write.
//
// Byte-range locks are exclusive open-file-description locks: they belong
// to one open (and the handles Duplicate made of it), conflict between two
// opens of one process, and go only when that open's last handle closes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "dos/dos_internal.h"
#include "win/powercut.h"

namespace win::dos {
using namespace detail;

namespace {

constexpr off_t kShareBase = off_t{1} << 40;
enum ShareByte : off_t { kReads, kWrites, kDeniesRead, kDeniesWrite, kCompat, kSharing, kShareBytes };

constexpr HFILE kFirstHandle = 5;
constexpr HFILE kLastHandle = 254;

struct Range {
  DWORD offset;
  DWORD length;
};

// One open of a file (DOS's system file table entry), shared by the handles
// that Duplicate makes of it.
struct OpenFile {
  int fd = -1;
  DWORD position = 0;
  bool canRead = false;     // DOS access
  bool canWrite = false;
  bool checkLocks = true;   // false when the open denies every other open
  bool fdWritable = false;  // the descriptor can take write locks
  std::vector<Range> locks;

  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

std::array<std::shared_ptr<OpenFile>, kLastHandle + 1> g_handles;

OpenFile* Find(HFILE h) {
  if (h < kFirstHandle || h > kLastHandle) return nullptr;
  return g_handles[static_cast<std::size_t>(h)].get();
}

HFILE FreeHandle() {
  for (HFILE h = kFirstHandle; h <= kLastHandle; ++h)
    if (!g_handles[static_cast<std::size_t>(h)]) return h;
  return -1;
}

bool HeldByOther(int fd, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool Shared(int fd, ShareByte b) { return HeldByOther(fd, kShareBase + b, 1); }

struct Gate {
  explicit Gate(int fd) : fd_(fd) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~Gate() { flock(fd_, LOCK_UN); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

 private:
  int fd_;
};

// Checks the open's sharing against every other open and publishes it.
WORD Publish(int fd, bool read, bool write, WORD share) {
  bool compat = share == OPEN_SHARE_COMPATIBILITY;
  bool denyRead = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
  bool denyWrite = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;
  Gate gate(fd);
  bool conflict = compat ? Shared(fd, kSharing)
                         : Shared(fd, kCompat) || (read && Shared(fd, kDeniesRead)) ||
                               (write && Shared(fd, kDeniesWrite)) || (denyRead && Shared(fd, kReads)) ||
                               (denyWrite && Shared(fd, kWrites));
  if (conflict) return ERROR_SHARING_VIOLATION;
  // A descriptor that cannot take read locks (a file we may only write)
  // publishes nothing.
  auto take = [fd](ShareByte b) { SetLock(fd, F_RDLCK, kShareBase + b, 1); };
  if (compat) {
    take(kCompat);
    return 0;
  }
  take(kSharing);
  if (read) take(kReads);
  if (write) take(kWrites);
  if (denyRead) take(kDeniesRead);
  if (denyWrite) take(kDeniesWrite);
  return 0;
}

// Opens the Linux file read/write when it can (so that any open can take
// DOS locks), else with what the DOS access needs.
int OpenFd(const std::string& linux, bool read, bool write, int extra, bool* fdWritable) {
  int fd = open(linux.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | extra, 0666);
  *fdWritable = fd >= 0;
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) && read != write) {
    fd = open(linux.c_str(), (read ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY | extra, 0666);
    *fdWritable = fd >= 0 && write;
  }
  return fd;
}

// Enters an open descriptor in the handle table and publishes its sharing;
// the descriptor is closed on failure.
WORD Enter(int fd, bool fdWritable, bool read, bool write, WORD share, HFILE* handle) {
  auto f = std::make_shared<OpenFile>();
  f->fd = fd;
  f->fdWritable = fdWritable;
  f->canRead = read;
  f->canWrite = write;
  f->checkLocks = share != OPEN_SHARE_DENYREADWRITE;
  HFILE h = FreeHandle();
  if (h < 0) return ERROR_TOO_MANY_OPEN_FILES;
  if (WORD err = Publish(fd, read, write, share)) return err;
  g_handles[static_cast<std::size_t>(h)] = std::move(f);
  *handle = h;
  return 0;
}

WORD CreateFile(LPCSTR path, WORD attrib, bool mustBeNew, HFILE* handle) {
  *handle = -1;
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (r.isRoot || (r.exists && S_ISDIR(r.st.st_mode))) return Done(ERROR_ACCESS_DENIED);
  if (r.exists && mustBeNew) return Done(ERROR_FILE_EXISTS);
  if (r.exists && IsReadOnly(r.st)) return Done(ERROR_ACCESS_DENIED);
  if (!r.exists && !IsValidNewName(r.given)) return Done(ERROR_PATH_NOT_FOUND);
  bool fdWritable = false;
  int fd = OpenFd(r.linux, true, true, O_CREAT | (mustBeNew ? O_EXCL : 0), &fdWritable);
  if (fd < 0) return Done(FromErrno(errno));
  HFILE h = -1;
  if (WORD err = Enter(fd, fdWritable, true, true, OPEN_SHARE_COMPATIBILITY, &h)) return Done(err);
  OpenFile* f = Find(h);
  struct stat st {};
  if (ftruncate(fd, 0) != 0 || fstat(fd, &st) != 0) {
    int e = errno;
    g_handles[static_cast<std::size_t>(h)].reset();
    return Done(FromErrno(e));
  }
  StoreAttributes(r.linux, f->fd, st, (attrib & (ATTR_HIDDEN | ATTR_SYSTEM)) | ATTR_ARCHIVE);
  if (attrib & ATTR_READONLY) fchmod(fd, st.st_mode & ~mode_t{0222} & 07777);
  *handle = h;
  return Done(0);
}

void UnpackLocal(WORD date, WORD time, struct tm* tm) {
  *tm = {};
  tm->tm_year = 80 + (date >> 9);
  tm->tm_mon = ((date >> 5) & 15) - 1;
  tm->tm_mday = date & 31;
  tm->tm_hour = time >> 11;
  tm->tm_min = (time >> 5) & 63;
  tm->tm_sec = (time & 31) * 2;
  tm->tm_isdst = -1;
}

}  // namespace

namespace detail {

bool IsOpen(const std::string& linux) {
  int fd = open(linux.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool held = HeldByOther(fd, kShareBase + kCompat, 2);
  close(fd);
  return held;
}

void PackLocal(std::time_t t, WORD* date, WORD* time) {
  struct tm tm {};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    *date = PackDate(1980, 1, 1);
    *time = 0;
  } else if (year > 2107) {
    *date = PackDate(2107, 12, 31);
    *time = PackTime(23, 59, 58);
  } else {
    *date = PackDate(year, tm.tm_mon + 1, tm.tm_mday);
    *time = PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
}

}  // namespace detail

WORD Create(LPCSTR path, WORD attrib, HFILE* handle) { return CreateFile(path, attrib, false, handle); }

WORD CreateNew(LPCSTR path, WORD attrib, HFILE* handle) { return CreateFile(path, attrib, true, handle); }

WORD Open(LPCSTR path, WORD mode, HFILE* handle) {
  *handle = -1;
  WORD access = mode & 0x07;
  WORD share = mode & 0x70;
  if (access > OPEN_ACCESS_READWRITE || share > OPEN_SHARE_DENYNONE) return Done(ERROR_INVALID_ACCESS);
  bool read = access != OPEN_ACCESS_WRITEONLY;
  bool write = access != OPEN_ACCESS_READONLY;
  Resolved r;
  if (WORD err = Resolve(path, &r)) return Done(err);
  if (!r.exists) return Done(ERROR_FILE_NOT_FOUND);
  if (r.isRoot || S_ISDIR(r.st.st_mode)) return Done(ERROR_ACCESS_DENIED);
  if (write && IsReadOnly(r.st)) return Done(ERROR_ACCESS_DENIED);
  if (share == OPEN_SHARE_COMPATIBILITY && !write && IsReadOnly(r.st)) share = OPEN_SHARE_DENYWRITE;
  bool fdWritable = false;
  int fd = OpenFd(r.linux, read, write, 0, &fdWritable);
  if (fd < 0) return Done(FromErrno(errno));
  return Done(Enter(fd, fdWritable, read, write, share, handle));
}

WORD Close(HFILE h) {
  if (!Find(h)) return Done(ERROR_INVALID_HANDLE);
  g_handles[static_cast<std::size_t>(h)].reset();
  return Done(0);
}

WORD Read(HFILE h, void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  if (!f->canRead) return Done(ERROR_ACCESS_DENIED);
  if (count && f->checkLocks && HeldByOther(f->fd, f->position, count)) return Done(ERROR_LOCK_VIOLATION);
  DWORD total = 0;
  WORD err = 0;
  while (total < count) {
    ssize_t n = pread(f->fd, static_cast<char*>(buffer) + total, count - total, off_t{f->position} + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno == EIO ? ERROR_READ_FAULT : FromErrno(errno);
    if (n <= 0) break;
    total += static_cast<DWORD>(n);
  }
  f->position += total;
  if (done) *done = total;
  return Done(err);
}

WORD Write(HFILE h, const void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return Done(ERROR_ACCESS_DENIED);
  if (count == 0) {
    powercut::BeforeTruncate(f->fd, f->position);
    return Done(ftruncate(f->fd, f->position) == 0 ? 0 : FromErrno(errno));
  }
  if (f->checkLocks && HeldByOther(f->fd, f->position, count)) return Done(ERROR_LOCK_VIOLATION);
  powercut::BeforeWrite(f->fd, f->position, buffer, count);
  DWORD total = 0;
  WORD err = 0;
  while (total < count) {
    ssize_t n = pwrite(f->fd, static_cast<const char*>(buffer) + total, count - total, off_t{f->position} + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno == EIO ? ERROR_WRITE_FAULT : FromErrno(errno);
    if (n <= 0) break;
    total += static_cast<DWORD>(n);
  }
  if (total < count && !err) err = ERROR_HANDLE_DISK_FULL;
  f->position += total;
  if (done) *done = total;
  return Done(err);
}

WORD Seek(HFILE h, LONG offset, BYTE origin, DWORD* position) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  DWORD base = 0;
  if (origin == SEEK_FROM_CURRENT) {
    base = f->position;
  } else if (origin == SEEK_FROM_END) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return Done(FromErrno(errno));
    base = static_cast<DWORD>(st.st_size);
  } else if (origin != SEEK_FROM_START) {
    return Done(ERROR_INVALID_FUNCTION);
  }
  // 32-bit arithmetic, as DOS does it: a position before the start wraps.
  f->position = base + static_cast<DWORD>(offset);
  if (position) *position = f->position;
  return Done(0);
}

WORD Commit(HFILE h) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  if (fsync(f->fd) == 0 || errno == EINVAL) {
    powercut::Synced(f->fd);
    return Done(0);
  }
  return Done(FromErrno(errno));
}

WORD Duplicate(HFILE h, HFILE* copy) {
  *copy = -1;
  if (!Find(h)) return Done(ERROR_INVALID_HANDLE);
  HFILE c = FreeHandle();
  if (c < 0) return Done(ERROR_TOO_MANY_OPEN_FILES);
  g_handles[static_cast<std::size_t>(c)] = g_handles[static_cast<std::size_t>(h)];
  *copy = c;
  return Done(0);
}

WORD Lock(HFILE h, DWORD offset, DWORD length) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  if (length == 0) return Done(0);
  std::uint64_t end = std::uint64_t{offset} + length;
  for (const Range& r : f->locks)
    if (offset < std::uint64_t{r.offset} + r.length && r.offset < end) return Done(ERROR_LOCK_VIOLATION);
  // A descriptor we may only read takes a shared lock: it still keeps every
  // other open from reading or writing the bytes.
  if (!SetLock(f->fd, f->fdWritable ? F_WRLCK : F_RDLCK, offset, length))
    return Done(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : FromErrno(errno));
  f->locks.push_back(Range{offset, length});
  return Done(0);
}

WORD Unlock(HFILE h, DWORD offset, DWORD length) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  if (length == 0) return Done(0);
  for (auto it = f->locks.begin(); it != f->locks.end(); ++it) {
    if (it->offset != offset || it->length != length) continue;
    if (!SetLock(f->fd, F_UNLCK, offset, length)) return Done(FromErrno(errno));
    f->locks.erase(it);
    return Done(0);
  }
  return Done(ERROR_LOCK_VIOLATION);
}

WORD GetFileTime(HFILE h, WORD* date, WORD* time) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  struct stat st {};
  if (fstat(f->fd, &st) != 0) return Done(FromErrno(errno));
  PackLocal(st.st_mtime, date, time);
  return Done(0);
}

WORD SetFileTime(HFILE h, WORD date, WORD time) {
  OpenFile* f = Find(h);
  if (!f) return Done(ERROR_INVALID_HANDLE);
  struct tm tm {};
  UnpackLocal(date, time, &tm);
  std::time_t t = mktime(&tm);
  if (t == -1) return Done(ERROR_INVALID_PARAMETER);
  struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  return Done(futimens(f->fd, times) == 0 ? 0 : FromErrno(errno));
}

int LinuxFd(HFILE h) {
  OpenFile* f = Find(h);
  return f ? f->fd : -1;
}

}  // namespace win::dos

