// Client registry: registration, copies of the home data, the 20 slots, the
// sweep of dead tasks, the ends, the environment text and the fatal end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client.h"
#include "core/msg.h"
#include "core/names.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace {

using kvtest::Client;

// A record of the test program's segment that the runtime never touches:
// what a copy holds of the home data shows in it.
struct Sentinelle {
  std::uint32_t valeur;
};
// The record lies in the KvSegment() segment, so "sentinelle->" reaches whichever client's data is
// selected at that moment. Select the intended data before each use.
win::PerClient<Sentinelle> sentinelle(KvSegment());

class Registry : public ::testing::Test {
 protected:
  // Clients are ended before each test as well as after it. The tests assert exact slot numbers,
  // with the first client in slot 0, and those hold only if the registry starts empty.
  void SetUp() override {
    kvtest::EndAllClients();
    win::MsgBoxClearJournal();
  }
  void TearDown() override { kvtest::EndAllClients(); }
};

TEST_F(Registry, FirstClientHasTheHomeDataSecondACopyOfItsCurrentContents) {
  Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  EXPECT_EQ(RETDSINSTANCE(c1.key, 0), KvSegment().Home());
  // The write below goes to the selected data, so the home data is selected first. It must also
  // come before c2 registers: the value reaches c2 only because the copy is taken from the
  // contents of that moment, not from a pristine image.
  KvSegment().Select(KvSegment().Home());
  sentinelle->valeur = 0x5A5A1234;

  ASSERT_EQ(c2.Register(), 1);
  win::SEL s2 = RETDSINSTANCE(c2.key, 0);
  EXPECT_NE(s2, KvSegment().Home());
  EXPECT_NE(win::GlobalSize(s2), 0u);
  EXPECT_EQ(KvSegment().CurrentSelector(), KvSegment().Home()) << "the caller's data comes back";
  ASSERT_TRUE(kv::bINS_SelectionneClient(c2.key));
  EXPECT_EQ(sentinelle->valeur, 0x5A5A1234u);
  EXPECT_EQ(kv::wINS_CleCourante(), c2.key);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  EXPECT_EQ(kv::wINS_CleCourante(), c1.key);
  // A key that was never registered gives selector 0, and selecting it fails instead of falling
  // back to some client.
  EXPECT_EQ(RETDSINSTANCE(0x7777, 0), 0);
  EXPECT_FALSE(kv::bINS_SelectionneClient(0x7777));
}

// Slots 0, 1 and 2 go to c1, c2 and c3. Registering c2 again empties slot 1, and the search for
// the first free slot then finds that same slot, so c2 is back at 1 while c3 stays at 2.
TEST_F(Registry, ReRegisteringAKeyDropsItsSlotWithoutItsEnd) {
  Client c1("CLIENT1"), c2("CLIENT2"), c3("CLIENT3");
  {
    [[maybe_unused]] kvtest::LaisseDerriere dropped;
    ASSERT_EQ(c1.Register(), 1);
    ASSERT_EQ(c2.Register(), 1);
  }
  ASSERT_EQ(c3.Register(), 1);
  win::SEL old = RETDSINSTANCE(c2.key, 0);
  ASSERT_EQ(c2.Register(), 1);
  EXPECT_EQ(kv::nINS_ChercheCle(c2.key), 1) << "the first free slot is the one just dropped";
  // The two checks belong together: the old block is still allocated, so its selector cannot be
  // handed out again and the new copy must have another one.
  EXPECT_NE(RETDSINSTANCE(c2.key, 0), old);
  EXPECT_NE(win::GlobalSize(old), 0u) << "the old copy stays allocated";
  EXPECT_EQ(kv::nINS_ChercheCle(c3.key), 2);

  // The holder of the home data registering again takes the home data again.
  ASSERT_EQ(c1.Register(), 1);
  EXPECT_EQ(RETDSINSTANCE(c1.key, 0), KvSegment().Home());
}

TEST_F(Registry, TwentyClientsAndTheTwentyFirstIsRefusedWithNothingChanged) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kv::INS_NB_CLIENTS; ++i) {
    clients.push_back(std::make_unique<Client>("C" + std::to_string(i)));
    ASSERT_EQ(clients.back()->Register(), 1) << i;
  }
  // The extra client is built before the block count is taken, so that whatever its construction
  // allocates is not mistaken for a change made by the refused registration.
  Client extra("EXTRA");
  std::vector<kv::INS_Instance> before;
  for (int i = 0; i < kv::INS_NB_CLIENTS; ++i) before.push_back(kv::stINS_Slot(i));
  win::DWORD blocks = win::GlobalBlockCount();
  std::size_t boxes = win::MsgBoxJournal().size();

  EXPECT_EQ(extra.Register(), 0);
  EXPECT_EQ(win::GlobalBlockCount(), blocks);
  EXPECT_EQ(win::MsgBoxJournal().size(), boxes);
  // The slots are compared field by field with the snapshot, so a refusal that had emptied, moved
  // or partly filled one of them would show here.
  for (int i = 0; i < kv::INS_NB_CLIENTS; ++i) {
    kv::INS_Instance s = kv::stINS_Slot(i);
    EXPECT_EQ(s.wCle, before[i].wCle);
    EXPECT_EQ(s.wSegment, before[i].wSegment);
    EXPECT_EQ(s.hCopie, before[i].hCopie);
    EXPECT_EQ(s.hInstance, before[i].hInstance);
  }
}

// The dead task held slot 1. Ending the task leaves the registry alone; the registration of c3
// sweeps the slot first and searches for a free one afterwards, which is why c3 lands in slot 1
// and not in slot 2.
TEST_F(Registry, ADeadTasksSlotIsSweptAtTheNextRegistration) {
  Client c1("CLIENT1"), dead("DEAD"), c3("CLIENT3");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_EQ(dead.Register(), 1);
  EXPECT_EQ(kv::stINS_Slot(1).hInstance, win::TaskInstance(dead.task));
  win::TaskEnd(dead.task);
  EXPECT_EQ(kv::nINS_ChercheCle(dead.key), 1) << "nothing looks until a registration";
  ASSERT_EQ(c3.Register(), 1);
  EXPECT_EQ(kv::nINS_ChercheCle(dead.key), -1);
  EXPECT_EQ(kv::nINS_ChercheCle(c3.key), 1);
}

TEST_F(Registry, EndingAClientGivesBackItsCopyAndBuffers) {
  Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  // Counted with c1 already in place, so the difference after c2 registers is what c2 alone took:
  // its copy and its buffers. The count must come back to exactly this figure once c2 ends.
  win::DWORD blocks = win::GlobalBlockCount();
  ASSERT_EQ(c2.Register(), 1);
  EXPECT_GT(win::GlobalBlockCount(), blocks);
  EXPECT_EQ(FININSTANCE(c2.data), 1);
  EXPECT_EQ(win::GlobalBlockCount(), blocks);
  EXPECT_EQ(FININSTANCE(c2.data), 0) << "unknown key";

  // The home data is free again after its holder ended: the next client takes it.
  EXPECT_EQ(FININSTANCE(c1.data), 1);
  // c2 had a copy the first time. It gets the home data now because c1 gave it up, so the home
  // data is not tied to the client that first held it.
  ASSERT_EQ(c2.Register(), 1);
  EXPECT_EQ(RETDSINSTANCE(c2.key, 0), KvSegment().Home());
}

// The end of a task is asked for by its instance, not by a key. Slots 1 and 2 have different keys
// but the same instance, so one call must empty both, while c1 in slot 0 belongs to another task
// and stays.
TEST_F(Registry, AFinishedTaskLosesEverySlotItHeld) {
  Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  // A second block of the same task registers under a key of its own.
  win::HGLOBAL other = win::GlobalAlloc(win::GMEM_FIXED, 64);
  {
    [[maybe_unused]] kvtest::LaisseDerriere dropped;
    ASSERT_EQ(c2.Register(), 1);
    ASSERT_EQ(KVINITINSTANCE(win::GlobalLock(other)), 1);
  }
  EXPECT_EQ(kv::nINS_ChercheCle(other), 2);
  EXPECT_EQ(BTERMINEINSTANCE(win::TaskInstance(c2.task)), 0);
  EXPECT_EQ(kv::nINS_ChercheCle(c2.key), -1);
  EXPECT_EQ(kv::nINS_ChercheCle(other), -1);
  EXPECT_EQ(kv::nINS_ChercheCle(c1.key), 0);
  win::GlobalFree(other);
}

TEST_F(Registry, NoMemoryForTheCopyRefusesTheClientAndLeavesTheOthers) {
  Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  // Small blocks are taken until an allocation fails, so that the registration of c2 has nothing
  // left to allocate. The handles are kept because they must all be freed before the last
  // registration can succeed.
  std::vector<win::HGLOBAL> hog;
  while (win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED, 16)) hog.push_back(h);
  EXPECT_EQ(c2.Register(), 0);
  for (win::HGLOBAL h : hog) win::GlobalFree(h);
  EXPECT_EQ(kv::nINS_ChercheCle(c2.key), -1);
  EXPECT_EQ(kv::nINS_ChercheCle(c1.key), 0);
  EXPECT_EQ(c2.Register(), 1);
}

TEST_F(Registry, TheClientsTableOfNamesIsRecordedAndRowZeroGetsTheVersion) {
  Client c1("CLIENT1");
  // Two zero-filled rows of 22 bytes and a head of 10 bytes. The head points to the rows by far
  // pointer, and its nMax is 1 for two rows, the last index and not a count.
  auto* rows = static_cast<kv::INS_LigneVersion*>(win::GlobalLock(win::GlobalAlloc(win::GMEM_ZEROINIT, 2 * 22)));
  auto* head = static_cast<kv::INS_TableVersions*>(win::GlobalLock(win::GlobalAlloc(win::GMEM_ZEROINIT, 10)));
  std::strcpy(rows[0].szNom, "MYEXE.DLL");
  std::strcpy(rows[1].szNom, "MYQF.DLL");
  head->lpLignes = win::FarFromPtr(rows);
  head->nMax = 1;
  // This registration calls the entry point directly instead of going through c1.Register(), so
  // the client's task is made current by hand first.
  win::TaskSwitch(c1.task);
  ASSERT_EQ(ZO4RIZIDAVAZUVI(c1.data, head), 1);
  EXPECT_STREQ(rows[0].szVersion, "4.00A");
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  // The client's data keeps the address of the caller's table, not a copy of it. The blocks must
  // therefore outlive the client, which is why the clients are ended below before the two blocks
  // are freed.
  EXPECT_EQ(kv::pstINS_TableVersionsDll(), head);
  EXPECT_STREQ(kv::pszINS_NomDll(kv::DLL_QF), "MYQF.DLL");
  kvtest::EndAllClients();
  win::GlobalFree(win::SelectorOf(rows));
  win::GlobalFree(win::SelectorOf(head));
}

// The setting is read at registration and kept in the client's data. c1 still answers 1 after the
// profile changed to NON, and c2 answers 0 although its data was copied while the home data held
// 1.
TEST_F(Registry, TestModeComesFromWinIni) {
  Client c1("CLIENT1"), c2("CLIENT2");
  win::WriteProfileString("Korvan", "DllModeTest", "OUI");
  ASSERT_EQ(c1.Register(), 1);
  win::WriteProfileString("Korvan", "DllModeTest", "NON");
  ASSERT_EQ(c2.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  EXPECT_EQ(kv::bINS_ModeTest(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c2.key));
  EXPECT_EQ(kv::bINS_ModeTest(), 0);
  // A null value removes the key from the profile, so later tests do not inherit the setting.
  win::WriteProfileString("Korvan", "DllModeTest", nullptr);
}

TEST_F(Registry, EnvironmentTextUpperCasesNamesAndFindsWholeLines) {
  Client c1("CLIENT1");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  // Entries end with a zero and an empty entry ends the block. Leading blanks are dropped and the
  // name is upper-cased up to the first "=", so "x1y=a=b" becomes "X1Y=a=b". When adding entries,
  // note that "\0" followed by a digit from 0 to 7 would be read as one longer octal escape.
  static const char block[] = "  path=dos\0temp=C:\\Tmp\0x1y=a=b\0\0";
  kv::vINS_FixeEnvironnement(block);
  EXPECT_STREQ(kv::pszINS_Environnement(), "PATH=dos\r\nTEMP=C:\\Tmp\r\nX1Y=a=b");

  // The names searched for are arrays, not literals, because the search upper-cases them in place.
  // A name is accepted with or without its "=".
  char name[] = "temp=";
  char out[82];
  EXPECT_TRUE(kv::bINS_ChercheEnvironnement(name, out, sizeof out));
  EXPECT_STREQ(name, "TEMP=");
  EXPECT_STREQ(out, "TEMP=C:\\Tmp");
  // Six bytes hold five characters and the zero, so the line found is cut to "PATH=" and the
  // search still succeeds.
  char shortOut[6];
  char path[] = "PATH";
  EXPECT_TRUE(kv::bINS_ChercheEnvironnement(path, shortOut, sizeof shortOut));
  EXPECT_STREQ(shortOut, "PATH=");
  char none[] = "HOME";
  EXPECT_FALSE(kv::bINS_ChercheEnvironnement(none, out, sizeof out));
  // The buffer still held the TEMP line from the first search; a failed search empties it.
  EXPECT_STREQ(out, "");
}

TEST_F(Registry, FlagsAndCountersArePerClient) {
  Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_EQ(c2.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  kv::vINS_EntreeImbrication();
  kv::vINS_EntreeImbrication();
  kv::vINS_SortieImbrication();
  kv::vINS_FixeArretDemande(1);
  // The low word comes first and the high word second: 0x1234 and 0x5678 give 0x56781234. It is
  // set while c1 is selected and read back under c2, unlike the nesting level, which is 1 for c1
  // (two entries, one exit) and 0 for c2.
  kv::vINS_FixeTailleCreation(0x1234, 0x5678);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c2.key));
  EXPECT_EQ(kv::nINS_NiveauImbrication(), 0);
  EXPECT_EQ(kv::bINS_ArretDemande(), 0);
  EXPECT_EQ(kv::lINS_TailleCreation(), 0x56781234) << "the creation size lives in the home data";
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  EXPECT_EQ(kv::nINS_NiveauImbrication(), 1);
  // Reading this flag also clears it, so the second read answers 0.
  EXPECT_EQ(kv::bINS_LitFenetreOuverte(), 1);
  EXPECT_EQ(kv::bINS_LitFenetreOuverte(), 0);
  // The size is shared and not part of one client, so the test does not leave 0x56781234 behind
  // for the next one.
  kv::vINS_FixeTailleCreation(0xFFFF, 0xFFFF);
}

// A fatal message ends the client in its own data and stops the program.
void FinFatale(const char*) {
  // The hook looks through the data still selected, so the two pointers are null only if the
  // client was ended first, and ended in its own data. The environment is set beforehand so that
  // there is a pointer to see cleared.
  bool ended = kv::pszINS_Tampon() == nullptr && kv::pszINS_Environnement() == nullptr;
  std::fprintf(stderr, ended ? "client ended\n" : "client NOT ended\n");
  std::_Exit(3);
}

TEST_F(Registry, AFatalMessageEndsTheClientAndStopsTheProgram) {
  // The statement runs in a child process, so neither the registered client nor the hook remains
  // in the process that runs the other tests.
  EXPECT_EXIT(
      {
        Client c1("CLIENT1");
        c1.Register();
        kv::bINS_SelectionneClient(c1.key);
        static const char env[] = "A=1\0\0";
        kv::vINS_FixeEnvironnement(env);
        win::SetFatalExitHook(FinFatale);
        kv::nMSG_Erreur(1067);
      },
      ::testing::ExitedWithCode(3), "client ended");
}

}  // namespace

namespace {

// A start that fails at its last step ends what it started, in its own
// data, and nothing of the client whose data it copied.
TEST_F(Registry, AFailedStartEndsOnlyWhatItStarted) {
  Client c1("CLIENT1"), c2("CLIENT2"), probe("PROBE");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  static const char env[] = "A=1\0\0";
  kv::vINS_FixeEnvironnement(env);
  // The address is kept because c2's data will start as a copy holding this same pointer. Freeing
  // it during the failed start would take the buffer away from c1.
  char* buffer = kv::pszINS_Tampon();
  ASSERT_NE(buffer, nullptr);
  KvSegment().Select(KvSegment().Home());

  // Blocks that a whole registration takes: the copy and the start's own.
  win::DWORD before = win::GlobalBlockCount();
  ASSERT_EQ(probe.Register(), 1);
  win::DWORD taken = win::GlobalBlockCount() - before;
  ASSERT_EQ(FININSTANCE(probe.data), 1);
  ASSERT_EQ(win::GlobalBlockCount(), before);

  // Room for all of them but the last: the second work buffer.
  std::vector<win::HGLOBAL> hog;
  while (win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED, 16)) hog.push_back(h);
  // Frees one block fewer than a registration takes: if it takes 4, three are freed. Written as "i
  // + 1 < taken" because "taken - 1" would wrap if the unsigned count were 0. The freed blocks are
  // only 16 bytes each, so the test relies on the number of blocks running out, not the bytes.
  for (win::DWORD i = 0; i + 1 < taken; ++i) {
    win::GlobalFree(hog.back());
    hog.pop_back();
  }
  win::DWORD full = win::GlobalBlockCount();
  EXPECT_EQ(c2.Register(), 0);
  EXPECT_EQ(win::GlobalBlockCount(), full) << "what the failed start took was given back";
  for (win::HGLOBAL h : hog) win::GlobalFree(h);
  EXPECT_EQ(kv::nINS_ChercheCle(c2.key), -1);

  // c1 is checked three ways: its environment text is readable, its buffer has the same address,
  // and that block still has its full size.
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  EXPECT_STREQ(kv::pszINS_Environnement(), "A=1");
  EXPECT_EQ(kv::pszINS_Tampon(), buffer);
  EXPECT_EQ(win::GlobalSize(win::SelectorOf(buffer)), 32768u);
  KvSegment().Select(KvSegment().Home());
  EXPECT_EQ(c2.Register(), 1);
}

}  // namespace
