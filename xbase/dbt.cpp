// .DBT memo files (layout in dbt.h).
#include "xbase/dbt.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kv/kvdb.h"
#include "xbase/xb_io.h"
#include "xbase/xb_lock.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kBlock = 512;
// A memo longer than this is taken for a damaged file.
constexpr std::uint32_t kMaxMemo = 16u << 20;

std::int16_t NextFree(const Dbt& m, std::uint32_t* next) {
  std::uint32_t size = 0;
  if (std::int16_t r = SizeOf(m.h, &size)) return r;
  if (std::int16_t r = ReadAt(m.h, 0, next, 4)) return r;
  // Never below the file's end: another tool may have left the header behind.
  std::uint32_t end = (size + kBlock - 1) / kBlock;
  if (*next < end) *next = end;
  if (*next < 1) *next = 1;
  return KVDB_OK;
}

// The blocks a memo of that many text bytes takes (with its two end marks).
std::uint32_t BlocksFor(std::size_t n) { return static_cast<std::uint32_t>((n + 2 + kBlock - 1) / kBlock); }

}  // namespace

std::int16_t DbtCreate(const char* name) {
  if (!name) return KVDB_ERR_ARG;
  std::uint8_t head[kBlock] = {};
  head[0] = 1;
  head[16] = 0x03;
  return CreateWith(name, head, kBlock, true);
}

std::int16_t DbtOpen(const char* name, std::int16_t mode, Dbt& m) {
  if (std::int16_t r = OpenInMode(name, mode, &m.readOnly, &m.h)) return r;
  std::uint32_t size = 0;
  if (SizeOf(m.h, &size) != KVDB_OK || size < kBlock) {
    DbtClose(m);
    return KVDB_ERR_DAMAGED;
  }
  return KVDB_OK;
}

void DbtClose(Dbt& m) {
  CloseFile(m.h);
  m.h = -1;
}

std::int16_t DbtRead(const Dbt& m, std::int32_t block, std::string* text) {
  std::uint32_t size = 0;
  if (std::int16_t r = SizeOf(m.h, &size)) return r;
  if (block < 1 || static_cast<std::uint64_t>(block) * kBlock >= size) return KVDB_ERR_ARG;
  text->clear();
  std::uint32_t at = static_cast<std::uint32_t>(block) * kBlock;
  std::vector<char> buf(kBlock);
  // A dBASE IV memo starts with FF FF 08 00 and its length: not this form.
  char mark[4];
  if (ReadAt(m.h, at, mark, 4) == KVDB_OK && std::memcmp(mark, "\xFF\xFF\x08\x00", 4) == 0)
    return KVDB_ERR_UNSUPPORTED;
  while (at < size) {
    std::uint32_t n = std::min(kBlock, size - at);
    if (std::int16_t r = ReadAt(m.h, at, buf.data(), n)) return r;
    const char* end = static_cast<const char*>(std::memchr(buf.data(), 0x1A, n));
    if (end) {
      text->append(buf.data(), static_cast<std::size_t>(end - buf.data()));
      return KVDB_OK;
    }
    text->append(buf.data(), n);
    if (text->size() > kMaxMemo) return KVDB_ERR_DAMAGED;
    at += n;
  }
  return KVDB_OK;  // a memo cut by the file's end keeps what is there
}

std::int16_t DbtWrite(Dbt& m, std::int32_t* block, const std::string& text, bool overwrite) {
  if (m.readOnly) return KVDB_ERR_READONLY;
  if (text.size() > kMaxMemo) return KVDB_ERR_ARG;
  std::string bytes = text;
  bytes.append("\x1A\x1A");
  IndexGuard guard(m.h);  // one writer of the free-block number at a time
  if (guard.result) return guard.result;
  std::uint32_t at = 0;
  if (overwrite && *block > 0) {
    std::string old;
    if (DbtRead(m, *block, &old) == KVDB_OK && BlocksFor(old.size()) >= BlocksFor(text.size()))
      at = static_cast<std::uint32_t>(*block);
  }
  std::uint32_t next = 0;
  if (std::int16_t r = NextFree(m, &next)) return r;
  if (at == 0) at = next;
  bytes.resize(std::size_t{BlocksFor(text.size())} * kBlock, '\0');
  if (std::int16_t r = WriteAt(m.h, at * kBlock, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) return r;
  if (at == next) {
    next += BlocksFor(text.size());
    if (std::int16_t r = WriteAt(m.h, 0, &next, 4)) return r;
  }
  *block = static_cast<std::int32_t>(at);
  return KVDB_OK;
}

}  // namespace kv::xb
