// Descriptors and the picture cache of a client: sharing by name, release
// by the last user, information records, transparency and greyed flags.
#include <cstring>

#include "core/msg.h"
#include "img_support.h"
#include "core/mtf.h"
#include "output/img_affiche.h"
#include "output/img_tramage.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace {

using namespace kv;
using namespace imgtest;

// Counts the pictures in the cache by walking its circular list. The head is a sentinel and isn't
// counted, so an empty cache, where the head points back to itself, gives 0. The links are far
// pointers and must be converted before each step.
int Ring() {
  int n = 0;
  IMG_Cache* tete = pstIMG_Tete();
  for (IMG_Cache* c = static_cast<IMG_Cache*>(win::PtrFromFar(tete->lpSuivant)); c != tete;
       c = static_cast<IMG_Cache*>(win::PtrFromFar(c->lpSuivant)))
    ++n;
  return n;
}

using Cache = Session;

TEST_F(Cache, OnePictureServesEveryDescriptorOfItsNameAndGoesWithTheLast) {
  PlaceFixture("bmp24.bmp");
  // Taken before the first load, so the same count at the end shows that every block these loads
  // allocated was given back.
  const win::DWORD blocks = win::GlobalBlockCount();
  IMG_Image a{}, b{}, c{};
  ASSERT_TRUE(bIMG_InitEtCharge(&a, "c:\\img\\bmp24.bmp", -1));
  // Only the letter case differs from the first load. The cached name is upper case, so both
  // descriptors end on one picture with a use count of 2.
  ASSERT_TRUE(bIMG_InitEtCharge(&b, "C:\\IMG\\BMP24.BMP", -1));
  EXPECT_EQ(+a.lpImage, +b.lpImage);
  EXPECT_EQ(+pstIMG_Image(&a)->nUtilisations, 2);
  EXPECT_STREQ(pstIMG_Image(&a)->szNom, "C:\\IMG\\BMP24.BMP");
  EXPECT_EQ(+a.lLargeur, 13);
  EXPECT_EQ(+a.nType, IMG_BMP);
  EXPECT_EQ(+a.wFlags, 0x2C);
  // Another spelling of the same file is another picture.
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\IMG");
  // The current drive and directory make this relative name reach the same file, but the cache
  // compares the name as written, not the resolved path. The ring therefore holds two entries.
  ASSERT_TRUE(bIMG_InitEtCharge(&c, "BMP24.BMP", -1));
  EXPECT_NE(+c.lpImage, +a.lpImage);
  EXPECT_EQ(Ring(), 2);

  nIMG_LibereImage(&a);
  EXPECT_EQ(+a.lpImage, 0u);
  EXPECT_EQ(+pstIMG_Image(&b)->nUtilisations, 1);
  nIMG_LibereImage(&a);  // a second release takes nothing from b
  EXPECT_EQ(+pstIMG_Image(&b)->nUtilisations, 1);
  nIMG_LibereImage(&b);
  nIMG_LibereImage(&c);
  EXPECT_EQ(Ring(), 0);
  EXPECT_EQ(+b.szNom[0], 0);
  EXPECT_EQ(win::GlobalBlockCount(), blocks);
}

TEST_F(Cache, DescriptorsKeepTheCallersTextAndLongNames) {
  // The full name is 113 characters: 7 for the root and folder, 100 for the long directory, 6 for
  // the file part. The descriptor must hold it uncut, with its letters raised to upper case.
  std::string dir = "C:\\IMG\\" + std::string(100, 'D');
  std::filesystem::create_directories(win::session::Root() + "/drive_c/IMG/" + std::string(100, 'D'));
  kvtest::WriteFile(win::session::Root() + "/drive_c/IMG/" + std::string(100, 'D') + "/A.BMP", Fixture("bmp1.bmp"));
  const std::string name = dir + "\\a.bmp";
  IMG_Image d{};
  ASSERT_TRUE(bIMG_InitEtCharge(&d, name.c_str(), -1));
  EXPECT_EQ(std::string(d.szNom), dir + "\\A.BMP");
  EXPECT_EQ(+d.nLignes, 1);
  EXPECT_EQ(+d.dwTransparence, IMG_SANS_TRANSPARENCE);
  nIMG_LibereImage(&d);

  // Changing file: an unknown file changes nothing, a good one replaces.
  ASSERT_TRUE(bIMG_InitEtCharge(&d, PlaceFixture("bmp8.bmp").c_str(), -1));
  win::FARPTR before = d.lpImage;
  // On failure the descriptor keeps its old picture, so the caller still has something to show and
  // still has to release it.
  EXPECT_FALSE(bIMG_ChangeFichier(&d, "C:\\IMG\\NONE.BMP", -1));
  EXPECT_EQ(+d.lpImage, before);
  ASSERT_TRUE(bIMG_ChangeFichier(&d, PlaceFixture("pcx8.pcx").c_str(), -1));
  EXPECT_EQ(+d.nType, IMG_PCX);
  EXPECT_EQ(+pstIMG_Image(&d)->dwChange, 0xFFFFu);
  EXPECT_EQ(Ring(), 1);
  // An empty name counts as success: the current picture is released and nothing is loaded in its
  // place.
  EXPECT_TRUE(bIMG_ChangeFichier(&d, "", -1));
  EXPECT_EQ(+d.lpImage, 0u);
  EXPECT_EQ(Ring(), 0);
}

TEST_F(Cache, AFailedLoadLeavesNoPictureAndSilentLoadsShowNoBox) {
  // The file exists and starts with the BMP signature, but everything after it is zero, so the
  // load fails on the content and not on a missing file.
  std::string name = Place("BAD.BMP", "BM" + std::string(60, '\0'));
  IMG_Image d{};
  vIMG_InitDescripteur(&d, name.c_str(), -1);
  d.nType = IMG_BMP;
  // Emptied first, so that any box found afterwards could only come from this load.
  win::MsgBoxClearJournal();
  EXPECT_FALSE(bIMG_LitImage(&d, -1, IMG_SILENCE));
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  EXPECT_EQ(+d.lpImage, 0u);
  EXPECT_EQ(Ring(), 0);
}

TEST_F(Cache, InformationRecordsAndFlags) {
  IMG_Infos info;
  // Filled with a non-zero pattern so that the zeros checked below must have been written by the
  // call. A 4-bit picture has colours 0 to 15; entries 16 and 255 lie past them and must be
  // cleared.
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_TRUE(bIMG_LitInfos(PlaceFixture("bmp4.bmp").c_str(), -1, &info, 0));
  EXPECT_EQ(+info.entete.biBitCount, 4);
  EXPECT_EQ(+info.entete.biWidth, 13);
  EXPECT_EQ(info.palette[16].rouge, 0);
  EXPECT_EQ(info.palette[255].bleu, 0);
  // A bare metafile header of 18 bytes, which is the 9 words it declares. The record still holds
  // width 13 from the bitmap, so reading 0 shows it was overwritten.
  ASSERT_TRUE(bIMG_LitInfos(Place("A.WMF", Le(1, 2) + Le(9, 2) + Le(0x300, 2) + Le(9, 4) + std::string(10, '\0')).c_str(),
                            -1, &info, 0));
  EXPECT_EQ(+info.entete.biWidth, 0);
  EXPECT_FALSE(bIMG_LitInfos("", -1, &info, 0));
  EXPECT_EQ(Ring(), 0);

  IMG_Image d{};
  ASSERT_TRUE(bIMG_InitEtCharge(&d, PlaceFixture("bmp24.bmp").c_str(), -1));
  // The return value is the former state of the flag, not the new one: 0 on the first call,
  // IMG_GRISE on the second.
  EXPECT_EQ(bIMG_FixeGrise(&d, 1), 0);
  EXPECT_EQ(bIMG_FixeGrise(&d, 0), IMG_GRISE);
  EXPECT_FALSE(bIMG_AvecTransparence(&d));
  nIMG_FixeTransparence(&d, 0);  // black is a transparency colour like any other
  EXPECT_TRUE(bIMG_AvecTransparence(&d));
  nIMG_FixeTransparence(&d, IMG_SANS_TRANSPARENCE);
  EXPECT_FALSE(bIMG_AvecTransparence(&d));
  // Removing the colour leaves this flag set, so the flag alone doesn't tell whether a picture is
  // drawn transparent; bIMG_AvecTransparence must be asked.
  EXPECT_TRUE(d.wFlags & IMG_AVEC_TRANSPARENCE);
  // A reload replaces the whole flag word and resets the colour.
  nIMG_FixeTransparence(&d, IMG_MAGENTA);
  bIMG_FixeGrise(&d, 1);
  nIMG_LibereImage(&d);
  std::strcpy(d.szNom, "C:\\IMG\\BMP24.BMP");  // the last release empties the name
  ASSERT_TRUE(bIMG_Recharge(&d, -1, 1));
  EXPECT_EQ(+d.wFlags, 0x28);
  EXPECT_EQ(+d.dwTransparence, IMG_SANS_TRANSPARENCE);
  nIMG_LibereImage(&d);

  // The prefix is three bytes, since the hex escape ends before the M. The name is edited in
  // place, so it needs a writable array; the second call finds no prefix and returns false.
  char name[] = "\x1BMTC:\\IMG\\A.BMP";
  EXPECT_TRUE(bIMG_RetireTransparence(name));
  EXPECT_STREQ(name, "C:\\IMG\\A.BMP");
  EXPECT_FALSE(bIMG_RetireTransparence(name));
}

TEST_F(Cache, ADitheredPictureIsAPictureOfItsOwn) {
  vIMG_FixeEcran(IMG_Ecran{0, 0, 16, 0});
  vIMG_FixeTramage(1);
  std::string name = PlaceFixture("bmp24.bmp");
  IMG_Image plain{}, dithered{}, again{};
  vIMG_InitDescripteur(&plain, name.c_str(), -1);
  // With these flags the picture stays at 24 bits although dithering is on. The default loads
  // below get a 4-bit version, so the name alone doesn't decide which picture is shared.
  ASSERT_TRUE(bIMG_LitImage(&plain, -1, 0x28));
  ASSERT_TRUE(bIMG_InitEtCharge(&dithered, name.c_str(), -1));
  ASSERT_TRUE(bIMG_InitEtCharge(&again, name.c_str(), -1));
  EXPECT_EQ(+pstIMG_Image(&plain)->entete.biBitCount, 24);
  IMG_Cache* c = pstIMG_Image(&dithered);
  EXPECT_EQ(+c->entete.biBitCount, 4);
  // A row of 13 pixels at 4 bits takes 52 bits, padded to 64, or 8 bytes; there are 9 rows.
  EXPECT_EQ(+c->entete.biSizeImage, 8u * 9);
  EXPECT_EQ(c->palette[9].rouge, 255);  // the Windows order
  EXPECT_EQ(c->palette[9].bleu, 0);
  EXPECT_EQ(+again.lpImage, +dithered.lpImage);
  EXPECT_EQ(Ring(), 2);
  for (IMG_Image* d : {&plain, &dithered, &again}) nIMG_LibereImage(d);
  EXPECT_EQ(Ring(), 0);
}

TEST_F(Cache, OneNameInTwoContainersIsTwoPicturesAndTheEndFreesWhatIsLeft) {
  const win::DWORD blocks = win::GlobalBlockCount();
  FIC_Handle box[2] = {-1, -1};
  const char* files[2] = {"bmp1.bmp", "bmp24.bmp"};
  // Both containers receive a member of the same name but with different content, 1 bit and 24
  // bits deep, so the depth read later tells which container a picture came from.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(bMTF_Cree(i ? "C:\\B.KVB" : "C:\\A.KVB", &box[i], -1));
    FIC_Handle m = -1;
    ASSERT_TRUE(bFIC_CreeFichier("|PIC.BMP", &m, box[i]));
    std::string bytes = Fixture(files[i]);
    ASSERT_TRUE(bFIC_EcritBloc(m, bytes.data(), static_cast<std::uint16_t>(bytes.size())));
    ASSERT_TRUE(bFIC_FermeFic(m));
  }
  IMG_Image a{}, b{};
  ASSERT_TRUE(bIMG_InitEtCharge(&a, "|pic.bmp", box[0]));
  ASSERT_TRUE(bIMG_InitEtCharge(&b, "|PIC.BMP", box[1]));
  EXPECT_NE(+a.lpImage, +b.lpImage);
  EXPECT_EQ(+pstIMG_Image(&a)->entete.biBitCount, 1);
  EXPECT_EQ(+pstIMG_Image(&b)->entete.biBitCount, 24);
  EXPECT_EQ(Ring(), 2);
  // The containers can be closed while their pictures are still in the ring.
  for (FIC_Handle h : box) bMTF_Ferme(h);
  // Never released: the layer's end frees them with the ring.
  vIMG_Fin();
  EXPECT_EQ(win::GlobalBlockCount(), blocks - 1);  // the head, made at the start, went too
  // Builds the ring's head again for whatever runs next. The descriptors a and b still carry
  // pointers to freed pictures and must not be released after this point.
  ASSERT_TRUE(bIMG_Init(1));
}

TEST_F(Cache, TheNinePicturesOfAWindow) {
  const win::DWORD blocks = win::GlobalBlockCount();
  IMG_ImagesFenetre w{};
  // Resets the last error, so the 2340 read below comes from the refused index. Nine slots means
  // indexes 0 to 8.
  nMSG_FixeMessage("", 0);
  EXPECT_FALSE(bIMG_ChargeImageListe(&w, 9, PlaceFixture("bmp1.bmp").c_str(), 1, 1, 0, -1));
  EXPECT_EQ(wMSG_DerniereErreur(), 2340);
  std::string name = "\x1BMT" + PlaceFixture("bmp24.bmp");
  // Only the low byte of 0x102 ends up as the row count, which is why 2 is expected below. The
  // prefix selects magenta and is stripped from the stored name.
  ASSERT_TRUE(bIMG_ChargeImageListe(&w, 2, name.c_str(), 0x102, 3, 1, -1));
  // One bit for each slot in use: slot 2 gives 1 << 2, which is 4.
  EXPECT_EQ(+w.wAllouees, 4);
  auto* d = static_cast<IMG_Image*>(win::PtrFromFar(w.lpImages[2], sizeof(IMG_Image)));
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->szNom, "C:\\IMG\\BMP24.BMP");
  EXPECT_EQ(+d->dwTransparence, IMG_MAGENTA);
  EXPECT_TRUE(d->wFlags & IMG_AVEC_TRANSPARENCE);
  EXPECT_EQ(+d->nLignes, 2);
  EXPECT_EQ(+d->nColonnes, 3);
  EXPECT_EQ(+d->bCadre, 1);
  // Loaded again: the same descriptor takes the new file, without magenta.
  ASSERT_TRUE(bIMG_ChargeImageListe(&w, 2, PlaceFixture("bmp8.bmp").c_str(), 1, 1, 0, -1));
  // The descriptor block is reused, so pointers to it survive a reload of the slot, while the
  // former picture leaves the ring.
  EXPECT_EQ(static_cast<void*>(d), win::PtrFromFar(w.lpImages[2]));
  EXPECT_EQ(+d->nType, IMG_BMP);
  EXPECT_EQ(+pstIMG_Image(d)->entete.biBitCount, 8);
  EXPECT_EQ(+d->dwTransparence, IMG_SANS_TRANSPARENCE);
  EXPECT_EQ(Ring(), 1);
  // A failed load leaves bit 3 clear and slot 2 untouched.
  EXPECT_FALSE(bIMG_ChargeImageListe(&w, 3, "C:\\IMG\\NONE.BMP", 1, 1, 0, -1));
  EXPECT_EQ(+w.wAllouees, 4);
  vIMG_LibereImagesFenetre(&w);
  EXPECT_EQ(Ring(), 0);
  EXPECT_EQ(win::GlobalBlockCount(), blocks);
}

TEST_F(Cache, PrintingTakesTheSizeOfOneCell) {
  IMG_Image d{};
  std::int32_t w = 0, h = 0;
  // The call loads the picture into the descriptor as well as measuring it, so the caller has to
  // release it afterwards.
  ASSERT_TRUE(nDES_TailleImage(PlaceFixture("bmp24.bmp").c_str(), &d, &w, &h));
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 9);
  nIMG_LibereImage(&d);
  EXPECT_FALSE(nDES_TailleImage("C:\\IMG\\NONE.BMP", &d, &w, &h));
}

}  // namespace
