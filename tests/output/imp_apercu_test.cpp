// The preview on the headless screen, used as a person uses it: the
// producing program runs as a task of its own and waits at each page while
// the test clicks the buttons and strikes the keys; the window is looked at
// against goldens; the pages are printed on the printer from the preview.
#include <filesystem>

#include "../support/support.h"
#include "display/png.h"
#include "imp_support.h"
#include "output/imp_etat.h"
#include "win/dialog.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/window.h"

namespace {

using namespace imptest;

// Three pages: a title, a frame and a number on each.
const char* kTroisPages = R"(module TROIS
var P int
code
 PUSHREF_I P
 PUSHI16 1
 ASSIGN_I
page:
 PUSHVAL_I P
 PUSHI16 3
 LE_I
 JF fin
 PUSHR8 20
 PUSHR8 20
 PUSHR8 20
 PUSHR8 20
 CALLBI 0x148 4
 PUSHI16 1
 PUSHR8 24
 PUSHI32 8
 PUSHSTR "Arial"
 CALLBI 0x135 4
 PUSHI16 1
 CALLBI 0x136 1
 PUSHRES
 PUSHSTR "Page "
 ADD
 PUSHVAL_I P
 ADD
 CALLBI 0x138 1
 PUSHR8 40
 PUSHR8 0
 PUSHR8 120
 PUSHR8 170
 PUSHR8 2
 PUSHI16 30
 PUSHI32 16711680
 CALLBI 0x143 7
 PUSHVAL_I P
 PUSHI16 3
 LT_I
 JF derniere
 CALLBI 0x13A 0
derniere:
 PUSHREF_I P
 INC_I
 JMP page
fin:
 CALLBI 0x134 0
 PUSHRES
 SETRES
 RET
end
)";

struct Producteur {
  imptest::ImpTest* test;
  std::string module;
  bool fini = false;
  std::uint16_t err = 0;
  std::int16_t resultat = -99;
};

void Produit(void* arg) {
  auto* p = static_cast<Producteur*>(arg);
  sbtest::Issue r = p->test->Call(p->module);
  p->err = r.err;
  if (!r.err) p->resultat = p->test->Int();
  p->fini = true;
}

class ImpApercu : public ImpTest {
 protected:
  // Starts module `module` as the producing task, after `destination`.
  void Lance(const std::string& destination, const std::string& module) {
    Load(kTroisPages);
    ASSERT_EQ(Prog(destination).err, 0);
    prod_ = {this, module};
    ASSERT_NE(win::TaskSpawn("PRODUIT", 1024, Produit, &prod_), 0);
  }
  // Lets the producer run until `done` holds (a failure after 5 seconds).
  template <class F>
  bool Attend(F done) {
    const win::DWORD t0 = win::GetTickCount();
    while (!done()) {
      if (win::GetTickCount() - t0 > 5000) return false;
      win::Yield();
    }
    for (int i = 0; i < 20; ++i) win::Yield();  // what it paints, painted
    return true;
  }
  bool AttendPage(std::int16_t pages) {
    return Attend([&] { return kv::I().bEnAttente && kv::I().pages.nPages == pages; });
  }
  void Clique(win::HWND button) {
    win::RECT r;
    win::GetWindowRect(button, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Touche(win::UINT vk) {
    win::inject::Key(vk, 0, true);
    win::inject::Key(vk, 0, false);
  }
  win::HWND Bouton(int id) { return win::GetDlgItem(kv::I().hApercu, id); }
  void ExpectFenetre(const std::string& name) {
    kvtest::TempDir dir;
    const std::string shot = dir.path() + "/w.png";
    ASSERT_TRUE(win::display::SaveWindow(kv::I().hApercu, shot.c_str()));
    win::gfx::Surface s;
    ASSERT_TRUE(win::gfx::png::Load(shot, &s));
    EXPECT_EQ(win::gfx::png::CheckGolden(s, std::string(KV_GDI_GOLDEN_DIR) + "/" + name + ".png"), "") << name;
  }
  bool Fini() { return Attend([&] { return prod_.fini; }); }
  Producteur prod_;
};

}  // namespace

namespace {

// The standard preview: the producer waits at each page; ">" and Enter on
// the last page made let it go on, on an earlier one they only turn the
// page; "<" turns back; the last page's ">" is greyed; "Imprimer" prints
// the pages made on the printer, at the preview's scale, and the job ends
// there.
TEST_F(ImpApercu, PagedWithItsButtonsAndKeysThenPrinted) {
  Lance(Appel(0x150, {I(1), S("APERCU")}), "TROIS");
  ASSERT_TRUE(AttendPage(1));
  kv::IMP_Impression& s = kv::I();
  EXPECT_FALSE(win::IsWindowEnabled(Bouton(3)));
  EXPECT_TRUE(win::IsWindowEnabled(Bouton(4)));
  EXPECT_FALSE(win::GetWindowLong(s.hApercu, win::GWL_STYLE) & (win::WS_HSCROLL | win::WS_VSCROLL));
  ExpectFenetre("apercu_standard_page1");

  Clique(Bouton(4));
  ASSERT_TRUE(AttendPage(2));
  EXPECT_EQ(s.pages.nAffichee, 2);
  Clique(Bouton(3));
  ASSERT_TRUE(Attend([&] { return s.pages.nAffichee == 1; }));
  ExpectFenetre("apercu_standard_page1");
  Touche(win::VK_RETURN);  // page 2 again, the producer still waiting there
  ASSERT_TRUE(Attend([&] { return s.pages.nAffichee == 2; }));
  EXPECT_EQ(s.pages.nPages, 2);
  EXPECT_TRUE(s.bEnAttente);
  Touche(win::VK_SPACE);  // on the last page made: the producer goes on
  ASSERT_TRUE(Attend([&] { return s.bEnAttente && s.pages.bDerniereComplete; }));
  EXPECT_EQ(s.pages.nPages, 3);
  EXPECT_FALSE(win::IsWindowEnabled(Bouton(4)));
  ExpectFenetre("apercu_standard_page3");
  // Closing from the system menu does nothing.
  win::PostMessage(s.hApercu, win::WM_CLOSE, 0, 0);
  for (int i = 0; i < 20; ++i) win::Yield();
  EXPECT_TRUE(win::IsWindow(s.hApercu));
  EXPECT_TRUE(Pdfs().empty());

  Clique(Bouton(2));
  ASSERT_TRUE(Fini());
  EXPECT_EQ(prod_.err, 0);
  EXPECT_EQ(prod_.resultat, 0);
  EXPECT_EQ(kv::I().hApercu, 0) << "the preview closes with the job";
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_EQ(NbPages(pdfs[0]), 3);
  // At the preview's scale the pages land where the printer puts them.
  for (int p = 1; p <= 3; ++p) {
    const Mot m = Cherche(Mots(pdfs[0], p), std::to_string(p));
    EXPECT_NEAR(Cherche(Mots(pdfs[0], p), "Page").xMin, Pt(236), 2.0) << p;
    EXPECT_NEAR(m.yMin, Cherche(Mots(pdfs[0], p), "Page").yMin, 0.5);
  }
  ExpectPageGolden(pdfs[0], 2, 60, "apercu_imprime_page2");
}

// The report previewed, then printed from its first page: that page is
// played from the preview's record (its images drawn again from their
// files), the next ones printed as they come.
TEST_F(ImpApercu, TheReportPrintedFromThePreview) {
  std::filesystem::copy_file(std::string(KV_IMP_FIXTURES) + "/photo.bmp", root_ + "/drive_c/PHOTO.BMP");
  Load(kvtest::ReadFile(std::string(KV_IMP_DIR) + "/rapport.sbasm"));
  Lance(Appel(0x150, {I(1), S("RAPPORT")}), "RAPPORT");
  ASSERT_TRUE(AttendPage(1));
  ExpectFenetre("apercu_rapport_page1");
  Clique(Bouton(2));
  ASSERT_TRUE(Fini());
  EXPECT_EQ(prod_.resultat, 0);
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_EQ(NbPages(pdfs[0]), 3);
  ExpectPageGolden(pdfs[0], 1, 60, "apercu_rapport_imprime_page1");
  ExpectPageGolden(pdfs[0], 2, 60, "rapport_page2");
  const auto page1 = Mots(pdfs[0], 1);
  EXPECT_NEAR(Cherche(page1, "Rapport").xMin, Pt(236), 2.0);
  EXPECT_NEAR(Cherche(page1, "Cent").xMin, Pt(236 + 1181), 2.0);
  EXPECT_NEAR(Cherche(page1, "Gauche").xMin, Pt(236), 2.0);
  EXPECT_NEAR(Cherche(page1, "Gauche").yMin, Pt(177 + 2031), 2.0);
}

// Zoomed: the scroll bars, End and Page Down show the page's right and
// bottom edges; Escape cancels, and nothing is printed.
TEST_F(ImpApercu, ZoomedScrolledAndCancelled) {
  Lance(Appel(0x150, {I(150), S("ZOOM")}), "TROIS");
  ASSERT_TRUE(AttendPage(1));
  kv::IMP_Impression& s = kv::I();
  EXPECT_EQ(s.nModeApercu, 2);
  const win::LONG style = win::GetWindowLong(s.hApercu, win::GWL_STYLE);
  EXPECT_TRUE(style & win::WS_HSCROLL);
  EXPECT_TRUE(style & win::WS_VSCROLL);
  EXPECT_EQ(s.lLargeurBitmap, 1190);  // A4 at 150% of 96 dots an inch
  ExpectFenetre("apercu_zoom_coin");
  Touche(win::VK_END);
  ASSERT_TRUE(Attend([&] { return s.lDefilX > 0; }));
  EXPECT_EQ(s.lDefilX, s.lLargeurBitmap - s.lVisibleX);
  ExpectFenetre("apercu_zoom_droite");
  Touche(win::VK_NEXT);
  ASSERT_TRUE(Attend([&] { return s.lDefilY > 0; }));
  EXPECT_EQ(s.lDefilY, s.lHauteurBitmap - s.lVisibleY);
  Touche(win::VK_UP);  // one unit back up
  ASSERT_TRUE(Attend([&] { return s.nPosY == s.nMaxY - 1; }));
  Touche(win::VK_ESCAPE);
  ASSERT_TRUE(Fini());
  EXPECT_EQ(prod_.resultat, 1) << "cancelled";
  EXPECT_TRUE(Pdfs().empty());
}

// At 25% the whole page fits: no scroll bar, the window sized to the page.
TEST_F(ImpApercu, SmallZoomFitsWithoutScrollBars) {
  Lance(Appel(0x150, {I(25)}), "TROIS");
  ASSERT_TRUE(AttendPage(1));
  kv::IMP_Impression& s = kv::I();
  EXPECT_FALSE(win::GetWindowLong(s.hApercu, win::GWL_STYLE) & (win::WS_HSCROLL | win::WS_VSCROLL));
  win::RECT client;
  win::GetClientRect(s.hApercu, &client);
  EXPECT_EQ(client.right, s.lLargeurBitmap);
  EXPECT_EQ(client.bottom, s.lHauteurBitmap + 45);
  Clique(Bouton(1));  // "Abandon"
  ASSERT_TRUE(Fini());
  EXPECT_EQ(prod_.resultat, 1);
}

}  // namespace
