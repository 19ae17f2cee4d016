// A tab control of three panes used as a person uses it: clicks on the
// tabs, a pane's mnemonic and the arrows while the tab has the focus switch
// panes; only the fields of the selected pane show, and what was typed in
// the others stays. Sarbo reads and sets the selection; a host does too.
// A narrow tab control puts its tabs in rows. Pages of the older tabs are
// shown by code. A window opened to build its panes when first shown makes
// each pane's fields then.
#include <cstdlib>
#include <set>
#include <string>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "display/png.h"
#include "tests/output/img_support.h"
#include "gdi/surface.h"
#include "lib/window.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/input.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Onglets"
size 330 230
tabs ONGLETS 8 8 312 150 panes "CLIENT;A;;POINT.BMP;&Client;La fiche|ADRESSE;A;;;&Adresse;Son adresse|NOTES;A;;;&Notes;Remarques"
field NOM 20 50 220 -1 "Nom :" pane ONGLETS,CLIENT
field VILLE 20 50 220 -1 "Ville :" pane ONGLETS,ADRESSE
field CP 20 80 120 -1 "Code :" pane ONGLETS,adresse
field REMARQUE 20 50 260 -1 "Note :" pane ONGLETS,NOTES
field LU 8 172 60 -1 "Lu :"
button LIS 150 170 70 24 "Lis"
button PREMIER 230 170 80 24 "Premier"
button CHANGE 80 170 60 24 "Change"
sarbo
module CHANGE.SOR
var ONGLETS none flags=ext
code
  SETPROP 1
  PUSHREF ONGLETS
  PUSHI16 4
  ASSIGN
  RET
end
module LIS.SOR
var LU none flags=ext
var ONGLETS none flags=ext
code
  PUSHREF LU
  PUSHVAL ONGLETS
  ASSIGN
  RET
end
module PREMIER.SOR
var ONGLETS none flags=ext
code
  PUSHREF ONGLETS
  PUSHI16 1
  ASSIGN
  RET
end
endsarbo
)";

using vz::Texte;
using vz::Touche;

kv::FEN_Objet* Objet(std::uint16_t key, const char* name) {
  return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(key, name)));
}

// A click in the middle of a pane's tab.
void ClicOnglet(const kv::FEN_Objet* tab, int pane) {
  win::RECT r;
  ASSERT_TRUE(kv::nONG_RectPage(tab, static_cast<std::int16_t>(pane), &r));
  win::POINT origin{0, 0};
  win::ClientToScreen(win::GetParent(tab->hObjet), &origin);
  win::inject::Click(origin.x + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2);
}

void Clique(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::int16_t Selection(const kv::FEN_Objet* tab) { return kv::pstONG_Description(tab)->nSelection; }

// A 16 x 16 picture: a navy diamond on magenta (the transparent colour).
void Point(const std::string& file) {
  std::string bits;
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x)
      bits += std::abs(2 * x - 15) + std::abs(2 * y - 15) < 16 ? std::string("\x80\0\0", 3) : std::string("\xFF\0\xFF", 3);
  ASSERT_TRUE(kvtest::WriteFile(file, imgtest::Bmp(16, 16, 24, "", bits)));
}

TEST(Onglet, ClicksKeysAndCodeSwitchPanesAndKeepTheirFields) {
  vz::Application(kFenetre);
  Point(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP/POINT.BMP");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  kv::FEN_Objet* tab = Objet(prog.Key(), "FICHE.ONGLETS");
  ASSERT_TRUE(tab && tab->nType == kv::O_ONGLET95);
  ASSERT_EQ(+kv::pstONG_Description(tab)->nPages, 3);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE"),
            cp = vz::Handle(prog.Key(), "FICHE.CP"), note = vz::Handle(prog.Key(), "FICHE.REMARQUE");
  ASSERT_TRUE(nom && ville && cp && note);
  // The first pane shows; the fields of the others are hidden.
  EXPECT_EQ(Selection(tab), 0);
  EXPECT_TRUE(win::IsWindowVisible(nom));
  EXPECT_FALSE(win::IsWindowVisible(ville) || win::IsWindowVisible(cp) || win::IsWindowVisible(note));
  Clique(nom);
  win::inject::Type("Dupont");
  ASSERT_TRUE(vz::Attend([&] { return Texte(nom) == "Dupont"; }));

  // A click on the second tab shows its two fields and hides the first's.
  ClicOnglet(tab, 1);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(ville); }));
  EXPECT_TRUE(win::IsWindowVisible(cp));
  EXPECT_FALSE(win::IsWindowVisible(nom) || win::IsWindowVisible(note));
  EXPECT_EQ(Selection(tab), 1);
  // The tab took the focus; Tab goes past the hidden field to the pane's.
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == tab->hControle; }));
  win::inject::Type("\t");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == ville; }));
  win::inject::Type("Lyon");
  ASSERT_TRUE(vz::Attend([&] { return Texte(ville) == "Lyon"; }));
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/onglet.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Alt+N, the third caption's letter, selects its pane.
  win::inject::Key(win::VK_MENU, 0, true);
  Touche('N');
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(note); }));
  EXPECT_FALSE(win::IsWindowVisible(ville) || win::IsWindowVisible(cp) || win::IsWindowVisible(nom));
  // Sarbo reads the selection as the pane's number.
  Clique(vz::Handle(prog.Key(), "FICHE.LIS"));
  EXPECT_TRUE(vz::Attend([&] { return Texte(vz::Handle(prog.Key(), "FICHE.LU")) == "3"; }));
  // ... and sets it: the first pane comes back with what was typed.
  Clique(vz::Handle(prog.Key(), "FICHE.PREMIER"));
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(nom); }));
  EXPECT_EQ(Texte(nom), "Dupont");
  EXPECT_FALSE(win::IsWindowVisible(note));

  // A click on the selected tab gives the tab the focus; Right and Left
  // move to the next and the previous pane.
  ClicOnglet(tab, 0);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == tab->hControle; }));
  Touche(win::VK_RIGHT);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(ville); }));
  EXPECT_EQ(Texte(ville), "Lyon");
  Touche(win::VK_LEFT);
  Touche(win::VK_LEFT);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(note); }));
  EXPECT_EQ(Selection(tab), 2);

  // Code greys the whole tab: its pane's field is greyed, and neither a
  // click on a tab nor a caption's letter changes the pane.
  Clique(vz::Handle(prog.Key(), "FICHE.CHANGE"));
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindowEnabled(note); }));
  EXPECT_TRUE(win::IsWindowVisible(note));
  ClicOnglet(tab, 0);
  win::inject::Key(win::VK_MENU, 0, true);
  Touche('A');
  win::inject::Key(win::VK_MENU, 0, false);
  Clique(vz::Handle(prog.Key(), "FICHE.LIS"));
  EXPECT_TRUE(vz::Attend([&] { return Texte(vz::Handle(prog.Key(), "FICHE.LU")) == "3"; }));
  EXPECT_FALSE(win::IsWindowVisible(nom) || win::IsWindowVisible(ville));
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

TEST(Onglet, AHostReadsAndSetsTheSelection) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  EXPECT_EQ(client.Send("RECUPERE,ONGLETS").text, "1");
  client.Send("AFFICHE,ONGLETS=2");
  EXPECT_EQ(client.Send("RECUPERE,ONGLETS").text, "2");
  EXPECT_TRUE(win::IsWindowVisible(vz::Handle(client.Key(), "FICHE.VILLE")));
  EXPECT_FALSE(win::IsWindowVisible(vz::Handle(client.Key(), "FICHE.NOM")));
  // 0 and a number past the panes leave the selection.
  for (const char* v : {"0", "4"}) {
    client.Send(std::string("AFFICHE,ONGLETS=") + v);
    EXPECT_EQ(client.Send("RECUPERE,ONGLETS").text, "2") << v;
  }
}

// Pane states given by code: the selection leaves a pane that is no longer
// usable, the tab disappears with its last pane and comes back with one.
TEST(Onglet, PaneStatesMoveTheSelectionAndHideTheTabWithItsLastPane) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  kv::FEN_Objet* tab = Objet(client.Key(), "FICHE.ONGLETS");
  ASSERT_TRUE(tab);
  win::HWND nom = vz::Handle(client.Key(), "FICHE.NOM"), ville = vz::Handle(client.Key(), "FICHE.VILLE"),
            note = vz::Handle(client.Key(), "FICHE.REMARQUE");
  win::SegmentGuard guard(KvSegment());
  kv::FEN_Objet* cp = Objet(client.Key(), "FICHE.CP");
  // Greying the selected pane selects the first usable one.
  kv::nONG_EtatPage(tab, 0, kv::OBJ_GRISE);
  EXPECT_EQ(Selection(tab), 1);
  EXPECT_TRUE(win::IsWindowVisible(ville));
  EXPECT_FALSE(win::IsWindowVisible(nom));
  EXPECT_EQ(kv::lONG_EtatMembre(tab, 0), kv::OBJ_GRISE);
  EXPECT_EQ(kv::lCHP_EtatObjet(cp, 0), 0);
  // An inactive selected pane: its members are inactive; the first normal
  // pane is taken.
  kv::nONG_EtatPage(tab, 1, kv::OBJ_INACTIF);
  EXPECT_EQ(Selection(tab), 2);
  EXPECT_EQ(kv::lCHP_EtatObjet(cp, 0), kv::OBJ_INVISIBLE);  // off the pane shown
  // Hiding every pane hides the tab and its fields.
  for (std::int16_t i = 0; i < 3; ++i) kv::nONG_EtatPage(tab, i, kv::OBJ_INVISIBLE);
  EXPECT_EQ(kv::lONG_CompteEtats(tab), kv::OBJ_INVISIBLE);
  EXPECT_FALSE(win::IsWindowVisible(tab->hObjet));
  EXPECT_FALSE(win::IsWindowVisible(note) || win::IsWindowVisible(ville) || win::IsWindowVisible(nom));
  // Showing one again shows the tab with that pane.
  kv::nONG_EtatPage(tab, 1, 0);
  EXPECT_TRUE(win::IsWindowVisible(tab->hObjet));
  EXPECT_EQ(Selection(tab), 1);
  EXPECT_TRUE(win::IsWindowVisible(ville));
  EXPECT_EQ(+kv::pstONG_Description(tab)->nRangees, 1);
  // The whole tab greyed: its pane's fields are greyed and no pane is usable.
  kv::nONG_EtatPage(tab, -1, kv::OBJ_GRISE);
  EXPECT_EQ(kv::lCHP_EtatObjet(cp, 0), kv::OBJ_GRISE);
  EXPECT_FALSE(win::IsWindowEnabled(ville));
  EXPECT_FALSE(kv::bONG_PageActive(tab, 1));
  kv::nONG_EtatPage(tab, -1, 0);
  EXPECT_TRUE(win::IsWindowEnabled(ville));
  EXPECT_TRUE(kv::bONG_PageActive(tab, 1));
  // A caption set by code is measured again: a longer one widens its tab.
  const kv::ONG_Page* p = kv::pstONG_Pages(tab);
  int before = p[1].rc.right - p[1].rc.left;
  EXPECT_EQ(kv::nONG_FixeTextePage(tab, 1, "&Adresse de livraison"), 1);
  EXPECT_STREQ(p[1].szLegende, "&Adresse de livraison");
  EXPECT_GT(p[1].rc.right - p[1].rc.left, before);
  EXPECT_EQ(kv::nONG_FixeTextePage(tab, 3, "Aucun"), 0);
}

const char kRangees[] = R"(window FICHE
title "Rangees"
size 200 200
tabs ETROIT 8 8 160 120 panes "A;;;;Premier|B;;;;Deuxieme|C;V;;;Cache|D;;;;Troisieme|E"
tabs EGAL 8 140 160 50 equal panes "A;;;;Un|B;;;;Deux|C;;;;Trois|D;;;;Quatre quatre"
tabs VIDE 180 8 10 10 panes "A;V;;;Un|B;v"
)";

TEST(Onglet, TabsThatDoNotFitMakeRowsAndTheSelectedRowComesFront) {
  vz::Application(kRangees);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  kv::FEN_Objet* tab = Objet(client.Key(), "FICHE.ETROIT");
  ASSERT_TRUE(tab);
  win::SegmentGuard guard(KvSegment());
  // The records are packed: their fields are compared by value.
  const kv::ONG_Desc* d = kv::pstONG_Description(tab);
  const kv::ONG_Page* p = kv::pstONG_Pages(tab);
  ASSERT_EQ(+d->nPages, 5);
  EXPECT_GE(+d->nRangees, 2);
  // Across every row of the strip the tabs of the shown panes are met, the
  // hidden pane's never; a pane with only a name has an empty caption.
  std::set<int> met;
  for (int row = 0; row < d->nRangees; ++row) {
    auto y = static_cast<std::int16_t>(d->nEpaisseur - d->nHauteurRangee * row - d->nHauteurRangee / 2);
    for (std::int16_t x = 0; x < tab->nLargeur; ++x) met.insert(kv::nONG_PageSousPoint(tab, x, y));
  }
  met.erase(-1);
  EXPECT_EQ(met, (std::set<int>{0, 1, 3, 4}));
  EXPECT_STREQ(p[4].szLegende, "");
  // Several rows are stretched: every row ends 2 pixels before the edge
  // (the selected tab is raised by 2 more).
  for (int row = 0; row < d->nRangees; ++row) {
    int right = 0;
    for (int i = 0; i < d->nPages; ++i)
      if (i != 2 && p[i].nRangee == row && i != d->nSelection && p[i].rc.right > right) right = p[i].rc.right;
    if (right) {
      EXPECT_EQ(right, tab->nLargeur - 2) << "row " << row;
    }
  }
  // Pane 0 sits in the front row; a pane of a back row brings its row front.
  EXPECT_EQ(+p[0].nRangee, 0);
  int back = -1;
  for (int i = 0; i < d->nPages; ++i)
    if (p[i].nRangee > 0) back = i;
  ASSERT_GE(back, 0);
  EXPECT_EQ(kv::nONG_SelectionnePage(tab, static_cast<std::int16_t>(back)), 1);
  EXPECT_EQ(+p[back].nRangee, 0);
  EXPECT_GT(+p[0].nRangee, 0);
  EXPECT_EQ(+p[back].rc.bottom, +d->nEpaisseur);  // the selected tab meets the pane area

  // A tab whose every pane is hidden does not show.
  EXPECT_FALSE(win::IsWindowVisible(Objet(client.Key(), "FICHE.VIDE")->hObjet));

  // Equally wide tabs are not stretched.
  kv::FEN_Objet* egal = Objet(client.Key(), "FICHE.EGAL");
  const kv::ONG_Page* q = kv::pstONG_Pages(egal);
  const kv::ONG_Desc* e = kv::pstONG_Description(egal);
  for (int i = 0; i < e->nPages; ++i)
    if (i != e->nSelection) {
      EXPECT_EQ(q[i].rc.right - q[i].rc.left, +e->nLargeurMax) << i;
    }
}

// The older tabs: pages of fields shown by the application's code, each
// page's fields made (and their initialisation code run) when it is first
// shown.
const char kVolets[] = R"(window FICHE
title "Volets"
size 300 200
button UN 10 10 60 24 "Un"
button DEUX 80 10 60 24 "Deux"
field NOM 10 60 200 -1 "Nom :" pane 1
field VILLE 10 60 200 -1 "Ville :" pane 2
field CP 10 90 100 -1 "Code :" pane 2
field COMMUN 10 150 100 -1 "Toujours :"
sarbo
module UN.SOR
var _ONGLET1 none flags=ext
code
  SETPROP 1
  PUSHREF _ONGLET1
  PUSHI16 0
  ASSIGN
  RET
end
module DEUX.SOR
var _ONGLET2 none flags=ext
code
  SETPROP 1
  PUSHREF _ONGLET2
  PUSHI16 0
  ASSIGN
  RET
end
module CP.INI
var CP none flags=ext
code
  PUSHREF CP
  PUSHSTR "69000"
  ASSIGN
  RET
end
endsarbo
)";

TEST(Onglet, OlderPagesAreMadeWhenFirstShownAndHideEachOther) {
  vz::Application(kVolets);
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Montre(prog, "FICHE"));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), commun = vz::Handle(prog.Key(), "FICHE.COMMUN");
  ASSERT_TRUE(nom && commun);
  // The first page shows; the second is not made yet.
  EXPECT_TRUE(win::IsWindowVisible(nom));
  EXPECT_EQ(vz::Handle(prog.Key(), "FICHE.VILLE"), 0);
  Clique(nom);
  win::inject::Type("Dupont");
  ASSERT_TRUE(vz::Attend([&] { return Texte(nom) == "Dupont"; }));

  // Showing the second page makes its fields and hides the first's.
  Clique(vz::Handle(prog.Key(), "FICHE.DEUX"));
  win::HWND ville = 0;
  ASSERT_TRUE(vz::Attend([&] { return (ville = vz::Handle(prog.Key(), "FICHE.VILLE")) && win::IsWindowVisible(ville); }));
  win::HWND cp = vz::Handle(prog.Key(), "FICHE.CP");
  EXPECT_TRUE(cp && win::IsWindowVisible(cp));
  // Its new field ran its initialisation code before the page showed.
  EXPECT_EQ(Texte(cp), "69000");
  EXPECT_FALSE(win::IsWindowVisible(nom));
  EXPECT_TRUE(win::IsWindowVisible(commun));
  Clique(ville);
  win::inject::Type("Lyon");
  ASSERT_TRUE(vz::Attend([&] { return Texte(ville) == "Lyon"; }));

  // Back and forth: the pages keep their fields and what was typed.
  Clique(vz::Handle(prog.Key(), "FICHE.UN"));
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(nom); }));
  EXPECT_FALSE(win::IsWindowVisible(ville) || win::IsWindowVisible(cp));
  EXPECT_EQ(Texte(nom), "Dupont");
  // The fields of a hidden page take no focus: Tab from the last field goes
  // past the second page's (made after it) to the first button.
  Clique(commun);
  win::inject::Type("\t");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog.Key(), "FICHE.UN"); }));
  // By the keyboard: Tab to the second tab, the space bar shows its page.
  win::inject::Type("\t");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog.Key(), "FICHE.DEUX"); }));
  vz::Touche(win::VK_SPACE);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(ville); }));
  EXPECT_FALSE(win::IsWindowVisible(nom));
  EXPECT_EQ(vz::Handle(prog.Key(), "FICHE.VILLE"), ville);
  EXPECT_EQ(Texte(ville), "Lyon");
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

// The host shows the older pages by name: a page not made yet is made by
// its change step, a page made shows again and hides the other.
TEST(Onglet, TheHostShowsOlderPagesByName) {
  vz::Application(kVolets);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(vz::Handle(client.Key(), "FICHE.VILLE"), 0);
  kvhost::Reponse r = client.Send("ECRAN,SELECT,_ONGLET2,+");
  EXPECT_NE(r.text, "2085");
  win::HWND ville = vz::Handle(client.Key(), "FICHE.VILLE"), nom = vz::Handle(client.Key(), "FICHE.NOM");
  ASSERT_TRUE(ville && nom);
  EXPECT_TRUE(win::IsWindowVisible(ville));
  EXPECT_FALSE(win::IsWindowVisible(nom));
  ASSERT_EQ(client.Send("ECRAN,SELECT,_ONGLET1,+").code, 3);
  EXPECT_TRUE(win::IsWindowVisible(nom));
  EXPECT_FALSE(win::IsWindowVisible(ville));
  client.Send("FERME");
}

// A window without older tabs holds no page: a page name from the host or
// from code is reported (4021) and changes nothing.
TEST(Onglet, AWindowWithoutOlderTabsHasNoPages) {
  vz::Application(R"(window FICHE
size 200 100
field NOM 10 10 100 -1 "Nom :"
button UN 10 40 60 24 "Un"
sarbo
module UN.SOR
var _ONGLET1 none flags=ext
code
  SETPROP 1
  PUSHREF _ONGLET1
  PUSHI16 2
  ASSIGN
  RET
end
endsarbo
)");
  win::MsgBoxClearJournal();
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND nom = vz::Handle(client.Key(), "FICHE.NOM");
  client.Send("ECRAN,SELECT,_ONGLET2,-");
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "L'onglet _ONGLET2 ne contient pas de champ.");
  client.Send("EXEC/CR,FICHE.UN..CLIC");
  ASSERT_GE(win::MsgBoxJournal().size(), 2u);
  EXPECT_EQ(win::MsgBoxJournal()[1].text, "L'onglet _ONGLET1 ne contient pas de champ.");
  EXPECT_TRUE(win::IsWindowVisible(nom));
  EXPECT_TRUE(win::IsWindowEnabled(nom));
  client.Send("FERME");
}

// At most 130 panes: a 131st makes the tab control fail, its window opening
// without it.
TEST(Onglet, ATabOfMoreThan130PanesIsNotMade) {
  auto panes = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? "|P" : "P") + std::to_string(i);
    return t;
  };
  vz::Application("window FICHE\nsize 300 200\ntabs GRAND 8 8 280 180 panes \"" + panes(130) +
                  "\"\ntabs TROP 8 8 280 180 panes \"" + panes(131) + "\"\n");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  kv::FEN_Objet* grand = Objet(client.Key(), "FICHE.GRAND");
  ASSERT_TRUE(grand);
  win::SegmentGuard guard(KvSegment());
  EXPECT_EQ(+kv::pstONG_Description(grand)->nPages, 130);
  EXPECT_EQ(vz::Handle(client.Key(), "FICHE.TROP"), 0);
}

}  // namespace

// The tab control's look-ups by name and by point, the member that takes
// the focus on the requested pane, and the focus held by the hidden button
// or by a member; on a window with a second tab control.
TEST(Onglet, NamesPointsAndTheFocusOfItsMembers) {
  std::string window = kFenetre;
  window.insert(window.find("sarbo\n"), "tabs AUTRE 8 200 100 40 panes \"UN;A;;;Un;\"\nlabel ETIQ 20 50 60 -1 \"Hors\" pane ONGLETS,NOTES\n");
  window.replace(window.find("size 330 230"), 12, "size 330 270");
  vz::Application(window);
  Point(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP/POINT.BMP");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  kv::FEN_Objet *tab = Objet(prog.Key(), "FICHE.ONGLETS"), *autre = Objet(prog.Key(), "FICHE.AUTRE");
  kv::FEN_Objet *nom = Objet(prog.Key(), "FICHE.NOM"), *ville = Objet(prog.Key(), "FICHE.VILLE");
  ASSERT_TRUE(tab && autre && nom && ville);
  kv::FEN_Contexte* w = tab->pFenetre.get();
  auto client = [&](auto f) { return vz::DansClient(fiche, [&](void*) { return f(); }); };

  // By name: any case; an unknown name or an unusable pane selects nothing.
  EXPECT_EQ(client([&] { return kv::nONG_SelectionneNom(tab, "adresse"); }), 1);
  EXPECT_EQ(Selection(tab), 1);
  EXPECT_EQ(client([&] { return kv::nONG_SelectionneNom(tab, "AILLEURS"); }), 0);
  client([&] { return kv::nONG_EtatPage(tab, 2, kv::OBJ_GRISE); });
  EXPECT_EQ(client([&] { return kv::nONG_SelectionneNom(tab, "NOTES"); }), 0);
  EXPECT_EQ(Selection(tab), 1);
  char name[11] = "?";
  EXPECT_EQ(client([&] { return kv::nONG_NomPageSelectionnee(tab, name); }), 1);
  EXPECT_STREQ(name, "ADRESSE");
  EXPECT_EQ(client([&] { return kv::nONG_NomPageSelectionnee(nom, name); }), 0);
  const struct {
    const char *object, *pane;
    std::int16_t expected;
  } kNoms[] = {{"", "CLIENT", 0}, {"NOM", "CLIENT", 1}, {"ABSENT", "CLIENT", 1},
               {"ONGLETS", "ADRESSE", 2}, {"ONGLETS", "client", 3}, {"AUTRE", "un", 3}};
  for (const auto& c : kNoms)
    EXPECT_EQ(client([&] { return kv::nONG_NomEstOnglet(w, c.object, c.pane); }), c.expected) << c.object << "," << c.pane;

  // By point: the pane area of a tab control, skipping the one given.
  win::RECT area;
  kv::vONG_RectOnglet(tab, &area);
  win::POINT inside{static_cast<std::int16_t>(tab->nX + (area.left + area.right) / 2),
                    static_cast<std::int16_t>(tab->nY + (area.top + area.bottom) / 2)};
  kv::FEN_Objet* found = nullptr;
  EXPECT_EQ(client([&] { return kv::nONG_OngletSousPoint(w, inside, &found, name); }), 1);
  EXPECT_EQ(found, tab);
  EXPECT_STREQ(name, "ADRESSE");
  EXPECT_EQ(client([&] { return kv::nONG_OngletSousPoint(w, inside, &found, name); }), 0);
  found = nullptr;
  EXPECT_EQ(client([&] { return kv::nONG_OngletSousPoint(w, win::POINT{2, 2}, &found, name); }), 0);

  // The requested pane's first member in tab order; a pane whose only
  // member is a label gives the tab itself.
  EXPECT_EQ(client([&] { return kv::pstONG_ObjetSuivant(tab); }), ville);
  client([&] { return kv::nONG_EtatPage(tab, 2, 0); });
  client([&] { return kv::nONG_SelectionneNom(tab, "NOTES"); });
  kv::FEN_Objet* remarque = Objet(prog.Key(), "FICHE.REMARQUE");
  EXPECT_EQ(client([&] { return kv::pstONG_ObjetSuivant(tab); }), remarque);
  client([&] { return kv::nCHP_ChangeEtat(remarque, 0, kv::OBJ_INACTIF, -1, 0x03); });
  EXPECT_EQ(client([&] { return kv::pstONG_ObjetSuivant(tab); }), tab);

  // The focus: on a member, then on the hidden button.
  client([&] { return kv::nONG_SelectionneNom(tab, "CLIENT"); });
  Clique(nom->hControle);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom->hControle; }));
  EXPECT_TRUE(client([&] { return kv::bONG_FocusSurMembre(tab); }));
  EXPECT_FALSE(client([&] { return kv::bONG_FocusSurMembre(autre); }));
  client([&] {
    kv::vONG_DonneFocus(tab);
    return 0;
  });
  EXPECT_EQ(win::GetFocus(), tab->hControle);
  EXPECT_FALSE(client([&] { return kv::bONG_FocusSurMembre(tab); }));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

namespace {

// The first window opens the tab window with the control byte 4 before its
// name: its panes are built when first shown.
const char kDepart[] = R"(window FICHE
title "Depart"
size 120 60
sarbo
module FENETRE.INF
code
  PUSHSTR "\x04VOLETS.KVW"
  CALLBI 0x30E 1
  RET
end
endsarbo
)";

const char kVoletsDiffere[] = R"(window VOLETS
title "Volets"
size 330 200
position 60 60
tabs ONGLETS 8 8 312 150 panes "CLIENT;A;;;&Client;La fiche|ADRESSE;A;;;&Adresse;Son adresse|NOTES;A;;;&Notes;Remarques"
field NOM 20 50 220 -1 "Nom :" pane ONGLETS,CLIENT
field VILLE 20 50 220 -1 "Ville :" pane ONGLETS,ADRESSE
field CP 20 80 120 -1 "Code :" pane ONGLETS,adresse
field REMARQUE 20 50 260 -1 "Note :" pane ONGLETS,NOTES
button OK 120 168 80 24 "OK"
)";

// A window whose panes are built when first shown: a person's click and
// arrow keys on the tabs make each pane's fields the first time it shows,
// and only then; a pane shown again keeps its fields and what was typed.
TEST(Onglet, PanesBuiltWhenFirstShownMakeTheirFieldsOnce) {
  vz::Application(kDepart);
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\VOLETS.KVW", kVoletsDiffere), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND volets = vz::Montre(prog, "VOLETS");
  ASSERT_TRUE(volets);
  kv::FEN_Objet* tab = Objet(prog.Key(), "VOLETS.ONGLETS");
  ASSERT_TRUE(tab && tab->nType == kv::O_ONGLET95);
  auto made = [&](const char* name) { return vz::Handle(prog.Key(), (std::string("VOLETS.") + name).c_str()); };
  win::HWND nom = made("NOM");
  ASSERT_TRUE(nom && win::IsWindowVisible(nom));
  EXPECT_FALSE(made("VILLE") || made("CP") || made("REMARQUE"));

  // The second tab clicked: its two fields are made and shown.
  ClicOnglet(tab, 1);
  win::HWND ville = 0;
  ASSERT_TRUE(vz::Attend([&] { return (ville = made("VILLE")) && win::IsWindowVisible(ville); }));
  win::HWND cp = made("CP");
  EXPECT_TRUE(cp && win::IsWindowVisible(cp));
  EXPECT_FALSE(win::IsWindowVisible(nom));
  EXPECT_FALSE(made("REMARQUE"));
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(volets), std::string(KV_CHP_GOLDEN_DIR) + "/onglet_differe.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  Clique(ville);
  win::inject::Type("Lyon");
  ASSERT_TRUE(vz::Attend([&] { return Texte(ville) == "Lyon"; }));

  // With the focus on the tab, the right arrow shows the third pane, made
  // now; the left arrow comes back to the second, not made again.
  ClicOnglet(tab, 1);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == tab->hControle; }));
  Touche(win::VK_RIGHT);
  win::HWND note = 0;
  ASSERT_TRUE(vz::Attend([&] { return (note = made("REMARQUE")) && win::IsWindowVisible(note); }));
  EXPECT_FALSE(win::IsWindowVisible(ville) || win::IsWindowVisible(cp));
  Touche(win::VK_LEFT);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(ville); }));
  EXPECT_EQ(made("VILLE"), ville);
  EXPECT_EQ(Texte(ville), "Lyon");
  EXPECT_FALSE(win::IsWindowVisible(note));

  // Closed, then the first window: the program ends.
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return !vz::Handle(prog.Key(), "VOLETS"); }));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
