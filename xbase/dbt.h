// .DBT memo files, dBASE III form: 512-byte blocks; block 0 holds the next
// free block number (u32 at 0) and the version byte 0x03 at 16; a memo is a
// text starting at a block and ended by 0x1A 0x1A, taking as many blocks
// as it needs. The data file's memo field holds the first block number as
// right-aligned digits.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

namespace kv::xb {

struct Dbt {
  win::HFILE h = -1;
  bool readOnly = false;
};

std::int16_t DbtCreate(const char* name);
std::int16_t DbtOpen(const char* name, std::int16_t mode, Dbt& m);
void DbtClose(Dbt& m);
std::int16_t DbtRead(const Dbt& m, std::int32_t block, std::string* text);
// Writes a text: at new blocks, or over the memo at *block when overwrite
// and it fits there.
std::int16_t DbtWrite(Dbt& m, std::int32_t* block, const std::string& text, bool overwrite);

}  // namespace kv::xb
