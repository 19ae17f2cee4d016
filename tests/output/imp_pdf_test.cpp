// The report printed to the PDF printer: its words and their places read
// back with pdftotext against the layout's rules (margins, one baseline for
// the pieces of a line, line heights of the fonts, positions, alignment in
// zones, wrapping at blanks, lines carried to the next page), its pages
// rasterised against goldens; then cases of the layout one by one.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "../support/support.h"
#include "display/png.h"
#include "imp_support.h"
#include "win/dc.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/text.h"

namespace {

using namespace imptest;

// Metrics of a face at a pixel height on the printer (300 dots an inch).
win::TEXTMETRIC Metriques(const char* face, int points, int weight = 400, bool italic = false) {
  const win::HDC ic = win::CreateIC("PDF", "Office", "FILE:", nullptr);
  const int px = static_cast<int>(std::floor(points * 300.0 / 72.0 + 0.5));
  const win::HFONT f = win::CreateFont(-px, 0, 0, 0, weight, italic, 0, 0, 0, 0, 0, 0, 0, face);
  const win::HGDIOBJ before = win::SelectObject(ic, f);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(ic, &tm);
  win::SelectObject(ic, before);
  win::DeleteObject(f);
  win::DeleteDC(ic);
  return tm;
}

// Millimetres to dots, as the layout rounds them.
int Px(double mm) { return static_cast<int>(std::floor(mm * 300 / 25.4 + (std::fmod(mm * 300 / 25.4, 1.0) > 0.5 ? 1 : 0))); }

std::vector<std::string> Decoupe(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class ImpPdf : public ImpTest {
 protected:
  // Runs the report to the PDF printer; its document.
  std::string Rapport() {
    std::filesystem::copy_file(std::string(KV_IMP_FIXTURES) + "/photo.bmp", root_ + "/drive_c/PHOTO.BMP");
    Load(kvtest::ReadFile(std::string(KV_IMP_DIR) + "/rapport.sbasm"));
    EXPECT_EQ(Prog(Appel(0x150, {I(0), S("RAPPORT")})).err, 0);
    const sbtest::Issue r = Call("RAPPORT");
    EXPECT_EQ(r.err, 0) << (Boxes().empty() ? "" : Boxes().back());
    EXPECT_EQ(Int(), 0) << "iFinImprime: ended normally";
    const auto pdfs = Pdfs();
    EXPECT_EQ(pdfs.size(), 1u);
    return pdfs.empty() ? std::string() : pdfs.back();
  }
};

TEST_F(ImpPdf, TheReportsWordsStandWhereTheLayoutPutsThem) {
  const std::string pdf = Rapport();
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(NbPages(pdf), 3);
  const int left = Px(20), top = Px(15), bottom = 3508 - Px(15);
  const auto page1 = Mots(pdf, 1);

  // The title at the margins' corner; the next line one title height lower.
  const win::TEXTMETRIC titre = Metriques("Arial", 18, 700);
  EXPECT_NEAR(Cherche(page1, "Rapport").xMin, Pt(left), 0.3);
  EXPECT_NEAR(Cherche(page1, "Rapport").yMin + Pt(titre.tmAscent), Pt(top + titre.tmAscent), 0.5);

  // The pieces of a line in three faces share one baseline, at the line's
  // greatest height less its greatest descent.
  struct Morceau {
    const char* mot;
    win::TEXTMETRIC tm;
  };
  const Morceau ligne2[] = {{"Italique", Metriques("Times New Roman", 12, 400, true)},
                            {"Souligne", Metriques("Courier New", 12)},
                            {"Barre", Metriques("Arial", 12)}};
  int H = 0, D = 0;
  for (const Morceau& m : ligne2) H = std::max<int>(H, m.tm.tmHeight), D = std::max<int>(D, m.tm.tmDescent);
  const int y2 = top + titre.tmHeight;
  for (const Morceau& m : ligne2) {
    const int pieceTop = y2 + H - m.tm.tmHeight + m.tm.tmDescent - D;
    EXPECT_NEAR(Cherche(page1, m.mot).yMin + Pt(m.tm.tmAscent), Pt(pieceTop + m.tm.tmAscent), 0.5) << m.mot;
  }
  // 12 and 20 points on the next line: the 20-point piece sets its height.
  const win::TEXTMETRIC p12 = Metriques("Arial", 12), p20 = Metriques("Times New Roman", 20, 700, true);
  const double base = Cherche(page1, "Etroit").yMin + Pt(p12.tmAscent);
  EXPECT_NEAR(Cherche(page1, "Grand").yMin + Pt(p20.tmAscent), base, 0.5);
  EXPECT_NEAR(base, Pt(y2 + H + p20.tmHeight - p20.tmDescent), 0.5);
  // A position record starts the rest of a line 100 mm from the margin.
  EXPECT_NEAR(Cherche(page1, "Position").xMin, Pt(left), 0.3);
  EXPECT_NEAR(Cherche(page1, "Cent").xMin, Pt(left + Px(100)), 0.3);
  EXPECT_NEAR(Cherche(page1, "Cent").yMin, Cherche(page1, "Position").yMin, 0.1);

  // Text zones: left, right and centred in their rectangles.
  EXPECT_NEAR(Cherche(page1, "Gauche").xMin, Pt(left), 0.3);
  EXPECT_NEAR(Cherche(page1, "Droite").xMax, Pt(left + Px(170)), 0.6);
  const Mot centre = Cherche(page1, "Centre");
  EXPECT_NEAR((centre.xMin + centre.xMax) / 2, Pt(left + Px(85)), 0.8);

  // The centred memo: wrapped at blanks into lines each centred in the
  // frame, the words in their order, none outside.
  const std::string memo = "Un texte assez long pour tenir sur plusieurs lignes dans la zone et coupe aux blancs.";
  std::vector<Mot> memoWords;
  for (const Mot& m : page1)
    if (m.yMin > Pt(top + Px(199)) && m.xMax < Pt(left + Px(81))) memoWords.push_back(m);
  std::vector<std::string> got;
  for (const Mot& m : memoWords) got.push_back(m.texte);
  EXPECT_EQ(got, Decoupe(memo));
  for (std::size_t i = 0; i < memoWords.size();) {
    std::size_t j = i;
    double l = memoWords[i].xMin, r = memoWords[i].xMax;
    while (j < memoWords.size() && std::fabs(memoWords[j].yMin - memoWords[i].yMin) < 0.5) r = memoWords[j++].xMax;
    EXPECT_NEAR((l + r) / 2, Pt(left + Px(40)), 1.5) << memoWords[i].texte;
    EXPECT_GE(l, Pt(left)) << memoWords[i].texte;
    EXPECT_LE(r, Pt(left + Px(80))) << memoWords[i].texte;
    i = j;
  }
  EXPECT_GT(Cherche(page1, "plusieurs").yMin, Cherche(page1, "sur").yMin) << "a new line at a blank";
  // The right-aligned memo keeps its line end: two lines ending at the right.
  const Mot droite = Cherche(page1, "droite"), lignes = Cherche(page1, "lignes", 2);
  EXPECT_NEAR(droite.xMax, Pt(left + Px(170)), 0.6);
  EXPECT_NEAR(lignes.xMax, Pt(left + Px(170)), 0.6);
  EXPECT_GT(lignes.yMin, droite.yMin);

  // Page 2: its number; the paragraph near the bottom goes on on page 3,
  // nothing lost, and the next line follows it there.
  const auto page2 = Mots(pdf, 2), page3 = Mots(pdf, 3);
  EXPECT_NEAR(Cherche(page2, "2").yMin, Cherche(page2, "Page").yMin, 0.1);
  std::string para;
  for (int k = 1; k <= 12; ++k) para += (k > 1 ? " Ligne" : "Ligne") + std::string(k < 10 ? "0" : "") + std::to_string(k) + " texte qui remplit la largeur de la page.";
  std::vector<std::string> words;
  for (const auto* page : {&page2, &page3})
    for (const Mot& m : *page)
      if (m.texte != "Page" && m.texte != "2" && m.texte != "Suite") words.push_back(m.texte);
  EXPECT_EQ(words, Decoupe(para));
  for (const Mot& m : page2) EXPECT_LE(m.yMax, Pt(bottom) + 3) << m.texte;
  EXPECT_NEAR(page3.front().yMin + Pt(p12.tmAscent), Pt(top + p12.tmAscent), 0.5);
  EXPECT_GT(Cherche(page3, "Suite").yMin, page3.front().yMin);
}

TEST_F(ImpPdf, TheReportsPagesLookAsTheyShould) {
  const std::string pdf = Rapport();
  ASSERT_EQ(NbPages(pdf), 3);
  for (int p = 1; p <= 3; ++p) ExpectPageGolden(pdf, p, 60, "rapport_page" + std::to_string(p));
  // Densities: solid black, half grey, at the frames' centres (100 dots an
  // inch, from the printable area's corner at 20 x 15 mm).
  kvtest::TempDir dir;
  ASSERT_EQ(std::system(("pdftoppm -r 100 -aa no -aaVector no -singlefile -png -f 1 -l 1 '" + pdf + "' '" + dir.path() + "/p'").c_str()), 0);
  win::gfx::Surface s;
  ASSERT_TRUE(win::gfx::png::Load(dir.path() + "/p.png", &s));
  const auto at = [&](double xmm, double ymm) { return s.Row(static_cast<int>((15 + ymm) * 100 / 25.4))[static_cast<int>((20 + xmm) * 100 / 25.4)]; };
  EXPECT_EQ(at(85, 70), 0x000000u);
  EXPECT_NEAR(static_cast<int>(at(145, 70) & 0xFF), 127, 2);
  EXPECT_EQ(at(25, 70), 0xFFFFFFu) << "an outline only";
}

}  // namespace
