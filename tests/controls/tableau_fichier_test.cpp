// A table browsing a QF file as a person uses it: the window's opening code
// fills the file with 3,000 articles and puts the table into TableMode
// "TOUS"; the page is checked after clicks on the table's bar (line and
// page moves) and after Page Down and Page Up.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "articles.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "display/png.h"
#include "lib/kvd.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

constexpr int kArticles = 3000;

std::string Fenetre() {
  return R"(window FICHE
title "Articles"
size 300 190
table TAB 10 10 280 170 flags 0602 rows file ARTICLE key CODE
column CODE 70 "Code" item CODE kind numeric align right
column NOM 170 "Nom" item NOM
sarbo
)" + kvart::Remplissage(kArticles, "", "  PUSHSTR \"TAB\"\n  PUSHSTR \"TOUS\"\n  CALLBI 0x37C 2\n") + "endsarbo\n";
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

class TableFichier : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(), "window FICHE.KVW\nanalysis GESTION\n");
    kvfix::KvdAnalysis a;
    ASSERT_EQ(kvfix::ParseKvd(kvart::kAnalyse, &a), "");
    std::string linux;
    ASSERT_EQ(win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux), 0);
    ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    win::HWND h = vz::Handle(prog->Key(), "FICHE.TAB");
    table = h ? static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)) : nullptr;
    ASSERT_TRUE(table && kv::bTAB_EstFichier(table));
    p = kv::pstTAB_Parcours(table);
    // The opening code writes the whole file first.
    bool filled = false;
    for (int i = 0; i < 30 && !filled; ++i) filled = vz::Attend([&] { return p->lNbEnr == kArticles; });
    ASSERT_TRUE(filled) << p->lNbEnr;
  }
  void TearDown() override {
    if (!prog) return;
    win::inject::Key(win::VK_MENU, 0, true);
    win::inject::Key(win::VK_F4, 0, true);
    win::inject::Key(win::VK_F4, 0, false);
    win::inject::Key(win::VK_MENU, 0, false);
    EXPECT_TRUE(vz::Attend([&] { return prog->Done(); }));
  }
  const kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  // The codes of the page, blank rows as "-".
  std::string Page() const {
    std::string out;
    for (std::int16_t r = 0; r < T()->nLignesPage; ++r) {
      std::string s = kv::pszTAB_Ligne(T(), r);
      if (!out.empty()) out += ' ';
      out += s.empty() ? "-" : s.substr(0, s.find('\t'));
    }
    return out;
  }
  std::string Attendue(int first) const {
    std::string out;
    for (int r = 0; r < T()->nLignesPage; ++r) out += (r ? " " : "") + std::to_string(first + r);
    return out;
  }
  bool Golden(const char* name) const {
    std::string why =
        win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + name, 0, 0);
    if (!why.empty()) ADD_FAILURE() << why;
    return why.empty();
  }

  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
  kv::TAB_Parcours* p = nullptr;
};

TEST_F(TableFichier, ShowsThePageScrolledByTheBarAndByKeys) {
  const int page = T()->nLignesPage;
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(T(), 1)), "2\tArticle 2");
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 0);

  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  int x = (bar.left + bar.right) / 2;
  // Below the thumb: a page down.
  win::inject::Click(x, bar.bottom - 24);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == page; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(page + 1));
  // The bottom arrow moves the current row, then the page at its edge.
  for (int i = 0; i < page; ++i) win::inject::Click(x, bar.bottom - 4);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == page + 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(page + 2));
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), page + 1 + p->nLigneCourante);
  Golden("tableau_fichier.png");

  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == 2 * page + 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(2 * page + 2));
  Touche(win::VK_PRIOR);
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(2));
  EXPECT_EQ(+p->lNbEnr, kArticles);
}

}  // namespace
