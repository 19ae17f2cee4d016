// The print dialogs answered by keys a person strikes, and the wait window
// of printer jobs: shown at the first drawing, its "Annuler" clicked while
// the job prints, after which nothing remains of the document.
#include "../support/support.h"
#include "display/png.h"
#include "imp_support.h"
#include "output/imp_etat.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/window.h"

namespace {

using namespace imptest;

void Frappe(win::UINT vk, bool alt = false) {
  if (alt) win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
  if (alt) win::inject::Key(win::VK_MENU, 0, false);
}

class ImpDialogue : public ImpTest {
 protected:
  std::string Taille() { return Sortie("pdfinfo '" + Pdfs().back() + "' | grep 'Page size'"); }
};

// The set-up dialog: Alt+L chooses landscape, Enter keeps it; the print
// dialog's Escape cancels and its Enter keeps the printer.
TEST_F(ImpDialogue, AnsweredByKeys) {
  Frappe('L', true);
  Frappe(win::VK_RETURN);
  ASSERT_EQ(Prog(Appel(0x147, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 1);
  ASSERT_EQ(Prog(Appel(0x150, {I(0), S("PAYSAGE")}) + Appel(0x138, {S("x")}) + Appel(0x134, {})).err, 0);
  EXPECT_NE(Taille().find("841.92 x 595.2"), std::string::npos) << Taille();

  Frappe(win::VK_ESCAPE);
  ASSERT_EQ(Prog(Appel(0x146, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 0) << "cancelled";
  Frappe(win::VK_RETURN);
  ASSERT_EQ(Prog(Appel(0x146, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 1);
  EXPECT_STREQ(kv::I().szDevice, "Office");
  EXPECT_STREQ(kv::I().szPilote, "PDF");
  ASSERT_EQ(Prog(Appel(0x150, {I(0), S("ENCORE")}) + Appel(0x138, {S("x")}) + Appel(0x134, {})).err, 0);
  EXPECT_NE(Taille().find("841.92 x 595.2"), std::string::npos) << "the printer's settings chosen stay";
}

// Forty pages, printed by a task of their own while the test looks.
const char* kQuarante = R"(module QUARANTE
var P int
code
 PUSHI16 1
 PUSHSTR "Impression du rapport"
 PUSHSTR "Une longue liste"
 CALLBI 0x1D2 3
 PUSHREF_I P
 PUSHI16 1
 ASSIGN_I
page:
 PUSHVAL_I P
 PUSHI16 40
 LE_I
 JF fin
 PUSHSTR "Page "
 PUSHVAL_I P
 ADD
 CALLBI 0x138 1
 CALLBI 0x13A 0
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

struct Tache {
  ImpTest* test;
  bool fini = false;
  std::int16_t resultat = -99;
};

void Imprime(void* arg) {
  auto* t = static_cast<Tache*>(arg);
  if (!t->test->Call("QUARANTE").err) t->resultat = t->test->Int();
  t->fini = true;
}

TEST_F(ImpDialogue, TheWaitWindowsCancelLeavesNoDocument) {
  Load(kQuarante);
  Tache t{this};
  ASSERT_NE(win::TaskSpawn("IMPRIME", 1024, Imprime, &t), 0);
  kv::IMP_Impression& s = kv::I();
  const win::DWORD t0 = win::GetTickCount();
  while (!(s.hAttente && win::IsWindowVisible(s.hAttente) && s.nPage >= 2) && win::GetTickCount() - t0 < 5000) win::Yield();
  ASSERT_TRUE(s.hAttente);
  for (int i = 0; i < 10; ++i) win::Yield();
  kvtest::TempDir dir;
  ASSERT_TRUE(win::display::SaveWindow(s.hAttente, (dir.path() + "/w.png").c_str()));
  win::gfx::Surface shot;
  ASSERT_TRUE(win::gfx::png::Load(dir.path() + "/w.png", &shot));
  EXPECT_EQ(win::gfx::png::CheckGolden(shot, std::string(KV_GDI_GOLDEN_DIR) + "/attente.png"), "");
  win::RECT r;
  win::GetWindowRect(win::GetWindow(s.hAttente, win::GW_CHILD), &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  while (!t.fini && win::GetTickCount() - t0 < 10000) win::Yield();
  ASSERT_TRUE(t.fini);
  EXPECT_EQ(t.resultat, 1) << "cancelled";
  EXPECT_EQ(kv::I().hAttente, 0);
  EXPECT_TRUE(Pdfs().empty()) << "no document, not even a part of one";
}

}  // namespace
