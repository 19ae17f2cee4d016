// Metafiles: the bytes recorded, recording then playing against drawing
// directly, disk and placeable files, bits and copies, enumeration, the
// clipboard, and damaged metafiles refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi/gdi_objects.h"
#include "../../support/fuzz.h"
#include "../../support/support.h"
#include "win/bitmap.h"
#include "win/clipboard.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/rgn.h"
#include "win/text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BitsOf(win::HMETAFILE mf) {
  Bytes b(win::GetMetaFileBitsEx(mf, 0, nullptr));
  win::GetMetaFileBitsEx(mf, static_cast<win::UINT>(b.size()), b.data());
  return b;
}

std::vector<win::WORD> Words(const Bytes& b) {
  std::vector<win::WORD> w(b.size() / 2);
  std::memcpy(w.data(), b.data(), w.size() * 2);
  return w;
}

TEST(MetafileBytes, RecordsAreTheCallsLastArgumentFirst) {
  const win::HDC dc = win::CreateMetaFile(nullptr);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::TECHNOLOGY), win::DT_METAFILE);
  win::MoveTo(dc, 10, 20);
  win::LineTo(dc, 30, 40);
  win::SetTextColor(dc, 0x00123456);
  const win::HPEN pen = win::CreatePen(win::PS_DASH, 3, 0x000000FF);
  win::SelectObject(dc, pen);
  win::Rectangle(dc, 1, 2, 3, 4);
  win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  win::SelectObject(dc, pen);  // already in the table: selected by its slot
  win::TextOut(dc, 5, 6, "abc", 3);
  const win::HMETAFILE mf = win::CloseMetaFile(dc);
  ASSERT_NE(mf, 0);
  EXPECT_EQ(win::handles::KindOf(dc), win::handles::Kind::none);
  win::DeleteObject(pen);

  const std::vector<win::WORD> expect = {
      // header: memory, 9 words, version 3.0, size 70 words, 2 objects, largest record 8, 0
      1, 9, 0x0300, 70, 0, 2, 8, 0, 0,
      5, 0, 0x0214, 20, 10,                          // MoveTo(10, 20)
      5, 0, 0x0213, 40, 30,                          // LineTo(30, 40)
      5, 0, 0x0209, 0x3456, 0x0012,                  // SetTextColor
      8, 0, 0x02FA, 1, 3, 0, 0x00FF, 0,              // CreatePenIndirect: slot 0
      4, 0, 0x012D, 0,                               // SelectObject(slot 0)
      7, 0, 0x041B, 4, 3, 2, 1,                      // Rectangle(1, 2, 3, 4)
      8, 0, 0x02FA, 0, 0, 0, 0, 0,                   // the black pen: slot 1
      4, 0, 0x012D, 1,
      4, 0, 0x012D, 0,
      8, 0, 0x0521, 3, 'a' | ('b' << 8), 'c', 6, 5,  // TextOut(5, 6, "abc")
      3, 0, 0,                                       // end
  };
  EXPECT_EQ(Words(BitsOf(mf)), expect);
  EXPECT_TRUE(win::DeleteMetaFile(mf));
  EXPECT_FALSE(win::DeleteMetaFile(mf));
  EXPECT_EQ(win::CloseMetaFile(win::CreateCompatibleDC(0)), 0);  // not a metafile DC
}

// A white 24-bit bitmap in a memory DC.
struct Canvas {
  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
  Canvas(int w, int h) {
    dc = win::CreateCompatibleDC(0);
    bitmap = win::CreateBitmap(w, h, 1, 24, nullptr);
    old = win::SelectObject(dc, bitmap);
    win::PatBlt(dc, 0, 0, w, h, 0x00FF0062);
  }
  ~Canvas() {
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  const std::vector<std::uint32_t>& Pixels() const { return win::gdi::BitmapOf(bitmap)->surface.pixels; }
};

// The picture both drawn directly and recorded: pens, brushes, shapes,
// text, mapping, clipping, saved states.
void Picture(win::HDC dc) {
  const win::HPEN pen = win::CreatePen(win::PS_SOLID, 2, win::RGB(200, 0, 0));
  const win::HBRUSH brush = win::CreateHatchBrush(win::HS_DIAGCROSS, win::RGB(0, 0, 200));
  const win::HFONT font = win::CreateFont(-18, 0, 0, 0, win::FW_BOLD, 0, 1, 0, 0, 0, 0, 0, 0, "Times New Roman");
  const win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
  const win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
  win::Rectangle(dc, 10, 10, 90, 60);
  win::Ellipse(dc, 100, 10, 180, 70);
  const win::POINT tri[] = {{20, 120}, {60, 80}, {100, 120}};
  win::Polygon(dc, tri, 3);
  win::MoveTo(dc, 120, 80);
  win::LineTo(dc, 190, 130);
  win::SaveDC(dc);
  win::SetWindowOrg(dc, -100, -60);
  win::IntersectClipRect(dc, 0, 0, 40, 80);
  win::Pie(dc, 0, 0, 60, 60, 60, 30, 30, 0);
  win::RestoreDC(dc, -1);
  const win::HGDIOBJ oldFont = win::SelectObject(dc, font);
  win::SetTextColor(dc, win::RGB(0, 120, 0));
  win::SetBkColor(dc, win::RGB(255, 255, 0));
  win::TextOut(dc, 10, 130, "Metafile", 8);
  const win::RECT r{110, 140, 190, 160};
  win::ExtTextOut(dc, 112, 140, win::ETO_OPAQUE | win::ETO_CLIPPED, &r, "Clipped text", 12, nullptr);
  win::RECT box{10, 160, 100, 195};
  win::SetBkMode(dc, win::TRANSPARENT);
  win::DrawText(dc, "Drawn &text in lines", -1, &box, win::DT_WORDBREAK | win::DT_NOPREFIX);
  win::SetPixel(dc, 195, 195, win::RGB(1, 2, 3));
  // Bitmaps go in as DIBs, copied and stretched.
  const win::HDC mem = win::CreateCompatibleDC(0);
  const win::HBITMAP bits = win::CreateBitmap(8, 8, 1, 24, nullptr);
  const win::HGDIOBJ oldBits = win::SelectObject(mem, bits);
  win::PatBlt(mem, 0, 0, 8, 8, 0x00000042);
  for (int i = 0; i < 8; ++i) win::SetPixel(mem, i, i, win::RGB(255, 128, 0));
  win::BitBlt(dc, 120, 100, 8, 8, mem, 0, 0, 0x00CC0020);        // SRCCOPY
  win::StretchBlt(dc, 140, 95, 24, 16, mem, 0, 0, 8, 8, 0x00CC0020);
  win::SelectObject(mem, oldBits);
  win::DeleteDC(mem);
  win::DeleteObject(bits);
  const win::RECT fill{150, 170, 180, 190};
  win::FillRect(dc, &fill, static_cast<win::HBRUSH>(win::GetStockObject(win::GRAY_BRUSH)));
  win::SelectObject(dc, oldFont);
  win::SelectObject(dc, oldBrush);
  win::SelectObject(dc, oldPen);
  win::DeleteObject(pen);
  win::DeleteObject(brush);
  win::DeleteObject(font);
}

TEST(MetafilePlay, RecordedPictureEqualsTheDrawnOne) {
  Canvas direct(200, 200), played(200, 200);
  Picture(direct.dc);
  const win::HDC rec = win::CreateMetaFile(nullptr);
  Picture(rec);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);
  ASSERT_TRUE(win::PlayMetaFile(played.dc, mf));
  EXPECT_EQ(played.Pixels(), direct.Pixels());
  // Playing leaves the DC as it was and its objects deleted.
  EXPECT_EQ(win::SelectObject(played.dc, win::GetStockObject(win::BLACK_PEN)), win::GetStockObject(win::BLACK_PEN));
  EXPECT_EQ(win::GetTextColor(played.dc), win::RGB(0, 0, 0));
  const int pens = win::handles::Count(win::handles::Kind::pen);
  const int fonts = win::handles::Count(win::handles::Kind::font);
  win::PlayMetaFile(played.dc, mf);
  EXPECT_EQ(win::handles::Count(win::handles::Kind::pen), pens);
  EXPECT_EQ(win::handles::Count(win::handles::Kind::font), fonts);

  // Enumerated, each record played by the procedure: the same picture.
  Canvas enumerated(200, 200);
  struct Count {
    int records = 0;
    int stopAt = -1;
  } all;
  const auto proc = [](win::HDC dc, win::HANDLETABLE* table, win::METARECORD* record, int objects,
                       win::LPARAM data) {
    auto* n = reinterpret_cast<Count*>(data);
    if (n->records++ == n->stopAt) return 0;
    win::PlayMetaFileRecord(dc, table, record, static_cast<win::UINT>(objects));
    return 1;
  };
  EXPECT_TRUE(win::EnumMetaFile(enumerated.dc, mf, proc, reinterpret_cast<win::LPARAM>(&all)));
  EXPECT_EQ(enumerated.Pixels(), direct.Pixels());
  Count three;
  three.stopAt = 2;
  EXPECT_FALSE(win::EnumMetaFile(enumerated.dc, mf, proc, reinterpret_cast<win::LPARAM>(&three)));
  EXPECT_EQ(three.records, 3);
  win::DeleteMetaFile(mf);
}

TEST(MetafileFiles, DiskPlaceableBitsAndCopies) {
  const std::string root = kvtest::FreshSession();
  const win::HDC rec = win::CreateMetaFile("C:\\PIC.WMF");
  ASSERT_NE(rec, 0);
  win::Rectangle(rec, 0, 0, 20, 10);
  const win::HMETAFILE disk = win::CloseMetaFile(rec);
  ASSERT_NE(disk, 0);
  const std::string onDisk = kvtest::ReadFile(root + "/drive_c/PIC.WMF");
  ASSERT_EQ(onDisk.size(), BitsOf(disk).size());
  EXPECT_EQ(onDisk[0], 2);  // a disk metafile
  const win::HMETAFILE read = win::GetMetaFile("c:\\pic.wmf");
  ASSERT_NE(read, 0);
  EXPECT_EQ(BitsOf(read), BitsOf(disk));

  // A placeable header in front, as image files carry it.
  win::METAFILEHEADER_PLACEABLE ph{win::PLACEABLE_KEY, 0, {0, 0, 20, 10}, 1440, 0, 0};
  ph.checksum = 0;
  {
    win::WORD w[10];
    std::memcpy(w, &ph, sizeof w);
    for (win::WORD x : w) ph.checksum ^= x;
  }
  std::string placeable(reinterpret_cast<const char*>(&ph), sizeof ph);
  kvtest::WriteFile(root + "/drive_c/PLACE.WMF", placeable + onDisk);
  const win::HMETAFILE p = win::GetMetaFile("C:\\PLACE.WMF");
  ASSERT_NE(p, 0);
  EXPECT_EQ(BitsOf(p), BitsOf(disk));
  placeable[20] ^= 1;  // checksum wrong
  kvtest::WriteFile(root + "/drive_c/BAD.WMF", placeable + onDisk);
  EXPECT_EQ(win::GetMetaFile("C:\\BAD.WMF"), 0);
  EXPECT_EQ(win::GetMetaFile("C:\\NONE.WMF"), 0);

  // Copies in memory and on disk; bits out and back.
  const win::HMETAFILE mem = win::CopyMetaFile(disk, nullptr);
  EXPECT_EQ(BitsOf(mem)[0], 1);
  const win::HMETAFILE copy = win::CopyMetaFile(mem, "C:\\COPY.WMF");
  EXPECT_EQ(kvtest::ReadFile(root + "/drive_c/COPY.WMF"), onDisk);
  const Bytes before = BitsOf(mem);
  const win::HGLOBAL bits = win::GetMetaFileBits(mem);
  ASSERT_NE(bits, 0);
  EXPECT_EQ(win::handles::KindOf(mem), win::handles::Kind::none);
  EXPECT_EQ(win::GlobalSize(bits), before.size());
  const win::HMETAFILE back = win::SetMetaFileBits(bits);
  ASSERT_NE(back, 0);
  EXPECT_EQ(BitsOf(back), before);
  EXPECT_EQ(win::GlobalSize(bits), 0u);  // the block became the metafile
  for (win::HMETAFILE h : {disk, read, p, copy, back}) EXPECT_TRUE(win::DeleteMetaFile(h));
}

TEST(MetafileClipboard, PictureFormatOwnsItsMetafile) {
  const win::HDC rec = win::CreateMetaFile(nullptr);
  win::Ellipse(rec, 0, 0, 40, 40);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, sizeof(win::METAFILEPICT));
  *static_cast<win::METAFILEPICT*>(win::GlobalLock(block)) = {win::MM_TEXT, 40, 40, mf};
  win::GlobalUnlock(block);
  ASSERT_TRUE(win::OpenClipboard(0));
  win::EmptyClipboard();
  ASSERT_EQ(win::SetClipboardData(win::CF_METAFILEPICT, block), block);
  const win::HGLOBAL got = win::GetClipboardData(win::CF_METAFILEPICT);
  const win::METAFILEPICT pict = *static_cast<win::METAFILEPICT*>(win::GlobalLock(got));
  win::GlobalUnlock(got);
  Canvas c(40, 40);
  EXPECT_TRUE(win::PlayMetaFile(c.dc, pict.hMF));
  EXPECT_GT(std::count(c.Pixels().begin(), c.Pixels().end(), 0u), 20);  // the black outline
  win::EmptyClipboard();
  win::CloseClipboard();
  EXPECT_EQ(win::handles::KindOf(mf), win::handles::Kind::none);
}

// A small sound metafile to damage (a pen first when asked: random damage
// leaves it out, a wide pen being slow to draw, not a fault).
Bytes Sample(bool pen = true) {
  const win::HDC rec = win::CreateMetaFile(nullptr);
  const win::HPEN thin = pen ? win::CreatePen(win::PS_SOLID, 1, 0) : 0;
  if (pen) win::SelectObject(rec, thin);
  const win::POINT pts[] = {{0, 0}, {10, 10}, {20, 0}};
  win::Polyline(rec, pts, 3);
  win::TextOut(rec, 1, 1, "Hello", 5);
  const win::RECT r{0, 0, 10, 10};
  const std::int16_t dx[] = {3, 3, 3};
  win::ExtTextOut(rec, 2, 2, win::ETO_CLIPPED, &r, "abc", 3, dx);
  const win::HDC mem = win::CreateCompatibleDC(0);
  const win::HBITMAP bits = win::CreateBitmap(4, 4, 1, 24, nullptr);
  const win::HGDIOBJ oldBits = win::SelectObject(mem, bits);
  win::BitBlt(rec, 5, 5, 4, 4, mem, 0, 0, 0x00CC0020);
  win::SelectObject(mem, oldBits);
  win::DeleteDC(mem);
  win::DeleteObject(bits);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);
  if (pen) win::DeleteObject(thin);
  Bytes b = BitsOf(mf);
  win::DeleteMetaFile(mf);
  return b;
}

void PutWord(Bytes& b, std::size_t at, win::WORD w) {
  b[at] = static_cast<std::uint8_t>(w & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

TEST(MetafileDamage, RefusedNeverOverRead) {
  const Bytes good = Sample();
  Canvas c(30, 30);
  {
    const win::HMETAFILE mf = win::SetMetaFileBitsEx(static_cast<win::UINT>(good.size()), good.data());
    ASSERT_NE(mf, 0);
    EXPECT_TRUE(win::PlayMetaFile(c.dc, mf));
    win::DeleteMetaFile(mf);
  }
  // Offsets in the sample: header 18 bytes; CreatePenIndirect (8 words) at
  // 18, SelectObject at 34, Polyline (10 words) at 42, TextOut at 62.
  struct Damage {
    const char* what;
    void (*apply)(Bytes&);
    bool structural;  // refused when the bits are taken, not only when played
  };
  const Damage cases[] = {
      {"cut short", [](Bytes& b) { b.resize(b.size() - 7); }, true},
      {"header size", [](Bytes& b) { PutWord(b, 2, 8); }, true},
      {"version", [](Bytes& b) { PutWord(b, 4, 0x0200); }, true},
      {"size beyond the bytes", [](Bytes& b) { PutWord(b, 6, static_cast<win::WORD>(b.size())); }, true},
      {"record size 2", [](Bytes& b) { PutWord(b, 18, 2); }, true},
      {"record past the end", [](Bytes& b) { PutWord(b, 42, 0x7FFF); }, true},
      {"polyline count", [](Bytes& b) { PutWord(b, 48, 400); }, false},
      {"text count", [](Bytes& b) { PutWord(b, 68, 300); }, false},
      {"negative text count", [](Bytes& b) { PutWord(b, 68, 0x8000); }, false},
      {"object slot", [](Bytes& b) { PutWord(b, 40, 7); }, false},
      {"pen record too short", [](Bytes& b) { PutWord(b, 18, 4); }, true},
      // The last record before the end record carries a 4x4 24-bit DIB (a
      // 40-byte header, 48 bytes of rows); its height made 40.
      {"bitmap taller than its rows", [](Bytes& b) { PutWord(b, b.size() - 6 - 88 + 8, 40); }, false},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes b = good;
    d.apply(b);
    const win::HMETAFILE mf = win::SetMetaFileBitsEx(static_cast<win::UINT>(b.size()), b.data());
    if (d.structural) {
      EXPECT_EQ(mf, 0);
    } else {
      ASSERT_NE(mf, 0);
      EXPECT_FALSE(win::PlayMetaFile(c.dc, mf));
    }
    if (mf) win::DeleteMetaFile(mf);
  }
  // Random damage: refused or played, never a crash or a read past the end
  // (the sanitizer build watches).
  std::mt19937 rng(1234);
  const Bytes plain = Sample(false);
  const std::string seed(plain.begin(), plain.end());
  for (int i = 0; i < 2000; ++i) {
    std::string s = seed;
    kvtest::fuzz::Mutate(s, rng);
    const win::HMETAFILE mf = win::SetMetaFileBitsEx(static_cast<win::UINT>(s.size()),
                                                     reinterpret_cast<const win::BYTE*>(s.data()));
    if (mf) {
      win::PlayMetaFile(c.dc, mf);
      win::DeleteMetaFile(mf);
    }
  }
  EXPECT_EQ(win::handles::Count(win::handles::Kind::metafile), 0);
}

}  // namespace
