// The bytes of Windows 3.x metafiles: reading with checks, writing records.
//
// The layout is in win/metafile.h. Reading checks the header and walks the
// records without trusting any size: a record that crosses the metafile's
// end, a size below the record header or a header that lies is damage.
// Parameters are read by index through `Param`, which answers whether the
// record holds that word, so that a player never reads past its record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/metafile.h"

namespace win::gdi::mf {

struct Record {
  std::size_t offset;  // of rdSize, in bytes
  DWORD words;         // rdSize
  WORD function;
  // Parameter words of the record.
  std::size_t Params() const { return words - 3; }
};

// The header and the records (the end record left out); false when the
// bytes are not a sound metafile.
bool Parse(const std::vector<std::uint8_t>& bytes, METAHEADER* header, std::vector<Record>* records);

// Parameter word `i` of a record; false (and 0) past the record's end.
bool Param(const std::vector<std::uint8_t>& bytes, const Record& r, std::size_t i, WORD* out);
inline std::int16_t Signed(WORD w) { return static_cast<std::int16_t>(w); }

// The parameter words a function needs at least, -1 for a function the
// player does not know (its record is skipped).
int MinParams(WORD function);

// Records appended one by one; `Finish` puts the header before them and
// the end record after them.
class Writer {
 public:
  void Add(WORD function, const std::vector<WORD>& params);
  // A slot for a new object: the first free one.
  int NewSlot();
  void FreeSlot(int slot);
  std::vector<std::uint8_t> Finish(WORD type) const;

 private:
  std::vector<std::uint8_t> body_;
  DWORD maxRecord_ = 3;
  std::vector<bool> slots_;
};

// Words of a text (padded to a word) and of a COLORREF or DWORD.
void PutText(std::vector<WORD>& params, const char* text, int count);
inline void PutDword(std::vector<WORD>& params, DWORD v) {
  params.push_back(static_cast<WORD>(v & 0xFFFF));
  params.push_back(static_cast<WORD>(v >> 16));
}

// A placeable header in front: checked (key, checksum) and taken off.
// Answers false for a file with the key and a wrong checksum; a file
// without the key is left as it is.
bool StripPlaceable(std::vector<std::uint8_t>& bytes, METAFILEHEADER_PLACEABLE* header, bool* had);
WORD PlaceableChecksum(const METAFILEHEADER_PLACEABLE& header);

}  // namespace win::gdi::mf
