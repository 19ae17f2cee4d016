// A file table that reads through its own code, as a person uses it: a
// first program fills the articles file; then a second opens a window
// whose table reads the first, next and previous records with its own code
// (no TableMode call) and computes a column in its display code. Pages
// move by keys, a click on a cell puts the file on its record, an edited
// cell is written back to the file when the row is left, and another
// program (this one forked) deletes and appends records of a large file
// while the table browses it.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "articles.h"
#include "autre_programme.h"
#include "table_ecran.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "core/ins.h"
#include "data/qf.h"
#include "display/png.h"
#include "lib/kvd.h"
#include "lib/project.h"
#include "lib/window.h"
#include "sb/sbtypes.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

// The first program: its opening code writes `count` articles, then says
// so in its label.
std::string Remplit(int count) {
  return R"(window REMPLIT
title "Remplissage"
size 200 40
label ETAT 10 10 180 16 "..."
sarbo
)" + kvart::Remplissage(count, "var ETAT none flags=ext\n", "  PUSHREF ETAT\n  PUSHSTR \"fini\"\n  ASSIGN\n") +
         "endsarbo\n";
}

using kvart::AutreProgramme;
using kvart::Instruction;

// The other program deletes the first `deleted` articles and appends
// `added` after the last.
bool SupprimeEtAjoute(int deleted, int added) {
  for (int i = 0; i < deleted; ++i)
    if (!Instruction(15, {"ARTICLE", "CODE"}) || !Instruction(30, {"ARTICLE"})) return false;
  for (int i = 0; i < added; ++i) {
    if (!Instruction(11, {"ARTICLE", "CODE"})) return false;
    kv::WR_RefVariable code{}, nom{};
    kv::nQF_ResoutRubrique("AR", "CODE", &code);
    kv::nQF_ResoutRubrique("AR", "NOM", &nom);
    std::int32_t v = 0;
    std::memcpy(&v, win::PtrFromFar(code.pAdresse, 4), 4);
    ++v;
    std::memcpy(win::PtrFromFar(code.pAdresse, 4), &v, 4);
    std::snprintf(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 21)), 21, "Autre %d", v);
    if (!Instruction(1, {"ARTICLE"})) return false;
  }
  return true;
}

using vz::Touche;

std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

void Ferme(vz::Programme* prog) {
  win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key(win::VK_F4, 0, true);
  win::inject::Key(win::VK_F4, 0, false);
  win::inject::Key(win::VK_MENU, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return prog->Done(); }));
}

// A step on a file table as a person takes it: the marks its row codes
// add, the current row and column afterwards and the page's first code.
struct PasFichier {
  std::string quoi;
  std::function<void()> fait;
  std::string marques;
  int ligne, colonne;
  int premier;
};

class TableLecture : public ::testing::Test {
 protected:
  // The first program writes `count` articles (and stays open while the
  // table runs when `garde`); then the second opens the table on them.
  void Ouvre(int count, bool garde = false, const std::string& source = kvart::FicheLue(170)) {
    vz::Application(source, "window FICHE.KVW\nanalysis GESTION\n");
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\REMPLIT.KVW", Remplit(count)), "");
    kvfix::ProjectDescription d;
    ASSERT_EQ(kvfix::ParseProjectDescription("window REMPLIT.KVW\nanalysis GESTION\n", &d), "");
    ASSERT_EQ(kvfix::MakeProject("C:\\APP\\REMPLIT.KVP", d), "");
    ASSERT_EQ(kvart::EcritAnalyse(), "");
    win::MsgBoxClearJournal();
    autre = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,REMPLIT.KVP"});
    win::HWND etat = 0;
    bool filled = false;
    for (int i = 0; i < 200 && !filled; ++i)
      filled = vz::Attend([&] { return (etat = vz::Handle(autre->Key(), "REMPLIT.ETAT")) && Texte(etat) == "fini"; });
    ASSERT_TRUE(filled);
    if (!garde) {
      Ferme(autre.get());
      autre.reset();
    }
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    ASSERT_TRUE(table = kvart::TableFichier(prog->Key()));
    p = kv::pstTAB_Parcours(table);
    ASSERT_TRUE(vz::Attend([&] { return p->nRemplies == T()->nLignesPage; })) << p->nRemplies;
    win::GetWindowRect(table->hObjet, &ecran);
  }
  // The table's program first; the first program's window is then the
  // active one.
  void TearDown() override {
    if (prog) Ferme(prog.get());
    if (autre) Ferme(autre.get());
  }
  const kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  std::string Ligne(std::int16_t r) const { return kv::pszTAB_Ligne(T(), r); }
  // The codes of the page, blank rows as "-".
  std::string Page() const {
    std::string out;
    for (std::int16_t r = 0; r < T()->nLignesPage; ++r) {
      std::string s = Ligne(r);
      if (!out.empty()) out += ' ';
      out += s.empty() ? "-" : s.substr(0, s.find('\t'));
    }
    return out;
  }
  // `count` codes from `first`.
  std::string Codes(int first, int count) const {
    std::string out;
    for (int r = 0; r < count; ++r) out += (r ? " " : "") + std::to_string(first + r);
    return out;
  }
  std::string Attendue(int first) const { return Codes(first, T()->nLignesPage); }
  // The screen point of a cell of the page (its column by number).
  win::POINT Cellule(std::int16_t row, std::int16_t column) const {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    return {static_cast<std::int16_t>(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2),
            static_cast<std::int16_t>(ecran.top + T()->rcLignes.top + row * T()->nPas + T()->nPas / 2)};
  }
  void ClicCellule(std::int16_t row, std::int16_t column) {
    win::POINT at = Cellule(row, column);
    win::inject::Click(at.x, at.y);
  }
  bool Golden(const char* name) const {
    std::string why =
        win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + name, 0, 0);
    if (!why.empty()) ADD_FAILURE() << why;
    return why.empty();
  }
  // The boxes shown since the programs started (an engine status would be
  // one).
  static std::vector<std::string> Boites() {
    std::vector<std::string> out;
    for (const auto& b : win::MsgBoxJournal()) out.push_back(b.text);
    return out;
  }

  // Takes the steps, each followed by its marks in `trace`.
  template <std::size_t N>
  void Suit(win::HWND trace, std::string& expected, const PasFichier (&pas)[N]) {
    for (const PasFichier& s : pas) {
      SCOPED_TRACE(s.quoi);
      s.fait();
      expected += s.marques;
      EXPECT_TRUE(vz::Attend([&] {
        return Texte(trace) == expected && p->nLigneCourante == s.ligne && T()->nColonneCourante == s.colonne &&
               Page() == Attendue(s.premier);
      })) << Texte(trace) << " row " << p->nLigneCourante << " column " << T()->nColonneCourante << " page "
          << Page();
    }
  }

  std::unique_ptr<vz::Programme> autre, prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
  kv::TAB_Parcours* p = nullptr;
  win::RECT ecran{};
};

TEST_F(TableLecture, ReadsItsPagesThroughItsOwnCode) {
  Ouvre(60);
  const int page = T()->nLignesPage;
  // No count: the table reads by its code, the bar is relative.
  EXPECT_EQ(+p->nModeCompte, 0);
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(Ligne(1), "2\tArticle 2\t#2");
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 1); })) << Page();
  // Every row shown ran the display code for its own record.
  for (std::int16_t r = 0; r < page; ++r) EXPECT_EQ(Ligne(r), std::to_string(page + 1 + r) + "\tArticle " +
                                                                  std::to_string(page + 1 + r) + "\t#" +
                                                                  std::to_string(page + 1 + r));
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 50);
  // Down on the last row brings one record in; Up on the first one back.
  for (int i = 0; i < page; ++i) Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 2); })) << Page();
  for (int i = 0; i < page; ++i) Touche(win::VK_UP);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 1); })) << Page();
  EXPECT_EQ(+p->nLigneCourante, 0);
  // At the end of the file the last record is on the page, which then
  // stays as it is.
  for (int i = 0; i < 60 / page + 1; ++i) Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page().find("60") != std::string::npos; })) << Page();
  std::string last = Page();
  Touche(win::VK_NEXT);
  Touche(win::VK_DOWN);
  vz::Attend([] { return false; });
  EXPECT_EQ(Page(), last);
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() != last; }));
  EXPECT_TRUE(Boites().empty());
}

// The display code closes the table's window when it meets the article
// 12, on the second page: the page's request stops there, and the program,
// with no window left, ends.
TEST_F(TableLecture, DisplayCodeClosingItsWindowStopsThePage) {
  std::string source = kvart::FicheLue(170);
  const std::string calc = "  RET\nend\nendsarbo\n";
  ASSERT_NE(source.rfind(calc), std::string::npos);
  source.replace(source.rfind(calc), calc.size(), R"(  PUSHVAL AR.CODE
  PUSHI16 12
  EQ
  JF fin
  CALLBI 0x30F 0
fin:
  RET
end
endsarbo
)");
  Ouvre(60, false, source);
  ASSERT_LT(T()->nLignesPage, 12);
  Touche(win::VK_NEXT);
  EXPECT_TRUE(vz::Attend([&] { return prog->Done(); }));
  EXPECT_FALSE(win::IsWindow(fiche));
  EXPECT_TRUE(Boites().empty());
  prog.reset();
}

TEST_F(TableLecture, AClickedCellIsTheFilesRecordAndAnEditIsWrittenBack) {
  Ouvre(60);
  const int page = T()->nLignesPage;
  ClicCellule(3, 1);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 3 && T()->nColonneCourante == 1; }));
  EXPECT_EQ(Texte(T()->hEditeur), "Article 4");
  win::inject::Type("Vis 4");
  // Down leaves the row: it is written to the file first.
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 4; }));
  EXPECT_EQ(Ligne(3), "4\tVis 4\t#4");
  EXPECT_FALSE(T()->wModifie & 0x01);
  // A click on another row of the page after an edit writes it too.
  win::inject::Type("Clou 5");
  ClicCellule(1, 1);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 1; }));
  EXPECT_EQ(Texte(T()->hEditeur), "Article 2");
  // The page read again from the file shows both records as written.
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(page + 1); })) << Page();
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(1); })) << Page();
  EXPECT_EQ(Ligne(3), "4\tVis 4\t#4");
  EXPECT_EQ(Ligne(4), "5\tClou 5\t#5");
  EXPECT_EQ(Ligne(5), "6\tArticle 6\t#6");
  Golden("tableau_lecture.png");
  EXPECT_TRUE(Boites().empty());
}

// The row codes of a file table run from clicks as the focus machine
// orders them: the row left's exit code sees its edited cell, the browse
// machine then writes the row to the file and fetches the row clicked,
// whose entry code runs on its own record. Each code appends "sL" or "eL"
// and the row's NOM to a hidden field.
TEST_F(TableLecture, ClicksRunTheRowExitCodeOnTheEditedRowThenTheRowEntryCode) {
  std::string source = kvart::FicheLue(170);
  auto mark = [](const char* module, const char* m) {
    return std::string("module ") + module + "\nvar TRACE none flags=ext\nvar NOM none flags=ext\ncode\n" +
           "  PUSHREF TRACE\n  PUSHVAL TRACE\n  PUSHSTR \"" + m + "\"\n  ADD\n  PUSHVAL NOM\n  ADD\n" +
           "  PUSHSTR \",\"\n  ADD\n  ASSIGN\n  RET\nend\n";
  };
  source.insert(source.find("sarbo\n"), "field TRACE 10 180 150 -1 \"\" hidden length 200\n");
  source.insert(source.rfind("endsarbo"), mark("TAB.ENL", "eL") + mark("TAB.ACC", "sL"));
  Ouvre(60, false, source);
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE");
  ASSERT_TRUE(trace);
  std::string expected = "eLArticle 1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  ClicCellule(3, 1);
  expected += "sLArticle 1,eLArticle 4,";
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 3 && Texte(trace) == expected; })) << Texte(trace);
  win::inject::Type("Vis 4");
  ClicCellule(1, 1);
  expected += "sLVis 4,eLArticle 2,";
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 1 && Texte(trace) == expected; })) << Texte(trace);
  EXPECT_EQ(Texte(T()->hEditeur), "Article 2");
  // The page read again from the file shows the record as written.
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(T()->nLignesPage + 1); })) << Page();
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(1); })) << Page();
  EXPECT_EQ(Ligne(3), "4\tVis 4\t#4");
  EXPECT_TRUE(Boites().empty());
}

// The window of the row-code tests: the row entry code appends "e" and
// the code of the file's current record to a hidden field, the row exit
// code "s", the row's NOM, "@" and that code; then it runs `refus`.
std::string FicheTracee(const std::string& refus = "") {
  std::string source = kvart::FicheLue(170);
  auto mark = [](const char* module, const std::string& push, const std::string& then) {
    return std::string("module ") + module +
           "\nvar TRACE none flags=ext\nvar NOM none flags=ext\nvar AR.CODE long flags=ext\ncode\n" +
           "  PUSHREF TRACE\n  PUSHVAL TRACE\n" + push + "  ADD\n  PUSHVAL AR.CODE\n  ADD\n" +
           "  PUSHSTR \",\"\n  ADD\n  ASSIGN\n" + then + "  RET\nend\n";
  };
  source.insert(source.find("sarbo\n"), "field TRACE 10 180 150 -1 \"\" hidden length 250\n");
  source.insert(source.rfind("endsarbo"),
                mark("TAB.ENL", "  PUSHSTR \"e\"\n", "") +
                    mark("TAB.ACC", "  PUSHSTR \"s\"\n  PUSHVAL NOM\n  ADD\n  PUSHSTR \"@\"\n  ADD\n", refus));
  return source;
}

void ToucheMaj(win::UINT vk) {
  win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
  win::inject::Key(win::VK_SHIFT, 0, false);
}

// Row keys move a file table through the
// focus machine: the row left's exit code sees its edits and its record,
// the browse machine moves (a line, a page, the page scrolled at its
// ends), then the row reached runs its entry code on its own record.
TEST_F(TableLecture, RowKeysRunTheRowCodesAroundTheBrowseMachinesMoves) {
  Ouvre(60, false, FicheTracee());
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE");
  ASSERT_TRUE(trace);
  const int page = T()->nLignesPage;
  ASSERT_GE(page, 3);
  auto move = [](int from, int to) {
    return "sArticle " + std::to_string(from) + "@" + std::to_string(from) + ",e" + std::to_string(to) + ",";
  };
  std::string expected = "e1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  const int last = page - 1;
  const PasFichier pas[] = {
      {"click on the row's name", [&] { ClicCellule(0, 1); }, "", 0, 1, 1},
      {"Down", [] { Touche(win::VK_DOWN); }, move(1, 2), 1, 1, 1},
      {"Down after an edit",
       [] {
         win::inject::Type("Vis 2");
         Touche(win::VK_DOWN);
       },
       "sVis 2@2,e3,", 2, 1, 1},
      {"click on the page's last row", [&] { ClicCellule(static_cast<std::int16_t>(last), 1); }, move(3, page), last,
       1, 1},
      {"Down on the page's last row", [] { Touche(win::VK_DOWN); }, move(page, page + 1), last, 1, 2},
      {"Page Down", [] { Touche(win::VK_NEXT); }, move(page + 1, 2 * page + 1), last, 1, page + 2},
      {"Page Up", [] { Touche(win::VK_PRIOR); }, move(2 * page + 1, page + 1), last, 1, 2},
      {"Up", [] { Touche(win::VK_UP); }, move(page + 1, page), last - 1, 1, 2},
  };
  Suit(trace, expected, pas);
  // The edited row was written to the file before it was left.
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(1); })) << Page();
  EXPECT_EQ(Ligne(1), "2\tVis 2\t#2");
  EXPECT_TRUE(Boites().empty());
}

// The parts of a file table's vertical scroll bar a person clicks or drags.
struct Barre {
  win::RECT r{};
  int x = 0, arrow = 0;
  explicit Barre(win::HWND bar) {
    win::GetWindowRect(bar, &r);
    x = (r.left + r.right) / 2;
    arrow = r.right - r.left;
  }
  void FlecheBas() const { win::inject::Click(x, r.bottom - arrow / 2); }
  void FlecheHaut() const { win::inject::Click(x, r.top + arrow / 2); }
  // Between an arrow and the thumb, which stands in the middle of the bar
  // of a table that reads by its code.
  void PageBas() const { win::inject::Click(x, r.bottom - arrow - 2); }
  void PageHaut() const { win::inject::Click(x, r.top + arrow + 2); }
  // The thumb taken from the middle and let go `dy` pixels lower, in one
  // move: a track and a position, each a move from the middle.
  void Pouce(int dy) const {
    int mid = (r.top + r.bottom) / 2;
    win::inject::MouseMove(x, mid);
    win::inject::MouseButton(win::inject::Button::left, true);
    win::inject::MouseMove(x, mid + dy);
    win::inject::MouseButton(win::inject::Button::left, false);
  }
};

// The moves a piece of trace holds, as (code left, code reached): each
// "s<NOM>@<code>,e<code>," as FicheTracee's codes write them; empty when
// the text is not made of such pairs.
std::vector<std::pair<int, int>> Mouvements(const std::string& text) {
  std::vector<std::pair<int, int>> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t sign = text.find('@', at), comma = text.find(',', sign), e = comma + 1;
    if (text[at] != 's' || sign == std::string::npos || comma == std::string::npos || e >= text.size() ||
        text[e] != 'e')
      return {};
    std::size_t end = text.find(',', e);
    if (end == std::string::npos) return {};
    out.emplace_back(std::stoi(text.substr(sign + 1, comma - sign - 1)), std::stoi(text.substr(e + 1, end - e - 1)));
    at = end + 1;
  }
  return out;
}

// The vertical scroll bar moves a file table's current row through the
// focus machine, as its row keys do: the row left runs its exit code on
// its own record, the browse machine moves, the row reached runs its entry
// code on its record, and the cell editor keeps the keyboard.
TEST_F(TableLecture, TheScrollBarRunsTheRowCodesAroundItsMoves) {
  Ouvre(60, false, FicheTracee());
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE");
  ASSERT_TRUE(trace);
  const int page = T()->nLignesPage;
  const Barre bar(T()->hVertical);
  ASSERT_GT(bar.r.bottom - bar.r.top, 4 * bar.arrow) << "no page areas beside the thumb";
  auto move = [](int from, int to) {
    return "sArticle " + std::to_string(from) + "@" + std::to_string(from) + ",e" + std::to_string(to) + ",";
  };
  // The code of the record on the current row.
  auto courant = [&] {
    std::string s = Ligne(p->nLigneCourante);
    return s.empty() ? -1 : std::stoi(s.substr(0, s.find('\t')));
  };
  std::string expected = "e1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  ClicCellule(0, 1);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur && T()->nColonneCourante == 1; }));
  struct Pas {
    const char* quoi;
    void (Barre::*fait)() const;
    int de, vers;
  };
  const Pas pas[] = {
      {"the lower arrow", &Barre::FlecheBas, 1, 2},
      {"the upper arrow", &Barre::FlecheHaut, 2, 1},
      {"below the thumb", &Barre::PageBas, 1, page + 1},
      {"above the thumb", &Barre::PageHaut, page + 1, 1},
  };
  for (const Pas& s : pas) {
    SCOPED_TRACE(s.quoi);
    (bar.*s.fait)();
    expected += move(s.de, s.vers);
    EXPECT_TRUE(vz::Attend([&] {
      return Texte(trace) == expected && courant() == s.vers && T()->nColonneCourante == 1 &&
             win::GetFocus() == T()->hEditeur && win::GetScrollPos(T()->hVertical, win::SB_CTL) == 50;
    })) << Texte(trace) << " at " << courant() << " thumb " << win::GetScrollPos(T()->hVertical, win::SB_CTL);
  }
  // The thumb dragged down: each of its moves leaves the row and enters the
  // record it reaches, which ends current.
  bar.Pouce(bar.arrow);
  std::vector<std::pair<int, int>> moves;
  EXPECT_TRUE(vz::Attend([&] {
    moves = Mouvements(Texte(trace).substr(expected.size()));
    return moves.size() == 2 && moves.back().second == courant();
  })) << Texte(trace);
  int from = 1;
  for (const auto& [left, reached] : moves) {
    EXPECT_EQ(left, from);
    EXPECT_GT(reached, left);
    from = reached;
  }
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 50);
  EXPECT_EQ(win::GetFocus(), T()->hEditeur);
  EXPECT_TRUE(Boites().empty());
}

// The bar clicked while a field outside the table has the focus: the
// field's checks and exit code run, then the table is entered on the row
// the bar moves to, whose entry code runs; the cell editor takes the keys.
TEST_F(TableLecture, TheScrollBarClickedFromAFieldEntersTheTableOnItsNewRow) {
  std::string source = FicheTracee();
  const std::string size = "size 340 190\n";
  ASSERT_NE(source.find(size), std::string::npos);
  source.replace(source.find(size), size.size(), "size 340 220\n");
  auto mark = [](const char* module, const char* m) {
    return std::string("module ") + module + "\nvar TRACE none flags=ext\ncode\n  PUSHREF TRACE\n  PUSHVAL TRACE\n" +
           "  PUSHSTR \"" + m + ",\"\n  ADD\n  ASSIGN\n  RET\nend\n";
  };
  source.insert(source.find("sarbo\n"), "field AUTRE 10 192 100 -1 \"\"\n");
  source.insert(source.rfind("endsarbo"), mark("AUTRE.ENT", "eA") + mark("AUTRE.SOR", "sA"));
  Ouvre(60, false, source);
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE"), autre = vz::Handle(prog->Key(), "FICHE.AUTRE");
  ASSERT_TRUE(trace && autre);
  std::string expected = "e1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  win::RECT r;
  win::GetWindowRect(autre, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  expected += "sArticle 1@1,eA,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected && win::GetFocus() == autre; })) << Texte(trace);
  Barre(T()->hVertical).FlecheBas();
  expected += "sA,e2,";
  EXPECT_TRUE(vz::Attend([&] {
    return Texte(trace) == expected && p->nLigneCourante == 1 && win::GetFocus() == T()->hEditeur;
  })) << Texte(trace) << " row " << p->nLigneCourante;
  EXPECT_TRUE(Boites().empty());
}

// Tab past a file table's last column goes to the next row's first, Shift+Tab
// past its first to the previous row's last, through the row codes; on the
// page's last row the browse machine scrolls the page.
TEST_F(TableLecture, TabWrapsToTheNextRowThroughTheRowCodes) {
  Ouvre(60, false, FicheTracee());
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE");
  ASSERT_TRUE(trace);
  const int last = T()->nLignesPage - 1;
  auto move = [](int from, int to) {
    return "sArticle " + std::to_string(from) + "@" + std::to_string(from) + ",e" + std::to_string(to) + ",";
  };
  std::string expected = "e1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  const PasFichier pas[] = {
      {"click on the last column", [&] { ClicCellule(static_cast<std::int16_t>(last - 1), 2); }, move(1, last), last - 1,
       2, 1},
      {"Tab past the last column", [] { Touche(win::VK_TAB); }, move(last, last + 1), last, 0, 1},
      {"Shift+Tab back past the first column", [] { ToucheMaj(win::VK_TAB); }, move(last + 1, last), last - 1, 2, 1},
      {"Tab past the last column of the page's last row",
       [] {
         for (int i = 0; i < 4; ++i) Touche(win::VK_TAB);
       },
       move(last, last + 1) + move(last + 1, last + 2), last, 0, 2},
  };
  Suit(trace, expected, pas);
  EXPECT_TRUE(Boites().empty());
}

// A row exit code that sends the input back to the table keeps its row,
// the page, the file on the row's record and the row's edit, whatever the
// move: a row key, a page key or Tab wrapping.
TEST_F(TableLecture, ARowExitCodeThatResumesInputKeepsTheRowAndTheRecord) {
  Ouvre(60, false, FicheTracee("  PUSHSTR \"TAB\"\n  CALLBI 0x301 1\n"));
  win::HWND trace = vz::Handle(prog->Key(), "FICHE.TRACE");
  ASSERT_TRUE(trace);
  std::string expected = "e1,";
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == expected; })) << Texte(trace);
  ClicCellule(0, 1);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur && T()->nColonneCourante == 1; }));
  win::inject::Type("Vis 1");
  const Barre bar(T()->hVertical);
  // Each step with the times it leaves the row (a dragged thumb's track and
  // its letting go).
  const std::tuple<const char*, std::function<void()>, int> pas[] = {
      {"Down", [] { Touche(win::VK_DOWN); }, 1},
      {"Page Down", [] { Touche(win::VK_NEXT); }, 1},
      {"Tab past the last column",
       [] {
         Touche(win::VK_TAB);
         Touche(win::VK_TAB);
       },
       1},
      {"the bar's lower arrow", [&] { bar.FlecheBas(); }, 1},
      {"the bar below its thumb", [&] { bar.PageBas(); }, 1},
      {"the thumb dragged", [&] { bar.Pouce(bar.arrow); }, 2},
  };
  for (const auto& [quoi, fait, fois] : pas) {
    SCOPED_TRACE(quoi);
    fait();
    for (int i = 0; i < fois; ++i) expected += "sVis 1@1,";
    EXPECT_TRUE(vz::Attend([&] {
      return Texte(trace) == expected && p->nLigneCourante == 0 && Page() == Attendue(1) &&
             win::GetFocus() == T()->hEditeur;
    })) << Texte(trace) << " row " << p->nLigneCourante << " page " << Page();
  }
  // The edit is still the row's, not written.
  EXPECT_EQ(kv::pszTAB_Ligne(T(), 0), std::string("1\tVis 1\t#1"));
  EXPECT_TRUE(Boites().empty());
}

TEST_F(TableLecture, ALargeFileChangedByAnotherProgramKeepsItsRowsRight) {
  constexpr int kGrand = 100000;
  // The program that wrote the file stays in the session meanwhile: both
  // end in turn at the end.
  Ouvre(kGrand, true);
  const int page = T()->nLignesPage;
  Touche(win::VK_NEXT);
  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(2 * page + 1); })) << Page();
  // The other program deletes the first two records and appends three.
  kv::bINS_SelectionneClient(prog->Key());
  ASSERT_EQ(AutreProgramme([] { return SupprimeEtAjoute(2, 3); }), 0);
  Touche(win::VK_PRIOR);
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(3); })) << Page();
  // The record under the current row deleted meanwhile: the next move
  // goes on from the entry that took its place.
  ASSERT_EQ(AutreProgramme([] { return SupprimeEtAjoute(1, 0); }), 0);
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Ligne(p->nLigneCourante).rfind("4\t", 0) == 0; }))
      << Page() << " row " << p->nLigneCourante;
  // Read again, the page begins with the first record left.
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return Page() == Attendue(4); })) << Page();
  EXPECT_TRUE(Boites().empty()) << (Boites().empty() ? "" : Boites()[0]);
}

}  // namespace

