// .DBF data files, dBASE III+ form. Layout (little-endian):
//   0   version: 0x03, or 0x83 with a .DBT memo
//   1   date of the last update: year - 1900, month, day
//   4   u32 record count      8  u16 header size   10  u16 record size
//   12  20 reserved bytes
//   32  one 32-byte descriptor per field: name (11, zero-padded), type
//       letter (C N F D L M), 4 reserved, length (u8), decimals (u8), 14 reserved
//   then 0x0D, the records (a deletion flag ' ' or '*' and the fields as
//   text, first field at 1), and 0x1A after the last record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kv/kvdb.h"
#include "win/types.h"
#include "xbase/xb_lock.h"

namespace kv::xb {

#pragma pack(push, 1)
struct DbfHeader {
  std::uint8_t version;
  std::uint8_t yy, mm, dd;
  std::uint32_t count;
  std::uint16_t headerSize;
  std::uint16_t recordSize;
  std::uint8_t reserved[20];
};
static_assert(sizeof(DbfHeader) == 32);

struct DbfDescriptor {
  char name[11];
  char type;
  std::uint8_t address[4];
  std::uint8_t length;
  std::uint8_t decimals;
  std::uint8_t reserved[14];
};
static_assert(sizeof(DbfDescriptor) == 32);
#pragma pack(pop)

struct DbfField {
  std::string name;  // upper case
  char type;
  std::uint8_t length, decimals;
  std::uint16_t offset;  // in the record, the first field at 1
};

struct Dbf {
  win::HFILE h = -1;
  std::string path;
  bool readOnly = false;
  std::int16_t variant = 0;
  std::uint8_t version = 0x03;
  std::uint16_t headerSize = 0, recordSize = 0;
  std::int32_t count = 0;
  std::vector<DbfField> fields;
  std::vector<std::uint8_t> record;  // the record buffer
  std::int32_t current = 0;          // the record the buffer holds, 0 none
  DataLocks locks;

  bool HasMemo() const;
  // The field of a name (any case), -1 when none.
  int FieldIndex(const std::string& name) const;
};

std::int16_t DbfCreate(const char* name, std::int16_t count, const KVDB_FIELD* fields, bool replace);
std::int16_t DbfOpen(const char* name, std::int16_t mode, Dbf& d);
void DbfClose(Dbf& d);
// Re-reads the record count from the header (a file opened exclusive keeps
// its own).
std::int16_t DbfRefreshCount(Dbf& d);
std::int16_t DbfGet(Dbf& d, std::int32_t rec);
std::int16_t DbfPut(Dbf& d, std::int32_t* rec, std::int16_t flags);
std::int16_t DbfMark(Dbf& d, std::int32_t rec, bool deleted);
// A memo field's block number (0 when blank) / stored.
std::int16_t DbfMemoBlock(const Dbf& d, int field, std::int32_t* block);
std::int16_t DbfSetMemoBlock(Dbf& d, int field, std::int32_t block);
// The raw text of a field in the record buffer.
std::string FieldText(const Dbf& d, const DbfField& f);

}  // namespace kv::xb
