// Memory blocks and the text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem.h"
#include "core/msg.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Works from the selector alone, so it gives the size of the whole block that holds the pointer.
std::uint32_t Taille(void* p) { return win::GlobalSize(win::SelectorOf(p)); }

TEST(Mem, AllocationSizes) {
  // A request for 0 bytes still gives a usable block, 16 bytes of zeros at offset 0, while the
  // call for 5 bytes below gives exactly 5.
  void* p = kv::pMEM_Alloue(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Taille(p), 16u);
  EXPECT_EQ(std::string(static_cast<char*>(p), 16), std::string(16, '\0'));
  EXPECT_EQ(win::OFFSETOF(win::FarFromPtr(p)), 0);
  void* big = kv::pMEM_Alloue(65520);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(Taille(big), 65520u);
  void* huge = kv::pMEM_AlloueGrand(200000);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(static_cast<char*>(huge)[199999], 0);
  // One byte above the 65520 limit: this variant answers null, where pMEM_Alloue stops the program
  // for the same size.
  EXPECT_EQ(kv::pMEM_AlloueSansErreur(65521), nullptr);
  void* exact = kv::pMEM_AlloueSansErreur(5);
  EXPECT_EQ(Taille(exact), 5u);
  EXPECT_EQ(kv::wMEM_TailleMax(), 65520);
  for (void* b : {p, big, huge, exact}) EXPECT_TRUE(kv::bMEM_Libere(b));
}

// The result is 2 bytes larger than asked, when shrinking too: 100 gives 102 and 10 gives 12. Of
// the 102 bytes the first 16 are kept, and the other 86 must be zero.
TEST(Mem, ResizeAddsTwoBytesAndZeroFillsTheGrowth) {
  char* p = static_cast<char*>(kv::pMEM_Alloue(16));
  std::memset(p, 'x', 16);
  p = static_cast<char*>(kv::pMEM_Realloue(p, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Taille(p), 102u);
  EXPECT_EQ(std::string(p, 16), std::string(16, 'x'));
  EXPECT_EQ(std::string(p + 16, 86), std::string(86, '\0'));
  p = static_cast<char*>(kv::pMEM_RealloueSansErreur(p, 10));
  EXPECT_EQ(Taille(p), 12u);
  EXPECT_TRUE(kv::bMEM_Libere(p));
}

TEST(Mem, FreeingErrorsAreReportedAndKept) {
  kv::vMSG_Initialise("KVEXE416.DLL");
  win::MsgBoxClearJournal();
  EXPECT_FALSE(kv::bMEM_Libere(nullptr));
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1002);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text,
            "Erreur interne: Tentative de lib\xE9ration d'un pointeur NULL.\n(PDI 00001)");

  void* p = kv::pMEM_Alloue(32);
  win::HGLOBAL h = win::SelectorOf(p);
  // An allocated block already holds one lock, so this makes two and a single unlock cannot bring
  // it to zero. The refusal puts the count back to 2; one unlock by hand then lets the free
  // succeed.
  win::GlobalLock(h);  // locked twice
  EXPECT_FALSE(kv::bMEM_Libere(p));
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1418);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "Erreur interne: Impossible de d\xE9v\xE9rouiller le pointeur %04X:0000.\n(PDI 00082)", h);
  EXPECT_EQ(win::MsgBoxJournal().back().text, expected);
  EXPECT_EQ(win::GlobalFlags(h) & win::GMEM_LOCKCOUNT, 2u) << "the block is left as it was";
  win::GlobalUnlock(h);
  EXPECT_TRUE(kv::bMEM_Libere(p));

  // The address of a local variable belongs to no allocated block. With boxes off the error number
  // is still recorded, only the box is missing.
  int local = 0;
  kv::bMSG_FixeAffichage(0);
  EXPECT_FALSE(kv::bMEM_Libere(&local));
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1417);
  EXPECT_EQ(win::MsgBoxJournal().size(), 2u) << "no box while boxes are off";
  kv::bMSG_FixeAffichage(1);
}

TEST(Mem, ShortagesOfTheReportingOperationsAreFatal) {
  EXPECT_EXIT(kv::pMEM_Alloue(65521), ::testing::ExitedWithCode(3), "Retour au syst");
  char* p = static_cast<char*>(kv::pMEM_Alloue(16));
  // size + 2 would wrap to a tiny block that the caller then overruns.
  EXPECT_EXIT(kv::pMEM_Realloue(p, 65535), ::testing::ExitedWithCode(3), "Retour au syst");
  // Here size + 2 is 65536, which would wrap to 0 in 16 bits. The null answer leaves the old block
  // valid, and the caller still has to free it.
  EXPECT_EQ(kv::pMEM_RealloueSansErreur(p, 65534), nullptr);
  EXPECT_TRUE(kv::bMEM_Libere(p));
}

TEST(Mem, BlankTrimming) {
  // Blanks are spaces only, so the tab of the last case stays. The operations work in place, which
  // is why the text is copied to a buffer first.
  const struct {
    const char* in;
    char* (*op)(char*);
    const char* out;
  } cases[] = {
      {"  ab  ", kv::pszCHN_SupprimeBlancsDebut, "ab  "},
      {"  ab  ", kv::pszCHN_SupprimeBlancsFin, "  ab"},
      {"  ab  ", kv::pszCHN_SupprimeBlancs, "ab"},
      {"     ", kv::pszCHN_SupprimeBlancs, ""},
      {"\tab ", kv::pszCHN_SupprimeBlancs, "\tab"},
  };
  for (const auto& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    EXPECT_STREQ(c.op(buf), c.out) << c.in;
  }
  EXPECT_EQ(kv::pszCHN_SupprimeBlancs(nullptr), nullptr);
  // The size counts the closing zero: 3 keeps two letters, 2 keeps one and 1 keeps none. A size of
  // 0 means no limit.
  const struct {
    std::uint16_t size;
    const char* out;
  } cuts[] = {{3, "ab"}, {0, "ab"}, {2, "a"}, {1, ""}};
  for (const auto& c : cuts) {
    char buf[8] = "ab   ";
    EXPECT_STREQ(kv::pszCHN_CoupeBlancsFin(buf, c.size), c.out) << c.size;
  }
}

}  // namespace

namespace {

// A copy for a window whose font is ANSI: an OEM text comes back in ANSI,
// in place and in the copy; the old copy goes.
TEST(Mem, TextCopiedForAWindowTakesItsCharacterSet) {
  win::HWND h = win::CreateWindow("STATIC", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(h, 0);
  char text[] = "\x82t\x82";  // "été" in the OEM set
  win::DWORD blocks = win::GlobalBlockCount();
  char* first = kv::pszCHN_DupliqueFenetre(h, nullptr, text);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(text, "\xE9t\xE9");
  EXPECT_STREQ(first, "\xE9t\xE9");
  char again[] = "plain";
  // The earlier copy is handed over and freed, so "first" must not be used after this call. That
  // leaves one block more than at the start, not two.
  char* second = kv::pszCHN_DupliqueFenetre(h, first, again);
  EXPECT_STREQ(second, "plain");
  EXPECT_EQ(win::GlobalBlockCount(), blocks + 1);
  kv::bMEM_Libere(second);
  win::DestroyWindow(h);
}

}  // namespace
