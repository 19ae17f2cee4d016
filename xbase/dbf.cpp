// .DBF data files (layout in dbf.h).
#include "xbase/dbf.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "xbase/xb_io.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kMaxFields = 255;

bool KnownType(char t) { return std::strchr("CNFDLM", t) != nullptr && t != 0; }

bool KnownVersion(std::uint8_t v) { return (v & 0x07) == 3 || (v & 0x07) == 4; }

// The field's length as the format requires it: D 8, L 1, M 10.
bool CheckField(const KVDB_FIELD& f, std::uint8_t* length, std::uint8_t* decimals) {
  std::size_t n = strnlen(f.name, sizeof f.name);
  if (n == 0 || n > 10) return false;
  char t = static_cast<char>(std::toupper(f.type));
  *decimals = 0;
  switch (t) {
    case 'C':
      if (f.length < 1 || f.length > 254) return false;
      *length = static_cast<std::uint8_t>(f.length);
      return true;
    case 'N':
    case 'F':
      if (f.length < 1 || f.length > 20 || f.decimals < 0 || f.decimals > 15 ||
          (f.decimals > 0 && f.decimals > f.length - 2))
        return false;
      *length = static_cast<std::uint8_t>(f.length);
      *decimals = static_cast<std::uint8_t>(f.decimals);
      return true;
    case 'D': *length = 8; return true;
    case 'L': *length = 1; return true;
    case 'M': *length = 10; return true;
    default: return false;
  }
}

void StampToday(DbfHeader& hd) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  hd.yy = static_cast<std::uint8_t>(tm.tm_year);
  hd.mm = static_cast<std::uint8_t>(tm.tm_mon + 1);
  hd.dd = static_cast<std::uint8_t>(tm.tm_mday);
}

std::uint32_t RecordOffset(const Dbf& d, std::int32_t rec) {
  return d.headerSize + static_cast<std::uint32_t>(rec - 1) * d.recordSize;
}

// Writes the count and today's date into the header.
std::int16_t WriteCount(Dbf& d) {
  DbfHeader hd{};
  if (std::int16_t r = ReadAt(d.h, 0, &hd, sizeof hd)) return r;
  hd.count = static_cast<std::uint32_t>(d.count);
  StampToday(hd);
  return WriteAt(d.h, 0, &hd, sizeof hd);
}

}  // namespace

bool Dbf::HasMemo() const {
  for (const DbfField& f : fields)
    if (f.type == 'M') return true;
  return false;
}

int Dbf::FieldIndex(const std::string& name) const {
  std::string u = Upper(name);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == u) return static_cast<int>(i);
  return -1;
}

std::int16_t DbfCreate(const char* name, std::int16_t count, const KVDB_FIELD* fields, bool replace) {
  if (!name || !fields || count < 1 || count > static_cast<std::int16_t>(kMaxFields)) return KVDB_ERR_ARG;
  std::vector<DbfDescriptor> desc(static_cast<std::size_t>(count));
  std::uint32_t size = 1;
  bool memo = false;
  for (int i = 0; i < count; ++i) {
    DbfDescriptor& o = desc[static_cast<std::size_t>(i)];
    o = DbfDescriptor{};
    if (!CheckField(fields[i], &o.length, &o.decimals)) return KVDB_ERR_ARG;
    std::string n = Upper(std::string(fields[i].name, strnlen(fields[i].name, sizeof fields[i].name)));
    for (int j = 0; j < i; ++j)
      if (n == desc[static_cast<std::size_t>(j)].name) return KVDB_ERR_ARG;
    std::memcpy(o.name, n.data(), n.size());
    o.type = static_cast<char>(std::toupper(fields[i].type));
    memo = memo || o.type == 'M';
    size += o.length;
  }
  if (size > 0xFFFF) return KVDB_ERR_ARG;
  DbfHeader hd{};
  hd.version = memo ? 0x83 : 0x03;
  StampToday(hd);
  hd.headerSize = static_cast<std::uint16_t>(sizeof hd + desc.size() * sizeof(DbfDescriptor) + 1);
  hd.recordSize = static_cast<std::uint16_t>(size);
  std::string bytes(reinterpret_cast<const char*>(&hd), sizeof hd);
  bytes.append(reinterpret_cast<const char*>(desc.data()), desc.size() * sizeof(DbfDescriptor));
  bytes += '\x0D';
  bytes += '\x1A';
  return CreateWith(name, bytes.data(), static_cast<std::uint32_t>(bytes.size()), replace);
}

std::int16_t DbfOpen(const char* name, std::int16_t mode, Dbf& d) {
  if (std::int16_t r = OpenInMode(name, mode, &d.readOnly, &d.h)) return r;
  d.locks.seul = (mode & KVDB_EXCLUSIVE) != 0;
  d.path = name;
  d.variant = mode & KVDB_VARIANT_MASK;
  std::uint32_t fileSize = 0;
  DbfHeader hd{};
  auto fail = [&d](std::int16_t r) {
    CloseFile(d.h);
    d.h = -1;
    return r;
  };
  if (std::int16_t r = SizeOf(d.h, &fileSize)) return fail(r);
  if (fileSize < sizeof hd + 1) return fail(KVDB_ERR_DAMAGED);
  // Another program's whole-file lock keeps even the header from being read.
  if (std::int16_t r = ReadAt(d.h, 0, &hd, sizeof hd)) {
    if (r != KVDB_LOCKED) r = KVDB_ERR_DAMAGED;
    return fail(r);
  }
  if (!KnownVersion(hd.version) || hd.headerSize < sizeof hd + sizeof(DbfDescriptor) + 1 ||
      hd.headerSize > fileSize || hd.recordSize < 2)
    return fail(KVDB_ERR_DAMAGED);
  std::vector<std::uint8_t> head(hd.headerSize);
  if (ReadAt(d.h, 0, head.data(), hd.headerSize) != KVDB_OK) return fail(KVDB_ERR_DAMAGED);
  std::uint32_t offset = 1;
  std::size_t at = sizeof hd;
  for (; at + sizeof(DbfDescriptor) <= hd.headerSize && head[at] != 0x0D; at += sizeof(DbfDescriptor)) {
    DbfDescriptor ds;
    std::memcpy(&ds, &head[at], sizeof ds);
    std::size_t n = strnlen(ds.name, sizeof ds.name);
    if (n == 0 || !KnownType(ds.type) || ds.length == 0 || d.fields.size() >= kMaxFields)
      return fail(KVDB_ERR_DAMAGED);
    d.fields.push_back(DbfField{Upper(std::string(ds.name, n)), ds.type, ds.length, ds.decimals,
                                static_cast<std::uint16_t>(offset)});
    offset += ds.length;
  }
  if (d.fields.empty() || offset != hd.recordSize || at >= hd.headerSize || head[at] != 0x0D)
    return fail(KVDB_ERR_DAMAGED);
  std::uint64_t need = hd.headerSize + std::uint64_t{hd.count} * hd.recordSize;
  if (hd.count > 0x7FFFFFFF || need > fileSize) return fail(KVDB_ERR_DAMAGED);
  d.version = hd.version;
  d.headerSize = hd.headerSize;
  d.recordSize = hd.recordSize;
  d.count = static_cast<std::int32_t>(hd.count);
  d.record.assign(d.recordSize, ' ');
  d.current = 0;
  return KVDB_OK;
}

void DbfClose(Dbf& d) {
  if (d.h < 0) return;
  ReleaseAll(d.h, d.locks);
  CloseFile(d.h);
  d.h = -1;
}

std::int16_t DbfRefreshCount(Dbf& d) {
  if (d.locks.seul) return KVDB_OK;  // no other program appends: the count is ours
  DbfHeader hd{};
  if (std::int16_t r = ReadAt(d.h, 0, &hd, sizeof hd)) return r;
  std::uint32_t fileSize = 0;
  if (std::int16_t r = SizeOf(d.h, &fileSize)) return r;
  if (hd.count > 0x7FFFFFFF || d.headerSize + std::uint64_t{hd.count} * d.recordSize > fileSize)
    return KVDB_ERR_DAMAGED;
  d.count = static_cast<std::int32_t>(hd.count);
  return KVDB_OK;
}

std::int16_t DbfGet(Dbf& d, std::int32_t rec) {
  if (std::int16_t r = DbfRefreshCount(d)) return r;
  if (rec < 1 || rec > d.count) return KVDB_ERR_ARG;
  if (std::int16_t r = ReadAt(d.h, RecordOffset(d, rec), d.record.data(), d.recordSize)) return r;
  d.current = rec;
  return d.record[0] == '*' ? KVDB_DELETED : KVDB_OK;
}

std::int16_t DbfPut(Dbf& d, std::int32_t* rec, std::int16_t flags) {
  if (!rec) return KVDB_ERR_ARG;
  if (d.readOnly) return KVDB_ERR_READONLY;
  if (std::int16_t r = CheckWritable(d.h, d.locks)) return r;
  if (d.record[0] != '*') d.record[0] = ' ';
  if (flags & KVDB_OVERWRITE) {
    if (std::int16_t r = DbfRefreshCount(d)) return r;
    if (*rec < 1 || *rec > d.count) return KVDB_ERR_ARG;
    if (std::int16_t r = WriteAt(d.h, RecordOffset(d, *rec), d.record.data(), d.recordSize)) return r;
    d.current = *rec;
    return KVDB_OK;
  }
  AppendGuard guard(d.h, d.locks);
  if (guard.result) return guard.result;
  if (std::int16_t r = DbfRefreshCount(d)) return r;
  if (d.count == 0x7FFFFFFF) return KVDB_ERR_FAIL;
  std::int32_t n = d.count + 1;
  std::vector<std::uint8_t> bytes(d.record);
  bytes.push_back(0x1A);
  if (std::int16_t r = WriteAt(d.h, RecordOffset(d, n), bytes.data(), static_cast<std::uint32_t>(bytes.size())))
    return r;
  d.count = n;
  if (std::int16_t r = WriteCount(d)) return r;
  d.current = n;
  *rec = n;
  return KVDB_OK;
}

std::int16_t DbfMark(Dbf& d, std::int32_t rec, bool deleted) {
  if (d.readOnly) return KVDB_ERR_READONLY;
  if (std::int16_t r = CheckWritable(d.h, d.locks)) return r;
  if (std::int16_t r = DbfRefreshCount(d)) return r;
  if (rec < 1 || rec > d.count) return KVDB_ERR_ARG;
  std::uint8_t flag = deleted ? '*' : ' ';
  if (std::int16_t r = WriteAt(d.h, RecordOffset(d, rec), &flag, 1)) return r;
  if (d.current == rec) d.record[0] = flag;
  return KVDB_OK;
}

std::string FieldText(const Dbf& d, const DbfField& f) {
  return std::string(reinterpret_cast<const char*>(&d.record[f.offset]), f.length);
}

std::int16_t DbfMemoBlock(const Dbf& d, int field, std::int32_t* block) {
  if (field < 0 || field >= static_cast<int>(d.fields.size()) || !block) return KVDB_ERR_ARG;
  const DbfField& f = d.fields[static_cast<std::size_t>(field)];
  if (f.type != 'M') return KVDB_ERR_ARG;
  std::int64_t v = 0;
  bool digits = false;
  for (char c : FieldText(d, f)) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      digits = true;
      if (v > 0x7FFFFFFF) return KVDB_ERR_DAMAGED;
    } else if (c != ' ' && c != 0) {
      return KVDB_ERR_DAMAGED;
    }
  }
  *block = digits ? static_cast<std::int32_t>(v) : 0;
  return KVDB_OK;
}

std::int16_t DbfSetMemoBlock(Dbf& d, int field, std::int32_t block) {
  if (field < 0 || field >= static_cast<int>(d.fields.size()) || block < 0) return KVDB_ERR_ARG;
  const DbfField& f = d.fields[static_cast<std::size_t>(field)];
  if (f.type != 'M') return KVDB_ERR_ARG;
  std::string digits = block ? std::to_string(block) : "";
  if (digits.size() > f.length) return KVDB_ERR_ARG;
  std::string text = std::string(f.length - digits.size(), ' ') + digits;
  std::memcpy(&d.record[f.offset], text.data(), f.length);
  return KVDB_OK;
}

}  // namespace kv::xb
