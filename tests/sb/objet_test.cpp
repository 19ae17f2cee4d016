// Objects and classes: images, layouts, members, methods, construction and
// destruction with ancestors and class-typed members, dynamic objects.
#include <cstring>
#include <string>
#include <vector>

#include "core/cell.h"
#include "core/dyn.h"

#include "core/mem.h"
#include "sb/classes.h"
#include "sb/module.h"
#include "sb/etat.h"
#include "sbtest.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace {

using namespace kv;
using namespace sbtest;

// Component A: members AX (public) and AS (private, a string); a
// constructor setting AX to 7; a public method GETAX; a destructor that
// counts in the public G of the running program.
const char* kA = R"(
module A.OUV
class A
  member AX int public
  member AS dyn
endclass
code
 RET
end
module CONSTRUCTOR.PRO flags=1
var A class flags=ext
var AX int
var AS dyn
code
  CTORPARTS A
  PUSHTHIS
  MEMBER AX 1
  PUSHI16 7
  ASSIGN
  PUSHTHIS
  MEMBER AS 1
  PUSHSTR "secret"
  ASSIGN
  RET
end
module GETAX.PRO flags=1
var AX int
code
  PUSHTHIS
  MEMBER AX 0
  SETRES
  RET
end
module DESTRUCTOR.PRO flags=1
var G int flags=ext
code
  PUSHREF G
  INC
  DTORPARTS
  RET
end
)";

// Component B: ancestor A (public), a real member BR and a class-typed
// member BA of class A; no constructor of its own.
const char* kB = R"(
module B.OUV
class B
  ancestor A public
  member BR real8 public
  member BA obj class=A public
endclass
code
 RET
end
module PEEK.PRO flags=1
var AS dyn
code
  PUSHTHIS
  MEMBER AS 0
  SETRES
  RET
end
)";

// Gives each test a set of components. A test loads module text, copies the modules it needs into
// memory blocks, declares them as components, and then makes a first run, which reads the classes.
// Only after that run do the handle, layout and instance queries have something to answer, so
// declarations come before the first Call or LoadClasses.
class ObjetTest : public SbTest {
 protected:
  // The blocks are released after the base teardown, so the far pointers that the class layer
  // keeps to them still point to valid memory while that teardown runs.
  void TearDown() override {
    SbTest::TearDown();
    for (void* b : blocks_) bMEM_Libere(b);
  }
  // A copy of a loaded module in a memory block, declared: the class layer
  // keeps far pointers to the modules of components, which the loader
  // keeps in object spaces.
  void* InBlock(const std::string& name) {
    // The loop looks for the mods_ entry whose image starts at this address, because the length to
    // copy is known only from that entry.
    void* m = Module(name);
    for (auto& k : mods_)
      if (k.image.data() == m) {
        // The size passes through 16 bits, so a module image has to stay below 65,536 bytes.
        void* b = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(k.image.size()));
        std::memcpy(b, m, k.image.size());
        blocks_.push_back(b);
        // EXPECT rather than ASSERT: the fatal macros of googletest return without a value, which
        // a method returning a pointer cannot do. The same holds for ADD_FAILURE below.
        EXPECT_TRUE(bWrDeclareModule(b, static_cast<std::uint32_t>(k.image.size())));
        return b;
      }
    ADD_FAILURE() << name;
    return nullptr;
  }
  // A is declared before B, so that A is complete when B, which names it as ancestor and as member
  // class, is read. The space and root go to B only; A gets a null space and 0, which lets a test
  // tell the two apart. An ASSERT that fails here ends this method but not the test that called
  // it.
  void Components(DYN_Espace* space = nullptr, std::uint16_t root = 0) {
    Load(kA);
    Load(kB);
    // Array initialisers are evaluated from left to right, so the three blocks are made in this
    // order, and getax_ keeps the second one on the way.
    void* ma[] = {InBlock("CONSTRUCTOR.PRO"), getax_ = InBlock("GETAX.PRO"), InBlock("DESTRUCTOR.PRO")};
    void* mb[] = {InBlock("PEEK.PRO")};
    ASSERT_TRUE(bWrDeclareComposant(InBlock("A.OUV"), nullptr, nullptr, 0, ma, 3));
    peek_ = mb[0];
    ASSERT_TRUE(bWrDeclareComposant(b_ = InBlock("B.OUV"), nullptr, space, root, mb, 1));
  }
  // Blocks made by InBlock, owned by the fixture and freed in TearDown.
  std::vector<void*> blocks_;
  // Copy of GETAX in its block, compared with the code address that a method lookup returns.
  void* getax_ = nullptr;
  void* b_ = nullptr;     // opening code of B
  void* peek_ = nullptr;  // B's method
  // A fresh interpreter, whose first run loads the classes anew.
  void Restart() {
    // The context goes before the interpreter that it belongs to, and a new one is made only once
    // the interpreter runs again. Components declared earlier are gone afterwards, so a test
    // declares its own again; the blocks themselves stay in blocks_. The journal is cleared last,
    // so Boxes()[0] is the first box of what follows.
    vWrLibereContexte();
    nWrArrete();
    ASSERT_TRUE(bWrDemarre());
    ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
    win::MsgBoxClearJournal();
  }
  // Loads the classes (the first run does) with a trivial program.
  void LoadClasses() {
    Load("module M\ncode\n RET\nend\n");
    // The message text is added only if there is a box, since indexing an empty list is undefined.
    ASSERT_EQ(Call().err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  }
};

// Checks places and sizes by name lookup. A lookup returns the offset in the instance, or -1 with
// the reason in why: 1 when the name is private to the asker, 2 when the name exists but is of the
// other kind.
TEST_F(ObjetTest, LayoutsFollowAncestorsThenMembers) {
  Components();
  Load("module M\ncode\n PUSHI16 0\n SETRES\n RET\nend\n");
  ASSERT_EQ(Call().err, 0);  // the first run loads the classes
  Int();
  std::uint16_t a = hWrClasseParNom("A"), b = hWrClasseParNom("B");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // 2 bytes of handle, 2 of AX and 2 of AS.
  EXPECT_EQ(wWrTailleClasse(a), 6);  // handle, AX, AS
  const WR_Type* t;
  std::int16_t why;
  // B opens with its own 2-byte handle, then comes the 6-byte A part at 2, so BR starts at 8. BR
  // takes 8 bytes, which puts BA at 16, and BA is a whole A of 6 bytes, which ends the instance at
  // 22.
  EXPECT_EQ(nWrMembreClasse(b, "BR", false, &t, &why), 8);  // after the A part at 2
  EXPECT_EQ(nWrMembreClasse(b, "BA", false, &t, &why), 16);
  EXPECT_EQ(wWrTailleClasse(b), 22);
  // The part's place plus the place within it: 2 + 2.
  EXPECT_EQ(nWrMembreClasse(b, "AX", false, &t, &why), 4);  // through the public ancestor
  EXPECT_EQ(nWrMembreClasse(a, "AS", false, &t, &why), -1);
  EXPECT_EQ(why, 1);
  // With true the lookup is made as from inside the class, and the private AS is found after the
  // handle and AX.
  EXPECT_EQ(nWrMembreClasse(a, "AS", true, &t, &why), 4);
  void* code;
  // For a method the number returned is the place of the part that owns it, here the A part at 2,
  // which is the object the method has to work on.
  EXPECT_EQ(nWrMethodeClasse(b, "GETAX", false, &code, &why), 2);
  EXPECT_EQ(code, getax_);
  EXPECT_EQ(nWrMethodeClasse(a, "AX", false, &code, &why), -1);
  EXPECT_EQ(why, 2);
}

// Constructs OB twice and destroys it twice, to show that the second CTOR and the second DTOR do
// nothing. G is public here because A's destructor counts in it, and it is read only after the
// DTORs. MEMBER takes 1 where the member is then written by ADDTO and 0 where it is read. The
// factor 100 keeps the destructor count apart from the sum of the member values.
const char* kUse = R"(
module USE
var A class flags=ext
var B class flags=ext
var OB obj stock=0xFFFF len=1
var G int flags=pub
var AX int
var BA int
var GETAX none
code
  CTOR OB B
  CTOR OB B
  PUSHVAL OB
  MEMBER BA 0
  MARKTOP
  PREPMETH GETAX
  CALLMETH 1
  PUSHVAL OB
  MARKTOP
  PREPMETH GETAX
  CALLMETH 1
  ADD
  PUSHVAL OB
  MEMBER AX 1
  PUSHI16 1
  ADDTO
  PUSHVAL OB
  MEMBER AX 0
  ADD
  DTOR OB
  DTOR OB
  PUSHVAL G
  PUSHI16 100
  MUL
  ADD
  SETRES
  RET
end
)";

TEST_F(ObjetTest, ConstructionMethodsAndDestructionWithAncestorsAndMembers) {
  Components();
  Load(kUse);
  ASSERT_EQ(Call("USE").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  // 7 (member BA's A part) + 7 (the B's own A part) + 8 (AX after += 1), and
  // two destructor runs (the A part and member BA), once only.
  EXPECT_EQ(Int(), 7 + 7 + 8 + 200);
  // Each of the two A objects inside OB had stored a string in AS, so a nonzero count here would
  // mean that a part was left out of the destruction.
  EXPECT_EQ(wWrNbChaines(), 0);  // the members' strings were freed by the walk
}

// One member row read on objects of two classes, whose member lies at
// different places: each object is read at its own class's place, however
// often the row ran before.
TEST_F(ObjetTest, OneMemberRowReadsEachClassAtItsOwnPlace) {
  // AX lies at 2 in an A and at 4 in a B. The program uses the same AX row on OA, then OB, then
  // OA, then OB again, so a place remembered from the previous object would be wrong at each
  // change of class.
  Components();
  Load(R"(
module TWO
var A class flags=ext
var B class flags=ext
var OA obj stock=0xFFFF len=0
var OB obj stock=0xFFFF len=1
var G int flags=pub
var AX int
code
  CTOR OA A
  CTOR OB B
  PUSHVAL OA
  MEMBER AX 1
  PUSHI16 1
  ADDTO
  PUSHVAL OB
  MEMBER AX 0
  PUSHVAL OA
  MEMBER AX 0
  PUSHI16 10
  MUL
  ADD
  PUSHVAL OB
  MEMBER AX 0
  PUSHI16 100
  MUL
  ADD
  SETRES
  DTOR OB
  DTOR OA
  RET
end
)");
  ASSERT_EQ(Call("TWO").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  // OB.AX is 7, OA.AX is 8 after the addition and counts ten times, and the second reading of
  // OB.AX counts a hundred times: 787. Each reading has its own digit, so a wrong one shows which
  // it was.
  EXPECT_EQ(Int(), 7 + 80 + 700);
}

TEST_F(ObjetTest, PrivateMembersAreForTheClassItsOwnMethods) {
  Components();
  Load("module OUT\nvar B class flags=ext\nvar OB obj stock=0xFFFF len=0\nvar AS dyn\nvar PEEK none\ncode\n"
       " CTOR OB B\n PUSHVAL OB\n MEMBER AS 0\n SETRES\n RET\nend\n");
  // The module is no method of the class, so the run stops at MEMBER AS with an error, although
  // the object was constructed normally.
  Issue r = Call("OUT");
  EXPECT_EQ(r.err, 4210);
  ASSERT_FALSE(Boxes().empty());
  // The message is in a single-byte character set, where E9 is the accented e.
  EXPECT_NE(Boxes()[0].find("Membre priv\xE9 (AS)"), std::string::npos);
}

// An object variable pushed by value: its address, typed with its class.
TEST_F(ObjetTest, AnObjectPushedByValueCarriesItsClass) {
  Components();
  Load("module PV\nvar A class flags=ext\nvar G int flags=pub\nvar O obj stock=0xFFFF len=0\ncode\n CTOR O A\n PUSHVAL O\n SETRES\n"
       " DTOR O\n RET\nend\n");
  ASSERT_EQ(Call("PV").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  // O has already been destroyed when the result is looked at, so only its type and address are
  // checked, not what lies there.
  WR_EntreePile r = Result();
  EXPECT_EQ(MotType(r.t), TYP_OBJET);
  // For an object the length word of the type holds the class handle.
  EXPECT_EQ(r.t.wLng, hWrClasseParNom("A"));
  EXPECT_NE(r.v.dw, 0u);
}

TEST_F(ObjetTest, DynamicObjectsAndTheirRelease) {
  Components();
  // AX is read before the FREE and its 7 waits on the stack. The program then sets P to 0 and
  // frees it again, which passes without error: releasing a null pointer is allowed. The POP drops
  // the old value of P, so that SETRES finds the 7.
  Load("module DYNO\nvar A class flags=ext\nvar G int flags=pub\nvar P obj ptr\nvar AX int\ncode\n"
       " PUSHREF P\n NEW A 0\n ASSIGN\n PUSHVAL P\n MEMBER AX 0\n PUSHVAL P\n FREE\n"
       " PUSHVAL P\n PUSHREF P\n PUSHI32 0\n ASSIGN\n PUSHVAL P\n FREE\n POP\n SETRES\n RET\nend\n");
  std::uint16_t a = 0;
  ASSERT_EQ(Call("DYNO").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(Int(), 7);
  a = hWrClasseParNom("A");
  EXPECT_EQ(lWrObjetsVivants(a), 0u);
  // O is a declared object and not one made by NEW, so FREE refuses it with 4226, the same error
  // as for an object freed twice.
  Load("module DECL\nvar A class flags=ext\nvar O obj stock=0xFFFF len=0\ncode\n CTOR O A\n PUSHVAL O\n FREE\n"
       " PUSHI16 0\n SETRES\n RET\nend\n");
  vWrLibereContexte();
  pstWrCreeContexte(nullptr, false);
  EXPECT_EQ(Call("DECL").err, 4226);
}

TEST_F(ObjetTest, ArraysOfObjectsAreConstructedOneClassSizeApart) {
  Components();
  // Subtracting the addresses of elements 2 and 1 gives the distance between neighbours. Indexes
  // start at 1, so element 10 is the last one, and reading its AX shows that CTORARR went through
  // to the end.
  Load("module ARR\nvar A class flags=ext\nvar G int flags=pub\nvar T obj dims=10 len=0 stock=0xFFFF\nvar AX int\ncode\n"
       " CTORARR T A 10\n PUSHREF T\n PUSHI16 2\n IDXREF\n ADDR2INT\n PUSHREF T\n PUSHI16 1\n IDXREF\n ADDR2INT\n SUB\n"
       " PUSHREF T\n PUSHI16 10\n IDXVAL\n MEMBER AX 0\n PUSHI16 1000\n MUL\n ADD\n DTORARR T 10\n SETRES\n RET\nend\n");
  ASSERT_EQ(Call("ARR").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(Long(), 6 + 7000);  // elements 6 bytes apart, the tenth constructed
  // DTORARR has to reach all ten elements for the count of strings to come back to zero.
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ObjetTest, ClassesNamingEachOtherAsAncestorsAreACycle) {
  Load("module X.OUV\nclass X\n ancestor Y\nendclass\ncode\n RET\nend\n"
       "module Y.OUV\nclass Y\n ancestor X\nendclass\ncode\n RET\nend\n");
  // Both declarations succeed, since the ancestors are not followed yet; the cycle comes out as
  // error 4231 when the first run lays the classes out.
  ASSERT_TRUE(bWrDeclareComposant(InBlock("X.OUV"), nullptr, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(bWrDeclareComposant(InBlock("Y.OUV"), nullptr, nullptr, 0, nullptr, 0));
  Load("module M2\ncode\n RET\nend\n");
  EXPECT_EQ(Call("M2").err, 4231);
}

TEST_F(ObjetTest, LeftInstancesAreReportedInDebugMode) {
  Components();
  // POP drops the only pointer to the new object, so nothing can free it before the interpreter
  // stops.
  Load("module LEAK\nvar A class flags=ext\ncode\n NEW A 0\n POP\n RET\nend\n");
  ASSERT_EQ(Call("LEAK").err, 0);
  // Debug mode has to be on while the interpreter stops, as the report is made then. It is
  // switched off straight after, so that it does not reach into other tests.
  bWrFixeModeDebug(true);
  vWrLibereContexte();
  nWrArrete();
  bWrFixeModeDebug(false);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "Classe A: 1 objet(s) non lib\xE9r\xE9(s)");
  // Started again so that the teardown finds an interpreter with a context, as it does after the
  // other tests.
  bWrDemarre();
  pstWrCreeContexte(nullptr, false);
}

// Little-endian fields of a record read as the bytes they are.
std::uint16_t W(const void* p, std::size_t off) {
  // Copied byte by byte, because fields of a record can lie at odd offsets such as 25 or 39, where
  // a direct 16-bit read would not be aligned.
  std::uint16_t w;
  std::memcpy(&w, static_cast<const std::uint8_t*>(p) + off, 2);
  return w;
}
std::uint32_t D(const void* p, std::size_t off) {
  std::uint32_t d;
  std::memcpy(&d, static_cast<const std::uint8_t*>(p) + off, 4);
  return d;
}
const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
// Elements of a collection field of a record, given its offset.
const std::uint8_t* Items(const void* rec, std::size_t off) {
  // The far pointer to the elements stands 8 bytes into a collection, after the words for growth,
  // element size, capacity and count.
  return Bytes(win::PtrFromFar(D(rec, off + 8)));
}

// Pins the binary layout: a changed field width or order in the records breaks this test even
// where the lookups still work. The record of B is used for most checks because it has an
// ancestor, members, a method, a space and a root.
TEST_F(ObjetTest, ClassRecordsTheirListsAndTheTableAreLaidOutByteForByte) {
  DYN_Espace* space = pstDynCreeEspace(100);
  ASSERT_NE(space, nullptr);
  Components(space, 7);
  LoadClasses();
  std::uint16_t a = hWrClasseParNom("A"), b = hWrClasseParNom("B");
  const WR_Collection* table = pstWrTableClasses();
  EXPECT_EQ(W(table, 0), 50);  // growth
  EXPECT_EQ(W(table, 2), 4);   // element size
  EXPECT_EQ(W(table, 4), 50);  // capacity
  EXPECT_EQ(W(table, 6), 2);   // count
  EXPECT_EQ(W(table, 12), 2);  // cursor
  const void* ra = pstWrClasse(a);
  const void* rb = pstWrClasse(b);
  // The table holds 4-byte far pointers and handles start at 1, so handle 2 is found at byte 4.
  EXPECT_EQ(D(win::PtrFromFar(table->lpElements), 4 * (b - 1)), win::FarFromPtr(rb));
  // Each record is a cell of 87 bytes between the cell marks.
  for (const void* r : {ra, rb}) {
    // One mark on each side makes the cell 89 bytes long, the figure on which the block capacities
    // of the cell test rest.
    EXPECT_EQ(Bytes(r)[-1], 0x55);
    EXPECT_EQ(Bytes(r)[87], 0x66);
  }
  EXPECT_EQ(W(rb, 0), b);
  EXPECT_EQ(W(rb, 2), 0);  // A was complete when B was read: never pending
  // The name field runs from 4 up to the first list at 25, which leaves 21 bytes: 20 characters
  // and the closing zero.
  EXPECT_STREQ(reinterpret_cast<const char*>(Bytes(rb) + 4), "B");
  struct List {
    std::size_t off;
    std::uint16_t growth, size, capacity, count;
  };
  // Ancestors, members and methods, in this order. Each list header takes 14 bytes, so they start
  // at 25, 39 and 53, and the instance size follows at 67. The element sizes are 7, 38 and 26
  // bytes.
  for (const List& l : {List{25, 2, 7, 2, 1}, List{39, 5, 38, 5, 2}, List{53, 5, 26, 5, 1}}) {
    EXPECT_EQ(W(rb, l.off), l.growth) << l.off;
    EXPECT_EQ(W(rb, l.off + 2), l.size) << l.off;
    EXPECT_EQ(W(rb, l.off + 4), l.capacity) << l.off;
    EXPECT_EQ(W(rb, l.off + 6), l.count) << l.off;
    EXPECT_EQ(W(rb, l.off + 12), l.count) << l.off;
  }
  EXPECT_EQ(W(rb, 67), 22);  // instance size
  EXPECT_EQ(D(rb, 69), win::FarFromPtr(b_));
  EXPECT_EQ(D(rb, 73), 0u);  // no closing code
  EXPECT_EQ(D(rb, 77), win::FarFromPtr(space));
  EXPECT_EQ(W(rb, 81), 7);
  EXPECT_EQ(D(rb, 83), 0u);  // no instance yet

  const std::uint8_t* anc = Items(rb, 25);
  EXPECT_EQ(D(anc, 0), win::FarFromPtr(ra));
  EXPECT_EQ(anc[4], 1);  // public
  // Place of the A part within B, right after B's handle.
  EXPECT_EQ(W(anc, 5), 2);
  const std::uint8_t* mem = Items(rb, 39);
  EXPECT_STREQ(reinterpret_cast<const char*>(mem), "BR");
  EXPECT_EQ(mem[21], TYP_REEL8);
  EXPECT_EQ(D(mem, 31), 0u);  // no class
  EXPECT_EQ(W(mem, 36), 8);
  // The second member starts one element size, 38 bytes, after the first.
  const std::uint8_t* ba = mem + 38;
  EXPECT_STREQ(reinterpret_cast<const char*>(ba), "BA");
  EXPECT_EQ(ba[21], TYP_OBJET);
  EXPECT_EQ(W(ba, 23), a);  // the member's class in the type's length word
  EXPECT_EQ(D(ba, 31), win::FarFromPtr(ra));
  EXPECT_EQ(ba[35], 1);
  EXPECT_EQ(W(ba, 36), 16);
  const std::uint8_t* met = Items(rb, 53);
  EXPECT_STREQ(reinterpret_cast<const char*>(met), "PEEK");
  // PEEK was loaded with flags=1, which makes it public.
  EXPECT_EQ(met[21], 1);
  EXPECT_EQ(D(met, 22), win::FarFromPtr(peek_));

  DYN_Espace* got = nullptr;
  EXPECT_EQ(nWrComposantClasse(b, &got), 7);
  EXPECT_EQ(got, space);
  // got still holds B's space here, so the null found afterwards shows that the call writes it
  // even for a component without a space.
  EXPECT_EQ(nWrComposantClasse(a, &got), 0);
  EXPECT_EQ(got, nullptr);
  vDynLibereEspace(space);
}

// The image of a class without ancestors or members.
std::vector<std::uint8_t> BareImage(const std::string& name) {
  // Four bytes surround the name: a size word, the name's length and the end byte 0x04. For "C1"
  // the image is 06 00 02 43 31 04. Only the low byte of the size word is filled in, so the whole
  // image must stay below 256 bytes.
  std::vector<std::uint8_t> b(name.size() + 4);
  b[0] = static_cast<std::uint8_t>(b.size());
  b[2] = static_cast<std::uint8_t>(name.size());
  std::memcpy(b.data() + 3, name.data(), name.size());
  b.back() = 0x04;
  return b;
}

TEST_F(ObjetTest, ClassCellsComeNineToTheFirstBlockThenFortyEightAndTheTableGrowsByFifty) {
  std::vector<win::SEL> sel;
  for (int i = 1; i <= 60; ++i) {
    auto img = BareImage("C" + std::to_string(i));
    std::uint16_t h = hWrChargeImageClasse(img.data(), static_cast<std::uint32_t>(img.size()));
    // Handles are given out in reading order, starting at 1.
    ASSERT_EQ(h, i);
    EXPECT_EQ(wWrTailleClasse(h), 2);
    sel.push_back(win::SelectorOf(pstWrClasse(h)));
    // The 51st class no longer fits in the first 50 places, and the table grows by 50 more. The
    // unary plus makes a plain value of the field, so the macro takes no reference into the
    // record.
    EXPECT_EQ(+pstWrTableClasses()->wCapacite, i <= 50 ? 50 : 100) << i;
  }
  // 870 bytes hold 9 cells of 89 bytes; later blocks hold 4,350 bytes.
  for (int i = 1; i < 60; ++i) EXPECT_EQ(sel[i] == sel[i - 1], i != 9 && i != 57) << i;
  EXPECT_EQ(hWrClasseParNom("C57"), 57);
  EXPECT_EQ(hWrClasseParNom("C5"), 5);
  EXPECT_EQ(hWrClasseParNom("c5"), 0);  // names compare byte for byte
}

TEST_F(ObjetTest, AnAncestorReadAfterItsHeirIsLaidOutFirst) {
  // Q is read first and names P, unknown then; P's part is 10 bytes.
  Load("module Q.OUV\nclass Q\n ancestor P public\n member QR real8 public\nendclass\ncode\n RET\nend\n"
       "module P.OUV\nclass P\n member PL long public\n member PM long\nendclass\ncode\n RET\nend\n");
  // The order of these two declarations matters: with P first, Q would find its ancestor known and
  // would not be marked.
  ASSERT_TRUE(bWrDeclareComposant(InBlock("Q.OUV"), nullptr, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(bWrDeclareComposant(InBlock("P.OUV"), nullptr, nullptr, 0, nullptr, 0));
  LoadClasses();
  std::uint16_t p = hWrClasseParNom("P"), q = hWrClasseParNom("Q");
  EXPECT_EQ(q, 1);
  EXPECT_EQ(p, 2);  // made when Q named it
  EXPECT_EQ(+pstWrClasse(p)->wFlag, 0);  // never pending
  // The mark stays on Q after the layout is done, as the size of 20 below shows, so it does not
  // mean that the class is unusable.
  EXPECT_EQ(+pstWrClasse(q)->wFlag, CLF_DRAFT);
  EXPECT_EQ(wWrTailleClasse(p), 10);
  std::uint16_t anc = 0;
  EXPECT_EQ(nWrAncetreClasse(q, "P", false, &anc), 2);
  EXPECT_EQ(anc, p);
  // A class counts as its own ancestor, at place 0.
  EXPECT_EQ(nWrAncetreClasse(q, "Q", false, &anc), 0);
  EXPECT_EQ(anc, q);
  const WR_Type* t;
  std::int16_t why;
  // Q's handle takes 2 bytes and P's part 10, which puts QR at 12 and the end at 20. PL is 2 bytes
  // into P's part, hence 4.
  EXPECT_EQ(nWrMembreClasse(q, "QR", false, &t, &why), 12);
  EXPECT_EQ(nWrMembreClasse(q, "PL", false, &t, &why), 4);
  EXPECT_EQ(wWrTailleClasse(q), 20);
}

TEST_F(ObjetTest, ProcedureSetsBecomeMethodsByTheirNames) {
  Load("module K.OUV\nclass K\nendclass\ncode\n RET\nend\n"
       "module constructor.pro flags=1\ncode\n RET\nend\n"
       "module Destructor.PRO flags=1\ncode\n RET\nend\n"
       "module GetAx.PRO flags=1\ncode\n RET\nend\n"
       "module CONSTRUCTORS.PRO flags=1\ncode\n RET\nend\n"
       "module HIDDEN.PRO\ncode\n RET\nend\n");
  // The method name is the module name in upper case without its extension. CONSTRUCTOR and
  // DESTRUCTOR become the French names, but only as whole names: CONSTRUCTORS stays as it is.
  // HIDDEN lacks flags=1 and is therefore private.
  const char* sets[] = {"constructor.pro", "Destructor.PRO", "GetAx.PRO", "CONSTRUCTORS.PRO", "HIDDEN.PRO"};
  const char* names[] = {"CONSTRUCTEUR", "DESTRUCTEUR", "GETAX", "CONSTRUCTORS", "HIDDEN"};
  void* code[5];
  for (int i = 0; i < 5; ++i) code[i] = InBlock(sets[i]);
  ASSERT_TRUE(bWrDeclareComposant(InBlock("K.OUV"), nullptr, nullptr, 0, code, 5));
  LoadClasses();
  std::uint16_t k = hWrClasseParNom("K");
  for (int i = 0; i < 5; ++i) {
    void* found = nullptr;
    std::int16_t why;
    bool pub = i < 4;
    // A method of the class itself is found at place 0, the start of the object.
    EXPECT_EQ(nWrMethodeClasse(k, names[i], false, &found, &why), pub ? 0 : -1) << names[i];
    EXPECT_EQ(why, pub ? 0 : 1) << names[i];
    EXPECT_EQ(nWrMethodeClasse(k, names[i], true, &found, &why), 0) << names[i];
    EXPECT_EQ(found, code[i]) << names[i];
    // The kind, 2 for a method, is reported for the private HIDDEN too.
    EXPECT_EQ(nWrGenreNomClasse(k, names[i]), 2) << names[i];
  }
  void* found;
  std::int16_t why;
  EXPECT_EQ(nWrMethodeClasse(k, "GetAx", true, &found, &why), -1);  // stored upper case
}

TEST_F(ObjetTest, APrivateAncestorHidesItsMembersFromOutside) {
  Components();
  Load("module H.OUV\nclass H\n ancestor A\n member HX int public\nendclass\ncode\n RET\nend\n");
  ASSERT_TRUE(bWrDeclareComposant(InBlock("H.OUV"), nullptr, nullptr, 0, nullptr, 0));
  LoadClasses();
  std::uint16_t h = hWrClasseParNom("H"), a = hWrClasseParNom("A");
  const WR_Type* t;
  std::int16_t why;
  void* code;
  std::uint16_t anc;
  struct Case {
    bool inside;
    std::int32_t ax, as, getax, ancestor;
  };
  // AS is private in A: even inside H only A's public entries qualify.
  for (const Case& c : {Case{false, -1, -1, -1, -1}, Case{true, 4, -1, 2, 2}}) {
    EXPECT_EQ(nWrMembreClasse(h, "AX", c.inside, &t, &why), c.ax) << c.inside;
    EXPECT_EQ(nWrMembreClasse(h, "AS", c.inside, &t, &why), c.as) << c.inside;
    EXPECT_EQ(nWrMethodeClasse(h, "GETAX", c.inside, &code, &why), c.getax) << c.inside;
    EXPECT_EQ(nWrAncetreClasse(h, "A", c.inside, &anc), c.ancestor) << c.inside;
  }
  EXPECT_EQ(nWrMembreClasse(h, "HX", false, &t, &why), 8);
  // anc comes from the last turn of the loop, the one asked from inside, so the order of the two
  // cases matters.
  EXPECT_EQ(anc, a);
  // The kind of a name looks through every ancestor, public or not.
  EXPECT_EQ(nWrGenreNomClasse(h, "AS"), 1);
  // 1 stands for a member, 2 for a method and 0 for a name that the class does not know.
  EXPECT_EQ(nWrGenreNomClasse(h, "HX"), 1);
  EXPECT_EQ(nWrGenreNomClasse(h, "GETAX"), 2);
  EXPECT_EQ(nWrGenreNomClasse(h, "NONE"), 0);
}

TEST_F(ObjetTest, InstancesComeFromCellBlocksSizedByTheClass) {
  Components();
  Load("module S6.OUV\nclass S6\n member Z compose len=5998\nendclass\ncode\n RET\nend\n"
       "module S20.OUV\nclass S20\n member Z compose len=19998\nendclass\ncode\n RET\nend\n");
  ASSERT_TRUE(bWrDeclareComposant(InBlock("S6.OUV"), nullptr, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(bWrDeclareComposant(InBlock("S20.OUV"), nullptr, nullptr, 0, nullptr, 0));
  LoadClasses();
  struct Case {
    const char* cls;
    std::uint16_t cell, capacity, growth;
  };
  // A cell is the instance plus 2 bytes: 6 + 2 for A, 5,998 + 2 + 2 for S6. 625 cells of 8 bytes
  // make 5,000 bytes; an instance larger than that gets a first block of a single cell. For S20
  // the growth is 65,535 instead of 30,000.
  for (const Case& c : {Case{"A", 8, 625, 30000}, Case{"S6", 6002, 1, 30000}, Case{"S20", 20002, 1, 65535}}) {
    std::uint16_t h = hWrClasseParNom(c.cls);
    win::FARPTR p = pWrAlloueObjet(h);
    ASSERT_NE(p, 0u) << c.cls;
    auto* blk = static_cast<const CEL_Bloc*>(win::PtrFromFar(pstWrClasse(h)->lpInstances, sizeof(CEL_Bloc)));
    ASSERT_NE(blk, nullptr) << c.cls;
    EXPECT_EQ(+blk->wCellSize, c.cell) << c.cls;
    EXPECT_EQ(+blk->wCapacite, c.capacity) << c.cls;
    EXPECT_EQ(+blk->wCroissance, c.growth) << c.cls;
    EXPECT_EQ(lWrObjetsVivants(h), 1u) << c.cls;
    EXPECT_TRUE(bWrLibereObjet(h, p)) << c.cls;
  }
  // A cell given back comes out again zero-filled.
  std::uint16_t a = hWrClasseParNom("A"), b = hWrClasseParNom("B");
  win::FARPTR p = pWrAlloueObjet(a);
  // Fills the whole instance, handle included, so that any byte not cleared on reuse would show.
  std::memset(win::PtrFromFar(p, 6), 0xEE, 6);
  ASSERT_TRUE(bWrLibereObjet(a, p));
  win::FARPTR q = pWrAlloueObjet(a);
  EXPECT_EQ(q, p);
  const std::uint8_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(win::PtrFromFar(q, 6), zeros, 6), 0);
  // What is no live instance of the class is refused.
  win::FARPTR other = pWrAlloueObjet(b);
  EXPECT_FALSE(bWrObjetVivant(b, q));
  // An address inside a live cell is not enough; it has to be the start of the instance.
  EXPECT_FALSE(bWrObjetVivant(a, q + 2));
  EXPECT_FALSE(bWrObjetVivant(0, q));
  EXPECT_FALSE(bWrObjetVivant(999, q));
  EXPECT_FALSE(bWrLibereObjet(a, other));
  EXPECT_TRUE(bWrLibereObjet(a, q));
  EXPECT_FALSE(bWrLibereObjet(a, q));  // already given back
  EXPECT_TRUE(bWrLibereObjet(b, other));
  EXPECT_EQ(lWrObjetsVivants(a), 0u);
  EXPECT_TRUE(Boxes().empty());  // no assertion box on the way
}

TEST_F(ObjetTest, ADynamicObjectFreedTwiceIsRefused) {
  Components();
  Load("module TWICE\nvar A class flags=ext\nvar G int flags=pub\nvar P obj ptr\ncode\n"
       " PUSHREF P\n NEW A 0\n ASSIGN\n PUSHVAL P\n FREE\n PUSHVAL P\n FREE\n RET\nend\n");
  EXPECT_EQ(Call("TWICE").err, 4226);
  EXPECT_EQ(lWrObjetsVivants(hWrClasseParNom("A")), 0u);
}

TEST_F(ObjetTest, MissingClassesAndOpeningCodesAreUndefinedClasses) {
  Load("module U.OUV\nclass U\n member UZ obj class=Z public\nendclass\ncode\n RET\nend\n"
       "module V.OUV\nclass V\n ancestor W\nendclass\ncode\n RET\nend\n");
  struct Case {
    const char* opening;
    const char* detail;
  };
  for (const Case& c : {Case{"U.OUV", "(Z)"}, Case{"V.OUV", "(W)"}, Case{nullptr, ""}}) {
    // Classes are read on the first run of an interpreter, so each case needs a fresh one; it also
    // drops the component of the case before.
    Restart();
    // A component without opening code is accepted here and fails only at the run.
    ASSERT_TRUE(bWrDeclareComposant(c.opening ? InBlock(c.opening) : nullptr, nullptr, nullptr, 0, nullptr, 0));
    Load("module RUN\ncode\n RET\nend\n");
    EXPECT_EQ(Call("RUN").err, 4207) << (c.opening ? c.opening : "none");
    ASSERT_FALSE(Boxes().empty());
    // The literal is split because the f of the next letters is a hexadecimal digit and would be
    // read as part of the escape.
    EXPECT_NE(Boxes()[0].find("Classe non d\xE9" "finie"), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(c.detail), std::string::npos) << Boxes()[0];
  }
}

// Modules are passed here where the loader left them, once as a method and once as the opening
// code. Either is enough to refuse the component, and nothing of it is kept: the run then finds no
// class at all.
TEST_F(ObjetTest, ComponentModulesOutsideMemoryBlocksAreRefused) {
  Load(kA);
  void* ma[] = {Module("GETAX.PRO")};
  EXPECT_FALSE(bWrDeclareComposant(InBlock("A.OUV"), nullptr, nullptr, 0, ma, 1));
  EXPECT_FALSE(bWrDeclareComposant(Module("A.OUV"), nullptr, nullptr, 0, nullptr, 0));
  LoadClasses();
  EXPECT_EQ(wWrNbClasses(), 0);
}

TEST_F(ObjetTest, AnImageThatDoesNotMatchItsSizeWordIsAnInternalError) {
  auto shortWord = BareImage("S");
  shortWord[0] = static_cast<std::uint8_t>(shortWord.size() - 1);  // the end byte lies outside
  auto longWord = BareImage("L");
  longWord.push_back(0);
  longWord[0] = static_cast<std::uint8_t>(longWord.size());  // a byte left after the end
  // The size word is right here; the name is one character longer than the 20 that fit in the
  // record.
  auto longName = BareImage(std::string(21, 'N'));
  for (const auto* img : {&shortWord, &longWord, &longName}) {
    win::MsgBoxClearJournal();
    // Called directly and not through a program, so the error reaches the test as an exception,
    // with the box shown before it.
    EXPECT_THROW(hWrChargeImageClasse(img->data(), static_cast<std::uint32_t>(img->size())), WR_Trap);
    EXPECT_FALSE(Boxes().empty());
  }
  auto good = BareImage("G");
  std::uint16_t h = hWrChargeImageClasse(good.data(), static_cast<std::uint32_t>(good.size()));
  // Images refused before do not stop a sound one from loading, and the new class is the last in
  // the table.
  EXPECT_EQ(h, wWrNbClasses());
  EXPECT_STREQ(pszWrNomClasse(h), "G");
}

// Global because the walks take plain function pointers, with no argument through which a test
// could pass its list. Each walk needs it cleared first.
std::vector<std::pair<win::FARPTR, std::uint16_t>> gVisits;
void VisitBuild(win::FARPTR adr, std::uint16_t cls) { gVisits.push_back({adr, cls}); }
// The way out passes no class, so 0 is recorded in its place.
void VisitTear(win::FARPTR adr) { gVisits.push_back({adr, 0}); }

TEST_F(ObjetTest, WalksVisitAncestorPartsAndEachElementOfClassMembers) {
  Components();
  Load("module W.OUV\nclass W\n ancestor A public\n member WA obj class=A dims=3 public\n"
       " member WP obj class=A ptr public\n member WN int public\nendclass\ncode\n RET\nend\n");
  ASSERT_TRUE(bWrDeclareComposant(InBlock("W.OUV"), nullptr, nullptr, 0, nullptr, 0));
  LoadClasses();
  std::uint16_t w = hWrClasseParNom("W"), a = hWrClasseParNom("A");
  // Handle, A part, three elements of 6 bytes, a 4-byte far pointer and an int: 32 bytes.
  EXPECT_EQ(wWrTailleClasse(w), 2 + 6 + 3 * 6 + 4 + 2);
  win::FARPTR p = pWrAlloueObjet(w);
  ASSERT_NE(p, 0u);
  gVisits.clear();
  wWrParcoursConstruction(p, w, VisitBuild);
  EXPECT_EQ(W(win::PtrFromFar(p, 2), 0), w);  // the class handle opens the instance
  using V = std::vector<std::pair<win::FARPTR, std::uint16_t>>;
  // The pointer member is visited on the way in, not on the way out.
  EXPECT_EQ(gVisits, (V{{p + 2, a}, {p + 8, a}, {p + 14, a}, {p + 20, a}, {p + 26, a}}));
  gVisits.clear();
  // No class is passed here: the handle written by the construction walk opens the instance, so
  // that walk has to come first.
  wWrParcoursDestruction(p, VisitTear);
  EXPECT_EQ(gVisits, (V{{p + 2, 0}, {p + 8, 0}, {p + 14, 0}, {p + 20, 0}}));
  EXPECT_TRUE(bWrLibereObjet(w, p));
}

TEST_F(ObjetTest, LeftInstancesAreNotReportedOutsideDebugMode) {
  Components();
  Load("module LEAK\nvar A class flags=ext\ncode\n NEW A 0\n POP\n RET\nend\n");
  ASSERT_EQ(Call("LEAK").err, 0);
  EXPECT_EQ(lWrObjetsVivants(hWrClasseParNom("A")), 1u);
  // Cleared so that only boxes shown while stopping can fail the check.
  win::MsgBoxClearJournal();
  vWrLibereContexte();
  nWrArrete();
  EXPECT_TRUE(Boxes().empty());
  bWrDemarre();
  pstWrCreeContexte(nullptr, false);
}

TEST_F(ObjetTest, AClassThatHoldsItselfIsACycleWhilePointersToClassesAreNot) {
  Load("module SA.OUV\nclass SA\n ancestor SA public\nendclass\ncode\n RET\nend\n"
       "module SM.OUV\nclass SM\n member ME obj class=SM public\nendclass\ncode\n RET\nend\n"
       "module SN.OUV\nclass SN\n member NI int public\n member ME obj class=SN dims=2\nendclass\n"
       "code\n RET\nend\n"
       "module SP.OUV\nclass SP\n member NEXT obj class=SP ptr public\n member V int public\nendclass\n"
       "code\n RET\nend\n"
       "module PX.OUV\nclass PX\n member TOY obj class=PY ptr public\nendclass\ncode\n RET\nend\n"
       "module PY.OUV\nclass PY\n member TOX obj class=PX ptr public\n member V int\nendclass\ncode\n RET\nend\n");
  struct Case {
    std::vector<const char*> openings;
    std::uint16_t err;
    const char* cls;     // a class laid out when no error
    std::uint16_t size;  // its size
  };
  // Holding itself as ancestor, as member or as array element would make a class endlessly large,
  // hence 4231. A pointer takes 4 bytes whatever it points to, so SP can be laid out, and so can
  // PX and PY, which point to each other.
  const Case cases[] = {
      {{"SA.OUV"}, 4231, nullptr, 0},
      {{"SM.OUV"}, 4231, nullptr, 0},
      {{"SN.OUV"}, 4231, nullptr, 0},
      {{"SP.OUV"}, 0, "SP", 2 + 4 + 2},
      {{"PX.OUV", "PY.OUV"}, 0, "PY", 2 + 4 + 2},
  };
  for (const Case& c : cases) {
    Restart();
    for (const char* o : c.openings) ASSERT_TRUE(bWrDeclareComposant(InBlock(o), nullptr, nullptr, 0, nullptr, 0));
    Load("module RUN\ncode\n RET\nend\n");
    EXPECT_EQ(Call("RUN").err, c.err) << c.openings[0];
    if (c.err) continue;
    std::uint16_t h = hWrClasseParNom(c.cls);
    EXPECT_EQ(wWrTailleClasse(h), c.size) << c.cls;
    const WR_Type* t;
    std::int16_t why;
    // Asked as from inside, because V is private in PY. Handle and pointer come before it: 2 + 4.
    EXPECT_EQ(nWrMembreClasse(h, "V", true, &t, &why), 6) << c.cls;
  }
}

// An image with one public ancestor.
std::vector<std::uint8_t> HeirImage(const std::string& name, const std::string& ancestor) {
  std::vector<std::uint8_t> b = BareImage(name);
  // The end byte is taken off, the ancestor entry is added as 0x03, length and name, and the end
  // byte is put back. The size has to be set again last: "LK" with ancestor "A" grows from 6 to 9
  // bytes.
  b.pop_back();
  b.push_back(0x03);
  b.push_back(static_cast<std::uint8_t>(ancestor.size()));
  b.insert(b.end(), ancestor.begin(), ancestor.end());
  b.push_back(0x04);
  b[0] = static_cast<std::uint8_t>(b.size());
  return b;
}

TEST_F(ObjetTest, AClassImageReadOnceCodeRunsIsLaidOutAtOnce) {
  Components();
  LoadClasses();
  auto known = HeirImage("LK", "A");
  std::uint16_t h = hWrChargeImageClasse(known.data(), static_cast<std::uint32_t>(known.size()));
  // The size is known without another run: the handle and A's part, 2 + 6.
  EXPECT_EQ(wWrTailleClasse(h), 8);
  std::uint16_t anc;
  EXPECT_EQ(nWrAncetreClasse(h, "A", false, &anc), 2);
  // Its ancestor is unknown and no component will define it any more.
  auto unknown = HeirImage("LU", "ZZ");
  win::MsgBoxClearJournal();
  // Unlike an ancestor that is missing while components are still being read, this one is an error
  // at once, raised as an exception because no program is running.
  EXPECT_THROW(hWrChargeImageClasse(unknown.data(), static_cast<std::uint32_t>(unknown.size())), WR_Trap);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes()[0].find("(ZZ)"), std::string::npos) << Boxes()[0];
}

}  // namespace
