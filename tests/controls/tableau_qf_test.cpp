// A file table over a QF file of 100,000 articles as a person uses it:
// another program (this one forked) writes the file; the window's opening
// code counts it (TableMode "TOUS"); the page moves by keys and by the
// thumb dragged to the end and back; buttons add, save and delete rows and
// count the file again while the other program appends articles of its
// own: nothing is overwritten and the counts are right.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "articles.h"
#include "autre_programme.h"
#include "tableau_fichier_ecran.h"
#include "core/ins.h"
#include "data/qf.h"
#include "lib/project.h"
#include "win/input.h"
#include "win/keyboard.h"

namespace {

using kvart::AutreProgramme;
using kvart::Instruction;
using vz::Touche;

constexpr int kArticles = 100000;
constexpr int kAutres = 300;

// The other program appends articles `first` to `last` named `name` and
// their code.
bool Ecrit(int first, int last, const char* name) {
  kv::WR_RefVariable code{}, nom{};
  if (kv::nQF_ResoutRubrique("AR", "CODE", &code) || kv::nQF_ResoutRubrique("AR", "NOM", &nom)) return false;
  for (std::int32_t i = first; i <= last; ++i) {
    std::memcpy(win::PtrFromFar(code.pAdresse, 4), &i, 4);
    std::snprintf(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 21)), 21, "%s %d", name, i);
    if (!Instruction(1, {"ARTICLE"})) return false;
  }
  return true;
}

// The other program's reading of the whole file in the order of the
// codes, summed up: the count, whether the codes rose strictly, and the
// names of the codes asked for ("-" for none).
bool Resume(int fd, const std::vector<std::int32_t>& asked) {
  kv::WR_RefVariable code{}, nom{};
  if (kv::nQF_ResoutRubrique("AR", "CODE", &code) || kv::nQF_ResoutRubrique("AR", "NOM", &nom)) return false;
  std::vector<std::string> names(asked.size(), "-");
  int count = 0;
  bool rising = true;
  std::int32_t before = -1;
  if (!Instruction(15, {"ARTICLE", "CODE"})) return false;
  while (!kv::bQF_EnDehors("ARTICLE")) {
    std::int32_t c = 0;
    std::memcpy(&c, win::PtrFromFar(code.pAdresse, 4), 4);
    rising = rising && c > before;
    before = c;
    ++count;
    for (std::size_t k = 0; k < asked.size(); ++k)
      if (asked[k] == c) names[k] = static_cast<const char*>(win::PtrFromFar(nom.pAdresse, 21));
    if (!Instruction(19, {"ARTICLE", "CODE"})) return false;
  }
  std::string out = std::to_string(count) + (rising ? " rising" : " unordered");
  for (const std::string& n : names) out += "|" + n;
  return write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
}

std::string ResumeDuFichier(const std::vector<std::int32_t>& asked) {
  int fds[2];
  if (pipe(fds)) return "no pipe";
  int rc = AutreProgramme([&] { return Resume(fds[1], asked); });
  close(fds[1]);
  char buf[1024];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  return rc ? "failed " + std::to_string(rc) : std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The window: its opening code counts the file; the table of codes and
// names, the buttons Ajouter (a row at the end), Ecrire
// (TableEnregistre), Supprimer (the current row) and Compter (TableMode
// "TOUS" again).
std::string Fenetre() {
  kvart::BoutonsTable buttons = kvart::Boutons();
  return R"(window FICHE
title "Articles"
size 320 230
table TAB 10 10 300 170 flags 0602 file ARTICLE key CODE
column CODE 80 "Code" item CODE kind numeric align right
column NOM 170 "Nom" item NOM length 20
)" + buttons.lignes + "sarbo\nmodule FENETRE.INF\ncode\n" +
         R"(  PUSHSTR "TAB"
  PUSHSTR "TOUS"
  CALLBI 0x37C 2
  RET
end
)" + buttons.modules + "endsarbo\n";
}

class TableQf : public kvart::TableauFichierEcran {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(), "window FICHE.KVW\nanalysis GESTION\n");
    ASSERT_EQ(kvart::EcritAnalyse(), "");
    ASSERT_EQ(AutreProgramme([] { return Instruction(3, {"ARTICLE"}) && Ecrit(1, kArticles, "Article"); }), 0);
    Demarre(kArticles);
  }
  // The codes of the page, blank rows as "-".
  std::string Page() const {
    std::string out;
    for (std::int16_t r = 0; r < T()->nLignesPage; ++r) {
      std::string s = Cellule(r, 0);
      out += (r ? " " : "") + (s.empty() ? "-" : s);
    }
    return out;
  }
};

TEST_F(TableQf, PagesAndTheThumbDraggedToTheEndAndBack) {
  const int page = T()->nLignesPage;
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(Cellule(1, 1), "Article 2");
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 1); })) << Page();
  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  Glisse(bar.bottom + 20);
  ASSERT_TRUE(vz::Attend([&] { return Page().find(std::to_string(kArticles)) != std::string::npos; })) << Page();
  // The scroll range is scaled to 16 bits; the count stays the file's.
  int lo = 0, hi = 0;
  win::GetScrollRange(T()->hVertical, win::SB_CTL, &lo, &hi);
  EXPECT_LE(hi, kv::TAB_PLAGE_MAX);
  EXPECT_EQ(+p->lNbEnr, kArticles);
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Cellule(0, 0) == std::to_string(kArticles - page); })) << Page();
  Glisse(bar.top - 20);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(1); })) << Page();
  EXPECT_EQ(+p->lPremier, 0);
  EXPECT_TRUE(Boites().empty()) << Boites()[0];
}

TEST_F(TableQf, RowsAddedChangedAndDeletedWhileAnotherProgramAdds) {
  // A name changed in its cell is written when the row is left.
  ClicCellule(2, 1);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 2 && T()->nColonneCourante == 1; }));
  win::inject::Type("Article 3 bis");
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 3; }));
  EXPECT_EQ(Cellule(2, 1), "Article 3 bis");
  // A new row typed; the other program appends its articles meanwhile.
  Clic("AJOUTE");
  ASSERT_TRUE(vz::Attend([&] { return p->nNouvelle != 0; }));
  const std::int16_t added = p->nLigneCourante;
  ClicCellule(added, 0);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur; }));
  EXPECT_NE(+p->nNouvelle, 0);
  win::inject::Type("0");
  Touche(win::VK_TAB);
  win::inject::Type("Nouvel article");
  kv::bINS_SelectionneClient(prog->Key());
  ASSERT_EQ(AutreProgramme([] { return Ecrit(kArticles + 1, kArticles + kAutres, "Autre"); }), 0);
  Clic("ECRIT");
  ASSERT_TRUE(vz::Attend([&] { return p->nNouvelle == 0 && Cellule(0, 0) == "0"; })) << Page();
  EXPECT_EQ(Cellule(0, 1), "Nouvel article");
  EXPECT_EQ(+p->lNbEnr, kArticles + 1);
  // The fourth article deleted before the file is counted again: the
  // table's count knows nothing yet of the other program's articles.
  ClicCellule(4, 0);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 4; }));
  ASSERT_EQ(Cellule(4, 0), "4");
  Clic("SUPPRIME");
  ASSERT_TRUE(vz::Attend([&] { return Cellule(4, 0) == "5"; })) << Page();
  EXPECT_EQ(+p->lNbEnr, kArticles);
  // Counted again: every article of both programs, the deleted one not.
  Clic("COMPTE");
  EXPECT_TRUE(vz::Attend([&] { return p->lNbEnr == kArticles + kAutres; })) << p->lNbEnr;
  // The other program's last article is on the last page.
  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  Glisse(bar.bottom + 20);
  ASSERT_TRUE(vz::Attend([&] { return Page().find(std::to_string(kArticles + kAutres)) != std::string::npos; }))
      << Page();
  EXPECT_TRUE(Boites().empty()) << Boites()[0];
  ASSERT_TRUE(vz::FermeAuClavier(*prog));
  prog.reset();
  EXPECT_EQ(ResumeDuFichier({0, 3, 4, 5, kArticles, kArticles + 1, kArticles + kAutres}),
            std::to_string(kArticles + kAutres) +
                " rising|Nouvel article|Article 3 bis|-|Article 5|Article 100000|Autre 100001|Autre 100300");
}

}  // namespace
