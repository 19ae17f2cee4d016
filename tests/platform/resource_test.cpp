// Resources: the block in a module's file, the runtime's and built-in cursors
// and icons, strings, bitmaps, accelerators, icon files and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "user/icon.h"
#include "display/png.h"
#include "user/resource_block.h"
#include "user/resource_internal.h"
#include "support.h"
#include "win/bitmap.h"
#include "win/cursor.h"
#include "win/gdiobj.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/resource.h"
#include "win/session.h"
#include "win/task.h"

using namespace win;

namespace {

HINSTANCE TestLib() {
  static HINSTANCE h = LoadLibrary("KVTESTRS");
  return h;
}

std::string Here() { return std::string(KV_SOURCE_DIR) + "/tests/platform"; }

// A copy with `bytes` little-endian bytes of `v` at `at` (empty when outside).
std::vector<std::uint8_t> With(std::vector<std::uint8_t> d, std::size_t at, std::uint32_t v, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > d.size()) return {};
  for (int i = 0; i < bytes; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return d;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::string s = kvtest::ReadFile(path);
  return {s.begin(), s.end()};
}

TEST(Resource, TheRuntimeCarriesItsCursorsAndIcon) {
  for (const char* lib : {"KVEXE416", "KVEXE432"}) {
    HINSTANCE h = LoadLibrary(lib);
    ASSERT_GE(h, 32) << lib;
    for (const char* name : {"DEPLACE", "ferme", "Ouvert"}) {
      HCURSOR c = LoadCursor(h, name);
      ASSERT_NE(c, 0) << lib << " " << name;
      const icon::Picture* p = icon::Of(c);
      ASSERT_NE(p, nullptr);
      EXPECT_FALSE(p->isIcon);
      EXPECT_EQ(p->width, 32);
      EXPECT_EQ(LoadCursor(h, name), c) << "loaded once, shared";
      EXPECT_FALSE(DestroyCursor(c)) << "a shared cursor stays";
    }
    HICON i = LoadIcon(h, "TOPICONE");
    ASSERT_NE(i, 0);
    EXPECT_TRUE(icon::Of(i)->isIcon);
    EXPECT_EQ(LoadCursor(h, "TOPICONE"), 0) << "an icon is no cursor";
    EXPECT_EQ(LoadIcon(h, "NOSUCH"), 0);
    FreeLibrary(h);
  }
}

TEST(Resource, FindLoadLockFree) {
  HINSTANCE h = TestLib();
  ASSERT_GE(h, 32);
  HRSRC r = FindResource(h, "blob", RT_RCDATA);
  ASSERT_NE(r, 0);
  EXPECT_EQ(FindResource(h, "BLOB", RT_RCDATA), r);
  EXPECT_EQ(FindResource(h, "BLOB", RT_BITMAP), 0);
  EXPECT_EQ(FindResource(h, "#42", RT_BITMAP), FindResource(h, MAKEINTRESOURCE(42), RT_BITMAP));
  EXPECT_NE(FindResource(h, "#42", RT_BITMAP), 0);
  EXPECT_EQ(FindResource(h, "", RT_RCDATA), 0);
  EXPECT_EQ(FindResource(h, MAKEINTRESOURCE(0), RT_BITMAP), 0);
  const std::vector<std::uint8_t> file = Bytes(Here() + "/res/mono.bmp");
  ASSERT_EQ(SizeofResource(h, r), file.size());

  HGLOBAL g = LoadResource(h, r);
  ASSERT_NE(g, 0);
  EXPECT_EQ(LoadResource(h, r), g) << "a second load shares the block";
  const void* p = LockResource(g);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, file.data(), file.size()), 0);
  GlobalUnlock(g);
  EXPECT_FALSE(FreeResource(g));
  EXPECT_NE(GlobalSize(g), 0u) << "one use is left";
  EXPECT_FALSE(FreeResource(g));
  EXPECT_EQ(GlobalSize(g), 0u) << "freed with the last use";
  EXPECT_TRUE(FreeResource(g));
  EXPECT_EQ(LoadResource(h, 0), 0);
  EXPECT_EQ(SizeofResource(h, 999), 0u);
}

TEST(Resource, Strings) {
  HINSTANCE h = TestLib();
  char buf[64];
  struct Case {
    UINT id;
    int size;
    const char* text;
  };
  for (Case c : std::vector<Case>{{1, 64, "One"},
                                  {17, 64, "Seventeen, \"quoted\""},
                                  {31, 64, "Caf\xE9"},
                                  {17, 5, "Seve"},
                                  {2, 64, ""},     // in a block, but empty
                                  {16, 64, ""},    // first of the second block
                                  {400, 64, ""}}) {  // no block
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(h, c.id, buf, c.size), static_cast<int>(std::strlen(c.text))) << c.id;
    EXPECT_STREQ(buf, c.text) << c.id;
  }
  EXPECT_EQ(LoadString(h, 1, buf, 0), 0);
}

TEST(Resource, BitmapsAndAccelerators) {
  HINSTANCE h = TestLib();
  gfx::Surface s;
  ASSERT_TRUE(resource::LoadBitmapSurface(h, MAKEINTRESOURCE(42), &s));
  ASSERT_EQ(s.width, 3);
  ASSERT_EQ(s.height, 2);
  EXPECT_EQ(s.pixels, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x808080}));
  ASSERT_TRUE(resource::LoadBitmapSurface(h, "mono", &s));
  EXPECT_EQ(s.bitsPixel, 1);
  EXPECT_EQ(s.pixels, (std::vector<std::uint32_t>{0x000080, 0xFFFF00, 0x000080, 0xFFFF00, 0xFFFF00, 0x000080,
                                                  0xFFFF00, 0x000080}));
  EXPECT_FALSE(resource::LoadBitmapSurface(h, "BLOB", &s));

  // As GDI bitmaps: the colour one at the screen's depth, its pixels kept.
  HBITMAP colour = LoadBitmap(h, MAKEINTRESOURCE(42));
  ASSERT_NE(colour, 0);
  BITMAP bm{};
  ASSERT_EQ(GetObject(colour, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  BYTE bits[2 * 10] = {};
  ASSERT_EQ(GetBitmapBits(colour, sizeof bits, bits), 20);
  EXPECT_EQ(bits[0], 0x00);  // blue, green, red of the red pixel
  EXPECT_EQ(bits[2], 0xFF);
  EXPECT_EQ(bits[3 + 1], 0xFF) << "green";
  EXPECT_TRUE(DeleteObject(colour));
  HBITMAP navy = LoadBitmap(h, "MONO");
  ASSERT_NE(navy, 0);
  GetObject(navy, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24) << "navy and yellow are no monochrome picture";
  DeleteObject(navy);
  EXPECT_EQ(LoadBitmap(h, "NOSUCH"), 0);

  HACCEL a = LoadAccelerators(h, "KEYS");
  ASSERT_NE(a, 0);
  ACCEL e[4];
  ASSERT_EQ(CopyAcceleratorTable(a, e, 4), 3);
  EXPECT_EQ(e[0].key, 3);
  EXPECT_EQ(e[0].cmd, 200);
  EXPECT_EQ(e[1].fVirt, FVIRTKEY | FSHIFT);
  EXPECT_EQ(e[1].key, 0x70);
  EXPECT_EQ(e[2].fVirt, FALT);
  EXPECT_EQ(e[2].key, 'a');
  EXPECT_TRUE(DestroyAcceleratorTable(a));
  EXPECT_FALSE(DestroyAcceleratorTable(a));
  EXPECT_EQ(LoadAccelerators(h, "MAIN"), 0);
}

// Damaged DIBs are refused, never read past their end.
TEST(Resource, DamagedBitmapsAreRefused) {
  std::vector<std::uint8_t> bmp = Bytes(Here() + "/res/rgb.bmp");
  std::vector<std::uint8_t> dib(bmp.begin() + 14, bmp.end());
  gfx::Surface s;
  ASSERT_TRUE(resource::ReadDib(dib, &s));
  auto with = [&](std::size_t at, std::uint32_t v, int bytes) { return With(dib, at, v, bytes); };
  const std::vector<std::vector<std::uint8_t>> bad = {
      {dib.begin(), dib.end() - 1},  // short of its last row
      {dib.begin(), dib.begin() + 30},
      with(4, 0, 4),                 // width 0
      with(8, 100000, 4),            // too tall for its bits
      with(14, 16, 2),               // 16 bits a pixel
      with(16, 1, 4),                // compressed
      with(0, 64, 4),                // header larger than the data
  };
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(resource::ReadDib(bad[i], &s)) << "case " << i;
}

TEST(Resource, BuiltInSetsAndIconFiles) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  ASSERT_NE(arrow, 0);
  EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
  for (LPCSTR id : {IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON, IDC_SIZENWSE, IDC_SIZENESW,
                    IDC_SIZEWE, IDC_SIZENS}) {
    EXPECT_NE(LoadCursor(0, id), 0);
  }
  for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    EXPECT_NE(LoadIcon(0, id), 0);
  }
  EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
  const icon::Picture* p = icon::Of(LoadCursor(0, IDC_CROSS));
  EXPECT_EQ(p->hotSpot.x, 8);
  EXPECT_EQ(p->hotSpot.y, 8);

  // Files of the session.
  kvtest::FreshSession();
  const std::string c = session::DriveOf('C')->folder;
  kvtest::WriteFile(c + "/APP.ICO", kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/platform/res/hand.ico"));
  kvtest::WriteFile(c + "/ARROW.CUR", kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/platform/res/arrow.cur"));
  kvtest::WriteFile(c + "/TEXT.TXT", "hello");
  EXPECT_EQ(ExtractIcon(0, "C:\\APP.ICO", -1), 1);
  HICON i = ExtractIcon(0, "C:\\APP.ICO", 0);
  ASSERT_GT(i, 1);
  EXPECT_EQ(ExtractIcon(0, "C:\\APP.ICO", 1), 0);
  EXPECT_EQ(ExtractIcon(0, "C:\\TEXT.TXT", 0), 1);
  EXPECT_EQ(ExtractIcon(0, "C:\\NONE.ICO", 0), 0);
  EXPECT_TRUE(DestroyIcon(i));
  EXPECT_FALSE(DestroyIcon(i));
  HCURSOR f = LoadCursorFromFile("C:\\ARROW.CUR");
  ASSERT_NE(f, 0);
  EXPECT_EQ(LoadCursorFromFile("C:\\APP.ICO"), 0) << "an icon file is no cursor";
  EXPECT_TRUE(DestroyCursor(f));

  std::string path = ModuleLinuxPath(TestLib());
  std::string dosPath;
  ASSERT_EQ(dos::DosPathOf(path, &dosPath), 0);
  EXPECT_EQ(ExtractIcon(0, dosPath.c_str(), -1), 1);
  HICON app = ExtractIcon(0, dosPath.c_str(), 0);
  EXPECT_GT(app, 1);
  DestroyIcon(app);
}

// Every way an icon file can lie about itself is refused.
TEST(Resource, DamagedIconFilesAreRefused) {
  const std::vector<std::uint8_t> ico = Bytes(std::string(KV_SOURCE_DIR) + "/platform/res/hand.ico");
  icon::Picture p;
  ASSERT_TRUE(icon::ReadFile(ico, true, 32, 32, &p));
  auto with = [&](std::size_t at, std::uint32_t v, int bytes) { return With(ico, at, v, bytes); };
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
      {"empty", {}},
      {"header only", {ico.begin(), ico.begin() + 6}},
      {"cut", {ico.begin(), ico.end() - 1}},
      {"reserved", with(0, 1, 2)},
      {"type 3", with(2, 3, 2)},
      {"no images", with(4, 0, 2)},
      {"more entries than the file", with(4, 200, 2)},
      {"image past the end", with(6 + 12, 0x10000, 4)},
      {"size past the end", with(6 + 8, 0x10000, 4)},
      {"png image", with(22, 0x474E5089, 4)},
      {"odd height", with(22 + 8, 63, 4)},
      {"planes", with(22 + 12, 2, 2)},
      {"16 bits", with(22 + 14, 16, 2)},
      {"compressed", with(22 + 16, 2, 4)},
      {"colour table too big", with(22 + 32, 17, 4)},
      {"taller than its bits", with(22 + 8, 128, 4)},
  };
  for (const auto& [what, bytes] : bad) EXPECT_FALSE(icon::ReadFile(bytes, true, 32, 32, &p)) << what;
  EXPECT_FALSE(icon::ReadFile(ico, false, 32, 32, &p)) << "an icon file read as a cursor";
}

TEST(Resource, DamagedBlocksAreRefused) {
  std::vector<resource::Item> items = {{{resource::RT_RCDATA, {}}, {0, "A"}, {1, 2, 3}},
                                       {{0, "TYPE"}, {7, {}}, {}}};
  std::vector<std::uint8_t> b = resource::Write(items);
  auto back = resource::Read(b);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].name.text, "A");
  EXPECT_EQ((*back)[1].type.text, "TYPE");
  EXPECT_EQ((*back)[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
  auto with = [&](std::size_t at, std::uint32_t v) { return With(b, at, v, 4); };
  EXPECT_FALSE(resource::Read({b.begin(), b.end() - 1}));
  EXPECT_FALSE(resource::Read(with(0, 0)));               // magic
  EXPECT_FALSE(resource::Read(with(8, 1000)));            // count
  EXPECT_FALSE(resource::Read(with(16 + 4, 0x80000000u | 5000)));  // name offset
  EXPECT_FALSE(resource::Read(with(16 + 4, 0x12345)));    // id too large
  EXPECT_FALSE(resource::Read(with(16 + 12, 1000)));      // data size

  // A file without the section has no resources; a non-ELF file is unreadable.
  kvtest::TempDir dir;
  kvtest::WriteFile(dir.path() + "/x", "not an ELF file");
  EXPECT_FALSE(resource::SectionOfFile(dir.path() + "/x"));
  auto none = resource::SectionOfFile(ModuleLinuxPath(0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The built-in and the runtime's drawings against a golden picture.
TEST(Resource, DrawingsMatchTheirGolden) {
  std::vector<HICON> all;
  for (WORD id : {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645}) {
    all.push_back(LoadCursor(0, MAKEINTRESOURCE(id)));
  }
  for (WORD id = 32512; id <= 32516; ++id) all.push_back(LoadIcon(0, MAKEINTRESOURCE(id)));
  HINSTANCE rt = LoadLibrary("KVEXE416");
  for (const char* n : {"DEPLACE", "FERME", "OUVERT"}) all.push_back(LoadCursor(rt, n));
  all.push_back(LoadIcon(rt, "TOPICONE"));
  gfx::Surface sheet = gfx::MakeSurface(static_cast<int>(all.size()) * 36 + 4, 40, 24, 0x008080);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const icon::Picture* p = icon::Of(all[k]);
    ASSERT_NE(p, nullptr) << k;
    for (int y = 0; y < p->height; ++y) {
      for (int x = 0; x < p->width; ++x) {
        std::uint32_t& px = sheet.Row(4 + y)[4 + static_cast<int>(k) * 36 + x];
        const std::size_t i = static_cast<std::size_t>(y) * p->width + x;
        px = ((p->andMask[i] ? px : 0) ^ p->xorColor[i]) & 0xFFFFFF;
      }
    }
  }
  FreeLibrary(rt);
  std::string why = gfx::png::CheckGolden(sheet, Here() + "/golden/shell/cursors.png");
  EXPECT_EQ(why, "");
}

}  // namespace
