// Metafile bytes: checked reading, records written, placeable headers.
#include "gdi/metafile_format.h"

#include <cstring>

namespace win::gdi::mf {
namespace {

WORD Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}
DWORD Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Word(b, at) | (static_cast<DWORD>(Word(b, at + 2)) << 16);
}
void PutWord(std::vector<std::uint8_t>& b, WORD w) {
  b.push_back(static_cast<std::uint8_t>(w & 0xFF));
  b.push_back(static_cast<std::uint8_t>(w >> 8));
}
void PutDwordBytes(std::vector<std::uint8_t>& b, DWORD v) {
  PutWord(b, static_cast<WORD>(v & 0xFFFF));
  PutWord(b, static_cast<WORD>(v >> 16));
}

}  // namespace

bool Parse(const std::vector<std::uint8_t>& bytes, METAHEADER* header, std::vector<Record>* records) {
  records->clear();
  if (bytes.size() < sizeof(METAHEADER)) return false;
  METAHEADER h{};
  h.mtType = Word(bytes, 0);
  h.mtHeaderSize = Word(bytes, 2);
  h.mtVersion = Word(bytes, 4);
  h.mtSize = Dword(bytes, 6);
  h.mtNoObjects = Word(bytes, 10);
  h.mtMaxRecord = Dword(bytes, 12);
  h.mtNoParameters = Word(bytes, 16);
  if ((h.mtType != 1 && h.mtType != 2) || h.mtHeaderSize != 9) return false;
  if (h.mtVersion != 0x0100 && h.mtVersion != 0x0300) return false;
  if (h.mtSize < 9 + 3 || h.mtSize > bytes.size() / 2) return false;
  const std::size_t end = static_cast<std::size_t>(h.mtSize) * 2;
  std::size_t at = 18;
  while (at < end) {
    if (end - at < 6) return false;
    const DWORD words = Dword(bytes, at);
    const WORD function = Word(bytes, at + 4);
    if (words < 3 || words > (end - at) / 2) return false;
    if (function == 0) break;
    records->push_back({at, words, function});
    at += static_cast<std::size_t>(words) * 2;
  }
  *header = h;
  return true;
}

bool Param(const std::vector<std::uint8_t>& bytes, const Record& r, std::size_t i, WORD* out) {
  *out = 0;
  if (i >= r.Params()) return false;
  const std::size_t at = r.offset + 6 + i * 2;
  if (at + 2 > bytes.size()) return false;
  *out = Word(bytes, at);
  return true;
}

int MinParams(WORD function) {
  switch (function) {
    case META_SAVEDC:
    case META_REALIZEPALETTE:
      return 0;
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETRELABS:
    case META_SETPOLYFILLMODE:
    case META_SETSTRETCHBLTMODE:
    case META_SETTEXTCHAREXTRA:
    case META_RESTOREDC:
    case META_SELECTOBJECT:
    case META_SELECTCLIPREGION:
    case META_SETTEXTALIGN:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT:
    case META_TEXTOUT:
    case META_POLYGON:
    case META_POLYLINE:
    case META_POLYPOLYGON:
      return 1;
    case META_SETBKCOLOR:
    case META_SETTEXTCOLOR:
    case META_SETTEXTJUSTIFICATION:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG:
    case META_LINETO:
    case META_MOVETO:
    case META_OFFSETCLIPRGN:
    case META_SETMAPPERFLAGS:
    case META_ESCAPE:
      return 2;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_ELLIPSE:
    case META_FLOODFILL:
    case META_RECTANGLE:
    case META_SETPIXEL:
    case META_EXTTEXTOUT:
    case META_CREATEBRUSHINDIRECT:
      return 4;
    case META_CREATEPENINDIRECT:
      return 5;
    case META_ROUNDRECT:
    case META_PATBLT:
      return 6;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
      return 8;
    case META_DIBBITBLT:
      return 9;  // without a bitmap: the rop, six words and a reserved one
    case META_SETDIBTODEV:
      return 9;
    case META_DIBSTRETCHBLT:
      return 11;
    case META_STRETCHDIB:
      return 11;
    case META_CREATEFONTINDIRECT:
      return 9;  // the LOGFONT's numbers; the face name may be cut short
    default:
      return -1;
  }
}

void Writer::Add(WORD function, const std::vector<WORD>& params) {
  const DWORD words = static_cast<DWORD>(3 + params.size());
  PutDwordBytes(body_, words);
  PutWord(body_, function);
  for (WORD w : params) PutWord(body_, w);
  if (words > maxRecord_) maxRecord_ = words;
}

int Writer::NewSlot() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<int>(i);
    }
  }
  slots_.push_back(true);
  return static_cast<int>(slots_.size() - 1);
}

void Writer::FreeSlot(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < slots_.size()) slots_[slot] = false;
}

std::vector<std::uint8_t> Writer::Finish(WORD type) const {
  std::vector<std::uint8_t> out;
  const DWORD words = static_cast<DWORD>(9 + body_.size() / 2 + 3);
  PutWord(out, type);
  PutWord(out, 9);
  PutWord(out, 0x0300);
  PutDwordBytes(out, words);
  PutWord(out, static_cast<WORD>(slots_.size()));
  PutDwordBytes(out, maxRecord_);
  PutWord(out, 0);
  out.insert(out.end(), body_.begin(), body_.end());
  PutDwordBytes(out, 3);
  PutWord(out, 0);
  return out;
}

void PutText(std::vector<WORD>& params, const char* text, int count) {
  for (int i = 0; i < count; i += 2) {
    const auto lo = static_cast<std::uint8_t>(text[i]);
    const auto hi = i + 1 < count ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    params.push_back(static_cast<WORD>(lo | (hi << 8)));
  }
}

WORD PlaceableChecksum(const METAFILEHEADER_PLACEABLE& header) {
  WORD words[10];
  std::memcpy(words, &header, sizeof words);
  WORD sum = 0;
  for (WORD w : words) sum ^= w;
  return sum;
}

bool StripPlaceable(std::vector<std::uint8_t>& bytes, METAFILEHEADER_PLACEABLE* header, bool* had) {
  *had = false;
  if (bytes.size() < sizeof(METAFILEHEADER_PLACEABLE) || Dword(bytes, 0) != PLACEABLE_KEY) return true;
  METAFILEHEADER_PLACEABLE h;
  std::memcpy(&h, bytes.data(), sizeof h);  // little-endian host
  if (PlaceableChecksum(h) != h.checksum) return false;
  bytes.erase(bytes.begin(), bytes.begin() + sizeof h);
  *header = h;
  *had = true;
  return true;
}

}  // namespace win::gdi::mf
