// The general function library, called from assembled programs through
// the built-in call: tables of cases per group, errors with their texts,
// overloads, and the date and random references.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/msg.h"
#include "data/qf_noms.h"
#include "data/sql_noms.h"
#include "kv/segment.h"
#include "output/imp.h"
#include "output/imp_point.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sbtest.h"
#include "win/clipboard.h"
#include "win/journal.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/session.h"

namespace {

using namespace kv;
using namespace sbtest;

// Declarations put at the head of each program that Prog builds. Their order matters:
// ConvertedArgumentsAreNotWrittenBack takes L as the neighbour of I, U as that of O and Q as that
// of F, so a new variable must not be put between those pairs.
const char* kVars = "var R real6\nvar I int\nvar L long\nvar D real8\nvar F real4\nvar Q dec\nvar O octet\nvar U uint\n"
                    "var C car\nvar NT numtext len=0x0502\nvar S dyn\n";

// One row of a table: a piece of program and what it must give. The kind decides how num and text
// are read, so a field the kind has no use for is filled with 0 or "". A double holds any 32-bit
// integer exactly, which lets num serve for integers, reals and error ids alike.
struct Cas {
  const char* code;  // instructions leaving the result pending
  char kind;         // 'i' int16, 'l' int32, 'r' real8, 'f' real4, 'q' decimal, 's' text, 'n' none, 'e' error
  double num;        // expected number, text length for 's' with bytes, or error id
  const char* text;  // expected text, or a part of the error box
};

// Fixture shared by the groups below. Prog wraps a fragment into a module, loads it and calls it;
// Check runs one row and compares the outcome; Table feeds rows to Check one after the other. The
// library is stopped and started again for each test, while the rows of one table share the same
// library run, so a row can depend on what an earlier one left.
class LibTest : public SbTest {
 protected:
  // Number of the last module built. Prog raises it before use, so the programs of one test are
  // named L1, L2 and so on and do not share a name.
  int n_ = 0;
  void SetUp() override {
    SbTest::SetUp();
    nLIB_Arrete();  // when the interpreter's start has started the library
    // Starting here, after the stop, gives the test a new library run: the identifiers of 0x1D0,
    // for example, count from 1 again.
    ASSERT_TRUE(bLIB_Demarre());
  }
  // The library is stopped while the base fixture is still up, the reverse of the order in SetUp.
  void TearDown() override {
    nLIB_Arrete();
    SbTest::TearDown();
  }
  // The program leaves the built-in's result as its own (none for `none`).
  Issue Prog(const std::string& code, bool none = false) {
    // PUSHRES puts the built-in's result on the stack and SETRES makes it the program's own. A
    // fragment that sets its own result either passes `none` or ends with its own RET, and then
    // this tail is not reached.
    std::string tail = none ? "\n RET\nend\n" : "\n PUSHRES\n SETRES\n RET\nend\n";
    std::string src = "module L" + std::to_string(++n_) + "\n" + kVars + "code\n" + code + tail;
    Load(src);
    // Cleared between the load and the call, so that what a test later reads from the boxes comes
    // from this run and a count of 1 means one box shown by the program.
    win::MsgBoxClearJournal();
    return Call();
  }
  // Runs one row and compares. An error row stops at the error id and the box text; any other row
  // must end with err 0 and then has its result read according to the kind. The string count taken
  // before the run must be found again at the end, so a built-in that keeps a string makes the row
  // fail.
  void Check(const Cas& c) {
    SCOPED_TRACE(c.code);
    std::uint16_t live = wWrNbChaines();
    Issue r = Prog(c.code, c.kind == 'n');
    // A fatal gtest failure leaves just the function where it occurs, so one raised inside Prog
    // has to be looked for here before r is used.
    if (HasFatalFailure()) return;
    if (c.kind == 'e') {
      EXPECT_EQ(r.err, static_cast<std::uint16_t>(c.num));
      // Fatal, because back() on an empty list is undefined. The text of a row is searched for
      // inside the last box, so it can be a fragment such as "(Max)".
      ASSERT_FALSE(Boxes().empty());
      EXPECT_NE(Boxes().back().find(c.text), std::string::npos) << Boxes().back();
      // The failed program leaves its context behind. It is freed and a new one created, so the
      // next row of the table does not start from the state of the error; the string count is not
      // compared on this path.
      vWrLibereContexte();
      pstWrCreeContexte(nullptr, false);
      return;
    }
    // When a row fails unexpectedly the last box is printed, as it usually tells why; the test for
    // an empty list keeps the message itself from failing.
    ASSERT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes().back());
    switch (c.kind) {
      case 'i': EXPECT_EQ(Int(), static_cast<int>(c.num)); break;
      case 'l': EXPECT_EQ(Long(), static_cast<std::int32_t>(c.num)); break;
      // The tolerance has a relative and an absolute part. For 1024 it is about 1.025e-9; for an
      // expected 0 the relative part vanishes and 1e-12 remains, so a sine or cotangent that ends
      // near zero still passes.
      case 'r': EXPECT_NEAR(Real(), c.num, std::fabs(c.num) * 1e-12 + 1e-12); break;
      // The type is checked as well as the value: Result() gives the raw stack entry, and r4 is
      // the right member of its union only when the type is TYP_REEL4.
      case 'f': {
        WR_EntreePile e = Result();
        EXPECT_EQ(e.t.cType, TYP_REEL4);
        EXPECT_FLOAT_EQ(e.v.r4, static_cast<float>(c.num));
        break;
      }
      // A decimal has its expected value in text, such as "-1.3", and num is ignored. Comparing
      // the digits avoids a passage through a binary real, which could not hold them exactly.
      case 'q': {
        WR_EntreePile e = Result();
        EXPECT_EQ(e.t.cType, TYP_DECIMAL);
        char buf[64];
        EXPECT_STREQ(vWrDecimalTexte(e, buf), c.text);
        break;
      }
      case 's': {
        // A num of 0 means that the text ends at its terminator. A row whose result holds zero
        // bytes gives the length instead: "ab\0\0" with 4 is compared over four bytes, where the
        // plain form would stop after "ab". An expected empty text is written with num 0.
        std::string want = c.num ? std::string(c.text, static_cast<std::size_t>(c.num)) : std::string(c.text);
        EXPECT_EQ(Text(), want);
        break;
      }
      case 'n': EXPECT_EQ(Result().t.cType, 0); break;
    }
    EXPECT_EQ(wWrNbChaines(), live);
  }
  // Declared here and defined further down, once sb/decimal.h has been included. The caller
  // supplies buf, which must stay alive as long as the returned text is used.
  static const char* vWrDecimalTexte(const WR_EntreePile& e, char* buf);
  // Rows run in the order written. A fatal failure in Check ends that row alone and the loop goes
  // on, so one wrong row can bring down later rows that count on its effect. Rows may hold c_str()
  // of temporary strings: these live until the end of the full expression, that is until Table has
  // returned.
  void Table(std::initializer_list<Cas> cases) {
    for (const Cas& c : cases) Check(c);
  }
};

}  // namespace

// Decimal results are compared through their text.
#include "sb/decimal.h"
// Defined outside the unnamed namespace block but still a member of the class declared in it,
// which is allowed because both are in the same translation unit.
const char* LibTest::vWrDecimalTexte(const WR_EntreePile& e, char* buf) { return kv::vWrDecimalVersTexte(buf, e.v.dec); }

namespace {

// The high byte of a number gives the family and the low byte the row: 0x1EC is row 0xEC of family
// 1. French and English names come joined by a slash, and one name stands alone when there is no
// second one to show, as for "Complete".
TEST_F(LibTest, NamesOfBuiltIns) {
  EXPECT_STREQ(pszSbNomFonction(0x101), "Majuscule/Upper");
  EXPECT_STREQ(pszSbNomFonction(0x103), "Complete");
  EXPECT_STREQ(pszSbNomFonction(0x150), "iAper\xE7u/iPreview");
  EXPECT_STREQ(pszSbNomFonction(0x1EC), "INIEcrit/INIWrite");
  // Having no name does not mean that a row is empty: 0x1ED carries overloads and refuses its
  // calls, as OverloadResolutionErrors shows. Row 0 of the family has no name either, and 0x501
  // belongs to a family without names.
  EXPECT_EQ(pszSbNomFonction(0x1ED), nullptr);
  EXPECT_EQ(pszSbNomFonction(0x1EF), nullptr);
  EXPECT_EQ(pszSbNomFonction(0x100), nullptr);
  EXPECT_EQ(pszSbNomFonction(0x501), nullptr);
  EXPECT_STREQ(pszSbNomFonction(0x301), "RepriseSaisie/ReturnToCapture");
  EXPECT_STREQ(pszSbNomFonction(0x37D), "MDIMenuFen\xEAtre/MDIWindowMenu");
  EXPECT_STREQ(pszSbNomFonction(0x37F), "MDIMere/MDIMother");
  EXPECT_EQ(pszSbNomFonction(0x380), nullptr);
}

// The database and SQL statements are named from the tables of data access:
// first and last rows, the rows whose two names are the same text, and the
// numbers beyond.
TEST_F(LibTest, NamesOfDatabaseAndSqlStatements) {
  const struct {
    std::uint16_t number;
    const char* name;  // null: none
  } cases[] = {
      {0x201, "HAjoute/HAdd"},
      {0x203, "HCreation"},
      {0x207, "QfTermine/QfDone"},
      {0x220, "HConvertE"},
      {0x227, "HConvertP"},
      {0x22B, "HLitPrecedentBloqueSiTrouve/HReadPreviousIfFoundLock"},
      {0x264, "HConvertM"},
      {0x268, "HDBCreation"},
      {0x26F, "HChangeCle/HChangeKey"},
      {0x200, nullptr},
      {0x270, nullptr},
      {0x2FF, nullptr},
      {0x401, "OLDqeConnect"},
      {0x40C, "odConnect"},
      {0x41F, "HOuvreAnalyse/HOpenAnalysis"},
      {0x426, "HFermeAnalyse/hCloseAnalysis"},
      {0x42E, "HColChar"},
      {0x42F, "SQLExec"},
      {0x437, "SQLPrecedent/SQlPrevious"},
      {0x43D, "SQLListeSource/SQLListSource"},
      {0x441, "odNumCols"},
      {0x442, "qeNumCols"},
      {0x400, nullptr},
      {0x443, nullptr},
      {0x4FF, nullptr},
  };
  // The trace prints the number in decimal, so a failure on 0x26F shows as 623.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const char* n = pszSbNomFonction(c.number);
    if (c.name) EXPECT_STREQ(n, c.name);
    else EXPECT_EQ(n, nullptr);
  }
}

// The name texts by position: French at 2k - 1, English at 2k, nothing
// outside; no statement takes another's French name.
TEST_F(LibTest, NameTextsByPosition) {
  // Positions follow from the call numbers. 0x26F is row 111, so its French name is at 2 * 111 - 1
  // = 221 and the English one at 222; 0x431 is row 49, which gives 97 and 98.
  EXPECT_STREQ(pszQF_NomFonction(1), "HAjoute");
  EXPECT_STREQ(pszQF_NomFonction(2), "HAdd");
  EXPECT_STREQ(pszQF_NomFonction(221), "HChangeCle");
  EXPECT_STREQ(pszQF_NomFonction(222), "HChangeKey");
  EXPECT_STREQ(pszSQL_NomFonction(97), "SQLConnecte");
  EXPECT_STREQ(pszSQL_NomFonction(98), "SQLConnect");
  EXPECT_STREQ(pszSQL_NomFonction(132), "qeNumCols");
  // The first position past the end is 223 for a table of 111 rows and 133 for one of 66. Zero and
  // a negative position must give null too, not an entry before the table.
  for (std::int16_t i : {0, -1, 223, 0x7FFF}) EXPECT_EQ(pszQF_NomFonction(i), nullptr) << i;
  for (std::int16_t i : {0, -1, 133}) EXPECT_EQ(pszSQL_NomFonction(i), nullptr) << i;
  // Both lookups have the same signature, so a function pointer with its row count lets one loop
  // check the two tables.
  const struct {
    const char* (*texte)(std::int16_t);
    std::int16_t n;
  } tables[] = {{pszQF_NomFonction, QF_NB_FONCTIONS}, {pszSQL_NomFonction, SQL_NB_FONCTIONS}};
  for (const auto& t : tables) {
    std::set<std::string> french;
    for (std::int16_t k = 1; k <= t.n; ++k) {
      ASSERT_NE(t.texte(static_cast<std::int16_t>(2 * k)), nullptr) << k;
      // insert() reports through .second whether the text was new, so a French name met a second
      // time fails at its row k. The set is built again for each table, so the same name in both
      // tables would not be reported.
      EXPECT_TRUE(french.insert(t.texte(static_cast<std::int16_t>(2 * k - 1))).second) << k;
    }
  }
}

// Built-ins convert their copies of the arguments in place to the type they
// work in; only a flag 'O' writes a copy back. A variable passed by
// reference must come out as a variable passed by value: same value, and the
// variable declared after it untouched.
TEST_F(LibTest, ConvertedArgumentsAreNotWrittenBack) {
  // The pieces from which one program is assembled. They are joined in the order setup, avant,
  // var, apres, and the push instruction put before var is what changes between the two runs.
  struct Cas2 {
    const char* setup;   // gives the variable and its neighbour their values
    const char* avant;   // arguments before the variable
    const char* var;     // the variable
    const char* apres;   // arguments after it and the call
    const char* voisin;  // the variable declared after it
    const char* attendu; // result, variable, neighbour
  };
  const Cas2 cases[] = {
      // Modulo works in 32 bits: I is a 16-bit integer
      {" PUSHREF I\n PUSHI16 100\n ASSIGN\n PUSHREF L\n PUSHI32 5\n ASSIGN\n", "", "I",
       " PUSHI16 7\n CALLBI 0x144 2\n", "L", "2 100 5"},
      // AppelDll widens a byte to 16 bits
      {" PUSHREF O\n PUSHI16 9\n ASSIGN\n PUSHREF U\n PUSHI16 500\n ASSIGN\n",
       " PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_somme16\"\n", "O", " PUSHI16 7\n CALLBI 0x153 4\n", "U", "16 9 500"},
      // VersChaine formats a 4-byte real as an 8-byte one
      {" PUSHREF F\n PUSHR4 1.5\n ASSIGN\n PUSHREF Q\n PUSHI16 3\n ASSIGN\n", "", "F",
       " PUSHSTR \"%.2f\"\n CALLBI 0x128 2\n", "Q", "1.50 1.5 3"},
  };
  for (const Cas2& c : cases) {
    std::string got[2];
    // Run 0 pushes the value and run 1 the reference. Both are compared with the same expected
    // text, so the test also fails when the two agree on a wrong answer.
    for (int byRef = 0; byRef < 2; ++byRef) {
      // The empty text pushed before the result turns each following ADD into a joining of texts
      // instead of a sum of numbers. The result, the variable and the neighbour so come back in
      // one text, such as "2 100 5".
      std::string code = std::string(c.setup) + c.avant + (byRef ? " PUSHREF " : " PUSHVAL ") + c.var + "\n" + c.apres +
                         " PUSHSTR \"\"\n PUSHRES\n ADD\n PUSHSTR \" \"\n ADD\n PUSHVAL " + c.var +
                         "\n ADD\n PUSHSTR \" \"\n ADD\n PUSHVAL " + c.voisin + "\n ADD\n SETRES";
      SCOPED_TRACE(code);
      // `none` is passed because the fragment already ends with SETRES; the usual tail would
      // replace the joined text by the pending result of the last built-in.
      ASSERT_EQ(Prog(code, true).err, 0) << (Boxes().empty() ? "" : Boxes().back());
      got[byRef] = Text();
    }
    EXPECT_EQ(got[0], c.attendu);
    EXPECT_EQ(got[1], c.attendu);
  }
}

// Limits are clipped, not refused, in most of the cutting functions. 0x115 and 0x116 take
// characters from the right and the left, or strip the spaces on that side when no length is
// given. In 0x118 a start of 0 acts as 1 and a length of 100 stops at the end of the text. 0x119
// gives a position from 1, or 0 when nothing is found: "bc" in "abcabc" searched from 3 is at 5.
TEST_F(LibTest, Strings) {
  // 0x1BC tells an empty field from a missing one: field 1 of ";b" is "", while field 3 of "a;b"
  // is the single byte 4. 0x11A refuses 10 characters times 6400, and a count of -1 as well, but
  // an empty text repeated -4 times is still empty. 0x106 reads as far as the text makes sense, so
  // "  -12.5e1xyz" is -125 and "0x10" is 0. 0x193 complements each byte: 0x61 becomes 0x9E.
  Table({
      {" PUSHSTR \"abc\"\n PUSHI16 5\n CALLBI 0x115 2", 's', 0, "abc"},
      {" PUSHSTR \"abc\"\n PUSHI16 -1\n CALLBI 0x115 2", 's', 0, "abc"},
      {" PUSHSTR \"abc\"\n PUSHI16 0\n CALLBI 0x115 2", 's', 0, ""},
      {" PUSHSTR \"abcd\"\n PUSHI16 2\n CALLBI 0x115 2", 's', 0, "cd"},
      {" PUSHSTR \"  ab \"\n CALLBI 0x115 1", 's', 0, "ab "},
      {" PUSHSTR \"  ab \"\n CALLBI 0x116 1", 's', 0, "  ab"},
      {" PUSHSTR \"abcd\"\n PUSHI16 2\n CALLBI 0x116 2", 's', 0, "ab"},
      {" PUSHSTR \"abcd\"\n PUSHI16 9\n CALLBI 0x116 2", 's', 0, "abcd"},
      {" PUSHSTR \"abcdef\"\n PUSHI16 0\n PUSHI16 2\n CALLBI 0x118 3", 's', 0, "ab"},
      {" PUSHSTR \"abcdef\"\n PUSHI16 7\n CALLBI 0x118 2", 's', 0, ""},
      {" PUSHSTR \"abcdef\"\n PUSHI16 3\n PUSHI16 100\n CALLBI 0x118 3", 's', 0, "cdef"},
      {" PUSHSTR \"abcdef\"\n CALLBI 0x118 1", 's', 0, "abcdef"},
      {" PUSHSTR \"abcabc\"\n PUSHSTR \"bc\"\n PUSHI16 3\n CALLBI 0x119 3", 'i', 5, ""},
      {" PUSHSTR \"abcabc\"\n PUSHSTR \"bc\"\n PUSHI16 7\n CALLBI 0x119 3", 'i', 0, ""},
      {" PUSHSTR \"abcabc\"\n PUSHSTR \"bc\"\n CALLBI 0x119 2", 'i', 2, ""},
      {" PUSHSTR \"abcabc\"\n PUSHSTR \"\"\n CALLBI 0x119 2", 'i', 0, ""},
      {" PUSHSTR \"abc\"\n PUSHSTR \"x\"\n PUSHI16 0\n CALLBI 0x119 3", 'i', 0, ""},
      {" PUSHSTR \"a;b\"\n PUSHI16 3\n PUSHSTR \";\"\n CALLBI 0x1BC 3", 's', 0, "\x04"},
      {" PUSHSTR \"a;b\"\n PUSHI16 2\n PUSHSTR \";\"\n CALLBI 0x1BC 3", 's', 0, "b"},
      {" PUSHSTR \";b\"\n PUSHI16 1\n PUSHSTR \";\"\n CALLBI 0x1BC 3", 's', 0, ""},
      {" PUSHSTR \"a\\x09b\\x09c\"\n PUSHI16 3\n CALLBI 0x1BC 2", 's', 0, "c"},
      {" PUSHSTR \"a\\x09b\"\n PUSHI16 0\n CALLBI 0x1BC 2", 's', 0, "a"},
      {" PUSHSTR \"\"\n PUSHI16 5\n CALLBI 0x1BC 2", 's', 0, ""},
      {" PUSHSTR \"ab\"\n PUSHI16 3\n CALLBI 0x11A 2", 's', 0, "ababab"},
      {" PUSHSTR \"ab\"\n PUSHI16 0\n CALLBI 0x11A 2", 's', 0, ""},
      {" PUSHSTR \"\"\n PUSHI16 -4\n CALLBI 0x11A 2", 's', 0, ""},
      {" PUSHSTR \"ab\"\n PUSHI16 -1\n CALLBI 0x11A 2", 'e', 2633, "param\xE8tre chaine trop long"},
      {" PUSHSTR \"abcdefghij\"\n PUSHI16 6400\n CALLBI 0x11A 2", 'e', 2633, "Repete/RepeatString"},
      {" PUSHSTR \"abc\"\n PUSHI16 5\n CALLBI 0x103 2", 's', 0, "abc  "},
      {" PUSHSTR \"abc\"\n PUSHI16 2\n CALLBI 0x103 2", 's', 0, "ab"},
      {" PUSHSTR \"abc\"\n PUSHI16 -1\n CALLBI 0x103 2", 'e', 2634, "'longueur' n\xE9gatif"},
      {" PUSHI16 3\n PUSHI16 -1\n CALLBI 0x103 2", 'e', 2634, "Complete"},
      {" PUSHSTR \"\\xE0\\xE9\\xE7\\xF4\\xFC\\xE1\\xFAz\"\n CALLBI 0x101 1", 's', 0, "AECOU\xE1\xFAZ"},
      {" PUSHSTR \"AbC\\xC9\"\n CALLBI 0x117 1", 's', 0, "abc\xC9"},
      {" PUSHSTR \"  a b  \"\n CALLBI 0x102 1", 's', 0, "a b"},
      {" PUSHSTR \"abc\"\n CALLBI 0x104 1", 'i', 3, ""},
      {" PUSHSTR \"\\xE9\"\n CALLBI 0x105 1", 'i', 0xE9, ""},
      {" PUSHSTR \"\"\n CALLBI 0x105 1", 'i', 0, ""},
      {" PUSHI16 65\n CALLBI 0x107 1", 's', 0, "A"},
      {" PUSHI16 0\n CALLBI 0x107 1", 's', 1, "\0"},
      {" PUSHI16 256\n CALLBI 0x107 1", 'e', 2635, "param\xE8tre hors bornes"},
      {" PUSHI16 -1\n CALLBI 0x107 1", 'e', 2635, "Caract/Charact"},
      {" PUSHSTR \"  -12.5e1xyz\"\n CALLBI 0x106 1", 'r', -125, ""},
      {" PUSHSTR \"3.e\"\n CALLBI 0x106 1", 'r', 3, ""},
      {" PUSHSTR \"abc\"\n CALLBI 0x106 1", 'r', 0, ""},
      {" PUSHSTR \"0x10\"\n CALLBI 0x106 1", 'r', 0, ""},
      {" PUSHSTR \"ab\\x01c\"\n CALLBI 0x193 1", 's', 0, "\x9E\x9D\xFE\x9C"},
      {" PUSHSTR \"\\x82t\\x82\"\n CALLBI 0x14D 1", 's', 0, "\xE9t\xE9"},
      {" PUSHSTR \"\\xE9t\\xE9\"\n CALLBI 0x14E 1", 's', 0, "\x82t\x82"},
      // a character reaches a built-in as a one-character text
      {" PUSHREF C\n PUSHI16 66\n ASSIGN\n PUSHVAL C\n CALLBI 0x104 1", 'i', 1, ""},
  });
}

// The escape texts of captions, the colour value and the type codes.
TEST_F(LibTest, CaptionGraphics) {
  // Captions start with the byte 0x1B. The literals are cut after it when the next letter is a
  // hexadecimal digit, since "\x1BFB" would be read as one long escape. Colours have red in the
  // low byte: 0x123456 gives 86, 52, 18, and 0x192 makes 1 + 2 * 256 + 3 * 65536 = 197121 from 1,
  // 2, 3. In 0x18F a text in place of a number leaves that coordinate out, and the last coordinate
  // written has four digits.
  Table({
      {" PUSHI32 0xFF0000\n CALLBI 0x189 1", 's', 0, "\x1B" "FB"},
      {" PUSHI32 0x123456\n CALLBI 0x189 1", 's', 0, "\x1B" "FRVB(86,52,18)"},
      {" PUSHI16 -1\n CALLBI 0x189 1", 's', 0, "\x1B" "FT"},
      {" PUSHI16 -2\n CALLBI 0x18A 1", 's', 0, "\x1BTS"},
      {" PUSHSTR \"RGB(1,2,3)\"\n CALLBI 0x18A 1", 's', 0, "\x1BTRGB(1,2,3)"},
      {" CALLBI 0x18B 0", 's', 0, "\x1BR(,,,)"},
      {" PUSHI16 7\n CALLBI 0x18C 1", 's', 0, "\x1B" "E(7,,,)"},
      {" PUSHI16 10\n PUSHI16 20\n PUSHI16 30\n PUSHI16 40\n PUSHI16 -2\n CALLBI 0x18B 5", 's', 0,
       "\x1BR(10,20,30,40,S)"},
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n PUSHI32 0xFF\n PUSHI16 0\n CALLBI 0x18C 6", 's', 0,
       "\x1B" "E(1,2,3,4,R,N)"},
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n PUSHI16 0\n CALLBI 0x18D 5", 's', 0, "\x1B" "D(1,2,3,4,N)"},
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n PUSHI16 0\n PUSHI16 0\n CALLBI 0x18D 6", 'e', 2714, "gLigne"},
      {" PUSHSTR \"logo.bmp\"\n CALLBI 0x18E 1", 's', 0, "\x1B" "BNlogo.bmp[]"},
      {" PUSHI16 2\n PUSHI16 5\n CALLBI 0x18E 2", 's', 0, "\x1B" "B2[5]"},
      {" PUSHI16 5\n PUSHI16 7\n CALLBI 0x18F 2", 's', 0, "\x1BX5\x1BY0007"},
      {" PUSHSTR \"a\"\n PUSHI16 7\n CALLBI 0x18F 2", 's', 0, "\x1BY0007"},
      {" PUSHI16 5\n PUSHSTR \"a\"\n CALLBI 0x18F 2", 's', 0, "\x1BX0005"},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n CALLBI 0x18F 2", 's', 0, ""},
      {" PUSHSTR \"C\"\n PUSHSTR \"mot\"\n CALLBI 0x190 2", 's', 0, "\x1B" "CCV(\x1Emot\x1E)"},
      {" PUSHSTR \"D\"\n PUSHSTR \"mot\"\n PUSHI16 4\n PUSHI16 9\n CALLBI 0x190 4", 's', 0, "\x1B" "CDV(\x1Emot\x1E,4,,9)"},
      {" PUSHSTR \"cle\"\n CALLBI 0x191 1", 's', 0, "\x1BVcle\x1BV"},
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n CALLBI 0x192 3", 'l', 197121, ""},
      {" PUSHI16 1\n CALLBI 0x19E 1", 'i', 1, ""},
      {" PUSHSTR \"x\"\n CALLBI 0x19E 1", 'i', 12, ""},
      {" PUSHR8 1.5\n CALLBI 0x19E 1", 'i', 8, ""},
  });
}

// The drawing functions outside a drawing draw nothing and answer nothing;
// a polygon's count must match its arguments; dPolice takes no number.
TEST_F(LibTest, DrawingArguments) {
  // The first argument of 0x19A counts points of two coordinates, and two more arguments may
  // follow. A count of 2 therefore accepts 1 + 4 + 2 = 7 arguments; a count of 3 with 5 arguments
  // has too few, and a count of 1 with 6 has too many. These counts are checked even though
  // nothing is being drawn.
  Table({
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n CALLBI 0x16C 4", 'n', 0, ""},
      {" CALLBI 0x170 0", 'n', 0, ""},
      {" PUSHI16 2\n PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n PUSHI16 0\n PUSHI16 0\n CALLBI 0x19A 7", 'n', 0,
       ""},
      {" PUSHI16 3\n PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n PUSHI16 4\n CALLBI 0x19A 5", 'e', 2715, "dPolygone"},
      {" PUSHI16 1\n PUSHI16 1\n PUSHI16 2\n PUSHI16 0\n PUSHI16 0\n PUSHI16 0\n CALLBI 0x19A 6", 'e', 2714,
       "dPolygone"},
      {" PUSHI16 12\n CALLBI 0x1BD 1", 'e', 2719, "dPolice"},
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n CALLBI 0x16C 3", 'e', 2715, "dRectangle"},
  });
}

// The error ids used throughout the tables: 2714 for too many arguments, 2715 for too few and 2719
// for a wrong type. The last one also names the position of the argument, counted from 1. The box
// contains the name of the built-in, which the rows use to check that the right one is blamed.
TEST_F(LibTest, StringErrors) {
  // One character more than 80, to go past the length that Val accepts; the digits themselves
  // would be valid.
  std::string longue(81, '1');
  Table({
      {" PUSHI16 3\n CALLBI 0x104 1", 'e', 2719, "Taille/Length, param\xE8tre 1"},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n CALLBI 0x104 2", 'e', 2714, "Trop de param\xE8tres envoy\xE9s"},
      {" CALLBI 0x104 0", 'e', 2715, "Pas assez de param\xE8tres envoy\xE9s (Taille/Length)"},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n CALLBI 0x115 2", 'e', 2719, "Droite/Right, param\xE8tre 2"},
      {" PUSHSTR \"a\"\n PUSHI16 1\n PUSHI16 1\n CALLBI 0x115 3", 'e', 2714, "un appel \xE0 une fonction standard du Sarbo"},
  });
  // The joined string is a temporary that lives until Check returns, so the pointer kept in the
  // row stays valid during the run.
  Check({(" PUSHSTR \"" + longue + "\"\n CALLBI 0x106 1").c_str(), 'e', 2633, "pendant Val"});
}

TEST_F(LibTest, SystemFunctions) {
  const char* copy = " PUSHREF I\n PUSHI16 0x4241\n ASSIGN\n PUSHREF C\n ADDR2INT\n PUSHREF I\n ADDR2INT\n PUSHI16 1\n"
                     " CALLBI 0x1D4 3\n PUSHVAL C\n CALLBI 0x105 1";
  // Each row is a separate program, yet the identifiers go on from 1 to 3: the counter belongs to
  // the library. The refused copies give the position of the bad address. With 32000 bytes the
  // addresses themselves are good, but the range runs past the end of the block.
  Table({
      // identifiers count from 1 within the library's run
      {" CALLBI 0x1D0 0", 'l', 1, ""},
      {" CALLBI 0x1D0 0", 'l', 2, ""},
      {" CALLBI 0x1D0 0", 'l', 3, ""},
      {" PUSHI16 1\n CALLBI 0x1D0 1", 'e', 2714, "iDonneIdentifiant"},
      // Transfert copies between the program's own blocks, never elsewhere
      {copy, 'i', 0x41, ""},
      {" PUSHI32 0x12340000\n PUSHREF I\n ADDR2INT\n PUSHI16 2\n CALLBI 0x1D4 3", 'e', 4315, "param\xE8tre 1"},
      {" PUSHREF I\n ADDR2INT\n PUSHI32 0x12340000\n PUSHI16 2\n CALLBI 0x1D4 3", 'e', 4315, "param\xE8tre 2"},
      {" PUSHREF C\n ADDR2INT\n PUSHREF I\n ADDR2INT\n PUSHI16 32000\n CALLBI 0x1D4 3", 'e', 4315, "param\xE8tre 1"},
  });
  // A stop and a start put the counter back, so the next identifier is 1 and not 4.
  nLIB_Arrete();
  ASSERT_TRUE(bLIB_Demarre());
  Check({" CALLBI 0x1D0 0", 'l', 1, ""});
}

// WHelp: help on help from the Windows folder, a file's index, a topic by
// context number (a real converted to a long) or by partial keyword.
TEST_F(LibTest, HelpReachesTheFileAndTopicAsked) {
  // The journal may already hold lines from earlier calls. Its size is noted first and the
  // comparison then covers the lines added after it.
  std::size_t before = win::journal::Read("WinHelp").size();
  // The journal must get four lines from these five programs, because the call with three
  // arguments is refused before any help is asked for. The real 70000.0 does not fit in 16 bits
  // and so shows that the context number travels as a long.
  Table({
      {" CALLBI 0x12A 0", 'n', 0, ""},
      {" PUSHSTR \"C:\\x5cAIDE\\x5cAPP.HLP\"\n CALLBI 0x12A 1", 'n', 0, ""},
      {" PUSHSTR \"APP.HLP\"\n PUSHR8 70000.0\n CALLBI 0x12A 2", 'n', 0, ""},
      {" PUSHSTR \"APP.HLP\"\n PUSHSTR \"Clie\"\n CALLBI 0x12A 2", 'n', 0, ""},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n PUSHSTR \"c\"\n CALLBI 0x12A 3", 'e', 2714, "WHelp"},
  });
  std::vector<std::string> lines;
  std::vector<win::journal::Event> events = win::journal::Read("WinHelp");
  for (std::size_t i = before; i < events.size(); ++i) lines.push_back(events[i].line);
  // The order of the calls is checked along with their contents. The first path is built from the
  // session's Windows folder, since that folder depends on where the tests run.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       win::session::WindowsDirDos() + "\\Winhelp.hlp\thelponhelp\t",
                       "C:\\AIDE\\APP.HLP\tindex\t",
                       "APP.HLP\tcontext\t70000",
                       "APP.HLP\tpartialkey\tClie",
                   }));
}

// The type of the argument often decides that of the result. Abs of -32768 stays -32768, as a
// 16-bit integer has no positive counterpart for it, while Abs of a 4-byte real gives an 8-byte
// one. Round goes away from zero at a half, so 2.5 gives 3 and -2.5 gives -3, and asking for 12
// decimals gives 10. 0x11E goes down, so -2.5 gives -3, and 0x11D gives the fraction without its
// sign.
TEST_F(LibTest, Numbers) {
  // Max and Min give a real for numbers and a text for texts; mixing the two blames argument 2,
  // whichever comes first. Angles are in degrees. Modulo keeps the sign of the dividend: -7 by 3
  // is -1 and 7 by -3 is 1. The smallest 32-bit integer by -1 must give 0, a division that
  // overflows if it is simply handed to the processor. BinaryNOT takes integers of either width
  // but no real.
  Table({
      {" PUSHI16 -5\n CALLBI 0x11B 1", 'i', 5, ""},
      {" PUSHI16 -32768\n CALLBI 0x11B 1", 'i', -32768, ""},
      {" PUSHI32 -70000\n CALLBI 0x11B 1", 'l', 70000, ""},
      {" PUSHR4 -1.5\n CALLBI 0x11B 1", 'r', 1.5, ""},
      {" PUSHREF Q\n PUSHR8 -2.5\n ASSIGN\n PUSHVAL Q\n CALLBI 0x11B 1", 'q', 0, "2.5"},
      {" PUSHR8 2.5\n CALLBI 0x11C 1", 'r', 3, ""},
      {" PUSHR8 -2.5\n CALLBI 0x11C 1", 'r', -3, ""},
      {" PUSHR8 1.23456\n PUSHI16 2\n CALLBI 0x11C 2", 'r', 1.23, ""},
      {" PUSHR8 1.23456\n PUSHI16 2\n PUSHI16 9\n CALLBI 0x11C 3", 'r', 1, ""},
      {" PUSHR8 0.123456789012345\n PUSHI16 12\n CALLBI 0x11C 2", 'r', 0.1234567890, ""},
      {" PUSHR8 1.5\n PUSHI16 -1\n CALLBI 0x11C 2", 'e', 2636, "d\xE9" "cimales' n\xE9gatif"},
      {" PUSHR8 1.5\n PUSHSTR \"2\"\n CALLBI 0x11C 2", 'e', 2719, "Arrondi/Round, param\xE8tre 2"},
      {" PUSHREF Q\n PUSHR8 -1.25\n ASSIGN\n PUSHVAL Q\n PUSHI16 1\n CALLBI 0x11C 2", 'q', 0, "-1.3"},
      {" PUSHR8 -2.5\n CALLBI 0x11E 1", 'r', -3, ""},
      {" PUSHR4 2.75\n CALLBI 0x11E 1", 'f', 2, ""},
      {" PUSHREF Q\n PUSHR8 -2.5\n ASSIGN\n PUSHVAL Q\n CALLBI 0x11E 1", 'q', 0, "-3"},
      {" PUSHR8 -2.25\n CALLBI 0x11D 1", 'r', 0.25, ""},
      {" PUSHI16 3\n PUSHI16 7\n PUSHI16 5\n CALLBI 0x11F 3", 'r', 7, ""},
      {" PUSHI16 3\n PUSHR8 -7\n PUSHI16 5\n CALLBI 0x120 3", 'r', -7, ""},
      {" PUSHSTR \"ab\"\n PUSHSTR \"abc\"\n CALLBI 0x11F 2", 's', 0, "abc"},
      {" PUSHSTR \"ab\"\n PUSHSTR \"\\xE9\"\n CALLBI 0x11F 2", 's', 0, "\xE9"},
      {" PUSHSTR \"ab\"\n PUSHSTR \"abc\"\n CALLBI 0x120 2", 's', 0, "ab"},
      {" PUSHI16 3\n PUSHSTR \"x\"\n CALLBI 0x11F 2", 'e', 2719, "(Max, param\xE8tre 2)"},
      {" PUSHSTR \"x\"\n PUSHI16 3\n CALLBI 0x11F 2", 'e', 2719, "(Max, param\xE8tre 2)"},
      {" CALLBI 0x11F 0", 'e', 2715, "(Max)"},
      {" PUSHR8 2\n PUSHR8 10\n CALLBI 0x121 2", 'r', 1024, ""},
      {" PUSHR8 -8\n PUSHR8 3\n CALLBI 0x121 2", 'r', -512, ""},
      {" PUSHR8 -8\n PUSHR8 0.5\n CALLBI 0x121 2", 'e', 2637, "racine Xi\xE8me"},
      {" PUSHR8 16\n CALLBI 0x122 1", 'r', 4, ""},
      {" PUSHR8 27\n PUSHI16 3\n CALLBI 0x122 2", 'r', 3, ""},
      {" PUSHR8 -1\n CALLBI 0x122 1", 'e', 2637, "Racine/Root"},
      {" PUSHR8 4\n PUSHI16 0\n CALLBI 0x122 2", 'e', 2638, "'racine Xi\xE8me' nul"},
      {" PUSHR8 1\n CALLBI 0x1A0 1", 'r', std::exp(1.0), ""},
      {" PUSHR8 1000\n CALLBI 0x183 1", 'r', std::log(1000.0), ""},
      {" PUSHR8 1000\n CALLBI 0x184 1", 'r', 3, ""},
      {" PUSHR8 0\n CALLBI 0x184 1", 'e', 2639, "Log d'un nombre"},
      {" PUSHR8 -1\n CALLBI 0x183 1", 'e', 2639, "pendant Ln"},
      {" PUSHR8 60\n CALLBI 0x185 1", 'r', 0.5, ""},
      {" PUSHR8 30\n CALLBI 0x186 1", 'r', 0.5, ""},
      {" PUSHR8 45\n CALLBI 0x187 1", 'r', 1, ""},
      {" PUSHR8 90\n CALLBI 0x187 1", 'e', 2640, "Tangente ind\xE9termin\xE9" "e"},
      {" PUSHR8 270\n CALLBI 0x187 1", 'e', 2640, "Tang/Tangent"},
      {" PUSHR8 45\n CALLBI 0x194 1", 'r', 1, ""},
      {" PUSHR8 90\n CALLBI 0x194 1", 'r', 0, ""},
      {" PUSHR8 180\n CALLBI 0x194 1", 'e', 2641, "Cotangente"},
      {" PUSHR8 0.5\n CALLBI 0x1AA 1", 'r', 30, ""},
      {" PUSHR8 0.5\n CALLBI 0x1AB 1", 'r', 60, ""},
      {" PUSHR8 1.5\n CALLBI 0x1AB 1", 'e', 2635, "ArcCosinus"},
      {" PUSHR8 1\n CALLBI 0x1AC 1", 'r', 45, ""},
      {" PUSHI16 -7\n PUSHI16 3\n CALLBI 0x144 2", 'l', -1, ""},
      {" PUSHI16 7\n PUSHI16 -3\n CALLBI 0x144 2", 'l', 1, ""},
      {" PUSHI32 -2147483648\n PUSHI16 -1\n CALLBI 0x144 2", 'l', 0, ""},
      {" PUSHI16 7\n PUSHI16 0\n CALLBI 0x144 2", 'e', 2706, "Division par z\xE9ro"},
      {" PUSHI16 7\n CALLBI 0x144 1", 'e', 2719, "(Modulo, param\xE8tre 2)"},
      {" PUSHI32 0x0F0F\n PUSHI16 0xFF\n CALLBI 0x1AD 2", 'l', 0x0F, ""},
      {" PUSHI32 0x0F00\n PUSHI16 0xF0\n CALLBI 0x1AE 2", 'l', 0x0FF0, ""},
      {" PUSHI32 0xFF\n PUSHI16 0x0F\n PUSHI16 1\n CALLBI 0x1AF 3", 'l', 0xF0, ""},
      {" PUSHI32 5\n CALLBI 0x1AD 1", 'e', 2719, "ETBinaire/BinaryAND, param\xE8tre 2"},
      {" PUSHI16 0\n CALLBI 0x1B0 1", 'i', -1, ""},
      {" PUSHI32 0\n CALLBI 0x1B0 1", 'l', -1, ""},
      {" PUSHR8 0\n CALLBI 0x1B0 1", 'e', 2719, "NONBinaire/BinaryNOT, param\xE8tre 1"},
  });
}

// Tangent refuses 90 and 270 by their value, but -90 goes through the computation. The cosine of a
// rounded -pi/2 is tiny and not zero, so the quotient is huge and finite, and the test asks for a
// size and not for an exact number.
TEST_F(LibTest, Tangent90BelowIsComputed) {
  Issue r = Prog(" PUSHR8 -90\n CALLBI 0x187 1");
  ASSERT_EQ(r.err, 0);
  EXPECT_GT(std::fabs(Real()), 1e15);
}

// The exponential of 1000 is beyond the largest double. It ends with err 0 and infinity as its
// result, and the box is the sole sign of trouble; the text is compared whole, including the line
// feed.
TEST_F(LibTest, MathErrorsShowTheLibraryBox) {
  Issue r = Prog(" PUSHR8 1000\n CALLBI 0x1A0 1");
  ASSERT_EQ(r.err, 0);
  EXPECT_TRUE(std::isinf(Real()));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "exp: OVERFLOW error\n");
}

TEST_F(LibTest, ToString) {
  // The thousands separator is a lone space. It is written between quotes so that it is not lost
  // as blank space around the value.
  ASSERT_TRUE(win::WriteProfileString("intl", "sThousand", "\" \""));
  // A comma is set as the decimal sign, so the rows can tell a pattern that follows the setting
  // from one that has a fixed point: ",2fs" gives "1 234 567,89" and "10.2fS" gives "1 234
  // 567.89".
  ASSERT_TRUE(win::WriteProfileString("intl", "sDecimal", ","));
  // The percent sign may be missing, and text before the pattern is kept. The value is converted
  // to what the pattern asks for: 12.5 under "%5d" becomes 12 on five columns. 70000 is 0x11170,
  // so "%lx" shows 11170 while "%x" keeps the low 16 bits and shows 1170. A text argument ignores
  // the pattern. Patterns that are not accepted give an empty text and no error.
  Table({
      {" PUSHR8 1234567.891\n PUSHSTR \"10.2fS\"\n CALLBI 0x128 2", 's', 0, "1 234 567.89"},
      {" PUSHR8 1234567.891\n PUSHSTR \",2fs\"\n CALLBI 0x128 2", 's', 0, "1 234 567,89"},
      {" PUSHR8 -1234.5\n PUSHSTR \"%.1fs\"\n CALLBI 0x128 2", 's', 0, "-1 234.5"},
      {" PUSHR8 12.5\n PUSHSTR \"%5d\"\n CALLBI 0x128 2", 's', 0, "   12"},
      {" PUSHI32 70000\n PUSHSTR \"%lx\"\n CALLBI 0x128 2", 's', 0, "11170"},
      {" PUSHI32 70000\n PUSHSTR \"%x\"\n CALLBI 0x128 2", 's', 0, "1170"},
      {" PUSHI16 255\n PUSHSTR \"%04X\"\n CALLBI 0x128 2", 's', 0, "00FF"},
      {" PUSHI16 42\n PUSHSTR \"Total: %5.1f\"\n CALLBI 0x128 2", 's', 0, "Total:  42.0"},
      {" PUSHR8 1.5\n CALLBI 0x128 1", 's', 0, "1.5"},
      {" PUSHSTR \"abc\"\n PUSHSTR \"%f\"\n CALLBI 0x128 2", 's', 0, "abc"},
      {" PUSHR8 1.5\n PUSHI16 2\n CALLBI 0x128 2", 'e', 2719, "VersChaine/ToString, param\xE8tre 2"},
      // patterns are parsed, never handed to a formatter as they stand
      {" PUSHR8 1.5\n PUSHSTR \"%s\"\n CALLBI 0x128 2", 's', 0, ""},
      {" PUSHR8 1.5\n PUSHSTR \"%n\"\n CALLBI 0x128 2", 's', 0, ""},
      {" PUSHR8 1.5\n PUSHSTR \"%f%f\"\n CALLBI 0x128 2", 's', 0, ""},
      {" PUSHR8 1.5\n PUSHSTR \"%99999f\"\n CALLBI 0x128 2", 's', 0, ""},
      {" PUSHR8 1.5\n PUSHSTR \"%*f\"\n CALLBI 0x128 2", 's', 0, ""},
  });
}

// Both conversions work in place on the 8 bytes of a double, and the 6-byte form occupies the
// first six. The test goes there and back, then looks at the bytes, and last tries values outside
// the range of the narrow form.
TEST_F(LibTest, SixByteReals) {
  // The list has both signs, zero, an exact fraction and values near the ends of the range. 3e-39
  // lies just above the smallest magnitude, 2^-128 or about 2.9e-39.
  for (double v : {0.0, 1.0, -1.0, 0.5, 1234.5625, -3.0e30, 3e-39}) {
    double r = v;
    ASSERT_EQ(nWrReel8VersReel6(&r), 0);
    std::uint8_t six[8];
    std::memcpy(six, &r, 8);
    // Zero has no leading 1 to imply, so an exponent byte of 0 stands for it.
    if (v == 0) {
      EXPECT_EQ(six[0], 0);
    }
    vWrReel6VersReel8(&r);
    // Of the five bytes after the exponent one bit is the sign, which leaves 39 bits of fraction
    // and an error below 1e-11 of the value. For zero the tolerance is 0 and the return must be
    // exact.
    EXPECT_NEAR(r, v, std::fabs(v) * 1e-11) << v;
  }
  double one = 1.0;
  nWrReel8VersReel6(&one);
  std::uint8_t b[6];
  std::memcpy(b, &one, 6);
  EXPECT_EQ(b[0], 129);  // bias 129, implicit leading 1, zero fraction
  // i starts at 1 because byte 0 is the exponent, checked just above.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(b[i], 0);
  double minus = -1.0;
  nWrReel8VersReel6(&minus);
  std::memcpy(b, &minus, 6);
  // The sign is the top bit of the last byte; with a zero fraction nothing else is set in it.
  EXPECT_EQ(b[5], 0x80);
  // The two ends are treated differently. A magnitude that is too small becomes zero and counts as
  // a success, while one that is too large returns 1, and the caller must then not read the six
  // bytes as a converted value.
  double tiny = 1e-40, huge = 1e40;
  EXPECT_EQ(nWrReel8VersReel6(&tiny), 0);
  std::memcpy(b, &tiny, 6);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(nWrReel8VersReel6(&huge), 1);
  EXPECT_EQ(huge, 1e40);  // left unchanged
}

// ---- dates ----

// Reference day number: days from 1 January 1800 counted one by one.
std::int32_t Reference(int y, int m, int d) {
  // A common year; the extra day of February is added in the loop over the months.
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 1900 is not a leap year, 2000 is.
  auto leap = [](int a) { return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0); };
  // 1 January 1800 is day 1 and not day 0, so 31 December 1799 is day 0.
  std::int32_t n = 1;
  for (int a = 1800; a < y; ++a) n += leap(a) ? 366 : 365;
  // Years before 1800 are taken off, which makes their day numbers zero or negative. For a given y
  // just one of the two year loops runs, and neither runs for 1800.
  for (int a = y; a < 1800; ++a) n -= leap(a) ? 366 : 365;
  // Adds the full months before m. The leap day counts when February is among them, so from March
  // on: 29 February 2000 is 73049 + 31 + 28 = 73108.
  for (int k = 1; k < m; ++k) n += len[k - 1] + (k == 2 && leap(y));
  return n + d - 1;
}

// Compares the library's formula with the slow count of Reference for the years 1583 to 9999, and
// then checks that the conversion back to a date is its inverse.
TEST_F(LibTest, DayNumbersMatchTheReference) {
  for (int year = 1583; year <= 9999; ++year) {
    std::int32_t jan1 = Reference(year, 1, 1);
    ASSERT_EQ(lLIB_NumeroJour(year, 1, 1), jan1) << year;
    ASSERT_EQ(lLIB_NumeroJour(year, 12, 31), Reference(year, 12, 31)) << year;
    // 1 March is the first day that depends on whether the year has a 29 February, and 31 December
    // ends the year, so together they would show a misplaced leap day.
    ASSERT_EQ(lLIB_NumeroJour(year, 3, 1), Reference(year, 3, 1)) << year;
    // jan1 + 59 is 1 March in a common year and 29 February in a leap year, the place where the
    // way back to a date is most easily off by one.
    for (std::int32_t n : {jan1, jan1 + 59, Reference(year, 12, 31)}) {
      std::int32_t yy, mm, dd;
      ASSERT_TRUE(bLIB_DateDuJour(n, &yy, &mm, &dd));
      ASSERT_EQ(lLIB_NumeroJour(yy, mm, dd), n);
    }
  }
  std::int32_t yy, mm, dd;
  // Day -79257 is 1 January 1583, the first date accepted. The day before it must be refused, not
  // turned into some date.
  EXPECT_FALSE(bLIB_DateDuJour(-79258, &yy, &mm, &dd));
  ASSERT_TRUE(bLIB_DateDuJour(-79257, &yy, &mm, &dd));
  // Packs the three parts into one number, so that a single comparison covers year, month and day.
  EXPECT_EQ(yy * 10000 + mm * 100 + dd, 15830101);
}

TEST_F(LibTest, WeekNumbers) {
  // 2006 begins on a Sunday, 2004 on a Thursday, 2010 on a Friday.
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2006, 1, 1)), 0);
  // A week begins on Monday, so 2 January 2006 opens week 1, Sunday the 8th still belongs to it
  // and the 9th begins week 2.
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2006, 1, 2)), 1);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2006, 1, 8)), 1);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2006, 1, 9)), 2);
  // A year that begins on a Thursday has its first days in week 1, and the following Monday, the
  // 5th, opens week 2.
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2004, 1, 1)), 1);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2004, 1, 5)), 2);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2010, 1, 3)), 0);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2010, 1, 4)), 1);
  EXPECT_EQ(lLIB_NumeroSemaine(lLIB_NumeroJour(2004, 12, 31)), 53);  // a Friday, not week 1 of 2005
  // Every week number is the count of Mondays passed (week 0 before the
  // first Monday when the year begins Friday to Sunday).
  for (int year : {1583, 1900, 2000, 2024, 9999}) {
    std::int32_t first = lLIB_NumeroJour(year, 1, 1), last = lLIB_NumeroJour(year, 12, 31);
    // Adding 657071 does two things: the sum stays positive for 1583, where day numbers go down to
    // -79257, and its remainder by 7 is the weekday with Monday as 1. Day 1 gives 3, a Wednesday.
    // A year that begins from Monday to Thursday starts in week 1, the others in week 0.
    std::int32_t week = ((first + 657071) % 7 >= 1 && (first + 657071) % 7 <= 4) ? 1 : 0;
    for (std::int32_t n = first; n <= last; ++n) {
      // The first day is left out because its week is already set above; without that test a year
      // beginning on a Monday would have its first week counted twice.
      if (n != first && (n + 657071) % 7 == 1) ++week;
      ASSERT_EQ(lLIB_NumeroSemaine(n), week) << year << " day " << n - first;
    }
  }
}

TEST_F(LibTest, Dates) {
  // The expected names come from the message table, so the test follows its wording. The two
  // strings must outlive the Table call, since the rows keep pointers into them.
  std::string mar = pszMSG_Texte(2774), juil = pszMSG_Texte(3449);
  // Times are counted in hundredths of a second: "01020304" is 360000 + 12000 + 300 + 4 = 372304,
  // and characters after the eighth are ignored. The way back lets the hours grow, so 36000000
  // gives "100000000", a hundred hours. The validity functions answer 0 for a bad text where the
  // conversions raise an error. Weekdays run from Monday as 1 to Sunday as 7: day 1 gives 3, day 5
  // gives 7. Day 200 falls in July 1800.
  Table({
      {" PUSHSTR \"18000101\"\n CALLBI 0x12C 1", 'l', 1, ""},
      {" PUSHSTR \"17991231\"\n CALLBI 0x12C 1", 'l', 0, ""},
      {" PUSHSTR \"15821231\"\n CALLBI 0x12C 1", 'e', 2643, "Date invalide"},
      {" PUSHSTR \"15830101\"\n CALLBI 0x12C 1", 'l', -79257, ""},
      {" PUSHSTR \"2000022\"\n CALLBI 0x12C 1", 'e', 2643, "DateVersEntier/DateToInteger"},
      {" PUSHI16 1\n CALLBI 0x124 1", 's', 0, "18000101"},
      {" PUSHI32 73108\n CALLBI 0x124 1", 's', 0, "20000229"},
      {" PUSHI32 73108\n PUSHSTR \"annee\"\n CALLBI 0x124 2", 's', 0, "2000"},
      {" PUSHI32 73108\n PUSHSTR \"M\"\n CALLBI 0x124 2", 's', 0, "02"},
      {" PUSHI32 73108\n PUSHSTR \"j\"\n CALLBI 0x124 2", 's', 0, "29"},
      {" PUSHI32 73108\n PUSHSTR \"x\"\n CALLBI 0x124 2", 's', 0, "20000229"},
      {" PUSHI32 73108\n PUSHI16 1\n CALLBI 0x124 2", 'e', 2719, "EntierVersDate/IntegerToDate, param\xE8tre 2"},
      {" PUSHI32 -79258\n CALLBI 0x124 1", 'e', 2643, "EntierVersDate"},
      {" PUSHSTR \"19000229\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"20000229\"\n CALLBI 0x14F 1", 'i', 1, ""},
      {" PUSHSTR \"2000022\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"15821231\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"2000a229\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"20001301\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"20000431\"\n CALLBI 0x14F 1", 'i', 0, ""},
      {" PUSHSTR \"20000229\"\n CALLBI 0x12D 1", 's', 0, "29/02/2000"},
      {" PUSHSTR \"\"\n CALLBI 0x12D 1", 's', 0, ""},
      {" PUSHSTR \"20000230\"\n CALLBI 0x12D 1", 'e', 2643, "DateVersChaine"},
      {" PUSHSTR \"2360\"\n CALLBI 0x1D1 1", 'i', 0, ""},
      {" PUSHSTR \"23595999\"\n CALLBI 0x1D1 1", 'i', 1, ""},
      {" PUSHSTR \"\"\n CALLBI 0x1D1 1", 'i', 1, ""},
      {" PUSHSTR \"12a0\"\n CALLBI 0x1D1 1", 'i', 0, ""},
      {" PUSHSTR \"01\"\n CALLBI 0x129 1", 'l', 360000, ""},
      {" PUSHSTR \"0102030499\"\n CALLBI 0x129 1", 'l', 372304, ""},
      {" PUSHSTR \"25\"\n CALLBI 0x129 1", 'e', 2645, "Heure invalide"},
      {" PUSHSTR \"\"\n CALLBI 0x12B 1", 's', 0, "00:00:00:00"},
      {" PUSHSTR \"123456\"\n CALLBI 0x12B 1", 's', 0, "12:34:56:00"},
      {" PUSHI32 372304\n CALLBI 0x126 1", 's', 0, "01020304"},
      {" PUSHI32 36000000\n CALLBI 0x126 1", 's', 0, "100000000"},
      {" PUSHI32 -1\n CALLBI 0x126 1", 'e', 2644, "param\xE8tre n\xE9gatif"},
      {" PUSHI16 1\n CALLBI 0x125 1", 'i', 3, ""},
      {" PUSHI16 5\n CALLBI 0x125 1", 'i', 7, ""},
      {" PUSHI16 6\n CALLBI 0x125 1", 'i', 1, ""},
      {" PUSHI16 1\n CALLBI 0x152 1", 's', 0, mar.c_str()},
      {" PUSHI32 -79257\n CALLBI 0x154 1", 'l', 0, ""},  // 1 January 1583, a Saturday
      {" PUSHI16 200\n CALLBI 0x1B9 1", 's', 0, juil.c_str()},
      {" PUSHSTR \"20060102\"\n CALLBI 0x151 1", 'l', 1, ""},
      {" PUSHSTR \"2006010\"\n CALLBI 0x151 1", 'e', 2643, "NumeroDeSemaine"},
      {" PUSHI16 1\n CALLBI 0x108 1", 'e', 2714, "DateSys"},
  });
}

TEST_F(LibTest, SystemDateAndTimeAreWellFormed) {
  // The clock's value cannot be known in advance, so the result of the first built-in is passed
  // straight to the one that checks dates, and the answer must be 1. The time is treated in the
  // same way below.
  ASSERT_EQ(Prog(" CALLBI 0x108 0\n PUSHRES\n CALLBI 0x14F 1").err, 0);  // DateValide(DateSys())
  EXPECT_EQ(Int(), 1);
  ASSERT_EQ(Prog(" CALLBI 0x109 0\n PUSHRES\n CALLBI 0x1D1 1").err, 0);
  EXPECT_EQ(Int(), 1);
}

TEST_F(LibTest, RandomSequence) {
  // s = s * 22695477 + 1, value = (s >> 16) & 0x7FFF, from the seed 7.
  std::uint32_t s = 7;
  // Advances the model by one draw. The library's generator moves on by one value per drawing call
  // too, so next() has to be called exactly once for each; a missed or extra call would shift the
  // comparisons that follow.
  auto next = [&] {
    s = s * 22695477u + 1u;
    return static_cast<int>((s >> 16) & 0x7FFF);
  };
  // Seeding and drawing take place in one program, and the draws after it are made by other
  // programs: the sequence is carried on by the library and not by the module.
  ASSERT_EQ(Prog(" PUSHI16 7\n CALLBI 0x127 1\n CALLBI 0x123 0").err, 0);
  EXPECT_DOUBLE_EQ(Real(), next() / 32768.0);
  ASSERT_EQ(Prog(" PUSHI16 6\n CALLBI 0x123 1").err, 0);
  // With one argument the range is 1 to n. The largest raw value gives 32767 * 6 / 32768 = 5 in
  // integer division, and the 1 added makes 6, so 7 is not reached.
  EXPECT_EQ(Int(), next() * 6 / 32768 + 1);
  ASSERT_EQ(Prog(" PUSHI16 -3\n PUSHI16 3\n CALLBI 0x123 2").err, 0);
  // From -3 to 3 there are seven values, hence the factor 7; raw value 0 gives -3 and 32767 gives
  // 6 - 3 = 3.
  EXPECT_EQ(Int(), next() * 7 / 32768 - 3);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Prog(" PUSHI16 1\n PUSHI16 3\n CALLBI 0x123 2").err, 0);
    int v = Int();
    // gtest evaluates its arguments once, so next() may be called inside the macro without drawing
    // twice from the model.
    EXPECT_EQ(v, next() * 3 / 32768 + 1);
  }
  // Comes after the comparisons, because the last row seeds the generator again and the model
  // would no longer match. The two refusals are for bounds in the wrong order and for an empty
  // range.
  Table({
      {" PUSHI16 5\n PUSHI16 3\n CALLBI 0x123 2", 'e', 2709, "D\xE9passement de borne"},
      {" PUSHI16 0\n CALLBI 0x123 1", 'e', 2709, "Hasard/Random"},
      {" CALLBI 0x127 0", 'n', 0, ""},
  });
}

// ---- the call interface ----

TEST_F(LibTest, ProfileStringsInWinIniAndANamedFile) {
  // The rows depend on one another: each read sees what the writes above it left. A write without
  // a value removes the key and a write with a section alone removes the section. In the form with
  // four arguments an integer 0 takes the place of the missing key or value, so that the file name
  // can stay in fourth position. Without a key, a read lists the keys, each followed by CR LF.
  Table({
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K1\"\n PUSHSTR \"v1\"\n CALLBI 0x1EC 3", 'i', 1, ""},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K2\"\n PUSHSTR \"v2\"\n CALLBI 0x1EC 3", 'i', 1, ""},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K1\"\n CALLBI 0x1EB 2", 's', 0, "v1"},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K9\"\n CALLBI 0x1EB 2", 's', 0, ""},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K9\"\n PUSHSTR \"def\"\n CALLBI 0x1EB 3", 's', 0, "def"},
      {" PUSHSTR \"Sec\"\n CALLBI 0x1EB 1", 's', 0, "K1\r\nK2\r\n"},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"\"\n CALLBI 0x1EB 2", 's', 0, "K1\r\nK2\r\n"},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K1\"\n CALLBI 0x1EC 2", 'i', 1, ""},
      {" PUSHSTR \"Sec\"\n CALLBI 0x1EB 1", 's', 0, "K2\r\n"},
      {" PUSHSTR \"Sec\"\n CALLBI 0x1EC 1", 'i', 1, ""},
      {" PUSHSTR \"Sec\"\n PUSHSTR \"K2\"\n PUSHSTR \"none\"\n CALLBI 0x1EB 3", 's', 0, "none"},
      // a private file
      {" PUSHSTR \"P\"\n PUSHSTR \"A\"\n PUSHSTR \"x\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EC 4", 'i', 1, ""},
      {" PUSHSTR \"P\"\n PUSHSTR \"B\"\n PUSHSTR \"y\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EC 4", 'i', 1, ""},
      {" PUSHSTR \"P\"\n PUSHSTR \"A\"\n PUSHSTR \"d\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EB 4", 's', 0, "x"},
      {" PUSHSTR \"P\"\n PUSHSTR \"A\"\n CALLBI 0x1EB 2", 's', 0, ""},  // not in WIN.INI
      {" PUSHSTR \"P\"\n PUSHSTR \"\"\n PUSHSTR \"d\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EB 4", 's', 0, "A\r\nB\r\n"},
      {" PUSHSTR \"P\"\n PUSHSTR \"A\"\n PUSHI16 0\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EC 4", 'i', 1, ""},
      {" PUSHSTR \"P\"\n PUSHSTR \"A\"\n PUSHSTR \"d\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EB 4", 's', 0, "d"},
      {" PUSHSTR \"P\"\n PUSHI16 0\n PUSHI16 0\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EC 4", 'i', 1, ""},
      {" PUSHSTR \"P\"\n PUSHSTR \"B\"\n PUSHSTR \"d\"\n PUSHSTR \"PRIV.INI\"\n CALLBI 0x1EB 4", 's', 0, "d"},
  });
  char buf[16];
  // Reads past the built-ins, directly through the profile functions. The default "gone" comes
  // back only if the section was really removed, while an empty default could be confused with an
  // empty value.
  win::GetProfileString("Sec", "K2", "gone", buf, sizeof buf);
  EXPECT_STREQ(buf, "gone");
}

TEST_F(LibTest, OverloadResolutionErrors) {
  // Two errors are told apart. 2719 means that no overload takes that type at that position; 4315
  // means that the type fits but not the value, as with 5 where an integer has to be 0. The count
  // of arguments has its own errors, 2714 and 2715.
  Table({
      {" PUSHSTR \"S\"\n PUSHI16 0\n PUSHI16 5\n PUSHSTR \"F.INI\"\n CALLBI 0x1EC 4", 'e', 4315,
       "Valeur du param\xE8tre incorrecte (INIEcrit/INIWrite, param\xE8tre 3)"},
      {" PUSHSTR \"S\"\n PUSHSTR \"K\"\n PUSHI16 1\n PUSHSTR \"F.INI\"\n CALLBI 0x1EC 4", 'e', 4315,
       "(INIEcrit/INIWrite, param\xE8tre 2)"},
      {" CALLBI 0x1EB 0", 'e', 2715, "Pas assez de param\xE8tres envoy\xE9s (INILit/INIRead)"},
      {" PUSHSTR \"a\"\n PUSHSTR \"a\"\n PUSHSTR \"a\"\n PUSHSTR \"a\"\n PUSHSTR \"a\"\n CALLBI 0x1EB 5", 'e', 2714,
       "INILit/INIRead"},
      {" PUSHSTR \"S\"\n PUSHI16 3\n CALLBI 0x1EC 2", 'e', 2719,
       "M\xE9lange de types incompatibles (INIEcrit/INIWrite, param\xE8tre 2)"},
      {" PUSHI16 3\n CALLBI 0x1EB 1", 'e', 2719, "INILit/INIRead, param\xE8tre 1"},
      // the rows without names carry the same overloads and always refuse
      {" PUSHSTR \"S\"\n CALLBI 0x1ED 1", 'e', 1, "l'appel d'une fonction standard"},
  });
}

TEST_F(LibTest, TheOverloadTableIsChecked) {
  // The row is asked for by its low byte, 0xEC, without the family. It is the row of INIWrite,
  // which the tests above use with several argument lists.
  const LIB_DescFonction* row = pstLIB_Ligne(0xEC);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->nSurcharges, 6);
  EXPECT_TRUE(bLIB_VerifieTableSurcharges(row, 1));
  // Two signatures with the same count, return type and parameter: a call could not choose between
  // them, so the check must refuse the table.
  LIB_Signature dup[2] = {{1, OUT_BOOL, {{PAR_TEXTE, nullptr}}}, {1, OUT_BOOL, {{PAR_TEXTE, nullptr}}}};
  // `bad` points at dup and does not copy it, so the changes made to dup below are seen by the
  // next check without building the row again.
  LIB_DescFonction bad{2, dup, nullptr, nullptr};
  EXPECT_FALSE(bLIB_VerifieTableSurcharges(&bad, 1));
  // A difference in the return type alone is enough for the check to accept the pair.
  dup[1].byTypRetour = OUT_SHORT;
  EXPECT_TRUE(bLIB_VerifieTableSurcharges(&bad, 1));
  // Return type 7 is not one that the check knows.
  dup[1].byTypRetour = 7;
  EXPECT_FALSE(bLIB_VerifieTableSurcharges(&bad, 1));
  // The return type is put right again first, so that the refusal that follows can come from the
  // parameter kind alone.
  dup[1].byTypRetour = OUT_SHORT;
  dup[1].param[0].nGenre = 6;
  EXPECT_FALSE(bLIB_VerifieTableSurcharges(&bad, 1));
}

TEST_F(LibTest, RowsWithoutHandlerLeaveNoResult) {
  // Three rows of family 1, among them row 0, that can be called without an error and give nothing
  // back.
  Table({
      {" CALLBI 0x1CF 0", 'n', 0, ""},
      {" CALLBI 0x1EF 0", 'n', 0, ""},
      {" CALLBI 0x100 0", 'n', 0, ""},
  });
}

TEST_F(LibTest, OtherFamiliesRefuseUnknownFunctions) {
  // The family decides how a call fails. Database statements answer 2608 with the statement's
  // name; an SQL number outside the table, 0x400 or 0x443, gives 2605; a known SQL statement with
  // too few arguments gives 2715. The row for 0x401 succeeds without doing anything.
  Table({
      // no analysis can be open yet: the statement is named in French only
      {" CALLBI 0x201 0", 'e', 2608, "Fonction Ostra File HAjoute:\nOstra File n'a pas \xE9t\xE9 initialis\xE9"},
      {" PUSHSTR \"CLIENT\"\n PUSHI32 3\n CALLBI 0x20A 2", 'e', 2608, "Fonction Ostra File HLit:\n"},
      {" CALLBI 0x26F 0", 'e', 2608, "Fonction Ostra File HChangeCle:\n"},
      {" CALLBI 0x301 0", 'e', 1, "Interface Sarbo / Korvan"},
      // the older SQL statements do nothing; the analysis queries are not named
      {" CALLBI 0x401 0", 'n', 0, ""},
      {" CALLBI 0x442 0", 'n', 0, ""},
      {" PUSHSTR \"DSN\"\n CALLBI 0x431 1", 'e', 2715, "(SQLConnecte/SQLConnect)\npendant l'appel d'une fonction SQL"},
      {" CALLBI 0x41F 0", 'e', 2715, "\npendant l'appel d'une fonction SQL"},
      {" CALLBI 0x443 0", 'e', 2605, "Fonction inconnue"},
      {" CALLBI 0x400 0", 'e', 2605, "Fonction inconnue"},
  });
}

TEST_F(LibTest, ArgumentsReachBuiltInsConverted) {
  // NT is a numeric text, yet Abs answers with a real, which shows that the conversion was made
  // before the built-in looked at its argument.
  Table({
      // a numeric text arrives as an 8-byte real
      {" PUSHREF NT\n PUSHSTR \"12.5\"\n ASSIGN\n PUSHVAL NT\n CALLBI 0x11B 1", 'r', 12.5, ""},
      // 50 arguments work, 51 is refused before any is touched
      {" PUSHI16 1\n PUSHI16 2\n PUSHI16 3\n CALLBI 0x11F 3", 'r', 3, ""},
  });
  std::string fifty, fiftyone;
  // Pushes the numbers in rising order, so a Max of 50 proves that the last of the fifty arguments
  // arrived.
  for (int i = 1; i <= 50; ++i) fifty += " PUSHI16 " + std::to_string(i) + "\n";
  Check({(fifty + " CALLBI 0x11F 50").c_str(), 'r', 50, ""});
  // Built on the fifty pushes, with one more and a count of 51. Both strings are named variables
  // here, so the pointers handed to Check stay valid.
  fiftyone = fifty + " PUSHI16 51\n CALLBI 0x11F 51";
  Check({fiftyone.c_str(), 'e', 2714, "Trop de param\xE8tres envoy\xE9s"});
}

TEST_F(LibTest, LongTextResults) {
  // 10 characters times 500 make 5000, more than the 1000 bytes of the usual result buffer and
  // well below the length that Repeat refuses.
  Issue r = Prog(" PUSHSTR \"abcdefghij\"\n PUSHI16 500\n CALLBI 0x11A 2");
  ASSERT_EQ(r.err, 0);
  std::string want;
  for (int i = 0; i < 500; ++i) want += "abcdefghij";
  EXPECT_EQ(Text(), want);
  // Measures the block behind the result pointer. The pointer does not tell its size, so the
  // selector is taken from it and the block is looked up.
  auto taille = [] {
    void* base = nullptr;
    win::DWORD size = 0;
    win::BlockOf(win::SelectorOf(E().pResBuf), &base, &size);
    return size;
  };
  // The call took the long result, then gave the grown buffer back.
  EXPECT_LT(taille(), 5001u);
  // The long result needed 5001 bytes with its terminator. A size below that and not under 1000
  // means that the buffer has shrunk again but still has its normal room.
  EXPECT_GE(taille(), 1000u);
  // a later short result still comes through the buffer
  ASSERT_EQ(Prog(" PUSHSTR \"abc\"\n CALLBI 0x101 1").err, 0);
  // Shows that the buffer is still usable after it was grown and given back.
  EXPECT_EQ(Text(), "ABC");
}

}  // namespace

namespace {

// ---- files ----

using LibFileTest = LibTest;

// The text "a", LF, "b", LF has four characters and takes six bytes in the file. The result of the
// write counts the bytes that went out, and the size on disk is compared with it. The handle is
// kept in I, since each later built-in replaces the pending result.
TEST_F(LibFileTest, TextModeWritesAndReadsLines) {
  // fCree gives a text-mode handle: each LF goes out as CR LF.
  ASSERT_EQ(Prog(" PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n CALLBI 0x12E 1\n PUSHRES\n ASSIGN\n"
                 " PUSHVAL I\n PUSHSTR \"a\\x0Ab\\x0A\"\n CALLBI 0x131 2\n PUSHRES\n"
                 " PUSHVAL I\n CALLBI 0x12F 1\n DROPRES\n SETRES\n RET").err, 0);
  EXPECT_EQ(Int(), 6);  // two more bytes than the text
  EXPECT_EQ(lDOS_FileSize("C:\\L.TXT"), 6);
  // Reading line by line gives "a", "b" and then the byte 4 at the end of the file. Mode 0x4800
  // joins the two bits explained below; writing "cd" with a count of 1 adds one byte, so the size
  // goes from 6 to 7. Failures of the file itself give values and not errors: -1 for an open or a
  // size, 0 for a read from a bad handle. Wrong arguments still raise 2715 and 2719.
  Table({
      {" PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n PUSHI16 0\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
       " PUSHVAL I\n CALLBI 0x1B6 1\n PUSHRES\n PUSHVAL I\n CALLBI 0x1B6 1\n PUSHRES\n ADD\n"
       " PUSHVAL I\n CALLBI 0x1B6 1\n PUSHRES\n ADD\n PUSHVAL I\n CALLBI 0x12F 1\n DROPRES\n SETRES\n RET",
       's', 0, "ab\x04"},
      // text mode reads CR LF as LF; 0x4000 reads the bytes as they are
      {" PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n PUSHI16 0\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
       " PUSHVAL I\n PUSHI16 10\n CALLBI 0x130 2\n PUSHRES\n PUSHVAL I\n CALLBI 0x12F 1\n DROPRES\n SETRES\n RET",
       's', 0, "a\nb\n"},
      {" PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n PUSHI32 0x4000\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
       " PUSHVAL I\n PUSHI16 10\n CALLBI 0x130 2\n PUSHRES\n PUSHVAL I\n CALLBI 0x12F 1\n DROPRES\n SETRES\n RET",
       's', 0, "a\r\nb\r\n"},
      // 0x800 opens at the end: a write appends
      {" PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n PUSHI32 0x4800\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
       " PUSHVAL I\n PUSHSTR \"cd\"\n PUSHI16 1\n CALLBI 0x131 3\n PUSHVAL I\n CALLBI 0x12F 1\n"
       " PUSHSTR \"C:\\\\L.TXT\"\n CALLBI 0x1C0 1", 'l', 7, ""},
      {" PUSHI16 -1\n PUSHI16 3\n CALLBI 0x130 2", 'i', 0, ""},
      {" PUSHSTR \"C:\\\\NONE.TXT\"\n PUSHI16 0\n CALLBI 0x132 2", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\NONE.TXT\"\n CALLBI 0x1C0 1", 'l', -1, ""},
      {" PUSHI16 99\n CALLBI 0x12F 1", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\L.TXT\"\n CALLBI 0x130 1", 'e', 2715, "fLit/fRead"},
      {" PUSHSTR \"C:\\\\L.TXT\"\n PUSHI16 1\n CALLBI 0x130 2", 'e', 2719, "fLit/fRead, param\xE8tre 1"},
  });
}

// Opens C:\L.TXT (mode 0) into I, runs `body`, closes it and returns S.
std::string AvecFichier(const std::string& body) {
  return " PUSHREF I\n PUSHSTR \"C:\\\\L.TXT\"\n PUSHI16 0\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n" + body +
         "\n PUSHVAL I\n CALLBI 0x12F 1\n PUSHVAL S\n SETRES\n RET";
}

// Reads one line and does S = S + (line + "|"). The bar marks where a line ended, which makes an
// empty line or a cut one visible in the collected text.
const char* kLigne = " PUSHREF S\n PUSHVAL S\n PUSHVAL I\n CALLBI 0x1B6 1\n PUSHRES\n PUSHSTR \"|\"\n ADD\n ADD\n ASSIGN\n";

TEST_F(LibFileTest, LinesFollowTheRealPosition) {
  std::string big(5000, 'x');
  // The lengths are chosen around blocks of 4096 bytes. The third line starts at byte 10; its 4095
  // letters and the CR fill one block exactly, so the LF is in the next. The line of 5000 is
  // longer than a block, and the last one has no line end.
  std::string content = "one\r\ntwo\r\n" + std::string(4095, 'y') + "\r\nlast\r\n" + big + "\r\nz";
  std::int16_t h;
  ASSERT_TRUE(bDOS_CreateFile("C:\\L.TXT", 15, &h));
  ASSERT_TRUE(bDOS_WriteFile(h, content.data(), static_cast<std::uint32_t>(content.size())));
  bDOS_CloseFile(h);
  std::string lines;
  // Eight reads: the four short lines, the two pieces of the long one, the "z" without a line end,
  // and the byte 4 that marks the end.
  for (int i = 0; i < 8; ++i) lines += kLigne;
  ASSERT_EQ(Prog(AvecFichier(lines)).err, 0) << (Boxes().empty() ? "" : Boxes().back());
  // the CR LF after 4,095 y's is cut by the block end; the 5,000 x's come
  // as a 4,096-byte piece and the rest
  EXPECT_EQ(Text(), "one|two|" + std::string(4095, 'y') + "|last|" + std::string(4096, 'x') + "|" +
                        std::string(904, 'x') + "|z|\x04|");
  // a read between two lines moves the next line on
  std::string mixed = std::string(kLigne) + " PUSHVAL I\n PUSHI16 2\n CALLBI 0x130 2\n" + kLigne;
  // After "one" the position is at byte 5. The two bytes "tw" are then read, so the next line is
  // what remains, "o". A line reader that kept its own buffer and position would give "two".
  ASSERT_EQ(Prog(AvecFichier(mixed)).err, 0);
  EXPECT_EQ(Text(), "one|o|");
  // a seek sets the line position
  std::string seek = " PUSHVAL I\n PUSHI32 5\n PUSHI16 0\n CALLBI 0x133 3\n" + std::string(kLigne);
  // Offset 5 is just past "one" and its CR LF.
  ASSERT_EQ(Prog(AvecFichier(seek)).err, 0);
  EXPECT_EQ(Text(), "two|");
}

TEST_F(LibFileTest, NamesDatesLocksAndCopies) {
  std::int16_t h;
  ASSERT_TRUE(bDOS_CreateFile("C:\\D.TXT", 15, &h));
  // The Z at the start lets the last row of the table recognise the copy that replaces the first
  // byte.
  ASSERT_TRUE(bDOS_WriteFile(h, "Zhello", 6));
  bDOS_CloseFile(h);
  // The rows act on the same files in order. A result of 1 means done, 0 an impossible date or
  // time, -1 a missing file or an unsuitable argument. Partial dates are completed from the stamp
  // in place: after 29 February 2024, "2023" would make 29 February 2023 and is refused, while
  // "202403" gives 29 March 2024. E.TXT is renamed to F.TXT, so its size is then -1, and a second
  // delete of F.TXT fails.
  Table({
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"20240229\"\n CALLBI 0x1B3 2", 'i', 1, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n CALLBI 0x1B3 1", 's', 0, "20240229"},
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"101112\"\n CALLBI 0x1B4 2", 'i', 1, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n CALLBI 0x1B4 1", 's', 0, "101112"},
      {" PUSHSTR \"C:\\\\D.TXT\"\n CALLBI 0x1B3 1", 's', 0, "20240229"},  // the date kept
      // a short text keeps the missing parts; an impossible date is refused
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"2023\"\n CALLBI 0x1B3 2", 'i', 0, ""},  // 29 February 2023
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"202403\"\n CALLBI 0x1B3 2", 'i', 1, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n CALLBI 0x1B3 1", 's', 0, "20240329"},
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"20230229\"\n CALLBI 0x1B3 2", 'i', 0, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"25\"\n CALLBI 0x1B4 2", 'i', 0, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHI16 3\n CALLBI 0x1B3 2", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\NONE.TXT\"\n CALLBI 0x1B3 1", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\NONE.TXT\"\n PUSHSTR \"20240101\"\n CALLBI 0x1B3 2", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n PUSHSTR \"C:\\\\E.TXT\"\n CALLBI 0x114 2", 'i', 1, ""},
      {" PUSHSTR \"C:\\\\E.TXT\"\n CALLBI 0x1B4 1", 's', 0, "101112"},  // the copy keeps the stamp
      {" PUSHSTR \"C:\\\\E.TXT\"\n PUSHSTR \"C:\\\\F.TXT\"\n CALLBI 0x1B5 2", 'i', 1, ""},
      {" PUSHSTR \"C:\\\\E.TXT\"\n CALLBI 0x1C0 1", 'l', -1, ""},
      {" PUSHSTR \"C:\\\\F.TXT\"\n CALLBI 0x1C0 1", 'l', 6, ""},
      {" PUSHSTR \"C:\\\\F.TXT\"\n CALLBI 0x15A 1", 'i', 0, ""},
      {" PUSHSTR \"C:\\\\F.TXT\"\n CALLBI 0x15A 1", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\D.TXT\"\n CALLBI 0x1E0 1", 's', 0, "D.TXT"},
      {" PUSHSTR \"C:\\\\NONE.TXT\"\n CALLBI 0x1DF 1", 's', 0, ""},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n PUSHI16 1\n PUSHI16 1\n PUSHI16 1\n CALLBI 0x114 5", 'e', 2714, "fCopieFichier"},
      {" PUSHSTR \"a\"\n PUSHSTR \"b\"\n PUSHSTR \"c\"\n CALLBI 0x114 3", 'e', 2719, "fCopieFichier/fCopyFile, param\xE8tre 3"},
      // the copy from an open file, first byte replaced by M
      {" PUSHREF I\n PUSHSTR \"C:\\\\D.TXT\"\n PUSHI32 0x4000\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
       " PUSHSTR \"x\"\n PUSHSTR \"C:\\\\G.TXT\"\n PUSHVAL I\n PUSHI16 1\n CALLBI 0x114 4\n"
       " PUSHVAL I\n CALLBI 0x12F 1\n PUSHREF I\n PUSHSTR \"C:\\\\G.TXT\"\n PUSHI32 0x4000\n CALLBI 0x132 2\n"
       " PUSHRES\n ASSIGN\n PUSHVAL I\n PUSHI16 20\n CALLBI 0x130 2\n PUSHRES\n PUSHVAL I\n CALLBI 0x12F 1\n"
       " DROPRES\n SETRES\n RET", 's', 0, "Mhello"},
  });
  // locks: the whole file with a handle only, one byte with an offset
  std::int16_t other;
  // One integer has to bring back two facts, so the program returns the answer of the lock plus
  // the handle. The file is left open on purpose: the lock must still be held when the test looks
  // at it.
  ASSERT_EQ(Prog(" PUSHREF I\n PUSHSTR \"C:\\\\D.TXT\"\n PUSHI16 0\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n"
                 " PUSHVAL I\n CALLBI 0x1A3 1\n PUSHRES\n PUSHVAL I\n ADD\n SETRES\n RET").err, 0);
  std::int16_t sum = Int();
  // The lock answers 1 on success, so taking 1 away leaves the handle.
  std::int16_t hd = static_cast<std::int16_t>(sum - 1);
  ASSERT_GE(hd, 0);
  // A second handle on the same file is needed, because a lock is felt by the others and not by
  // the one who holds it.
  ASSERT_TRUE(bDOS_OpenFile("C:\\D.TXT", 15, &other));
  EXPECT_FALSE(bDOS_LockFile(other, 1000000, 1));  // inside the whole-file lock
  // The whole-file lock is released first and one byte at offset 3 is locked after that; in the
  // other order the new lock would overlap the old.
  Table({
      {(" PUSHI16 " + std::to_string(hd) + "\n CALLBI 0x1A4 1").c_str(), 'i', 1, ""},
      {(" PUSHI16 " + std::to_string(hd) + "\n PUSHI32 3\n CALLBI 0x1A3 2").c_str(), 'i', 1, ""},
  });
  // Byte 3 is refused and byte 4 is free, which shows that the lock covers exactly one byte.
  EXPECT_FALSE(bDOS_LockFile(other, 3, 1));
  EXPECT_TRUE(bDOS_LockFile(other, 4, 1));
  bDOS_CloseFile(other);
  // The handle was opened by a program, so it is closed through the built-in as well, which
  // answers 0.
  Check({(" PUSHI16 " + std::to_string(hd) + "\n CALLBI 0x12F 1").c_str(), 'i', 0, ""});
}

}  // namespace

namespace {

// ---- disks, folders, libraries ----

using LibDiskTest = LibTest;

TEST_F(LibDiskTest, FoldersAndSearches) {
  // Later rows rely on the folder made by the first. With one argument 0x159 either changes the
  // folder and answers 0 or, when given a bare drive such as "C:", reads the current one. The
  // backslash at the end is dropped from "C:\DR\" but not from the root. Drives can be given with
  // or without the colon and in small letters, and an unknown drive gives -1 or 0, not an error.
  Table({
      {" PUSHSTR \"C:\\\\DR\"\n CALLBI 0x156 1", 'i', 0, ""},
      {" PUSHSTR \"C:\\\\DR\"\n CALLBI 0x156 1", 'i', -1, ""},
      {" PUSHSTR \"C:\\\\DR\\\\\"\n CALLBI 0x159 1", 'i', 0, ""},  // the trailing backslash dropped
      {" CALLBI 0x159 0", 's', 0, "C:\\DR"},
      {" PUSHSTR \"C:\"\n CALLBI 0x159 1", 's', 0, "C:\\DR"},
      {" PUSHSTR \"C:\\\\\"\n CALLBI 0x159 1", 'i', 0, ""},  // three characters: kept
      {" CALLBI 0x159 0", 's', 0, "C:\\"},
      {" PUSHSTR \"C:\\\\NONE\\\\\"\n CALLBI 0x159 1", 'i', -1, ""},
      {" CALLBI 0x158 0", 's', 0, "C:"},
      {" PUSHSTR \"c\"\n CALLBI 0x158 1", 'i', 0, ""},
      {" PUSHSTR \"Q:\"\n CALLBI 0x158 1", 'i', -1, ""},
      {" PUSHSTR \"C:\"\n CALLBI 0x15B 1", 'i', 1, ""},
      {" PUSHSTR \"Q\"\n CALLBI 0x15B 1", 'i', 0, ""},
      {" CALLBI 0x15B 0", 'e', 2715, "fDisquePret/fDriveReady"},
      {" PUSHSTR \"C:\"\n CALLBI 0x1E1 1", 'i', 2, ""},
      {" PUSHSTR \"Q:\"\n CALLBI 0x1E1 1", 'i', 0, ""},
      {" CALLBI 0x1E1 0", 'i', 2, ""},
  });
  // Two files that match *.TXT and one that does not; the folder is then no longer empty, which
  // the attempt to remove it below needs.
  for (const char* f : {"C:\\DR\\A.TXT", "C:\\DR\\B.TXT", "C:\\DR\\C.DAT"}) {
    std::int16_t h;
    ASSERT_TRUE(bDOS_CreateFile(f, 15, &h));
    bDOS_CloseFile(h);
  }
  // The first call gives the pattern and returns the first name. An empty pattern in the calls
  // that follow asks for the next name of the same search.
  std::string walk = " PUSHREF S\n PUSHSTR \"C:\\\\DR\\\\*.TXT\"\n CALLBI 0x155 1\n PUSHRES\n ASSIGN\n";
  // Three more calls for one remaining name. The texts grow as "A.TXT", "A.TXT|B.TXT",
  // "A.TXT|B.TXT|" and "A.TXT|B.TXT||", so the end of the search shows as empty names that can be
  // asked for again.
  for (int i = 0; i < 3; ++i)
    walk += " PUSHREF S\n PUSHVAL S\n PUSHSTR \"|\"\n ADD\n PUSHSTR \"\"\n CALLBI 0x155 1\n PUSHRES\n ADD\n ASSIGN\n";
  ASSERT_EQ(Prog(walk + " PUSHVAL S\n SETRES\n RET").err, 0);
  std::string seen = Text();
  // The order in which a folder lists its files is not fixed, so both are accepted.
  EXPECT_TRUE(seen == "A.TXT|B.TXT||" || seen == "B.TXT|A.TXT||") << seen;
  Table({
      {" PUSHSTR \"C:\\\\DR\"\n CALLBI 0x157 1", 'i', -1, ""},  // not empty
      {" PUSHSTR \"C:\\\\NONE\\\\*.*\"\n CALLBI 0x155 1", 's', 0, ""},
  });
  std::int32_t space = 0;
  ASSERT_EQ(Prog(" PUSHSTR \"c\"\n CALLBI 0x15C 1").err, 0);
  space = Long();
  // The free space changes from one machine to another, so the test asks for a positive number; -1
  // is kept for a drive that does not exist.
  EXPECT_GT(space, 0);
  Check({" PUSHSTR \"Q\"\n CALLBI 0x15C 1", 'l', -1, ""});
}

TEST_F(LibDiskTest, Libraries) {
  // A library that is not found gives 0 and no error. The handle must come back to FreeDLL as a
  // 32-bit integer: the 16-bit 40 is refused for its type before its value matters.
  Table({
      {" PUSHSTR \"NOSUCHLIB\"\n CALLBI 0x1E2 1", 'l', 0, ""},
      {" PUSHI16 40\n CALLBI 0x1E3 1", 'e', 2719, "DechargeDLL/FreeDLL, param\xE8tre 1"},
  });
  ASSERT_EQ(Prog(" PUSHSTR \"KERNEL\"\n CALLBI 0x1E2 1").err, 0);
  std::int32_t h = Long();
  // In the 16-bit Windows API a load result below 32 is an error code, so a real handle is at
  // least 32.
  EXPECT_GE(h, 32);
  // The handle is pushed with PUSHI32, the width in which the load gave it.
  Check({(" PUSHI32 " + std::to_string(h) + "\n CALLBI 0x1E3 1").c_str(), 'n', 0, ""});
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// ---- ports ----

class LibPortTest : public LibTest {
 protected:
  // -1 means that no terminal was opened, so TearDown can tell whether there is something to close
  // when SetUp stopped early.
  int master_ = -1;
  std::string slave_;
  void SetUp() override {
    LibTest::SetUp();
    // A pseudo-terminal stands in for the cable: the library opens the slave side as its port and
    // the test plays the device on the master. The slave can be opened once grantpt and unlockpt
    // have been called, in this order. O_NOCTTY keeps it from becoming the controlling terminal of
    // the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    // COM1 and LPT2 are led to the same slave, so a test has to close one before it opens the
    // other.
    setenv("KV_COM1", slave_.c_str(), 1);
    setenv("KV_LPT2", slave_.c_str(), 1);
  }
  void TearDown() override {
    LibTest::TearDown();  // the library's stop closes the ports
    unsetenv("KV_COM1");
    unsetenv("KV_LPT2");
    // The master goes last, when the library has already let go of the slave.
    if (master_ >= 0) close(master_);
  }
  // Reads the settings of the slave through a second descriptor. They belong to the terminal and
  // not to the descriptor, so what the library set on its own is visible here. EXPECT is used
  // because a function that returns a value cannot contain a fatal assertion.
  termios Etat() {
    termios t{};
    int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &t);
    close(fd);
    return t;
  }
};

TEST_F(LibPortTest, ASerialPortOnAPseudoTerminal) {
  // Speed, even parity, 7 data bits and 2 stop bits. None of these is the default seen in the next
  // test, apart from the port itself, so the values below can come from this line alone.
  ASSERT_TRUE(win::WriteProfileString("Ports", "COM1:", "19200,e,7,2"));
  Table({
      {" PUSHI16 1\n PUSHI16 1024\n PUSHI16 1024\n CALLBI 0x161 3", 'i', 1, ""},
      {" PUSHI16 1\n PUSHI16 1024\n PUSHI16 1024\n CALLBI 0x161 3", 'i', 0, ""},  // already open
  });
  EXPECT_TRUE(Boxes().empty());  // configured: no box
  // A pseudo-terminal keeps the speed, the stop bits and the parity sense
  // (its driver forces 8 data bits without parity).
  termios t = Etat();
  EXPECT_EQ(cfgetospeed(&t), B19200);
  // Without PARODD the sense of the parity is even, which is the "e" of the configuration.
  EXPECT_FALSE(t.c_cflag & PARODD);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  // What is written on the master arrives at the port as received data.
  ASSERT_EQ(write(master_, "hello", 5), 5);
  // Leaves the terminal 20 ms to carry the bytes over before the waiting count is read.
  usleep(20000);
  // Five bytes wait; a read of 3 takes "hel", a read of 10 takes the remaining two, and one more
  // gives an empty text without blocking. The call of 0x163 sets 2400 baud, odd parity, 8 data
  // bits and one stop bit while the port stays open.
  Table({
      {" PUSHI16 1\n CALLBI 0x166 1", 'i', 5, ""},
      {" PUSHI16 1\n PUSHI16 3\n CALLBI 0x164 2", 's', 0, "hel"},
      {" PUSHI16 1\n PUSHI16 10\n CALLBI 0x164 2", 's', 0, "lo"},
      {" PUSHI16 1\n PUSHI16 10\n CALLBI 0x164 2", 's', 0, ""},
      {" PUSHI16 1\n PUSHSTR \"out\"\n CALLBI 0x165 2", 'i', 3, ""},
      // 1 is even and 2 odd here
      {" PUSHI16 1\n PUSHI16 2400\n PUSHI16 2\n PUSHI16 8\n PUSHI16 0\n CALLBI 0x163 5", 'n', 0, ""},
  });
  char got[8] = {};
  usleep(20000);
  // Three bytes are expected in a buffer of eight that starts as zeros, so the text is already
  // terminated for the comparison after it.
  ASSERT_EQ(read(master_, got, sizeof got), 3);
  EXPECT_STREQ(got, "out");
  t = Etat();
  // The new settings replace those read from the profile: speed, parity sense and stop bits are
  // all different from the first check.
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_TRUE(t.c_cflag & PARODD);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  // A closed port answers the integer 0, where an open one with nothing to read gives an empty
  // text. Port numbers have limits of their own: 32 and -33 raise error 2709.
  Table({
      {" PUSHI16 1\n CALLBI 0x162 1", 'n', 0, ""},
      {" PUSHI16 1\n PUSHI16 10\n CALLBI 0x164 2", 'i', 0, ""},  // closed
      {" PUSHI16 1\n PUSHSTR \"x\"\n CALLBI 0x165 2", 'i', 0, ""},
      {" PUSHI16 1\n CALLBI 0x167 1", 'i', 0, ""},
      {" PUSHI16 32\n CALLBI 0x162 1", 'e', 2709, "sFerme/sClose"},
      {" PUSHI16 -33\n PUSHI16 1\n PUSHI16 1\n CALLBI 0x161 3", 'e', 2709, "sOuvre/sOpen"},
      {" PUSHSTR \"1\"\n CALLBI 0x162 1", 'e', 2719, "sFerme/sClose, param\xE8tre 1"},
  });
}

TEST_F(LibPortTest, DefaultsAndParallelPorts) {
  // A null value removes the key, so the port has no configuration whatever an earlier test wrote.
  ASSERT_TRUE(win::WriteProfileString("Ports", "COM1:", nullptr));
  Check({" PUSHI16 1\n PUSHI16 64\n PUSHI16 64\n CALLBI 0x161 3", 'i', 1, ""});
  ASSERT_EQ(Boxes().size(), 1u);
  // find() must return 0, so the box has to begin with this sentence; what comes after it is left
  // free. The literal is cut after \xE9 because the following "e" would be taken as a third
  // hexadecimal digit.
  EXPECT_EQ(Boxes()[0].find("Aucune configuration du port COM1: n'a \xE9t\xE9 trouv\xE9" "e."), 0u) << Boxes()[0];
  termios t = Etat();
  // The defaults when nothing is configured: 9600 baud and one stop bit.
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  Check({" PUSHI16 1\n CALLBI 0x162 1", 'n', 0, ""});
  // LPT2 is port -2; LPT ports read no configuration
  Check({" PUSHI16 -2\n PUSHI16 64\n PUSHI16 64\n CALLBI 0x161 3", 'i', 1, ""});
  // Checked after LPT2 was opened, and Prog has emptied the list before that run, so the box from
  // COM1 is not counted here.
  EXPECT_TRUE(Boxes().empty());
  // A number within the limits but with no device behind it gives 0, unlike -33, which is an
  // error.
  Check({" PUSHI16 -5\n PUSHI16 64\n PUSHI16 64\n CALLBI 0x161 3", 'i', 0, ""});  // no such device
}

}  // namespace

namespace {

// ---- conversions, clipboard and others ----

using LibDiversTest = LibTest;

TEST_F(LibDiversTest, RawConversionsAndWords) {
  // 0x1A1 makes a sortable image: high byte first and the sign bit turned over, so -1 gives 7F FF
  // and 1 gives 80 01. 0x1A7 gives the bytes as they lie in memory, low byte first, so 0x4142
  // gives 42 41, and 0x1A8 and 0x1A9 read them back. These two want the exact length, so 3 bytes
  // for a long and 7 for a real are refused. 0x188 fills up with zero bytes when the text is too
  // short. 65536 splits into a high word 1 and a low word 0.
  Table({
      {" PUSHI16 -1\n CALLBI 0x1A1 1", 's', 2, "\x7F\xFF"},
      {" PUSHI16 1\n CALLBI 0x1A1 1", 's', 2, "\x80\x01"},
      {" PUSHR8 0\n CALLBI 0x1A1 1", 's', 8, "\x80\0\0\0\0\0\0\0"},
      {" PUSHI32 0x01020304\n CALLBI 0x1A1 1", 's', 4, "\x81\x02\x03\x04"},
      {" PUSHSTR \"ab\"\n CALLBI 0x1A1 1", 's', 0, "ab"},
      {" PUSHI16 0x4142\n CALLBI 0x1A7 1", 's', 2, "\x42\x41"},
      {" PUSHI32 0x41424344\n CALLBI 0x1A7 1", 's', 4, "DCBA"},
      {" PUSHREF Q\n PUSHR8 1\n ASSIGN\n PUSHVAL Q\n CALLBI 0x1A7 1", 's', 0, ""},
      {" PUSHSTR \"DCBA\"\n CALLBI 0x1A8 1", 'l', 0x41424344, ""},
      {" PUSHI32 -123456\n CALLBI 0x1A7 1\n PUSHRES\n CALLBI 0x1A8 1", 'l', -123456, ""},
      {" PUSHR8 -2.75\n CALLBI 0x1A7 1\n PUSHRES\n CALLBI 0x1A9 1", 'r', -2.75, ""},
      {" PUSHSTR \"abc\"\n CALLBI 0x1A8 1", 'e', 2635, "ConvertL"},
      {" PUSHSTR \"abcdefg\"\n CALLBI 0x1A9 1", 'e', 2635, "ConvertN"},
      {" PUSHI16 3\n CALLBI 0x1A8 1", 'e', 2719, "ConvertL, param\xE8tre 1"},
      {" PUSHSTR \"abcdef\"\n PUSHI16 3\n CALLBI 0x188 2", 's', 0, "abc"},
      {" PUSHSTR \"ab\"\n PUSHI16 4\n CALLBI 0x188 2", 's', 4, "ab\0\0"},
      {" PUSHSTR \"ab\"\n PUSHI16 -1\n CALLBI 0x188 2", 'e', 2635, "RecupChzDansChSB"},
      {" PUSHI32 65536\n CALLBI 0x1BE 1", 'i', 1, ""},
      {" PUSHI32 65536\n CALLBI 0x1BF 1", 'i', 0, ""},
      {" PUSHI32 -1\n CALLBI 0x1BF 1", 'i', -1, ""},
  });
}

// Key images compare byte by byte in the order of the values.
TEST_F(LibDiversTest, KeyImagesSortLikeTheValues) {
  // Values of one type and the instruction that pushes them. The order of the list is the
  // expectation itself: each image has to be strictly greater than the one before.
  struct Suite {
    const char* push;                  // instruction pushing one value (%s: the value)
    std::vector<std::string> values;   // in increasing order
  };
  // The lists cross zero, where a sign bit left as it is would put the negatives last. They also
  // hold pairs that differ in the high byte, such as 255 and 32767, and for the reals both
  // negative and positive exponents. Decimals and 6-byte reals go through a variable, since they
  // have no push instruction here.
  const Suite suites[] = {
      {" PUSHI16 %s", {"-32768", "-300", "-1", "0", "1", "255", "32767"}},
      {" PUSHI32 %s", {"-2147483648", "-70000", "-1", "0", "1", "70000", "2147483647"}},
      {" PUSHR8 %s", {"-1e300", "-2.5", "-1", "-1e-300", "0", "1e-300", "0.5", "1", "2.5", "1e300"}},
      {" PUSHR4 %s", {"-1e30", "-2.5", "0", "0.25", "3", "1e30"}},
      {" PUSHREF Q\n PUSHR8 %s\n ASSIGN\n PUSHVAL Q", {"-1000000", "-2.5", "-0.000001", "0", "0.000001", "3", "1e12"}},
      {" PUSHREF R\n PUSHR8 %s\n ASSIGN\n PUSHVAL R", {"-1e30", "-2.5", "-1", "0", "0.75", "1", "2.5", "1e30"}},
  };
  for (const Suite& s : suites) {
    // Emptied for each type, because the images of two types are not meant to be compared with
    // each other.
    std::string prev;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      char push[200];
      // The push text serves as the format, so it must contain exactly one %s and no other percent
      // sign.
      std::snprintf(push, sizeof push, s.push, s.values[i].c_str());
      ASSERT_EQ(Prog(std::string(push) + "\n CALLBI 0x1A1 1").err, 0) << push;
      std::string img = Text();
      // The first value has nothing before it. Comparing neighbours is enough, as the order of the
      // others follows from it.
      if (i) {
        EXPECT_LT(prev, img) << push;  // std::string compares bytes unsigned
      }
      prev = img;
    }
  }
}

TEST_F(LibDiversTest, ClipboardFormattingLanguageMessages) {
  // Both the clipboard and the language keep their state from row to row. The refused bitmap call
  // must leave the text "copied" in place. With two arguments 0x1B8 uses the first, so the
  // language read back is 3, and it is set to 1 again before the message rows. Message numbers 600
  // and 0 are refused, and 1 as well while no project is there.
  Table({
      {" CALLBI 0x1B2 0", 's', 0, ""},
      {" PUSHSTR \"copied\"\n CALLBI 0x1B1 1", 'i', 1, ""},
      {" CALLBI 0x1B2 0", 's', 0, "copied"},
      {" PUSHI16 5\n PUSHI16 0\n CALLBI 0x1B1 2", 'i', 0, ""},  // no bitmap by number
      {" CALLBI 0x1B2 0", 's', 0, "copied"},
      {" PUSHI16 1\n CALLBI 0x19C 1", 'i', 0, ""},
      {" PUSHI16 0\n CALLBI 0x19C 1", 'i', 1, ""},
      {" PUSHI16 0\n CALLBI 0x1B8 1", 'n', 0, ""},
      {" CALLBI 0x1B8 0", 'i', 1, ""},
      {" PUSHI16 3\n PUSHI16 9\n CALLBI 0x1B8 2", 'n', 0, ""},
      {" CALLBI 0x1B8 0", 'i', 3, ""},
      {" PUSHI16 1\n CALLBI 0x1B8 1", 'n', 0, ""},
      {" PUSHI16 600\n CALLBI 0x1BB 1", 'e', 3713, "Num\xE9ro de message invalide (fonction MessTraduit)"},
      {" PUSHI16 0\n CALLBI 0x1BB 1", 'e', 3713, "MessTraduit/MessTranslate"},
      {" PUSHI16 1\n CALLBI 0x1BB 1", 'e', 3713, "MessTraduit"},  // no project
  });
  ASSERT_EQ(Prog(" PUSHSTR \"C:\\\\NONE.MSG\"\n CALLBI 0x1A6 1").err, 0);
  EXPECT_NE(Int(), 0);  // the failure code of the opening
  // The bitmap call answered 0, and this confirms that it did not put an empty bitmap on the
  // clipboard.
  EXPECT_FALSE(win::IsClipboardFormatAvailable(win::CF_BITMAP));
}

// iPoliceDidot sets the print module's point length: Didot without
// argument or with a non-zero one, the typographic point with 0; a refused
// call leaves the length as it was.
TEST_F(LibDiversTest, DidotPointOfPrinting) {
  // The call and the length that must be in force after it. The two refused calls have 2.0, the
  // value set just before each row.
  const struct {
    Cas call;
    double point;  // length after the call
  } cases[] = {
      {{" CALLBI 0x1A5 0", 'n', 0, ""}, IMP_POINT_DIDOT},
      {{" PUSHI16 0\n CALLBI 0x1A5 1", 'n', 0, ""}, IMP_POINT_TYPO},
      {{" PUSHI16 1\n CALLBI 0x1A5 1", 'n', 0, ""}, IMP_POINT_DIDOT},
      {{" PUSHI16 -7\n CALLBI 0x1A5 1", 'n', 0, ""}, IMP_POINT_DIDOT},
      {{" PUSHR8 0\n CALLBI 0x1A5 1", 'n', 0, ""}, IMP_POINT_TYPO},
      {{" PUSHI32 2\n CALLBI 0x1A5 1", 'n', 0, ""}, IMP_POINT_DIDOT},
      {{" PUSHI16 0\n PUSHI16 0\n CALLBI 0x1A5 2", 'e', 2714, "iPoliceDidot/iDidotFont"}, 2.0},
      {{" PUSHSTR \"0\"\n CALLBI 0x1A5 1", 'e', 2719, "iPoliceDidot/iDidotFont, param\xE8tre 1"}, 2.0},
  };
  for (const auto& c : cases) {
    // A value that none of the accepted calls would set. Without it, a call that did nothing could
    // pass on the length left by the row before.
    dIMP_TaillePoint(2.0);
    Check(c.call);
    // Passing 0 reads the length without changing it.
    EXPECT_EQ(dIMP_TaillePoint(0), c.point) << c.call.code;
  }
}

// The length is set by a positive value only, kept per client, and a
// client starts with the typographic point.
TEST(ImpPoint, SetReadPerClientAndAtClientStart) {
  // A positive argument is stored and returned. With 0 or -1 the stored length comes back, so the
  // second and third lines still see the Didot point; 0.5 shows that any positive length is taken
  // as it is.
  EXPECT_EQ(dIMP_TaillePoint(IMP_POINT_DIDOT), IMP_POINT_DIDOT);
  EXPECT_EQ(dIMP_TaillePoint(0), IMP_POINT_DIDOT);
  EXPECT_EQ(dIMP_TaillePoint(-1), IMP_POINT_DIDOT);
  EXPECT_EQ(dIMP_TaillePoint(0.5), 0.5);
  win::DataSegment& seg = KvSegment();
  win::SegmentGuard keep(seg);
  // Two clients are played by two copies of the data segment. The selector of the current one is
  // kept so that the test can go back to it.
  win::SEL mine = seg.CurrentSelector();
  win::SEL other = seg.Copy(mine);
  ASSERT_NE(other, 0);
  ASSERT_TRUE(seg.Select(other));
  EXPECT_EQ(dIMP_TaillePoint(0), 0.5);  // a new client's data is a copy
  // The start of the print module puts the length back in the selected segment alone, so 0.5 must
  // still be found in the first one further down.
  EXPECT_EQ(bIMP_Init(), 1);
  EXPECT_EQ(dIMP_TaillePoint(0), IMP_POINT_TYPO);
  dIMP_TaillePoint(IMP_POINT_DIDOT);
  // Goes back and forth after the second client has chosen another length; each has to find its
  // own again.
  ASSERT_TRUE(seg.Select(mine));
  EXPECT_EQ(dIMP_TaillePoint(0), 0.5);
  ASSERT_TRUE(seg.Select(other));
  EXPECT_EQ(dIMP_TaillePoint(0), IMP_POINT_DIDOT);
  seg.FreeCopy(other);
  ASSERT_TRUE(seg.Select(mine));
  // Leaves the typographic point behind, the value a client starts with, so that later tests do
  // not inherit 0.5.
  dIMP_TaillePoint(IMP_POINT_TYPO);
}

}  // namespace

#include <filesystem>

#include "core/zon.h"
#include "win/session.h"

namespace {

// ---- memory zones ----

class LibMemTest : public LibTest {
 protected:
  // Folder for the overflow files. It is used by this fixture alone, so counting its files tells
  // whether a zone has gone to disk.
  std::string temp_;
  void SetUp() override {
    LibTest::SetUp();
    // Inside the folder that stands for drive C of the session, so the test does not write into
    // the machine's real temporary folder.
    temp_ = win::session::DriveOf('C')->folder + "/TEMP";
    std::filesystem::create_directories(temp_);
    setenv("TEMP", temp_.c_str(), 1);
    // Small limits, so that a few thousand records are enough to leave memory.
    win::WriteProfileString("KORVAN", "ZONEMAXBLOC", "128");
    win::WriteProfileString("KORVAN", "ZONEMAXREALLOC", "1");  // one growth, then the file
    // The zones are ended and started again once the profile and TEMP are set, so that they begin
    // under these limits and not under those in force when the base fixture started.
    bZON_Fin();
    bZON_Init();
  }
  void TearDown() override {
    // The zones end while TEMP still points to their folder.
    bZON_Fin();
    unsetenv("TEMP");
    LibTest::TearDown();
  }
};

TEST_F(LibMemTest, RecordsOfEveryKind) {
  // Positions count from 1 in the order of adding. A key must match in type as well: 9 stored as
  // 32 bits is not found as a 16-bit 9. A miss gives an empty text, and 0x17E tells it from a real
  // empty value. 0x179 to 0x17C walk to the first, next, last and previous record and move the
  // current position that 0x180 returns. In the default zone the keys "solo" and "k" sorted
  // downwards put "solo" first, and upwards "k", whose value is "v".
  Table({
      {" PUSHSTR \"Z\"\n CALLBI 0x19B 1", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n PUSHSTR \"k1\"\n PUSHR8 2.5\n CALLBI 0x176 3", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 7\n PUSHI32 70000\n CALLBI 0x176 3", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n PUSHI32 9\n PUSHSTR \"nine\"\n CALLBI 0x176 3", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n PUSHR4 1.5\n PUSHR4 0.25\n CALLBI 0x176 3", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x17D 1", 'l', 4, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 1\n CALLBI 0x177 2", 'r', 2.5, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 2\n CALLBI 0x177 2", 'l', 70000, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 3\n CALLBI 0x177 2", 's', 0, "nine"},
      {" PUSHSTR \"Z\"\n PUSHI16 4\n CALLBI 0x177 2", 'f', 0.25, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 9\n CALLBI 0x177 2", 's', 0, ""},
      {" PUSHSTR \"Z\"\n PUSHSTR \"k1\"\n CALLBI 0x178 2", 'r', 2.5, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 9\n CALLBI 0x178 2", 's', 0, ""},  // 9 was stored as a 32-bit key
      {" PUSHSTR \"Z\"\n CALLBI 0x17E 1", 'i', 0, ""},
      {" PUSHSTR \"Z\"\n PUSHI32 9\n CALLBI 0x178 2", 's', 0, "nine"},
      {" PUSHSTR \"Z\"\n CALLBI 0x17E 1", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x180 1", 'l', 3, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x179 1", 'r', 2.5, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x17A 1", 'l', 70000, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x17B 1", 'f', 0.25, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x17C 1", 's', 0, "nine"},
      {" PUSHSTR \"Z\"\n PUSHI32 2\n CALLBI 0x1E5 2", 'l', 70000, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x180 1", 'l', 2, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 7\n PUSHSTR \"seven\"\n PUSHI32 2\n CALLBI 0x1E6 4", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n PUSHI16 2\n CALLBI 0x177 2", 's', 0, "seven"},
      {" PUSHSTR \"Z\"\n PUSHI32 1\n CALLBI 0x1E4 2", 'i', 1, ""},
      {" PUSHSTR \"Z\"\n CALLBI 0x17D 1", 'l', 3, ""},
      // the default zone: one argument is both key and value
      {" PUSHSTR \"solo\"\n CALLBI 0x176 1", 'i', 1, ""},
      {" PUSHSTR \"k\"\n PUSHSTR \"v\"\n CALLBI 0x176 2", 'i', 1, ""},
      {" CALLBI 0x17D 0", 'l', 2, ""},
      {" PUSHI16 2\n CALLBI 0x177 1", 's', 0, "v"},
      {" PUSHSTR \"solo\"\n CALLBI 0x178 1", 's', 0, "solo"},
      {" PUSHI16 0\n CALLBI 0x182 1", 'i', 1, ""},  // descending
      {" CALLBI 0x179 0", 's', 0, "solo"},
      {" PUSHSTR \"KVMEMDEF\"\n CALLBI 0x182 1", 'i', 1, ""},
      {" CALLBI 0x179 0", 's', 0, "v"},
      {" CALLBI 0x181 0", 'i', 1, ""},
      {" PUSHSTR \"*\"\n CALLBI 0x181 1", 'i', 1, ""},
      // argument errors
      {" PUSHSTR \"Z\"\n PUSHSTR \"k\"\n PUSHREF Q\n PUSHVAL Q\n PUSHI16 1\n CALLBI 0x176 5", 'e', 2714, "MemAjoute/MemAdd"},
      {" CALLBI 0x176 0", 'e', 2715, "MemAjoute/MemAdd"},
      {" PUSHI16 3\n PUSHI16 1\n CALLBI 0x177 2", 'e', 2719, "MemRecupere/MemRetrieve, param\xE8tre 1"},
      {" PUSHSTR \"Z\"\n CALLBI 0x1E4 1", 'e', 2715, "MemSupprime/MemDelete"},
  });
}

TEST_F(LibMemTest, AnUnknownZoneEndsTheProgram) {
  // An unknown zone ends the whole process. gtest runs the statement in a child process, so the
  // exit with code 3 is observed without stopping the other tests.
  EXPECT_EXIT(Prog(" PUSHSTR \"NOPE\"\n CALLBI 0x17D 1"), testing::ExitedWithCode(3), "");
}

TEST_F(LibMemTest, ManyRecordsReachTheOverflowFile) {
  const char* loop =
      " PUSHSTR \"BIG\"\n CALLBI 0x19B 1\n PUSHREF I\n PUSHI16 0\n ASSIGN\n"
      "again:\n PUSHREF I\n PUSHVAL I\n PUSHI16 1\n ADD\n ASSIGN\n"
      " PUSHSTR \"BIG\"\n PUSHVAL I\n PUSHVAL I\n CALLBI 0x128 1\n PUSHRES\n PUSHSTR \"x\"\n PUSHI16 100\n"
      " CALLBI 0x11A 2\n PUSHRES\n ADD\n CALLBI 0x176 3\n"
      " PUSHVAL I\n PUSHI16 3000\n LT\n JF done\n JMP again\n"
      "done:\n PUSHSTR \"BIG\"\n CALLBI 0x17D 1";
  ASSERT_EQ(Prog(loop).err, 0) << (Boxes().empty() ? "" : Boxes().back());
  EXPECT_EQ(Long(), 3000);
  std::size_t files = 0;
  // A true adds 1, so this counts the regular files and leaves folders out.
  for (auto& e : std::filesystem::directory_iterator(temp_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // past the block's one growth the records go to the overflow file
  // Records are fetched from several places: by position near the end, by key near the start, and
  // the last one. "17" and the 100 letters make the length 102. Deleting the zone comes last, as
  // the file count below depends on it.
  Table({
      {" PUSHSTR \"BIG\"\n PUSHI32 2999\n CALLBI 0x177 2\n PUSHRES\n PUSHI16 4\n CALLBI 0x116 2", 's', 0, "2999"},
      {" PUSHSTR \"BIG\"\n PUSHI16 17\n CALLBI 0x178 2\n PUSHRES\n CALLBI 0x104 1", 'i', 102, ""},
      {" PUSHSTR \"BIG\"\n CALLBI 0x17B 1\n PUSHRES\n PUSHI16 4\n CALLBI 0x116 2", 's', 0, "3000"},
      {" PUSHSTR \"BIG\"\n CALLBI 0x181 1", 'i', 1, ""},
  });
  files = 0;
  for (auto& e : std::filesystem::directory_iterator(temp_)) files += e.is_regular_file();
  // The overflow file goes away with its zone and does not wait for the library to stop.
  EXPECT_EQ(files, 0u);
}

}  // namespace

#include "win/task.h"

namespace {

// ---- outside libraries ----

using LibDllTest = LibTest;

TEST_F(LibDllTest, CallsOfAFunctionOfALibrary) {
  // A text that starts with the bytes 1 and 2 marks a buffer: the function fills it, and the
  // filled text becomes the result in place of the number returned. The two marks and 79 dots make
  // 81 characters, the same as the count passed to sbt_remplit.
  std::string buf = "\\x01\\x02" + std::string(79, '.');
  std::string filled;
  // The same formula as in the called function, so the expected text repeats the alphabet and ends
  // after 81 letters.
  for (int i = 0; i < 81; ++i) filled += static_cast<char>('A' + i % 26);
  // 0x153 gives a 16-bit result and 0x168 a 32-bit one, which sbt_grand shows with 0x5678 and
  // 0x12345678. Arguments are passed in the width they were pushed with, so they must match the
  // signature: PUSHI16 for a short, PUSHI32 for a long. A decimal has no counterpart in C and
  // gives error 2607.
  Table({
      {" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_somme16\"\n PUSHI16 -5\n PUSHI16 7\n CALLBI 0x153 4", 'i', 2, ""},
      {" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_mix\"\n PUSHI16 2\n PUSHI32 70000\n PUSHR4 1.5\n PUSHR8 0.25\n"
       " PUSHSTR \"abcd\"\n PUSHI32 0x30000\n CALLBI 0x168 8", 'l', 70049, ""},
      {" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_grand\"\n CALLBI 0x168 2", 'l', 0x12345678, ""},
      {" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_grand\"\n CALLBI 0x153 2", 'i', 0x5678, ""},
      {(" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_remplit\"\n PUSHSTR \"" + buf + "\"\n PUSHI16 81\n CALLBI 0x153 4").c_str(),
       's', 0, filled.c_str()},
      {" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_somme16\"\n PUSHREF Q\n PUSHR8 1\n ASSIGN\n PUSHVAL Q\n CALLBI 0x153 3",
       'e', 2607, "Param\xE8tre de type incorrect\npendant AppelDll/CallDll"},
      {" PUSHSTR \"SBTCIBLE\"\n CALLBI 0x153 1", 'e', 2715, "AppelDll/CallDll"},
      {" PUSHSTR \"SBTCIBLE\"\n PUSHI16 1\n CALLBI 0x168 2", 'e', 2719, "AppelDllLong/CallDllLong, param\xE8tre 2"},
  });
  // a library loaded by the call is freed after it
  EXPECT_EQ(win::GetModuleHandle("SBTCIBLE"), 0);
}

TEST_F(LibDllTest, MissingLibrariesAndEntriesShowABox) {
  // A missing library or entry is told in a box, but the program goes on: the run ends with err 0
  // and no result.
  Check({" PUSHSTR \"NOSUCHLIB\"\n PUSHSTR \"f\"\n CALLBI 0x153 2", 'n', 0, ""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Le module NOSUCHLIB n'a pas \xE9t\xE9 trouv\xE9.");
  Check({" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"nothere\"\n CALLBI 0x153 2", 'n', 0, ""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "La fonction nothere n'a pas \xE9t\xE9 trouv\xE9" "e dans le module SBTCIBLE.");
  // An entry of a library the target links (the C library) is not the target's.
  Check({" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"abs\"\n PUSHI16 -5\n CALLBI 0x153 3", 'n', 0, ""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "La fonction abs n'a pas \xE9t\xE9 trouv\xE9" "e dans le module SBTCIBLE.");
  // The library was loaded to look for the entry, and it has to be freed even though the search
  // failed.
  EXPECT_EQ(win::GetModuleHandle("SBTCIBLE"), 0);
  // 0x1DE does not call the function. It shows which built-ins to use instead, with the names it
  // was given.
  Check({" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_grand\"\n CALLBI 0x1DE 2", 'n', 0, ""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Remplacer AppelDLL32 par AppelDLL ou AppelDLLLong(...) pour \"SBTCIBLE\",\"sbt_grand\"");
}

TEST_F(LibDllTest, ALibraryAlreadyLoadedStaysLoaded) {
  // Loaded by the test beforehand, so the call finds the library already in memory.
  win::HINSTANCE h = win::LoadLibrary("SBTCIBLE");
  ASSERT_GE(h, 32);
  Check({" PUSHSTR \"SBTCIBLE\"\n PUSHSTR \"sbt_somme16\"\n PUSHI16 1\n PUSHI16 2\n CALLBI 0x153 4", 'i', 3, ""});
  // The call must take away no more than it added: a count of 0 would mean that it had freed the
  // test's own load, and 2 that it had kept one.
  EXPECT_EQ(win::GetModuleUsage(h), 1);
  win::FreeLibrary(h);
}

// A call by address: the library is loaded by the program, the entry's
// address is what GetProcAddress gave, in its 32-bit form.
class LibExtTest : public LibTest {
 protected:
  // Set by Charge. Adresse looks entries up in this library, so Charge has to come first.
  win::HINSTANCE h_ = 0;
  // Returns the push instruction and not the bare number, ready to be put in front of the other
  // arguments.
  std::string Adresse(const char* entry) {
    return " PUSHI32 " + std::to_string(win::FarFromProc(win::GetProcAddress(h_, entry))) + "\n";
  }
  void Charge() {
    // The load is made by a program through the built-in, and stays in force after that program
    // has ended; the tests free it themselves.
    ASSERT_EQ(Prog(" PUSHSTR \"SBTCIBLE\"\n CALLBI 0x1E2 1").err, 0);  // ChargeDLL
    h_ = static_cast<win::HINSTANCE>(Long());
    ASSERT_GE(h_, 32);
  }
};

TEST_F(LibExtTest, CallsAnEntryByItsAddress) {
  Charge();
  std::string buf = "\\x01\\x02" + std::string(79, '.');
  std::string filled;
  for (int i = 0; i < 81; ++i) filled += static_cast<char>('A' + i % 26);
  std::string texts;
  // The most that fits: a text is a far address of two words, so twenty of them fill the 40 words.
  for (int i = 0; i < 20; ++i) texts += " PUSHSTR \"ab\"\n";
  std::string somme = Adresse("sbt_somme16"), ext = Adresse("sbt_ext"), vingt = Adresse("sbt_vingt");
  // The address is the first argument and counts in the number after CALLBI. For sbt_ext the sum
  // is 3 + 4 + 10 = 17. sbt_remplit is given the buffer alone, and the call adds its length, 81,
  // as the second argument. An address of 0 calls nothing and is not an error. Twenty texts of two
  // letters give 40; one more integer goes over the limit and is refused with 2714.
  Table({
      {(somme + " PUSHI16 -5\n PUSHI16 7\n CALLBI 0x175 3").c_str(), 'i', 2, ""},
      // a real is skipped, an unsigned 16-bit integer is one word
      {(somme + " PUSHI16 -5\n PUSHR8 3.5\n PUSHREF U\n PUSHI16 7\n ASSIGN\n PUSHVAL U\n CALLBI 0x175 4").c_str(),
       'i', 2, ""},
      {(ext + " PUSHI32 0x30000\n PUSHSTR \"abcd\"\n PUSHI16 10\n CALLBI 0x175 4").c_str(), 'i', 17, ""},
      {(Adresse("sbt_grand") + " CALLBI 0x175 1").c_str(), 'i', 0x5678, ""},
      // the buffer is passed with its length, and becomes the result
      {(Adresse("sbt_remplit") + " PUSHSTR \"" + buf + "\"\n CALLBI 0x175 2").c_str(), 's', 0, filled.c_str()},
      {" PUSHI32 0\n CALLBI 0x175 1", 'n', 0, ""},
      // 20 texts and a 16-bit integer are 41 words
      {(vingt + texts + " CALLBI 0x175 21").c_str(), 'i', 40, ""},
      {(vingt + texts + " PUSHI16 1\n CALLBI 0x175 22").c_str(), 'e', 2714, "AppelExt/CallExt"},
      {" CALLBI 0x175 0", 'e', 2715, "AppelExt/CallExt"},
      {" PUSHSTR \"x\"\n CALLBI 0x175 1", 'e', 2719, "AppelExt/CallExt, param\xE8tre 1"},
  });
  win::FreeLibrary(h_);
}

TEST_F(LibExtTest, RefusesAnyOtherAddress) {
  Charge();
  std::string somme = Adresse("sbt_somme16");
  // Valid memory, but holding data: being readable is not enough for an address to be called.
  win::HGLOBAL data = win::GlobalAlloc(0, 16);
  std::string bloc = " PUSHI32 " + std::to_string(win::FarFromPtr(win::GlobalLock(data))) + "\n";
  // One past a true entry, so an address near a known one is not accepted either.
  std::string libre = " PUSHI32 " + std::to_string(win::FarFromProc(win::GetProcAddress(h_, "sbt_grand")) + 1) + "\n";
  const char* refus = "Valeur du param\xE8tre incorrecte";
  // The three addresses must be refused before any jump is made. Error 4315 blames the value of
  // argument 1, since its type is right.
  Table({
      {(bloc + " PUSHI16 1\n CALLBI 0x175 2").c_str(), 'e', 4315, refus},
      {(libre + " CALLBI 0x175 1").c_str(), 'e', 4315, "AppelExt/CallExt, param\xE8tre 1"},
      {" PUSHI32 -1\n CALLBI 0x175 1", 'e', 4315, refus},
  });
  win::GlobalUnlock(data);
  win::GlobalFree(data);
  // the entry of a library since freed is forgotten
  ASSERT_EQ(Prog(" PUSHI32 " + std::to_string(h_) + "\n CALLBI 0x1E3 1", true).err, 0);  // DechargeDLL
  // Confirms that the library is really out before its old address is tried.
  EXPECT_EQ(win::GetModuleUsage(h_), 0);
  // `somme` was built while the library was loaded. The same number was callable then and must be
  // refused now.
  Check({(somme + " PUSHI16 1\n PUSHI16 2\n CALLBI 0x175 3").c_str(), 'e', 4315, refus});
}

// The system's own modules: their Windows entries called by name, with the
// 16-bit API's widths.
std::string Dll(const char* lib, const char* entry, const std::string& args, int n, bool long32 = false) {
  // The names of the library and of the entry are arguments too, hence n + 2: a call with one
  // argument of its own passes 3. long32 picks 0x168, which keeps a 32-bit result whole. The text
  // has no line end, so a caller that goes on must begin with one.
  return std::string(" PUSHSTR \"") + lib + "\"\n PUSHSTR \"" + entry + "\"\n" + args + (long32 ? " CALLBI 0x168 " : " CALLBI 0x153 ") +
         std::to_string(n + 2);
}

TEST_F(LibDllTest, WindowsEntriesOfTheSystemModules) {
  // Both spellings must reach the same entry, as letter case does not count in these names. The
  // beep counter proves that the function ran, which err 0 alone would not.
  for (const char* beep : {"MessageBeep", "MESSAGEBEEP"}) {
    win::DWORD before = win::MessageBeepCount();
    Issue r = Prog(Dll("USER", beep, " PUSHI16 0\n", 1));
    EXPECT_EQ(r.err, 0) << beep;
    EXPECT_EQ(win::MessageBeepCount(), before + 1) << beep;
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().back());
  }
  // Values written directly, for the programs to read back through the entries.
  ASSERT_EQ(win::WriteProfileString("sbt", "cle", "valeur"), 1);
  ASSERT_EQ(win::WritePrivateProfileString("sbt", "n", "42", "SBT.INI"), 1);
  std::string buf = "\\x01\\x02" + std::string(28, '.');  // 31 bytes with its terminator
  std::string court = "\\x01\\x02...";                   // 6 bytes: the value is cut to 5
  char windir[64];
  win::GetWindowsDirectory(windir, sizeof windir);
  // Prepares the answer to the message box called further down, so that it returns IDNO without
  // waiting for anybody.
  win::MsgBoxScript({win::IDNO});
  // Buffer results, read as the zero-terminated texts they are.
  struct Tampon {
    // Owns its strings, unlike a Cas row, because the array outlives the expressions that build
    // the texts.
    std::string code;
    std::string want;
  };
  // The size passed to the entry has to match the buffer: 31 for the long one and 6 for the short
  // one. In the short buffer "valeur" loses its last letter to the terminator and comes back as
  // "valeu".
  const Tampon tampons[] = {
      {Dll("KERNEL", "GetProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"cle\"\n PUSHSTR \"def\"\n PUSHSTR \"" + buf +
                                             "\"\n PUSHI16 31\n", 5), "valeur"},
      {Dll("KERNEL", "GetProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"rien\"\n PUSHSTR \"def\"\n PUSHSTR \"" + buf +
                                             "\"\n PUSHI16 31\n", 5), "def"},
      {Dll("KERNEL", "GetProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"cle\"\n PUSHSTR \"\"\n PUSHSTR \"" + court +
                                             "\"\n PUSHI16 6\n", 5), "valeu"},
      {Dll("KERNEL", "GetPrivateProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"n\"\n PUSHSTR \"\"\n PUSHSTR \"" + buf +
                                                    "\"\n PUSHI16 31\n PUSHSTR \"SBT.INI\"\n", 6), "42"},
      {Dll("KERNEL", "GetWindowsDirectory", " PUSHSTR \"" + buf + "\"\n PUSHI16 31\n", 2), windir},
  };
  for (const Tampon& t : tampons) {
    SCOPED_TRACE(t.code);
    Issue r = Prog(t.code);
    ASSERT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes().back());
    std::string text = Text();
    // The result may go on after the terminator that the entry wrote, so the comparison stops at
    // the first zero byte; without one, find() gives npos and the whole text is compared.
    EXPECT_EQ(text.substr(0, text.find('\0')), t.want);
  }
  // Here the fourth argument "x" has no buffer mark, so the number returned by the entry is the
  // result. The arguments of MessageBox keep the order of the Windows API: window, text, caption,
  // style.
  Table({
      {Dll("KERNEL", "GetProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"cle\"\n PUSHSTR \"\"\n PUSHSTR \"x\"\n PUSHI16 0\n",
           5).c_str(), 'i', 0, ""},
      {Dll("KERNEL", "WriteProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"autre\"\n PUSHSTR \"\\xE9t\\xE9\"\n", 3).c_str(),
       'i', 1, ""},
      {Dll("KERNEL", "WritePrivateProfileString", " PUSHSTR \"sbt\"\n PUSHSTR \"n\"\n PUSHSTR \"-7\"\n PUSHSTR \"SBT.INI\"\n",
           4).c_str(), 'i', 1, ""},
      {Dll("KERNEL", "GetProfileInt", " PUSHSTR \"sbt\"\n PUSHSTR \"absent\"\n PUSHI16 -3\n", 3).c_str(), 'i', -3, ""},
      {Dll("KERNEL", "GetVersion", "", 0, true).c_str(), 'l', static_cast<double>(static_cast<std::int32_t>(win::GetVersion())), ""},
      {Dll("USER", "MessageBox", " PUSHI16 0\n PUSHSTR \"Encore ?\"\n PUSHSTR \"Titre\"\n PUSHI16 4\n", 4).c_str(), 'i',
       win::IDNO, ""},
  });
  char out[16];
  // Reads past the programs to see that their writes arrived, accented letters included.
  win::GetProfileString("sbt", "autre", "", out, sizeof out);
  EXPECT_STREQ(out, "\xE9t\xE9");
  // The function returns an unsigned number, so the stored -7 is compared in its wrapped form.
  EXPECT_EQ(win::GetPrivateProfileInt("sbt", "n", 0, "SBT.INI"), static_cast<win::UINT>(-7));
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  // The text and the caption were passed as the second and third arguments; distinct words would
  // show them exchanged.
  EXPECT_EQ(win::MsgBoxJournal().back().caption, "Titre");
  EXPECT_EQ(win::MsgBoxJournal().back().text, "Encore ?");
  EXPECT_EQ(win::MsgBoxJournal().back().style, win::MB_YESNO);
  // The counter moves on by itself, so the program's value is held between a reading before it and
  // one after it.
  win::DWORD avant = win::GetTickCount();
  ASSERT_EQ(Prog(Dll("USER", "GetTickCount", "", 0, true)).err, 0);
  auto tick = static_cast<win::DWORD>(Long());
  EXPECT_GE(tick, avant);
  EXPECT_LE(tick, win::GetTickCount());
}

TEST_F(LibDllTest, LibrariesLoadedThroughKernel) {
  // The file name in small letters with its extension must lead to the same module as "SBTCIBLE",
  // as the lookup below confirms.
  ASSERT_EQ(Prog(Dll("KERNEL", "LoadLibrary", " PUSHSTR \"sbtcible.dll\"\n", 1)).err, 0);
  auto h = static_cast<win::HINSTANCE>(Int());
  ASSERT_GE(h, 32);
  EXPECT_EQ(win::GetModuleUsage(h), 1);
  // GetModuleHandle finds the module without adding a use. A failed LoadLibrary gives 2, below the
  // 32 that separates error codes from handles.
  Table({
      {Dll("KERNEL", "GetModuleHandle", " PUSHSTR \"SBTCIBLE\"\n", 1).c_str(), 'i', static_cast<double>(h), ""},
      {Dll("KERNEL", "LoadLibrary", " PUSHSTR \"NOSUCHLIB\"\n", 1).c_str(), 'i', 2, ""},
  });
  ASSERT_EQ(Prog(Dll("KERNEL", "FreeLibrary", " PUSHI16 " + std::to_string(h) + "\n", 1), true).err, 0);
  // One load and one release leave no use, so the earlier lookup by GetModuleHandle did not count
  // as one.
  EXPECT_EQ(win::GetModuleUsage(h), 0);
  EXPECT_EQ(win::GetModuleHandle("SBTCIBLE"), 0);
}

// By name, a system module gives its Windows entries and nothing else that
// the platform's shared library exports or reaches.
TEST_F(LibDllTest, OnlyTheWindowsEntriesOfTheSystemModules) {
  // The list mixes C library functions, mangled names of the platform, a name longer than a real
  // entry and one that is not offered. A lookup that fell back on the symbols of the process would
  // find some of them.
  for (const char* entry : {"abs", "getpid", "_ZN3win16MessageBeepCountEv", "PlatformEntryName",
                            "_ZN3win17PlatformEntryNameEPKc", "GetPrivateProfileInt", "MessageBeep2", ""}) {
    // Each row has to fail in the same way, with one box and no result, so a program cannot learn
    // from the answer whether the symbol exists elsewhere.
    Check({Dll("KERNEL", entry, " PUSHI16 -3\n", 1).c_str(), 'n', 0, ""});
    ASSERT_EQ(Boxes().size(), 1u) << entry;
    EXPECT_EQ(Boxes()[0], std::string("La fonction ") + entry + " n'a pas \xE9t\xE9 trouv\xE9" "e dans le module KERNEL.");
  }
}

// A program takes an entry's number from KERNEL's GetProcAddress and calls
// it by address.
TEST_F(LibExtTest, EntryNumbersFromGetProcAddress) {
  Charge();
  // Asks KERNEL for the number of an entry. The module handle is read from I, so one of the three
  // fragments below has to come before it. The result is taken in 32 bits because a far address
  // does not fit in 16.
  auto numero = [](const char* entry) {
    return Dll("KERNEL", "GetProcAddress", " PUSHVAL I\n PUSHSTR \"" + std::string(entry) + "\"\n", 2, true);
  };
  // Loads the library once more in each program that uses it, which adds a use to be given back at
  // the end.
  const std::string charge = " PUSHREF I\n PUSHSTR \"SBTCIBLE\"\n CALLBI 0x1E2 1\n PUSHRES\n ASSIGN\n";
  const std::string user = " PUSHREF I\n" + Dll("KERNEL", "GetModuleHandle", " PUSHSTR \"USER\"\n", 1) + "\n PUSHRES\n ASSIGN\n";
  const std::string kernel = " PUSHREF I\n" + Dll("KERNEL", "GetModuleHandle", " PUSHSTR \"KERNEL\"\n", 1) + "\n PUSHRES\n ASSIGN\n";
  // The number obtained by a program is the same as the one the test computes from its own handle,
  // and it can be called at once. An unknown name gives 0 with no box, also for "abs" in USER.
  Table({
      {(charge + numero("sbt_somme16") + "\n PUSHRES\n PUSHI16 -5\n PUSHI16 7\n CALLBI 0x175 3").c_str(), 'i', 2, ""},
      {(charge + numero("sbt_somme16")).c_str(), 'l',
       static_cast<double>(win::FarFromProc(win::GetProcAddress(h_, "sbt_somme16"))), ""},
      {(charge + numero("nothere")).c_str(), 'l', 0, ""},
      {(user + numero("abs")).c_str(), 'l', 0, ""},
  });
  // a buffer by address is passed with its length
  ASSERT_EQ(Prog(kernel + numero("getprofilestring") + "\n PUSHRES\n PUSHSTR \"sbt\"\n PUSHSTR \"rien\"\n PUSHSTR \"d\\xE9\"\n"
                                                     " PUSHSTR \"\\x01\\x02........\"\n CALLBI 0x175 5").err, 0);
  std::string text = Text();
  // "rien" does not exist in the section, so the default comes back, with its accented letter
  // intact.
  EXPECT_EQ(text.substr(0, text.find('\0')), "d\xE9");
  // three loads by the programs, and the fixture's
  EXPECT_EQ(win::GetModuleUsage(h_), 4);
  // Releases the load made by Charge and those of the three table rows that begin with `charge`.
  for (int i = 0; i < 4; ++i) win::FreeLibrary(h_);
  win::DWORD before = win::MessageBeepCount();
  EXPECT_EQ(Prog(user + numero("MessageBeep") + "\n PUSHRES\n PUSHI16 0\n CALLBI 0x175 2", true).err, 0);
  // The result of the call is not looked at; the counter shows that the entry ran exactly once.
  EXPECT_EQ(win::MessageBeepCount(), before + 1);
}

}  // namespace

#include "core/fic.h"
#include "core/mtf.h"
#include "lib/container.h"
#include "support.h"

namespace {

// The default library of the file layer holds M.TXT.
class LibMembreTest : public LibTest {
 protected:
  // Packs a folder with one file into APP.LIB and opens it as the library of the file layer. The
  // file layer is started before the library is opened.
  void SetUp() override {
    LibTest::SetUp();
    bMTF_InitFichiers("KVEXE416");
    std::string c = win::session::DriveOf('C')->folder;
    std::filesystem::create_directories(c + "/PKG");
    // Ten bytes, with the second line at offset 5, the position the test seeks to.
    kvtest::WriteFile(c + "/PKG/M.TXT", "one\r\ntwo\r\n");
    // An empty return means success; otherwise the text says what went wrong and gtest prints it.
    ASSERT_EQ(kvfix::PackFolder(c + "/PKG", c + "/APP.LIB", 0), "");
    FIC_Handle lib = -1;
    ASSERT_EQ(nMTF_OuvreBibliotheque("C:\\APP.LIB", &lib, 0), 0);
  }
  void TearDown() override {
    // The file layer is closed before the base fixture takes the rest down.
    vMTF_FinFichiers();
    LibTest::TearDown();
  }
};

TEST_F(LibMembreTest, MembersOpenThroughTheFileLayer) {
  // The bit 0x1000 makes the open look for the name in the library; without it the same name is
  // searched for on disk.
  std::string open = " PUSHREF I\n PUSHSTR \"M.TXT\"\n PUSHI32 0x1000\n CALLBI 0x132 2\n PUSHRES\n ASSIGN\n";
  ASSERT_EQ(Prog(open + " PUSHVAL I\n SETRES\n RET").err, 0);
  std::int16_t h = Int();
  // Members have handles from this value on, so the built-ins can tell them from the handles of
  // ordinary files.
  EXPECT_GE(h, MTF_HANDLE_MEMBRE);
  std::string hs = std::to_string(h);
  // The same built-ins read, seek and close a member. After the seek to 5 the line read gives
  // "two", and the next one the byte 4 for the end. The handle stays open between these programs
  // and is closed by the sixth row.
  Table({
      {(" PUSHI16 " + hs + "\n PUSHI16 3\n CALLBI 0x130 2").c_str(), 's', 0, "one"},
      {(" PUSHI16 " + hs + "\n PUSHI32 5\n PUSHI16 0\n CALLBI 0x133 3").c_str(), 'l', 5, ""},
      {(" PUSHI16 " + hs + "\n CALLBI 0x1B6 1").c_str(), 's', 0, "two"},
      {(" PUSHI16 " + hs + "\n CALLBI 0x1B6 1").c_str(), 's', 0, "\x04"},
      {(" PUSHI16 " + hs + "\n PUSHSTR \"x\"\n CALLBI 0x131 2").c_str(), 'n', 0, ""},  // no writes to members
      {(" PUSHI16 " + hs + "\n CALLBI 0x12F 1").c_str(), 'i', 0, ""},
      // without the bit the name is a plain file, which does not exist
      {" PUSHSTR \"M.TXT\"\n PUSHI16 0\n CALLBI 0x132 2", 'i', -1, ""},
      // a member name without its container is refused, not fatal
      {" PUSHSTR \"|M.TXT\"\n PUSHI32 0x1000\n CALLBI 0x132 2", 'i', -1, ""},
  });
}

}  // namespace

namespace {

// A call block built by hand, as the other subsystems' dispatchers get it.
TEST_F(LibTest, DirectCallsThroughTheCallBlock) {
  char text[] = "abcd";
  // Zeroed first, so that the slots the call does not use hold nothing left over.
  LIB_Appel call{};
  std::uint16_t status = 0;
  call.nNbParam = 1;
  // Slot 0 is for the result: the address of the buffer and the room in it. The arguments begin at
  // slot 1.
  call.pValeur[0] = win::FarFromPtr(E().pResBuf);
  call.wTaille[0] = 1000;
  std::uint16_t off;
  // The argument is placed in memory from the interpreter's own allocator, because the block holds
  // far addresses and the local array on the C++ stack would not have one.
  char* arg = static_cast<char*>(pWrAlloueArgument(16, &off));
  // Five bytes, so the terminator goes along; wTaille[1] counts it too.
  std::memcpy(arg, text, 5);
  call.pValeur[1] = win::FarFromPtr(arg);
  call.cType[1] = TYP_CHZ;
  call.wTaille[1] = 5;
  // 'N' is the starting state of the flags. The call turns that of slot 0 into 'O' to say that a
  // result was written, which is what the test looks at.
  std::memset(call.cFlag, 'N', sizeof call.cFlag);
  call.pwEtat = &status;
  call.nIndex = 0x04;  // Taille
  EXPECT_EQ(nLIB_AppelFamille1(&call), 0);
  EXPECT_EQ(call.cFlag[0], 'O');
  EXPECT_EQ(call.cType[0], TYP_ENTIER);
  std::int16_t n;
  // The two bytes are copied out rather than read through a cast pointer, which would depend on
  // the alignment of the buffer.
  std::memcpy(&n, win::PtrFromFar(call.pValeur[0], 2), 2);
  EXPECT_EQ(n, 4);
  call.nIndex = 0xEE;  // an overloaded row that always refuses
  // The same block serves for a second call with another row; the refusal comes back as a non-zero
  // return value and not as a box that ends the run.
  EXPECT_EQ(nLIB_AppelFamille1(&call), 5);
}

TEST_F(LibTest, InformationBoxes) {
  // Emptied first because this test does not go through Prog, which does it for the others.
  win::MsgBoxClearJournal();
  nLIB_BoiteInformation(2643, 0, 0);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  // The number passed is the one the date functions raise as an error; here the same text is shown
  // under the caption of a simple notice.
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "Date invalide");
  EXPECT_EQ(win::MsgBoxJournal()[0].caption, "Information");
}

}  // namespace
