// Colours of whole controls given by a program's code through the element
// colour properties (18 the text, 22 the background; a number, or 0x1F "B"
// and codes for the selection colours): each button of a toolkit-built
// window runs one case when a person clicks it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "display/png.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/syscolor.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t ROUGE = 0x0000FF, VERT = 0x00FF00, BLEU = 0xFF0000, JAUNE = 0x00FFFF;

// Each button's click code: the property, the control and the value.
const struct {
  const char* bouton;
  int propriete;
  const char* objet;
  const char* valeur;
} kCas[] = {
    {"ETIT", 18, "ETI", "255"},       // the label's text red
    {"ETIF", 22, "ETI", "65280"},     // its background green
    {"ETID", 18, "ETI", "-3"},        // the text it was made with
    {"ETIFD", 22, "ETI", "-3"},       // and the background
    {"NOMT", 18, "NOM", "16711680"},  // the input field's text blue
    {"LSTF", 22, "LST", "65535"},     // the list's background yellow
    {"LSTS", 18, "LST", "\\x1FB\\x1BFRGB(128,0,0)\\x1BTRGB(255,255,0)"},  // its selection dark red on yellow
    {"SELT", 18, "SEL", "255"},       // the selector's labels red
    {"ASCT", 18, "ASC", "255"},       // a scroll bar has no text: its background red
    {"TABS", 18, "TAB", "\\x1FB\\x1BFRGB(0,128,0)"},  // the table's selection green, its text kept
    {"TABST", 18, "TAB", "\\x1FB\\x1BFT"},            // background T: no selection colours of its own
    {"TABSS", 18, "TAB", "\\x1FB"},                   // nothing: the system's selection colours
};

std::string Fenetre() {
  std::string d =
      "window FICHE\ntitle \"Couleurs\"\nsize 420 230\n"
      "label ETI 10 10 100 16 \"Etiquette\"\nfield NOM 60 32 120 -1 \"Nom\"\n"
      "list LST 10 60 120 -1 \"\" rows 4\nselector SEL 150 60 100 -1 \"Choix\" options \"Un|Deux\"\n"
      "field RES 200 10 100 -1 \"\"\nscrollbar ASC 400 10 -1 80\n"
      "table TAB 10 140 200 70 flags 0602\ncolumn C1 90 \"Nom\"\n";
  int n = 0;
  for (const auto& c : kCas) {
    d += std::string("button ") + c.bouton + " " + std::to_string(260 + 45 * (n % 3)) + " " +
         std::to_string(110 + 18 * (n / 3)) + " 42 16 \"" + c.bouton + "\"\n";
    ++n;
  }
  d += "sarbo\nmodule FENETRE.INF\ncode\n";
  for (const char* e : {"Un", "Deux", "Trois"})
    d += std::string("  PUSHSTR \"LST\"\n  PUSHSTR \"") + e + "\"\n  CALLBI 0x304 2\n  PUSHSTR \"TAB\"\n  PUSHSTR \"" +
         e + "\"\n  CALLBI 0x32D 2\n";
  d += "  RET\nend\n";
  for (const auto& c : kCas)
    d += std::string("module ") + c.bouton + ".SOR\nvar " + c.objet + " none flags=ext\ncode\n  SETPROP " +
         std::to_string(c.propriete) + "\n  PUSHREF " + c.objet + "\n  PUSHSTR \"" + c.valeur +
         "\"\n  ASSIGN\n  RET\nend\n";
  return d + "endsarbo\n";
}

class Couleurs : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
  }
  void TearDown() override {
    if (fiche) vz::FermeAuClavier(*prog);
    prog.reset();
  }
  // A person's click on a button; true once `done` holds.
  bool Run(const char* button, const std::function<bool()>& done) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return vz::Attend(done);
  }
  kv::FEN_Objet* Objet(const char* name) {
    return vz::DansClient(vz::Handle(prog->Key(), (std::string("FICHE.") + name).c_str()),
                          [](void* o) { return static_cast<kv::FEN_Objet*>(o); });
  }
  std::uint32_t Texte(const char* name) { return Objet(name)->stCouleurs.dwTexte; }
  std::uint32_t Fond(const char* name) { return Objet(name)->stCouleurs.dwFond; }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
};

TEST_F(Couleurs, ANumberColoursTheTextOrTheBackgroundOfAWholeControl) {
  const std::uint32_t texte = Texte("ETI"), fond = Fond("ETI");
  EXPECT_TRUE(Run("ETIT", [&] { return Texte("ETI") == ROUGE; }));
  EXPECT_TRUE(Run("ETIF", [&] { return Fond("ETI") == VERT; }));
  EXPECT_EQ(Texte("ETI"), ROUGE) << "the background leaves the text colour";
  EXPECT_TRUE(Run("NOMT", [&] { return Texte("NOM") == BLEU; }));
  EXPECT_EQ(+kv::pCHP_Description<kv::CHP_DescSaisie>(Objet("NOM"))->stCouleurs[0].stTexte.dwRgb, BLEU);
  EXPECT_TRUE(Run("LSTF", [&] { return Fond("LST") == JAUNE; }));
  auto selecteur = [&] { return kv::pCHP_Description<kv::CHP_DescSelecteur>(Objet("SEL"))->stCouleurs.stTexte.dwRgb; };
  EXPECT_TRUE(Run("SELT", [&] { return selecteur() == ROUGE; }));
  EXPECT_TRUE(Run("ASCT", [&] { return Fond("ASC") == ROUGE; }));
  auto selection = [&] { return kv::pCHP_Description<kv::CHP_DescListe>(Objet("LST"))->stCouleurs[1]; };
  EXPECT_TRUE(Run("LSTS", [&] { return selection().stFond.dwRgb == 0x000080u; }));
  EXPECT_EQ(selection().stFond.cPresent, 1);
  EXPECT_EQ(+selection().stTexte.dwRgb, JAUNE);
  EXPECT_EQ(vz::Perime(fiche), "");
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/couleurs_controles.png", 0, 0);
  EXPECT_EQ(why, "");
  // The second element chosen by a click shows the selection colours.
  const win::HWND list = Objet("LST")->hControle;
  win::RECT r;
  win::GetWindowRect(list, &r);
  const int row = r.top + 3 + Objet("LST")->nHauteurElement;
  win::inject::Click(r.left + 40, row);
  ASSERT_TRUE(vz::Attend([&] { return win::SendMessage(list, win::LB_GETCURSEL, 0, 0) == 1; }));
  EXPECT_TRUE(vz::Attend([&] { return win::gfx::Screen().Row(row)[r.left + 60] == 0x800000u; }))
      << std::hex << win::gfx::Screen().Row(row)[r.left + 60];
  // -3: the colours the label was made with.
  EXPECT_TRUE(Run("ETID", [&] { return Texte("ETI") == texte; }));
  EXPECT_TRUE(Run("ETIFD", [&] { return Fond("ETI") == fond; }));
}

TEST_F(Couleurs, TheTablesSelectionColoursComeFromCodes) {
  auto table = [&] { return kv::pstTAB_Description(Objet("TAB")); };
  const kv::GDI_Couleur texte = table()->stTexteSelection;
  EXPECT_TRUE(Run("TABS", [&] { return table()->stFondSelection.dwRgb == 0x008000u; }));
  kv::GDI_Fond fond = table()->stFondSelection;
  EXPECT_EQ(fond.cCode, 0);
  EXPECT_EQ(fond.cPresent, 1);
  EXPECT_EQ(table()->stTexteSelection.cCode, texte.cCode) << "no text code: the text kept";
  EXPECT_TRUE(Run("TABST", [&] { return table()->stFondSelection.cPresent == 0; }));
  EXPECT_TRUE(Run("TABSS", [&] { return table()->stFondSelection.cPresent == 1; }));
  fond = table()->stFondSelection;
  EXPECT_EQ(fond.cCode, win::COLOR_HIGHLIGHT + 1);
  EXPECT_EQ(table()->stTexteSelection.cCode, win::COLOR_HIGHLIGHTTEXT + 1);
}

// A text has no transparent colour: -1 gives an input field's text its
// style's own colour back, as -2 does, not the value -1 taken as a colour.
TEST(CouleurTexte, MinusOneIsTheStylesOwnTextColour) {
  vz::Application(
      "window FICHE\nsize 200 60\nfield NOM 10 10 100 -1 \"\"\n"
      "button BLEU 10 30 40 16 \"B\"\nbutton SANS 60 30 40 16 \"S\"\nsarbo\n"
      "module BLEU.SOR\nvar NOM none flags=ext\ncode\n  SETPROP 18\n  PUSHREF NOM\n  PUSHSTR \"16711680\"\n"
      "  ASSIGN\n  RET\nend\nmodule SANS.SOR\nvar NOM none flags=ext\ncode\n  SETPROP 18\n  PUSHREF NOM\n"
      "  PUSHSTR \"-1\"\n  ASSIGN\n  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Montre(prog, "FICHE"));
  auto texte = [&] {
    return vz::DansClient(vz::Handle(prog.Key(), "FICHE.NOM"),
                          [](void* o) { return +static_cast<kv::FEN_Objet*>(o)->stCouleurs.dwTexte; });
  };
  auto clic = [&](const char* button) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  const std::uint32_t own = texte();
  clic("BLEU");
  ASSERT_TRUE(vz::Attend([&] { return texte() == BLEU; }));
  clic("SANS");
  EXPECT_TRUE(vz::Attend([&] { return texte() == own; })) << std::hex << texte();
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
