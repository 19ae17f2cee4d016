// The exported image calls of the runtime loaded by name, as a client
// program uses them, and the outside image library that the runtime loads
// for TIFF, GIF, JPEG and PNG files, in both forms.
#include <cstring>

#include "img_support.h"
#include "output/img_cache.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

namespace {

using namespace imgtest;

class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    lib = win::LoadLibrary(Exe());
    ASSERT_GE(lib, 32);
    task = win::TaskStart("PROG", 1024);
    data = static_cast<char*>(win::TaskData(task));
    key = win::SelectorOf(data);
    win::TaskSwitch(task);
    auto init = Entry<std::int16_t (*)(void*)>("KVINITINSTANCE");
    ASSERT_EQ(init(data), 1);
  }
  void TearDown() override {
    Entry<std::int16_t (*)(void*)>("FININSTANCE")(data);
    win::TaskEnd(task);
    win::FreeLibrary(lib);
  }
  virtual const char* Exe() { return "KVEXE416"; }
  template <class F>
  F Entry(const char* name) {
    return kvtest::Entry<F>(lib, name);
  }

  win::HINSTANCE lib = 0;
  win::HTASK task = 0;
  char* data = nullptr;
  std::uint16_t key = 0;
};

using Charge = std::int16_t (*)(std::uint16_t, const char*, void*, std::uint16_t);
using Fin = std::int16_t (*)(std::uint16_t, void*);

TEST_F(Client, TheLibraryReadsTiffGifJpegAndPngAsTheToolDoes) {
  auto charge = Entry<Charge>("BEXE_CHARGEIMAGE");
  auto fin = Entry<Fin>("BEXE_FINIMAGE");
  auto type = Entry<std::int16_t (*)(std::uint16_t, const char*)>("NEXE_TYPEIMAGE");
  struct Cas {
    const char* file;
    std::int16_t kind;
    std::uint16_t bits;
    int tolerance;  // JPEG decoders may round differently
  } cases[] = {{"lib.tif", 3, 24, 0}, {"lib.gif", 8, 8, 0}, {"lib.jpg", 11, 24, 4}, {"lib.png", 12, 24, 0}};
  for (const Cas& k : cases) {
    SCOPED_TRACE(k.file);
    std::string name = PlaceFixture(k.file);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(type(key, lower.c_str()), k.kind);
    kv::IMG_Image d{};
    ASSERT_TRUE(charge(key, lower.c_str(), &d, 0x28));
    EXPECT_EQ(+d.nType, k.kind);
    const kv::IMG_Cache* c = kv::pstIMG_Image(&d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(+c->entete.biBitCount, k.bits);
    EXPECT_EQ(+c->nUtilisations, 1);
    EXPECT_LE(Ecart(Pixels(c), Ppm(Fixture(std::string(k.file) + ".ppm"))), k.tolerance);
    EXPECT_TRUE(fin(key, &d));
    EXPECT_EQ(+d.lpImage, 0u);
  }
  // A damaged file of a library kind: refused, its text kept when silent.
  std::string jpeg = Fixture("lib.jpg").substr(0, 40);
  kv::IMG_Image d{};
  EXPECT_FALSE(charge(key, Place("CUT.JPG", jpeg).c_str(), &d, 0x2A));
  char text[200] = {};
  Entry<char* (*)(std::uint16_t, char*, std::int16_t)>("PSZEXE_GETMESSAGE")(key, text, sizeof text);
  EXPECT_NE(std::strstr(text, "CUT.JPG"), nullptr) << text;
}

TEST_F(Client, InformationFiltersAndTheOtherCalls) {
  std::string jpeg = PlaceFixture("lib.jpg");
  char buf[400];
  auto getinfo = Entry<std::int16_t (*)(const char*, char*, std::int16_t)>("BEXE_GETINFOIMAGE");
  EXPECT_TRUE(getinfo(jpeg.c_str(), buf, 100));
  EXPECT_STREQ(buf, "JPG\t13\t9\t24");
  EXPECT_FALSE(getinfo("C:\\IMG\\NONE.TIF", buf, 100));
  EXPECT_STREQ(buf, "BAD\t\t\t");
  buf[4] = 'x';
  EXPECT_TRUE(getinfo(jpeg.c_str(), buf, 4));  // the text and its zero fit in the length
  EXPECT_STREQ(buf, "JPG");

  kv::IMG_Infos info{};
  auto infos = Entry<std::int16_t (*)(std::uint16_t, const char*, std::int16_t, void*, std::uint16_t)>(
      "BEXE_REMPLITINFOS");
  ASSERT_TRUE(infos(key, PlaceFixture("lib.gif").c_str(), -1, &info, 0));
  EXPECT_EQ(+info.entete.biWidth, 13);
  EXPECT_EQ(+info.entete.biBitCount, 8);
  EXPECT_FALSE(infos(key + 8, jpeg.c_str(), -1, &info, 0));

  auto format = Entry<std::int16_t (*)(std::uint16_t, char*, std::uint16_t, std::int16_t, const char*)>(
      "NEXE_FORMATRECONNU");
  EXPECT_EQ(format(key, buf, sizeof buf - 1, 1, nullptr), 9);
  EXPECT_NE(std::strstr(buf, "\ntoutes les images\n*.bmp;*.pcx;*.ico;*.zad;*.wmf;*.tif;*.gif;*.jpg;*.jpeg;*.png\n"),
            nullptr)
      << buf;
  EXPECT_EQ(format(key, buf, 30, 0, nullptr), 1);  // whole pairs only
  EXPECT_STREQ(buf, "Images (*.BMP)\n*.bmp\n");
  EXPECT_EQ(format(key + 8, buf, sizeof buf - 1, 1, nullptr), 0);
  EXPECT_EQ(buf[0], 0);

  EXPECT_EQ(Entry<std::int16_t (*)(std::uint16_t, const char*)>("NEXE_TYPEIMAGE")(key + 8, jpeg.c_str()), -1);
  auto arret = Entry<std::int16_t (*)(std::uint16_t)>("EXE_ARRETBRUTAL");
  EXPECT_TRUE(arret(key));
  EXPECT_FALSE(arret(key + 8));
  // Drawn in a window's client area on its DC (here a memory bitmap):
  // the picture's pixels at the corner; no window, no area: FALSE.
  kv::IMG_Image d{};
  ASSERT_TRUE(Entry<Charge>("BEXE_CHARGEIMAGE")(key, PlaceFixture("bmp1.bmp").c_str(), &d, 0x28));
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.hInstance = 1;
  wc.lpszClassName = "ImgExport";
  win::RegisterClass(&wc);
  const win::HWND window = win::CreateWindow("ImgExport", "", win::WS_POPUP, 0, 0, 20, 12, 0, 0, 1, nullptr);
  const win::HDC mem = win::CreateCompatibleDC(0);
  const win::HBITMAP bm = win::CreateBitmap(20, 12, 1, 24, nullptr);
  const win::HGDIOBJ old = win::SelectObject(mem, bm);
  win::PatBlt(mem, 0, 0, 20, 12, win::WHITENESS);
  auto affiche = Entry<std::int16_t (*)(std::uint16_t, std::uint16_t, std::uint16_t, void*, void*, std::int16_t,
                                        std::int16_t)>("BEXE_AFFICHEIMAGE");
  std::int16_t rect[4] = {0, 0, 20, 12};
  EXPECT_FALSE(affiche(key, 0, mem, &d, rect, 0, 0));
  ASSERT_TRUE(affiche(key, window, mem, &d, rect, 0, 0));
  const imgtest::Rgb ref = imgtest::Ppm(imgtest::Fixture("bmp1.bmp.ppm"));
  ASSERT_EQ(ref.w, 13);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      const std::uint8_t* p = &ref.px[static_cast<std::size_t>(3 * (y * 13 + x))];
      const win::COLORREF expected = x < 13 && y < 9 ? win::RGB(p[0], p[1], p[2]) : win::RGB(255, 255, 255);
      ASSERT_EQ(win::GetPixel(mem, x, y), expected) << x << "," << y;
    }
  EXPECT_FALSE(affiche(key + 8, window, mem, &d, rect, 0, 0));
  win::SelectObject(mem, old);
  win::DeleteObject(bm);
  win::DeleteDC(mem);
  win::DestroyWindow(window);
  Entry<Fin>("BEXE_FINIMAGE")(key, &d);
}

class Client32 : public Client {
  const char* Exe() override { return "KVEXE432"; }
};

std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

TEST_F(Client32, TheWin32RuntimeReadsThroughItsOwnLibrary) {
  auto charge = Entry<Charge>("bEXE_ChargeImage");
  std::uint8_t d[318] = {};
  ASSERT_TRUE(charge(key, PlaceFixture("lib.png").c_str(), d, 0x28));
  EXPECT_EQ(d[29], 12);          // kind
  EXPECT_EQ(U32(d + 37), 13u);   // width
  auto* c = static_cast<const std::uint8_t*>(win::PtrFromFar(U32(d + 314)));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(U32(c + 293 + 4), 13u);  // the header's width in the Win32 record
  const std::uint8_t* bits = static_cast<const std::uint8_t*>(win::PtrFromFar(U32(c + 2)));
  Rgb ref = Ppm(Fixture("lib.png.ppm"));
  const std::uint8_t* top = bits + 8 * 40;  // row 8 of 9 bottom-up, 40 bytes a row
  EXPECT_EQ(top[0], ref.px[2]);
  EXPECT_EQ(top[2], ref.px[0]);
  EXPECT_TRUE(Entry<Fin>("bEXE_FinImage")(key, d));
  EXPECT_NE(Entry<std::int16_t (*)(std::uint16_t, const char*)>("nEXE_TypeImage")(key, "C:\\IMG\\LIB.PNG"), -1);
}

}  // namespace
