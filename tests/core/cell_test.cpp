// Cell chains: sizes, growth, guard marks, and the assertion box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cell.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace {

// Checks the cell allocator from outside: chain sizes, growth and shrinking of the block chain,
// and what a bad free does. Message boxes are scripted and journaled, so a test queues its answers
// before a call that raises an assertion and reads the box's text afterwards. Script and journal
// outlive a test, which is why both are cleared before each one and left-over answers are dropped
// after it.
class Cells : public ::testing::Test {
 protected:
  void SetUp() override {
    win::MsgBoxClearJournal();
    win::MsgBoxClearScript();
  }
  void TearDown() override { win::MsgBoxClearScript(); }
};

TEST_F(Cells, SizesOfCellsAndBlocks) {
  const struct {
    std::uint16_t record, bytes;
    std::uint16_t cell, capacity;
  } cases[] = {{10, 1000, 12, 83}, {2, 100, 6, 16}, {10, 5, 12, 1}, {100, 65535, 102, 642}};
  // A 10-byte record takes a 12-byte cell, while a 2-byte one takes 6. The capacity is the byte
  // count divided by the cell size, at least 1: 1000 / 12 gives 83, and 5 / 12 still gives one
  // cell. The first chain then takes 22 + 12 * 83 = 1018 bytes.
  for (const auto& c : cases) {
    kv::CEL_Bloc* b = kv::pstCEL_CreeBloc(c.record, c.bytes, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kv::wCEL_TailleCellule(b), c.cell);
    std::uint16_t capacity = b->wCapacite;  // packed field, read by value
    EXPECT_EQ(capacity, c.capacity);
    EXPECT_EQ(kv::lCEL_TailleChaine(b), 22 + c.cell * c.capacity);
    EXPECT_TRUE(kv::bCEL_LibereBloc(b));
  }
  EXPECT_EQ(kv::pstCEL_CreeBloc(65497, 100, 2), nullptr);
}

TEST_F(Cells, AFullBlockGrowsTheChainAndAnEmptiedBlockLeavesIt) {
  kv::CEL_Bloc* chain = kv::pstCEL_CreeBloc(10, 1000, 2);
  std::vector<void*> cells;
  // The first block holds 83 cells, so the 84th allocation must link a second block.
  for (int i = 0; i < 84; ++i) {
    void* c = kv::pCEL_AlloueCellule(chain);
    ASSERT_NE(c, nullptr);
    std::memset(c, i, 10);
    cells.push_back(c);
  }
  EXPECT_EQ(kv::lCEL_NombreCellules(chain), 84);
  auto* second = static_cast<kv::CEL_Bloc*>(win::PtrFromFar(chain->lpSuivant));
  ASSERT_NE(second, nullptr);
  int cellBytes = second->wCapacite * second->wCellSize;
  // Twice the first block's 83 * 12 = 996 bytes: the second block holds 166 cells.
  EXPECT_EQ(cellBytes, 1992);
  EXPECT_EQ(static_cast<char*>(cells[5])[9], 5) << "neighbours untouched";

  win::DWORD blocks = win::GlobalBlockCount();
  EXPECT_TRUE(kv::bCEL_LibereCellule(chain, cells[83]));
  EXPECT_EQ(win::GlobalBlockCount(), blocks - 1) << "the second block is given back";
  win::FARPTR next = chain->lpSuivant;
  EXPECT_EQ(next, 0u);
  for (int i = 0; i < 83; ++i) EXPECT_TRUE(kv::bCEL_LibereCellule(chain, cells[i]));
  EXPECT_TRUE(kv::bCEL_ChaineVide(chain)) << "the first block stays, empty";
  // Freed cells are taken again first.
  void* again = kv::pCEL_AlloueCellule(chain);
  // The cell freed last is given out first, and `cells[82]` was the last one freed.
  EXPECT_EQ(again, cells[82]);
  EXPECT_TRUE(kv::bCEL_LibereCellule(chain, nullptr));
  EXPECT_TRUE(kv::bCEL_LibereBloc(chain));
  EXPECT_TRUE(kv::bCEL_LibereBloc(nullptr));
  EXPECT_TRUE(kv::bCEL_ChaineVide(nullptr));
}

TEST_F(Cells, ADoubleFreeAndAnOverrunAreCaughtAndTheCellLeftAlone) {
  kv::CEL_Bloc* chain = kv::pstCEL_CreeBloc(10, 1000, 2);
  void* a = kv::pCEL_AlloueCellule(chain);
  void* b = kv::pCEL_AlloueCellule(chain);
  EXPECT_TRUE(kv::bCEL_LibereCellule(chain, a));
  // No lets the failed check return to the caller; Yes would end the process, as no recovery
  // routine is set.
  win::MsgBoxScript({win::IDNO});  // go on
  EXPECT_FALSE(kv::bCEL_LibereCellule(chain, a));
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].caption, "Probl\xE8me d\xE9tect\xE9");
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("(\"Cellule d\xE9j\xE0 lib\xE9r\xE9" "e\",cCellMark1(pCell)!=0x77)"),
            std::string::npos);
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("Fichier CELL, ligne "), std::string::npos);
  // The double free did not put the cell on the free list twice.
  void* c = kv::pCEL_AlloueCellule(chain);
  void* d = kv::pCEL_AlloueCellule(chain);
  EXPECT_EQ(c, a);
  // Had the cell been listed twice, both allocations would have returned `a`.
  EXPECT_NE(d, a);

  static_cast<char*>(b)[10] = 'X';  // one byte past the record
  win::MsgBoxScript({win::IDNO});
  EXPECT_FALSE(kv::bCEL_LibereCellule(chain, b));
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Cellule invalide"), std::string::npos);
  // These are `c`, `d` and `b`, whose refused free leaves it allocated.
  EXPECT_EQ(kv::lCEL_NombreCellules(chain), 3);
  int stray = 0;
  EXPECT_FALSE(kv::bCEL_LibereCellule(chain, &stray)) << "no block of the chain holds it";
  EXPECT_TRUE(kv::bCEL_LibereBloc(chain));
}

void Reprise() { std::fprintf(stderr, "reprise\n"); }

TEST_F(Cells, AssertionBoxChoices) {
  win::MsgBoxScript({win::IDNO});
  kv::xassert("x > 0", "F.C", 12);
  const win::MsgBoxEntry& e = win::MsgBoxJournal().back();
  EXPECT_EQ(e.text,
            "Notez le texte ci-dessous et pr\xE9venez le responsable du module.\nx > 0\nFichier F.C, ligne 12\n\n"
            "Oui\t-> Panneau blanc (conseill\xE9)\nNon\t-> Continuer quand-m\xEAme (dangereux!)");
  EXPECT_EQ(e.style & win::MB_TYPEMASK, win::MB_YESNO);
  EXPECT_EXIT(kv::xassert("y", "F.C", 1), ::testing::ExitedWithCode(3), "") << "Yes without a routine stops";
  // The statement runs in a child process, so the routine and the script set here do not reach the
  // rest of the test. Exit code 3 with "reprise" on stderr shows that the routine ran and that the
  // process still ended.
  EXPECT_EXIT(
      {
        kv::vAST_FixeReprise(Reprise, "Reprendre");
        win::MsgBoxScript({win::IDYES, win::IDCANCEL});
        kv::xassert("z", "F.C", 2);
        kv::xassert("z", "F.C", 3);
      },
      ::testing::ExitedWithCode(3), "reprise");
  // A text that would pass 300 characters is cut, after its own warning.
  win::MsgBoxScript({win::IDOK, win::IDNO});
  // Two answers were queued because the warning box comes before the assertion's own. The 299
  // characters kept and a terminator make up the 300.
  kv::xassert(std::string(400, 'c').c_str(), "F.C", 4);
  EXPECT_EQ(win::MsgBoxJournal().back().text.size(), 299u);
  EXPECT_EQ(win::MsgBoxJournal()[win::MsgBoxJournal().size() - 2].text, "xassert:Ecrasement m\xE9moire");
}

}  // namespace
