// Objects and classes: images, layouts, members, methods, construction and
// destruction with ancestors and class-typed members, dynamic objects.
#include <cstring>

#include "core/mem.h"
#include "sb/classes.h"
#include "sb/module.h"
#include "sb/etat.h"
#include "sbtest.h"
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

class ObjetTest : public SbTest {
 protected:
  void TearDown() override {
    SbTest::TearDown();
    for (void* b : blocks_) bMEM_Libere(b);
  }
  // A copy of a loaded module in a memory block, declared: the class layer
  // keeps far pointers to the modules of components, which the loader
  // keeps in object spaces.
  void* InBlock(const std::string& name) {
    void* m = Module(name);
    for (auto& k : mods_)
      if (k.image.data() == m) {
        void* b = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(k.image.size()));
        std::memcpy(b, m, k.image.size());
        blocks_.push_back(b);
        EXPECT_TRUE(bWrDeclareModule(b, static_cast<std::uint32_t>(k.image.size())));
        return b;
      }
    ADD_FAILURE() << name;
    return nullptr;
  }
  void Components() {
    Load(kA);
    Load(kB);
    void* ma[] = {InBlock("CONSTRUCTOR.PRO"), getax_ = InBlock("GETAX.PRO"), InBlock("DESTRUCTOR.PRO")};
    void* mb[] = {InBlock("PEEK.PRO")};
    ASSERT_TRUE(bWrDeclareComposant(InBlock("A.OUV"), nullptr, nullptr, 0, ma, 3));
    ASSERT_TRUE(bWrDeclareComposant(InBlock("B.OUV"), nullptr, nullptr, 0, mb, 1));
  }
  std::vector<void*> blocks_;
  void* getax_ = nullptr;
};

TEST_F(ObjetTest, LayoutsFollowAncestorsThenMembers) {
  Components();
  Load("module M\ncode\n PUSHI16 0\n SETRES\n RET\nend\n");
  ASSERT_EQ(Call().err, 0);  // the first run loads the classes
  Int();
  std::uint16_t a = hWrClasseParNom("A"), b = hWrClasseParNom("B");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(wWrTailleClasse(a), 6);  // handle, AX, AS
  const WR_Type* t;
  std::int16_t why;
  EXPECT_EQ(nWrMembreClasse(b, "BR", false, &t, &why), 8);  // after the A part at 2
  EXPECT_EQ(nWrMembreClasse(b, "BA", false, &t, &why), 16);
  EXPECT_EQ(wWrTailleClasse(b), 22);
  EXPECT_EQ(nWrMembreClasse(b, "AX", false, &t, &why), 4);  // through the public ancestor
  EXPECT_EQ(nWrMembreClasse(a, "AS", false, &t, &why), -1);
  EXPECT_EQ(why, 1);
  EXPECT_EQ(nWrMembreClasse(a, "AS", true, &t, &why), 4);
  void* code;
  EXPECT_EQ(nWrMethodeClasse(b, "GETAX", false, &code, &why), 2);
  EXPECT_EQ(code, getax_);
  EXPECT_EQ(nWrMethodeClasse(a, "AX", false, &code, &why), -1);
  EXPECT_EQ(why, 2);
}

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
  EXPECT_EQ(wWrNbChaines(), 0);  // the members' strings were freed by the walk
}

TEST_F(ObjetTest, PrivateMembersAreForTheClassItsOwnMethods) {
  Components();
  Load("module OUT\nvar B class flags=ext\nvar OB obj stock=0xFFFF len=0\nvar AS dyn\nvar PEEK none\ncode\n"
       " CTOR OB B\n PUSHVAL OB\n MEMBER AS 0\n SETRES\n RET\nend\n");
  Issue r = Call("OUT");
  EXPECT_EQ(r.err, 4210);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes()[0].find("Membre priv\xE9 (AS)"), std::string::npos);
}

TEST_F(ObjetTest, DynamicObjectsAndTheirRelease) {
  Components();
  Load("module DYNO\nvar A class flags=ext\nvar G int flags=pub\nvar P obj ptr\nvar AX int\ncode\n"
       " PUSHREF P\n NEW A 0\n ASSIGN\n PUSHVAL P\n MEMBER AX 0\n PUSHVAL P\n FREE\n"
       " PUSHVAL P\n PUSHREF P\n PUSHI32 0\n ASSIGN\n PUSHVAL P\n FREE\n POP\n SETRES\n RET\nend\n");
  std::uint16_t a = 0;
  ASSERT_EQ(Call("DYNO").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(Int(), 7);
  a = hWrClasseParNom("A");
  EXPECT_EQ(lWrObjetsVivants(a), 0u);
  Load("module DECL\nvar A class flags=ext\nvar O obj stock=0xFFFF len=0\ncode\n CTOR O A\n PUSHVAL O\n FREE\n"
       " PUSHI16 0\n SETRES\n RET\nend\n");
  vWrLibereContexte();
  pstWrCreeContexte(nullptr, false);
  EXPECT_EQ(Call("DECL").err, 4226);
}

TEST_F(ObjetTest, ArraysOfObjectsAreConstructedOneClassSizeApart) {
  Components();
  Load("module ARR\nvar A class flags=ext\nvar G int flags=pub\nvar T obj dims=10 len=0 stock=0xFFFF\nvar AX int\ncode\n"
       " CTORARR T A 10\n PUSHREF T\n PUSHI16 2\n IDXREF\n ADDR2INT\n PUSHREF T\n PUSHI16 1\n IDXREF\n ADDR2INT\n SUB\n"
       " PUSHREF T\n PUSHI16 10\n IDXVAL\n MEMBER AX 0\n PUSHI16 1000\n MUL\n ADD\n DTORARR T 10\n SETRES\n RET\nend\n");
  ASSERT_EQ(Call("ARR").err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(Long(), 6 + 7000);  // elements 6 bytes apart, the tenth constructed
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ObjetTest, ClassesNamingEachOtherAsAncestorsAreACycle) {
  Load("module X.OUV\nclass X\n ancestor Y\nendclass\ncode\n RET\nend\n"
       "module Y.OUV\nclass Y\n ancestor X\nendclass\ncode\n RET\nend\n");
  ASSERT_TRUE(bWrDeclareComposant(InBlock("X.OUV"), nullptr, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(bWrDeclareComposant(InBlock("Y.OUV"), nullptr, nullptr, 0, nullptr, 0));
  Load("module M2\ncode\n RET\nend\n");
  EXPECT_EQ(Call("M2").err, 4231);
}

TEST_F(ObjetTest, LeftInstancesAreReportedInDebugMode) {
  Components();
  Load("module LEAK\nvar A class flags=ext\ncode\n NEW A 0\n POP\n RET\nend\n");
  ASSERT_EQ(Call("LEAK").err, 0);
  bWrFixeModeDebug(true);
  vWrLibereContexte();
  nWrArrete();
  bWrFixeModeDebug(false);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "Classe A: 1 objet(s) non lib\xE9r\xE9(s)");
  bWrDemarre();
  pstWrCreeContexte(nullptr, false);
}

}  // namespace
