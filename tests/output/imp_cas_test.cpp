// Cases of the print module one by one: in-band records, rounding, margins
// against the printable area, the jobs' ends, layout cases read back from
// the PDF, the functions' arguments and the text output's name.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "../support/support.h"
#include "imp_support.h"
#include "output/imp_etat.h"
#include "win/printer.h"

namespace {

using namespace imptest;

// ---- records ----

TEST(ImpEnregistrement, WrittenAndReadBackWholeAndRefusedWhenBroken) {
  char buf[600] = "avant";
  const std::string value(255, 'v');
  ASSERT_EQ(kv::nIMP_EnregistrementInterne(buf, kv::IMP_ENREG_PRINT, kv::IMP_NOM_POLICE, value.c_str()), 12 + 2 + 255);
  std::strcat(buf, "apres");
  EXPECT_EQ(std::strlen(buf), 5 + 269 + 5u) << "no zero byte inside";
  char name[256], val[256];
  std::int32_t start = -1;
  EXPECT_EQ(kv::nIMP_LitEnregistrementInterne(buf, kv::IMP_ENREG_PRINT, name, val, &start), 269);
  EXPECT_EQ(start, 5);
  EXPECT_STREQ(name, kv::IMP_NOM_POLICE);
  EXPECT_EQ(val, value);
  // The other kind is not read, nor skipped.
  EXPECT_EQ(kv::nIMP_LitEnregistrementInterne(buf, kv::IMP_ENREG_AUTRE, name, val, &start), 0);
  // Lengths that run past the text, a missing closing ESC, empty parts.
  struct Casse {
    const char* why;
    std::string text;
  } cases[] = {
      {"value past the end", std::string("\x1BKVPRINT\x02\x02" "F\x80\xFF" "12\x1B", 15)},
      {"name past the end", std::string("\x1BKVPRINT\xF0\x02" "F", 11)},
      {"no closing ESC", std::string("\x1BKVPRINT\x02\x02" "F\xFE\xFF" "12X", 15)},
      {"empty value", std::string("\x1BKVPRINT\x02\x02" "F\x00\x00\x1B", 15)},
      {"cut short", std::string("\x1BKVPRI", 6)},
  };
  for (const Casse& c : cases) EXPECT_EQ(kv::nIMP_LitEnregistrementInterne(c.text.c_str(), kv::IMP_ENREG_PRINT, name, val, &start), 0) << c.why;
  EXPECT_EQ(kv::nIMP_EnregistrementInterne(buf, kv::IMP_ENREG_PRINT, "", "1"), 0);
}

// Lengths become dots with the integral part, one more past one half.
TEST(ImpUnites, Rounding) {
  const struct {
    double v;
    int r;
  } cases[] = {{118.11, 118}, {2.5, 2}, {2.51, 3}, {0.49, 0}, {-2.5, -2}, {-2.7, -3}};
  for (auto c : cases) EXPECT_EQ(kv::nIMP_Arrondi(c.v), c.r) << c.v;
}

class ImpCas : public ImpTest {
 protected:
  // Runs `code` and ends the job; iFinImprime's answer.
  int Job(const std::string& code) {
    const sbtest::Issue r = Prog(code + Appel(0x134, {}) + " PUSHRES\n SETRES");
    EXPECT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes().back());
    return r.err ? -99 : Int();
  }
  std::string Dernier() {
    const auto p = Pdfs();
    return p.empty() ? std::string() : p.back();
  }
};

// Margins are given from the paper's edges: a printable area 4 mm from the
// top takes a 10 mm margin as 6 mm; binding margins shift odd pages to the
// right and narrow even ones.
TEST_F(ImpCas, MarginsAgainstThePrintableAreaAndBindings) {
  ASSERT_EQ(Prog(Appel(0x138, {S("x")})).err, 0);  // a job on the printer
  kv::IMP_Impression& s = kv::I();
  s.infosImprimante.dwDecalageY = 47;  // 4 mm
  s.infosImprimante.dwHauteurPhysique = s.infosImprimante.dwVertRes + 94;
  ASSERT_TRUE(kv::bIMP_Marges(10, 10, -1, 15, 15, 10));
  EXPECT_EQ(s.margeHaut, 118 - 47);
  EXPECT_EQ(s.margeBas, 118 + 47 - 94);
  const int left = 177, right = 2480 - 177, binding = 118;
  s.nPage = 1;
  EXPECT_EQ(kv::nIMP_Gauche(0), left + binding);
  EXPECT_EQ(kv::nIMP_Droite(0), right);
  s.nPage = 2;
  EXPECT_EQ(kv::nIMP_Gauche(0), left);
  EXPECT_EQ(kv::nIMP_Droite(0), right - binding);
  // A top margin inside the unprintable part still keeps 6 dots.
  ASSERT_TRUE(kv::bIMP_Marges(2, -1, -1, -1, -1, -1));
  EXPECT_EQ(s.margeHaut, 6);
  s.nPage = 1;
  kv::nIMP_FinImpression();
}

// A job that draws nothing ejects no page; two page breaks in a row eject
// one; the end answers 0, 1 when cancelled (also with nothing printed), -1
// when the document could not be made.
TEST_F(ImpCas, EndsOfJobs) {
  EXPECT_EQ(Job(Appel(0x150, {I(0), S("VIDE")}) + Appel(0x143, {R(10), R(10), R(20), R(20)}) + Appel(0x13A, {}) +
                Appel(0x13A, {}) + Appel(0x138, {S("deux")})), 0);
  EXPECT_EQ(NbPages(Dernier()), 2);
  EXPECT_EQ(Cherche(Mots(Dernier(), 2), "deux").texte, "deux");

  EXPECT_EQ(Job(Appel(0x150, {I(-1), S("C:\\\\PAS\\\\ICI.TXT")}) + Appel(0x138, {S("x")})), -1) << "no such folder";
  EXPECT_EQ(Job(""), 0) << "nothing to end";

  // iRAZ during a text job: no file is left, not even a part of one.
  ASSERT_EQ(Prog(Appel(0x150, {I(-1), S("C:\\\\ANNULE.TXT")}) + Appel(0x138, {S("x")}) + Appel(0x13A, {}) +
                 Appel(0x138, {S("y")}) + Appel(0x1D3, {})).err, 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/drive_c/ANNULE.TXT"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/drive_c/ANNULE.$$$"));
  // The default name of the text output.
  EXPECT_EQ(Job(Appel(0x150, {I(-1)}) + Appel(0x138, {S("defaut")})), 0);
  EXPECT_NE(kvtest::ReadFile(root_ + "/drive_c/_KV_PRN_.TXT").find("defaut"), std::string::npos);
}

// The state answered while a job runs, and the thin layer while cancelled.
TEST_F(ImpCas, StateAndTheCancelledJob) {
  ASSERT_EQ(Prog(Appel(0x1A2, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), -1);
  ASSERT_EQ(Prog(Appel(0x138, {S("x")}) + Appel(0x1A2, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 0);
  kv::bIMP_TermineOuAnnule(0, 0);  // as the cancel button does
  ASSERT_EQ(Prog(Appel(0x1A2, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), -2);
  ASSERT_EQ(Prog(Appel(0x13C, {R(50)}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Text(), "") << "no record while cancelled";
  ASSERT_EQ(Prog(Appel(0x143, {R(10), R(10), R(20), R(20)}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 1) << "drawing answers TRUE while cancelled";
  ASSERT_EQ(Prog(Appel(0x134, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 1);
  EXPECT_TRUE(Pdfs().empty()) << "a cancelled job leaves no document";
}

// Layout cases read back from the PDF.
TEST_F(ImpCas, LayoutCases) {
  const std::string code =
      Appel(0x150, {I(0), S("CAS")}) + Appel(0x148, {R(10), R(10), R(10), R(10)}) +
      // Font 5 made twice: the newer one prints.
      Appel(0x135, {I(5), R(10), L(0), S("Arial")}) + Appel(0x135, {I(5), R(30), L(0), S("Arial")}) +
      Appel(0x136, {I(5)}) + " PUSHRES\n" + S("Grande") + "\n ADD\n CALLBI 0x138 1\n" +
      // "AB", a record of font 2 made before, "CD": one line, two fonts.
      Appel(0x135, {I(2), R(10), L(8), S("Arial")}) + " PUSHREF S\n" + Appel(0x136, {I(2)}) + " PUSHRES\n ASSIGN\n" +
      Appel(0x136, {I(5)}) + S("AB") + "\n PUSHVAL S\n ADD\n" + S("CD") + "\n ADD\n CALLBI 0x138 1\n" +
      // A word longer than its zone is cut where a character no longer fits.
      Appel(0x19F, {R(60), R(0), R(100), R(20), S("Anticonstitutionnellement"), I(0), L(0), S(""), S(""), R(0), I(0), S("")}) +
      // A line that does not fit at the bottom starts page 2.
      Appel(0x13D, {R(275)}) + Appel(0x138, {S("Bas")}) + Appel(0x13B, {}) + " PUSHRES\n CALLBI 0x138 1\n";
  EXPECT_EQ(Job(code), 0);
  const std::string pdf = Dernier();
  ASSERT_EQ(NbPages(pdf), 2);
  const auto p1 = Mots(pdf, 1), p2 = Mots(pdf, 2);
  const Mot grande = Cherche(p1, "Grande");
  EXPECT_NEAR(grande.yMax - grande.yMin, 30 * 1.117, 1.0) << "the 30-point font";
  // One baseline: the 30-point AB and the 10-point CD end at one bottom
  // less their descents.
  const Mot ab = Cherche(p1, "AB"), cd = Cherche(p1, "CD");
  EXPECT_NEAR(cd.xMin, ab.xMax, 0.5);
  EXPECT_NEAR(ab.yMax - 30 * 0.212, cd.yMax - 10 * 0.212, 0.5);
  EXPECT_NEAR(ab.yMax - ab.yMin, 30 * 1.117, 1.0);
  EXPECT_NEAR(cd.yMax - cd.yMin, 10 * 1.117, 0.5);
  std::string cut;
  double widest = 0;
  for (const Mot& m : p1)
    if (m.yMin > Pt(118 + 708) && m.yMin < Pt(118 + 1181)) cut += m.texte, widest = std::max(widest, m.xMax);
  EXPECT_EQ(cut, "Anticonstitutionnellement");
  EXPECT_LE(widest, Pt(118 + 236) + 0.5);
  EXPECT_NEAR(Cherche(p2, "Bas").yMin, Pt(118), 0.6) << "at the top of the next page";
  EXPECT_EQ(Cherche(p2, "2").texte, "2") << "the page number went up";
}

TEST_F(ImpCas, PositionReadBack) {
  ASSERT_EQ(Prog(Appel(0x13C, {R(50)}) + " DROPRES\n" + Appel(0x13C, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_NEAR(Real(), 50, 25.4 / 300);
  ASSERT_EQ(Prog(Appel(0x139, {I(0)}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 1);
  kv::nIMP_FinImpression();
}

// Wrong counts and kinds of arguments are the interpreter's reports,
// naming the function; a missing picture is a failure.
TEST_F(ImpCas, ArgumentsAndMissingPictures) {
  const struct {
    std::string code;
    std::uint16_t err;
    const char* text;
  } cases[] = {
      {Appel(0x143, {R(1), R(2), R(3)}), 2715, "iCadre/iBorder"},
      {Appel(0x13B, {I(1), I(2)}), 2714, "iNumPage/iPageNum"},
      {Appel(0x143, {S("x"), R(2), R(3), R(4)}), 2719, "iCadre/iBorder, param\xE8tre 1"},
      {Appel(0x19F, {R(1), R(2), R(3), R(4)}), 2715, "iZoneMemo/iMemoZone"},
  };
  for (const auto& c : cases) {
    const sbtest::Issue r = Prog(c.code);
    EXPECT_EQ(r.err, c.err) << c.text;
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find(c.text), std::string::npos) << Boxes().back();
    kv::vWrLibereContexte();
    kv::pstWrCreeContexte(nullptr, false);
  }
  ASSERT_EQ(Prog(Appel(0x145, {S("C:\\\\ABSENT.BMP"), R(10), R(10)}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 0);
  kv::nIMP_FinImpression();
}

// iParametre("paysage"): the next job's pages are landscape, the one after
// portrait again.
TEST_F(ImpCas, OrientationOfTheNextJob) {
  EXPECT_EQ(Job(Appel(0x146, {S("paysage")}) + Appel(0x150, {I(0), S("PAYSAGE")}) + Appel(0x138, {S("x")})), 0);
  EXPECT_NE(Sortie("pdfinfo '" + Dernier() + "'").find("841.92 x 595.2"), std::string::npos);
  EXPECT_EQ(Job(Appel(0x150, {I(0), S("PORTRAIT")}) + Appel(0x138, {S("x")})), 0);
  EXPECT_NE(Sortie("pdfinfo '" + Dernier() + "'").find("595.2 x 841.92"), std::string::npos);
}

}  // namespace
