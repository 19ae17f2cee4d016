// A radio selector of three options and two check boxes used as a person
// uses them: clicks choose an option and toggle a box, the arrows move
// the choice, Tab goes from box to box and Space toggles one; each change
// runs the field's modification code, which copies the value into an
// input field through Sarbo; values given by code run no code. A host
// reads and assigns them by command.
#include <string>
#include <vector>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_selecteur.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Options"
size 250 170
selector COULEUR 10 8 -1 -1 "&Couleur" options "Rouge|Vert|Bleu"
checkboxes AVIS 120 8 -1 -1 "Avis" options "Urgent|Confidentiel"
field CHOIX 10 104 90 -1 "Choix :"
field ETAT 120 104 90 -1 "Etat :"
button FIXE 150 130 70 24 "Fixe"
selector VIDE 10 130 -1 -1 "Vide" options ""
sarbo
module COULEUR.ACC
var CHOIX none flags=ext
var COULEUR none flags=ext
code
  PUSHREF CHOIX
  PUSHVAL COULEUR
  ASSIGN
  RET
end
module AVIS.ACC
var ETAT none flags=ext
var AVIS none flags=ext
code
  PUSHREF ETAT
  PUSHVAL AVIS
  ASSIGN
  RET
end
module FIXE.SOR
var COULEUR none flags=ext
var AVIS none flags=ext
code
  PUSHREF COULEUR
  PUSHI16 3
  ASSIGN
  PUSHREF AVIS
  PUSHI16 0
  ASSIGN
  RET
end
endsarbo
)";

std::string Texte(win::HWND h) {
  char t[64] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

struct Options {
  kv::FEN_Objet* o = nullptr;
  kv::CHP_Option* rows = nullptr;
  std::int16_t n = 0;
};

Options De(win::HWND h) {
  Options s;
  s.o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h));
  s.rows = kv::pCHP_Options(s.o, &s.n);
  return s;
}

void Clique(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click(r.left + 6, (r.top + r.bottom) / 2);
}

void Touche(unsigned vk, unsigned scan = 0) {
  win::inject::Key(vk, scan, true);
  win::inject::Key(vk, scan, false);
}

bool Coche(const Options& s, int i) { return s.rows[i].cCoche != 0; }

TEST(Selecteur, ClicksAndKeysChangeTheOptionsAndRunTheirCode) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  Options radio = De(vz::Handle(prog.Key(), "FICHE.COULEUR")), boxes = De(vz::Handle(prog.Key(), "FICHE.AVIS"));
  win::HWND choix = vz::Handle(prog.Key(), "FICHE.CHOIX"), etat = vz::Handle(prog.Key(), "FICHE.ETAT");
  ASSERT_TRUE(radio.o && boxes.o && choix && etat);
  ASSERT_EQ(radio.n, 3);
  ASSERT_EQ(boxes.n, 2);
  // The first option starts chosen; no box is checked.
  EXPECT_TRUE(Coche(radio, 0) && !Coche(radio, 1) && !Coche(radio, 2));
  EXPECT_TRUE(!Coche(boxes, 0) && !Coche(boxes, 1));
  // The options lie in one column, each below the one before.
  EXPECT_EQ(+radio.rows[1].nX, +radio.rows[0].nX);  // packed: compared by value
  EXPECT_GT(+radio.rows[2].nY, +radio.rows[1].nY);

  // A click chooses "Bleu" and runs the selector's code.
  Clique(radio.rows[2].hBouton);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "3"; })) << Texte(choix);
  EXPECT_TRUE(!Coche(radio, 0) && Coche(radio, 2));
  // Up moves the choice to "Vert", and the focus with it.
  Touche(win::VK_UP, 0x100);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "2"; })) << Texte(choix);
  EXPECT_EQ(win::GetFocus(), +radio.rows[1].hBouton);
  // Up again reaches "Rouge"; from the first option it goes no further.
  Touche(win::VK_UP, 0x100);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "1"; })) << Texte(choix);
  Touche(win::VK_UP, 0x100);
  Touche(win::VK_DOWN, 0x100);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "2"; })) << Texte(choix);

  // A click checks the first box; a second click unchecks it.
  Clique(boxes.rows[0].hBouton);
  EXPECT_TRUE(vz::Attend([&] { return Texte(etat) == "1"; })) << Texte(etat);
  EXPECT_TRUE(Coche(boxes, 0));
  Clique(boxes.rows[0].hBouton);
  EXPECT_TRUE(vz::Attend([&] { return Texte(etat) == "0"; })) << Texte(etat);
  EXPECT_FALSE(Coche(boxes, 0));
  // Tab goes to the second box, where Space checks it.
  win::inject::Type("\t");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == boxes.rows[1].hBouton; }));
  win::inject::Type(" ");
  EXPECT_TRUE(vz::Attend([&] { return Coche(boxes, 1); }));
  EXPECT_TRUE(vz::Attend([&] { return Texte(etat) == "1"; })) << Texte(etat);
  EXPECT_FALSE(Coche(boxes, 0));
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/selecteur.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  // From the last box Tab leaves the check boxes.
  win::inject::Type("\t");
  EXPECT_TRUE(vz::Attend([&] {
    win::HWND f = win::GetFocus();
    return f && f != boxes.rows[0].hBouton && f != boxes.rows[1].hBouton;
  }));
  // Shift+Tab comes back to the last box, then goes to the first.
  win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Type("\t");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == boxes.rows[1].hBouton; }));
  win::inject::Type("\t");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == boxes.rows[0].hBouton; }));
  win::inject::Key(win::VK_SHIFT, 0, false);
  win::inject::Type(" ");
  EXPECT_TRUE(vz::Attend([&] { return Coche(boxes, 0); }));
  // Alt+C, the letter of the caption, takes the focus to the chosen option.
  win::inject::Key(win::VK_MENU, 0, true);
  Touche('C');
  win::inject::Key(win::VK_MENU, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == radio.rows[1].hBouton; }));

  // Values given by code to the choice and to the current box: the marks
  // follow, no modification code runs.
  Clique(vz::Handle(prog.Key(), "FICHE.FIXE"));
  EXPECT_TRUE(vz::Attend([&] { return Coche(radio, 2) && !Coche(boxes, 0); }));
  EXPECT_FALSE(Coche(radio, 1));
  EXPECT_TRUE(Coche(boxes, 1));
  EXPECT_EQ(Texte(choix), "2");
  EXPECT_EQ(Texte(etat), "1");

  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

TEST(Selecteur, AHostReadsAndAssignsOptionsAndBoxes) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  // A selector without option is not made; the window opens without it.
  EXPECT_EQ(vz::Handle(client.Key(), "FICHE.VIDE"), 0);
  EXPECT_EQ(client.Send("RECUPERE,COULEUR").text, "1");
  client.Send("AFFICHE,COULEUR=3");
  EXPECT_EQ(client.Send("RECUPERE,COULEUR").text, "3");
  // An option that does not exist changes nothing.
  client.Send("AFFICHE,COULEUR=4");
  EXPECT_EQ(client.Send("RECUPERE,COULEUR").text, "3");
  // A box reads as its number and its letter; 'O' and '1' check it.
  kvhost::Reponse r = client.Send("RECUPERE,AVIS");
  EXPECT_EQ(r.text, "0");
  EXPECT_EQ(r.contents, "N");
  client.Send("AFFICHE,AVIS,2=O");
  r = client.Send("RECUPERE,AVIS,2");
  EXPECT_EQ(r.text, "1");
  EXPECT_EQ(r.contents, "O");
  EXPECT_EQ(client.Send("RECUPERE,AVIS,1").contents, "N");
  client.Send("AFFICHE,AVIS,2=N");
  EXPECT_EQ(client.Send("RECUPERE,AVIS,2").contents, "N");
  EXPECT_EQ(client.Send("RECUPERE,AVIS,3").text, "-1");
  Options boxes = De(vz::Handle(client.Key(), "FICHE.AVIS"));
  ASSERT_TRUE(boxes.o);
  EXPECT_FALSE(Coche(boxes, 1));

  // Greying the chosen last option moves the choice to the one before it;
  // greying the whole selector disables every option's button.
  Options radio = De(vz::Handle(client.Key(), "FICHE.COULEUR"));
  ASSERT_TRUE(radio.o);
  kv::nCHP_ChangeEtat(radio.o, 0, kv::OBJ_GRISE, 3, 3);
  EXPECT_EQ(client.Send("RECUPERE,COULEUR").text, "2");
  EXPECT_FALSE(win::IsWindowEnabled(radio.rows[2].hBouton));
  EXPECT_TRUE(win::IsWindowEnabled(radio.rows[1].hBouton));
  EXPECT_EQ(kv::lCHP_EtatObjet(radio.o, 3), kv::OBJ_GRISE);
  EXPECT_EQ(kv::lCHP_EtatObjet(radio.o, 1), 0);
  kv::nCHP_ChangeEtat(radio.o, 0, kv::OBJ_GRISE, -1, 3);
  EXPECT_FALSE(win::IsWindowEnabled(radio.rows[0].hBouton));
  EXPECT_EQ(kv::lCHP_EtatObjet(radio.o, 1), kv::OBJ_GRISE);
  client.Send("FERME");
}

// Captions, labels and option lists changed by Sarbo code as a button's
// click runs it: the radio selector takes a new caption with its mnemonic
// and a second label (the empty first piece keeps "Rouge"); the check
// boxes become four, laid out again, the selector growing to hold them.
const char kChangements[] = R"(window FICHE
title "Options"
size 250 200
selector COULEUR 10 8 -1 -1 "&Couleur" options "Rouge|Vert|Bleu"
checkboxes AVIS 120 8 -1 -1 "Avis" options "Urgent|Confidentiel"
field CHOIX 10 104 90 -1 ""
button CHANGE 150 170 80 24 "Change"
sarbo
module CHANGE.SOR
var COULEUR none flags=ext
var AVIS none flags=ext
code
  SETPROP 19
  PUSHREF COULEUR
  PUSHSTR "\x04&Teinte"
  ASSIGN
  SETPROP 19
  PUSHREF COULEUR
  PUSHSTR "\x09Jaune"
  ASSIGN
  SETPROP 19
  PUSHREF AVIS
  PUSHSTR "Un\x09Deux\x09Trois\x09Quatre\x04"
  ASSIGN
  RET
end
endsarbo
)";

TEST(Selecteur, CaptionLabelsAndOptionsChangedFromSarbo) {
  vz::Application(kChangements);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND avis = vz::Handle(prog.Key(), "FICHE.AVIS");
  Options old = De(avis);
  win::RECT before;
  win::GetWindowRect(old.o->hObjet, &before);
  std::vector<win::HWND> oldButtons;
  for (int i = 0; i < old.n; ++i) {
    win::HWND button = old.rows[i].hBouton;  // packed: read by value
    oldButtons.push_back(button);
  }
  Clique(vz::Handle(prog.Key(), "FICHE.CHANGE"));
  ASSERT_TRUE(vz::Attend([&] { return De(vz::Handle(prog.Key(), "FICHE.AVIS")).n == 4; }));

  Options radio = De(vz::Handle(prog.Key(), "FICHE.COULEUR")), boxes = De(vz::Handle(prog.Key(), "FICHE.AVIS"));
  auto label = [](const Options& s, int i) { return std::string(static_cast<const char*>(win::PtrFromFar(s.rows[i].lpTexte))); };
  EXPECT_EQ(static_cast<const char*>(win::PtrFromFar(kv::pCHP_Description<kv::CHP_DescSelecteur>(radio.o)->lpTexte)),
            std::string("&Teinte"));
  ASSERT_EQ(radio.n, 3);
  EXPECT_EQ(label(radio, 0), "Rouge");
  EXPECT_EQ(label(radio, 1), "Jaune");
  EXPECT_EQ(label(radio, 2), "Bleu");
  EXPECT_TRUE(Coche(radio, 0));
  // The old boxes' windows are gone, four new ones stand in a column,
  // none checked, and the selector grew by two rows.
  for (win::HWND h : oldButtons) {
    EXPECT_FALSE(win::IsWindow(h));
  }
  const char* expected[] = {"Un", "Deux", "Trois", "Quatre"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(label(boxes, i), expected[i]);
    EXPECT_TRUE(win::IsWindowVisible(boxes.rows[i].hBouton));
    EXPECT_FALSE(Coche(boxes, i));
    if (i) {
      EXPECT_EQ(boxes.rows[i].nY - boxes.rows[i - 1].nY, boxes.rows[1].nY - boxes.rows[0].nY);
    }
  }
  win::RECT after;
  win::GetWindowRect(boxes.o->hObjet, &after);
  EXPECT_EQ((after.bottom - after.top) - (before.bottom - before.top), 2 * (boxes.rows[1].nY - boxes.rows[0].nY));
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/selecteur_refait.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // The new boxes are used as the old ones: a click checks the third.
  Clique(boxes.rows[2].hBouton);
  EXPECT_TRUE(vz::Attend([&] { return Coche(De(vz::Handle(prog.Key(), "FICHE.AVIS")), 2); }));
  // Alt+T, the new caption's mnemonic, reaches the radio selector.
  win::inject::Key(win::VK_MENU, 0, true);
  Touche('T');
  win::inject::Key(win::VK_MENU, 0, false);
  EXPECT_TRUE(vz::Attend([&] {
    Options r = De(vz::Handle(prog.Key(), "FICHE.COULEUR"));
    return win::GetFocus() == r.rows[0].hBouton;
  }));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Labels with escape codes: measured and drawn by the caption renderer (a
// coloured label as wide as the same label without its code). A caption of
// colour codes changes the selector's background and labels' colour; one
// without codes puts back the colours it was made with.
TEST(Selecteur, LabelsWithCodesAndColourCaptions) {
  auto caption = [](const char* button, const char* text) {
    return std::string("module ") + button + ".SOR\nvar SIMPLE none flags=ext\ncode\n  SETPROP 19\n  PUSHREF SIMPLE\n"
           "  PUSHSTR \"" + text + "\"\n  ASSIGN\n  RET\nend\n";
  };
  vz::Application("window FICHE\ntitle \"Options\"\nsize 250 110\n"
                  "selector SIMPLE 10 8 -1 -1 \"Simple\" options \"Rouge|Vert\"\n"
                  "selector CODES 120 8 -1 -1 \"Codes\" options \"\x1BTRRouge|\x1BTBVert\"\n"
                  "button COUL 10 80 60 24 \"Couleurs\"\nbutton DEFAUT 80 80 60 24 \"D\xE9" "faut\"\nsarbo\n" +
                  caption("COUL", "\\x1F\\x43\\x1B\\x46RGB(255,255,0)\\x1BTB") + caption("DEFAUT", "\\x1F\\x43") +
                  "endsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(+fiche, 0);
  Options simple = De(vz::Handle(prog.Key(), "FICHE.SIMPLE")), codes = De(vz::Handle(prog.Key(), "FICHE.CODES"));
  ASSERT_EQ(codes.n, 2);
  for (int i = 0; i < 2; ++i) {
    std::int16_t plain = simple.rows[i].nLargeur, coded = codes.rows[i].nLargeur;  // packed: by value
    EXPECT_EQ(coded, plain) << i;
  }
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/selecteur_codes.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Colours read by value from the packed records.
  auto couleurs = [&] {
    kv::FEN_Objet* o = De(vz::Handle(prog.Key(), "FICHE.SIMPLE")).o;
    kv::GDI_Fond fond = o->stCouleurs.stFond;
    kv::GDI_Couleur texte = kv::pCHP_Description<kv::CHP_DescSelecteur>(o)->stCouleurs.stTexte;
    return std::to_string(fond.cPresent) + "/" + std::to_string(fond.cCode) + "/" + std::to_string(fond.dwRgb) + " " +
           std::to_string(texte.cCode) + "/" + std::to_string(texte.dwRgb);
  };
  const std::string initial = couleurs();
  Clique(vz::Handle(prog.Key(), "FICHE.COUL"));
  ASSERT_TRUE(vz::Attend([&] { return couleurs() != initial; })) << initial;
  EXPECT_EQ(couleurs(), "1/0/65535 0/" + std::to_string(0xFF0000));
  why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/selecteur_couleurs.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  Clique(vz::Handle(prog.Key(), "FICHE.DEFAUT"));
  EXPECT_TRUE(vz::Attend([&] { return couleurs() == initial; })) << couleurs();
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// The same colour captions on a label and an input field: background and
// text from the codes, the colours they were made with from a prefix alone.
TEST(Selecteur, ColourCaptionsAlsoColourLabelsAndInputFields) {
  auto caption = [](const char* button, const char* target, const char* text) {
    return std::string("module ") + button + ".SOR\nvar " + target + " none flags=ext\ncode\n  SETPROP 19\n  PUSHREF " +
           target + "\n  PUSHSTR \"" + text + "\"\n  ASSIGN\n  RET\nend\n";
  };
  vz::Application("window FICHE\ntitle \"Couleurs\"\nsize 250 110\n"
                  "label LIB 10 10 100 -1 \"Nom :\"\nfield NOM 110 8 120 -1 \"\"\n"
                  "button CL 10 40 60 24 \"Libelle\"\nbutton CN 80 40 60 24 \"Champ\"\n"
                  "button DEFAUT 150 40 60 24 \"D\xE9" "faut\"\nsarbo\n" +
                  caption("CL", "LIB", "\\x1F\\x43\\x1B\\x46RGB(255,255,0)\\x1BTB") +
                  caption("CN", "NOM", "\\x1F\\x43\\x1BTRGB(255,0,0)") + caption("DEFAUT", "NOM", "\\x1F\\x43") +
                  "module FENETRE.INF\nvar NOM none flags=ext\ncode\n  PUSHREF NOM\n  PUSHSTR \"Durand\"\n  ASSIGN\n"
                  "  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(+fiche, 0);
  win::HWND lib = vz::Handle(prog.Key(), "FICHE.LIB"), nom = vz::Handle(prog.Key(), "FICHE.NOM");
  ASSERT_TRUE(lib && nom);
  // "present/background text", read by value from the packed records.
  auto couleurs = [&](win::HWND h) {
    const auto* o = static_cast<const kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h));
    kv::GDI_Fond fond = o->stCouleurs.stFond;
    std::uint32_t back = o->stCouleurs.dwFond, fore = o->stCouleurs.dwTexte;
    return std::to_string(fond.cPresent) + "/" + std::to_string(back) + " " + std::to_string(fore);
  };
  const std::string field = couleurs(nom);
  Clique(vz::Handle(prog.Key(), "FICHE.CL"));
  ASSERT_TRUE(vz::Attend([&] { return couleurs(lib) == "1/65535 " + std::to_string(0xFF0000); })) << couleurs(lib);
  Clique(vz::Handle(prog.Key(), "FICHE.CN"));
  const std::string red = field.substr(0, field.find(' ')) + " 255";
  ASSERT_TRUE(vz::Attend([&] { return couleurs(nom) == red; })) << couleurs(nom);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/libelle_couleurs.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  Clique(vz::Handle(prog.Key(), "FICHE.DEFAUT"));
  EXPECT_TRUE(vz::Attend([&] { return couleurs(nom) == field; })) << couleurs(nom);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Colour captions on a push button, a list, a combo box and an image: each
// draws its background and text in the colours the codes give, and the
// prefix alone gives back the colours it was made with.
TEST(Selecteur, ColourCaptionsColourButtonsListsCombosAndImages) {
  auto set = [](const char* target, const char* text) {
    return std::string("  SETPROP 19\n  PUSHREF ") + target + "\n  PUSHSTR \"" + text + "\"\n  ASSIGN\n";
  };
  const char* coloured = "\\x1F\\x43\\x1B\\x46RGB(255,255,0)\\x1BTRGB(255,0,0)";
  vz::Application(std::string("window FICHE\ntitle \"Couleurs\"\nsize 330 120\n"
                              "button BT 10 10 80 24 \"Bouton\"\nlist LI 100 10 100 -1 \"\" rows 3\n"
                              "combo CO 210 10 110 -1 \"\" items \"Un,Deux\"\nimage IM 10 50 40 30 \"NULLE.BMP\"\n"
                              "button GO 100 80 60 24 \"Go\"\nbutton RAZ 170 80 60 24 \"Raz\"\nsarbo\n"
                              "module FENETRE.INF\ncode\n  PUSHSTR \"LI\"\n  PUSHSTR \"Ligne\"\n  CALLBI 0x304 2\n"
                              "  RET\nend\nmodule GO.SOR\nvar BT none flags=ext\nvar LI none flags=ext\n"
                              "var CO none flags=ext\nvar IM none flags=ext\ncode\n") +
                  set("BT", coloured) + set("LI", coloured) + set("CO", coloured) + set("IM", coloured) +
                  "  RET\nend\nmodule RAZ.SOR\nvar BT none flags=ext\nvar LI none flags=ext\ncode\n" +
                  set("BT", "\\x1F\\x43") + set("LI", "\\x1F\\x43") + "  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(+fiche, 0);
  auto record = [&](const char* name) {
    return static_cast<const kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
  };
  const kv::FEN_Objet *bt = record("FICHE.BT"), *li = record("FICHE.LI"), *co = record("FICHE.CO"),
                      *im = record("FICHE.IM");
  ASSERT_TRUE(bt && li && co && im);
  // Pixels of a colour the control's window shows on the screen.
  auto count = [](win::HWND h, std::uint32_t rgb) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    const win::gfx::Surface& screen = win::gfx::Screen();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += screen.Row(y)[x] == rgb;
    return n;
  };
  struct Cas {
    const char* name;
    win::HWND h;
    bool text;  // shows text in the colour
  };
  const Cas cases[] = {{"button", bt->hObjet, true}, {"list", li->hControle, true},
                       {"combo", co->hControle, true}, {"image", im->hObjet, false}};
  constexpr std::uint32_t kYellow = 0xFFFF00, kRed = 0xFF0000;
  for (const Cas& c : cases) {
    EXPECT_EQ(count(c.h, kYellow), 0) << c.name;
    EXPECT_EQ(count(c.h, kRed), 0) << c.name;
  }
  Clique(vz::Handle(prog.Key(), "FICHE.GO"));
  vz::Attend([&] {
    for (const Cas& c : cases)
      if (!count(c.h, kYellow) || (c.text && !count(c.h, kRed))) return false;
    return true;
  });
  for (const Cas& c : cases) {
    EXPECT_GT(count(c.h, kYellow), 0) << c.name;
    if (c.text) {
      EXPECT_GT(count(c.h, kRed), 0) << c.name;
    }
  }
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/controles_couleurs.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  Clique(vz::Handle(prog.Key(), "FICHE.RAZ"));
  EXPECT_TRUE(vz::Attend([&] { return count(bt->hObjet, kRed) == 0 && count(li->hControle, kRed) == 0; }));
  EXPECT_EQ(count(bt->hObjet, kYellow), 0);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
