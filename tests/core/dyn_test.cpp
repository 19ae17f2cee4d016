// Object spaces: blocks, handles, growth, extensions, quiet mode, the table
// of spaces, the fatal box; saved spaces in memory, in files and in
// container members, plain and packed; damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/dyn.h"
#include "core/dynfile.h"
#include "core/fic.h"
#include "core/lzw.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "lib/dyn.h"
#include "support.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/session.h"

namespace {

using namespace kv;

// The data block of a space, through slot 1 of its index.
const std::uint8_t* Data(DYN_Espace* e) {
  // The block starts with its 32-bit size at offset 0, and the first block header follows at
  // offset 4. Offsets in these helpers count from here. Adding an object may move the block, so
  // the pointer is fetched anew for each read.
  return static_cast<const std::uint8_t*>(win::PtrFromFar(fpDynSlot(e, 1), 4));
}
std::uint32_t U32(const std::uint8_t* p) {
  // Copied with memcpy, since the bytes need not be aligned for a 32-bit read.
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
DYN_EnTeteObjet Header(DYN_Espace* e, std::uint32_t offset) {
  DYN_EnTeteObjet h;
  std::memcpy(&h, Data(e) + offset, 4);
  return h;
}
std::string Bytes(DYN_Espace* e, DYN_HandleObjet h) {
  // Takes a copy with an explicit length, so zero bytes inside the object are kept and the text
  // outlives a later move of the object.
  return std::string(static_cast<const char*>(pDynObjet(e, h)), nDynTaille(e, h));
}
// True when the object lies in the space's own data block.
bool InOwnBlock(DYN_Espace* e, DYN_HandleObjet h) {
  // A far pointer's selector names its segment, so an object with the selector of slot 1 shares
  // the data block; one in an extension has another.
  return win::SELECTOROF(fpDynSlot(e, h)) == win::SELECTOROF(fpDynSlot(e, 1));
}

// Where an object of `size` bytes goes, found the plain way: the handle is
// the lowest free slot, the bytes the first free block of the own data
// block with room enough (0 when it takes joining, compacting or growing).
DYN_HandleObjet LowestFreeSlot(DYN_Espace* e) {
  // Starts at 2 because slot 1 holds the data block. When no slot is free the result is the slot
  // count itself, which is the first handle the grown index offers: 66 once 2 to 65 are taken.
  DYN_HandleObjet h = 2;
  while (h < nDynNbHandles(e) && fpDynSlot(e, h)) ++h;
  return h;
}
std::uint32_t FirstFit(DYN_Espace* e, std::uint32_t size) {
  // Header and bytes rounded up to a multiple of 4: 5 bytes need (5 + 4 + 3) & ~3 = 12.
  std::uint32_t need = (size + 4 + 3) & ~3u, end = U32(Data(e));
  // wTaille counts the header and, for an object, is the exact size, so it is rounded up to reach
  // the next block: 9 steps on by 12.
  for (std::uint32_t o = 4; o < end; o += (Header(e, o).wTaille + 3u) & ~3u) {
    DYN_EnTeteObjet b = Header(e, o);
    if (!(b.bFlags & DYN_OCCUPE) && b.wTaille >= need) return o;
  }
  return 0;
}

// Each death test shows the box text on its standard error.
void Echo() { setenv("KV_MSGBOX_ECHO", "1", 1); }

// Fixture that owns the spaces of a test. They are freed before vDynTermine, which ends the
// program when one is left, so a space made outside Space() must be added to spaces_ or freed by
// the test.
class Dyn : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vDynFixeSilencieux(0);
    // In check mode the block chain is verified as the operations run, so damage shows up near the
    // step that caused it.
    vDynFixeVerification(1);
    win::MsgBoxClearJournal();
  }
  void TearDown() override {
    for (DYN_Espace* e : spaces_) vDynLibereEspace(e);
    vDynFixeVerification(0);
    vDynTermine();  // fatal if a test left a space behind
  }
  DYN_Espace* Space(std::uint16_t size) {
    DYN_Espace* e = pstDynCreeEspace(size);
    if (e) spaces_.push_back(e);
    return e;
  }
  // For a space the test frees itself, which TearDown would otherwise free a second time.
  void Forget(DYN_Espace* e) { std::erase(spaces_, e); }
  std::vector<DYN_Espace*> spaces_;
};

TEST_F(Dyn, NewSpaceIsOneFreeBlockAndFirstHandleIsTwo) {
  DYN_Espace* e = Space(100);
  EXPECT_EQ(U32(Data(e)), 100u);
  DYN_EnTeteObjet f = Header(e, 4);
  // 100 bytes less the 4 of the size field.
  EXPECT_EQ(f.wTaille, 96);
  EXPECT_EQ(f.bFlags & DYN_OCCUPE, 0);
  // Slots 0 and 1 aren't for objects, so 66 slots leave room for 64, with handles 2 to 65.
  EXPECT_EQ(nDynNbHandles(e), 66);
  // Size 0: a bare 4-byte header; the rest stays one free block.
  DYN_HandleObjet h = hDynAjoute(e, 0);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(nDynTaille(e, h), 0);
  DYN_EnTeteObjet o = Header(e, 4);
  EXPECT_EQ(o.wTaille, 4);
  EXPECT_EQ(o.bFlags, DYN_OCCUPE);
  // The empty object took 4 of the 96 bytes, so the free block now starts at 8 and has 92.
  EXPECT_EQ(Header(e, 8).wTaille, 92);
  // A 5-byte object takes 12 bytes of room; its header keeps the exact size.
  DYN_HandleObjet k = hDynAjoute(e, 5);
  EXPECT_EQ(k, 3);
  // 5 bytes and the 4-byte header make 9. The next block starts at 8 + 12 = 20, where 92 - 12 = 80
  // bytes are free.
  EXPECT_EQ(Header(e, 8).wTaille, 9);
  EXPECT_EQ(Header(e, 20).wTaille, 80);
}

TEST_F(Dyn, CreationSizes) {
  DYN_Espace* e = Space(9);  // rounded to 12
  EXPECT_EQ(U32(Data(e)), 12u);
  // The requested size itself must exceed 8. EXPECT_EXIT runs its statement in a child process, so
  // the fatal exit leaves this process and its spaces alone. The patterns stop at accented letters
  // or skip them with dots.
  EXPECT_EXIT((Echo(), pstDynCreeEspace(8)), ::testing::ExitedWithCode(3), "Taille demand");
  EXPECT_EXIT((Echo(), pstDynCreeEspace(65521)), ::testing::ExitedWithCode(3), "cr.*ation d'espace trop grande");
}

TEST_F(Dyn, FreedNeighboursJoinForALargerObject) {
  DYN_Espace* e = Space(100);
  // Each object takes 44 bytes, at offsets 4 and 48, and 8 bytes stay free at 92.
  DYN_HandleObjet a = hDynAjoute(e, 40), b = hDynAjoute(e, 40);
  bDynLibere(e, a);
  bDynLibere(e, b);
  // Needs 88 bytes, more than either freed block of 44 has. Joined with the last 8 they make 96.
  DYN_HandleObjet c = hDynAjoute(e, 84);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(U32(Data(e)), 100u) << "merging is enough, no growth";
  // The object starts at offset 4 and its bytes at 8.
  EXPECT_EQ(fpDynSlot(e, c), win::MAKELP(win::SELECTOROF(fpDynSlot(e, 1)), 8));
}

TEST_F(Dyn, SixtyFifthObjectGrowsTheIndex) {
  DYN_Espace* e = Space(1000);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(hDynAjoute(e, 1), i + 2);
  EXPECT_EQ(nDynNbHandles(e), 66);
  // Handles 2 to 65 are taken, so the index grows by 64 slots and the new object gets the first of
  // them.
  EXPECT_EQ(hDynAjoute(e, 1), 66);
  EXPECT_EQ(nDynNbHandles(e), 130);
}

// The 65th object of a full space: its addition grows the index and the
// data block at once, and every object keeps its bytes.
TEST_F(Dyn, AdditionGrowingIndexAndDataBlockAtOnce) {
  // Each 8-byte object takes 12 bytes with its header, so 64 of them and the 4-byte size field
  // fill the block exactly.
  DYN_Espace* e = Space(4 + 64 * 12);
  for (int i = 0; i < 64; ++i) {
    DYN_HandleObjet h = hDynAjoute(e, 8);
    ASSERT_EQ(h, i + 2);
    std::memset(pDynObjet(e, h), 'A' + i % 26, 8);
  }
  ASSERT_EQ(U32(Data(e)), 4u + 64 * 12);
  DYN_HandleObjet last = hDynAjoute(e, 8);
  EXPECT_EQ(last, 66);
  EXPECT_EQ(nDynNbHandles(e), 130);
  // Only 12 bytes are needed, but the block grows by 1024, from 772 to 1796.
  EXPECT_EQ(U32(Data(e)), 4u + 64 * 12 + 1024);
  EXPECT_EQ(win::OFFSETOF(fpDynSlot(e, last)) - 4u, 4u + 64 * 12);  // the old end: the first fit
  EXPECT_EQ(Bytes(e, last), std::string(8, 0));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Bytes(e, static_cast<DYN_HandleObjet>(i + 2)), std::string(8, 'A' + i % 26));
}

TEST_F(Dyn, DataBlockGrowsByAtLeast1024) {
  DYN_Espace* e = Space(100);
  DYN_HandleObjet a = hDynAjoute(e, 80);
  std::memset(pDynObjet(e, a), 'a', 80);
  // The first object took 84 of the 96 bytes. The 12 left can't hold the 24 this one needs, so the
  // block grows from 100 to 1124.
  DYN_HandleObjet b = hDynAjoute(e, 20);
  EXPECT_EQ(U32(Data(e)), 1124u);
  EXPECT_EQ(Bytes(e, a), std::string(80, 'a'));
  EXPECT_EQ(Bytes(e, b), std::string(20, 0));
}

// Random operations against a model: every live object keeps its handle,
// bytes and type through allocation, growth, shrinking, freeing, moves and
// compaction (check mode verifies the block chain after each operation).
TEST_F(Dyn, RandomSequenceKeepsEveryObject) {
  struct Obj {
    std::string bytes;
    std::uint8_t type;
  };
  // The seed is fixed, so a step number in a failure message leads to the same state on the next
  // run.
  std::mt19937 rng(20261221);
  DYN_Espace* e = Space(200);
  vDynNommeEspace(e, "RAND");
  std::map<DYN_HandleObjet, Obj> model;
  std::uint32_t live = 0;
  // One size in eight is between 1000 and 6999 bytes and the rest are below 120, which mixes small
  // holes with blocks that force growth.
  auto size = [&] { return rng() % 8 == 0 ? 1000 + rng() % 6000 : rng() % 120; };
  // Needs a model that isn't empty. The loop sees to that by turning a step on an empty model into
  // an addition.
  auto pick = [&] {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    return it->first;
  };
  // Gives the object new random bytes and keeps the same ones in the model. No call on the space
  // comes between fetching the pointer and the copy, so the pointer stays good.
  auto fill = [&](DYN_HandleObjet h) {
    auto* p = static_cast<char*>(pDynObjet(e, h));
    for (char& c : model[h].bytes) c = static_cast<char>(rng());
    if (!model[h].bytes.empty()) std::memcpy(p, model[h].bytes.data(), model[h].bytes.size());
  };
  bool extended = false;
  for (int step = 0; step < 4000; ++step) {
    int op = static_cast<int>(rng() % 10);
    // Once 180000 bytes are live, an addition falls through to the next branch and frees an object
    // instead, which holds the total down.
    if (model.empty() || (op < 4 && live < 180000)) {
      std::uint32_t n = size();
      vDynFixeVerification(0);  // the plain search reads slot by slot
      // Slot and place are foretold before the addition changes either. A fit of 0 means the space
      // must first join, compact or grow, and then the place isn't checked.
      DYN_HandleObjet slot = LowestFreeSlot(e);
      std::uint32_t fit = FirstFit(e, n);
      vDynFixeVerification(1);
      DYN_HandleObjet h = hDynAjoute(e, n);
      ASSERT_EQ(h, slot) << "step " << step;
      if (fit) {
        ASSERT_TRUE(InOwnBlock(e, h));
        ASSERT_EQ(win::OFFSETOF(fpDynSlot(e, h)), fit + 4) << "step " << step;
      }
      ASSERT_EQ(model.count(h), 0u);
      model[h] = {std::string(n, 0), 0};
      ASSERT_EQ(Bytes(e, h), model[h].bytes) << "new objects are zero-filled";
      fill(h);
      live += n;
    } else if (op < 6) {
      DYN_HandleObjet h = pick();
      live -= static_cast<std::uint32_t>(model[h].bytes.size());
      bDynLibere(e, h);
      model.erase(h);
    } else if (op < 8) {
      DYN_HandleObjet h = pick();
      std::uint32_t n = size();
      vDynRedimensionne(e, h, n);
      live = live - static_cast<std::uint32_t>(model[h].bytes.size()) + n;
      // The model follows the expected rule: the front part is kept and added bytes are zero.
      model[h].bytes.resize(n, 0);
    } else if (op == 8) {
      DYN_HandleObjet h = pick();
      auto type = static_cast<std::uint8_t>(rng());
      vDynFixeType(e, h, type);
      model[h].type = type;
      if (rng() % 2) {
        DYN_HandleObjet t = pick();
        if (t != h) {
          live -= static_cast<std::uint32_t>(model[t].bytes.size());
          // Object h takes over handle t with its bytes and type, and handle h becomes free. What
          // t held before is lost, so its size leaves the live total. A move onto itself is
          // skipped.
          bDynDeplaceObjet(e, t, h);
          model[t] = model[h];
          model.erase(h);
        }
      }
    } else {
      bDynCompacteEspace(e, static_cast<std::uint16_t>(rng() % 60));
    }
    vDynFixeVerification(0);  // the reads below need no check of their own
    for (auto& [h, o] : model) {
      if (!InOwnBlock(e, h)) extended = true;
      ASSERT_EQ(Bytes(e, h), o.bytes) << "handle " << h << " at step " << step;
      ASSERT_EQ(nDynType(e, h), o.type);
    }
    ASSERT_EQ(nDynNbObjets(e), model.size());
    vDynFixeVerification(1);
  }
  // Guards the test itself: without an object in an extension, the sequence would prove nothing
  // about them.
  EXPECT_TRUE(extended) << "the sequence went past one data block";
}

TEST_F(Dyn, ExtensionChainPastOneDataBlock) {
  DYN_Espace* e = Space(65520);
  vDynNommeEspace(e, "BIG");
  // With its header it takes 65004 of the 65516 bytes, leaving 512, too few for the 1000 that
  // follow.
  DYN_HandleObjet big = hDynAjoute(e, 65000);
  std::memset(pDynObjet(e, big), 'B', 65000);
  DYN_HandleObjet x = hDynAjoute(e, 1000);
  EXPECT_EQ(x, 3);
  EXPECT_FALSE(InOwnBlock(e, x)) << "a full space chains an extension";
  std::memset(pDynObjet(e, x), 'x', 1000);
  // More objects than two blocks hold: the extension chains its own.
  std::vector<DYN_HandleObjet> more;
  // Twelve times 10004 bytes are about 120000, more than one extension can hold, so further blocks
  // are needed.
  for (int i = 0; i < 12; ++i) {
    DYN_HandleObjet h = hDynAjoute(e, 10000);
    std::memset(pDynObjet(e, h), 'a' + i, 10000);
    more.push_back(h);
  }
  vDynRedimensionne(e, x, 3000);  // grows inside the extension (or moves)
  EXPECT_EQ(Bytes(e, x), std::string(1000, 'x') + std::string(2000, 0));
  // Two holes give the compaction something to close, while the other objects must keep their
  // bytes.
  bDynLibere(e, more[3]);
  bDynLibere(e, more[7]);
  EXPECT_TRUE(bDynCompacteEspace(e, 0));
  EXPECT_EQ(Bytes(e, big), std::string(65000, 'B'));
  for (int i = 0; i < 12; ++i) {
    if (i == 3 || i == 7) continue;
    EXPECT_EQ(Bytes(e, more[i]), std::string(10000, 'a' + i)) << i;
  }
  // The big object, x and twelve more, less the two freed.
  EXPECT_EQ(nDynNbObjets(e), 12);
  std::uint32_t blocks = win::GlobalBlockCount();
  vDynLibereEspace(e);
  // The space is already freed here, so TearDown mustn't see it.
  Forget(e);
  EXPECT_LT(win::GlobalBlockCount(), blocks - 5) << "the chain is freed with its space";
}

TEST_F(Dyn, QuietModeSetsTheFailureFlag) {
  DYN_Espace* e = Space(100);
  vDynFixeSilencieux(1);
  // The limit isn't tied to a space and stays set for the program, so the old value is kept and
  // put back below.
  std::uint16_t old = nDynFixeMaxObjets(2);
  EXPECT_EQ(old, DYN_HANDLES_MAX);
  hDynAjoute(e, 1);
  DYN_HandleObjet keep = hDynAjoute(e, 1);
  EXPECT_EQ(hDynAjoute(e, 1), 0);
  EXPECT_TRUE(bDynEchec());
  bDynLibere(e, keep);
  // Freeing an object brings the count below the limit again, and the lowest free slot, 3, is used
  // anew.
  EXPECT_EQ(hDynAjoute(e, 1), 3);
  EXPECT_FALSE(bDynEchec()) << "the next operation clears the flag";
  nDynFixeMaxObjets(old);
  // No data block can hold this one: no room anywhere.
  EXPECT_EQ(hDynAjoute(e, 65515), 0);
  EXPECT_TRUE(bDynEchec());
  DYN_HandleObjet s = hDynAjouteChaine(e, "abc");
  EXPECT_FALSE(bDynEchec());
  // The flag was clear just before, so it is this resize that sets it. The object must come
  // through with its old bytes.
  vDynRedimensionne(e, s, 65515);
  EXPECT_TRUE(bDynEchec());
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, s)), "abc") << "a failed resize keeps the object";
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  vDynFixeSilencieux(0);
}

TEST_F(Dyn, ShortageOutsideQuietModeIsFatal) {
  DYN_Espace* e = Space(100);
  vDynNommeEspace(e, "ECD");
  EXPECT_EXIT((Echo(), hDynAjoute(e, 65515)), ::testing::ExitedWithCode(3),
              "Pas assez de place dans cet espace.*ECD");
  // Set in this process so that the child of the next death test starts with the limit already
  // reached. It is put back at the end because it would outlast the test.
  nDynFixeMaxObjets(1);
  hDynAjoute(e, 1);
  EXPECT_EXIT((Echo(), hDynAjoute(e, 1)), ::testing::ExitedWithCode(3), "Trop d'objets dans cet espace");
  nDynFixeMaxObjets(DYN_HANDLES_MAX);
}

TEST_F(Dyn, TableHolds2500Spaces) {
  // These spaces don't go through Space(), so the test frees them itself before TearDown checks
  // for leftovers.
  std::vector<DYN_Espace*> all;
  for (int i = 0; i < DYN_NB_ESPACES; ++i) all.push_back(pstDynCreeEspace(12));
  EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 0);
  vDynFixeSilencieux(1);  // a full table is fatal in both modes
  EXPECT_EXIT((Echo(), pstDynCreeEspace(12)), ::testing::ExitedWithCode(3), "Plus de place dans la table des espaces");
  vDynFixeSilencieux(0);
  for (DYN_Espace* e : all) vDynLibereEspace(e);
}

TEST_F(Dyn, MisuseIsFatal) {
  DYN_Espace* e = Space(100);
  vDynNommeEspace(e, "DFP1xyz");
  // A name is cut to its first four characters.
  EXPECT_STREQ(pszDynNomEspace(e), "DFP1");
  DYN_HandleObjet h = hDynAjoute(e, 4);
  EXPECT_EXIT((Echo(), nDynTaille(e, 99)), ::testing::ExitedWithCode(3), "Handle incorrect.*DFP1");
  // Slot 1 is in use, but by the data block, so it isn't accepted as an object handle.
  EXPECT_EXIT((Echo(), nDynTaille(e, 1)), ::testing::ExitedWithCode(3), "Handle incorrect");
  bDynLibere(e, h);
  // A freed handle is no longer valid, so freeing it twice is caught.
  EXPECT_EXIT((Echo(), bDynLibere(e, h)), ::testing::ExitedWithCode(3), "Handle incorrect");
  // Zeroed memory that isn't a registered space. Its name can't be told, so the box shows four
  // question marks, escaped in the pattern.
  std::uint8_t stray[20] = {};
  EXPECT_EXIT((Echo(), nDynNbHandles(reinterpret_cast<DYN_Espace*>(stray))), ::testing::ExitedWithCode(3),
              "PESPACE ne correspond.*\\?\\?\\?\\?");
  EXPECT_EXIT((Echo(), hDynAjoute(e, 65521)), ::testing::ExitedWithCode(3), "Taille d'objet trop grande");
}

TEST_F(Dyn, SpaceLeftAtClientEndIsFatalAndNamed) {
  // The space is created inside the child's statement, so this process has none to free.
  EXPECT_EXIT(
      {
        Echo();
        DYN_Espace* e = pstDynCreeEspace(64);
        vDynNommeEspace(e, "ECD");
        vDynTermine();
      },
      ::testing::ExitedWithCode(3), "Espace pas lib.*Nom de l'espace:  ECD");
}

TEST_F(Dyn, Strings) {
  DYN_Espace* e = Space(64);
  // Handle 0 stands for "no object yet": an empty text leaves it so, and a real text creates the
  // object and returns its handle.
  EXPECT_EQ(hDynFixeChaine(e, 0, ""), 0);
  EXPECT_EQ(nDynNbObjets(e), 0) << "an empty text with handle 0 allocates nothing";
  DYN_HandleObjet h = hDynFixeChaine(e, 0, "Korvan");
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "Korvan");
  // Six letters and the terminator.
  EXPECT_EQ(nDynTaille(e, h), 7);
  EXPECT_EQ(hDynFixeChaine(e, h, "un texte plus long que le bloc de d\xE9part"), h);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "un texte plus long que le bloc de d\xE9part");
  // In this table a is the count, or for the middle the start counted from 0, and b is the count
  // of the middle only. From "abcdef", start 1 and count 3 give "bcd"; start 4 and count 9 are cut
  // to "ef".
  struct Case {
    int kind;  // 0 N, 1 right, 2 middle
    const char* text;
    std::uint16_t a, b;
    const char* want;
  } cases[] = {
      {0, "abcdef", 3, 0, "abc"},   {0, "ab", 5, 0, "ab"},       {1, "abcdef", 2, 0, "ef"},
      {1, "ab", 5, 0, "ab"},        {2, "abcdef", 1, 3, "bcd"},  {2, "abcdef", 4, 9, "ef"},
  };
  for (const Case& c : cases) {
    DYN_HandleObjet r = c.kind == 0   ? hDynFixeChaineN(e, h, c.text, c.a)
                        : c.kind == 1 ? hDynFixeChaineDroite(e, h, c.text, c.a)
                                      : hDynFixeChaineMilieu(e, h, c.text, c.a, c.b);
    EXPECT_EQ(r, h);
    EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), c.want) << c.kind << " " << c.text;
  }
  std::string longText(400, 'z');
  hDynFixeChaineN(e, h, longText.c_str(), 300);
  // 300 characters are asked for; 255 are kept and the terminator makes 256.
  EXPECT_EQ(nDynTaille(e, h), 256) << "at most 255 characters";
  EXPECT_EQ(hDynSprintf(e, h, "%s=%04X", {"code", 0x2A}), h);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "code=002A");
  // A start beyond the text gives the empty text, which frees the object.
  EXPECT_EQ(hDynFixeChaineMilieu(e, h, "abc", 5, 2), 0);
  EXPECT_EQ(nDynNbObjets(e), 0);
  DYN_HandleObjet d = hDynAjouteChaine(e, "double");
  DYN_HandleObjet copy = hDynDuplique(e, d);
  EXPECT_NE(copy, d);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, copy)), "double");
  EXPECT_EQ(hDynDuplique(e, 0), 0);
  vDynChangeChaine(e, d, "x");
  EXPECT_EQ(nDynTaille(e, d), 2);
}

TEST_F(Dyn, CopyFromInsideTheSpaceSurvivesItsGrowth) {
  DYN_Espace* e = Space(100);
  // 60 characters and the terminator take 68 bytes with the header. Of the 96 available 28 remain,
  // so the copy below forces the block to grow.
  std::string text(60, 'q');
  DYN_HandleObjet h = hDynAjouteChaine(e, text.c_str());
  // The new object needs a larger data block, which moves the source.
  DYN_HandleObjet c = hDynAjouteChaine(e, static_cast<const char*>(pDynObjet(e, h)));
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, c)), text.c_str());
  DYN_HandleObjet b = hDynAjouteCopie(e, 61, pDynObjet(e, c));
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, b)), text.c_str());
  // The source lies in the same space as the object being shortened from 61 bytes to 11. Starting
  // 50 characters in, it must still give the last ten letters, though the change may move things
  // around.
  vDynChangeChaine(e, h, static_cast<const char*>(pDynObjet(e, b)) + 50);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "qqqqqqqqqq");
}

TEST_F(Dyn, CompactionByPercentage) {
  DYN_Espace* e = Space(1000);
  DYN_HandleObjet a = hDynAjoute(e, 96), b = hDynAjoute(e, 96);
  std::memset(pDynObjet(e, b), 'b', 96);
  bDynLibere(e, a);
  // Used 100, free 100 + 796: far above 50 % of the used bytes.
  EXPECT_FALSE(bDynCompacteEspace(e, 1000));
  EXPECT_EQ(U32(Data(e)), 1000u);
  EXPECT_TRUE(bDynCompacteEspace(e, 50));
  // The size field and the one object of 100 bytes.
  EXPECT_EQ(U32(Data(e)), 104u) << "shrunk to its used part";
  EXPECT_EQ(Bytes(e, b), std::string(96, 'b'));
  bDynLibere(e, b);
  EXPECT_TRUE(bDynCompacteEspace(e, 100));
  EXPECT_EQ(U32(Data(e)), 12u) << "an empty space keeps an 8-byte free block";
  EXPECT_EQ(Header(e, 4).wTaille, 8);
  DYN_Espace* f = Space(500);
  hDynAjoute(f, 0);
  // Works on the spaces of the whole table, not on one given space.
  vDynCompacteTout(0);
  EXPECT_EQ(U32(Data(f)), 16u) << "4 bytes used + 8 kept";
}

// --- saved spaces ---

std::string Str(const void* p, std::uint32_t n) { return std::string(static_cast<const char*>(p), n); }

class DynFile : public Dyn {
 protected:
  void SetUp() override {
    // The base fixture comes up first, because it starts the object spaces that the rest builds
    // on. TearDown goes the other way round, so the check for leftover spaces runs last.
    Dyn::SetUp();
    kvtest::FreshSession();
    bMTF_InitFichiers("KVEXE416");
  }
  void TearDown() override {
    vMTF_FinFichiers();
    Dyn::TearDown();
  }
  // Two objects at handles 2 and 4 ("AB" of type 3, 0x7F), root 4.
  DYN_Espace* Small() {
    DYN_Espace* e = Space(200);
    DYN_HandleObjet a = hDynAjouteCopie(e, 2, "AB");
    vDynFixeType(e, a, 3);
    // Freed again below to leave a gap at handle 3: a saved file must carry the handles
    // themselves, not just the order of the objects.
    DYN_HandleObjet gone = hDynAjoute(e, 9);
    DYN_HandleObjet c = hDynAjouteCopie(e, 1, "\x7F");
    bDynLibere(e, gone);
    EXPECT_EQ(c, 4);
    return e;
  }
  std::string Saved(DYN_Espace* e, DYN_HandleObjet root) {
    std::uint32_t n = 0;
    void* p = pDynSauveMemoire(root, e, &n);
    std::string s = Str(p, n);
    // The saved image is a buffer the caller has to free, so it is copied into the string first.
    bMEM_Libere(p);
    return s;
  }
  DYN_Espace* Load(const std::string& bytes, DYN_HandleObjet* root, const std::uint16_t* sizes = nullptr) {
    DYN_Espace* e = pstDynChargeMemoire(bytes.data(), static_cast<std::uint32_t>(bytes.size()), root, sizes);
    // A loaded space goes to the fixture like a created one. A refused file gives null and adds
    // nothing.
    if (e) spaces_.push_back(e);
    return e;
  }
};

// The writer's bytes, worked out by hand.
const std::string kSmallFile = std::string("DYN V01.00\0\x1A\0\0\0", 15) +
                               std::string("\x04\0\0\0", 4) +          // 4
                               std::string("\x1B\0\0\0", 4) +          // 27 bytes from offset 19
                               std::string("\x42\0", 2) +              // 66 slots
                               std::string("\x14\0\0\0", 4) +          // data block: 4 + 8 + 8
                               std::string("\x04\0", 2) +              // root handle 4
                               std::string("\x02\0\x06\0\x80\x03" "AB", 8) +
                               std::string("\x04\0\x05\0\x80\0\x7F", 7);

TEST_F(DynFile, WriterBytesAndRoundTrip) {
  DYN_Espace* e = Small();
  // After the 15-byte signature come the count at 19, slots at 23, data size at 25 and root at 29.
  // The first object follows at 31 as handle, length with header (2 + 4 = 6), flags, type and
  // bytes, and the second at 39. From 19 to 45 that is 27 bytes.
  ASSERT_EQ(Saved(e, 4), kSmallFile);
  DYN_HandleObjet root = 0;
  DYN_Espace* l = Load(kSmallFile, &root);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(root, 4);
  EXPECT_EQ(nDynNbObjets(l), 2);
  EXPECT_EQ(Bytes(l, 2), "AB");
  EXPECT_EQ(nDynType(l, 2), 3);
  EXPECT_EQ(Bytes(l, 4), "\x7F");
  // The gap left by the freed object is still empty after loading, so handle 4 wasn't moved down
  // to 3.
  EXPECT_EQ(fpDynSlot(l, 3), 0u);
  EXPECT_EQ(nDynNbHandles(l), 66);
}

TEST_F(DynFile, RoundTripWithExtensionObjects) {
  DYN_Espace* e = Space(65520);
  std::map<DYN_HandleObjet, std::string> want;
  // Nine objects of 9004 bytes make 81036, more than one data block, so some of them are saved
  // from an extension.
  for (int i = 0; i < 9; ++i) {
    DYN_HandleObjet h = hDynAjoute(e, 9000);
    std::memset(pDynObjet(e, h), '0' + i, 9000);
    vDynFixeType(e, h, static_cast<std::uint8_t>(i));
    want[h] = std::string(9000, '0' + i);
  }
  bDynLibere(e, 3);
  want.erase(3);
  DYN_HandleObjet root = 0;
  DYN_Espace* l = Load(Saved(e, 7), &root);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(root, 7);
  for (auto& [h, s] : want) {
    EXPECT_EQ(Bytes(l, h), s);
    // Type i was given to the object with handle i + 2.
    EXPECT_EQ(nDynType(l, h), h - 2);
  }
}

TEST_F(DynFile, SizeTableResizesByType) {
  DYN_Espace* e = Space(300);
  DYN_HandleObjet a = hDynAjouteCopie(e, 10, "0123456789");
  DYN_HandleObjet b = hDynAjoute(e, 60);
  std::memset(pDynObjet(e, b), 'b', 60);
  DYN_HandleObjet c = hDynAjouteCopie(e, 3, "xyz");
  vDynFixeType(e, a, 3);
  vDynFixeType(e, b, 3);
  vDynFixeType(e, c, 2);
  // The entry at an object's type gives the size it should have, and the leading 3 equals the last
  // index. Type 3 wants 40 bytes, so the 10-byte object grows with zeros and the 60-byte one is
  // cut; type 2 has 0 and is left alone.
  const std::uint16_t sizes[] = {3, 0, 0, 40};
  DYN_Espace* l = Load(Saved(e, 0), nullptr, sizes);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Bytes(l, a), std::string("0123456789") + std::string(30, 0));
  EXPECT_EQ(Bytes(l, b), std::string(40, 'b'));
  EXPECT_EQ(Bytes(l, c), "xyz") << "type 2 has no expected size";
}

// Damaged files are refused with a message that the program survives, or
// only the failure flag in quiet mode.
TEST_F(DynFile, DamagedFilesAreRefused) {
  // Overwrites bytes in place without changing the length, so the other fields keep their offsets.
  auto with = [](std::size_t at, std::string bytes) {
    std::string s = kSmallFile;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // The boundary cases sit just past what is allowed: 0xFFF1 is 65521, one above the largest
  // block, and handle 0x42 is 66, where 66 slots end at 65. The cut at 42 falls three bytes into
  // the second object's header, and the one at 30 inside the root handle.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"signature", with(0, "DYN V01.01"), "pas un fichier cr"},
      {"empty", std::string(), "pas un fichier cr"},
      {"data size 65,521", with(25, std::string("\xF1\xFF\0\0", 4)), "longueur de l'espace est trop grande"},
      {"one slot", with(23, std::string("\x01\0", 2)), "longueur de l'espace est trop grande"},
      {"cut in a header", kSmallFile.substr(0, 31 + 8 + 3), "Pendant la lecture"},
      {"cut in the bytes", kSmallFile.substr(0, kSmallFile.size() - 1), "Pendant la lecture"},
      {"cut before the root", kSmallFile.substr(0, 30), "Pendant la lecture"},
      {"flags", with(31 + 4, "\x01"), "Fichier incoh"},
      {"flags of a 32-bit length", with(31 + 4, "\x81"), "Fichier incoh"},
      {"size below 4", with(31 + 2, std::string("\x03\0", 2)), "Fichier incoh"},
      {"handle 1", with(31, std::string("\x01\0", 2)), "Fichier incoh"},
      {"handle past the index", with(31, std::string("\x42\0", 2)), "Fichier incoh"},
      {"handle twice", with(31 + 8, std::string("\x02\0", 2)), "Fichier incoh"},
      {"object larger than a space", with(31 + 8 + 2, std::string("\xF0\xFF", 2)), "Fichier incoh"},
  };
  std::int16_t boxes = bMSG_FixeAffichage(1);
  vDynFixeVerification(0);  // else the size at 19 already refuses every cut file
  // Taken before the loop and compared after it, so a block kept by any one of the refused loads,
  // loud or quiet, shows up.
  std::uint32_t blocks = win::GlobalBlockCount();
  for (const Case& c : cases) {
    win::MsgBoxClearJournal();
    EXPECT_EQ(Load(c.bytes, nullptr), nullptr) << c.what;
    EXPECT_TRUE(bDynEchec()) << c.what;
    // One box for one refusal: a second message about the same file would fail here.
    ASSERT_EQ(win::MsgBoxJournal().size(), 1u) << c.what;
    EXPECT_NE(win::MsgBoxJournal()[0].text.find(c.message), std::string::npos)
        << c.what << ": " << win::MsgBoxJournal()[0].text;
    // The same file again in quiet mode: still refused and flagged, but without a box.
    vDynFixeSilencieux(1);
    win::MsgBoxClearJournal();
    EXPECT_EQ(Load(c.bytes, nullptr), nullptr) << c.what;
    EXPECT_TRUE(bDynEchec());
    EXPECT_TRUE(win::MsgBoxJournal().empty()) << c.what;
    vDynFixeSilencieux(0);
  }
  EXPECT_EQ(win::GlobalBlockCount(), blocks) << "nothing of a refused file stays allocated";
  // The size field is checked only in check mode.
  std::string wrongSize = with(19, std::string("\x1C\0\0\0", 4));
  EXPECT_NE(Load(wrongSize, nullptr), nullptr);
  vDynFixeVerification(1);
  win::MsgBoxClearJournal();
  EXPECT_EQ(Load(wrongSize, nullptr), nullptr);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("Fichier incoh"), std::string::npos);
  bMSG_FixeAffichage(boxes);
}

TEST_F(DynFile, PlainAndPackedFilesAndMembers) {
  DYN_Espace* e = Space(4000);
  std::vector<DYN_HandleObjet> hs;
  // Forty nearly equal texts, so that packing makes the file smaller, as is asserted below.
  for (int i = 0; i < 40; ++i)
    hs.push_back(hDynAjouteChaine(e, ("texte r\xE9p\xE9t\xE9 num\xE9ro " + std::to_string(i)).c_str()));
  std::string plain = Saved(e, hs[5]);
  std::vector<std::uint8_t> packed;
  ASSERT_TRUE(bLZW_CompresseMemoire(plain.data(), static_cast<std::uint32_t>(plain.size()), packed));
  ASSERT_LT(packed.size(), plain.size());
  // A separate reader from the library side must recognise the packed image and count its objects
  // too.
  std::string dump = kvfix::DumpDyn(std::string(packed.begin(), packed.end()));
  EXPECT_NE(dump.find("LZW-packed"), std::string::npos) << dump;
  EXPECT_NE(dump.find("40 objects"), std::string::npos) << dump;

  DYN_HandleObjet root = 0;
  auto check = [&](const char* name, FIC_Handle cont, const char* what) {
    // Cleared so that the root of an earlier load can't pass for this one's.
    root = 0;
    // The same call opens plain and packed files, on the disk or in a container; the caller
    // doesn't say which it is.
    DYN_Espace* l = pstDynChargeFichier(name, cont, &root, nullptr);
    ASSERT_NE(l, nullptr) << what;
    spaces_.push_back(l);
    EXPECT_EQ(root, hs[5]) << what;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Bytes(l, hs[i]), Bytes(e, hs[i])) << what;
  };
  // Plain file written by the writer, then packed by the packer.
  ASSERT_TRUE(bDynSauveFichier(hs[5], FIC_AUCUN, "C:\\PLAIN.DYN", e));
  EXPECT_EQ(kvtest::ReadFile(win::session::Root() + "/drive_c/PLAIN.DYN"), plain);
  check("C:\\PLAIN.DYN", FIC_AUCUN, "plain file");
  FIC_Handle f = FIC_AUCUN;
  ASSERT_TRUE(bFIC_CreeFichier("C:\\PACKED.DYN", &f, FIC_AUCUN));
  ASSERT_TRUE(bLZW_Compresse(plain.data(), f, static_cast<std::uint32_t>(plain.size())));
  // Closed before the file's bytes are compared and before it is loaded again.
  bFIC_FermeFic(f);
  EXPECT_EQ(kvtest::ReadFile(win::session::Root() + "/drive_c/PACKED.DYN"),
            std::string(packed.begin(), packed.end()));
  check("C:\\PACKED.DYN", FIC_AUCUN, "packed file");

  // Members of a container, plain and packed.
  FIC_Handle lib = FIC_AUCUN;
  ASSERT_TRUE(bMTF_Cree("C:\\WIN.KVW", &lib, 13));
  ASSERT_TRUE(bDynSauveFichier(hs[5], lib, "FENETRE", e));
  FIC_Handle m = FIC_AUCUN;
  // The member is created with a leading bar but loaded below as plain PCODE.
  ASSERT_TRUE(bFIC_CreeFichier("|PCODE", &m, lib));
  ASSERT_TRUE(bLZW_Compresse(plain.data(), m, static_cast<std::uint32_t>(plain.size())));
  bFIC_FermeFic(m);
  check("FENETRE", lib, "plain member");
  check("PCODE", lib, "packed member");
  // The container stays open until both members are checked, since they are reached through its
  // handle.
  bMTF_Ferme(lib);

  std::int16_t boxes = bMSG_FixeAffichage(1);
  win::MsgBoxClearJournal();
  EXPECT_EQ(pstDynChargeFichier("C:\\ABSENT.DYN", FIC_AUCUN, &root, nullptr), nullptr);
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Impossible d'ouvrir le fichier \"C:\\ABSENT.DYN\" en lecture"),
            std::string::npos)
      << win::MsgBoxJournal().back().text;
  // A name of 79 characters is too long. Loading reports that and returns null, while saving under
  // the same name outside quiet mode ends the program, hence the death test.
  std::string longName(79, 'N');
  EXPECT_EQ(pstDynChargeFichier(longName.c_str(), FIC_AUCUN, &root, nullptr), nullptr);
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Nom de fichier trop long"), std::string::npos);
  bMSG_FixeAffichage(boxes);
  EXPECT_EXIT((Echo(), bDynSauveFichier(0, FIC_AUCUN, longName.c_str(), e)), ::testing::ExitedWithCode(3),
              "Nom de fichier trop long");
  vDynFixeSilencieux(1);
  // In quiet mode a file that can't be created gives false and the failure flag instead of ending
  // the program.
  EXPECT_FALSE(bDynSauveFichier(0, FIC_AUCUN, "Z:\\NOWHERE\\X.DYN", e));
  EXPECT_TRUE(bDynEchec());
  vDynFixeSilencieux(0);
}

TEST_F(DynFile, ReadOnlyFileLoads) {
  DYN_Espace* e = Small();
  ASSERT_TRUE(bDynSauveFichier(4, FIC_AUCUN, "C:\\RO.DYN", e));
  // Attribute 1 marks the file read-only, so this load works only if the file is opened without
  // asking to write.
  ASSERT_TRUE(bFIC_FixeAttribut("C:\\RO.DYN", 1));
  DYN_HandleObjet root = 0;
  DYN_Espace* l = pstDynChargeFichier("C:\\RO.DYN", FIC_AUCUN, &root, nullptr);
  ASSERT_NE(l, nullptr);
  // Loaded without the fixture's Load, so it is handed over for freeing by hand.
  spaces_.push_back(l);
  EXPECT_EQ(root, 4);
}

}  // namespace
