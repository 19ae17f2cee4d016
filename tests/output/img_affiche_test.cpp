// Pictures drawn through GDI: display modes, masks, the greyed look,
// metafiles, palettes on an 8-bit screen, printers, and saving a device
// bitmap.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "../platform/gdi_testing.h"
#include "img_support.h"
#include "core/msg.h"
#include "output/img_affiche.h"
#include "output/img_gdi.h"
#include "output/img_tramage.h"
#include "gdi/surface.h"
#include "win/draw.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/metafile.h"
#include "win/paint.h"
#include "win/system.h"
#include "win/window.h"
#include "win/palette.h"
#include "win/printer.h"

namespace kv {
namespace {

using imgtest::Bmp;
using imgtest::Le;
using imgtest::Place;
using Couleur = std::function<std::uint32_t(int x, int y)>;  // 0x00RRGGBB, top row first

constexpr std::uint32_t MAGENTA = 0xFF00FF, BLANC = 0xFFFFFF;

// A 24-bit BMP whose pixel (x, y) (top row first) is f(x, y).
std::string Bmp24(int w, int h, const Couleur& f) {
  std::string data;
  const int row = (3 * w + 3) / 4 * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = f(x, y);
      r += static_cast<char>(c & 0xFF);
      r += static_cast<char>(c >> 8 & 0xFF);
      r += static_cast<char>(c >> 16);
    }
    r.resize(static_cast<std::size_t>(row), '\0');
    data += r;
  }
  return Bmp(w, h, 24, "", data);
}

// A descriptor loaded from bytes placed as C:\IMG\<name>.
struct Image {
  IMG_Image d{};
  Image(const std::string& name, const std::string& bytes, std::uint16_t mode = 0) {
    EXPECT_TRUE(bIMG_InitEtCharge(&d, Place(name, bytes).c_str(), -1)) << name;
    d.nMode = mode;
  }
  ~Image() { nIMG_LibereImage(&d); }
  IMG_Cache* Cache() { return pstIMG_Image(&d); }
};

IMG_Rect R(int l, int t, int r, int b) {
  return {static_cast<IMG_Coord>(l), static_cast<IMG_Coord>(t), static_cast<IMG_Coord>(r), static_cast<IMG_Coord>(b)};
}

bool Dessine(gditest::Canvas& cv, Image& im, IMG_Rect area, IMG_Rect paint, IMG_Fond fond = {}, int dx = 0,
             int dy = 0) {
  return bIMG_AfficheImage(cv.dc, 0, &im.d, &area, &paint, &fond, dx, dy);
}

// A checker of yellow and cyan, for what shows through.
void Damier(gditest::Canvas& cv) {
  win::gfx::Surface& s = cv.Surface();
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = ((x / 2 + y / 2) & 1) ? 0xFFFF00 : 0x00FFFF;
}

// A figure on magenta: a red square with a blue bar, corners magenta.
std::uint32_t Figure(int x, int y) {
  if (x == 0 || y == 0 || x == 11 || y == 7) return MAGENTA;
  return y == 4 ? 0x0000FF : 0xFF0000;
}

using Dessin = imgtest::Session;

TEST_F(Dessin, TransparencyMasksShowWhatLiesBeneath) {
  gditest::Canvas cv(96, 48);
  Damier(cv);
  const std::uint32_t fond = cv.At(0, 0), fond2 = cv.At(2, 0);
  Image natural("FIG.BMP", Bmp24(12, 8, Figure));
  ASSERT_TRUE(nIMG_FixeTransparence(&natural.d, IMG_MAGENTA));
  ASSERT_TRUE(Dessine(cv, natural, R(0, 0, 20, 20), R(0, 0, 96, 48)));
  EXPECT_NE(+natural.d.hMasque, 0);  // made once, kept by the descriptor
  EXPECT_EQ(cv.At(0, 0), fond);
  EXPECT_EQ(cv.At(2, 0), fond2);
  EXPECT_EQ(cv.At(1, 1), 0xFF0000u);
  EXPECT_EQ(cv.At(5, 4), 0x0000FFu);
  EXPECT_EQ(cv.At(12, 4), cv.Surface().Row(4)[12]);  // beside the picture: untouched checker
  EXPECT_TRUE(cv.At(12, 4) == 0xFFFF00u || cv.At(12, 4) == 0x00FFFFu);

  // Stretched, whole and in part (a partial repaint of the same area gives
  // the same pixels as the whole drawing).
  Image stretched("FIG.BMP", Bmp24(12, 8, Figure), 3);
  nIMG_FixeTransparence(&stretched.d, IMG_MAGENTA);
  ASSERT_TRUE(Dessine(cv, stretched, R(24, 0, 48, 24), R(0, 0, 96, 48)));
  gditest::Canvas part(96, 48);
  Damier(part);
  ASSERT_TRUE(Dessine(part, stretched, R(24, 0, 48, 24), R(30, 5, 40, 20)));
  for (int y = 5; y < 20; ++y)
    for (int x = 30; x < 40; ++x) ASSERT_EQ(part.At(x, y), cv.At(x, y)) << x << "," << y;
  EXPECT_EQ(part.At(26, 2), cv.Surface().Row(2)[26]);

  // A ZAD: the background shows where its mask is white.
  std::string gris;
  for (int i = 0; i < 256; ++i) gris += std::string(3, static_cast<char>(i)) + '\0';
  std::string masque, image;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      masque += static_cast<char>(x < 4 ? 255 : 0);
      image += static_cast<char>(40 + 20 * y);
    }
  Image zad("M.ZAD", "I" + Bmp(8, 8, 8, gris, masque) + Bmp(8, 8, 8, gris, image));
  ASSERT_TRUE(Dessine(cv, zad, R(52, 0, 60, 8), R(0, 0, 96, 48)));
  EXPECT_EQ(cv.At(52, 0), fond);
  EXPECT_EQ(cv.At(57, 0), 0xB4B4B4u);  // the top row, stored last: grey 40 + 20 x 7

  // An icon with its AND mask, next to the reference pictures.
  Image icone("ICO32.ICO", imgtest::Fixture("ico32.ico"));
  ASSERT_TRUE(Dessine(cv, icone, R(62, 0, 94, 32), R(0, 0, 96, 48)));
  const imgtest::Rgb couleurs = imgtest::Ppm(imgtest::Fixture("ico32.ico.ppm"));
  const std::string et = imgtest::Fixture("ico32.ico.mask.pgm");
  const std::size_t debut = et.size() - 32 * 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t* p = &couleurs.px[static_cast<std::size_t>(3 * (y * 32 + x))];
      const bool transparent = et[debut + static_cast<std::size_t>(y * 32 + x)] == 0;
      const std::uint32_t attendu = transparent ? cv.At(62 + x, y) : (p[0] << 16 | p[1] << 8 | p[2]);
      ASSERT_EQ(cv.At(62 + x, y), attendu) << x << "," << y;
      if (transparent) {
        ASSERT_TRUE(cv.At(62 + x, y) == 0xFFFF00u || cv.At(62 + x, y) == 0x00FFFFu);
      }
    }
  }
  gditest::ExpectGolden(cv.Surface(), "masques");
}

TEST_F(Dessin, TheGreyedLookDrawsBlackAndWhiteInTheShadowWithAHighlight) {
  gditest::Canvas cv(8, 4);
  cv.Surface().pixels.assign(cv.Surface().pixels.size(), 0x000080);
  const std::uint32_t couleurs[4] = {0x000000, BLANC, 0x808080, 0xC0C0C0};
  Image im("G.BMP", Bmp24(4, 1, [&](int x, int) { return couleurs[x]; }));
  bIMG_FixeGrise(&im.d, 1);
  ASSERT_TRUE(Dessine(cv, im, R(1, 1, 8, 4), R(0, 0, 8, 4)));
  const std::uint32_t ombre = 0x808080, clair = BLANC, navy = 0x000080;
  const std::uint32_t rangee1[8] = {navy, ombre, ombre, navy, navy, navy, navy, navy};
  const std::uint32_t rangee2[8] = {navy, navy, clair, clair, navy, navy, navy, navy};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(cv.At(x, 1), rangee1[x]) << x;
    EXPECT_EQ(cv.At(x, 2), rangee2[x]) << x;
    EXPECT_EQ(cv.At(x, 0), navy);
  }
}

// Pixel (x, y) of the 6 x 4 picture of the placement tests.
std::uint32_t Degrade(int x, int y) { return static_cast<std::uint32_t>(40 * x) << 16 | (60 * y) << 8 | 200; }

TEST_F(Dessin, DisplayModesPlaceCellsTilesAndScaledPictures) {
  const std::uint32_t vert = 0x00FF00;
  const IMG_Fond plein{1, 0x0000FF00};  // a Windows colour value: green
  struct Cas {
    const char* quoi;
    std::uint16_t mode, rows, cols, cell;
    IMG_Rect area, paint;
    int dx, dy;
    std::function<std::uint32_t(int x, int y)> attendu;  // -1: untouched (white)
  } cases[] = {
      {"mode 0 at the corner, clipped", 0, 1, 1, 0, R(2, 2, 6, 5), R(0, 0, 30, 12), 0, 0,
       [](int x, int y) -> std::uint32_t { return x >= 2 && x < 6 && y >= 2 && y < 5 ? Degrade(x - 2, y - 2) : 0xFFFFFFFFu; }},
      {"mode 0 with scrolling offsets", 0, 1, 1, 0, R(0, 0, 3, 2), R(0, 0, 30, 12), 2, 1,
       [](int x, int y) -> std::uint32_t { return x < 3 && y < 2 ? Degrade(x + 2, y + 1) : 0xFFFFFFFFu; }},
      {"mode 2 on a smaller area shows the centre", 2, 1, 1, 0, R(10, 4, 14, 6), R(0, 0, 30, 12), 0, 0,
       [](int x, int y) -> std::uint32_t { return x >= 10 && x < 14 && y >= 4 && y < 6 ? Degrade(x - 9, y - 3) : 0xFFFFFFFFu; }},
      {"cell 4 of 3 x 2 is the middle of the second row", 0, 2, 3, 4, R(0, 0, 30, 12), R(0, 0, 30, 12), 0, 0,
       [](int x, int y) -> std::uint32_t { return x < 2 && y < 2 ? Degrade(x + 2, y + 2) : 0xFFFFFFFFu; }},
      {"mode 1 tiles from the area's corner", 1, 1, 1, 0, R(1, 1, 29, 11), R(8, 3, 20, 9), 0, 0,
       [](int x, int y) -> std::uint32_t {
         return x >= 8 && x < 20 && y >= 3 && y < 9 ? Degrade((x - 1) % 6, (y - 1) % 4) : 0xFFFFFFFFu;
       }},
      {"mode 5 on a wide area: as high as the area at the left", 5, 1, 1, 0, R(0, 0, 24, 8), R(0, 0, 30, 12), 0, 0,
       [=](int x, int y) -> std::uint32_t {
         if (x >= 24 || y >= 8) return 0xFFFFFFFFu;
         return x < 12 ? Degrade(x / 2, y / 2) : vert;
       }},
      {"mode 6 centres it", 6, 1, 1, 0, R(0, 0, 24, 8), R(0, 0, 30, 12), 0, 0,
       [=](int x, int y) -> std::uint32_t {
         if (x >= 24 || y >= 8) return 0xFFFFFFFFu;
         return x >= 6 && x < 18 ? Degrade((x - 6) / 2, y / 2) : vert;
       }},
  };
  for (const Cas& k : cases) {
    gditest::Canvas cv(30, 12);
    Image im("DEG.BMP", Bmp24(6, 4, Degrade), k.mode);
    im.d.nLignes = k.rows, im.d.nColonnes = k.cols, im.d.nCellule = k.cell;
    ASSERT_TRUE(Dessine(cv, im, k.area, k.paint, k.mode >= 5 ? plein : IMG_Fond{}, k.dx, k.dy)) << k.quoi;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) {
        const std::uint32_t e = k.attendu(x, y);
        ASSERT_EQ(cv.At(x, y), e == 0xFFFFFFFFu ? BLANC : e) << k.quoi << " at " << x << "," << y;
      }
  }
}

TEST_F(Dessin, SmallOneBitPicturesStretchThroughTheDeviceBitmapLargeOnesFromTheBits) {
  gditest::Canvas cv(40, 40);
  const std::string deux = std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4);
  auto mono = [&](int w, int h) { return Bmp(w, h, 1, deux, std::string(static_cast<std::size_t>((w + 31) / 32 * 4 * h), '\x55')); };
  Image petit("P.BMP", mono(64, 64), 3), grand("G.BMP", mono(200, 50), 3);
  ASSERT_TRUE(Dessine(cv, petit, R(0, 0, 32, 32), R(0, 0, 40, 40)));
  ASSERT_TRUE(Dessine(cv, grand, R(0, 0, 40, 10), R(0, 0, 40, 40)));
  EXPECT_NE(+petit.Cache()->hBitmap, 0);
  EXPECT_EQ(+grand.Cache()->hBitmap, 0);
  // Colour on colour: columns are kept, never blended into grey.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_TRUE(cv.At(x, y) == 0 || cv.At(x, y) == BLANC) << x << "," << y;
  // Nothing drawn without a picture: the background alone.
  IMG_Image vide{};
  const IMG_Rect a = R(0, 0, 4, 4);
  const IMG_Fond plein{1, 0x00FF0000};
  EXPECT_TRUE(bIMG_AfficheImage(cv.dc, 0, &vide, &a, &a, &plein, 0, 0));
  EXPECT_EQ(cv.At(3, 3), 0x0000FFu);
}

TEST_F(Dessin, MetafilesPlayScaledToTheArea) {
  const win::HDC rec = win::CreateMetaFile(nullptr);
  const win::RECT gauche{0, 0, 50, 100};
  const win::HBRUSH bleu = win::CreateSolidBrush(win::RGB(0, 0, 255));
  win::FillRect(rec, &gauche, bleu);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);
  std::string bytes(win::GetMetaFileBitsEx(mf, 0, nullptr), '\0');
  win::GetMetaFileBitsEx(mf, static_cast<win::UINT>(bytes.size()), bytes.data());
  win::DeleteMetaFile(mf);
  win::DeleteObject(bleu);

  for (std::uint16_t mode : {3, 6}) {
    gditest::Canvas cv(60, 40);
    Image im("HALF.WMF", bytes, mode);
    ASSERT_EQ(+im.d.nType, IMG_WMF);
    ASSERT_TRUE(Dessine(cv, im, R(10, 10, 50, 30), R(0, 0, 60, 40))) << mode;
    // Anisotropic: the left half of the area; isotropic: the left half of
    // a centred square.
    const int x0 = mode == 3 ? 10 : 20, x1 = mode == 3 ? 30 : 30;
    for (int x = 0; x < 60; ++x)
      EXPECT_EQ(cv.At(x, 20), x >= x0 && x < x1 ? 0x0000FFu : BLANC) << "mode " << mode << " x " << x;
    EXPECT_EQ(cv.At(15, 9), BLANC);
  }
  // A metafile above 64 KiB plays whole: the last of its records shows.
  {
    const win::HDC big = win::CreateMetaFile(nullptr);
    for (int i = 0; i < 6000; ++i) win::SetPixel(big, i % 100, (i / 100) % 100, win::RGB(255, 0, 0));
    win::SetPixel(big, 99, 99, win::RGB(0, 255, 0));
    const win::HMETAFILE m = win::CloseMetaFile(big);
    std::string b(static_cast<std::size_t>(win::GetMetaFileBitsEx(m, 0, nullptr)), '\0');
    ASSERT_EQ(b.size(), 0xFFFFu);  // the size call tops out at 64 KiB: the bytes come from a saved copy
    win::DeleteMetaFile(win::CopyMetaFile(m, "C:\\IMG\\BIG.WMF"));
    win::DeleteMetaFile(m);
    gditest::Canvas cv(100, 100);
    IMG_Image d{};
    ASSERT_TRUE(bIMG_InitEtCharge(&d, "C:\\IMG\\BIG.WMF", -1));
    d.nMode = 3;
    const IMG_Rect all = R(0, 0, 100, 100);
    const IMG_Fond none{};
    ASSERT_TRUE(bIMG_AfficheImage(cv.dc, 0, &d, &all, &all, &none, 0, 0));
    EXPECT_EQ(cv.At(99, 99), 0x00FF00u);
    EXPECT_EQ(cv.At(5, 5), 0xFF0000u);
    nIMG_LibereImage(&d);
  }
  // Bytes that make no metafile: message 1743, and no second try.
  std::string bad = bytes;
  bad[6] = bad[7] = bad[8] = bad[9] = '\0';
  bad[6] = 1;
  Image broken("BAD.WMF", bytes, 3);
  IMG_Cache* c = broken.Cache();
  ASSERT_NE(c, nullptr);
  std::memcpy(pIMG_Bits(c), bad.data(), 10);
  gditest::Canvas cv(10, 10);
  nMSG_FixeMessage("", 0);
  EXPECT_FALSE(Dessine(cv, broken, R(0, 0, 10, 10), R(0, 0, 10, 10)));
  EXPECT_EQ(wMSG_DerniereErreur(), 1743);
  EXPECT_EQ(+c->hBitmap, IMG_HANDLE_ECHEC);
}

// A metafile picture drawn again and again is made into one metafile, at
// its first drawing, from a block of its own that the metafile takes; it
// is deleted with the picture.
TEST_F(Dessin, AMetafileIsMadeOnceAndDeletedWithItsPicture) {
  const win::HDC rec = win::CreateMetaFile(nullptr);
  win::Rectangle(rec, 0, 0, 20, 20);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);
  std::string bytes(win::GetMetaFileBitsEx(mf, 0, nullptr), '\0');
  win::GetMetaFileBitsEx(mf, static_cast<win::UINT>(bytes.size()), bytes.data());
  win::DeleteMetaFile(mf);
  auto gdiFree = [] { return win::LOWORD(win::GetHeapSpaces(win::GetModuleHandle("GDI"))); };
  gditest::Canvas cv(40, 40);
  const win::WORD before = gdiFree();
  const win::DWORD blocks = win::GlobalBlockCount();
  {
    Image im("CARRE.WMF", bytes, 3);
    const win::DWORD loaded = win::GlobalBlockCount();
    ASSERT_TRUE(Dessine(cv, im, R(0, 0, 40, 40), R(0, 0, 40, 40)));
    const win::WORD drawn = gdiFree();
    EXPECT_LT(drawn, before);
    EXPECT_EQ(win::GlobalBlockCount(), loaded);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Dessine(cv, im, R(0, 0, 40, 40), R(0, 0, 40, 40)));
    EXPECT_EQ(gdiFree(), drawn);
    EXPECT_EQ(win::GlobalBlockCount(), loaded);
  }
  EXPECT_EQ(gdiFree(), before);
  EXPECT_EQ(win::GlobalBlockCount(), blocks);
}

TEST_F(Dessin, APictureOnABitmapAndOnAPrinterPageAgree) {
  constexpr int kW = 120, kH = 80;
  auto couleur = [](int x, int y) -> std::uint32_t { return static_cast<std::uint32_t>(x * 8) << 16 | (y * 12) << 8 | (x < 15 ? 255 : 0); };
  Image im("P24.BMP", Bmp24(30, 20, couleur));
  const IMG_Rect r = R(10, 10, 100, 70);
  gditest::Canvas cv(kW, kH);
  ASSERT_TRUE(nDES_AfficheImage(cv.dc, &im.d, &r, 3, 0));
  // A picture with a magenta hole, at its natural size beside it.
  auto trou = [](int x, int y) -> std::uint32_t { return x >= 4 && x < 8 && y >= 2 && y < 6 ? MAGENTA : 0xFF0000; };
  Image fig("TROU.BMP", Bmp24(12, 8, trou));
  nIMG_FixeTransparence(&fig.d, IMG_MAGENTA);
  const IMG_Rect rf = R(104, 2, 116, 10);
  ASSERT_TRUE(nDES_AfficheImage(cv.dc, &fig.d, &rf, 0, 0));
  // And a greyed one: a black block on mid-grey.
  auto bloc = [](int x, int y) -> std::uint32_t { return x >= 2 && x < 6 && y >= 1 && y < 4 ? 0 : 0x808080; };
  Image grey("BLOC.BMP", Bmp24(8, 5, bloc));
  bIMG_FixeGrise(&grey.d, 1);
  const IMG_Rect rg = R(104, 40, 112, 45);
  ASSERT_TRUE(nDES_AfficheImage(cv.dc, &grey.d, &rg, 0, 0));

  const win::HDC printer = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  ASSERT_NE(printer, 0);
  const win::DOCINFO doc{sizeof(win::DOCINFO), "Picture", nullptr};
  ASSERT_EQ(win::StartDoc(printer, &doc), 1);
  ASSERT_TRUE(nDES_AfficheImage(printer, &im.d, &r, 3, 0));
  ASSERT_TRUE(nDES_AfficheImage(printer, &fig.d, &rf, 0, 0));
  ASSERT_TRUE(nDES_AfficheImage(printer, &grey.d, &rg, 0, 0));
  win::EndPage(printer);
  win::EndDoc(printer);
  const std::string pdf = win::LastPrintedFile(printer);
  win::DeleteDC(printer);
  const std::string out = std::filesystem::path(pdf).replace_extension().string();
  const std::string cmd = "pdftoppm -r 300 -aa no -aaVector no -singlefile -png -x 0 -y 0 -W " + std::to_string(kW) +
                          " -H " + std::to_string(kH) + " '" + pdf + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  win::gfx::Surface page;
  ASSERT_TRUE(win::gfx::png::Load(out + ".png", &page));
  // The same place and size to the pixel; the reading program smooths
  // images a little, so colours are compared on the whole.
  auto bounds = [](const win::gfx::Surface& s) {
    int l = s.width, t = s.height, r = 0, b = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < 102; ++x)
        if (s.Row(y)[x] != BLANC) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    return std::array<int, 4>{l, t, r, b};
  };
  ASSERT_EQ(page.width, kW);
  EXPECT_EQ(bounds(page), (std::array<int, 4>{10, 10, 100, 70}));
  EXPECT_EQ(bounds(cv.Surface()), (std::array<int, 4>{10, 10, 100, 70}));
  double total = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int sh : {0, 8, 16}) total += std::abs(int(cv.At(x, y) >> sh & 255) - int(page.Row(y)[x] >> sh & 255));
  EXPECT_LT(total / (kW * kH * 3), 2.0);
  // The printer draws the masked picture through a clip region: white in
  // the hole, on the bitmap and on the page alike (the reader may move the
  // clip's edges by a pixel: those are left out on the page).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const std::uint32_t e = trou(x, y) == MAGENTA ? BLANC : trou(x, y);
      EXPECT_EQ(cv.At(104 + x, 2 + y), e) << x << "," << y;
      const bool bord = x == 0 || y == 0 || x == 11 || y == 7 || x == 3 || x == 4 || x == 7 || x == 8 || y == 1 ||
                        y == 2 || y == 5 || y == 6;
      if (!bord) {
        EXPECT_EQ(page.Row(2 + y)[104 + x], e) << x << "," << y;
      }
    }
  // The greyed look: the block in the shadow colour, the grey left as the
  // page was.
  for (const auto& [x, y, e] : {std::tuple{3, 2, 0x808080u}, {4, 2, 0x808080u}, {0, 0, BLANC}, {7, 4, BLANC}}) {
    EXPECT_EQ(cv.At(104 + x, 40 + y), e) << x << "," << y;
    EXPECT_EQ(page.Row(40 + y)[104 + x], e) << x << "," << y;
  }
}

TEST_F(Dessin, SavingADeviceBitmapReadsBackAsItsPixels) {
  gditest::Canvas cv(13, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) cv.Surface().Row(y)[x] = Degrade(x % 6, y % 4);
  ASSERT_TRUE(bIMG_SauveBitmap(0, cv.bitmap, "C:\\SAVED.BMP", 0, 1, 0xFFFF, -1));
  Image back("BACK.BMP", kvtest::ReadFile(win::session::Root() + "/drive_c/SAVED.BMP"));
  imgtest::Rgb px = imgtest::Pixels(back.Cache());
  ASSERT_EQ(px.w, 13);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint8_t* p = &px.px[static_cast<std::size_t>(3 * (y * 13 + x))];
      ASSERT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), Degrade(x % 6, y % 4)) << x << "," << y;
    }
  // In 16 colours: 4 bits after the 16 standard colours (bits at 118).
  ASSERT_TRUE(bIMG_SauveBitmap(0, cv.bitmap, "C:\\SAVED4.BMP", 0, 0, 16, -1));
  const std::string four = kvtest::ReadFile(win::session::Root() + "/drive_c/SAVED4.BMP");
  EXPECT_EQ(static_cast<std::uint8_t>(four[10]), 118);
  EXPECT_EQ(four[28], 4);
  // The test flag writes nothing.
  EXPECT_FALSE(bIMG_SauveBitmap(0, cv.bitmap, "C:\\NONE.BMP", 1, 0, 16, -1));
  EXPECT_FALSE(std::filesystem::exists(win::session::Root() + "/drive_c/NONE.BMP"));
}

// An 8-bit screen: the layer reads the display, makes the identity palette,
// and a 256-colour picture shows its own colours once its palette is
// realised.
TEST(Palettes, PicturesShowTheirOwnColoursOnAn8BitScreen) {
  kvtest::FreshSession("[Display]\nBits=8\n");
  win::gfx::ResetScreen();
  bMTF_InitFichiers("KVEXE416");
  ASSERT_TRUE(bIMG_Init(1));
  const IMG_Ecran e = stIMG_Ecran();
  EXPECT_EQ(e.bPalette, 1);
  EXPECT_EQ(e.nEntreesLibres, 236);
  EXPECT_EQ(e.nCouleurs, 256);
  EXPECT_NE(pstIMG_Palettes()->hIdentite, 0);

  std::string palette, bits;
  auto colour = [](int i) { return std::array<int, 3>{(i * 37 + 11) & 255, (255 - i) & 255, (i * 91 + 5) & 255}; };
  for (int i = 0; i < 256; ++i) {
    const auto c = colour(i);
    palette += {static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0]), '\0'};
    bits += static_cast<char>(i);
  }
  {
    Image im("P8.BMP", Bmp(16, 16, 8, palette, bits));
    const win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const IMG_Rect a = R(0, 0, 16, 16);
    const IMG_Fond none{};
    ASSERT_TRUE(bIMG_AfficheImage(screen, 0, &im.d, &a, &a, &none, 0, 0));
    ASSERT_NE(+im.Cache()->hPalette, 0);
    EXPECT_EQ(pstIMG_Palettes()->hDerniere, +im.Cache()->hPalette);
    int exact = 0;
    for (int i = 0; i < 256; ++i) {
      const auto c = colour(i);
      const win::COLORREF p = win::GetPixel(screen, i % 16, 15 - i / 16);
      exact += win::GetRValue(p) == c[0] && win::GetGValue(p) == c[1] && win::GetBValue(p) == c[2];
    }
    EXPECT_GE(exact, 236);
    win::DeleteDC(screen);
  }
  vIMG_Fin();
  vMTF_FinFichiers();

  // A true-colour screen has no identity palette.
  kvtest::FreshSession();
  win::gfx::ResetScreen();
  bMTF_InitFichiers("KVEXE416");
  ASSERT_TRUE(bIMG_Init(1));
  EXPECT_EQ(pstIMG_Palettes()->hIdentite, 0);
  EXPECT_EQ(stIMG_Ecran().nCouleurs, 0);
  vIMG_Fin();
  vMTF_FinFichiers();
}

// The palette messages on an 8-bit screen, and a device bitmap of that
// screen saved with the system palette's real colours.
TEST(Palettes, TheMessagesRealiseAWindowsPaletteAndBitmapsSaveWithTheSystemColours) {
  kvtest::FreshSession("[Display]\nBits=8\n");
  win::gfx::ResetScreen();
  bMTF_InitFichiers("KVEXE416");
  ASSERT_TRUE(bIMG_Init(1));
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.hInstance = 1;
  wc.lpszClassName = "ImgPal";
  win::RegisterClass(&wc);
  const win::HWND a = win::CreateWindow("ImgPal", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 40, 40, 0, 0, 1, nullptr);
  const win::HWND b = win::CreateWindow("ImgPal", "", win::WS_POPUP | win::WS_VISIBLE, 50, 0, 40, 40, 0, 0, 1, nullptr);
  ASSERT_NE(a, 0);
  win::ValidateRect(a, nullptr);
  IMG_Palette entries;
  for (int i = 0; i < 256; ++i)
    entries.entrees[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2 + 3), 77, 0};
  entries.wVersion = 0x300, entries.wEntrees = 100;
  const win::HPALETTE pal = win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(&entries));
  EXPECT_GT(nIMG_RealisePalette(a, pal, a), 0);
  win::RECT update{};
  EXPECT_TRUE(win::GetUpdateRect(a, &update, 0));  // changed entries: the window is repainted
  EXPECT_EQ(nIMG_RealisePalette(a, 0, a), 0);      // no palette, nothing realised
  win::ValidateRect(a, nullptr);
  vIMG_PaletteChangee(a, pal, a, a);               // its own change: nothing
  EXPECT_FALSE(win::GetUpdateRect(a, &update, 0));

  // A bitmap of the screen's depth, saved and read back.
  const win::HDC screen = win::GetDC(b);
  const win::HBITMAP bm = win::CreateCompatibleBitmap(screen, 16, 2);
  const win::HDC mem = win::CreateCompatibleDC(screen);
  const win::HGDIOBJ old = win::SelectObject(mem, bm);
  for (int x = 0; x < 16; ++x) {
    win::SetPixel(mem, x, 0, win::RGB(static_cast<win::BYTE>(x * 16), 0, 0));
    win::SetPixel(mem, x, 1, win::RGB(0, 0, 255));
  }
  win::COLORREF shown[16];
  for (int x = 0; x < 16; ++x) shown[x] = win::GetPixel(mem, x, 0);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::ReleaseDC(b, screen);
  ASSERT_TRUE(bIMG_SauveBitmap(b, bm, "C:\\SCREEN8.BMP", 0, 1, 0xFFFF, -1));
  const std::string bytes = kvtest::ReadFile(win::session::Root() + "/drive_c/SCREEN8.BMP");
  EXPECT_EQ(bytes[28], 8);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[10]) | static_cast<std::uint8_t>(bytes[11]) << 8, 54 + 1024);
  {
    Image back("BACK8.BMP", bytes);
    imgtest::Rgb px = imgtest::Pixels(back.Cache());
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t* p = &px.px[static_cast<std::size_t>(3 * x)];
      EXPECT_EQ(win::RGB(p[0], p[1], p[2]), shown[x]) << x;
    }
    const std::uint8_t* p = &px.px[3 * 16];
    EXPECT_EQ(win::RGB(p[0], p[1], p[2]), win::RGB(0, 0, 255));
  }
  win::DeleteObject(bm);
  win::DestroyWindow(a);
  win::DestroyWindow(b);
  win::DeleteObject(pal);
  vIMG_Fin();
  vMTF_FinFichiers();
}

// A 16-colour screen: a picture loaded with dithering allowed becomes 4
// bits of the display's own patterns, and is drawn in them.
TEST(Palettes, PicturesAreDitheredWithTheDisplaysPatternsOnA16ColourScreen) {
  kvtest::FreshSession("[Display]\nBits=4\n");
  win::gfx::ResetScreen();
  bMTF_InitFichiers("KVEXE416");
  ASSERT_TRUE(bIMG_Init(1));
  EXPECT_EQ(stIMG_Ecran().nCouleurs, 16);
  EXPECT_EQ(stIMG_Ecran().bPalette, 0);
  vIMG_FixeTramage(1);
  const std::uint32_t orange = 0xFF8000;
  {
    IMG_Image d{};
    vIMG_InitDescripteur(&d, Place("ORANGE.BMP", Bmp24(16, 16, [&](int, int) { return orange; })).c_str(), -1);
    ASSERT_TRUE(bIMG_LitImage(&d, -1, 0x2C));
    const IMG_Cache* c = pstIMG_Image(&d);
    ASSERT_EQ(+c->entete.biBitCount, 4);
    std::uint8_t m[64];
    vIMG_MotifBrosse(0xF8, 0x80, 0x00, m);  // the colour as dithering reduces it
    EXPECT_GT(std::set<std::uint8_t>(m, m + 64).size(), 1u);  // a true dither, not one colour
    const win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const IMG_Rect a = R(0, 0, 16, 16);
    const IMG_Fond none{};
    ASSERT_TRUE(bIMG_AfficheImage(screen, 0, &d, &a, &a, &none, 0, 0));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint8_t* t = kIMG_CouleursWindows[m[((15 - y) & 7) * 8 + (x & 7)]];  // rows stored bottom first
        ASSERT_EQ(win::GetPixel(screen, x, y), win::RGB(t[0], t[1], t[2])) << x << "," << y;
      }
    win::DeleteDC(screen);
    nIMG_LibereImage(&d);
  }
  vIMG_Fin();
  vMTF_FinFichiers();
}

}  // namespace
}  // namespace kv
