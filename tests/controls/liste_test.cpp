// Lists used as a person uses them: filled by the window's opening code
// (two elements with colours of their own), scrolled by clicks on their
// scroll bar, an element clicked (its modification code reads the list's
// value), one double-clicked (the window's validation button runs and reads
// the selection), moved by the arrow keys, Enter pressed; a list of several selections
// clicked and extended by code.
#include <cstring>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/lst_couleur.h"
#include "core/ins.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "sb/sbtypes.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Villes"
size 260 170
list VILLES 10 10 150 -1 "Villes :" rows 5 scroll
field CHOIX 170 26 80 -1 ""
field RANG 170 56 80 -1 ""
button OK 170 130 70 24 "OK" role validation
sarbo
module FENETRE.INF
code
  PUSHSTR "VILLES"
  PUSHSTR "Paris\nLyon\n\x1bFJMarseille\nLille\n\x1bTRNantes\nRennes\nBrest\nNice\nDijon\nTours"
  CALLBI 0x304 2
  RET
end
module VILLES.ACC
var CHOIX none flags=ext
var VILLES none flags=ext
code
  PUSHREF CHOIX
  PUSHVAL VILLES
  ASSIGN
  RET
end
module OK.SOR
var RANG none flags=ext
code
  PUSHREF RANG
  PUSHSTR ""
  PUSHSTR "VILLES"
  CALLBI 0x307 1
  PUSHRES
  ADD
  PUSHSTR "/"
  ADD
  PUSHSTR "VILLES"
  CALLBI 0x32B 1
  PUSHRES
  ADD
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

win::LRESULT Lb(win::HWND h, win::UINT m, win::WPARAM w = 0) { return win::SendMessage(h, m, w, 0); }

TEST(Liste, ClickedScrolledAndDoubleClickedAsAPersonDoes) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND villes = vz::Handle(prog.Key(), "FICHE.VILLES"), choix = vz::Handle(prog.Key(), "FICHE.CHOIX");
  win::HWND rang = vz::Handle(prog.Key(), "FICHE.RANG");
  ASSERT_TRUE(villes && choix && rang);
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(villes));
  ASSERT_TRUE(o && o->hControle);
  win::HWND list = o->hControle;
  ASSERT_EQ(Lb(list, win::LB_GETCOUNT), 10);
  // The colour codes went into the elements' attributes, not their texts.
  const kv::LST_StockElements* store = &kv::pCHP_Description<kv::CHP_DescListe>(o)->stStock;
  auto ref = [&](int i) { return static_cast<kv::LST_RefElement>(Lb(list, win::LB_GETITEMDATA, static_cast<win::WPARAM>(i))); };
  EXPECT_STREQ(kv::pszLST_TexteElement(store, ref(2)), "Marseille");
  kv::LST_Couleur colour{};
  ASSERT_TRUE(kv::bLST_AttributColonne(store, ref(4), kv::LST_LIGNE, &colour));
  EXPECT_EQ(colour.dwTexte, win::RGB(255, 0, 0));
  EXPECT_FALSE(kv::bLST_AttributColonne(store, ref(0), kv::LST_LIGNE, &colour));

  win::RECT r;
  win::GetWindowRect(list, &r);
  auto row = static_cast<int>(Lb(list, win::LB_GETITEMHEIGHT));
  ASSERT_GT(row, 8);
  // Five rows were asked for: the list is as high as them and its frame.
  EXPECT_EQ(r.bottom - r.top, 5 * row);
  int x = r.left + 30;
  auto at = [&](int visible) { return r.top + visible * row + row / 2; };

  win::inject::Click(x, at(2));
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Marseille"; })) << Texte(choix);

  // Two clicks on the scroll bar's down arrow: Marseille is at the top,
  // on its yellow, and Nantes in red.
  int arrow = r.right - win::GetSystemMetrics(win::SM_CXVSCROLL) / 2 - 1;
  for (int i = 0; i < 2; ++i) win::inject::Click(arrow, r.bottom - 4);
  EXPECT_TRUE(vz::Attend([&] { return Lb(list, win::LB_GETTOPINDEX) == 2; })) << Lb(list, win::LB_GETTOPINDEX);
  win::inject::Click(x, at(3));
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Rennes"; })) << Texte(choix);
  win::gfx::Surface shown = vz::Capture(fiche);
  std::string why = win::gfx::png::CheckGolden(shown, std::string(KV_CHP_GOLDEN_DIR) + "/liste.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  // Nothing of the list, its bar or its thumb stays as drawn before the clicks.
  EXPECT_EQ(win::GetScrollPos(list, win::SB_VERT), 2);
  win::RedrawWindow(list, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
  EXPECT_TRUE(vz::Capture(fiche).pixels == shown.pixels) << "the list differs from a repaint of it whole";

  // A double click runs the validation button, which reads the selection.
  win::inject::DoubleClick(x, at(2));
  EXPECT_TRUE(vz::Attend([&] { return Texte(rang) == "5/10"; })) << Texte(rang);
  EXPECT_EQ(Texte(choix), "Nantes");

  // The arrow key moves the selection; the change is signalled at once.
  win::inject::Click(x, at(2));
  win::inject::Key(win::VK_DOWN, 0, true);
  win::inject::Key(win::VK_DOWN, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Rennes"; })) << Texte(choix);
  // Enter in the list runs the window's validation button.
  win::inject::Key(win::VK_RETURN, 0, true);
  win::inject::Key(win::VK_RETURN, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return Texte(rang) == "6/10"; })) << Texte(rang);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Each click toggles an element; code adds two more to the selection and
// takes one away, then reads the selected elements one by one.
const char kMultiple[] = R"(window FICHE
title "Choix"
size 260 150
list CHOIX 10 10 120 -1 "Choix :" rows 6 multiple
field RES 140 26 110 -1 ""
button PLUS 140 60 70 24 "Plus"
button LIT 140 90 70 24 "Lit"
sarbo
module FENETRE.INF
code
  PUSHSTR "CHOIX"
  PUSHSTR "Un\nDeux\nTrois\nQuatre\nCinq\nSix"
  CALLBI 0x304 2
  RET
end
module PLUS.SOR
code
  PUSHSTR "CHOIX"
  PUSHSTR "5"
  PUSHI16 6
  CALLBI 0x308 3
  PUSHSTR "CHOIX"
  PUSHSTR "1"
  CALLBI 0x309 2
  RET
end
module LIT.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHSTR "CHOIX"
  PUSHSTR "1"
  CALLBI 0x307 2
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "CHOIX"
  PUSHSTR "2"
  CALLBI 0x307 2
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "CHOIX"
  PUSHSTR "3"
  CALLBI 0x307 2
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "CHOIX"
  PUSHSTR "4"
  CALLBI 0x307 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)";

TEST(Liste, SeveralSelectionsByClicksAndByCode) {
  vz::Application(kMultiple);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), "FICHE.CHOIX")));
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  ASSERT_TRUE(o && o->hControle && res);
  win::HWND list = o->hControle;
  win::RECT r;
  win::GetWindowRect(list, &r);
  auto row = static_cast<int>(Lb(list, win::LB_GETITEMHEIGHT));
  auto click = [&](win::HWND h, int visible) {
    win::RECT b;
    win::GetWindowRect(h, &b);
    win::inject::Click(b.left + 20, h == list ? b.top + visible * row + row / 2 : (b.top + b.bottom) / 2);
  };
  // Un, Trois and Quatre clicked, Quatre clicked again: Un and Trois.
  for (int i : {0, 2, 3, 3}) click(list, i);
  EXPECT_TRUE(vz::Attend([&] { return Lb(list, win::LB_GETSELCOUNT) == 2; }));
  click(vz::Handle(prog.Key(), "FICHE.LIT"), 0);
  EXPECT_TRUE(vz::Attend([&] { return Texte(res) == "1,3,-1,-1"; })) << Texte(res);
  // Cinq and Six added, Un taken away.
  click(vz::Handle(prog.Key(), "FICHE.PLUS"), 0);
  click(vz::Handle(prog.Key(), "FICHE.LIT"), 0);
  EXPECT_TRUE(vz::Attend([&] { return Texte(res) == "3,5,6,-1"; })) << Texte(res);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// The field operations of a list as the host's LISTE verbs run them, one
// after the other on one list: each command with its answer's text and,
// for a read, the element's content.
TEST(Liste, FieldOperationsOnATableOfCases) {
  vz::Application("window FICHE\nsize 200 150\nlist L 10 10 120 -1 \"\" rows 6 scroll\n");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  struct Cas {
    const char* commande;
    const char* texte;     // null: not looked at
    const char* contenu;
    int code = 3;          // 4: refused
  };
  const Cas kCas[] = {
      {"LISTE,AJOUTE,L=Paris", nullptr, nullptr},
      {"LISTE,AJOUTE,L=Lyon", nullptr, nullptr},
      {"LISTE,AJOUTE,L=Lille", nullptr, nullptr},
      {"LISTE,AJOUTE,L=NANTES", nullptr, nullptr},
      {"LISTE,OCCURRENCE,L", "4", nullptr},
      {"LISTE,INSERE,L,2=Brest", nullptr, nullptr},
      {"LISTE,RECUPERE,L,2", "2", "Brest"},
      {"LISTE,OCCURRENCE,L", "5", nullptr},
      {"LISTE,CHERCHE,L,lyon", "3", nullptr},          // without case
      {"LISTE,CHERCHE,L,nantes  ", "5", nullptr},      // trailing blanks of the text
      {"LISTE,CHERCHE,L,Li", "-1", nullptr},           // the whole text, not its start
      {"LISTE,CHERCHE,L,Li\x01" "0", "4", nullptr},    // its start
      {"LISTE,SUPPRIME,L,1", nullptr, nullptr},
      {"LISTE,RECUPERE,L,1", "1", "Brest"},
      {"LISTE,SELECT,+,L,2", nullptr, nullptr},
      {"LISTE,SELECT,?,L", "2", "Lyon"},
      {"LISTE,MODIFIE,L,2=Rennes", nullptr, nullptr},  // replaced, still selected
      {"LISTE,SELECT,?,L", "2", "Rennes"},
      {"LISTE,SELECT,+,L,9", nullptr, nullptr, 4},     // no such element: refused, the selection stays
      {"LISTE,SELECT,?,L", "2", "Rennes"},
      {"LISTE,SELECT,-,L,*", nullptr, nullptr},
      {"LISTE,SELECT,?,L", "-1", ""},
      {"LISTE,SUPPRIME,L,*", nullptr, nullptr},
      {"LISTE,OCCURRENCE,L", "0", nullptr},
  };
  for (const Cas& c : kCas) {
    kvhost::Reponse r = client.Send(c.commande);
    EXPECT_EQ(r.code, c.code) << c.commande;
    if (c.texte) {
      EXPECT_EQ(r.text, c.texte) << c.commande;
    }
    if (c.contenu) {
      EXPECT_EQ(r.contents, c.contenu) << c.commande;
    }
  }
  client.Send("FERME");
}

// Cells cut at TAB characters in the columns of the first element: a cell
// that begins with the character 4 is right-aligned in every element, the
// 4 itself not drawn. A list with neither a height nor a row count is
// refused at opening with its message, the window opening without it.
TEST(Liste, CellsInColumnsAndAListWithoutHeight) {
  vz::Application(R"(window FICHE
title "Tarifs"
size 220 120
list PRIX 10 10 180 -1 "Tarifs :" rows 4
list VIDE 10 90 100 -1 ""
sarbo
module FENETRE.INF
code
  PUSHSTR "PRIX"
  PUSHSTR "Pain        \x09\x041,10\nCroissant   \x09\x040,95\nG\xe2teau\x09\x0412,50"
  CALLBI 0x304 2
  RET
end
endsarbo
)");
  win::MsgBoxClearJournal();
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  ASSERT_TRUE(fiche && vz::Handle(client.Key(), "FICHE.PRIX"));
  EXPECT_FALSE(vz::Handle(client.Key(), "FICHE.VIDE"));
  EXPECT_EQ(client.Send("LISTE,OCCURRENCE,PRIX").text, "3");
  EXPECT_EQ(client.Send("LISTE,RECUPERE,PRIX,3").contents, "G\xe2teau\t\x04" "12,50");
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("incoh\xe9rents"), std::string::npos) << win::MsgBoxJournal().back().text;
  // What the screen shows once the list has painted its last element.
  auto* prix = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(client.Key(), "FICHE.PRIX")));
  ASSERT_TRUE(prix && prix->hControle);
  win::UpdateWindow(prix->hControle);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/liste_colonnes.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  client.Send("FERME");
}

// A list bound to a text selects the element whose text is assigned, none
// when no element has it; unbound, the value is an element's number.
TEST(Liste, ABoundListTakesTheElementOfItsValue) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  auto* villes = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), "FICHE.VILLES")));
  ASSERT_TRUE(villes && villes->hControle);
  auto assigne = [&](const char* value, bool bound) {
    return vz::DansClient(fiche, [&](void*) {
      villes->wFlags = static_cast<std::uint16_t>(bound ? villes->wFlags | kv::OBJ_LIEN_RESOLU
                                                        : villes->wFlags & ~kv::OBJ_LIEN_RESOLU);
      villes->stEntete.wTypeLie = kv::TYP_CHF;
      kv::CHP_Operation op{};
      kv::FEN_Objet* target = kv::pstCHP_PrepareManip(kv::CHP_AFFECTE, -1, villes, &op);
      char* buf = kv::pszINS_Tampon();
      std::strcpy(buf, value);
      op.lpValeur = win::FarFromPtr(buf);
      op.wOptions |= kv::CHP_OPT_VALEUR;
      kv::nCHP_Manip(target, &op, 0);
      return static_cast<int>(win::SendMessage(villes->hControle, win::LB_GETCURSEL, 0, 0));
    });
  };
  const struct {
    const char* value;
    bool bound;
    int selected;
  } kCas[] = {{"Lille", true, 3}, {"rennes", true, 5}, {"Berne", true, -1}, {"2", false, 1}, {"Lille", false, -1}};
  for (const auto& c : kCas) {
    EXPECT_EQ(assigne(c.value, c.bound), c.selected) << c.value;
  }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
