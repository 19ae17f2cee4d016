// The file layer: one handle space over plain files and members, the
// default library, finds, dates, copies, path splitting, image exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/container.h"
#include "core/dosprim.h"
#include "core/fic.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "support.h"
#include "win/dos.h"
#include "win/session.h"

extern "C" {
std::int16_t BIMG_OUVREFICLECT(const char* name, std::int16_t* h, std::int16_t conteneur);
std::int16_t BIMG_FERMEFIC(std::int16_t h);
std::uint16_t WIMG_LECTFIC(std::int16_t h, void* buffer, std::uint16_t count);
std::int32_t LIMG_SEEKFIC(std::int16_t h, std::int32_t offset, std::int16_t origin);
std::int16_t BIMG_EXISTEFIC(const char* name);
std::int32_t LIMG_TAILLEFIC(const char* name);
}

namespace {

using namespace kv;

std::string C(const std::string& rel) { return win::session::Root() + "/drive_c/" + rel; }

class Fic : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    bMTF_InitFichiers("KVEXE416");
  }
  void TearDown() override { vMTF_FinFichiers(); }

  // A container with one 120-byte member "M.BIN" (bytes 0..119).
  FIC_Handle Container() {
    FIC_Handle h = -1, m = -1;
    EXPECT_TRUE(bMTF_Cree("C:\\BOX.KVB", &h, -1));
    EXPECT_TRUE(bFIC_CreeFichier("|M.BIN", &m, h));
    std::string bytes;
    for (int i = 0; i < 120; ++i) bytes += static_cast<char>(i);
    EXPECT_TRUE(bFIC_EcritBloc(m, bytes.data(), 120));
    EXPECT_TRUE(bFIC_FermeFic(m));
    return h;
  }
};

TEST_F(Fic, OneHandleSpaceForPlainFilesAndMembers) {
  std::string bytes;
  for (int i = 0; i < 120; ++i) bytes += static_cast<char>(i);
  kvtest::WriteFile(C("P.BIN"), bytes);
  FIC_Handle box = Container();
  struct Case {
    const char* name;
    FIC_Handle container;
  } cases[] = {{"C:\\P.BIN", -1}, {"|M.BIN", box}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FIC_Handle h = -1;
    ASSERT_TRUE(bFIC_OuvreFicLect(c.name, &h, c.container));
    EXPECT_EQ(h >= MTF_HANDLE_MEMBRE, c.container >= 0);
    EXPECT_EQ(lFIC_TailleOuverte(h), 120);
    char buf[100];
    EXPECT_EQ(lFIC_SeekFic(h, 90, 0), 90);
    EXPECT_EQ(wFIC_LectFic(h, buf, 100), 30);
    EXPECT_EQ(buf[0], 90);
    EXPECT_EQ(lFIC_SeekFic(h, -20, 1), 100);
    EXPECT_EQ(lFIC_SeekFic(h, -10, 2), 110);
    EXPECT_TRUE(bFIC_LitPosition(h, 5, buf, 3));
    EXPECT_EQ(buf[2], 7);
    EXPECT_TRUE(bFIC_LitPosition(h, 200, buf, 0));  // nothing asked, nothing done
    EXPECT_TRUE(bFIC_Positionne(h, 120));
    EXPECT_TRUE(bFIC_FermeFic(h));
  }
  // At a member's end a read fails with 1019; past its size a seek fails.
  FIC_Handle m = -1;
  ASSERT_TRUE(bFIC_OuvreFicLect("|M.BIN", &m, box));
  char buf[200];
  EXPECT_EQ(lFIC_SeekFic(m, 90, 0), 90);
  EXPECT_EQ(wFIC_LectFic(m, buf, 100), 30);
  EXPECT_EQ(wFIC_LectFic(m, buf, 1), 0);
  EXPECT_EQ(wMSG_DerniereErreur(), 1019);
  EXPECT_EQ(lFIC_SeekFic(m, 121, 0), -1);
  EXPECT_EQ(lFIC_SeekFic(m, -1, 0), -1);
  EXPECT_FALSE(bFIC_LitBloc(m, buf, 10));
  bFIC_FermeFic(m);
  // A member handle is valid only while its member is the open one.
  FIC_Handle a = -1, b = -1;
  ASSERT_TRUE(bFIC_OuvreFicLect("|M.BIN", &a, box));
  ASSERT_TRUE(bFIC_CreeFichier("|N.BIN", &b, box));
  EXPECT_EQ(wFIC_LectFic(a, buf, 1), 0);
  EXPECT_TRUE(bFIC_FermeFic(b));
  bMTF_Ferme(box);
}

TEST_F(Fic, OpenFailuresSayWhatHappened) {
  FIC_Handle h = 7;
  EXPECT_FALSE(bFIC_OuvreFicLect("C:\\NONE.TXT", &h, -1));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(wMSG_DerniereErreur(), 1012);
  FIC_Handle box = Container();
  nMSG_NoteErreur(0);
  EXPECT_FALSE(bFIC_OuvreFicLect("|NONE", &h, box));
  EXPECT_EQ(wMSG_DerniereErreur(), 0);  // a missing member: no message
  // A file held by another open is not "not found".
  kvtest::WriteFile(C("HELD.TXT"), "held");
  win::HFILE other = -1;
  ASSERT_EQ(win::dos::Open("C:\\HELD.TXT", win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYREADWRITE, &other), 0);
  EXPECT_FALSE(bFIC_OuvreFicLect("C:\\HELD.TXT", &h, -1));
  EXPECT_EQ(wMSG_DerniereErreur(), 1007);
  EXPECT_TRUE(bFIC_ExisteFic("C:\\HELD.TXT"));
  win::dos::Close(other);
  // With error handling off nothing is noted.
  nMSG_NoteErreur(0);
  bFIC_FixeGestionErreurs(0);
  EXPECT_FALSE(bFIC_OuvreFicLect("C:\\NONE.TXT", &h, -1));
  EXPECT_EQ(wMSG_DerniereErreur(), 0);
  bFIC_FixeGestionErreurs(1);
  EXPECT_FALSE(bFIC_OuvreFicLect(std::string(300, 'A').c_str(), &h, -1));  // never cut to another name
  bMTF_Ferme(box);
}

TEST_F(Fic, TheDefaultLibraryIsSearchedBeforeOrAfterTheDisk) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\PKG"));
  kvtest::WriteFile(C("PKG/DATA.TXT"), "from the library");
  kvtest::WriteFile(C("PKG/ONLYLIB.TXT"), "only there");
  ASSERT_EQ(kvfix::PackFolder(C("PKG"), C("APP.LIB"), 0), "");
  kvtest::WriteFile(C("DATA.TXT"), "from the disk");
  FIC_Handle lib = -1;
  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\APP.LIB", &lib, 0), 0);
  auto read = [](const char* name) {
    FIC_Handle h = -1;
    if (!bFIC_OuvreFicLect(name, &h, -1)) return std::string("<none>");
    char buf[64] = {};
    wFIC_LectFic(h, buf, sizeof buf - 1);
    bFIC_FermeFic(h);
    return std::string(buf);
  };
  EXPECT_EQ(read("C:\\DATA.TXT"), "from the library");
  EXPECT_EQ(lFIC_TailleFic("DATA.TXT"), 16);
  bMTF_FixeBibliothequesDabord(0);
  EXPECT_EQ(read("C:\\DATA.TXT"), "from the disk");
  EXPECT_EQ(lFIC_TailleFic("DATA.TXT"), 13);
  EXPECT_EQ(read("ONLYLIB.TXT"), "only there");  // after the disk
  EXPECT_TRUE(bFIC_ExisteFic("  ONLYLIB.TXT "));
  bMTF_FixeRechercheBibliotheques(0);
  EXPECT_EQ(read("ONLYLIB.TXT"), "<none>");
  EXPECT_FALSE(bFIC_ExisteFic("ONLYLIB.TXT"));
  bMTF_FixeRechercheBibliotheques(1);
  bMTF_FixeBibliothequesDabord(1);
  // A write never goes to the library.
  FIC_Handle h = -1;
  ASSERT_TRUE(bFIC_OuvreLectureEcriture("C:\\DATA.TXT", &h, -1));
  EXPECT_LT(h, MTF_HANDLE_CONTENEUR);
  bFIC_FermeFic(h);
  char path[261];
  std::uint32_t at = 0;
  ASSERT_TRUE(bMTF_PositionMembre("|DATA.TXT", path, &at));
  EXPECT_EQ(kvtest::ReadFile(C("APP.LIB")).substr(at, 16), "from the library");
  bMTF_Ferme(lib);
  EXPECT_EQ(read("ONLYLIB.TXT"), "<none>");
}

TEST_F(Fic, FindWalksTheDiskAndTheMembers) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\D"));
  kvtest::WriteFile(C("D/ONE.TXT"), "1");
  kvtest::WriteFile(C("D/TWO.TXT"), "22");
  kvtest::WriteFile(C("D/THREE.DAT"), "333");
  FIC_Recherche r{};
  std::vector<std::string> disk;
  for (bool ok = bFIC_CherchePremier("C:\\D\\*.TXT", 0, &r); ok; ok = bFIC_ChercheSuivant(&r)) disk.push_back(r.szNom);
  std::sort(disk.begin(), disk.end());
  EXPECT_EQ(disk, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_STREQ(r.szLecteur, "C:");
  EXPECT_STREQ(r.szRepertoire, "\\D\\");
  FIC_Handle box = Container();
  std::vector<std::string> members;
  for (bool ok = bFIC_CherchePremier("|*.*", 0, &r); ok; ok = bFIC_ChercheSuivant(&r)) members.push_back(r.szNom);
  EXPECT_EQ(members, (std::vector<std::string>{"M.BIN"}));
  EXPECT_EQ(+r.wAttrib, 0x20);
  EXPECT_TRUE(bFIC_CherchePremier("|m.bin", 0, &r));
  EXPECT_EQ(+r.dwTaille, 120u);
  EXPECT_FALSE(bFIC_CherchePremier("|*.BIN", 0, &r));  // only "*.*" or a whole name
  bMTF_Ferme(box);
}

TEST_F(Fic, ClosesStampPackedDatesOnlyOnWhatWasCreated) {
  kvtest::WriteFile(C("OLD.TXT"), "old");
  FIC_Handle old = -1, made = -1;
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\OLD.TXT", &old, -1));
  std::uint16_t time = 0, date = 0, attrib = 0;
  // An old date on the file read.
  DOS_DateHeure dh{1990, 5, 6, 7, 8, 10};
  ASSERT_TRUE(bDOS_SetTime(old, &dh));
  ASSERT_TRUE(bFIC_CreeFichier("C:\\MADE.TXT", &made, -1));
  EXPECT_TRUE(bFIC_EcritBloc(made, "x", 1));
  EXPECT_TRUE(bFIC_FermeFic(old));
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\OLD.TXT", &old, -1));
  ASSERT_TRUE(bFIC_LitDateHeure(old, &time, &date, &attrib));
  EXPECT_EQ(date, win::dos::PackDate(1990, 5, 6));  // a file only read keeps its date
  EXPECT_EQ(time, win::dos::PackTime(7, 8, 10));
  EXPECT_EQ(attrib, 0xFFFF);
  bFIC_FermeFic(old);
  EXPECT_TRUE(bFIC_FermeFic(made));
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\MADE.TXT", &made, -1));
  ASSERT_TRUE(bFIC_LitDateHeure(made, &time, &date, &attrib));
  EXPECT_EQ(date, win::dos::PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
  bFIC_FermeFic(made);
  // A member's close records the date in its entry.
  FIC_Handle box = Container(), m = -1;
  ASSERT_TRUE(bFIC_OuvreFicLect("|M.BIN", &m, box));
  ASSERT_TRUE(bFIC_LitDateHeure(m, &time, &date, &attrib));
  EXPECT_EQ(date, win::dos::PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
  EXPECT_EQ(attrib, 0xFFFF);  // the second free word, -1 at creation
  ASSERT_TRUE(bFIC_FixeMotMembre("|M.BIN", 0x55));
  ASSERT_TRUE(bFIC_LitDateHeure(m, &time, &date, &attrib));
  EXPECT_EQ(attrib, 0x55);
  bFIC_FermeFic(m);
  bMTF_Ferme(box);
}

TEST_F(Fic, CopiesCarryTheSourceDateAndTheReplacedFirstByte) {
  kvtest::WriteFile(C("SRC.BIN"), "ABCDEFGH");
  FIC_Handle src = -1;
  ASSERT_TRUE(bFIC_OuvreLectureEcriture("C:\\SRC.BIN", &src, -1));
  ASSERT_TRUE(bFIC_FixeDateHeure(src, win::dos::PackTime(1, 2, 4), win::dos::PackDate(1995, 1, 2)));
  FIC_Copie copie{'z', 1, src, "C:\\DST.BIN"};
  ASSERT_TRUE(bFIC_CopieAvecDate(&copie));
  bFIC_FermeFic(src);
  EXPECT_EQ(kvtest::ReadFile(C("DST.BIN")), "zBCDEFGH");
  FIC_Handle d = -1;
  std::uint16_t time = 0, date = 0, attrib = 0;
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\DST.BIN", &d, -1));
  ASSERT_TRUE(bFIC_LitDateHeure(d, &time, &date, &attrib));
  EXPECT_EQ(date, win::dos::PackDate(1995, 1, 2));
  bFIC_FermeFic(d);
  // Into a container and out again, by names.
  FIC_Handle box = Container();
  ASSERT_TRUE(bFIC_CopieFic(box, -1, "C:\\SRC.BIN", "|SRC.BIN", "|RENAMED"));
  ASSERT_TRUE(bFIC_CopieFic(-1, box, "|RENAMED", "C:\\BACK.BIN", nullptr));
  EXPECT_EQ(kvtest::ReadFile(C("BACK.BIN")), "ABCDEFGH");
  ASSERT_TRUE(bFIC_CopieDisque("C:\\SRC.BIN", "C:\\DISK.BIN"));
  EXPECT_EQ(kvtest::ReadFile(C("DISK.BIN")), "ABCDEFGH");
  bMTF_Ferme(box);
}

TEST_F(Fic, DeleteRenameAndLocks) {
  kvtest::WriteFile(C("A.TXT"), "a");
  ASSERT_TRUE(bDOS_CreateDir("C:\\SUB"));
  EXPECT_TRUE(bFIC_Renomme("C:\\A.TXT", "C:\\SUB\\B.TXT"));
  EXPECT_FALSE(bFIC_Renomme("C:\\A.TXT", "C:\\C.TXT"));
  EXPECT_EQ(wMSG_DerniereErreur(), 1012);
  EXPECT_FALSE(bFIC_Renomme("C:\\SUB\\B.TXT", "|B.TXT"));
  EXPECT_TRUE(bFIC_Supprime("C:\\SUB\\B.TXT"));
  EXPECT_FALSE(bFIC_Supprime("C:\\SUB\\B.TXT"));
  EXPECT_EQ(wMSG_DerniereErreur(), 1012);
  kvtest::WriteFile(C("L.DAT"), std::string(100, 'l'));
  FIC_Handle h1 = -1, h2 = -1;
  ASSERT_TRUE(bFIC_OuvreLectureEcriture("C:\\L.DAT", &h1, -1));
  ASSERT_TRUE(bFIC_OuvreLectureEcriture("C:\\L.DAT", &h2, -1));
  EXPECT_TRUE(bFIC_Verrouille(h1, 10, 1));
  EXPECT_TRUE(bFIC_TesteVerrou(h2, 10));
  EXPECT_FALSE(bFIC_TesteVerrou(h2, 11));
  EXPECT_TRUE(bFIC_Verrouille(h1, 10, 0));
  EXPECT_FALSE(bFIC_TesteVerrou(h2, 10));
  EXPECT_TRUE(bFIC_PartageDisponible("C:\\"));
  bFIC_FermeFic(h1);
  bFIC_FermeFic(h2);
  FIC_Handle box = Container();
  EXPECT_FALSE(bFIC_Verrouille(box, 0, 1));
}

TEST(FicPosition, APositionASeekCannotReachIsRefusedOnBothFileServices) {
  // Windows 95 binds the 32-bit file service; Windows 3.1 keeps the 16-bit
  // calls. On neither does a failed seek pass for the position asked.
  for (const char* version : {"3.95", "3.10"}) {
    kvtest::FreshSession(std::string("[Windows]\r\nVersion=") + version + "\r\n");
    ASSERT_TRUE(bDOS_InitModule(100)) << version;
    ASSERT_TRUE(bMTF_InitFichiers("KVEXE416")) << version;
    EXPECT_EQ(bDOS_Service32() != 0, std::string(version) == "3.95") << version;
    FIC_Handle h = -1;
    ASSERT_TRUE(bFIC_CreeFichier("C:\\POS.BIN", &h, -1)) << version;
    ASSERT_TRUE(bFIC_EcritBloc(h, "0123456789", 10));
    std::int16_t gestion = bFIC_FixeGestionErreurs(0);
    for (std::uint32_t at : {0xFFFFFFFFu, 0x80000000u})
      EXPECT_EQ(bFIC_Positionne(h, at), 0) << version << " " << at;
    char b[4] = {};
    EXPECT_EQ(bFIC_LitPosition(h, 0xFFFFFFFFu, b, 4), 0) << version;
    EXPECT_TRUE(bFIC_Positionne(h, 4)) << version;
    bFIC_FixeGestionErreurs(gestion);
    bFIC_FermeFic(h);
    vMTF_FinFichiers();
    vDOS_FinModule();
  }
}

TEST_F(Fic, PathsSplitIntoDriveFolderNameAndExtension) {
  struct Case {
    const char *path, *drive, *dir, *name, *ext;
  } cases[] = {
      {"C:\\DATA\\FILE.TXT", "C:", "\\DATA\\", "FILE", ".TXT"},
      {"FILE", "", "", "FILE", ""},
      {"FILE.TXT", "", "", "FILE", ".TXT"},
      {"\\\\SERVER\\SHARE\\F.DOC", "\\\\SERVER", "\\SHARE\\", "F", ".DOC"},
      {"C:\\A.B\\NAME", "C:", "\\A.B\\", "NAME", ""},
      {"REL\\SUB\\X.Y", "", "REL\\SUB\\", "X", ".Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[261], dir[261], name[261], ext[261];
    vFIC_DecoupeChemin(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
  }
  char m[20];
  EXPECT_STREQ(pszFIC_NomMembre(m, "C:\\X\\FEN.KVW", sizeof m), "|FEN.KVW");
  EXPECT_STREQ(pszFIC_NomMembre(m, "|FEN.KVW", sizeof m), "|FEN.KVW");
  EXPECT_EQ(cFIC_LecteurCourant(), 'C');
  char cur[261];
  EXPECT_TRUE(bFIC_RepertoireCourant(cur, sizeof cur));
  EXPECT_STREQ(cur, "C:\\");
}

TEST_F(Fic, TheImageLibraryReadsAMember) {
  FIC_Handle box = Container();
  std::int16_t h = -1;
  ASSERT_TRUE(BIMG_OUVREFICLECT("|M.BIN", &h, box));
  EXPECT_EQ(LIMG_SEEKFIC(h, 100, 0), 100);
  char buf[50];
  EXPECT_EQ(WIMG_LECTFIC(h, buf, 50), 20);
  EXPECT_EQ(buf[0], 100);
  EXPECT_TRUE(BIMG_FERMEFIC(h));
  EXPECT_TRUE(BIMG_EXISTEFIC("|M.BIN"));
  EXPECT_EQ(LIMG_TAILLEFIC("|M.BIN"), 120);
  EXPECT_FALSE(BIMG_EXISTEFIC("|NONE"));
  EXPECT_EQ(LIMG_TAILLEFIC("C:\\NONE"), -1);
  bMTF_Ferme(box);
}

TEST_F(Fic, TheEndOfTheServicesWritesPendingChanges) {
  FIC_Handle box = Container();
  ASSERT_TRUE(bFIC_Renomme("|M.BIN", "|KEPT.BIN"));
  vMTF_FinFichiers();
  bMTF_InitFichiers("KVEXE416");
  ASSERT_TRUE(bMTF_OuvreExistant("C:\\BOX.KVB", &box, -1));
  EXPECT_EQ(lFIC_TailleFic("|KEPT.BIN"), 120);
  bMTF_Ferme(box);
}

}  // namespace
