// Runs end to end: procedures, parameters, results, nesting limits, the
// stacks' bounds, suspension and resumption, exceptions, end blocks,
// run-time error reports, contexts.
#include <cstring>

#include "core/dyn.h"
#include "sb/etat.h"
#include "sbtest.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace {

using namespace kv;
using namespace sbtest;

using ExecTest = SbTest;

TEST_F(ExecTest, ASingleReturnFinishes) {
  Issue r = Run("module M\ncode\n RET\nend\n");
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.status, ST_FINI);
  EXPECT_EQ(wWrNbEntrees(), 0);
}

const char* kProcs = R"(
module MAIN
var X int
var SUM none flags=ext
var BUMP none flags=ext
code
  MARKNONE
  PUSHREF X
  CALL BUMP 1
  MARKNEW
  PUSHVAL X
  PUSHI16 10
  CALL SUM 2
  SETRES
  RET
end
module BUMP.PRO
var P int flags=param
code
  PUSHREF P
  PUSHI16 32
  ASSIGN
  RET
end
module SUM.PRO
var A int flags=param
var B int flags=param
code
  PUSHVAL A
  PUSHVAL B
  ADD
  SETRES
  RET
end
)";

TEST_F(ExecTest, ParametersByValueAndByAddressAndResults) {
  Issue r = Run(kProcs);
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(r.status, ST_FINI);
  EXPECT_EQ(Int(), 42);
  EXPECT_EQ(wWrNbEntrees(), 0);
}

TEST_F(ExecTest, ParameterCountErrorsNameTheModule) {
  Load(kProcs);
  Issue r = Call("SUM.PRO", {I16(1), I16(2), I16(3)});
  EXPECT_EQ(r.err, 2714);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Trop de param\xE8tres envoy\xE9s (SUM.PRO)"), std::string::npos) << Boxes()[0];
  vWrLibereContexte();
  pstWrCreeContexte(nullptr, false);
  r = Call("SUM.PRO", {I16(1)});
  EXPECT_EQ(r.err, 2715);
}

const char* kOption = R"(
module OPT.PRO version=1
var A int flags=param
var B int flags=opt
var S dyn flags=opt
code
  DEFAULT B b
  PUSHI16 100
  ENDDEFAULT
b:
  DEFAULT S s
  PUSHSTR "def"
  ENDDEFAULT
s:
  PUSHVAL S
  PUSHVAL A
  PUSHVAL B
  ADD
  ADD
  SETRES
  RET
end
)";

TEST_F(ExecTest, OptionalParametersTakeTheirDefaultsOnlyWhenMissing) {
  Load(kOption);
  ASSERT_EQ(Call("", {I16(1)}).err, 0);
  EXPECT_EQ(Text(), "def101");
  ASSERT_EQ(Call("", {I16(1), I16(5), Str("x")}).err, 0);
  EXPECT_EQ(Text(), "x6");
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ExecTest, OptionalParametersNeedAVersionedModule) {
  Load("module OLD.PRO version=0\nvar B int flags=opt\ncode\n RET\nend\n");
  EXPECT_EQ(Call().err, 2627);
}

const char* kFib = R"(
module FIB.PRO
var N int flags=param
var FIB none flags=ext
code
  PUSHVAL_I N
  PUSHI16 2
  LT_I
  JF rec
  PUSHVAL_I N
  SETRES
  RET
rec:
  MARKNEW
  PUSHVAL_I N
  PUSHI16 1
  SUB_I
  CALL FIB 1
  MARKNEW
  PUSHVAL_I N
  PUSHI16 2
  SUB_I
  CALL FIB 1
  ADD_I
  SETRES
  RET
end
)";

TEST_F(ExecTest, RecursionKeepsEachFramesBindings) {
  Load(kFib);
  ASSERT_EQ(Call("", {I16(15)}).err, 0);
  EXPECT_EQ(Int(), 610);
}

const char* kDepth = R"(
module DEEP.PRO
var N int flags=param
var DEEP none flags=ext
code
  PUSHVAL N
  JF done
  MARKNONE
  PUSHVAL N
  PUSHI16 1
  SUB
  CALL DEEP 1
done:
  PUSHI16 1
  SETRES
  RET
end
)";

TEST_F(ExecTest, TheFiftiethNestedCallIsRefused) {
  Load(kDepth);
  ASSERT_EQ(Call("", {I16(49)}).err, 0);  // the run and 49 nested calls
  EXPECT_EQ(Int(), 1);
  vWrLibereContexte();
  pstWrCreeContexte(nullptr, false);
  EXPECT_EQ(Call("", {I16(50)}).err, 2596);
}

TEST_F(ExecTest, TheValueStackStopsAtItsGuard) {
  WR_Valeur v{};
  WR_Type t{TYP_ENTIER, 0, 0, {}};
  for (int i = 0; i < 321; ++i) vWrEmpile(&v, &t);  // the 321st overwrites the guard
  EXPECT_THROW(vWrEmpile(&v, &t), WR_Trap);
  EXPECT_EQ(wWrDerniereErreur(), 2703);
  WR_Valeur* pv;
  WR_Type* pt;
  for (int i = 0; i < 321; ++i) vWrDepile(&pv, &pt);
  EXPECT_THROW(vWrDepile(&pv, &pt), WR_Trap);
  EXPECT_EQ(wWrDerniereErreur(), 2705);
}

// What the loop keeps to itself while it runs (instruction pointer, stack
// top) is where errors and the general handlers read it: an overflow
// raised by a push the loop expands names the push's line and leaves the
// stack as full as it got.
TEST_F(ExecTest, AnOverflowInsideALoopNamesItsLine) {
  Issue r = Run("module OVER\ncode\n.line 3\n PUSHI16 0\n POP\nloop:\n.line 7\n PUSHI16 1\n JMP loop\n RET\nend\n");
  EXPECT_EQ(r.err, 2703);
  EXPECT_EQ(wWrNbEntrees(), 321);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].find("Erreur \xE0 la ligne n\xB0 7 de la proc\xE9" "dure 'OVER':\n"), 0u) << Boxes()[0];
}

// A variable compared with a literal and the jump on the verdict, for
// integers and longs, below, at and above the literal; an integer variable
// less or plus a literal.
TEST_F(ExecTest, AVariableAgainstALiteralDecidesTheJump) {
  struct Op {
    const char* name;
    bool (*f)(int, int);
  } ops[] = {
      {"NE", [](int a, int b) { return a != b; }}, {"LT", [](int a, int b) { return a < b; }},
      {"LE", [](int a, int b) { return a <= b; }}, {"EQ", [](int a, int b) { return a == b; }},
      {"GE", [](int a, int b) { return a >= b; }}, {"GT", [](int a, int b) { return a > b; }},
  };
  for (bool entier : {true, false}) {
    for (const Op& op : ops) {
      for (int a : {4, 5, 6}) {
        std::string sfx = entier ? "_I" : "", push = entier ? "PUSHI16" : "PUSHI32";
        std::string src = "module CMP\nvar V " + std::string(entier ? "int" : "long") + "\ncode\n PUSHREF" + sfx +
                          " V\n " + push + " " + std::to_string(a) + "\n ASSIGN" + sfx + "\n PUSHVAL" + sfx +
                          " V\n " + push + " 5\n " + op.name + sfx +
                          "\n JF no\n PUSHI16 1\n SETRES\n RET\nno:\n PUSHI16 0\n SETRES\n RET\nend\n";
        ASSERT_EQ(Run(src).err, 0) << src;
        EXPECT_EQ(Int(), op.f(a, 5) ? 1 : 0) << src;
        EXPECT_EQ(wWrNbEntrees(), 0) << src;
      }
    }
  }
  for (const char* op : {"SUB_I", "ADD_I"}) {
    std::string src = std::string("module ARITH\nvar V int\ncode\n PUSHREF_I V\n PUSHI16 9\n ASSIGN_I\n PUSHVAL_I V\n"
                                  " PUSHI16 3\n ") + op + "\n SETRES\n RET\nend\n";
    ASSERT_EQ(Run(src).err, 0) << src;
    EXPECT_EQ(Int(), op[0] == 'S' ? 6 : 12) << src;
  }
}

// An integer variable plus or minus a 32-bit literal gives a long, sign
// extended first and wrapping in 32 bits.
TEST_F(ExecTest, AnIntegerVariableAndALongLiteralGiveALong) {
  struct Case {
    std::int16_t v;
    std::int32_t k;
    const char* op;
    std::int32_t want;
  } cases[] = {
      {-5, 3, "ADD", -2},
      {32767, 70000, "ADD", 102767},
      {-32768, 2147483647, "SUB", 2147450881},
      {1, -1, "SUB", 2},
  };
  for (const Case& c : cases) {
    std::string src = "module WIDEN\nvar V int\ncode\n PUSHREF_I V\n PUSHI16 " + std::to_string(c.v) +
                      "\n ASSIGN_I\n PUSHVAL_I V\n PUSHI32 " + std::to_string(c.k) + "\n " + c.op +
                      "\n SETRES\n RET\nend\n";
    ASSERT_EQ(Run(src).err, 0) << src;
    WR_EntreePile r = Result();
    EXPECT_EQ(MotType(r.t), TYP_LONG) << src;
    EXPECT_EQ(r.v.l, c.want) << src;
    EXPECT_EQ(wWrNbEntrees(), 0) << src;
  }
}

// Two variables added or subtracted in 32 bits, wrapping; an integer among
// them is widened first.
TEST_F(ExecTest, TwoVariablesAddedGiveALong) {
  struct Case {
    const char* typeB;
    std::int32_t a, b;
    const char* op;
    std::int32_t want;
  } cases[] = {
      {"long", 2147483647, 1, "ADD", -2147483647 - 1},
      {"long", 5, 7, "SUB", -2},
      {"int", 100000, -3, "ADD", 99997},
  };
  for (const Case& c : cases) {
    std::string assignB = std::string(c.typeB) == "int" ? " PUSHREF_I B\n PUSHI16 " + std::to_string(c.b) + "\n ASSIGN_I\n"
                                                       : " PUSHREF B\n PUSHI32 " + std::to_string(c.b) + "\n ASSIGN\n";
    std::string src = "module SUM\nvar A long\nvar B " + std::string(c.typeB) + "\ncode\n PUSHREF A\n PUSHI32 " +
                      std::to_string(c.a) + "\n ASSIGN\n" + assignB + " PUSHVAL A\n PUSHVAL B\n " + c.op +
                      "\n SETRES\n RET\nend\n";
    ASSERT_EQ(Run(src).err, 0) << src;
    WR_EntreePile r = Result();
    EXPECT_EQ(MotType(r.t), TYP_LONG) << src;
    EXPECT_EQ(r.v.l, c.want) << src;
    EXPECT_EQ(wWrNbEntrees(), 0) << src;
  }
}

// A long variable incremented in place wraps in 32 bits; a real one is
// incremented by the general path.
TEST_F(ExecTest, AnIncrementedLongWraps) {
  ASSERT_EQ(Run("module INCL\nvar V long\ncode\n PUSHREF V\n PUSHI32 2147483646\n ASSIGN\n PUSHREF V\n INC\n"
                " PUSHREF V\n INC\n PUSHVAL V\n SETRES\n RET\nend\n")
                .err,
            0);
  EXPECT_EQ(Long(), -2147483647 - 1);
  EXPECT_EQ(wWrNbEntrees(), 0);
  ASSERT_EQ(Run("module INCR\nvar X real8\ncode\n PUSHREF_R X\n PUSHR8 1.5\n ASSIGN_R\n PUSHREF X\n INC\n"
                " PUSHVAL_R X\n SETRES\n RET\nend\n")
                .err,
            0);
  EXPECT_EQ(Real(), 2.5);
}

// A comparison whose literal is pushed onto the entry holding the guard
// word damages it, as any push there does: the next push is refused.
TEST_F(ExecTest, AComparisonReachingTheGuardDamagesIt) {
  Issue r = Run(R"(module FILL
var I int
code
  PUSHREF_I I
  PUSHI16 0
  ASSIGN_I
loop:
  PUSHVAL_I I
  PUSHI16 319
  LT_I
  JF full
  PUSHI16 7
  PUSHREF_I I
  INC_I
  JMP loop
full:
.line 9
  PUSHI16 1
  RET
end
)");
  EXPECT_EQ(r.err, 2703);
  EXPECT_EQ(wWrNbEntrees(), 319);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("ligne n\xB0 9"), std::string::npos) << Boxes()[0];
}

// The state dump inside calls: the frame mode, entries in use, exe-stack words (each call
// takes its marker, frame and frame index) and the top of the local data
// (each frame its header and variables; a re-entered module's frame also
// the copies of its bindings).
TEST_F(ExecTest, TheStateDumpCountsTheFramesOfNestedCalls) {
  Load(R"(
module DUMP.PRO
var N int flags=param
var V long
var DUMP none flags=ext
code
  PUSHVAL_I N
  JF bottom
  MARKNONE
  PUSHVAL_I N
  PUSHI16 1
  SUB_I
  CALL DUMP 1
  RET
bottom:
  PUSHI16 5
  PUSHI16 6
  DUMP
  POP
  RET
end
)");
  struct Case {
    std::int16_t depth;
    const char* stacks;
  } cases[] = {
      {0, "DUMP.PRO (type 1)\nData stack:\t2/320\nExe stack:\t24/3000\nData seg:\t14\n"},
      {1, "DUMP.PRO (type 0)\nData stack:\t3/320\nExe stack:\t48/3000\nData seg:\t132\n"},
      {2, "DUMP.PRO (type 0)\nData stack:\t4/320\nExe stack:\t72/3000\nData seg:\t250\n"},
  };
  for (const Case& c : cases) {
    std::size_t seen = Boxes().size();
    Issue r = Call("", {I16(c.depth)});
    ASSERT_EQ(r.err, 0) << c.depth;
    ASSERT_EQ(Boxes().size(), seen + 1) << c.depth;
    EXPECT_NE(Boxes().back().find(c.stacks), std::string::npos) << c.depth << "\n" << Boxes().back();
    EXPECT_EQ(wWrNbEntrees(), 0) << c.depth;
  }
}

// DEEP(2) called from OUTER calls itself down to DEEP(0), which runs the
// built-in 0x501 (family 5).
constexpr const char* kDeep = R"(
module OUTER
var DEEP none flags=ext
code
  MARKNONE
  PUSHI16 2
  CALL DEEP 1
  RET
end
module DEEP.PRO
var N int flags=param
var DEEP none flags=ext
code
  PUSHVAL_I N
  JF bottom
  MARKNONE
  PUSHVAL_I N
  PUSHI16 1
  SUB_I
  CALL DEEP 1
  RET
bottom:
  CALLBI 0x501 0
  RET
end
)";

// A call site resolved before enters its procedure by the quick path; a
// built-in run there finds that frame on the exe stack as the general
// entry writes it: the same words as the frame of the same call made
// through the general entry, but for the caller's frame index. The
// stacks: the run's marker and frame, then a marker and a frame per call
// (24 words each).
std::vector<std::uint16_t> gMots;
TEST_F(ExecTest, ABuiltInFindsTheFramesOfQuickCallsWritten) {
  vWrEnregistreFamille(5, [](LIB_Appel*) -> std::int16_t {
    gMots.assign(E().r.pEx, E().r.pExSP);
    return 0;
  });
  Load(kDeep);
  gMots.clear();
  // The run, the call from it, then the site in DEEP used first (the
  // general entry) and again (the quick entry).
  ASSERT_EQ(Call().err, 0);
  ASSERT_EQ(gMots.size(), 96u);
  const std::uint16_t* general = gMots.data() + 48;
  const std::uint16_t* rapide = gMots.data() + 72;
  for (int i = 0; i < 23; ++i) EXPECT_EQ(rapide[i], general[i]) << i;
  EXPECT_EQ(rapide[22], 0xCCCC);
  EXPECT_EQ(rapide[23], general[23] + 1);  // one more entry below the caller's frame
}

// A module entered again keeps the bindings of its running frame in the
// new local frame: a built-in finds there, after the header counting them,
// copies of the rows as they were, whose storage holds the caller's
// argument. Frames from the current one down: DEEP(0), DEEP(1), DEEP(2).
struct Copies {
  std::uint16_t n;
  WR_Identificateur rows[2];
  std::int16_t arg;
};
std::vector<Copies> gCopies;
TEST_F(ExecTest, AReenteredModuleKeepsItsCallersBindingsInItsLocalFrame) {
  vWrEnregistreFamille(5, [](LIB_Appel*) -> std::int16_t {
    WR_Etat& e = E();
    gCopies.clear();
    for (std::uint16_t c = e.r.wLocalCadre, k = 0; k < 3; ++k, c = MotLocal(e, c)) {
      Copies x{MotLocal(e, c + 4), {}, 0};
      if (x.n == 2) {
        std::memcpy(x.rows, e.r.pLocal + c + WR_ENTETE_LOCAL, sizeof x.rows);
        std::memcpy(&x.arg, win::PtrFromFar(x.rows[0].pStock, 2), 2);
      }
      gCopies.push_back(x);
    }
    return 0;
  });
  Load(kDeep);
  ASSERT_EQ(Call().err, 0);
  ASSERT_EQ(gCopies.size(), 3u);
  EXPECT_EQ(gCopies[2].n, 0);  // DEEP(2) entered the module first
  for (int k = 0; k < 2; ++k) {
    const Copies& x = gCopies[k];
    ASSERT_EQ(x.n, 2) << k;
    EXPECT_STREQ(x.rows[0].szNom, "N") << k;
    EXPECT_STREQ(x.rows[1].szNom, "DEEP") << k;
    EXPECT_EQ(x.rows[0].stTyp.cType, TYP_ENTIER) << k;
    EXPECT_EQ(x.rows[0].bFlags & (ID_PARAM | ID_EXTERNE), ID_PARAM) << k;
    EXPECT_EQ(x.rows[1].bFlags & ID_EXTERNE, ID_EXTERNE) << k;
    EXPECT_EQ(x.arg, k + 1) << k;
  }
}

// A call marker on the top entry (a method's object): the entry becomes the
// result place, emptied, with its copy above it, and the marker words sit
// on the exe stack until the call.
TEST_F(ExecTest, AMarkerOnTheTopEntryLeavesItEmptyBelowItsCopy) {
  Issue r = Run(R"(module MT
var P none flags=ext
code
  PUSHI32 7
  MARKTOP
  DUMP
  DUMP
  CALL P 0
  RET
end
module P.PRO
code
  PUSHI16 1
  SETRES
  RET
end
)");
  ASSERT_EQ(r.err, 0);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].find("Param Type:\t5\n"), 0u) << Boxes()[0];
  EXPECT_EQ(Boxes()[1].find("Param Type:\t0\n"), 0u) << Boxes()[1];
  for (const std::string& b : Boxes()) EXPECT_NE(b.find("Exe stack:\t27/3000\n"), std::string::npos) << b;
}

// A family whose function 1 asks for a step the first time and then
// delivers 7; function 2 makes the host wait.
int gAppels = 0;
std::int16_t Famille(LIB_Appel* c) {
  ++gAppels;
  if (c->nIndex == 1 && gAppels == 1) *c->pwEtat = ST_ETAPE;
  if (c->nIndex == 2) *c->pwEtat = ST_ATTENTE;
  std::int16_t seven = 7;
  std::memcpy(win::PtrFromFar(c->pValeur[0], 2), &seven, 2);
  c->cType[0] = TYP_ENTIER;
  c->wTaille[0] = 2;
  c->cFlag[0] = 'O';
  return 0;
}

TEST_F(ExecTest, ABuiltInSuspendsTheRunWhichResumes) {
  vWrEnregistreFamille(1, Famille);
  gAppels = 0;
  Load("module S\ncode\n CALLBI 0x101 0\n CALLBI 0x102 0\n PUSHRES\n SETRES\n RET\nend\n");
  Issue r = Call();
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.status, ST_ETAPE);
  std::uint16_t st;
  EXPECT_EQ(nWrRepriseTraitement(&st), 0);
  EXPECT_EQ(st, ST_ATTENTE);
  EXPECT_EQ(nWrRepriseTraitement(&st), 0);
  EXPECT_EQ(st, ST_FINI);
  EXPECT_EQ(Int(), 7);
  EXPECT_EQ(gAppels, 2);
}

// Runs that fail on top of a suspended one, in every way a run can fail:
// deep in its calls, at its own binding (whose frame entry removes again),
// in a procedure holding a string, after being resumed. Each leaves its
// frames for its caller to read the error's place from; ended, it is gone
// to the level it started at, its strings freed and its end block not run,
// however many failed before; the suspended run below resumes sound.
const char* kEchecs = R"(
module S
var D dyn
code
  PUSHREF D
  PUSHSTR "held"
  ASSIGN
  CALLBI 0x102 0
  PUSHVAL D
  SETRES
  RET
end
module OUTER
var U dyn
var INNER none flags=ext
code
  PUSHREF U
  PUSHSTR "outer"
  ASSIGN
  MARKNONE
  CALL INNER 0
  RET
end
module INNER.PRO
var T dyn
code
  PUSHREF T
  PUSHSTR "inner"
  ASSIGN
  SETEND fin
  PUSHI16 1
  PUSHI16 0
  DIV
  POP
  RET
fin:
  ENDBLK
  CALLBI 0x103 0
  RET
end
module LATER
var WAITS none flags=ext
code
  MARKNONE
  CALL WAITS 0
  RET
end
module WAITS.PRO
code
  CALLBI 0x102 0
  PUSHI16 1
  PUSHI16 0
  DIV
  POP
  RET
end
)";

TEST_F(ExecTest, FailedRunsEndedByTheirCallerLeaveNothingBehind) {
  vWrEnregistreFamille(1, Famille);
  gAppels = 0;
  Load(kDepth);
  Load(kEchecs);
  ASSERT_EQ(Call("S").status, ST_ATTENTE);
  const std::uint16_t entries = wWrNbEntrees();
  EXPECT_FALSE(bWrAbandonneEchec());  // nothing failed
  const struct {
    const char* module;
    std::vector<WR_EntreePile> args;
    std::uint16_t err;
    std::uint16_t frames;  // left above the suspended run until ended
    const char* place;
  } cases[] = {
      {"DEEP.PRO", {I16(50)}, 2596, 49, "DEEP.PRO"},
      {"DEEP.PRO", {I16(1), I16(2)}, 2714, 0, "S"},
      {"OUTER", {}, 2706, 2, "INNER.PRO"},
  };
  for (int round = 0; round < 60; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.module) + " round " + std::to_string(round));
      ASSERT_EQ(Call(c.module, c.args).err, c.err);
      EXPECT_EQ(E().r.gwLngPmo, 1 + c.frames);
      EXPECT_STREQ(pszWrNomModuleEnCours(), c.place);
      ASSERT_TRUE(bWrAbandonneEchec());
      ASSERT_EQ(E().r.gwLngPmo, 1);
      EXPECT_STREQ(pszWrNomModuleEnCours(), "S");
      EXPECT_EQ(wWrNbEntrees(), entries);
      EXPECT_EQ(wWrNbChaines(), 1);
      EXPECT_FALSE(bWrAbandonneEchec());
    }
  }
  // Resumed, then failed in the procedure that waited: ended down to the
  // resumed run's own outermost frame.
  ASSERT_EQ(Call("LATER").status, ST_ATTENTE);
  std::uint16_t st;
  EXPECT_EQ(nWrRepriseTraitement(&st), 2706);
  EXPECT_EQ(E().r.gwLngPmo, 3);
  ASSERT_TRUE(bWrAbandonneEchec());
  EXPECT_EQ(E().r.gwLngPmo, 1);
  ASSERT_EQ(Call("DEEP.PRO", {I16(48)}).err, 0);  // the run and 48 calls on the suspended one
  EXPECT_EQ(Int(), 1);
  EXPECT_EQ(nWrRepriseTraitement(&st), 0);
  EXPECT_EQ(st, ST_FINI);
  EXPECT_EQ(Text(), "held");
  EXPECT_EQ(gAppels, 2);  // the two waits: no end block of a failed run ran
  EXPECT_EQ(E().r.gwLngPmo, 0);
  EXPECT_EQ(wWrNbEntrees(), 0);
  EXPECT_EQ(wWrNbChaines(), 0);
}

// A run suspended with a string in a variable, while another context runs
// a procedure at the same depth that holds none: the string is still freed
// when the first run ends.
TEST_F(ExecTest, ASuspendedRunFreesItsStringsAfterAnotherContextRan) {
  vWrEnregistreFamille(1, Famille);
  gAppels = 0;
  Load(R"(module S
var D dyn
code
  PUSHREF D
  PUSHSTR "held"
  ASSIGN
  CALLBI 0x101 0
  PUSHI16 1
  SETRES
  RET
end
module N.PRO
var K int
code
  PUSHI16 2
  SETRES
  RET
end
)");
  ASSERT_EQ(Call().status, ST_ETAPE);
  WR_ContexteInterp* first = pstWrContexteCourant();
  ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
  std::uint16_t st;
  ASSERT_EQ(nWrExecuteTraitement(Module("N.PRO"), 1, 0, false, &st), 0);
  EXPECT_EQ(st, ST_FINI);
  vWrLibereContexte();
  vWrActiveContexte(first);
  EXPECT_EQ(wWrNbChaines(), 1);
  EXPECT_EQ(nWrRepriseTraitement(&st), 0);
  EXPECT_EQ(st, ST_FINI);
  EXPECT_EQ(Int(), 1);
  EXPECT_EQ(wWrNbChaines(), 0);
}

const char* kExcept = R"(
module EXC.PRO
var X int
var FAIL none flags=ext
code
  TRY body
  PUSHERR
  PUSHVAL X
  ADD
  SETRES
  RET
body:
  MARKNONE
  PUSHREF X
  CALL FAIL 1
  PUSHI16 0
  SETRES
  RET
end
module FAIL.PRO
var P int flags=param
code
  SETEND fin
  PUSHI16 1
  PUSHI16 0
  DIV
  POP
fin:
  ENDBLK
  PUSHREF P
  PUSHI16 9
  ASSIGN
  RET
end
)";

TEST_F(ExecTest, AnErrorInACalledProcedureResumesAtTheHandlerThroughEndBlocks) {
  Issue r = Run(kExcept);
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.status, ST_FINI);
  EXPECT_EQ(Int(), 2706 + 9);  // the caught id, and X set by the end block
  EXPECT_TRUE(Boxes().empty());
}

// A procedure stopped mid-expression, a local's string on the value stack
// as an operand: unwinding its frame, to a handler or at the end of a
// failed run, drops that entry before the local's string is freed.
const char* kEmprunt = R"(
module CATCH.PRO
var HOLD none flags=ext
code
  TRY body
  PUSHERR
  SETRES
  RET
body:
  MARKNONE
  CALL HOLD 0
  RET
end
module HOLD.PRO
var S dyn
code
  PUSHREF S
  PUSHSTR "borrowed"
  ASSIGN
  PUSHVAL S
  PUSHI16 1
  PUSHI16 0
  DIV
  ADD
  POP
  RET
end
)";

TEST_F(ExecTest, UnwindingDropsTheEntriesBeforeTheLocalsTheyBorrowFrom) {
  Load(kEmprunt);
  ASSERT_EQ(Call("CATCH.PRO").err, 0);
  EXPECT_EQ(Int(), 2706);
  EXPECT_EQ(wWrNbChaines(), 0);
  ASSERT_EQ(Call("HOLD.PRO").err, 2706);
  ASSERT_TRUE(bWrAbandonneEchec());
  EXPECT_EQ(wWrNbEntrees(), 0);
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ExecTest, AnEndBlockReachedNormallyRunsOnce) {
  Load(kExcept);
  Load("module OK.PRO\nvar X int\nvar FAIL2 none flags=ext\ncode\n MARKNONE\n PUSHREF X\n CALL FAIL2 1\n"
       " PUSHVAL X\n SETRES\n RET\nend\n"
       "module FAIL2.PRO\nvar P int flags=param\ncode\n SETEND fin\n PUSHREF P\n PUSHI16 3\n ASSIGN\n"
       "fin:\n ENDBLK\n PUSHREF P\n PUSHREF P\n DEREF\n PUSHI16 10\n MUL\n ASSIGN\n RET\nend\n");
  ASSERT_EQ(Call("OK.PRO").err, 0);
  EXPECT_EQ(Int(), 30);
}

TEST_F(ExecTest, ARunTimeErrorIsComposedAndShownOnce) {
  Issue r = Run("module P\nvar X int\ncode\n.line 11\n PUSHI16 1\n POP\n.line 12\n PUSHREF X\n PUSHREF X\n ADD\n"
                " RET\nend\n");
  EXPECT_EQ(r.err, 2713);
  EXPECT_TRUE(r.status & ST_ERREUR);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Erreur \xE0 la ligne n\xB0 12 de la proc\xE9" "dure 'P':\nType incorrect\npendant une addition");
  EXPECT_EQ(win::MsgBoxJournal()[0].caption, "Sarbo");
  // Later errors of the failed run show nothing.
  EXPECT_EQ(PilEmpiler("x", TYP_CAR), 0);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ExecTest, AnUnknownIdentifierAtBindingNamesItsLine) {
  Issue r = Run("module M\nvar ZZZ int flags=ext len=42\ncode\n RET\nend\n");
  EXPECT_EQ(r.err, 2710);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Erreur \xE0 la ligne n\xB0 42 de la proc\xE9" "dure 'M':\nIdentificateur inconnu (ZZZ)");
}

TEST_F(ExecTest, AFunctionWithoutResultIsAnError) {
  Issue r = Run("module M\nvar F none flags=ext\ncode\n MARKNEW\n CALL F 0\n SETRES\n RET\nend\n"
                "module F.PRO\ncode\n RET\nend\n");
  EXPECT_EQ(r.err, 2717);
}

TEST_F(ExecTest, PublicIdentifiersAreFoundByLaterProcedures) {
  Issue r = Run("module M\nvar G int flags=pub\nvar F none flags=ext\ncode\n PUSHREF G\n PUSHI16 5\n ASSIGN\n"
                " MARKNEW\n CALL F 0\n SETRES\n RET\nend\n"
                "module F.PRO\nvar G int flags=ext\ncode\n PUSHVAL G\n PUSHI16 1\n ADD\n SETRES\n RET\nend\n");
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(Int(), 6);
}

TEST_F(ExecTest, StringsHandedToAnotherContextAreMovedNotCopied) {
  WR_ContexteInterp* first = pstWrContexteCourant();
  WR_EntreePile s = Str("abc");
  vWrEmpile(&s.v, &s.t);
  std::int16_t n = 1;
  PilEmpiler(&n, TYP_ENTIER);
  std::uint16_t live = wWrNbChaines();
  WR_ContexteInterp* second = pstWrCreeContexte(first, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(wWrNbChaines(), live);  // no duplicate
  Load("module T.PRO\nvar S dyn flags=param\ncode\n PUSHVAL S\n PUSHSTR \"!\"\n ADD\n SETRES\n RET\nend\n");
  std::uint16_t st;
  ASSERT_EQ(nWrExecuteTraitement(Module("T.PRO"), 1, 1, false, &st), 0);
  EXPECT_EQ(Text(), "abc!");
  vWrLibereContexte();
  vWrActiveContexte(first);
  EXPECT_EQ(wWrNbEntrees(), 0);
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ExecTest, StringOwnershipLeavesNoStringBehind) {
  Issue r = Run(R"(
module M
var A dyn
var B dyn
var C chf len=3
code
  PUSHREF A
  PUSHSTR "hello"
  ASSIGN
  PUSHREF B
  PUSHVAL A
  ASSIGN
  PUSHREF B
  PUSHVAL B
  ASSIGN
  PUSHREF A
  PUSHVAL A
  PUSHVAL B
  ADD
  ASSIGN
  PUSHREF C
  PUSHVAL A
  ASSIGN
  PUSHVAL C
  PUSHVAL A
  ADD
  DUP
  POP
  SETRES
  RET
end
)");
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(Text(), "helhellohello");
  EXPECT_EQ(wWrNbChaines(), 0);
}

}  // namespace

namespace {

using namespace kv;
using namespace sbtest;

using ErreurQFTest = SbTest;

TEST_F(ErreurQFTest, DataAccessErrorsShowTheEngineDetailsUnlessTurnedOff) {
  win::WritePrivateProfileString("DURAREDAZ", "ERROR", "42", "KV.INI");
  win::WritePrivateProfileString("DURAREDAZ", "MODULE", "IDX", "KV.INI");
  win::WritePrivateProfileString("DURAREDAZ", "HELP1", "first", "KV.INI");
  win::WritePrivateProfileString("DURAREDAZ", "HELP2", "second", "KV.INI");
  EXPECT_THROW(nWrErreurQF(2, "QLit"), WR_Trap);
  ASSERT_EQ(Boxes().size(), 1u);
  std::string b = Boxes()[0];
  EXPECT_EQ(b.find("Fonction Ostra File QLit:\nPas assez de m\xE9moire"), 0u) << b;
  EXPECT_NE(b.find("Num\xE9ro interne=42\nModule=IDX\n"), std::string::npos) << b;
  EXPECT_NE(b.find("first\nsecond\n"), std::string::npos) << b;
  win::WriteProfileString("KORVAN", "QFERREUR", "Non");
  EXPECT_THROW(nWrErreurQF(9, "QLit", "moteur"), WR_Trap);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "Fonction Ostra File QLit:\nmoteur");
  win::WriteProfileString("KORVAN", "QFERREUR", nullptr);
  win::WritePrivateProfileString("DURAREDAZ", nullptr, nullptr, "KV.INI");
}

}  // namespace

namespace {

using namespace kv;
using namespace sbtest;

using ServicesTest = SbTest;

// Function 3 of family 2 doubles its by-address first argument and answers
// the text "ok".
std::int16_t Famille2(LIB_Appel* c) {
  if (c->nIndex != 3 || c->nNbParam != 1 || c->cType[1] != TYP_ENTIER) return 1;
  std::int16_t v;
  std::memcpy(&v, win::PtrFromFar(c->pValeur[1], 2), 2);
  v = static_cast<std::int16_t>(v * 2);
  std::memcpy(win::PtrFromFar(c->pValeur[1], 2), &v, 2);
  c->cFlag[1] = 'O';
  std::memcpy(win::PtrFromFar(c->pValeur[0], 3), "ok", 3);
  c->cType[0] = TYP_CHZ;
  c->wTaille[0] = 3;
  c->cFlag[0] = 'O';
  return 0;
}

TEST_F(ServicesTest, ABuiltInWritesBackItsArgumentsAndLeavesAResult) {
  vWrEnregistreFamille(2, Famille2);
  Issue r = Run("module BI\nvar X int\ncode\n PUSHREF X\n PUSHI16 21\n ASSIGN\n PUSHREF X\n CALLBI 0x203 1\n"
                " PUSHRES\n PUSHVAL X\n ADD\n SETRES\n RET\nend\n");
  ASSERT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(Text(), "ok42");
  EXPECT_EQ(Run("module BI2\ncode\n CALLBI 0x201 0\n RET\nend\n").err, 1);  // the family refused it
  vWrLibereContexte();
  pstWrCreeContexte(nullptr, false);
  EXPECT_EQ(Run("module BI3\ncode\n CALLBI 0x701 0\n RET\nend\n").err, 1);  // no such family
}

TEST_F(ServicesTest, AStopRequestEndsASuspendedRun) {
  vWrEnregistreFamille(1, [](LIB_Appel* c) -> std::int16_t {
    *c->pwEtat = ST_ATTENTE;
    return 0;
  });
  Load("module STOP\nvar F none flags=ext\nvar S dyn\ncode\n PUSHREF S\n PUSHSTR \"held\"\n ASSIGN\n MARKNONE\n"
       " CALL F 0\n RET\nend\nmodule F.PRO\ncode\n CALLBI 0x101 0\n RET\nend\n");
  Issue r = Call("STOP");
  ASSERT_EQ(r.status, ST_ATTENTE);
  std::uint16_t st = ST_ARRET_DEMANDE;
  EXPECT_EQ(nWrDepileTraitements(&st), 0);
  EXPECT_EQ(st, ST_FINI);
  EXPECT_EQ(wWrNbEntrees(), 0);
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ServicesTest, TheStateDumpShowsTheTopEntry) {
  Issue r = Run("module DUMPER\ncode\n PUSHI16 1\n DUMP\n RET\nend\n");
  ASSERT_EQ(r.err, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].find("Param Type:\t3\n\nModule:\tDUMPER (type 1)\nData stack:\t"), 0u) << Boxes()[0];
}

TEST_F(ServicesTest, ModulesPlacedInAnObjectSpaceRun) {
  std::string err;
  auto mods = kvfix::SbAssemble("module PLACE\ncode\n PUSHI16 3\n SETRES\n RET\nend\n", &err);
  ASSERT_EQ(err, "");
  DYN_Espace* esp = pstDynCreeEspace(1024);
  auto h = kvfix::SbPlace(esp, mods);
  ASSERT_EQ(h.size(), 1u);
  void* m = pDynObjet(esp, h[0]);
  ASSERT_TRUE(bWrDeclareModule(m, nDynTaille(esp, h[0])));
  std::int16_t n = 0;
  PilEmpiler(&n, TYP_ENTIER);
  EXPECT_EQ(nWrExecuteTraitement(m, 1, 1, false, &status_), 0);
  EXPECT_EQ(Int(), 3);
  vWrRetireModule(m);
  vDynLibereEspace(esp);
}

TEST_F(ServicesTest, TheDebuggerReachesVariablesAndElements) {
  Load("module DBG.PRO\nvar A int dims=3\nvar S dyn\ncode\n BREAK\n CALLBI 0x101 0\n RET\nend\n");
  vWrEnregistreFamille(1, [](LIB_Appel* c) -> std::int16_t {
    *c->pwEtat = ST_ATTENTE;
    return 0;
  });
  ASSERT_EQ(Call().status, ST_ATTENTE);
  WR_Identificateur id;
  ASSERT_TRUE(bWrChercheVariable("A", &id));
  EXPECT_FALSE(bWrChercheVariable("NONE", &id));
  EXPECT_EQ(lWrAdresseElement(&id, 4, 0xFFFF, 0xFFFF), 0u);
  EXPECT_EQ(lWrAdresseElement(&id, 0xFFFF, 0xFFFF, 0xFFFF), 0u);
  ASSERT_TRUE(bWrEcritElement(&id, 2, 0xFFFF, 0xFFFF, "17"));
  std::int16_t v;
  std::memcpy(&v, win::PtrFromFar(lWrAdresseElement(&id, 2, 0xFFFF, 0xFFFF), 2), 2);
  EXPECT_EQ(v, 17);
  ASSERT_TRUE(bWrChercheVariable("S", &id));
  ASSERT_TRUE(bWrEcritElement(&id, 0xFFFF, 0xFFFF, 0xFFFF, "text"));
  char calls[64];
  vWrPileAppels(calls, sizeof calls);
  EXPECT_STREQ(calls, "DBG.PRO");
  EXPECT_STREQ(pszWrNomModuleEnCours(), "DBG.PRO");
  std::uint16_t st;
  EXPECT_EQ(nWrRepriseTraitement(&st), 0);
  EXPECT_EQ(st, ST_FINI);
  EXPECT_EQ(wWrNbChaines(), 0);
}

}  // namespace
