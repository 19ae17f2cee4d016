// Properties of controls read and assigned by a program's code, the
// window's initialisation run again (InitFenetre) and a data file's record
// emptied (HRAZ): a window built by the toolkit whose buttons each run one
// piece of Sarbo code; the host runs a button's click code, or a person
// clicks.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/png.h"
#include "lib/kvd.h"
#include "sb/sb.h"
#include "win/dos.h"

#include "controls/chp_barres.h"
#include "controls/chp_objet.h"
#include "vazovar/fen_barres.h"
#include "vz.h"
#include "win/inject.h"
#include "win/controls.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/rect.h"
#include "win/scroll.h"
#include "win/syscolor.h"
#include "win/window.h"

namespace {

// Each button's click code.
const struct {
  const char* bouton;
  const char* code;
} kCodes[] = {
    // InitFenetre(0): the initialisation codes again, the fields kept;
    // InitFenetre(): reset first.
    {"INIT0", "  PUSHI16 0\n  CALLBI 0x313 1\n"},
    {"INIT", "  CALLBI 0x313 0\n"},
    // NOM moved to x 120, then y 100; its place read back as "x,y".
    {"MOVEX", "  SETPROP 4\n  PUSHREF NOM\n  PUSHI16 120\n  ASSIGN\n"},
    {"MOVEY", "  SETPROP 3\n  PUSHREF NOM\n  PUSHI16 100\n  ASSIGN\n"},
    {"PLACE", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 4\n  PUSHVAL NOM\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
              "  SETPROP 3\n  PUSHVAL NOM\n  ADD\n  ASSIGN\n"},
    // ETI 140 wide; its width read back.
    {"LARGE", "  SETPROP 8\n  PUSHREF ETI\n  PUSHI16 140\n  ASSIGN\n"},
    {"LARG", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 8\n  PUSHVAL ETI\n  ADD\n  ASSIGN\n"},
    // NOM's size limit: 5, read back; a label's is 0.
    {"LIM5", "  SETPROP 9\n  PUSHREF NOM\n  PUSHI16 5\n  ASSIGN\n"},
    {"LIM", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 9\n  PUSHVAL NOM\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
            "  SETPROP 9\n  PUSHVAL ETI\n  ADD\n  ASSIGN\n"},
    // The scroll bar's range: minimum 20; minimum 200 (above the maximum:
    // refused); page 0 (the span); read back as "min,max,page".
    {"MIN20", "  SETPROP 10\n  PUSHREF ASC\n  PUSHI16 20\n  ASSIGN\n"},
    {"MIN200", "  SETPROP 10\n  PUSHREF ASC\n  PUSHI16 200\n  ASSIGN\n"},
    {"PAGE0", "  SETPROP 12\n  PUSHREF ASC\n  PUSHI16 0\n  ASSIGN\n"},
    {"BORNES", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 10\n  PUSHVAL ASC\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
               "  SETPROP 11\n  PUSHVAL ASC\n  ADD\n  PUSHSTR \",\"\n  ADD\n  SETPROP 12\n  PUSHVAL ASC\n  ADD\n"
               "  ASSIGN\n"},
    // VILLE's message-bar help, and a text of ETI's own; each read back.
    {"AIDE", "  SETPROP 2\n  PUSHREF VILLE\n  PUSHSTR \"Ville du client\"\n  ASSIGN\n"},
    {"AIDEL", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 2\n  PUSHVAL VILLE\n  ADD\n  ASSIGN\n"},
    {"TEXTE", "  SETPROP 17\n  PUSHREF ETI\n  PUSHSTR \"abc\"\n  ASSIGN\n"},
    {"TEXTE0", "  SETPROP 17\n  PUSHREF ETI\n  PUSHSTR \"\"\n  ASSIGN\n"},
    // BulleActive(0) and BulleActive(): each answers the setting before it.
    {"BUL0", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHI16 0\n  CALLBI 0x379 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
    {"BUL", "  PUSHREF RES\n  PUSHSTR \"\"\n  CALLBI 0x379 0\n  PUSHRES\n  ADD\n  ASSIGN\n"},
    // The window's title: a background colour, then a plain title again.
    {"FOND", "  PUSHREF FICHE\n  PUSHSTR \"\\x1BFRGB(0,128,128)\"\n  ASSIGN\n"},
    {"TITRE", "  PUSHREF FICHE\n  PUSHSTR \"Nouveau fond\"\n  ASSIGN\n"},
    // A background picture (M: tiled), and one whose file is missing.
    {"MOTIF", "  PUSHREF FICHE\n  PUSHSTR \"\\x1BMMOTIF.BMP\"\n  ASSIGN\n"},
    {"ABSENT", "  PUSHREF FICHE\n  PUSHSTR \"\\x1BCABSENT.BMP\"\n  ASSIGN\n"},
    {"TEXTEL", "  PUSHREF RES\n  PUSHSTR \"[\"\n  SETPROP 17\n  PUSHVAL ETI\n  ADD\n  PUSHSTR \"]\"\n  ADD\n  ASSIGN\n"},
};

std::string Fenetre() {
  std::string d =
      "window FICHE\ntitle \"Fiche\"\nsize 320 200\nmessagebar\n"
      "field NOM 60 10 150 -1 \"Nom\"\nfield VILLE 60 30 150 -1 \"Ville\"\nfield CPT 60 50 80 -1 \"Cpt\"\n"
      "field RES 60 70 200 -1 \"Res\"\nlabel ETI 10 95 60 16 \"Etiquette\"\n"
      "scrollbar ASC 290 10 -1 80 range 0 100 page 10\n";
  int n = 0;
  for (const auto& c : kCodes) {
    d += "button " + std::string(c.bouton) + " " + std::to_string(4 + 38 * (n % 8)) + " " +
         std::to_string(120 + 16 * (n / 8)) + " 36 14 \"" + c.bouton + "\"\n";
    ++n;
  }
  d += "sarbo\n";
  // Each run of the initialisation adds an x to CPT.
  d += "module CPT.INI\nvar CPT none flags=ext\ncode\n  PUSHREF CPT\n  PUSHVAL CPT\n  PUSHSTR \"x\"\n  ADD\n"
       "  ASSIGN\n  RET\nend\n";
  for (const auto& c : kCodes)
    d += std::string("module ") + c.bouton +
         ".SOR\nvar RES none flags=ext\nvar NOM none flags=ext\nvar VILLE none flags=ext\n"
         "var ETI none flags=ext\nvar ASC none flags=ext\nvar FICHE none flags=ext\ncode\n" + c.code + "  RET\nend\n";
  return d + "endsarbo\n";
}

// A person's click in the middle of a window.
void Clic(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class Proprietes : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    fiche = vz::Handle(client->Key(), "FICHE");
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_TRUE(fiche && res);
  }
  void TearDown() override {
    client->Send("FERME");
    client.reset();
  }
  std::string Run(const std::string& button) { return vz::ExecuteClic(*client, res, button); }
  std::string Lit(const char* field) { return client->Send(std::string("RECUPERE,") + field).text; }
  // A control's window rectangle in the window's client area.
  win::RECT Place(const char* name) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(client->Key(), name), &r);
    win::MapWindowPoints(0, fiche, reinterpret_cast<win::POINT*>(&r), 2);
    return r;
  }
  kv::FEN_Objet* Objet(const char* name) {
    return vz::DansClient(vz::Handle(client->Key(), name), [](void* o) { return static_cast<kv::FEN_Objet*>(o); });
  }
  std::unique_ptr<vz::Client> client;
  win::HWND fiche = 0, res = 0;
};

TEST_F(Proprietes, InitFenetreRunsTheInitialisationAgainResettingFirstUnlessTold) {
  EXPECT_EQ(Lit("CPT"), "x");
  ASSERT_EQ(client->Send("AFFICHE,NOM=Dupont").code, 3);
  Run("INIT0");
  EXPECT_EQ(Lit("CPT"), "xx");
  EXPECT_EQ(Lit("NOM"), "Dupont");
  Run("INIT");
  EXPECT_EQ(Lit("CPT"), "x");  // reset, then initialised once
  EXPECT_EQ(Lit("NOM"), "");
}

// An input field moves with its zone; the window shows no trace of where
// it was.
TEST_F(Proprietes, AFieldMovedByCodeTakesItsZoneAlong) {
  EXPECT_EQ(Run("PLACE"), "60,10");
  win::RECT caption = Place("FICHE.NOM");
  win::HWND zone = Objet("FICHE.NOM")->hControle;
  win::RECT before;
  win::GetWindowRect(zone, &before);
  Run("MOVEX");
  Run("MOVEY");
  EXPECT_EQ(Run("PLACE"), "120,100");
  win::RECT moved = Place("FICHE.NOM"), after;
  EXPECT_EQ(moved.left - caption.left, 60);
  EXPECT_EQ(moved.top - caption.top, 90);
  EXPECT_EQ(moved.right - moved.left, caption.right - caption.left);
  win::GetWindowRect(zone, &after);
  EXPECT_EQ(after.left - before.left, 60);
  EXPECT_EQ(after.top - before.top, 90);
  EXPECT_EQ(vz::Perime(fiche), "");
}

// A label whose size options let its width change takes a new width; one
// whose options do not keeps its own.
TEST_F(Proprietes, ALabelIsSizedWhenItsOptionsAllowIt) {
  Run("LARGE");
  EXPECT_EQ(Run("LARG"), "60");
  EXPECT_EQ(Place("FICHE.ETI").right - Place("FICHE.ETI").left, 60);
  vz::DansClient(fiche, [](void* w) {
    kv::pstFEN_ChercheObjet(static_cast<kv::FEN_Contexte*>(w), "ETI", nullptr)->cTaille = 0x44;
    return 0;
  });
  Run("LARGE");
  EXPECT_EQ(Run("LARG"), "140");
  win::RECT r = Place("FICHE.ETI");
  EXPECT_EQ(r.right - r.left, 140);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(vz::Perime(fiche), "");
}

TEST_F(Proprietes, ALimitCutsTheFieldsText) {
  ASSERT_EQ(client->Send("AFFICHE,NOM=ABCDEFG").code, 3);
  EXPECT_EQ(Run("LIM"), "20,0");  // the field's length
  Run("LIM5");
  EXPECT_EQ(Run("LIM"), "5,0");
  EXPECT_EQ(Lit("NOM"), "ABCDE");
}

TEST_F(Proprietes, AScrollBarsRangeRefusesAMinimumAboveItsMaximum) {
  EXPECT_EQ(Run("BORNES"), "0,100,10");
  Run("MIN20");
  Run("MIN200");
  EXPECT_EQ(Run("BORNES"), "20,100,10");
  Run("PAGE0");  // a page below 1 is the span
  EXPECT_EQ(Run("BORNES"), "20,100,80");
  int low = 0, high = 0;
  win::GetScrollRange(Objet("FICHE.ASC")->hControle, win::SB_CTL, &low, &high);
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 100);
}

TEST_F(Proprietes, AHelpTextIsKeptForTheField) {
  EXPECT_EQ(Run("AIDEL"), "");
  Run("AIDE");
  EXPECT_EQ(Run("AIDEL"), "Ville du client");
}

TEST_F(Proprietes, TooltipsAreSwitchedOffAndOnAgainWithoutAnArgument) {
  EXPECT_EQ(Run("BUL0"), "1");
  EXPECT_EQ(Run("BUL0"), "0");
  EXPECT_EQ(Run("BUL"), "0");
  EXPECT_EQ(Run("BUL"), "1");
}

// A title beginning with ESC F gives the window its background colour; a
// plain title afterwards changes the caption only.
TEST_F(Proprietes, ATitleOfEscFIsTheWindowsBackground) {
  Run("FOND");
  Run("TITRE");
  EXPECT_EQ(vz::Texte(fiche), "Nouveau fond");
  EXPECT_EQ(vz::Perime(fiche), "");
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/fond_titre.png", 0, 0);
  EXPECT_EQ(why, "");
}

// The host's title of the current window goes through the same routine:
// ESC D n before ESC F makes the background system colour n; anything but
// a digit after ESC D changes nothing.
TEST_F(Proprietes, EscDMakesTheBackgroundASystemColour) {
  auto fond = [&] {
    return vz::DansClient(fiche, [](void* w) {
      const kv::GDI_Couleurs c = static_cast<kv::FEN_Contexte*>(w)->stCouleurs;
      int code = c.stFond.cCode;
      std::uint32_t rgb = c.dwFond;
      return std::pair<int, std::uint32_t>(code, rgb);
    });
  };
  ASSERT_EQ(client->Send("WINDOWS,TCOURANT,\x1B" "D2\x1B" "FRGB(0,128,128)").code, 3);
  EXPECT_EQ(fond(), (std::pair<int, std::uint32_t>(3, win::GetSysColor(2))));
  ASSERT_EQ(client->Send("WINDOWS,TCOURANT,\x1B" "DX\x1B" "FRGB(0,0,255)").code, 3);
  EXPECT_EQ(fond(), (std::pair<int, std::uint32_t>(3, win::GetSysColor(2))));
  ASSERT_EQ(client->Send("WINDOWS,TCOURANT,\x1B" "FRGB(0,0,255)").code, 3);
  EXPECT_EQ(fond(), (std::pair<int, std::uint32_t>(0, win::RGB(0, 0, 255))));
  EXPECT_EQ(vz::Texte(fiche), "Fiche");
}

// ESC, a mode letter and a file: the window's background picture; a file
// that cannot be loaded changes nothing.
TEST_F(Proprietes, ATitleOfEscAndAFileIsTheWindowsBackgroundPicture) {
  std::filesystem::copy_file(std::string(KV_IMG_FIXTURES) + "/bmp4.bmp",
                             std::string(std::getenv("KV_SESSION")) + "/drive_c/APP/MOTIF.BMP");
  auto picture = [&] {
    return vz::DansClient(fiche, [](void* w) { return static_cast<kv::FEN_Contexte*>(w)->lpImageFond != 0; });
  };
  Run("ABSENT");
  EXPECT_FALSE(picture());
  Run("MOTIF");
  EXPECT_TRUE(picture());
  EXPECT_EQ(vz::Perime(fiche), "");
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/fond_image.png", 0, 0);
  EXPECT_EQ(why, "");
  Run("FOND");  // a colour puts the picture away
  EXPECT_FALSE(picture());
}

TEST_F(Proprietes, ATextOfTheControlsOwnIsKeptUntilEmptied) {
  EXPECT_EQ(Run("TEXTEL"), "[]");
  Run("TEXTE");
  EXPECT_EQ(Run("TEXTEL"), "[abc]");
  Run("TEXTE0");
  EXPECT_EQ(Run("TEXTEL"), "[]");
}

// The program running its own window, as a person uses it.
class ProprietesAuClavier : public ::testing::Test {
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
  win::HWND Zone(const char* name) {
    return vz::DansClient(vz::Handle(prog->Key(), name), [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  }
  void Bouton(const char* name) {
    win::HWND res = vz::Handle(prog->Key(), "FICHE.RES");
    win::SetWindowText(res, "-");
    Clic(vz::Handle(prog->Key(), (std::string("FICHE.") + name).c_str()));
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
};

// Typing stops at a limit given by code: of "XY" typed after "ABCDE" both
// are refused, so the backspace then takes the E.
TEST_F(ProprietesAuClavier, TypingStopsAtALimitGivenByCode) {
  win::HWND nom = Zone("FICHE.NOM");
  Clic(nom);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  win::inject::Type("ABCDEFG");
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABCDEFG"; }));
  Bouton("LIM5");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABCDE"; })) << vz::Texte(nom);
  Clic(nom);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  vz::Touche(win::VK_END);
  win::inject::Type("XY");
  vz::Touche(win::VK_BACK);
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABCD"; })) << vz::Texte(nom);
}

// The help text given by code shows in the message bar when the field
// takes the focus.
TEST_F(ProprietesAuClavier, AHelpTextGivenByCodeShowsWhenTheFieldTakesTheFocus) {
  Bouton("AIDE");
  win::HWND ville = Zone("FICHE.VILLE");
  Clic(ville);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == ville; }));
  auto bar = [&] {
    return vz::DansClient(fiche, [](void* w) {
      const kv::CHP_VoletBarMess* panes =
          kv::pstCHP_VoletsBarMess(kv::pstFEN_BarreCourante(static_cast<kv::FEN_Contexte*>(w)));
      return std::string(panes ? panes[0].szTexte : "?");
    });
  };
  EXPECT_TRUE(vz::Attend([&] { return bar() == " Ville du client"; })) << bar();
}

// The edit part of a combo box takes a limit given by code: read back and
// stopping what a person types; a drop-down list has no limit (0).
TEST(LimiteCombo, TheEditPartStopsAtALimitGivenByCode) {
  vz::Application(
      "window FICHE\nsize 200 80\nfield RES 10 10 100 -1 \"\"\n"
      "combo COM 10 30 80 -1 \"\" edit items \"A,B\"\ncombo LCOM 100 30 80 -1 \"\" items \"A,B\"\n"
      "button LIM3 10 55 40 16 \"LIM3\"\nbutton LIM 60 55 40 16 \"LIM\"\n"
      "sarbo\nmodule LIM3.SOR\nvar COM none flags=ext\ncode\n  SETPROP 9\n  PUSHREF COM\n  PUSHI16 3\n  ASSIGN\n"
      "  RET\nend\nmodule LIM.SOR\nvar RES none flags=ext\nvar COM none flags=ext\nvar LCOM none flags=ext\ncode\n"
      "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 9\n  PUSHVAL COM\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
      "  SETPROP 9\n  PUSHVAL LCOM\n  ADD\n  ASSIGN\n  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Montre(prog, "FICHE"));
  auto record = [&](const char* name) {
    return vz::DansClient(vz::Handle(prog.Key(), name), [](void* o) { return static_cast<kv::FEN_Objet*>(o); });
  };
  win::HWND res = record("FICHE.RES")->hControle, edit = record("FICHE.COM")->hPartie;
  ASSERT_TRUE(res && edit);
  auto lit = [&] {
    win::SetWindowText(res, "-");
    Clic(vz::Handle(prog.Key(), "FICHE.LIM"));
    vz::Attend([&] { return vz::Texte(res) != "-"; });
    return vz::Texte(res);
  };
  EXPECT_EQ(lit(), "32767,0");
  Clic(vz::Handle(prog.Key(), "FICHE.LIM3"));
  EXPECT_EQ(lit(), "3,0");
  Clic(edit);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == edit; }));
  win::inject::Type("WXYZ");
  vz::Attend([&] { return vz::Texte(edit) == "WXYZ"; });
  EXPECT_EQ(vz::Texte(edit), "WXY");
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

// The caret and the selection end (properties 20 and 21, 1-based) of an
// input field and of a combo box's edit part: read after a person typed,
// assigned by code (20 places the caret, 21 extends the selection from
// it), read back and seen by the edit window itself; a label has none (-1).
TEST(SelectionCode, TheCaretAndTheSelectionOfFieldsAndComboEditParts) {
  auto lire = [](const char* control) {
    return std::string("  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 20\n  PUSHVAL ") + control +
           "\n  ADD\n  PUSHSTR \",\"\n  ADD\n  SETPROP 21\n  PUSHVAL " + control + "\n  ADD\n  ASSIGN\n";
  };
  auto fixe = [](const char* control) {
    return std::string("  SETPROP 20\n  PUSHREF ") + control + "\n  PUSHI16 2\n  ASSIGN\n  SETPROP 21\n  PUSHREF " +
           control + "\n  PUSHI16 4\n  ASSIGN\n";
  };
  const char* vars = "var RES none flags=ext\nvar COM none flags=ext\nvar NOM none flags=ext\nvar ETI none flags=ext\ncode\n";
  vz::Application(std::string("window FICHE\nsize 260 90\nfield RES 10 10 100 -1 \"\"\nfield NOM 120 10 100 -1 \"\"\n"
                              "combo COM 10 30 80 -1 \"\" edit items \"A,B\"\nlabel ETI 120 30 60 -1 \"Texte\"\n"
                              "button LCOM 10 60 40 16 \"L\"\nbutton FCOM 55 60 40 16 \"F\"\n"
                              "button LNOM 100 60 40 16 \"N\"\nbutton FNOM 145 60 40 16 \"G\"\n"
                              "button LETI 190 60 40 16 \"E\"\nsarbo\n") +
                  "module LCOM.SOR\n" + vars + lire("COM") + "  RET\nend\nmodule FCOM.SOR\n" + vars + fixe("COM") +
                  "  RET\nend\nmodule LNOM.SOR\n" + vars + lire("NOM") + "  RET\nend\nmodule FNOM.SOR\n" + vars +
                  fixe("NOM") + "  RET\nend\nmodule LETI.SOR\n" + vars + lire("ETI") + "  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Montre(prog, "FICHE"));
  auto record = [&](const char* name) {
    return vz::DansClient(vz::Handle(prog.Key(), name), [](void* o) { return static_cast<kv::FEN_Objet*>(o); });
  };
  win::HWND res = record("FICHE.RES")->hControle, edit = record("FICHE.COM")->hPartie;
  win::HWND nom = record("FICHE.NOM")->hControle;
  ASSERT_TRUE(res && edit && nom);
  auto clic = [&](const char* button) {
    win::SetWindowText(res, "-");
    Clic(vz::Handle(prog.Key(), (std::string("FICHE.") + button).c_str()));
    vz::Attend([&] { return vz::Texte(res) != "-"; });
    return vz::Texte(res);
  };
  auto selection = [](win::HWND h) {
    auto sel = static_cast<std::uint32_t>(win::SendMessage(h, win::EM_GETSEL, 0, 0));
    return std::to_string(sel & 0xFFFF) + "," + std::to_string(sel >> 16);
  };
  for (win::HWND typed : {edit, nom}) {
    Clic(typed);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == typed; }));
    win::inject::Type("Lyon");
    ASSERT_TRUE(vz::Attend([&] { return vz::Texte(typed) == "Lyon"; }));
  }
  EXPECT_EQ(clic("LCOM"), "5,5");  // the caret after the four letters typed
  EXPECT_EQ(clic("LNOM"), "5,5");
  win::SetWindowText(res, "-");
  Clic(vz::Handle(prog.Key(), "FICHE.FCOM"));
  ASSERT_TRUE(vz::Attend([&] { return selection(edit) == "1,3"; })) << selection(edit);
  Clic(vz::Handle(prog.Key(), "FICHE.FNOM"));
  ASSERT_TRUE(vz::Attend([&] { return selection(nom) == "1,3"; })) << selection(nom);
  EXPECT_EQ(clic("LCOM"), "2,4");
  EXPECT_EQ(clic("LNOM"), "2,4");
  EXPECT_EQ(clic("LETI"), "-1,-1");
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

// HRAZ empties every item of a file's record, each in its own type; an
// unknown file is a fatal report that names it.
TEST(Hraz, EveryItemOfTheRecordIsEmptied) {
  const char* analysis = R"(
analysis GESTION language 2 ident AB12
file ARTICLE prefix AR
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
)";
  const char* vars = "var RES none flags=ext\nvar AR.CODE long flags=ext\nvar AR.NOM chz len=21 flags=ext\ncode\n";
  std::string window = std::string("window FICHE\nsize 300 80\nfield RES 10 10 200 -1 \"\"\n") +
                       "button REMPLIT 10 40 60 16 \"R\"\nbutton VIDE 80 40 60 16 \"V\"\n"
                       "button MONTRE 150 40 60 16 \"M\"\nbutton ABSENT 220 40 60 16 \"A\"\nsarbo\n"
                       "module REMPLIT.SOR\n" + vars +
                       "  PUSHREF AR.CODE\n  PUSHI32 7\n  ASSIGN\n  PUSHREF AR.NOM\n  PUSHSTR \"Vis\"\n  ASSIGN\n  RET\nend\n"
                       "module VIDE.SOR\n" + vars + "  PUSHSTR \"ARTICLE\"\n  CALLBI 0x34B 1\n  RET\nend\n"
                       "module ABSENT.SOR\n" + vars + "  PUSHSTR \"PASLA\"\n  CALLBI 0x34B 1\n  RET\nend\n"
                       "module MONTRE.SOR\n" + vars +
                       "  PUSHREF RES\n  PUSHSTR \"[\"\n  PUSHVAL AR.CODE\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
                       "  PUSHVAL AR.NOM\n  ADD\n  PUSHSTR \"]\"\n  ADD\n  ASSIGN\n  RET\nend\nendsarbo\n";
  vz::Application(window);
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd(analysis, &a), "");
  std::string linux;
  ASSERT_EQ(win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux), 0);
  ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
  // The host opens the analysis, then the window.
  vz::Client client;
  ASSERT_EQ(client.Send("APPL,GESTION").code, 3);
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND res = vz::Handle(client.Key(), "FICHE.RES");
  ASSERT_NE(res, 0);
  vz::ExecuteClic(client, res, "REMPLIT");
  EXPECT_EQ(vz::ExecuteClic(client, res, "MONTRE"), "[7,Vis]");
  vz::ExecuteClic(client, res, "VIDE");
  EXPECT_EQ(vz::ExecuteClic(client, res, "MONTRE"), "[0,]");
  kvhost::Reponse r;
  vz::ExecuteClic(client, res, "ABSENT", &r);
  EXPECT_EQ(r.key, "*E*");
  EXPECT_EQ(r.text, "2108");
  EXPECT_NE(std::string(kv::pszWrMessageErreur()).find("PASLA"), std::string::npos) << kv::pszWrMessageErreur();
  client.Send("FERME");
}

}  // namespace
