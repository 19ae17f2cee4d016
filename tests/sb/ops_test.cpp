// Operator and assignment opcodes on tables of cases, run as programs.
#include <cmath>
#include <cstring>

#include "sb/etat.h"
#include "sbtest.h"

namespace {

using namespace kv;
using namespace sbtest;

// Variables every expression may use.
const char* kVars =
    "var I int\nvar L long\nvar D real8\nvar F real4\nvar S dyn\nvar T dyn\nvar C car\nvar O octet\n"
    "var U uint\nvar Q dec\nvar FX chf len=10\nvar CL chl len=3\nvar CZ chz len=3\nvar CF chf len=3\n"
    "var CP compose len=8\nvar NT numtext len=0x0502\nvar A int dims=3,4\n"
    "var NT2 numtext len=0x7802\nvar R6 real6\n";

// One row of a case table. kind picks the reader used on the result and which of num and text
// counts: 'b' needs both, text for the bytes and num for their length, since "ABCDE\0\0\0" read as
// a C string would stop after five of its eight bytes.
struct Cas {
  // Check puts SETRES and RET right after this text, so a row that succeeds must leave its result
  // on the stack. It may hold labels and jumps; a label that ends it, such as "e:", falls on the
  // SETRES.
  const char* code;    // instructions leaving the result
  char kind;           // 'i' int16, 'l' int32, 'r' real8, 's' text, 'b' bytes, 'e' error id
  // A double holds each 16- and 32-bit integer exactly, so the casts in Check lose nothing.
  double num;          // expected number or error id
  const char* text;    // expected text
};

// Turns a row into a complete module, runs it and compares either the error id or the typed
// result. Either way, the number of live strings must come back to what it was before the load.
class OpsTest : public SbTest {
 protected:
  // Gives each program of a test its own module name: E1, E2 and so on. The framework builds a new
  // fixture for each test, so the count starts again there.
  int n_ = 0;
  void Check(const Cas& c) {
    // Taken before the load, so that strings made by loading count as well as those made by the
    // run.
    std::uint16_t live = wWrNbChaines();
    std::string src = "module E" + std::to_string(++n_) + "\n" + kVars + "code\n" + c.code + "\n SETRES\n RET\nend\n";
    Load(src);
    // A fatal assertion inside Load returns only from Load, so the run has to be stopped here. The
    // flag covers the whole test so far: after a row has failed at the ASSERT below, later rows
    // are loaded but not run.
    if (HasFatalFailure()) return;
    Issue r = Call();
    SCOPED_TRACE(c.code);
    if (c.kind == 'e') {
      EXPECT_EQ(r.err, static_cast<std::uint16_t>(c.num));
      // Once the failed run is ended, the string space is as it was.
      EXPECT_TRUE(bWrAbandonneEchec());
      // Counted while the context still stands, so the figure shows what ending the failed run
      // gave back, without help from the release below.
      EXPECT_EQ(wWrNbChaines(), live);
      // The context that saw the failure is dropped and a new one made, so that the next row does
      // not start from it.
      vWrLibereContexte();
      pstWrCreeContexte(nullptr, false);
      return;
    }
    // Fatal, because a failed run has no result to compare. The last message box, if there is one,
    // goes into the failure text.
    ASSERT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes().back());
    switch (c.kind) {
      case 'i': EXPECT_EQ(Int(), static_cast<int>(c.num)); break;
      case 'l': EXPECT_EQ(Long(), static_cast<std::int32_t>(c.num)); break;
      case 'r': EXPECT_DOUBLE_EQ(Real(), c.num); break;
      case 's': EXPECT_EQ(Text(), c.text); break;
      // Built with an explicit length so that zero bytes take part in the comparison.
      case 'b': EXPECT_EQ(Text(), std::string(c.text, static_cast<std::size_t>(c.num))); break;
    }
    // By now the result has been read, and strings held by the program's variables, such as S and
    // T, must be gone too.
    EXPECT_EQ(wWrNbChaines(), live);
  }
};

// The result type is tested as much as the value. MUL widens when the product needs it: 300 x 200
// = 60000 is a long, 200 x 100 = 20000 stays an int. At -32768 MUL gives a long but MUL_I an int.
// ADD does not widen: 32767 + 1 wraps to -32768. DIV of two ints gives a real, 7 / 2 = 3.5.
TEST_F(OpsTest, Arithmetic) {
  const Cas cases[] = {
      {" PUSHI16 300\n PUSHI16 200\n MUL", 'l', 60000, ""},
      {" PUSHI16 200\n PUSHI16 100\n MUL", 'i', 20000, ""},
      {" PUSHI16 -256\n PUSHI16 128\n MUL", 'l', -32768, ""},
      {" PUSHI16 -256\n PUSHI16 128\n MUL_I", 'i', -32768, ""},
      {" PUSHI16 300\n PUSHI16 200\n MUL_I", 'l', 60000, ""},
      {" PUSHI16 32767\n PUSHI16 1\n ADD", 'i', -32768, ""},
      {" PUSHI16 32767\n PUSHI16 1\n ADD_I", 'i', -32768, ""},
      {" PUSHI32 2147483647\n PUSHI16 1\n ADD", 'l', -2147483648.0, ""},
      {" PUSHI16 7\n PUSHI16 2\n DIV", 'r', 3.5, ""},
      {" PUSHI16 1\n PUSHI16 0\n DIV", 'e', 2706, ""},
      {" PUSHR8 1.5\n PUSHR8 0\n DIV", 'e', 2706, ""},
      {" PUSHI16 5\n PUSHR8 0.5\n SUB", 'r', 4.5, ""},
      {" PUSHI16 5\n NEG", 'i', -5, ""},
      {" PUSHR8 2.5\n NEG_R", 'r', -2.5, ""},
      {" PUSHR8 2.5\n PUSHR8 4\n MUL_R", 'r', 10.0, ""},
      {" PUSHSTR \"a\"\n PUSHI16 1\n SUB", 'e', 2713, ""},
      {" PUSHSTR \"a\"\n PUSHI16 1\n MUL", 'e', 2713, ""},
      {" PUSHSTR \"a\"\n PUSHI16 2\n DIV", 'e', 2713, ""},
      {" PUSHI16 1\n PUSHSTR \"a\"\n SUB", 'e', 2713, ""},
      {" PUSHSTR \"a\"\n NEG", 'e', 2713, ""},
      {" PUSHREF A\n PUSHI16 1\n ADD", 'e', 2707, ""},
  };
  for (const auto& c : cases) Check(c);
}

// Adding an empty string turns a decimal into text, so its digits can be compared exactly: 1.25 x
// 2 + 3 gives "5.5", and 1 / 3 keeps six decimals. Storing -2.5 in an int gives -3, whereas the
// real -2.9 in the assignment table gives -2.
TEST_F(OpsTest, DecimalsAndTheirOverflow) {
  const Cas cases[] = {
      {" PUSHREF Q\n PUSHSTR \"1.25\"\n ASSIGN\n PUSHVAL Q\n PUSHI16 2\n MUL\n PUSHI16 3\n ADD\n PUSHSTR \"\"\n ADD",
       's', 0, "5.5"},
      {" PUSHREF Q\n PUSHSTR \"1\"\n ASSIGN\n PUSHVAL Q\n PUSHI16 3\n DIV\n PUSHSTR \"\"\n ADD", 's', 0, "0.333333"},
      {" PUSHREF Q\n PUSHSTR \"604462909807314587.353087\"\n ASSIGN\n PUSHVAL Q\n PUSHVAL Q\n ADD", 'e', 2722, ""},
      {" PUSHREF Q\n PUSHSTR \"604462909807.314587\"\n ASSIGN\n PUSHVAL Q\n PUSHVAL Q\n MUL", 'e', 2722, ""},
      {" PUSHREF Q\n PUSHSTR \"2.5\"\n ASSIGN\n PUSHREF Q\n INC\n PUSHVAL Q\n PUSHSTR \"1\"\n GT", 'i', 1, ""},
      {" PUSHREF Q\n PUSHSTR \"-2.5\"\n ASSIGN\n PUSHVAL Q\n PUSHREF I\n PUSHVAL Q\n ASSIGN\n POP\n PUSHVAL I", 'i',
       -3, ""},
  };
  for (const auto& c : cases) Check(c);
}

// Equality of reals has a tolerance: a gap of 0.000005 is equal, 0.00001 is not. Text compares
// byte by byte, a prefix being the smaller. OR reports a text operand even when its first operand
// is already true. APPROXEQ ignores case, accents and outer spaces, yet blanks differ from an
// empty string.
TEST_F(OpsTest, ComparisonsAndLogic) {
  const Cas cases[] = {
      {" PUSHI16 12\n PUSHSTR \"12\"\n EQ", 'i', 1, ""},
      {" PUSHR8 1.0\n PUSHR8 1.000005\n EQ", 'i', 1, ""},
      {" PUSHR8 1.0\n PUSHR8 1.00001\n EQ", 'i', 0, ""},
      {" PUSHR8 1.0\n PUSHR8 1.000005\n EQ_R", 'i', 1, ""},
      {" PUSHR4 1.5\n PUSHR8 1.5\n EQ", 'i', 1, ""},
      {" PUSHSTR \"abc\"\n PUSHSTR \"abd\"\n LT", 'i', 1, ""},
      {" PUSHSTR \"ab\"\n PUSHSTR \"abc\"\n LT", 'i', 1, ""},
      {" PUSHSTR \"\"\n PUSHSTR \"a\"\n LT", 'i', 1, ""},
      {" PUSHSTR \"\\xE9\"\n PUSHSTR \"z\"\n GT", 'i', 1, ""},  // unsigned bytes
      {" PUSHI32 -1\n PUSHI16 1\n LT", 'i', 1, ""},
      {" PUSHI16 3\n PUSHI16 4\n GE_I", 'i', 0, ""},
      {" PUSHI16 3\n PUSHR8 0\n AND", 'i', 0, ""},
      {" PUSHI16 3\n PUSHR8 0\n OR", 'i', 1, ""},
      {" PUSHI16 0\n NOT", 'i', 1, ""},
      {" PUSHSTR \"a\"\n NOT", 'e', 2713, ""},
      {" PUSHSTR \"a\"\n PUSHI16 1\n AND", 'e', 2713, ""},
      {" PUSHI16 1\n PUSHSTR \"a\"\n OR", 'e', 2713, ""},
      {" PUSHSTR \"  abc \"\n PUSHSTR \"ABC\"\n APPROXEQ", 'i', 1, ""},
      {" PUSHSTR \"   \"\n PUSHSTR \"  \"\n APPROXEQ", 'i', 1, ""},
      {" PUSHSTR \"  \"\n PUSHSTR \"\"\n APPROXEQ", 'i', 0, ""},
      {" PUSHSTR \"\\xE9t\\xE9\"\n PUSHSTR \"ETE\"\n APPROXEQ", 'i', 1, ""},
      {" PUSHSTR \"a\"\n PUSHI16 1\n APPROXEQ", 'e', 4240, ""},
  };
  for (const auto& c : cases) Check(c);
}

// Positions start at 1 and ranges are clipped rather than refused: 2 to 10 of "ABCDE" gives
// "BCDE", 4 to 2 gives nothing. The rows on S and T also read the operands back, to show that T,
// or S when the sum is popped or goes elsewhere, keeps its text. The doubling loop has no exit but
// the error.
TEST_F(OpsTest, StringsAndSubstrings) {
  const Cas cases[] = {
      {" PUSHSTR \"AB\"\n PUSHI16 12\n ADD", 's', 0, "AB12"},
      {" PUSHSTR \"ABCDE\"\n PUSHI16 2\n PUSHI16 10\n SUBFT", 's', 0, "BCDE"},
      {" PUSHSTR \"ABCDE\"\n PUSHI16 4\n PUSHI16 2\n SUBFT", 's', 0, ""},
      {" PUSHSTR \"ABC\"\n PUSHI16 0\n CHARAT", 's', 0, ""},
      {" PUSHSTR \"ABC\"\n PUSHI16 3\n CHARAT", 's', 0, "C"},
      {" PUSHSTR \"ABCDE\"\n PUSHI16 2\n PUSHI16 3\n SUBFL", 's', 0, "BCD"},
      {" PUSHSTR \"ABCDE\"\n PUSHI16 2\n SUBTO", 's', 0, "AB"},
      {" PUSHSTR \"ABCDE\"\n PUSHI32 -5\n SUBFROM", 's', 0, "ABCDE"},
      {" PUSHSTR \"ABCDE\"\n PUSHSTR \"x\"\n SUBFROM", 'e', 2713, ""},
      {" PUSHSTR \"\"\n PUSHI16 1\n CHARAT", 's', 0, ""},
      // A variable set to itself plus a string, and the near cases.
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF S\n PUSHVAL S\n PUSHSTR \"cd\"\n ADD\n ASSIGN\n PUSHVAL S",
       's', 0, "abcd"},
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF T\n PUSHSTR \"cd\"\n ASSIGN\n"
       " PUSHREF S\n PUSHVAL S\n PUSHVAL T\n ADD\n ASSIGN\n PUSHVAL S\n PUSHVAL T\n ADD", 's', 0, "abcdcd"},
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF S\n PUSHVAL S\n PUSHVAL S\n ADD\n ASSIGN\n PUSHVAL S",
       's', 0, "abab"},
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF T\n PUSHVAL S\n PUSHSTR \"x\"\n ADD\n ASSIGN\n"
       " PUSHVAL T\n PUSHVAL S\n ADD", 's', 0, "abxab"},
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF S\n PUSHVAL S\n PUSHI16 7\n ADD\n ASSIGN\n PUSHVAL S",
       's', 0, "ab7"},
      {" PUSHREF S\n PUSHSTR \"ab\"\n ASSIGN\n PUSHREF S\n PUSHVAL S\n PUSHSTR \"x\"\n ADD\n POP\n PUSHVAL S",
       's', 0, "ab"},
      // Doubled until it no longer fits in a string.
      {" PUSHREF S\n PUSHSTR \"a\"\n ASSIGN\nl:\n PUSHREF T\n PUSHVAL S\n ASSIGN\n"
       " PUSHREF S\n PUSHVAL S\n PUSHVAL T\n ADD\n ASSIGN\n JMP l", 'e', 2712, ""},
  };
  for (const auto& c : cases) Check(c);
}

// Each kind of place cuts or fills in its own way. With length 3, CF keeps "ABC" while CL and CZ
// keep only "AB"; FX is filled with spaces and CP with zero bytes. The high byte of a numtext
// length is its width (0x78 is 120), so NT has width 5 and the six digits of 123456 are refused.
TEST_F(OpsTest, AssignmentIntoEveryKindOfPlace) {
  const Cas cases[] = {
      {" PUSHREF CF\n PUSHSTR \"ABCDE\"\n ASSIGN\n PUSHVAL CF", 's', 0, "ABC"},
      {" PUSHREF FX\n PUSHSTR \"AB\"\n ASSIGN\n PUSHVAL FX", 's', 0, "AB        "},
      {" PUSHREF CL\n PUSHSTR \"ABCDE\"\n ASSIGN\n PUSHVAL CL", 's', 0, "AB"},
      {" PUSHREF CZ\n PUSHSTR \"ABCDE\"\n ASSIGN\n PUSHVAL CZ", 's', 0, "AB"},
      {" PUSHREF CZ\n PUSHSTR \"\"\n ASSIGN\n PUSHVAL CZ\n PUSHSTR \"x\"\n ADD", 's', 0, "x"},
      {" PUSHREF CP\n PUSHSTR \"ABCDE\"\n ASSIGN\n PUSHVAL CP", 'b', 8, "ABCDE\0\0\0"},
      {" PUSHREF C\n PUSHSTR \"\"\n ASSIGN\n PUSHVAL C", 's', 0, " "},
      {" PUSHREF O\n PUSHI16 200\n ASSIGN\n PUSHVAL O", 'i', 200, ""},
      {" PUSHREF U\n PUSHI32 65535\n ASSIGN\n PUSHVAL U", 'l', 65535, ""},
      {" PUSHREF NT\n PUSHSTR \"3.14159\"\n ASSIGN\n PUSHVAL NT", 'r', 3.14, ""},
      {" PUSHREF NT\n PUSHI32 123456\n ASSIGN\n PUSHVAL NT", 'e', 2722, ""},
      {" PUSHREF R6\n PUSHR8 -1234.5\n ASSIGN\n PUSHVAL R6", 'r', -1234.5, ""},
      {" PUSHREF I\n PUSHI32 40000\n ASSIGN\n PUSHVAL I", 'e', 4221, ""},
      {" PUSHREF I\n PUSHR4 -2.9\n ASSIGN\n PUSHVAL I", 'i', -2, ""},
      {" PUSHREF I\n PUSHSTR \"7\"\n ASSIGN\n PUSHVAL I", 'i', 7, ""},
      {" PUSHREF L\n PUSHSTR \"12345678901234567890123456789012345678901234567890\"\n ASSIGN\n PUSHVAL L", 'e', 1, ""},
      {" PUSHREF S\n PUSHI16 -5\n ASSIGN\n PUSHVAL S", 's', 0, "-5"},
      {" PUSHREF S\n PUSHR8 0.1\n ASSIGN\n PUSHVAL S", 's', 0, "0.1"},
      {" PUSHREF S\n PUSHR4 0.1\n ASSIGN\n PUSHVAL S", 's', 0, "0.1"},
      {" PUSHREF A\n PUSHI16 1\n ASSIGN\n PUSHI16 0", 'e', 2707, ""},
  };
  for (const auto& c : cases) Check(c);
  // A numeric text of width 120 is read on its first 99 characters: the
  // right-aligned digits beyond them are not seen.
  Check({" PUSHREF NT2\n PUSHSTR \"7\"\n ASSIGN\n PUSHVAL NT2", 'r', 0, ""});
}

// A is 3 by 4 and takes one index at a time, each starting at 1: 3 then 4 reaches the last
// element, while 0 or 4 as first index is an error. An octet wraps from 255 to 0. The row on D
// counts on the variable starting at zero: 0 + 3 - 0.5 = 2.5.
TEST_F(OpsTest, ArraysAndIncrements) {
  const Cas cases[] = {
      {" PUSHREF A\n PUSHI16 3\n IDXREF\n PUSHI16 4\n IDXREF\n PUSHI16 99\n ASSIGN\n PUSHREF A\n PUSHI16 3\n IDXREF\n"
       " PUSHI16 4\n IDXVAL",
       'i', 99, ""},
      {" PUSHREF A\n PUSHI16 4\n IDXREF\n PUSHI16 1\n IDXVAL", 'e', 2709, ""},
      {" PUSHREF A\n PUSHI16 0\n IDXREF", 'e', 2709, ""},
      {" PUSHREF I\n PUSHI16 1\n IDXVAL", 'e', 2708, ""},
      {" PUSHREF I\n PUSHI16 41\n ASSIGN\n PUSHREF I\n INC\n PUSHVAL I", 'i', 42, ""},
      {" PUSHREF I\n PUSHI16 41\n ASSIGN\n PUSHREF_I I\n INC_I\n PUSHREF_I I\n DEC_I\n PUSHREF_I I\n DEC_I\n PUSHVAL I",
       'i', 40, ""},
      {" PUSHREF D\n PUSHI16 3\n ADDTO\n PUSHREF_R D\n PUSHR8 0.5\n SUBTOREF_R\n PUSHVAL D", 'r', 2.5, ""},
      {" PUSHREF L\n PUSHI32 65535\n ASSIGN\n PUSHREF L\n PUSHI16 1\n ADDTO\n PUSHVAL L", 'l', 65536, ""},
      {" PUSHREF O\n PUSHI16 255\n ASSIGN\n PUSHREF O\n INC\n PUSHVAL O", 'i', 0, ""},
      {" PUSHREF S\n INC\n PUSHI16 0", 'e', 2713, ""},
      {" PUSHREF I\n PUSHI16 7\n ASSIGN_I\n PUSHREF I\n PUSHI16 3\n SUBTOREF_I\n PUSHVAL_I I", 'i', 4, ""},
  };
  for (const auto& c : cases) Check(c);
}

// JZ16 looks at the low 16 bits only: 65536 has them all zero, so the jump is taken and the answer
// is 2. JF refuses a text even when its target is the very next instruction.
TEST_F(OpsTest, ControlFlowAndHousekeeping) {
  const Cas cases[] = {
      {" PUSHR8 0\n JF z\n PUSHI16 1\n JMP e\nz:\n PUSHI16 2\ne:", 'i', 2, ""},
      {" PUSHSTR \"x\"\n JF z\nz:\n PUSHI16 1", 'e', 2713, ""},
      {" PUSHI32 65536\n JZ16 z\n PUSHI16 1\n JMP e\nz:\n PUSHI16 2\ne:", 'i', 2, ""},
      {" PUSHI16 9\n PUSHI16 8\n POP", 'i', 9, ""},
      {" PUSHRES", 'e', 2717, ""},
      {" PUSHREF I\n ADDR2INT\n PUSHI32 0\n NE", 'i', 1, ""},
      {" PUSHI16 1\n ADDR2INT", 'e', 2713, ""},
      {" PUSHREF I\n PUSHI16 5\n ASSIGN\n PUSHREF I\n ZEROREF\n PUSHVAL I", 'i', 0, ""},
      {" PUSHSTR \"DBG3\"\n DUMP\n PUSHI16 1", 'i', 1, ""},
      {" PUSHSTR \"x\"\n INDVAL", 'e', 2710, ""},
      {" SETPROP 3\n PUSHVAL I", 'e', 4193, ""},
  };
  for (const auto& c : cases) Check(c);
  // Checked once after the table, so it does not tell which row showed a box.
  EXPECT_TRUE(Boxes().size() >= 1);
}

TEST_F(OpsTest, ArraysAbove64KiBAreRefusedAtBinding) {
  // 100 x 700 32-bit integers are 280,000 bytes: refused rather than given
  // 65,535 bytes that the indexes would overrun.
  WR_Type t{static_cast<std::uint8_t>(TYP_LONG | 0x80), 0, 0, {100, 700, 0}};
  // The size comes back whole, 100 x 700 x 4, not cut to 16 bits; a cut value could pass for a
  // size that fits.
  EXPECT_EQ(wWrTailleValeur(&t, false), 280000u);
  EXPECT_EQ(lWrNombreElements(&t), 70000);
  Load("module BIG\nvar B long dims=100,700\ncode\n PUSHI16 0\n SETRES\n RET\nend\n");
  // The code never touches B, so the error comes from binding the variable and not from using it.
  EXPECT_EQ(Call().err, 2704);
}

// Five characters into the eight bytes of CP are an error in debug mode; outside it, the
// assignment table expects the same store to succeed and fill the rest with zeros.
TEST_F(OpsTest, TheCompositeVariableSizeCheckInDebugMode) {
  bWrFixeModeDebug(true);
  Check({" PUSHREF CP\n PUSHSTR \"ABCDE\"\n ASSIGN\n PUSHI16 0", 'e', 4238, ""});
  // A failed assertion in Check returns only from Check, so this line is still reached and the
  // mode does not stay on for later tests.
  bWrFixeModeDebug(false);
}

}  // namespace
