// Kinds of image files and the runtime's own readers, against pictures read
// by an independent tool and against hand-made files of the edge cases.
#include <cstring>

#include "core/msg.h"
#include "img_support.h"
#include "win/memory.h"

namespace {

using namespace kv;
using namespace imgtest;

IMG_Cache* Lit(std::int16_t kind, const std::string& name, std::uint16_t flags = 0) {
  switch (kind) {
    case IMG_BMP: return pstIMG_LitBmp(name.c_str(), -1, flags);
    case IMG_PCX: return pstIMG_LitPcx(name.c_str(), -1, flags);
    case IMG_ICO: return pstIMG_LitIcone(name.c_str(), -1, flags);
    case IMG_OS2: return pstIMG_LitOs2(name.c_str(), -1, flags);
    case IMG_ZAD: return pstIMG_LitZad(name.c_str(), -1, flags);
    case IMG_WMF: return pstIMG_LitWmf(name.c_str(), -1);
    default: return nullptr;
  }
}

std::int16_t Type(const std::string& name) {
  std::string copy = name;
  return nIMG_TypeFichier(copy.data(), -1);
}

using Lecteurs = Session;

TEST_F(Lecteurs, EachFileOfAToolIsReadAsTheToolReadsIt) {
  struct Cas {
    const char* file;
    std::int16_t kind;
    std::uint16_t bits;
  } cases[] = {
      {"bmp24.bmp", IMG_BMP, 24}, {"bmp8.bmp", IMG_BMP, 8},       {"bmp8rle.bmp", IMG_BMP, 8},
      {"bmp4.bmp", IMG_BMP, 4},   {"bmp1.bmp", IMG_BMP, 1},       {"os2core.bmp", IMG_BMP, 8},
      {"os2core24.bmp", IMG_BMP, 24}, {"ico32.ico", IMG_ICO, 8}, {"pcx24.pcx", IMG_PCX, 24},
      {"pcx8.pcx", IMG_PCX, 8},   {"pcx1.pcx", IMG_PCX, 1},       {"pcx4.pcx", IMG_PCX, 4},
      {"pcx4p.pcx", IMG_PCX, 4},
  };
  for (const Cas& k : cases) {
    SCOPED_TRACE(k.file);
    std::string name = PlaceFixture(k.file);
    EXPECT_EQ(Type(name), k.kind);
    Lu lu{Lit(k.kind, name)};
    ASSERT_NE(lu.c, nullptr);
    EXPECT_EQ(+lu.c->entete.biBitCount, k.bits);
    EXPECT_EQ(+lu.c->entete.biCompression, 0u);
    EXPECT_EQ(+lu.c->entete.biSize, 40u);
    EXPECT_EQ(win::GlobalSize(win::LOWORD(win::GlobalHandle(win::SelectorOf(lu.c)))),
              std::max<std::uint32_t>(16, wIMG_TailleDescripteur(k.bits)));
    EXPECT_EQ(Ecart(Pixels(lu.c), Ppm(Fixture(std::string(k.file) + ".ppm"))), 0);
  }
}

TEST_F(Lecteurs, AnIconKeepsItsAndMaskBehindTheColours) {
  std::string name = PlaceFixture("ico32.ico");
  Lu lu{pstIMG_LitIcone(name.c_str(), -1, 0)};
  ASSERT_NE(lu.c, nullptr);
  EXPECT_EQ(+lu.c->entete.biHeight, 32);  // the directory's height, not the doubled one
  ASSERT_EQ(+lu.c->lpMasque, +lu.c->lpBits + +lu.c->entete.biSizeImage);
  // The tool's alpha is 0 where the mask lets the background through.
  std::string pgm = Fixture("ico32.ico.mask.pgm");
  const std::uint8_t* alpha = reinterpret_cast<const std::uint8_t*>(pgm.data() + pgm.size() - 32 * 32);
  const std::uint8_t* mask = pIMG_BitsMasque(lu.c);
  int diff = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool through = mask[(31 - y) * 4 + x / 8] & (0x80 >> (x % 8));
      diff += through != (alpha[y * 32 + x] == 0);
    }
  EXPECT_EQ(diff, 0);
}

TEST_F(Lecteurs, KindsAreTakenInOrderAndNearMissesFallThrough) {
  const std::string bmp = Bmp(1, 1, 24, "", std::string(4, '\x7F'));
  std::string bigSize = bmp, farBits = bmp, head36 = bmp;
  bigSize.replace(2, 4, Le(static_cast<std::uint32_t>(bmp.size() + 1), 4));
  farBits.replace(10, 4, Le(0x800, 4));
  std::string icon = Le(0, 2) + Le(1, 2) + Le(1, 2) + std::string("\x20\x20\x08\x00", 4) + Le(1, 2) + Le(4, 2) +
                     Le(0, 4) + Le(22, 4);
  std::string icon48 = icon;
  icon48[6] = icon48[7] = 48;
  std::string wmf = Le(1, 2) + Le(9, 2) + Le(0x300, 2) + Le(20, 4) + std::string(30, '\0');
  std::string placeable = "\xD7\xCD\xC6\x9A" + std::string(18, '\0') + wmf;
  std::string shortWmf = wmf + std::string(101, '\0');  // its size says 40 bytes of 141
  struct Cas {
    const char* name;
    std::string bytes;
    std::int16_t kind;
  } cases[] = {
      {"TINY.BMP", bmp, IMG_BMP},  // a picture shorter than the 128 bytes looked at
      {"BIGSIZE.BMP", bigSize, IMG_INCONNU},
      {"FARBITS.BMP", farBits, IMG_INCONNU},
      {"MASK.ZAD", "I" + bmp, IMG_ZAD},
      {"ARRAY.BA", "BA" + Le(40, 2) + std::string(20, '\0'), IMG_OS2},
      {"ARRAY41.BA", "BA" + Le(41, 2) + std::string(20, '\0'), IMG_INCONNU},
      {"A.PCX", std::string("\x0A\x05\x01\x08", 4) + std::string(124, '\0'), IMG_PCX},
      {"B.PCX", std::string("\x0A\x05\x02\x08", 4) + std::string(124, '\0'), IMG_INCONNU},
      {"A.ICO", icon + std::string(60, '\0'), IMG_ICO},
      {"B.ICO", icon48 + std::string(60, '\0'), IMG_INCONNU},
      {"A.WMF", wmf, IMG_WMF},
      {"P.WMF", placeable, IMG_WMF},
      {"S.WMF", shortWmf, IMG_INCONNU},
      {"EMPTY.BIN", "", IMG_INCONNU},
  };
  for (const Cas& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Type(Place(k.name, k.bytes)), k.kind);
  }
  EXPECT_EQ(Type(""), IMG_AUCUNE);
  EXPECT_EQ(Type("C:\\IMG\\NONE.BMP"), IMG_INCONNU);
  char name[] = "c:\\img\\tiny.bmp";
  nIMG_TypeFichier(name, -1);
  EXPECT_STREQ(name, "C:\\IMG\\TINY.BMP");
}

TEST_F(Lecteurs, BmpHeadersAndPalettesAsStored) {
  // A 36-byte header is read and stored as 40.
  std::string b36 = Bmp(2, 1, 24, "", std::string(8, '\x10'));
  b36.replace(14, 4, Le(36, 4));
  b36.erase(14 + 36, 4);
  b36.replace(10, 4, Le(14 + 36, 4));
  Lu a{Lit(IMG_BMP, Place("H36.BMP", b36))};
  ASSERT_NE(a.c, nullptr);
  EXPECT_EQ(+a.c->entete.biSize, 40u);
  EXPECT_EQ(Pixels(a.c).px, std::vector<std::uint8_t>(6, 0x10));

  // Four colours used of an 8-bit palette: the rest of the table is cleared.
  Lu b{Lit(IMG_BMP, Place("USED4.BMP", Bmp(1, 1, 8, std::string(1024, '\x55'), std::string(4, '\x02'), 0, 4)))};
  ASSERT_NE(b.c, nullptr);
  EXPECT_EQ(b.c->palette[3].rouge, 0x55);
  EXPECT_EQ(b.c->palette[4].rouge, 0);
  EXPECT_EQ(b.c->palette[255].bleu, 0);

  // A top-down file is turned the usual way up.
  std::string rows = std::string("\x01\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00", 4);
  Lu c{Lit(IMG_BMP, Place("TOPDOWN.BMP", Bmp(1, -2, 8, Gris(256), rows)))};
  ASSERT_NE(c.c, nullptr);
  EXPECT_EQ(+c.c->entete.biHeight, 2);
  EXPECT_EQ(Pixels(c.c).px[0], 1);  // the first row of the file is the top

  // 65,536 bytes of bits, which a 16-bit size would make 0.
  std::string bits(256 * 256, '\0');
  bits.back() = 5;
  Lu big{Lit(IMG_BMP, Place("WRAP.BMP", Bmp(256, 256, 8, Gris(256), bits)))};
  ASSERT_NE(big.c, nullptr);
  EXPECT_EQ(+big.c->entete.biSizeImage, 65536u);
  EXPECT_EQ(pIMG_Bits(big.c)[65535], 5);

  // Header only: no bits.
  Lu d{Lit(IMG_BMP, PlaceFixture("bmp8.bmp"), IMG_ENTETE_SEUL)};
  ASSERT_NE(d.c, nullptr);
  EXPECT_EQ(+d.c->lpBits, 0u);
  EXPECT_EQ(+d.c->entete.biWidth, 13);
}

TEST_F(Lecteurs, DamagedBmpFilesAreRefusedWithTheirMessage) {
  std::string v4 = Bmp(1, 1, 24, "", std::string(4, '\0'));
  v4.replace(14, 4, Le(108, 4));
  std::string huge = Bmp(30000, 30000, 32, "", "");
  std::string wide = Bmp(100000, 1, 24, "", "");
  std::string planes = Bmp(1, 1, 24, "", std::string(4, '\0'));
  planes[26] = 2;
  std::string rle24 = Bmp(1, 1, 24, "", std::string(4, '\0'), 1);
  std::string bitfields = Bmp(1, 1, 32, "", std::string(4, '\0'), 3);
  std::string cut = Bmp(4, 4, 24, "", std::string(10, '\0'));
  std::string palette = Bmp(1, 1, 8, "", "");
  palette.resize(14 + 40 + 6);
  for (const std::string& bytes : {v4, huge, wide, planes, rle24, bitfields, cut, palette}) {
    nMSG_FixeMessage("", 0);
    EXPECT_EQ(Lit(IMG_BMP, Place("BAD.BMP", bytes)), nullptr);
    EXPECT_EQ(wMSG_DerniereErreur(), 1033);
  }
  EXPECT_EQ(pstIMG_LitBmp("C:\\IMG\\NONE.BMP", -1, 0), nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1034);
}

TEST_F(Lecteurs, RleStreamsAreExpandedInsideThePictureOnly) {
  // RLE8 on 4 x 3: a run, an end of line, an absolute run, a delta, and
  // runs and deltas that would leave the picture.
  std::string rle8 = std::string("\x03\x07", 2) + std::string("\x00\x00", 2) +  // row 0: 7 7 7
                     std::string("\x00\x03\x01\x02\x03\x00", 6) +               // row 1: 1 2 3 (padded)
                     std::string("\x00\x02\x01\x01", 4) +                       // delta to (4, 2)
                     std::string("\xFF\x09", 2) +                               // a run past the row
                     std::string("\x00\x02\xFF\xFF", 4) +                       // a delta past the picture
                     std::string("\x05\x05\x00\x01", 4);
  Lu a{Lit(IMG_BMP, Place("RLE8.BMP", Bmp(4, 3, 8, Gris(256), rle8, 1)))};
  ASSERT_NE(a.c, nullptr);
  const std::uint8_t* bits = pIMG_Bits(a.c);
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 12),
            (std::vector<std::uint8_t>{7, 7, 7, 0, 1, 2, 3, 0, 0, 0, 0, 0}));

  // RLE4: a run of two colours in turn and an absolute run of three pixels.
  std::string rle4 = std::string("\x05\x12", 2) + std::string("\x00\x00", 2) +
                     std::string("\x00\x03\xAB\xC0", 4) + std::string("\x00\x01", 2);
  Lu b{Lit(IMG_BMP, Place("RLE4.BMP", Bmp(6, 2, 4, Gris(16), rle4, 2)))};
  ASSERT_NE(b.c, nullptr);
  bits = pIMG_Bits(b.c);
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 8), (std::vector<std::uint8_t>{0x12, 0x12, 0x10, 0, 0xAB, 0xC0, 0, 0}));

  // A stream cut short: message 1001, the rest zero, the picture kept.
  nMSG_FixeMessage("", 0);
  Lu c{Lit(IMG_BMP, Place("RLECUT.BMP", Bmp(4, 3, 8, Gris(256), std::string("\x02\x09\x00", 3), 1)))};
  ASSERT_NE(c.c, nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1001);
  EXPECT_EQ(pIMG_Bits(c.c)[0], 9);
  EXPECT_EQ(pIMG_Bits(c.c)[4], 0);
}

// A ZAD: 'I', the mask's BMP, and the picture's BMP after a gap.
std::string Zad(int gap, std::int32_t pictureWidth = 2) {
  std::string mask = Bmp(2, 2, 8, Gris(256), std::string("\x01\x00\x00\x00\x00\x01\x00\x00", 8));
  std::string picture = Bmp(pictureWidth, 2, 8, Gris(256), std::string("\x05\x06\x00\x00\x07\x08\x00\x00", 8));
  return "I" + mask + std::string(static_cast<std::size_t>(gap), '\0') + picture;
}

TEST_F(Lecteurs, ZadHoldsThePictureAndItsMask) {
  Lu a{Lit(IMG_ZAD, Place("A.ZAD", Zad(7)))};
  ASSERT_NE(a.c, nullptr);
  const std::uint8_t* bits = pIMG_Bits(a.c);
  const std::uint8_t* mask = pIMG_BitsMasque(a.c);
  EXPECT_EQ(mask, bits + 8);
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 8), (std::vector<std::uint8_t>{5, 6, 0, 0, 7, 8, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(mask, mask + 8), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1, 0, 0}));

  // No picture within the 50 bytes, or one of another size: refused.
  for (const std::string& bytes : {Zad(60), Zad(0, 3)}) {
    nMSG_FixeMessage("", 0);
    EXPECT_EQ(Lit(IMG_ZAD, Place("B.ZAD", bytes)), nullptr);
    EXPECT_EQ(wMSG_DerniereErreur(), 1727);
  }
  // Picture and mask of 65,520 bytes or more: refused, while a BMP of
  // that size is read.
  std::string big = Bmp(182, 90, 24, "", std::string(182 * 3 * 90 + 90 * 2, '\0'));
  EXPECT_EQ(Lit(IMG_ZAD, Place("BIG.ZAD", "I" + big)), nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1728);
  Lu c{Lit(IMG_BMP, Place("BIG.BMP", big))};
  EXPECT_NE(c.c, nullptr);
}

TEST_F(Lecteurs, IconsMetafilesAndOs2Arrays) {
  // An icon whose colour count says 8 is read with its 4-bit header.
  std::string info = Le(40, 4) + Le(16, 4) + Le(32, 4) + Le(1, 2) + Le(4, 2) + std::string(24, '\0');
  std::string icon = Le(0, 2) + Le(1, 2) + Le(1, 2) + std::string("\x10\x10\x08\x00", 4) + Le(1, 2) + Le(4, 2) +
                     Le(40 + 64 + 128 + 64, 4) + Le(22, 4) + info + Gris(16) + std::string(128, '\x11') +
                     std::string(64, '\0');
  Lu a{Lit(IMG_ICO, Place("A.ICO", icon))};
  ASSERT_NE(a.c, nullptr);
  EXPECT_EQ(+a.c->entete.biBitCount, 4);
  EXPECT_EQ(+a.c->entete.biSizeImage, 128u);
  std::string cut = icon.substr(0, icon.size() - 10);
  EXPECT_EQ(Lit(IMG_ICO, Place("B.ICO", cut)), nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1367);

  // A placeable metafile: the bytes from its own header on, 100 x 100.
  std::string wmf = Le(1, 2) + Le(9, 2) + Le(0x300, 2) + Le(20, 4) + Le(1, 2) + Le(0, 4) + Le(0, 2) +
                    std::string("\x03\x00\x00\x00\x00\x00", 6) + std::string(16, '\x42');
  Lu b{Lit(IMG_WMF, Place("P.WMF", std::string(22, '\x01') + wmf))};
  ASSERT_NE(b.c, nullptr);
  EXPECT_EQ(+b.c->entete.biWidth, 100);
  EXPECT_EQ(std::memcmp(pIMG_Bits(b.c), wmf.data(), 40), 0);
  std::string lying = wmf;
  lying.replace(6, 4, Le(200, 4));  // 400 bytes said, 40 held
  EXPECT_EQ(Lit(IMG_WMF, Place("L.WMF", lying)), nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1746);

  // The first bitmap of an OS/2 array.
  std::string array = Fixture("bmp24.bmp");
  array.replace(10, 4, Le(14 + 54, 4));  // its bits offset counts from the file's start
  Lu c{Lit(IMG_OS2, Place("A.BA", "BA" + Le(40, 2) + std::string(10, '\0') + array))};
  ASSERT_NE(c.c, nullptr);
  EXPECT_EQ(Ecart(Pixels(c.c), Ppm(Fixture("bmp24.bmp.ppm"))), 0);
}

TEST_F(Lecteurs, PcxPalettesAndDamagedHeaders) {
  // A version-3 file of 16 colours takes the built-in PC table, not its header's.
  std::string v3 = Fixture("pcx4.pcx");
  v3[1] = 3;
  Lu a{Lit(IMG_PCX, Place("V3.PCX", v3))};
  ASSERT_NE(a.c, nullptr);
  EXPECT_EQ(a.c->palette[1].bleu, 128);
  EXPECT_EQ(a.c->palette[12].rouge, 255);

  std::string thin = Fixture("pcx8.pcx");
  thin.replace(66, 2, Le(4, 2));  // 4 bytes a line for 13 pixels
  std::string upside = Fixture("pcx8.pcx");
  upside.replace(10, 2, Le(0, 2));
  upside.replace(6, 2, Le(5, 2));  // ymax below ymin
  std::string tall = Fixture("pcx8.pcx");
  tall.replace(6, 2, Le(0, 2));
  tall.replace(10, 2, Le(0xFFFF, 2));  // 65,536 rows, more than a side may have
  for (const std::string& bytes : {thin, upside, tall}) {
    EXPECT_EQ(Lit(IMG_PCX, Place("BAD.PCX", bytes)), nullptr);
    EXPECT_EQ(wMSG_DerniereErreur(), 1052);
  }
  std::string twoBits = Fixture("pcx8.pcx");
  twoBits[3] = 2;
  EXPECT_EQ(Lit(IMG_PCX, Place("TWO.PCX", twoBits)), nullptr);
  EXPECT_EQ(wMSG_DerniereErreur(), 1053);
  // A file cut short keeps the rows it has.
  std::string cut = Fixture("pcx24.pcx").substr(0, 200);
  Lu b{Lit(IMG_PCX, Place("CUT.PCX", cut))};
  EXPECT_NE(b.c, nullptr);
}

TEST_F(Lecteurs, FilterAndInformationTexts) {
  char buf[400];
  std::int16_t n = nIMG_ListeFiltres(std::strcpy(buf,
      "Images (*.BMP)\n*.bmp\nImages (*.PCX)\n*.pcx\nIcones (*.ICO;*.ZAD)\n*.ico;*.zad\nM\xE9tafichiers (*.WMF)\n*.wmf\n"),
      sizeof buf - 1, 1, nullptr);
  EXPECT_EQ(n, 5);
  EXPECT_NE(std::strstr(buf, "*.wmf\ntoutes les images\n*.bmp;*.pcx;*.ico;*.zad;*.wmf\n"), nullptr);
  // An unfinished pair ends the text; without room there is no all-images entry.
  std::strcpy(buf, "A\n*.a\nB\n*.b\nC\n");
  EXPECT_EQ(nIMG_ListeFiltres(buf, 20, 1, "Tout\n"), 2);
  EXPECT_STREQ(buf, "A\n*.a\nB\n*.b\n");
  std::strcpy(buf, "A\n*.a\nB\n*.b\n");
  EXPECT_EQ(nIMG_ListeFiltres(buf, 200, 1, "TOUT\n"), 3);
  EXPECT_STREQ(buf, "A\n*.a\nB\n*.b\ntout\n*.a;*.b\n");

  std::string name = PlaceFixture("bmp8.bmp");
  EXPECT_STREQ(pszIMG_InfoImage(name.c_str(), buf, 100), "BMP\t13\t9\t8");
  EXPECT_STREQ(pszIMG_InfoImage(PlaceFixture("pcx24.pcx").c_str(), buf, 100), "PCX\t13\t9\t24");
  EXPECT_STREQ(pszIMG_InfoImage("C:\\IMG\\NONE.BMP", buf, 100), "BAD\t\t\t");
  EXPECT_STREQ(pszIMG_InfoImage(name.c_str(), buf, 5), "BMP\t1");
}

}  // namespace
