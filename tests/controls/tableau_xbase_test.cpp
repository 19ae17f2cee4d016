// A file table over an xBase file as a person uses it: another program
// (this one forked) makes the file and writes its clients; the window's
// opening code opens it with its index and counts it; the page moves by
// keys and by the thumb dragged to the end and back; buttons add, save and
// delete rows and count the file again while the other program adds
// clients of its own: nothing is overwritten and the counts are right.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "articles.h"
#include "autre_programme.h"
#include "tableau_fichier_ecran.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "core/ins.h"
#include "data/qf.h"
#include "lib/kvd.h"
#include "lib/project.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

using kvart::AutreProgramme;
using kvart::Instruction;
using vz::Touche;

constexpr int kClients = 2000;
constexpr const char* kDbf = "C:\\XB\\CLIENTS.DBF";
constexpr const char* kNdx = "C:\\XB\\NOM.NDX";

// A client's name, numbered so that the index's order is the numbers'.
std::string Nom(int n) {
  char s[24];
  std::snprintf(s, sizeof s, "Client %05d", n);
  return s;
}

// A field of the other program's record, blank-padded to its width.
bool Champ(const char* field, const std::string& v, bool right) {
  kv::WR_RefVariable ref{};
  if (kv::nQF_ResoutRubrique("CL", field, &ref)) return false;
  std::size_t n = ref.bType == kv::TYP_NUMTEXTE ? ref.wLongueur >> 8 : ref.wLongueur;
  std::string s = v.substr(0, n), pad(n - s.size(), ' ');
  std::string all = right ? pad + s : s + pad;
  std::memcpy(win::PtrFromFar(ref.pAdresse, static_cast<std::uint32_t>(n)), all.data(), n);
  return true;
}

// The other program adds the clients `first` to `last`.
bool Ajoute(int first, int last) {
  for (int i = first; i <= last; ++i)
    if (!Champ("CODE", std::to_string(i), true) || !Champ("NOM", Nom(i), false) || !Instruction(1, {"CLIENTS"}))
      return false;
  return true;
}

// The file opened as both programs share it: without the whole-file lock
// of the automatic mode's opening.
bool Ouvre() {
  return Instruction(87, {"CLIENTS", "CL", kDbf}) && Instruction(75, {"CLIENTS", kNdx, "NOM"});
}

// The other program's reading of the whole file in the index's order: the
// names, blanks trimmed, one a line into the pipe `fd`.
bool Noms(int fd) {
  if (!Ouvre() || !Instruction(15, {"CLIENTS", "NOM"})) return false;
  std::string all;
  while (!kv::bQF_EnDehors("CLIENTS")) {
    kv::WR_RefVariable ref{};
    if (kv::nQF_ResoutRubrique("CL", "NOM", &ref)) return false;
    std::string s(static_cast<const char*>(win::PtrFromFar(ref.pAdresse, ref.wLongueur)), ref.wLongueur);
    s.erase(s.find_last_not_of(' ') + 1);
    all += s + "\n";
    if (!Instruction(19, {"CLIENTS", "NOM"})) return false;
  }
  return write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size());
}

std::vector<std::string> NomsDuFichier() {
  // The pipe holds the whole listing (about 30 kB) before it is read.
  int fds[2];
  if (pipe(fds)) return {};
  int rc = AutreProgramme([&] { return Noms(fds[1]); });
  close(fds[1]);
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  std::vector<std::string> out;
  if (rc) return out;
  for (std::size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(all.substr(at, nl - at));
  return out;
}

// The window: its opening code opens the file as Ouvre does and counts
// it; the table of names and codes, the buttons Ajouter (a row at
// the end), Ecrire (TableEnregistre), Supprimer (the current row) and
// Compter (TableMode "TOUS" again).
std::string Fenetre() {
  kvart::BoutonsTable buttons = kvart::Boutons();
  return R"(window FICHE
title "Clients"
size 320 230
table TAB 10 10 300 170 flags 0602 file CLIENTS key NOM
column NOM 170 "Nom" item NOM
column CODE 80 "Code" item CODE kind numeric align right
)" + buttons.lignes + "sarbo\nmodule FENETRE.INF\ncode\n" +
         R"(  PUSHSTR "CLIENTS"
  PUSHSTR "CL"
  PUSHSTR "C:\\XB\\CLIENTS.DBF"
  CALLBI 0x257 3
  PUSHSTR "CLIENTS"
  PUSHSTR "C:\\XB\\NOM.NDX"
  PUSHSTR "NOM"
  CALLBI 0x24B 3
  PUSHSTR "TAB"
  PUSHSTR "TOUS"
  CALLBI 0x37C 2
  RET
end
)" + buttons.modules + "endsarbo\n";
}

class TableXbase : public kvart::TableauFichierEcran {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(), "window FICHE.KVW\nanalysis GESTION\n");
    ASSERT_EQ(kvart::EcritAnalyse(), "");
    win::dos::MakeDir("C:\\XB");
    ASSERT_EQ(AutreProgramme([] {
                if (!Instruction(101, {"CLIENTS", "CL", kDbf})) return false;
                for (const char* f : {"NOM,C,20", "CODE,N,6"})
                  if (!Instruction(102, {f})) return false;
                return Instruction(103, {kNdx, "NOM", ""}) && Instruction(104, {}) && Ajoute(1, kClients);
              }),
              0);
    Demarre(kClients);
  }
  // The numbers of the page's names, blank rows as "-".
  std::string Page() const {
    std::string out;
    for (std::int16_t r = 0; r < T()->nLignesPage; ++r) {
      std::string s = Cellule(r, 0);
      out += (r ? " " : "") + (s.rfind("Client ", 0) ? (s.empty() ? "-" : s) : std::to_string(std::atoi(s.c_str() + 7)));
    }
    return out;
  }
};

TEST_F(TableXbase, PagesAndTheThumbDraggedToTheEndAndBack) {
  const int page = T()->nLignesPage;
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(Cellule(1, 1), "2");
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 1); })) << Page();
  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  Glisse(bar.bottom + 20);
  ASSERT_TRUE(vz::Attend([&] { return Page().find(std::to_string(kClients)) != std::string::npos; })) << Page();
  // At the bottom of the bar's range the last client is on the first row.
  std::string last = std::to_string(kClients);
  for (int r = 1; r < page; ++r) last += " -";
  EXPECT_EQ(Page(), last);
  Glisse(bar.top - 20);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(1); })) << Page();
  EXPECT_EQ(+p->lPremier, 0);
  EXPECT_TRUE(Boites().empty()) << Boites()[0];
}

TEST_F(TableXbase, RowsAddedChangedAndDeletedWhileAnotherProgramAdds) {
  // A name changed in its cell is written when the row is left.
  ClicCellule(2, 0);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 2 && T()->nColonneCourante == 0; }));
  win::inject::Type("Client 00003 bis");
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 3; }));
  EXPECT_EQ(Cellule(2, 0), "Client 00003 bis");
  // A new row typed; the other program adds fifty clients meanwhile.
  Clic("AJOUTE");
  ASSERT_TRUE(vz::Attend([&] { return p->nNouvelle != 0; }));
  const std::int16_t added = p->nLigneCourante;
  EXPECT_EQ(Page(), Attendue(1, added) + " -");
  ClicCellule(added, 0);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur; }));
  EXPECT_NE(+p->nNouvelle, 0);
  win::inject::Type("Client 00000");
  Touche(win::VK_TAB);
  win::inject::Type("9999");
  kv::bINS_SelectionneClient(prog->Key());
  ASSERT_EQ(AutreProgramme([] { return Ouvre() && Ajoute(kClients + 1, kClients + 50); }), 0);
  Clic("ECRIT");
  ASSERT_TRUE(vz::Attend([&] { return p->nNouvelle == 0 && Cellule(0, 0) == "Client 00000"; })) << Page();
  EXPECT_EQ(Cellule(0, 1), "9999");
  EXPECT_EQ(+p->lNbEnr, kClients + 1);
  // The fourth client deleted before the file is counted again: the
  // table's count knows nothing yet of the other program's clients.
  ClicCellule(4, 0);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 4; }));
  ASSERT_EQ(Cellule(4, 0), "Client 00004");
  Clic("SUPPRIME");
  ASSERT_TRUE(vz::Attend([&] { return Cellule(4, 0) == "Client 00005"; })) << Page();
  EXPECT_EQ(+p->lNbEnr, kClients);
  // Counted again: every client of both programs, the deleted one not.
  Clic("COMPTE");
  EXPECT_TRUE(vz::Attend([&] { return p->lNbEnr == kClients + 50; })) << p->lNbEnr;
  EXPECT_TRUE(Boites().empty()) << Boites()[0];
  ASSERT_TRUE(vz::FermeAuClavier(*prog));
  prog.reset();
  std::vector<std::string> names = NomsDuFichier();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kClients + 50));
  std::set<std::string> all(names.begin(), names.end());
  EXPECT_EQ(all.size(), names.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names[0], "Client 00000");
  EXPECT_EQ(names[3], "Client 00003 bis");
  EXPECT_FALSE(all.count("Client 00003") || all.count("Client 00004"));
  for (int i : {1, 2, 5, kClients, kClients + 1, kClients + 50}) EXPECT_TRUE(all.count(Nom(i))) << i;
}

}  // namespace
