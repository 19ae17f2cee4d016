// A window's menu bar built from its MENU member: levels, separators and a
// sub-menu; an option whose access list hides it until the access name
// allows it, never found by its shortcut meanwhile; the bar opened with
// the mouse and with the keyboard as a person would; options that run
// their code when chosen.
#include <cstdio>
#include <string>

#include "core/loc.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "kv/segment.h"
#include "lib/window.h"
#include "vazovar/fen.h"
#include "vazovar/fen_menus.h"
#include "vazovar/mnu.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Menus"
frame thin
size 220 90
label LIGNE 10 10 -1 -1 "Une fen\xeatre \xe0 menus"
menu 0 "&Fichier" number 1
menu 1 "&Ouvrir:Ouvre une fiche" number 2
menu 1 "" separator
menu 1 "&Supprimer" number 3 access "CHEF,DIRECTION"
menu 1 "&Plus" number 4
menu 2 "&D\xe9tail" number 5
menu 1 "&Quitter" number 6
menu 0 "&Aide" number 7
menu 1 "&Index" number 8
)";

std::string Texte(win::HMENU m, int position) {
  char t[64] = {};
  win::GetMenuString(m, static_cast<win::UINT>(position), t, sizeof t, win::MF_BYPOSITION);
  return t;
}

std::vector<std::string> Textes(win::HMENU m) {
  std::vector<std::string> out;
  for (int i = 0; i < win::GetMenuItemCount(m); ++i) out.push_back(Texte(m, i));
  return out;
}

win::gfx::Surface Capture(int left, int top, int width, int height) {
  const win::gfx::Surface& s = win::gfx::Screen();
  win::gfx::Surface out = win::gfx::MakeSurface(width, height, 24, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.Row(y)[x] = s.Row(top + y)[left + x];
  return out;
}

// A pop-up menu on the screen.
bool PopupOuvert() {
  win::HWND popup = win::FindWindow("#32768", nullptr);
  return popup && win::IsWindowVisible(popup);
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

// Alt with a letter.
void Alt(win::UINT letter) {
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(letter);
  win::inject::Key(win::VK_MENU, 0, false);
}

// Alt+F4 on the active window.
void Ferme() {
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override { vz::Application(kFenetre); }
  // The menu records live in the program's client data.
  template <class F>
  auto Client(win::HWND fiche, F f) {
    win::SegmentGuard guard(KvSegment());
    kv::pstFEN_RecordDeHandle(fiche);
    return f();
  }
};

TEST_F(Menus, TheBarIsBuiltFromTheDescriptionAndFollowsTheAccessName) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HMENU bar = win::GetMenu(fiche);
  ASSERT_NE(bar, 0);
  EXPECT_EQ(Textes(bar), (std::vector<std::string>{"&Fichier", "&Aide"}));
  win::HMENU fichier = win::GetSubMenu(bar, 0);
  // The option of the access list is not there; the separator is; the
  // level-2 entry hangs under the option before it.
  EXPECT_EQ(Textes(fichier), (std::vector<std::string>{"&Ouvrir", "", "&Plus", "&Quitter"}));
  EXPECT_TRUE(win::GetMenuState(fichier, 1, win::MF_BYPOSITION) & win::MF_SEPARATOR);
  win::HMENU plus = win::GetSubMenu(fichier, 2);
  ASSERT_NE(plus, 0);
  EXPECT_EQ(Textes(plus), (std::vector<std::string>{"&D\xe9tail"}));

  kv::MNU_Option* supprimer = Client(fiche, [&] { return kv::pstMNU_Option(fiche, 3, 0); });
  ASSERT_NE(supprimer, nullptr);
  EXPECT_STREQ(supprimer->szAide, "");
  EXPECT_STREQ(Client(fiche, [&] { return kv::pstMNU_Option(fiche, 2, 0); })->szAide, "Ouvre une fiche");
  std::uint16_t id = supprimer->wId;
  Client(fiche, [&] {
    kv::vMNU_FixeRaccourci(supprimer, kv::MNU_CTL, "F2");
    return 0;
  });
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool found;
  } cases[] = {
      {"", {"&Ouvrir", "", "&Plus", "&Quitter"}, false},
      {"CHEF", {"&Ouvrir", "", "&Supprimer \t(Ctl+F2)", "&Plus", "&Quitter"}, true},
      {"AUTRE", {"&Ouvrir", "", "&Plus", "&Quitter"}, false},
      {"DIRECTION", {"&Ouvrir", "", "&Supprimer \t(Ctl+F2)", "&Plus", "&Quitter"}, true},
  };
  for (const Case& c : cases) {
    Client(fiche, [&] {
      kv::vMNU_AppliqueAcces(fiche, c.name);
      return 0;
    });
    EXPECT_EQ(Textes(fichier), c.texts) << c.name;
    // A hidden option runs neither by its shortcut nor by its identifier.
    EXPECT_EQ(Client(fiche, [&] { return kv::nMNU_OptionParRaccourci(fiche, kv::MNU_CTL, "F2"); }), c.found ? id : 0)
        << c.name;
    EXPECT_EQ(Client(fiche, [&] { return kv::pstMNU_OptionActive(fiche, id); }) != nullptr, c.found) << c.name;
  }
  // Greyed, it is shown but does not run.
  Client(fiche, [&] { return kv::nMNU_FixeEtat(supprimer, kv::MNU_GRISE); });
  EXPECT_TRUE(win::GetMenuState(fichier, 2, win::MF_BYPOSITION) & win::MF_GRAYED);
  EXPECT_EQ(Client(fiche, [&] { return kv::pstMNU_OptionActive(fiche, id); }), nullptr);
  // Invisible, it leaves its menu.
  Client(fiche, [&] { return kv::nMNU_FixeEtat(supprimer, kv::MNU_INVISIBLE); });
  EXPECT_EQ(win::GetMenuItemCount(fichier), 4);
  // A sub-menu's head goes with its options; then the whole bar.
  std::uint16_t idPlus = Client(fiche, [&] { return kv::pstMNU_Option(fiche, 4, 0)->wId; });
  EXPECT_EQ(Client(fiche, [&] { return kv::nMNU_Supprime(fiche, idPlus); }), 1);
  EXPECT_EQ(Textes(fichier), (std::vector<std::string>{"&Ouvrir", "", "&Quitter"}));
  EXPECT_EQ(Client(fiche, [&] { return kv::pstMNU_Option(fiche, 5, 0); }), nullptr);
  EXPECT_EQ(Client(fiche, [&] { return kv::nMNU_Supprime(fiche, 0); }), 1);
  EXPECT_EQ(win::GetMenu(fiche), 0);
  Ferme();
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_EQ(Client(fiche, [&] { return kv::pstMNU_MenuFenetre(fiche); }), nullptr);
}

TEST_F(Menus, TheBarOpensByMouseAndByKeyboard) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::RECT r;
  win::GetWindowRect(fiche, &r);
  win::POINT client{0, 0};
  win::ClientToScreen(fiche, &client);
  // "Fichier" on the bar, just above the client area.
  int barY = client.y - win::GetSystemMetrics(win::SM_CYMENU) / 2;
  win::inject::Click(client.x + 20, barY);
  ASSERT_TRUE(vz::Attend(PopupOuvert));
  // The pop-up drawn below its title.
  std::string why = win::gfx::png::CheckGolden(Capture(r.left, r.top, r.right - r.left, 180),
                                               std::string(KV_VZ_GOLDEN_DIR) + "/menu.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  Touche(win::VK_ESCAPE);
  Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([] { return !PopupOuvert(); }));
  // Alt+A opens "Aide".
  Alt('A');
  ASSERT_TRUE(vz::Attend(PopupOuvert));
  win::RECT popup;
  win::GetWindowRect(win::FindWindow("#32768", nullptr), &popup);
  EXPECT_GT(popup.left, client.x + 40);  // under "Aide", right of "Fichier"
  // Enter chooses "Index", which closes the menu.
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([] { return !PopupOuvert(); }));
  Ferme();
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

}  // namespace

namespace {

// The host's menu verbs on the options of an open window, by label and by
// number.
TEST_F(Menus, TheHostChangesAndReadsOptionStates) {
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  win::HMENU fichier = win::GetSubMenu(win::GetMenu(fiche), 0);
  auto etat = [&](const std::string& option) { return client.Send("HSME,ETAT," + option).text; };
  EXPECT_EQ(etat("&Ouvrir"), "0");
  EXPECT_EQ(client.Send("HSME,SEL,-,&Ouvrir").code, 3);
  EXPECT_EQ(etat("&Ouvrir"), "1");
  EXPECT_TRUE(win::GetMenuState(fichier, 0, win::MF_BYPOSITION) & win::MF_GRAYED);
  EXPECT_EQ(client.Send("HSME,SEL,M,2").code, 3);  // by number, the mark kept by '+'
  EXPECT_EQ(client.Send("HSME,SEL,+,2").code, 3);
  EXPECT_EQ(etat("2"), "0");
  EXPECT_EQ(client.Send("HSME,MARQUE,2").text, "8");
  EXPECT_TRUE(win::GetMenuState(fichier, 0, win::MF_BYPOSITION) & win::MF_CHECKED);
  EXPECT_EQ(client.Send("HSME,SEL,I,&Quitter").code, 3);
  EXPECT_EQ(etat("6"), "2");
  EXPECT_EQ(Textes(fichier), (std::vector<std::string>{"&Ouvrir", "", "&Plus"}));
  EXPECT_EQ(etat("&Absent"), "-1");
  EXPECT_EQ(client.Send("HSME,LIB,2,&Charger").code, 3);
  EXPECT_EQ(Texte(fichier, 0), "&Charger");
  EXPECT_EQ(client.Send("FERME").code, 6);
}

}  // namespace

namespace {

// Options whose Sarbo code fills a field, chosen as a person would.
// Each option's code puts its own text in the field.
std::string Options() {
  std::string w = R"(window FICHE
title "Options"
frame thin
size 220 90
field NOM 10 10 150 -1 ""
menu 0 "&Fichier" number 1
menu 1 "&Remplir" name REMPLIR number 2 code OPT2.MNU
menu 1 "&Effacer" number 3 code OPT3.MNU
menu 1 "&Interdit" number 4 code OPT4.MNU
menu 0 "&Aide" number 5
menu 1 "&Sommaire" number 6
sarbo
)";
  for (const char* m : {"2 Rempli", "3 Efface", "4 Interdit"})
    w += std::string("module OPT") + m[0] + ".MNU\nvar NOM none flags=ext\nconst T \"" + (m + 2) +
         "\"\ncode\n  PUSHREF NOM\n  PUSHSTR T\n  ASSIGN\n  RET\nend\n";
  return w + "endsarbo\n";
}

class OptionsAvecCode : public ::testing::Test {
 protected:
  void SetUp() override { vz::Application(Options()); }
};

TEST_F(OptionsAvecCode, AChosenOptionRunsItsCodeByMouseAndByKeyboard) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM");
  ASSERT_NE(nom, 0);
  win::POINT client{0, 0};
  win::ClientToScreen(fiche, &client);
  int barY = client.y - win::GetSystemMetrics(win::SM_CYMENU) / 2;

  // A click on "Fichier", then on its first option.
  win::inject::Click(client.x + 20, barY);
  ASSERT_TRUE(vz::Attend(PopupOuvert));
  win::RECT popup;
  win::GetWindowRect(win::FindWindow("#32768", nullptr), &popup);
  win::inject::Click(popup.left + 20, popup.top + 8);
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "Rempli"; })) << vz::Texte(nom);

  // Alt+F opens the menu, E chooses "Effacer" by its mnemonic.
  Alt('F');
  ASSERT_TRUE(vz::Attend(PopupOuvert));
  Touche('E');
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "Efface"; })) << vz::Texte(nom);

  // The option's code is found by its number, with its name.
  EXPECT_EQ(vz::DansClient(fiche, [](void* w) {
              char name[21] = {};
              const void* code = kv::pszMNU_CodeOption(static_cast<kv::FEN_Contexte*>(w), 2, name);
              return code ? std::string(name) : std::string("(none)");
            }),
            "REMPLIR");
  EXPECT_EQ(vz::DansClient(fiche, [](void* w) {
              return kv::pszMNU_CodeOption(static_cast<kv::FEN_Contexte*>(w), 6, nullptr);
            }),
            nullptr);
  // ... and located by its place in the menu, as an option.
  EXPECT_EQ(vz::DansClient(fiche, [](void* w) {
              const void* code = kv::pszMNU_CodeOption(static_cast<kv::FEN_Contexte*>(w), 2, nullptr);
              char description[261], source[261];
              if (!kv::bLOC_TexteLocalisation(code, description, source)) return std::string("(none)");
              return std::string(kv::pstLOC_Localisation()->szElement) + " " + description;
            }),
            "OPTIONMENU(2).MNU Option de menu");

  // A greyed option's command runs nothing, even when it comes.
  std::uint16_t id = vz::DansClient(fiche, [&](void*) { return kv::pstMNU_Option(fiche, 4, 0)->wId; });
  vz::DansClient(fiche, [&](void*) { return kv::nMNU_FixeEtat(kv::pstMNU_Option(fiche, 4, 0), kv::MNU_GRISE); });
  win::PostMessage(fiche, win::WM_COMMAND, id, 0);
  for (int i = 0; i < 100; ++i) win::Yield();
  EXPECT_EQ(vz::Texte(nom), "Efface");

  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Options given shortcuts run their code from the keyboard, the focus in
// the window's field; a shortcut no active option has runs nothing.
TEST_F(OptionsAvecCode, AnOptionsShortcutRunsItsCode) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM");
  ASSERT_NE(nom, 0);
  auto raccourci = [&](std::uint16_t number, std::uint16_t modifier, const char* key) {
    vz::DansClient(fiche, [&](void*) {
      kv::vMNU_FixeRaccourci(kv::pstMNU_Option(fiche, number, 0), modifier, key);
      return 0;
    });
  };
  raccourci(2, kv::MNU_CTL, "r");
  raccourci(3, 0, "F5");
  raccourci(4, kv::MNU_ALT, "F2");
  auto avec = [](win::UINT modifier, win::UINT vk) {
    win::inject::Key(modifier, 0, true);
    Touche(vk);
    win::inject::Key(modifier, 0, false);
  };
  auto attend = [&](const char* text) { return vz::Attend([&] { return vz::Texte(nom) == text; }); };

  avec(win::VK_CONTROL, 'R');
  ASSERT_TRUE(attend("Rempli")) << vz::Texte(nom);
  Touche(win::VK_F5);
  ASSERT_TRUE(attend("Efface")) << vz::Texte(nom);
  avec(win::VK_MENU, win::VK_F2);
  ASSERT_TRUE(attend("Interdit")) << vz::Texte(nom);
  EXPECT_EQ(Texte(win::GetSubMenu(win::GetMenu(fiche), 0), 2), "&Interdit \t(Alt+F2)");

  // A greyed option's shortcut runs nothing; Shift makes no key number, so
  // neither Shift+F5 nor F5 reaches an option any more. A letter typed
  // after them shows the field as they left it.
  vz::DansClient(fiche, [&](void*) { return kv::nMNU_FixeEtat(kv::pstMNU_Option(fiche, 2, 0), kv::MNU_GRISE); });
  raccourci(3, kv::MNU_SHIFT, "F5");
  avec(win::VK_CONTROL, 'R');
  avec(win::VK_SHIFT, win::VK_F5);
  Touche(win::VK_F5);
  Touche('X');
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(nom).find_first_of("xX") != std::string::npos; }));
  EXPECT_NE(vz::Texte(nom).find("Interdit"), std::string::npos) << vz::Texte(nom);

  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// The key number an option's shortcut answers to, as the keyboard numbers
// keys: Ctl with a letter or digit, Alt with a character or a function
// key, a function key alone (Ctl leaves a function key's number as it is,
// as the key names number it); none for Shift, the mouse or a plain letter.
TEST(RaccourciMenu, KeyNumbersOfShortcuts) {
  struct Cas {
    std::uint16_t modifier;
    const char* key;
    std::uint16_t code;
  } cases[] = {
      {kv::MNU_CTL, "r", 96},   {kv::MNU_CTL, "1", 108},  {kv::MNU_ALT, "Q", 0x2051}, {kv::MNU_ALT, "F4", 62},
      {kv::MNU_ALT, "F5", 52},  {0, "F5", 41},            {0, "F10", 0},              {kv::MNU_CTL, "F2", 38},
      {kv::MNU_CTL, "pgd", 78}, {kv::MNU_SHIFT, "F5", 0}, {kv::MNU_BOUTON_GAUCHE, "A", 0}, {0, "A", 0},
      {kv::MNU_ALT, "", 0},
  };
  for (const Cas& c : cases) {
    kv::MNU_Option o{};
    o.wModificateur = c.modifier;
    std::snprintf(o.szTouche, sizeof o.szTouche, "%s", c.key);
    EXPECT_EQ(kv::nMNU_CodeRaccourci(&o), c.code) << c.modifier << " " << c.key;
  }
}

// The host puts another window file's menu on the current window: its
// options replace the window's own, and they run as the window's did.
TEST_F(OptionsAvecCode, AnotherWindowsMenuReplacesTheWindowsOwn) {
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\AUTRE.KVW", kFenetre), "");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  ASSERT_NE(fiche, 0);
  EXPECT_EQ(client.Send("HSME,NOM,AUTRE").code, 3);
  win::HMENU bar = win::GetMenu(fiche);
  EXPECT_EQ(Textes(bar), (std::vector<std::string>{"&Fichier", "&Aide"}));
  EXPECT_EQ(Textes(win::GetSubMenu(bar, 0)), (std::vector<std::string>{"&Ouvrir", "", "&Plus", "&Quitter"}));
  EXPECT_EQ(client.Send("HSME,ETAT,&Remplir").text, "-1");
  EXPECT_EQ(client.Send("HSME,ETAT,&Ouvrir").text, "0");
  // A label (and help) given by option number, as the description has it.
  auto libelle = [&](std::uint16_t number, const char* text) {
    return vz::DansClient(fiche, [&](void* w) {
      return kv::nMNU_LibelleParNumero(static_cast<kv::FEN_Contexte*>(w), number, text);
    });
  };
  EXPECT_EQ(libelle(2, "&Charger:Charge une fiche"), 2);
  EXPECT_EQ(Texte(win::GetSubMenu(bar, 0), 0), "&Charger");
  EXPECT_STREQ(vz::DansClient(fiche, [&](void*) { return kv::pstMNU_Option(fiche, 2, 0)->szAide; }),
               "Charge une fiche");
  EXPECT_EQ(libelle(0, "x"), -4);   // the separator
  EXPECT_EQ(libelle(99, "x"), -3);
  EXPECT_EQ(client.Send("FERME").code, 6);
}

}  // namespace
