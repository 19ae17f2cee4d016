// Metafile objects and their calls: closing a recording, disk metafiles,
// copies, bits, and playing records on a DC.
//
// Playing checks each record before it acts: its function's parameters
// must lie inside it (texts, point lists and width arrays included) and an
// object slot must lie inside the handle table. A record that fails ends
// the playing with an error. Functions the player does not know are
// skipped, as Windows skips them. The DC's attributes are saved around a
// playing and the objects it made are deleted after it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kernel/handles.h"
#include "gdi/metafile_format.h"
#include "gdi/metafile_internal.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/dos.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/rgn.h"
#include "win/text.h"

namespace win::gdi {

HMETAFILE NewMetaFile(std::vector<std::uint8_t> bytes, std::string file) {
  auto* m = new MetaFile{std::move(bytes), std::move(file)};
  const HMETAFILE h = handles::Add(handles::Kind::metafile, m);
  if (!h) delete m;
  return h;
}

MetaFile* MetaFileOf(HMETAFILE mf) { return handles::As<MetaFile>(mf, handles::Kind::metafile); }

namespace {

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A memory metafile of checked bytes; 0 when they are not a metafile.
HMETAFILE FromBytes(std::vector<std::uint8_t> bytes) {
  METAHEADER header{};
  std::vector<mf::Record> records;
  if (!mf::Parse(bytes, &header, &records)) return 0;
  return NewMetaFile(std::move(bytes), {});
}

bool LinuxFile(LPCSTR dosPath, std::string* path) { return dosPath && *dosPath && dos::LinuxPath(dosPath, path) == 0; }

// One playing: the bytes, the record, its parameters by index.
struct Player {
  HDC dc;
  HANDLETABLE* table;
  UINT objects;
  const std::vector<std::uint8_t>& bytes;
  const mf::Record& rec;

  bool Has(std::size_t words) const { return rec.Params() >= words; }
  WORD U(std::size_t i) const {
    WORD w = 0;
    mf::Param(bytes, rec, i, &w);
    return w;
  }
  int S(std::size_t i) const { return mf::Signed(U(i)); }
  DWORD D(std::size_t i) const { return U(i) | (static_cast<DWORD>(U(i + 1)) << 16); }
  // `n` bytes of text from parameter `i` (words), when they lie inside.
  bool Text(std::size_t i, int n, std::string* out) const {
    if (n < 0 || !Has(i + (static_cast<std::size_t>(n) + 1) / 2)) return false;
    out->clear();
    for (int k = 0; k < n; ++k) {
      const WORD w = U(i + k / 2);
      out->push_back(static_cast<char>(k % 2 ? w >> 8 : w & 0xFF));
    }
    return true;
  }
  bool Points(std::size_t i, int n, std::vector<POINT>* out) const {
    if (n < 0 || !Has(i + 2 * static_cast<std::size_t>(n))) return false;
    out->clear();
    for (int k = 0; k < n; ++k) {
      out->push_back({static_cast<std::int16_t>(S(i + 2 * k)), static_cast<std::int16_t>(S(i + 2 * k + 1))});
    }
    return true;
  }
  // A new object into the first free slot.
  bool Keep(HGDIOBJ object) const {
    for (UINT k = 0; k < objects; ++k) {
      if (!table->objectHandle[k]) {
        table->objectHandle[k] = object;
        return true;
      }
    }
    if (object) DeleteObject(object);
    return false;
  }
  HGDIOBJ* Slot(std::size_t i) const {
    const WORD k = U(i);
    return k < objects ? &table->objectHandle[k] : nullptr;
  }

  // The bytes of the record from parameter `i` to its end.
  const std::uint8_t* From(std::size_t i, std::size_t* size) const {
    *size = (rec.Params() - std::min(i, rec.Params())) * 2;
    return bytes.data() + rec.offset + 6 + i * 2;
  }
  // A DIB (header, colour table, rows) from parameter `i`, when all of it
  // lies inside the record: its header and its rows.
  bool Dib(std::size_t i, UINT usage, const BITMAPINFO** info, const void** bits) const;

  bool Play() const;
};

bool Player::Dib(std::size_t i, UINT usage, const BITMAPINFO** info, const void** bits) const {
  std::size_t size = 0;
  const std::uint8_t* p = From(i, &size);
  if (size < sizeof(BITMAPCOREHEADER)) return false;
  DWORD headerSize = 0;
  std::memcpy(&headerSize, p, sizeof headerSize);
  std::int64_t width = 0, height = 0;
  int bitCount = 0;
  DWORD colors = 0, compression = BI_RGB, image = 0;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, p, sizeof h);
    width = h.bcWidth, height = h.bcHeight, bitCount = h.bcBitCount;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    width = h.biWidth, height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    bitCount = h.biBitCount, colors = h.biClrUsed, compression = h.biCompression, image = h.biSizeImage;
  } else {
    return false;
  }
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || bitCount <= 0 || bitCount > 32) return false;
  if (bitCount <= 8 && (colors == 0 || colors > (1u << bitCount))) colors = 1u << bitCount;
  if (bitCount > 8) colors = 0;
  const std::size_t entry = usage == DIB_PAL_COLORS ? 2 : headerSize == sizeof(BITMAPCOREHEADER) ? 3 : 4;
  const std::size_t stride = static_cast<std::size_t>((width * bitCount + 31) / 32) * 4;
  const std::size_t rows = compression == BI_RGB ? stride * static_cast<std::size_t>(height) : image;
  const std::size_t need = headerSize + colors * entry + rows;
  if (rows == 0 || need > size) return false;
  *info = reinterpret_cast<const BITMAPINFO*>(p);
  *bits = p + headerSize + colors * entry;
  return true;
}

bool Player::Play() const {
  const int need = mf::MinParams(rec.function);
  if (need < 0) return true;  // not known: skipped
  if (!Has(static_cast<std::size_t>(need))) return false;
  std::string text;
  std::vector<POINT> pts;
  switch (rec.function) {
    case META_SETBKCOLOR: SetBkColor(dc, D(0)); return true;
    case META_SETTEXTCOLOR: SetTextColor(dc, D(0)); return true;
    case META_SETMAPPERFLAGS: SetMapperFlags(dc, D(0)); return true;
    case META_SETBKMODE: SetBkMode(dc, S(0)); return true;
    case META_SETMAPMODE: SetMapMode(dc, S(0)); return true;
    case META_SETROP2: SetROP2(dc, S(0)); return true;
    case META_SETRELABS: return true;
    case META_SETPOLYFILLMODE: SetPolyFillMode(dc, S(0)); return true;
    case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc, S(0)); return true;
    case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(dc, S(0)); return true;
    case META_SETTEXTALIGN: SetTextAlign(dc, U(0)); return true;
    case META_SETTEXTJUSTIFICATION: SetTextJustification(dc, S(1), S(0)); return true;
    case META_SETWINDOWORG: SetWindowOrg(dc, S(1), S(0)); return true;
    case META_SETWINDOWEXT: SetWindowExt(dc, S(1), S(0)); return true;
    case META_SETVIEWPORTORG: SetViewportOrg(dc, S(1), S(0)); return true;
    case META_SETVIEWPORTEXT: SetViewportExt(dc, S(1), S(0)); return true;
    case META_OFFSETWINDOWORG: OffsetWindowOrg(dc, S(1), S(0)); return true;
    case META_OFFSETVIEWPORTORG: OffsetViewportOrg(dc, S(1), S(0)); return true;
    case META_SCALEWINDOWEXT: ScaleWindowExt(dc, S(3), S(2), S(1), S(0)); return true;
    case META_SCALEVIEWPORTEXT: ScaleViewportExt(dc, S(3), S(2), S(1), S(0)); return true;
    case META_OFFSETCLIPRGN: OffsetClipRgn(dc, S(1), S(0)); return true;
    case META_EXCLUDECLIPRECT: ExcludeClipRect(dc, S(3), S(2), S(1), S(0)); return true;
    case META_INTERSECTCLIPRECT: IntersectClipRect(dc, S(3), S(2), S(1), S(0)); return true;
    case META_SAVEDC: SaveDC(dc); return true;
    case META_RESTOREDC: RestoreDC(dc, S(0)); return true;
    case META_REALIZEPALETTE: return true;
    case META_MOVETO: MoveTo(dc, S(1), S(0)); return true;
    case META_LINETO: LineTo(dc, S(1), S(0)); return true;
    case META_RECTANGLE: Rectangle(dc, S(3), S(2), S(1), S(0)); return true;
    case META_ELLIPSE: Ellipse(dc, S(3), S(2), S(1), S(0)); return true;
    case META_ROUNDRECT: RoundRect(dc, S(5), S(4), S(3), S(2), S(1), S(0)); return true;
    case META_ARC: Arc(dc, S(7), S(6), S(5), S(4), S(3), S(2), S(1), S(0)); return true;
    case META_CHORD: Chord(dc, S(7), S(6), S(5), S(4), S(3), S(2), S(1), S(0)); return true;
    case META_PIE: Pie(dc, S(7), S(6), S(5), S(4), S(3), S(2), S(1), S(0)); return true;
    case META_PATBLT: PatBlt(dc, S(5), S(4), S(3), S(2), D(0)); return true;
    case META_SETPIXEL: SetPixel(dc, S(3), S(2), D(0)); return true;
    case META_FLOODFILL: FloodFill(dc, S(3), S(2), D(0)); return true;
    case META_POLYLINE:
    case META_POLYGON: {
      if (!Points(1, S(0), &pts)) return false;
      if (rec.function == META_POLYLINE) {
        Polyline(dc, pts.data(), static_cast<int>(pts.size()));
      } else {
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
      }
      return true;
    }
    case META_POLYPOLYGON: {
      const int polys = S(0);
      if (polys < 0 || !Has(1 + static_cast<std::size_t>(polys))) return false;
      std::vector<int> counts;
      int total = 0;
      for (int k = 0; k < polys; ++k) {
        counts.push_back(S(1 + k));
        if (counts.back() < 0) return false;
        total += counts.back();
      }
      if (!Points(1 + polys, total, &pts)) return false;
      PolyPolygon(dc, pts.data(), counts.data(), polys);
      return true;
    }
    case META_TEXTOUT: {
      const int n = S(0);
      if (!Text(1, n, &text)) return false;
      const std::size_t at = 1 + (static_cast<std::size_t>(n) + 1) / 2;
      if (!Has(at + 2)) return false;
      TextOut(dc, S(at + 1), S(at), text.data(), n);
      return true;
    }
    case META_EXTTEXTOUT: {
      const int n = S(2);
      const UINT options = U(3);
      std::size_t at = 4;
      RECT r{};
      const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
      if (hasRect) {
        if (!Has(at + 4)) return false;
        r = {static_cast<std::int16_t>(S(4)), static_cast<std::int16_t>(S(5)), static_cast<std::int16_t>(S(6)),
             static_cast<std::int16_t>(S(7))};
        at += 4;
      }
      if (!Text(at, n, &text)) return false;
      at += (static_cast<std::size_t>(n) + 1) / 2;
      std::vector<std::int16_t> dx;
      if (Has(at + static_cast<std::size_t>(n)) && n > 0) {
        for (int k = 0; k < n; ++k) dx.push_back(static_cast<std::int16_t>(S(at + k)));
      }
      ExtTextOut(dc, S(1), S(0), options, hasRect ? &r : nullptr, text.data(), static_cast<UINT>(n),
                 dx.empty() ? nullptr : dx.data());
      return true;
    }
    case META_STRETCHDIB: {
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      if (!Dib(11, U(2), &info, &bits)) return false;
      StretchDIBits(dc, S(10), S(9), S(8), S(7), S(6), S(5), S(4), S(3), bits, info, U(2), D(0));
      return true;
    }
    case META_DIBSTRETCHBLT: {
      if (rec.Params() == 11) {  // no bitmap: the pattern only
        PatBlt(dc, S(10), S(9), S(8), S(7), D(0));
        return true;
      }
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      if (!Dib(10, DIB_RGB_COLORS, &info, &bits)) return false;
      StretchDIBits(dc, S(9), S(8), S(7), S(6), S(5), S(4), S(3), S(2), bits, info, DIB_RGB_COLORS, D(0));
      return true;
    }
    case META_DIBBITBLT: {
      if (rec.Params() == 9) {
        PatBlt(dc, S(8), S(7), S(6), S(5), D(0));
        return true;
      }
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      if (!Dib(8, DIB_RGB_COLORS, &info, &bits)) return false;
      StretchDIBits(dc, S(7), S(6), S(5), S(4), S(3), S(2), S(5), S(4), bits, info, DIB_RGB_COLORS, D(0));
      return true;
    }
    case META_SETDIBTODEV: {
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      if (!Dib(9, U(0), &info, &bits)) return false;
      SetDIBitsToDevice(dc, S(8), S(7), S(6), S(5), S(4), S(3), U(2), U(1), bits, info, U(0));
      return true;
    }
    case META_SELECTOBJECT: {
      HGDIOBJ* slot = Slot(0);
      if (!slot) return false;
      if (*slot) SelectObject(dc, *slot);
      return true;
    }
    case META_DELETEOBJECT: {
      HGDIOBJ* slot = Slot(0);
      if (!slot) return false;
      if (*slot) DeleteObject(*slot);
      *slot = 0;
      return true;
    }
    case META_CREATEPENINDIRECT: {
      const LOGPEN pen{U(0), {static_cast<std::int16_t>(S(1)), static_cast<std::int16_t>(S(2))}, D(3)};
      Keep(CreatePenIndirect(&pen));
      return true;
    }
    case META_CREATEBRUSHINDIRECT: {
      const LOGBRUSH brush{U(0), D(1), static_cast<std::int16_t>(S(3))};
      // A pattern brush needs its bitmap, which this record cannot carry.
      Keep(brush.lbStyle == BS_PATTERN ? 0 : CreateBrushIndirect(&brush));
      return true;
    }
    case META_CREATEFONTINDIRECT: {
      LOGFONT lf{};
      auto* out = reinterpret_cast<std::uint8_t*>(&lf);
      const std::size_t words = std::min<std::size_t>(rec.Params(), sizeof(LOGFONT) / 2);
      for (std::size_t k = 0; k < words; ++k) {
        out[2 * k] = static_cast<std::uint8_t>(U(k) & 0xFF);
        out[2 * k + 1] = static_cast<std::uint8_t>(U(k) >> 8);
      }
      lf.lfFaceName[LF_FACESIZE - 1] = 0;
      Keep(CreateFontIndirect(&lf));
      return true;
    }
    default:
      return true;  // known but carrying nothing this player draws (palettes, regions, escapes)
  }
}

// Walks the records of a metafile with a handle table; `visit` plays or
// enumerates one record and answers false to stop (a damaged record, or
// the enumeration procedure's 0). Answers false for a damaged metafile or
// a stop.
template <typename Visit>
BOOL Walk(HDC dc, HMETAFILE hmf, Visit visit) {
  const MetaFile* m = MetaFileOf(hmf);
  if (!m || !DCOf(dc)) return FALSE;
  METAHEADER header{};
  std::vector<mf::Record> records;
  if (!mf::Parse(m->bytes, &header, &records)) return FALSE;
  const UINT objects = header.mtNoObjects;
  std::vector<HGDIOBJ> slots(objects ? objects : 1, 0);
  auto* table = reinterpret_cast<HANDLETABLE*>(slots.data());
  const int saved = SaveDC(dc);
  BOOL ok = TRUE;
  for (const mf::Record& r : records) {
    if (!visit(Player{dc, table, objects, m->bytes, r})) {
      ok = FALSE;
      break;
    }
  }
  RestoreDC(dc, saved);
  for (HGDIOBJ h : slots) {
    if (h) DeleteObject(h);
  }
  return ok;
}

}  // namespace
}  // namespace win::gdi

namespace win {

using gdi::MetaFile;
using gdi::MetaFileOf;

HDC CreateMetaFile(LPCSTR file) {
  std::string path;
  if (file && !gdi::LinuxFile(file, &path)) return 0;
  gdi::DC* dc = gdi::NewMetaDC(path);
  return dc ? dc->handle : 0;
}

HMETAFILE CloseMetaFile(HDC hdc) {
  gdi::DC* dc = gdi::DCOf(hdc);
  std::vector<std::uint8_t> bytes;
  std::string file;
  if (!dc || !gdi::FinishMetaDC(*dc, &bytes, &file)) return 0;
  if (!file.empty() && !gdi::WriteFile(file, bytes)) return 0;
  return gdi::NewMetaFile(std::move(bytes), std::move(file));
}

BOOL PlayMetaFile(HDC dc, HMETAFILE mf) {
  return gdi::Walk(dc, mf, [](const gdi::Player& p) { return p.Play(); });
}

void PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects) {
  if (!record || !table || record->rdSize < 3 || record->rdSize > 0x7FFFFFFF / 2) return;
  // The record as bytes of its own, so that its parameters are read only
  // within the size it gives.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(record->rdSize) * 2);
  std::memcpy(bytes.data(), record, bytes.size());
  const gdi::mf::Record r{0, record->rdSize, record->rdFunction};
  gdi::Player{dc, table, objects, bytes, r}.Play();
}

BOOL EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  const MetaFile* m = MetaFileOf(mf);
  return gdi::Walk(dc, mf, [&](const gdi::Player& p) {
    auto* record = reinterpret_cast<METARECORD*>(const_cast<std::uint8_t*>(m->bytes.data() + p.rec.offset));
    return proc(dc, p.table, record, static_cast<int>(p.objects), data) != 0;
  });
}

HMETAFILE GetMetaFile(LPCSTR file) {
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!gdi::LinuxFile(file, &path) || !gdi::ReadFile(path, &bytes)) return 0;
  METAFILEHEADER_PLACEABLE placeable{};
  bool had = false;
  if (!gdi::mf::StripPlaceable(bytes, &placeable, &had)) return 0;
  METAHEADER header{};
  std::vector<gdi::mf::Record> records;
  if (!gdi::mf::Parse(bytes, &header, &records)) return 0;
  return gdi::NewMetaFile(std::move(bytes), path);
}

HMETAFILE CopyMetaFile(HMETAFILE mf, LPCSTR file) {
  const MetaFile* m = MetaFileOf(mf);
  if (!m) return 0;
  std::vector<std::uint8_t> bytes = m->bytes;
  std::string path;
  if (file) {
    if (!gdi::LinuxFile(file, &path)) return 0;
    if (bytes.size() >= 2) bytes[0] = 2, bytes[1] = 0;  // a disk metafile now
    if (!gdi::WriteFile(path, bytes)) return 0;
  } else if (bytes.size() >= 2) {
    bytes[0] = 1, bytes[1] = 0;
  }
  return gdi::NewMetaFile(std::move(bytes), std::move(path));
}

BOOL DeleteMetaFile(HMETAFILE mf) {
  MetaFile* m = MetaFileOf(mf);
  if (!m) return FALSE;
  handles::Remove(mf);
  delete m;
  return TRUE;
}

HGLOBAL GetMetaFileBits(HMETAFILE mf) {
  MetaFile* m = MetaFileOf(mf);
  if (!m || m->bytes.empty()) return 0;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(m->bytes.size()));
  void* p = GlobalLock(block);
  if (!p) return 0;
  std::memcpy(p, m->bytes.data(), m->bytes.size());
  GlobalUnlock(block);
  DeleteMetaFile(mf);
  return block;
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  if (!data) return 0;
  return gdi::FromBytes(std::vector<std::uint8_t>(data, data + size));
}

HMETAFILE SetMetaFileBits(HGLOBAL bits) {
  const DWORD size = GlobalSize(bits);
  const auto* p = static_cast<const BYTE*>(GlobalLock(bits));
  if (!p) return 0;
  // The metafile's own size, when the block is larger than it.
  DWORD used = size;
  if (size >= sizeof(METAHEADER)) {
    DWORD words = 0;
    std::memcpy(&words, p + 6, sizeof words);
    if (words <= size / 2) used = words * 2;
  }
  const HMETAFILE mf = gdi::FromBytes(std::vector<std::uint8_t>(p, p + used));
  GlobalUnlock(bits);
  if (mf) GlobalFree(bits);
  return mf;
}

UINT GetMetaFileBitsEx(HMETAFILE mf, UINT size, void* data) {
  const MetaFile* m = MetaFileOf(mf);
  if (!m) return 0;
  if (!data) return static_cast<UINT>(std::min<std::size_t>(m->bytes.size(), 0xFFFF));
  const std::size_t n = std::min<std::size_t>(size, m->bytes.size());
  std::memcpy(data, m->bytes.data(), n);
  return static_cast<UINT>(n);
}

}  // namespace win
