// File access of the xBase driver over the platform's DOS file layer.
#include "xbase/xb_io.h"

#include <sys/stat.h>

#include <cctype>

#include "kv/kvdb.h"
#include "win/dos.h"

namespace kv::xb {

namespace dos = win::dos;

std::int16_t FromDos(win::WORD err) {
  switch (err) {
    case 0: return KVDB_OK;
    case dos::ERROR_FILE_NOT_FOUND:
    case dos::ERROR_PATH_NOT_FOUND:
    case dos::ERROR_INVALID_DRIVE:
    case dos::ERROR_FILE_EXISTS:
    case dos::ERROR_CANNOT_MAKE: return KVDB_ERR_NOFILE;
    case dos::ERROR_SHARING_VIOLATION:
    case dos::ERROR_LOCK_VIOLATION: return KVDB_LOCKED;
    case dos::ERROR_ACCESS_DENIED:
    case dos::ERROR_WRITE_PROTECT: return KVDB_ERR_READONLY;
    case dos::ERROR_TOO_MANY_OPEN_FILES:
    case dos::ERROR_NOT_ENOUGH_MEMORY: return KVDB_ERR_MEMORY;
    case dos::ERROR_INVALID_HANDLE: return KVDB_ERR_HANDLE;
    default: return KVDB_ERR_IO;
  }
}

std::int16_t OpenShared(const char* name, bool readOnly, bool exclusive, win::HFILE* h) {
  win::WORD mode = (readOnly ? dos::OPEN_ACCESS_READONLY : dos::OPEN_ACCESS_READWRITE) |
                   (exclusive ? dos::OPEN_SHARE_DENYREADWRITE : dos::OPEN_SHARE_DENYNONE);
  return FromDos(dos::Open(name, mode, h));
}

std::int16_t OpenInMode(const char* name, std::int16_t mode, bool* readOnly, win::HFILE* h) {
  std::int16_t variant = mode & KVDB_VARIANT_MASK;
  if (!name || variant < 1 || variant > 9) return KVDB_ERR_ARG;
  *readOnly = (mode & KVDB_READONLY) != 0;
  return OpenShared(name, *readOnly, (mode & KVDB_EXCLUSIVE) != 0, h);
}

std::int16_t CreateFile(const char* name, bool replace, win::HFILE* h) {
  win::WORD err = replace ? dos::Create(name, dos::ATTR_NORMAL, h) : dos::CreateNew(name, dos::ATTR_NORMAL, h);
  if (err) return FromDos(err);
  // Reopen in the shared mode every other handle of the driver uses.
  dos::Close(*h);
  return OpenShared(name, false, false, h);
}

std::int16_t CreateWith(const char* name, const void* bytes, std::uint32_t n, bool replace) {
  win::HFILE h = -1;
  if (std::int16_t r = CreateFile(name, replace, &h)) return r;
  std::int16_t r = WriteAt(h, 0, bytes, n);
  CloseFile(h);
  return r;
}

void CloseFile(win::HFILE h) {
  if (h > 0) dos::Close(h);
}

std::int16_t ReadAt(win::HFILE h, std::uint32_t off, void* buf, std::uint32_t n) {
  win::DWORD pos = 0, done = 0;
  if (win::WORD e = dos::Seek(h, static_cast<win::LONG>(off), dos::SEEK_FROM_START, &pos)) return FromDos(e);
  if (win::WORD e = dos::Read(h, buf, n, &done)) return FromDos(e);
  return done == n ? KVDB_OK : KVDB_ERR_DAMAGED;
}

std::int16_t WriteAt(win::HFILE h, std::uint32_t off, const void* buf, std::uint32_t n) {
  if (n == 0) return KVDB_OK;
  win::DWORD pos = 0, done = 0;
  if (win::WORD e = dos::Seek(h, static_cast<win::LONG>(off), dos::SEEK_FROM_START, &pos)) return FromDos(e);
  if (win::WORD e = dos::Write(h, buf, n, &done)) return FromDos(e);
  return done == n ? KVDB_OK : KVDB_ERR_IO;
}

std::int16_t Truncate(win::HFILE h, std::uint32_t size) {
  win::DWORD pos = 0, done = 0;
  if (win::WORD e = dos::Seek(h, static_cast<win::LONG>(size), dos::SEEK_FROM_START, &pos)) return FromDos(e);
  return FromDos(dos::Write(h, "", 0, &done));
}

std::int16_t Rewrite(win::HFILE h, const void* bytes, std::uint32_t n) {
  if (std::int16_t r = WriteAt(h, 0, bytes, n)) return r;
  return Truncate(h, n);
}

std::int16_t SizeOf(win::HFILE h, std::uint32_t* size) {
  win::DWORD pos = 0;
  if (win::WORD e = dos::Seek(h, 0, dos::SEEK_FROM_END, &pos)) return FromDos(e);
  *size = pos;
  return KVDB_OK;
}

Stamp StampOf(win::HFILE h) {
  struct stat st {};
  int fd = dos::LinuxFd(h);
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return Stamp{st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

std::int16_t LockBytes(win::HFILE h, std::uint32_t off, std::uint32_t len) {
  return FromDos(dos::Lock(h, off, len));
}

std::int16_t UnlockBytes(win::HFILE h, std::uint32_t off, std::uint32_t len) {
  return FromDos(dos::Unlock(h, off, len));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {
std::size_t DotOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  std::size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}
}  // namespace

std::string WithExtension(const std::string& name, const char* ext) {
  std::size_t dot = DotOf(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + ext;
}

std::string ExtensionOf(const std::string& name) {
  std::size_t dot = DotOf(name);
  return Upper(dot == std::string::npos ? "" : name.substr(dot + 1));
}

}  // namespace kv::xb
