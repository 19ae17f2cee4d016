// Instances and the call frame, through the engine's exports as an outside
// program binds them.
#include <cstring>
#include <vector>

#include "engine.h"
#include "gtest/gtest.h"
#include "qfdll/etat.h"
#include "qfdll/errtext.h"
#include "qfdll/exports.h"
#include "win/memory.h"
#include "win/task.h"

using namespace qftest;

namespace {

// Drives the engine's instance life cycle and call frame: numbers are handed out, registered,
// served and ended, each instance keeps its own state, and internal errors come back as public
// codes. Some tests bind the exports through Qf16() or Qf32(), while others call kv::qf directly
// to reach the working state. WDLLGUSI gives a number, WDLLINIT registers it and WDLLQUIT ends it.
// NewInstance takes only the first of these steps, so a caller that needs a served instance must
// still register it, and end it afterwards because registered instances count against a fixed
// limit.
u16 NewInstance(const Engine& e) {
  // Starts at a non-zero status, so the check below passes only if the call really wrote 0.
  u16 n = 0, status = 77;
  e.WDLLGUSI(&n, &status);
  EXPECT_EQ(status, 0);
  return n;
}

TEST(QfFrame, InstanceNumbersAreHandedOutInOrderAndOwnNumbersRefused) {
  const Engine& e = Qf16();
  // Starting values 0 and 3 are both replaced by a new number, whereas 4 below is refused with 23
  // and left unchanged.
  u16 a = 0, b = 3, status = 9;
  e.WDLLGUSI(&a, &status);
  EXPECT_EQ(status, 0);
  e.WDLLGUSI(&b, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(b, a + 1);
  u16 own = 4;
  e.WDLLGUSI(&own, &status);
  EXPECT_EQ(status, 23);
  EXPECT_EQ(own, 4);

  // Without a version table the call returns 0 and sets the number to 9999, whatever it held
  // before.
  u16 mine = 40;
  EXPECT_EQ(e.ZO4(&mine, nullptr), 0);
  EXPECT_EQ(mine, 9999);
}

TEST(QfFrame, RegistrationWritesTheEngineVersionIntoTheClientsTable) {
  const Engine& e = Qf16();
  // The table and its rows lie in the client's data, a global block.
  auto h = win::GlobalAlloc(win::GMEM_ZEROINIT, 16 + 2 * sizeof(VersionRow));
  auto* base = static_cast<char*>(win::GlobalLock(h));
  auto* table = reinterpret_cast<VersionTable*>(base);
  // The rows start 16 bytes into the block, behind the table, which matches the 16 + 2 rows
  // allocated above.
  auto* rows = reinterpret_cast<VersionRow*>(base + 16);
  std::strcpy(rows[0].szNom, "KVEXE416.DLL");
  std::strcpy(rows[1].szNom, "KVQF416.DLL");
  *table = VersionTable{win::FarFromPtr(rows), 1, 0, 0};
  u16 n = 0;
  // With a table the call returns 1 and also delivers an instance number, which is why WDLLQUIT
  // follows.
  ASSERT_EQ(e.ZO4(&n, table), 1);
  EXPECT_GT(n, 0);
  EXPECT_STREQ(rows[1].szVersion, "4.00F");
  e.WDLLQUIT(n);
  win::GlobalFree(h);
}

// The limit covers instances left over from earlier tests in the same process, so a test that
// forgets WDLLQUIT makes this one fail before the fiftieth.
TEST(QfFrame, FiftyInstancesAndTheFiftyFirstEndsTheProgram) {
  const Engine& e = Qf16();
  std::vector<u16> all;
  for (int i = 0; i < kv::qf::QFF_MAX_INSTANCES; ++i) {
    all.push_back(NewInstance(e));
    ASSERT_EQ(e.WDLLINIT(all.back()), 1) << i;
  }
  // Registering one already there is no new entry.
  EXPECT_EQ(e.WDLLINIT(all.front()), 1);
  for (u16 n : all) EXPECT_EQ(e.WSIPSETKVD(n, nullptr, nullptr), 0);
  // Handing out a number takes no entry, so this succeeds even with the table full; only WDLLINIT
  // hits the limit.
  u16 extra = NewInstance(e);
  // The death test runs the call in a child process, so this process survives with its table still
  // full and can register the same number below.
  EXPECT_EXIT(e.WDLLINIT(extra), testing::ExitedWithCode(3), "Too many instances in KVQF4xx.DLL");
  // Once one ends, there is room again.
  e.WDLLQUIT(all.back());
  all.pop_back();
  EXPECT_EQ(e.WDLLINIT(extra), 1);
  all.push_back(extra);
  for (u16 n : all) e.WDLLQUIT(n);
}

TEST(QfFrame, UnknownInstanceGets200AndNothingHappens) {
  const Engine& e = Qf16();
  u16 status = 0;
  u16 stray = NewInstance(e);  // handed out, never registered
  // The code arrives both as the return value and through the status pointer, which may also be
  // null, as in the limit test.
  EXPECT_EQ(e.WSIPSETKVD(stray, nullptr, &status), 200);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(e.WSIPSUBSTR(stray, "C:\\DATA", "D:\\DATA"), 200);
  EXPECT_EQ(e.WSIPPASSE(stray, "", "APPLI", 0, "", 0, "", 5), 200);
  e.WDLLQUIT(stray);  // unknown: nothing
  EXPECT_EQ(e.WSIPSUBSTR(stray, "C:\\DATA", "D:\\DATA"), 200);
}

TEST(QfFrame, InterleavedInstancesKeepTheirStatesApart) {
  const Engine& e = Qf16();
  u16 a = NewInstance(e), b = NewInstance(e);
  ASSERT_EQ(e.WDLLINIT(a), 1);
  ASSERT_EQ(e.WDLLINIT(b), 1);
  // Each instance fills its own table of 10 directory substitutions.
  for (int i = 0; i < 10; ++i) {
    std::string from = "C:\\A" + std::to_string(i), to = "D:\\A" + std::to_string(i);
    EXPECT_EQ(e.WSIPSUBSTR(a, from.c_str(), to.c_str()), 0);
    EXPECT_EQ(e.WSIPSUBSTR(b, ("C:\\B" + std::to_string(i)).c_str(), to.c_str()), 0);
  }
  // The eleventh entry is refused with 1, although b has filled a table of its own.
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\FULL", "D:\\FULL"), 1);
  // Clearing finds only the instance's own entries.
  EXPECT_EQ(e.WSIPSUBSTR(b, "C:\\A3", ""), 1);
  // The first clearing finds the entry and returns 0; the second returns 1 because it is gone.
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\A3", ""), 0);
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\A3", ""), 1);
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\NEW", "D:\\NEW"), 0);  // the freed entry
  // Ending an instance that is not served last leaves the other's state.
  EXPECT_EQ(e.WSIPSUBSTR(a, "c:\\a5\\", "D:\\A5"), 0);
  e.WDLLQUIT(b);
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\A5", ""), 0);
  EXPECT_EQ(e.WSIPSUBSTR(b, "C:\\B1", ""), 200);
  e.WDLLQUIT(a);
}

TEST(QfFrame, WorkingStateIsSavedAndLoadedOnEachSwitch) {
  // In the test program's own engine: the frame's state of two instances.
  using namespace kv::qf;
  u16 a = 0, b = 0, status;
  WDLLGUSI(&a, &status);
  WDLLGUSI(&b, &status);
  ASSERT_EQ(WDLLINIT(a), 1);
  ASSERT_EQ(WDLLINIT(b), 1);
  // Entering loads the instance's state into Etat() and leaving ends its turn, so each successful
  // entry is paired with vQFF_QuitteInstance.
  ASSERT_EQ(nQFF_EntreInstance(a), 0);
  Etat().lEnregistrement = 11;
  std::strcpy(Etat().szCheminCourant, "C:\\A.FIC");
  vQFF_QuitteInstance();
  ASSERT_EQ(nQFF_EntreInstance(b), 0);
  // A fresh instance sees 0, not the 11 just written for a.
  EXPECT_EQ(Etat().lEnregistrement, 0);
  Etat().lEnregistrement = 22;
  vQFF_QuitteInstance();
  ASSERT_EQ(nQFF_EntreInstance(a), 0);
  EXPECT_EQ(Etat().lEnregistrement, 11);
  vQFF_QuitteInstance();
  char text[QF_TAILLE_TEXTE_ERREUR];
  WSIPERR(7, "CLIENT", "", text);  // the last call's record number, of the instance served last
  EXPECT_NE(std::strstr(text, "Enregistrement:11"), nullptr) << text;
  // An empty enter and leave is enough to make b the one served last, so the next error text no
  // longer carries a's path.
  ASSERT_EQ(nQFF_EntreInstance(b), 0);
  vQFF_QuitteInstance();
  WSIPERR(3, "CLIENT", "", text);
  EXPECT_EQ(std::strstr(text, "C:\\A.FIC"), nullptr) << text;
  WDLLQUIT(a);
  WDLLQUIT(b);
}

TEST(QfFrame, InternalErrorsMapToPublicCodes) {
  // Several internal codes may share a public one (11 and 13 both give 2), and codes without a
  // meaning of their own, such as 200 or 0xFFFF, give 999.
  struct Case {
    u16 internal, public_;
  } cases[] = {{0, 0},    {1, 101},  {3, 1},    {4, 38},   {7, 11},   {11, 2},   {13, 2},
               {17, 1},   {18, 3},   {21, 21},  {28, 50},  {34, 23},  {37, 99},  {38, 100},
               {48, 35},  {50, 150}, {52, 39},  {53, 40},  {55, 42},  {56, 999}, {57, 157},
               {58, 45},  {62, 49},  {63, 999}, {200, 999}, {0xFFFF, 999}};
  for (const Case& c : cases) EXPECT_EQ(kv::qf::wQFF_CodePublic(c.internal), c.public_) << c.internal;

  // Through a file call's frame: the status pointer receives the mapped code.
  using namespace kv::qf;
  u16 n = 0, status = 0;
  WDLLGUSI(&n, &status);
  ASSERT_EQ(WDLLINIT(n), 1);
  // The body only records internal error 18; the frame maps it to 3 for both the result and the
  // status.
  EXPECT_EQ(nQFF_AppelFichier(n, &status, [] { vQFF_Erreur(18); }), 3);
  EXPECT_EQ(status, 3);
  // An empty body gives 0, so the error of the previous call is not carried over.
  EXPECT_EQ(nQFF_AppelFichier(n, &status, [] {}), 0);
  EXPECT_EQ(status, 0);
  // FAIL() in the body proves it is not run for an unknown instance. This 200 comes from the frame
  // itself, since internal code 200 would map to 999.
  EXPECT_EQ(nQFF_AppelFichier(static_cast<u16>(n + 1000), &status, [] { FAIL(); }), 200);
  EXPECT_EQ(status, 200);
  WDLLQUIT(n);
}

TEST(QfFrame, SmallExportsAndOrdinals) {
  const Engine& e = Qf16();
  // The zeroed target supplies the terminator after the four copied bytes.
  char from[] = "abcdef", to[8] = {};
  e.MEMCOPY(to, from, 4);
  EXPECT_STREQ(to, "abcd");
  auto h = win::GlobalAlloc(win::GMEM_ZEROINIT, 64);
  char* block = static_cast<char*>(win::GlobalLock(h));
  std::int32_t value = 0;
  // A pointer inside the block must come back as the block's handle with offset 10.
  e.FARTOLONG(&value, block + 10);
  EXPECT_EQ(static_cast<win::FARPTR>(value), win::MAKELP(h, 10));
  win::GlobalFree(h);

  // Every ordinal gives the entry of its name; those of this area are there.
  struct {
    unsigned ordinal;
    const char* name;
    // False means the entry may be absent; the number and the name must then still agree, both
    // giving null.
    bool here;
  } ords[] = {{1, "WEP", true},        {2, "WDLLINIT", true},    {3, "WDLLQUIT", true},
              {4, "WDLLGUSI", true},   {5, "WDLLBUF", true},     {6, "WSIPCONVE", true},
              {13, "WSIPCONVP", true}, {14, "WSIPPASSE", true},  {19, "WSIPERR", true},
              {28, "WSIPGET", false},  {30, "WSIPOPEN", false},  {32, "WSIPTSTF", true},
              {48, "MEMCOPY", true},   {52, "WSIPLGCLE", true},  {56, "FARTOLONG", true},
              {57, "WSIPCONVM", true}, {63, "LIBMAIN", true},    {66, "BQFKVDFICHIER", true},
              {67, "WSIPSETKVD", true}, {74, "NQFINITKVD", true}, {76, "WSIPRESTOREPOSITION", false},
              {77, "ZO4RIZIDAVAZUVI", true}, {79, "WNDSELECT", true}};
  for (const auto& o : ords) {
    // GetProcAddress takes an ordinal as a small integer in place of the name pointer.
    void* byNumber = win::GetProcAddress(e.h, reinterpret_cast<win::LPCSTR>(static_cast<std::uintptr_t>(o.ordinal)));
    EXPECT_EQ(byNumber, e.Proc(o.name)) << o.name;
    if (o.here) {
      EXPECT_NE(byNumber, nullptr) << o.name;
    }
  }
  EXPECT_EQ(win::GetProcAddress(e.h, reinterpret_cast<win::LPCSTR>(std::uintptr_t{78})), nullptr);
}

TEST(QfFrame, Win32FormKeepsOneStatePerProcess) {
  const Engine& e = Qf32();
  ASSERT_NE(e.ZO4, nullptr);  // spelled ZO4RiziDavazuvi there
  // Export names are case-sensitive, so the upper-case spelling is not found in this form.
  EXPECT_EQ(e.Proc("ZO4RIZIDAVAZUVI"), nullptr);
  u16 a = 0, b = 0, status = 0;
  e.WDLLGUSI(&a, &status);
  e.WDLLGUSI(&b, &status);
  EXPECT_EQ(a, b);  // the number is not advanced
  ASSERT_EQ(e.WDLLINIT(a), 1);
  // No switch: any instance number reaches the process's state.
  EXPECT_EQ(e.WSIPSETKVD(4321, nullptr, &status), 0);
  EXPECT_EQ(e.WSIPSUBSTR(4321, "C:\\X", "D:\\X"), 0);
  // Clearing through a what was set through 4321 shows that both numbers reach one table.
  EXPECT_EQ(e.WSIPSUBSTR(a, "C:\\X", ""), 0);
  e.WDLLQUIT(a);
}

}  // namespace

namespace {

using Cree = u16 (*)(u16, u16, void*, const char*, const char*, const char*, const char*, const char*, u16,
                     u16, u16, u16, u16, i16*, u16*);
using Ferme = u16 (*)(u16, i16, u16*);
using Teste = i16 (*)(u16, const char*, char*, u16*, i16*);

TEST(QfFrame, EachInstanceSeesItsOwnOpenFiles) {
  const Engine& e = Qf16();
  auto cree = reinterpret_cast<Cree>(e.Proc("WSIPCREE"));
  auto ferme = reinterpret_cast<Ferme>(e.Proc("WSIPCLOSE"));
  auto teste = reinterpret_cast<Teste>(e.Proc("WSIPTSTF"));
  // Without these exports no file can be opened, so the test is skipped rather than failed.
  if (!cree || !ferme) GTEST_SKIP() << "the data files are not built";
  ASSERT_NE(teste, nullptr);
  u16 a = NewInstance(e), b = NewInstance(e), status = 0;
  ASSERT_EQ(e.WDLLINIT(a), 1);
  ASSERT_EQ(e.WDLLINIT(b), 1);
  char rec[40] = {};
  i16 fa = -1, fb = -1;
  ASSERT_EQ(cree(a, 7, rec, "CLIENT", "C:\\", "FIC", "105!  0040ABCD", "", 40, 0, 5, 0, 0, &fa, &status), 0);
  ASSERT_EQ(cree(b, 9, rec, "ARTICLE", "C:\\", "FIC", "105!  0040ABCD", "", 40, 0, 5, 0, 0, &fb, &status), 0);
  // Eight characters padded with spaces, plus the terminator.
  char name[9];
  u16 number = 0;
  i16 slot = 0;
  // The result is the file's handle when this instance has it open, 20 when it has not, and 200
  // for an unknown instance. The name is matched without regard to case.
  EXPECT_EQ(teste(a, "client", name, &number, &slot), fa);
  EXPECT_STREQ(name, "CLIENT  ");
  EXPECT_EQ(number, 7);
  EXPECT_EQ(teste(a, "ARTICLE", name, &number, &slot), 20);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(teste(b, "ARTICLE", name, &number, &slot), fb);
  EXPECT_EQ(number, 9);
  EXPECT_EQ(teste(b, "CLIENT", name, &number, &slot), 20);
  // Eleven characters do not fit the eight of a file name, so the name comes back as question
  // marks.
  EXPECT_EQ(teste(a, "TOOLONGNAME", name, &number, &slot), 20);
  EXPECT_STREQ(name, "????????");
  EXPECT_EQ(teste(9999, "CLIENT", name, &number, &slot), 200);
  ferme(a, fa, &status);
  ferme(b, fb, &status);
  // Closing removes the file from the instance's view, so the name that gave fa now gives 20.
  EXPECT_EQ(teste(a, "CLIENT", name, &number, &slot), 20);
  e.WDLLQUIT(a);
  e.WDLLQUIT(b);
}

}  // namespace
