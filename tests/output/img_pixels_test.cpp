// Pixel work on pictures: nearest colours, dithering, masks from a colour,
// BMP saving read back, and the placement of a cell by display mode.
#include <cstring>

#include "core/mem.h"
#include "img_support.h"
#include "output/img_affiche.h"
#include "output/img_gdi.h"
#include "output/img_tramage.h"

namespace {

using namespace kv;
using namespace imgtest;

TEST(Couleurs, TheNearestStandardColourWithTiesToTheLowerIndex) {
  struct Cas {
    std::uint8_t r, g, b;
    std::int16_t index;
  } cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 15}, {200, 10, 10, 9},  {120, 0, 0, 1},
      {192, 192, 192, 8}, {64, 0, 0, 0},       // 64 is as far from 0 as from 128: black
      {250, 0, 250, 13},  {0, 100, 100, 6},
  };
  for (const Cas& k : cases) EXPECT_EQ(nIMG_CouleurProche(k.r, k.g, k.b), k.index) << int(k.r) << "," << int(k.g);
}

TEST(Couleurs, PatternsOfStandardColoursAreSolidAndTheCacheStartsAgainWhenFull) {
  std::uint8_t m[64];
  vIMG_MotifBrosse(255, 0, 255, m);
  EXPECT_EQ(std::count(m, m + 64, 13), 64);
  vIMG_MotifBrosse(64, 64, 64, m);  // half-way to grey: black and grey cells
  EXPECT_EQ(std::count(m, m + 64, 0) + std::count(m, m + 64, 7), 64);
  EXPECT_GT(std::count(m, m + 64, 7), 16);

  auto cache = std::make_unique<IMG_CacheMotifs>();
  for (int i = 0; i < IMG_CacheMotifs::MAX; ++i) cache->Motif(static_cast<std::uint8_t>((i >> 8) << 4),
                                                              static_cast<std::uint8_t>(((i >> 4) & 15) << 4),
                                                              static_cast<std::uint8_t>((i & 15) << 4));
  EXPECT_EQ(cache->n, 800);
  const std::uint8_t* first = cache->Motif(0, 0, 0);
  EXPECT_EQ(cache->n, 800);  // a key held: found, not added
  EXPECT_EQ(first, cache->motifs[0]);
  const std::uint8_t* more = cache->Motif(255, 255, 255);  // the 801st key
  EXPECT_EQ(cache->n, 1);
  EXPECT_EQ(more, cache->motifs[0]);
  EXPECT_EQ(more[0], 15 * 17);
  EXPECT_EQ(cache->Motif(0xF8, 0xF8, 0xF8), more);  // one key, one pattern
}

using Pixel = Session;

TEST_F(Pixel, DitheringGivesFourBitsOfThePatterns) {
  vIMG_FixeTramage(1);
  Lu lu{pstIMG_LitBmp(PlaceFixture("bmp8.bmp").c_str(), -1, 0)};
  IMG_Cache* before = lu.c;
  std::uint8_t first = pIMG_Bits(lu.c)[0];
  IMG_Rgb colour = lu.c->palette[first];
  lu.c = pstIMG_Tramage(lu.c);
  ASSERT_NE(lu.c, nullptr);
  EXPECT_NE(lu.c, before);
  EXPECT_EQ(+lu.c->entete.biBitCount, 4);
  EXPECT_EQ(+lu.c->entete.biClrUsed, 0u);
  // Pixel (0, 0) takes cell (0, 0) of its colour's pattern.
  auto reduce = [](std::uint8_t v, bool keep) { return keep ? v : static_cast<std::uint8_t>(v & 0xF0); };
  bool keep = colour.rouge > 224 || colour.vert > 224 || colour.bleu > 224;
  std::uint8_t m[64];
  vIMG_MotifBrosse(reduce(colour.rouge, keep), reduce(colour.vert, keep), reduce(colour.bleu, keep), m);
  EXPECT_EQ(pIMG_Bits(lu.c)[0] >> 4, m[0]);
  // Every pixel is one of the 16 standard colours.
  for (std::uint8_t v : imgtest::Pixels(lu.c).px) EXPECT_TRUE(v == 0 || v == 128 || v == 192 || v == 255);

  // Off: the picture stays as it is.
  vIMG_FixeTramage(0);
  Lu other{pstIMG_LitBmp(PlaceFixture("bmp24.bmp").c_str(), -1, 0)};
  EXPECT_EQ(pstIMG_Tramage(other.c), other.c);
}

TEST_F(Pixel, AMaskMarksExactlyThePixelsOfTheColour) {
  // 3 x 2, 24 bits: magenta at (0, top) and (1, bottom); (2, top) is nearly so.
  std::string rows = std::string("\x00\x00\x00\xFF\x00\xFF\x00\x00\x00", 9) + std::string(3, '\0') +
                     std::string("\xFF\x00\xFF\x00\x00\x00\xFE\x00\xFF", 9) + std::string(3, '\0');
  Lu lu{pstIMG_LitBmp(Place("M.BMP", Bmp(3, 2, 24, "", rows)).c_str(), -1, 0)};
  ASSERT_NE(lu.c, nullptr);
  std::uint8_t* mask = pIMG_MasqueCouleur(lu.c, IMG_MAGENTA);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[0], 0x40);  // bottom row: the middle pixel
  EXPECT_EQ(mask[4], 0x80);  // top row: the first (the third is not quite magenta)
  bMEM_Libere(mask);
  mask = pIMG_MasqueCouleur(lu.c, IMG_SANS_TRANSPARENCE);
  EXPECT_EQ(mask[0] | mask[4], 0);
  bMEM_Libere(mask);

  // In a palette picture the entry's colour counts.
  std::string pal = Gris(2);
  pal.replace(4, 4, std::string("\xFF\x00\xFF\x00", 4));
  Lu p{pstIMG_LitBmp(Place("M1.BMP", Bmp(8, 1, 1, pal, std::string("\x0F\x00\x00\x00", 4))).c_str(), -1, 0)};
  mask = pIMG_MasqueCouleur(p.c, IMG_MAGENTA);
  EXPECT_EQ(mask[0], 0x0F);
  bMEM_Libere(mask);
}

TEST_F(Pixel, TheGreyedLookTakesPureBlackAndWhiteOnlyAndPalettesAsWindowsBuildsThem) {
  std::string rows = std::string("\x00\x00\x00\xFF\xFF\xFF\x80\x80\x80", 9) + std::string(3, '\0');
  Lu lu{pstIMG_LitBmp(Place("G.BMP", Bmp(3, 1, 24, "", rows)).c_str(), -1, 0)};
  std::uint8_t* mask = pIMG_MasqueGrise(lu.c);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[0], 0xC0);  // black and white; mid-grey is left alone
  bMEM_Libere(mask);

  IMG_Palette p{};
  EXPECT_FALSE(bIMG_EntreesPalette(lu.c, &p));
  Lu eight{pstIMG_LitBmp(PlaceFixture("bmp8.bmp").c_str(), -1, 0)};
  ASSERT_TRUE(bIMG_EntreesPalette(eight.c, &p));
  EXPECT_EQ(+p.wVersion, 0x300);
  EXPECT_EQ(p.entrees[7].rouge, eight.c->palette[7].rouge);
  EXPECT_EQ(p.entrees[7].bleu, eight.c->palette[7].bleu);
  EXPECT_EQ(p.entrees[7].flags, 0);
  vIMG_EntreesIdentite(&p);
  EXPECT_EQ(p.entrees[200].rouge, 200);
  EXPECT_EQ(p.entrees[200].vert, 0);
  EXPECT_EQ(p.entrees[200].flags, IMG_PC_EXPLICIT);
}

TEST_F(Pixel, SavedBmpFilesReadBackAsThePicture) {
  for (const char* file : {"bmp24.bmp", "bmp8.bmp", "bmp4.bmp", "bmp1.bmp", "pcx8.pcx"}) {
    SCOPED_TRACE(file);
    std::string name = PlaceFixture(file);
    std::string copy = name;
    std::int16_t kind = nIMG_TypeFichier(copy.data(), -1);
    Lu a{kind == IMG_PCX ? pstIMG_LitPcx(name.c_str(), -1, 0) : pstIMG_LitBmp(name.c_str(), -1, 0)};
    ASSERT_TRUE(bIMG_SauveCache(a.c, "C:\\IMG\\SAVED.BMP", -1, 256, 1));
    Lu b{pstIMG_LitBmp("C:\\IMG\\SAVED.BMP", -1, 0)};
    ASSERT_NE(b.c, nullptr);
    EXPECT_EQ(+b.c->entete.biBitCount, +a.c->entete.biBitCount);
    EXPECT_EQ(Ecart(imgtest::Pixels(b.c), imgtest::Pixels(a.c)), 0);
    // And the independent tool agrees.
    EXPECT_EQ(Ecart(imgtest::Pixels(b.c), Ppm(Fixture(std::string(file) + ".ppm"))), 0);
  }
  // Other depths keep their palette room: the bits follow it.
  std::string saved = kvtest::ReadFile(win::session::Root() + "/drive_c/IMG/SAVED.BMP");
  EXPECT_EQ(saved.substr(10, 4), Le(14 + 40 + 1024, 4));
}

TEST_F(Pixel, SavingIn16ColoursWritesTheNearestStandardColours) {
  Lu a{pstIMG_LitBmp(PlaceFixture("bmp8.bmp").c_str(), -1, 0)};
  ASSERT_TRUE(bIMG_SauveCache(a.c, "C:\\IMG\\S16.BMP", -1, 16, 0));
  std::string file = kvtest::ReadFile(win::session::Root() + "/drive_c/IMG/S16.BMP");
  EXPECT_EQ(file.substr(10, 4), Le(118, 4));
  EXPECT_EQ(file.substr(2, 4), Le(static_cast<std::uint32_t>(file.size()), 4));
  EXPECT_EQ(file[14 + 14], 4);  // bits per pixel
  EXPECT_EQ(file.substr(54 + 4 * 9, 4), std::string("\x00\x00\xFF\x00", 4));  // entry 9: red
  Lu b{pstIMG_LitBmp("C:\\IMG\\S16.BMP", -1, 0)};
  ASSERT_NE(b.c, nullptr);
  imgtest::Rgb before = imgtest::Pixels(a.c), after = imgtest::Pixels(b.c);
  for (std::size_t i = 0; i < before.px.size(); i += 3) {
    std::int16_t k = nIMG_CouleurProche(before.px[i], before.px[i + 1], before.px[i + 2]);
    ASSERT_EQ(after.px[i], kIMG_CouleursWindows[k][0]);
    ASSERT_EQ(after.px[i + 2], kIMG_CouleursWindows[k][2]);
  }
  // Keeping the colours writes the picture as it is.
  ASSERT_TRUE(bIMG_SauveCache(a.c, "C:\\IMG\\K.BMP", -1, 16, 1));
  Lu c{pstIMG_LitBmp("C:\\IMG\\K.BMP", -1, 0)};
  EXPECT_EQ(+c.c->entete.biBitCount, 8);
}

TEST(Placement, CellsAndDisplayModes) {
  IMG_Image d{};
  d.nLignes = 2;
  d.nColonnes = 3;
  d.nCellule = 4;
  IMG_Zone cell = stIMG_Cellule(&d, 90, 40);
  EXPECT_EQ(cell.x, 30);  // the middle cell of the second row
  EXPECT_EQ(cell.y, 20);
  EXPECT_EQ(cell.w, 30);
  d.bCadre = 1;
  EXPECT_EQ(stIMG_Cellule(&d, 90, 40).w, 28);
  d.bCadre = 0;
  d.nLignes = d.nColonnes = 0;
  d.nCellule = 0;
  EXPECT_EQ(stIMG_Cellule(&d, 90, 40).w, 90);

  const IMG_Zone pic{0, 0, 40, 20}, area{10, 10, 20, 10};
  IMG_Placement p;
  // Mode 2 on an area smaller than the cell shows the cell's centre part.
  ASSERT_TRUE(bIMG_Place(2, pic, area, area, 0, 0, &p));
  EXPECT_EQ(p.dest.x, 10);
  EXPECT_EQ(p.dest.w, 20);
  EXPECT_EQ(p.sx, 10);
  EXPECT_EQ(p.sy, 5);
  // Mode 0 with scrolling offsets.
  ASSERT_TRUE(bIMG_Place(0, pic, area, area, 3, 2, &p));
  EXPECT_EQ(p.sx, 3);
  EXPECT_EQ(p.sy, 2);
  // Mode 5 on a wide area: as high as the area, at the left; 6 centres it.
  const IMG_Zone wide{0, 0, 100, 10};
  ASSERT_TRUE(bIMG_Place(5, pic, wide, wide, 0, 0, &p));
  EXPECT_TRUE(p.etire);
  EXPECT_EQ(p.cible.w, 20);
  EXPECT_EQ(p.cible.h, 10);
  EXPECT_EQ(p.cible.x, 0);
  ASSERT_TRUE(bIMG_Place(6, pic, wide, wide, 0, 0, &p));
  EXPECT_EQ(p.cible.x, 40);
  // Mode 1: a repaint from (25, 13) starts inside the tile.
  ASSERT_TRUE(bIMG_Place(1, IMG_Zone{0, 0, 8, 8}, IMG_Zone{1, 1, 50, 50}, IMG_Zone{25, 13, 10, 10}, 0, 0, &p));
  EXPECT_EQ(p.dest.x, 25);
  EXPECT_EQ(p.sx, 0);  // (25 - 1) mod 8
  EXPECT_EQ(p.sy, 4);  // (13 - 1) mod 8
  // No cell: nothing to draw.
  EXPECT_FALSE(bIMG_Place(0, IMG_Zone{0, 0, 0, 5}, area, area, 0, 0, &p));
}

}  // namespace
