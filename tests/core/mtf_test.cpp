// Meta-file containers: format, members, growth, nested containers, sorted
// libraries, the library inside a program, masking, damaged containers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/container.h"
#include "core/dosprim.h"
#include "core/fic.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "core/mtf_internal.h"
#include "support.h"
#include "win/session.h"
#include "win/task.h"

namespace {

using namespace kv;

// Gives the Linux path of a file on the session's drive C:, so C("NEW.KVP") and "C:\\NEW.KVP" name
// the same file. The tests go through the second form to use the library and through the first to
// look at the raw bytes.
std::string C(const std::string& rel) { return win::session::Root() + "/drive_c/" + rel; }

// Gives each test a new session with the file services started, and ends them afterwards. Put and
// Get work through the file layer, where a leading "|" names a member of a container; Header and
// Entry parse the file on disk instead, so a test can compare what the library reports with what
// it has written.
class Mtf : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    bMTF_InitFichiers("KVEXE416");
  }
  void TearDown() override { vMTF_FinFichiers(); }

  // Writes a member of the current container through the file layer.
  static bool Put(FIC_Handle cont, const std::string& name, const std::string& bytes) {
    FIC_Handle m = -1;
    if (!bFIC_CreeFichier(("|" + name).c_str(), &m, cont)) return false;
    // An empty member is just created and closed, with no write call. The length is passed as 16
    // bits, so bytes must not exceed 65535.
    bool ok = bytes.empty() || bFIC_EcritBloc(m, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    // The close comes first in the expression so that the member is closed even when the write
    // failed.
    return bFIC_FermeFic(m) && ok;
  }
  static std::string Get(FIC_Handle cont, const std::string& name) {
    FIC_Handle m = -1;
    // Failures come back as marker texts rather than a flag, which lets a test compare contents
    // and absence with the same EXPECT_EQ.
    if (!bFIC_OuvreFicLect(("|" + name).c_str(), &m, cont)) return "<absent>";
    std::string s(static_cast<std::size_t>(lFIC_TailleOuverte(m)), 0);
    if (!s.empty() && !bFIC_LitBloc(m, s.data(), static_cast<std::uint16_t>(s.size()))) s = "<unread>";
    bFIC_FermeFic(m);
    return s;
  }
  static MTF_Entete Header(const std::string& linux) {
    MTF_Entete e{};
    std::string bytes = kvtest::ReadFile(linux);
    // A file shorter than the header leaves the remaining fields zero, because e was cleared first
    // and the copy stops at the shorter length.
    std::memcpy(&e, bytes.data(), std::min(bytes.size(), sizeof e));
    return e;
  }
  static MTF_Entree Entry(const std::string& linux, int i) {
    MTF_Entree m{};
    std::string bytes = kvtest::ReadFile(linux);
    // The directory follows the 128-byte header in slots of 48 bytes, so slot 5 starts at 128 +
    // 240 = 368. The caller must ask for a slot that the file really holds, since the copy does
    // not check the length.
    std::memcpy(&m, bytes.data() + 128 + 48 * i, sizeof m);
    return m;
  }
};

TEST_F(Mtf, ANewContainerIsHeaderAndThirtyEmptyEntries) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\NEW.KVP", &h, 14));
  // Container handles count up from MTF_HANDLE_CONTENEUR, and the first one open gets that value.
  // Other tests rely on this when they index the table with h - MTF_HANDLE_CONTENEUR.
  EXPECT_EQ(h, MTF_HANDLE_CONTENEUR);
  ASSERT_TRUE(bMTF_Ferme(h));
  std::string bytes = kvtest::ReadFile(C("NEW.KVP"));
  // 128 bytes of header plus 30 slots of 48 bytes: 128 + 1440 = 1568. Member data starts here
  // while the directory has its first size.
  ASSERT_EQ(bytes.size(), 1568u);
  // The text part of the header is 36 bytes of signature, then 61 spaces up to byte 96, then 0x1A,
  // the DOS end-of-text mark, at byte 97.
  EXPECT_EQ(bytes.substr(0, 36), std::string("MTVELTRAX 0.00\xE0\r\nMeta-fichier Korvan"));
  EXPECT_EQ(bytes.substr(36, 61), std::string(61, ' '));
  EXPECT_EQ(bytes[97], '\x1A');
  MTF_Entete e = Header(C("NEW.KVP"));
  // The unary plus hands the macro a promoted copy instead of a reference to the field. That
  // matters for fields at odd offsets, such as dwTaille, which lies 19 bytes into an entry.
  EXPECT_EQ(+e.wTaille, 128);
  EXPECT_EQ(+e.nType, 14);
  EXPECT_EQ(+e.nCodage, -1);
  EXPECT_EQ(+e.wDeux, 2);
  EXPECT_EQ(+e.wEntrees, 30);
  EXPECT_EQ(+e.wCent, 100);
  EXPECT_EQ(+e.w2048, 2048);
  EXPECT_EQ(+e.wUtilisees, 0);
  EXPECT_EQ(bytes.substr(128), std::string(30 * 48, '\0'));
  EXPECT_TRUE(bMTF_EstMetaFichier("C:\\NEW.KVP"));
  // 200 bytes is longer than a header, so this refusal has to come from the content and not from
  // the length.
  kvtest::WriteFile(C("PLAIN.TXT"), std::string(200, 'x'));
  EXPECT_FALSE(bMTF_EstMetaFichier("C:\\PLAIN.TXT"));
}

TEST_F(Mtf, MembersAreCreatedReplacedDeletedAndRenamedAndTheContainerStaysReadable) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\LIB.KVB", &h, -1));
  ASSERT_TRUE(Put(h, "A.TXT", "0123456789"));
  // The container is still open here: closing a member must already have put its entry, and the
  // count in the header, into the file.
  MTF_Entree a = Entry(C("LIB.KVB"), 0);
  EXPECT_STREQ(a.szNom, "A.TXT");
  EXPECT_EQ(+a.wVivant, 1);
  EXPECT_EQ(+a.dwTaille, 10u);
  EXPECT_EQ(+a.dwAlloue, 10u);
  EXPECT_EQ(+a.dwOffset, 1568u);
  EXPECT_EQ(+a.bAttrib, 0x20);
  EXPECT_EQ(+a.nMot1, -1);
  EXPECT_NE(+a.wDate, 0);
  EXPECT_EQ(+Header(C("LIB.KVB")).wUtilisees, 1);
  ASSERT_TRUE(Put(h, "B.TXT", "bee"));
  // A replacement takes a new entry and retires the old one. The slots are now A (dead), B, A.
  ASSERT_TRUE(Put(h, "A.TXT", "replaced"));
  ASSERT_TRUE(bFIC_Renomme("|B.TXT", "|C.TXT"));
  ASSERT_TRUE(bMTF_Ferme(h));

  auto reopen = [&] {
    // A failed ASSERT_TRUE in here leaves only the lambda, not the test that called it.
    ASSERT_TRUE(bMTF_OuvreExistant("C:\\LIB.KVB", &h, -1));
  };
  reopen();
  EXPECT_EQ(Get(h, "A.TXT"), "replaced");
  EXPECT_EQ(Get(h, "B.TXT"), "<absent>");
  EXPECT_EQ(Get(h, "C.TXT"), "bee");
  std::vector<std::string> names;
  FIC_Recherche r{};
  for (bool ok = bFIC_CherchePremier("|*.*", 0, &r); ok; ok = bFIC_ChercheSuivant(&r)) names.push_back(r.szNom);
  // The search follows directory order: the rename kept slot 1 for C.TXT, while the replaced A.TXT
  // moved to slot 2.
  EXPECT_EQ(names, (std::vector<std::string>{"C.TXT", "A.TXT"}));
  // A search takes a plain name as well as a pattern, and letter case does not matter.
  EXPECT_TRUE(bFIC_CherchePremier("|c.txt", 0, &r));
  EXPECT_EQ(+r.dwTaille, 3u);
  ASSERT_TRUE(bFIC_Supprime("|C.TXT"));
  EXPECT_FALSE(bFIC_Supprime("|C.TXT"));
  EXPECT_EQ(wMSG_DerniereErreur(), 1012);
  ASSERT_TRUE(bMTF_Ferme(h));
  reopen();
  EXPECT_EQ(Get(h, "C.TXT"), "<absent>");
  EXPECT_EQ(Get(h, "A.TXT"), "replaced");
  // wUtilisees counts slots taken, dead ones included: the first A.TXT, the deleted C.TXT and the
  // live A.TXT.
  EXPECT_EQ(+Header(C("LIB.KVB")).wUtilisees, 3);  // deleted entries are not reused
  bMTF_Ferme(h);
}

TEST_F(Mtf, AReplacementUnfinishedLeavesTheOldMember) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\R.KVB", &h, -1));
  ASSERT_TRUE(Put(h, "DATA.BIN", "original"));
  FIC_Handle m = -1;
  ASSERT_TRUE(bFIC_CreeFichier("|DATA.BIN", &m, h));
  ASSERT_TRUE(bFIC_EcritBloc(m, "new!", 4));
  // The container is closed before the new member is: the old one stays.
  ASSERT_TRUE(bMTF_Ferme(h));
  ASSERT_TRUE(bMTF_OuvreExistant("C:\\R.KVB", &h, -1));
  EXPECT_EQ(Get(h, "DATA.BIN"), "original");
  // The unfinished member left no counted entry behind. A new entry takes effect when its member
  // is closed, and that is what protects the old data up to then.
  EXPECT_EQ(+Header(C("R.KVB")).wUtilisees, 1);
  bMTF_Ferme(h);
}

TEST_F(Mtf, The31stMemberGrowsTheDirectoryAndMovesTheData) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\G.KVB", &h, -1));
  // Each member has its own length, from 100 bytes for M0 to 129 for M29, so data read from a
  // wrong offset after the move would show up as a mismatch.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Put(h, "M" + std::to_string(i), std::string(100 + i, 'a' + i % 26)));
  MTF_Entree before = Entry(C("G.KVB"), 5);
  ASSERT_TRUE(Put(h, "M30", "last"));
  MTF_Entete e = Header(C("G.KVB"));
  EXPECT_EQ(+e.wEntrees, 60);
  EXPECT_EQ(+e.wUtilisees, 31);
  // Growing adds 30 slots of 48 bytes, 1440 in all, in front of the data, so each stored offset
  // must rise by the same amount. The reads below use the container still open, which checks the
  // offsets in memory too.
  EXPECT_EQ(+Entry(C("G.KVB"), 5).dwOffset, before.dwOffset + 1440);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Get(h, "M" + std::to_string(i)), std::string(100 + i, 'a' + i % 26));
  EXPECT_EQ(Get(h, "M30"), "last");
  ASSERT_TRUE(bMTF_Ferme(h));
}

TEST_F(Mtf, The1001stEntryCannotBeTakenAndTheContainerIsUnharmed) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\FULL.KVB", &h, -1));
  // 1000 entries is the most a directory can hold. The loop fills it exactly, passing through the
  // growth steps on the way.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(Put(h, "M" + std::to_string(i), "x")) << i;
  std::string before = kvtest::ReadFile(C("FULL.KVB"));
  FIC_Handle m = -1;
  EXPECT_FALSE(bFIC_CreeFichier("|M5", &m, h));   // a replacement needs a new entry too
  EXPECT_EQ(Get(h, "M5"), "x");
  // The refusal must come before anything is written: the file is compared byte for byte with its
  // state before the attempt.
  EXPECT_EQ(kvtest::ReadFile(C("FULL.KVB")), before);
  ASSERT_TRUE(bMTF_Ferme(h));
}

TEST_F(Mtf, WritingInPlaceStopsAtTheMembersEnd) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\P.KVB", &h, -1));
  ASSERT_TRUE(Put(h, "ONE", "1111"));
  ASSERT_TRUE(Put(h, "TWO", "2222"));
  FIC_Handle m = -1;
  ASSERT_TRUE(bFIC_OuvreLectureEcriture("|ONE", &m, h));
  EXPECT_TRUE(bFIC_EcritBloc(m, "ab", 2));
  // ONE has 4 bytes and 2 are written, so 2 are left. The 6-byte write is refused whole rather
  // than cut short, which is why ONE ends as "ab11" and not "abcd".
  EXPECT_FALSE(bFIC_EcritBloc(m, "cdefgh", 6));  // would run into TWO
  EXPECT_EQ(wMSG_DerniereErreur(), 1016);
  bFIC_FermeFic(m);
  EXPECT_EQ(Get(h, "ONE"), "ab11");
  EXPECT_EQ(Get(h, "TWO"), "2222");
  bMTF_Ferme(h);
}

TEST_F(Mtf, ANestedContainerIsReadOnlyAndLeavesItsHostAlone) {
  FIC_Handle w = -1, lib = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\FEN.KVW", &w, 13));
  ASSERT_TRUE(Put(w, "FENETRE", "window bytes"));
  ASSERT_TRUE(bMTF_Ferme(w));
  ASSERT_TRUE(bMTF_Cree("C:\\APP.LIB", &lib, 0));
  // The nested container lies further into the file than its own size.
  ASSERT_TRUE(Put(lib, "PAD", std::string(3000, 'p')));
  ASSERT_TRUE(bMTF_AjouteFichier(lib, "C:\\FEN.KVW"));
  ASSERT_TRUE(bMTF_Ferme(lib));
  // With the file gone, opening FEN.KVW by its plain name can succeed only through the open
  // library.
  std::remove(C("FEN.KVW").c_str());  // only the library has it now

  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\APP.LIB", &lib, 0), 0);
  std::string host = kvtest::ReadFile(C("APP.LIB"));
  ASSERT_TRUE(bMTF_OuvreExistant("FEN.KVW", &w, 13));
  EXPECT_NE(w, lib);
  EXPECT_EQ(nMTF_Type(w), 13);
  EXPECT_EQ(Get(w, "FENETRE"), "window bytes");
  FIC_Handle m = -1;
  EXPECT_FALSE(bFIC_CreeFichier("|NEW", &m, w));
  EXPECT_FALSE(bMTF_FixeType(w, 14));
  EXPECT_FALSE(bFIC_Renomme("|FENETRE", "|OTHER"));
  ASSERT_TRUE(bMTF_Ferme(w));
  // Opening, refusing the changes and closing must leave the host's bytes alone, even though the
  // nested container shares its file.
  EXPECT_EQ(kvtest::ReadFile(C("APP.LIB")), host);
  // Opened through bMTF_OuvreOuCree it is the library's member too.
  ASSERT_TRUE(bMTF_OuvreOuCree("FEN.KVW", &w));
  EXPECT_EQ(Get(w, "FENETRE"), "window bytes");
  ASSERT_TRUE(bMTF_Ferme(w));
  EXPECT_EQ(kvtest::ReadFile(C("APP.LIB")), host);
  bMTF_Ferme(lib);
}

TEST_F(Mtf, ALibraryIsSortedOnOpenAndSearchedByHalves) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\S.LIB", &h, 0));
  const char* names[] = {"zeta.txt", "Alpha.txt", "mid.dat", "BETA", "omega.bin", "gamma"};
  for (const char* n : names) ASSERT_TRUE(Put(h, n, n));
  ASSERT_TRUE(bFIC_Supprime("|mid.dat"));
  ASSERT_TRUE(bMTF_Ferme(h));
  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\S.LIB", &h, 0), 0);
  // Looks at the table slot itself, because the sorted flag and the directory order are not
  // visible through the file layer.
  const mtf::Conteneur& c = mtf::G().table[h - MTF_HANDLE_CONTENEUR];
  ASSERT_TRUE(+c.entete.bTrie);
  // Opening as a library drops deleted entries from the directory in memory: six members less
  // mid.dat leaves five. The order must be strictly ascending by strcmp for a search by halves to
  // work.
  EXPECT_EQ(+c.entete.wUtilisees, 5);
  for (int i = 1; i < c.entete.wUtilisees; ++i) EXPECT_LT(std::strcmp(c.pRepertoire[i - 1].szNom, c.pRepertoire[i].szNom), 0);
  for (const char* n : names) {
    if (std::strcmp(n, "mid.dat") == 0) continue;
    EXPECT_EQ(Get(h, n), n) << n;
  }
  EXPECT_EQ(bMTF_ChercheEntree("MID.DAT", 0), -1);
  EXPECT_EQ(bMTF_ChercheEntree("NOPE", 0), -1);
  // A member added later is still found (the order is dropped with it).
  ASSERT_TRUE(Put(h, "aaa", "first"));
  EXPECT_EQ(Get(h, "aaa"), "first");
  EXPECT_EQ(Get(h, "zeta.txt"), "zeta.txt");
  bMTF_Ferme(h);
}

TEST_F(Mtf, LongNamesMapToMembersFromTheStartOfALine) {
  // Each line is a long name, a tab, the member's name and a newline. "MYREPORT FILE" ends with
  // "REPORT FILE" and comes first, so a search that matched in the middle of a line would return
  // OTHER.TXT for "report file".
  kvtest::WriteFile(C("KVBIBLI.LFN"), "MYREPORT FILE\tOTHER.TXT\nREPORT FILE\tREPORT.TXT\n");
  kvtest::WriteFile(C("REPORT.TXT"), "the report");
  kvtest::WriteFile(C("OTHER.TXT"), "another");
  // The kvfix helpers return an empty text on success and a message otherwise.
  ASSERT_EQ(kvfix::PackFiles({C("KVBIBLI.LFN"), C("REPORT.TXT"), C("OTHER.TXT")}, C("L.LIB"), 0), "");
  FIC_Handle h = -1;
  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\L.LIB", &h, 0), 0);
  EXPECT_EQ(Get(h, "report file"), "the report");
  EXPECT_EQ(Get(h, "MyReport File"), "another");
  bMTF_Ferme(h);
  // The results tell the refusals apart: 1 for a file that does not exist, 2 for one that is not a
  // readable container, 4 for a valid container of another kind, here 14 instead of a library's 0.
  EXPECT_EQ(nMTF_OuvreBibliotheque("C:\\NONE.LIB", &h, 0), 1);
  EXPECT_EQ(nMTF_OuvreBibliotheque("C:\\REPORT.TXT", &h, 0), 2);
  FIC_Handle p = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\PRJ.KVP", &p, 14));
  bMTF_Ferme(p);
  EXPECT_EQ(nMTF_OuvreBibliotheque("C:\\PRJ.KVP", &h, 0), 4);
}

TEST_F(Mtf, TheLibraryOfAProgramFollowsItsCode) {
  kvtest::WriteFile(C("M1.TXT"), "resource member");
  ASSERT_EQ(kvfix::PackFiles({C("M1.TXT")}, C("R.LIB"), 0), "");
  // A program: the header of a 64-bit ELF executable, then its code.
  std::string elf(64, '\0');
  // The literal is split after \x7F because E is a hex digit and would otherwise be taken into the
  // escape. The bytes after the magic mean 64-bit, little-endian, version 1.
  elf.replace(0, 7, "\x7F" "ELF\x02\x01\x01");
  elf[16] = 2;  // ET_EXEC
  kvtest::WriteFile(C("APP"), elf + std::string(5004 - 64, 'c'));
  ASSERT_EQ(kvfix::EmbedLibrary(C("APP"), C("R.LIB")), "");
  std::int32_t at = lMTF_RessourceBibliotheque("C:\\APP");
  // The library begins right where the program's original 5004 bytes end. The offset is then
  // passed to nMTF_OuvreBibliotheque, which takes 0 for a library that is a file of its own.
  EXPECT_EQ(at, 5004);
  FIC_Handle h = -1;
  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\APP", &h, static_cast<std::uint32_t>(at)), 0);
  EXPECT_EQ(Get(h, "M1.TXT"), "resource member");
  FIC_Handle m = -1;
  EXPECT_FALSE(bFIC_CreeFichier("|NEW", &m, h));  // never written inside the program
  bMTF_Ferme(h);
  // The default library supplies plain names.
  ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\APP", &h, static_cast<std::uint32_t>(at)), 0);
  std::remove(C("M1.TXT").c_str());
  EXPECT_TRUE(bFIC_ExisteFic("M1.TXT"));
  bMTF_Ferme(h);

  char exe[261];
  // The ending "/exe" stands for the running program, whose path is returned; an ordinary library
  // name such as KORVAN.LIB gives false.
  EXPECT_TRUE(bMTF_NomBibliothequeExe("KORVAN/exe", exe));
  char program[261];
  ASSERT_GT(win::GetModuleFileName(0, program, sizeof program), 0);
  EXPECT_STREQ(exe, program);
  EXPECT_FALSE(bMTF_NomBibliothequeExe("KORVAN.LIB", exe));
  kvtest::WriteFile(C("PLAIN"), std::string(300, 'p'));
  // Negative results say why there is no library: -3 for a file with no program header that is
  // recognised, -1 for a file that is not there. Callers must test for a value above 0 before
  // using it as an offset.
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\PLAIN"), -3);
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\MISSING"), -1);
}

// An NE image: MZ header, NE header at 0x80, resource table, one resource.
std::string NeImage(bool withResources, const char* typeName, std::uint16_t id) {
  std::string f(0x400, '\0');
  auto w16 = [&](std::size_t at, std::uint16_t v) { f[at] = static_cast<char>(v); f[at + 1] = static_cast<char>(v >> 8); };
  f[0] = 'M';
  f[1] = 'Z';
  w16(60, 0x80);
  f[0x80] = 'N';
  f[0x81] = 'E';
  const std::size_t rt = 0x40;  // resource table, from the NE header
  w16(0x80 + 36, rt);
  if (!withResources) {
    // The word at 38 is the offset of the resident-name table, which follows the resources. When
    // it equals the resource table's offset, the resource table is empty.
    w16(0x80 + 38, rt);
    return f;
  }
  std::size_t t = 0x80 + rt;
  // Resource offsets are stored in units of 1 << 4 bytes, so 0x20 means file offset 0x200 and 0x30
  // means 0x300.
  w16(t, 4);                                  // alignment shift: 16-byte units
  w16(t + 2, 0x8003);                         // an integer type first, whose resource is not ours
  w16(t + 4, 1);
  w16(t + 10, 0x20);
  // This resource has the library's id, 0x8100 (the high bit marks an integer, 0x100 is 256), but
  // under another type. A lookup by id alone would stop here.
  w16(t + 16, 0x8100);
  // A type block is 8 bytes followed by 12 for each resource, so the first block, with one
  // resource, takes 20 bytes after the shift word.
  std::size_t named = t + 2 + 20;
  w16(named, 0x50);                           // named type: its name at 0x50 in the table
  w16(named + 2, 2);
  w16(named + 8, 0x21);                       // first entry: another id
  w16(named + 14, 0x8001);
  w16(named + 20, 0x30);                      // second entry: the library
  w16(named + 26, id);
  w16(named + 32, 0);                         // end of types
  // The name is stored with a length byte in front and no terminator. The space from 0x51 to the
  // table's end at 0x60 holds up to 15 characters.
  f[t + 0x50] = static_cast<char>(std::strlen(typeName));
  std::memcpy(&f[t + 0x51], typeName, std::strlen(typeName));
  w16(0x80 + 38, rt + 0x60);
  return f;
}

TEST_F(Mtf, TheLibraryOfAnNeImageIsItsResource256OfTypeBibli) {
  kvtest::WriteFile(C("NE.EXE"), NeImage(true, "BIBLI", 0x8100));
  // The type name and the id both match at the second entry of the named type: 0x30 << 4 = 0x300.
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\NE.EXE"), 0x300);
  kvtest::WriteFile(C("OTHER.EXE"), NeImage(true, "ICONS", 0x8100));
  // Without a type named BIBLI the result is 0x20 << 4 = 0x200, the resource of the integer type,
  // and not an error.
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\OTHER.EXE"), 0x200);  // the first of its type
  kvtest::WriteFile(C("NORES.EXE"), NeImage(false, "", 0));
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\NORES.EXE"), 0);
  std::string far = NeImage(false, "", 0);
  far[60] = 0x00;
  // The word at 60 becomes 0x4000, while the file has 0x400 bytes.
  far[61] = 0x40;  // new header beyond the file
  kvtest::WriteFile(C("FAR.EXE"), far);
  EXPECT_EQ(lMTF_RessourceBibliotheque("C:\\FAR.EXE"), -4);
}

TEST_F(Mtf, MaskedMembersAreStoredChangedAndReadBackWhole) {
  for (std::uint8_t mode : {0, 1, 7}) {
    SCOPED_TRACE(mode);
    FIC_Handle h = -1;
    ASSERT_TRUE(bMTF_Cree("C:\\K.KVB", &h, -1));
    ASSERT_TRUE(bMTF_FixeCodage(h, 0x1234));
    // The mode is set directly in the table, before the member is created, so that its bytes are
    // masked under this mode. bModifie is set with it because the reopened container has only the
    // header in the file to learn the mode from.
    mtf::G().table[h - MTF_HANDLE_CONTENEUR].entete.bModeCodage = mode;
    mtf::G().table[h - MTF_HANDLE_CONTENEUR].bModifie = 1;
    std::string plain = "secret member bytes";
    std::string buffer = plain;
    FIC_Handle m = -1;
    ASSERT_TRUE(bFIC_CreeFichier("|S", &m, h));
    ASSERT_TRUE(bFIC_EcritBloc(m, buffer.data(), static_cast<std::uint16_t>(buffer.size())));
    // Masking must work on a copy, as the caller may go on using its buffer after the write.
    EXPECT_EQ(buffer, plain);  // the caller's bytes are left as they were
    ASSERT_TRUE(bFIC_FermeFic(m));
    ASSERT_TRUE(bMTF_Ferme(h));
    EXPECT_EQ(kvtest::ReadFile(C("K.KVB")).find(plain), std::string::npos);
    ASSERT_TRUE(bMTF_OuvreExistant("C:\\K.KVB", &h, -1));
    EXPECT_EQ(nMTF_Codage(h), 0x1234);
    EXPECT_EQ(Get(h, "S"), plain);
    bMTF_Ferme(h);
  }
}

TEST_F(Mtf, DamagedContainersAreRefusedWithAMessage) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bMTF_Cree("C:\\GOOD.KVB", &h, -1));
  ASSERT_TRUE(Put(h, "A", std::string(50, 'a')));
  ASSERT_TRUE(Put(h, "B", std::string(50, 'b')));
  ASSERT_TRUE(bMTF_Ferme(h));
  const std::string good = kvtest::ReadFile(C("GOOD.KVB"));
  auto w16 = [](std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  auto w32 = [&](std::string& s, std::size_t at, std::uint32_t v) {
    w16(s, at, static_cast<std::uint16_t>(v));
    w16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t message;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated in the directory", good.substr(0, 600), 1007});
  // 600 bytes hold the header and 9 whole slots of the 30 announced. A file cut inside the header
  // gets its own message, 1063, in the next case.
  cases.push_back({"shorter than a header", good.substr(0, 100), 1063});
  std::string slots = good;
  // Byte 110 is wEntrees, and 5000 is beyond the limit of 1000. Byte 116, changed below, is
  // wUtilisees, where 31 exceeds the 30 slots present.
  w16(slots, 110, 5000);
  cases.push_back({"too many slots", slots, 1007});
  std::string used = good;
  w16(used, 116, 31);
  cases.push_back({"entries in use beyond the slots", used, 1007});
  std::string offset = good;
  // Slot 1's offset field. Adding the member's 50 bytes to 0x7FFFFFF0 gives 0x80000022, which no
  // longer fits a signed 32-bit value, so the bounds check must not rely on such a sum.
  w32(offset, 128 + 48 + 23, 0x7FFFFFF0);
  cases.push_back({"member offset past the end", offset, 1007});
  std::string size = good;
  // Slot 0's size field. In 32 bits 1568 + 0xFFFFFFFF wraps round to 1567, which would look like
  // an end well inside the file.
  w32(size, 128 + 19, 0xFFFFFFFF);
  cases.push_back({"member size past the end", size, 1007});
  std::string inside = good;
  // An offset of 100 lies within the file but before 1568, where the directory ends, so a check
  // against the file's end alone would let it pass.
  w32(inside, 128 + 23, 100);
  cases.push_back({"member data inside the header", inside, 1007});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::WriteFile(C("BAD.KVB"), c.bytes);
    // Clears the last error, so that the message checked below comes from this attempt and not
    // from the case before.
    nMSG_NoteErreur(0);
    EXPECT_FALSE(bMTF_OuvreExistant("C:\\BAD.KVB", &h, -1));
    EXPECT_EQ(h, -1);
    EXPECT_EQ(wMSG_DerniereErreur(), c.message);
    EXPECT_FALSE(bMTF_EstMetaFichier("C:\\BAD.KVB"));
    EXPECT_EQ(nMTF_OuvreBibliotheque("C:\\BAD.KVB", &h, 0), 2);
  }
  // A wrong signature is refused without a word.
  std::string magic = good;
  magic[3] = 'X';
  kvtest::WriteFile(C("BAD.KVB"), magic);
  EXPECT_FALSE(bMTF_OuvreExistant("C:\\BAD.KVB", &h, -1));
  // Every slot was released: the good container still opens.
  ASSERT_TRUE(bMTF_OuvreExistant("C:\\GOOD.KVB", &h, -1));
  // Getting the first handle again shows that none of the refused opens kept a place in the table.
  EXPECT_EQ(h, MTF_HANDLE_CONTENEUR);
  bMTF_Ferme(h);
}

TEST_F(Mtf, TheTwentyFirstOpenContainerIsFatal) {
  // The block runs in a child process, so neither the exit nor the filled table reaches the other
  // tests. Containers 0 to 19 stay open and the one numbered 20 ends the process with code 3.
  EXPECT_EXIT(
      {
        bFIC_FixeSignaleErreurs(1);
        FIC_Handle h = -1;
        for (int i = 0; i < 21; ++i) bMTF_Cree(("C:\\T" + std::to_string(i) + ".KVB").c_str(), &h, -1);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Mtf, TheToolkitPacksListsAndExtracts) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\PK"));
  kvtest::WriteFile(C("PK/ONE.TXT"), "one");
  kvtest::WriteFile(C("PK/Second file.txt"), "second");
  ASSERT_EQ(kvfix::PackFolder(C("PK"), C("PK.KVB"), 13), "");
  std::vector<kvfix::Member> members;
  int kind = 0;
  ASSERT_EQ(kvfix::ListContainer(C("PK.KVB"), &members, &kind), "");
  EXPECT_EQ(kind, 13);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "ONE.TXT");
  EXPECT_EQ(members[1].size, 6u);
  ASSERT_EQ(kvfix::ExtractMember(C("PK.KVB"), members[1].name, C("OUT.TXT")), "");
  EXPECT_EQ(kvtest::ReadFile(C("OUT.TXT")), "second");
  // A plain file is not a container, so a message is expected instead of the empty text.
  EXPECT_NE(kvfix::ListContainer(C("PK/ONE.TXT"), &members, &kind), "");
  bMTF_InitFichiers("KVEXE416");  // the toolkit ended this client's file services
}

TEST_F(Mtf, ContainersOfAKindAreFoundInAFolder) {
  FIC_Handle h = -1;
  ASSERT_TRUE(bDOS_CreateDir("C:\\WIN"));
  ASSERT_TRUE(bMTF_Cree("C:\\WIN\\A.KVW", &h, 13));
  bMTF_Ferme(h);
  ASSERT_TRUE(bMTF_Cree("C:\\WIN\\B.KVW", &h, 14));
  bMTF_Ferme(h);
  // 46 bytes, less than a header. Together with B.KVW, which is of kind 14, it lies between the
  // two matches, so the search has to step over both instead of ending at the first misfit.
  kvtest::WriteFile(C("WIN/C.KVW"), "not a container at all, not at all, not at all");
  ASSERT_TRUE(bMTF_Cree("C:\\WIN\\D.KVW", &h, 13));
  bMTF_Ferme(h);
  FIC_Recherche r{};
  std::vector<std::string> found;
  // The pattern and the kind are passed again at each step along with the same r, which carries
  // the position of the search.
  for (bool ok = bMTF_ChercheConteneur("C:\\WIN\\*.KVW", 13, &r); ok;
       ok = bMTF_ChercheConteneurSuivant("C:\\WIN\\*.KVW", 13, &r))
    found.push_back(std::string(r.szLecteur) + r.szRepertoire + r.szNom);
  EXPECT_EQ(found, (std::vector<std::string>{"C:\\WIN\\A.KVW", "C:\\WIN\\D.KVW"}));
}

}  // namespace
