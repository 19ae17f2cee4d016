// Combo boxes used as a person uses them: a drop-down list opened by a
// click and chosen from by a click, by keys and by a letter, an editable combo typed
// into and chosen from by keys; each choice runs the combo's modification
// code, which copies its value into a field through Sarbo. A value given by
// code moves the selection without running that code.
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "core/ins.h"
#include "controls/chp_objet.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "kv/segment.h"
#include "lib/style.h"
#include "sb/sbtypes.h"
#include "vazovar/sty.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Combo"
size 340 190
combo PAYS 10 10 150 -1 "Pays :" items "France,Italie,Suisse,Espagne" rows 3
combo VILLE 170 10 160 -1 "Ville :" edit sorted items "Paris,Lyon,Nice"
field CHOIX 10 120 150 -1 "Choix :"
field TAPE 10 150 150 -1 "Tape :"
button FIXE 200 120 60 24 "Fixe"
sarbo
module PAYS.ACC
var CHOIX none flags=ext
var PAYS none flags=ext
code
  PUSHREF CHOIX
  PUSHVAL PAYS
  ASSIGN
  RET
end
module VILLE.ACC
var TAPE none flags=ext
var VILLE none flags=ext
code
  PUSHREF TAPE
  PUSHVAL VILLE
  ASSIGN
  RET
end
module FIXE.SOR
var PAYS none flags=ext
code
  PUSHREF PAYS
  PUSHI16 1
  ASSIGN
  RET
end
endsarbo
)";

using vz::Texte;
using vz::Touche;

void AltBas() {
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_DOWN);
  win::inject::Key(win::VK_MENU, 0, false);
}

void Clic(win::HWND h, int x, int y) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click(r.left + x, r.top + y);
}

kv::FEN_Objet* Objet(std::uint16_t key, const char* name) {
  return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(key, name)));
}

int Selection(win::HWND combo) { return static_cast<int>(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0)); }
bool Ouverte(win::HWND combo) { return win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0) != 0; }

TEST(Combo, ChoicesByClickAndKeysRunTheModificationCode) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  kv::FEN_Objet* pays = Objet(prog.Key(), "FICHE.PAYS");
  kv::FEN_Objet* ville = Objet(prog.Key(), "FICHE.VILLE");
  win::HWND choix = vz::Handle(prog.Key(), "FICHE.CHOIX"), tape = vz::Handle(prog.Key(), "FICHE.TAPE");
  win::HWND fixe = vz::Handle(prog.Key(), "FICHE.FIXE");
  ASSERT_TRUE(pays && ville && pays->hControle && ville->hControle && choix && tape && fixe);
  win::HWND liste = pays->hControle, edit = ville->hControle;
  // A drop-down list has no edit part and starts on its first element;
  // the editable combo has one and starts empty, its elements sorted.
  EXPECT_EQ(+pays->hPartie, 0);
  ASSERT_NE(+ville->hPartie, 0);
  EXPECT_EQ(Selection(liste), 0);
  EXPECT_EQ(Selection(edit), -1);
  EXPECT_EQ(win::SendMessage(edit, win::CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Texte(choix), "");

  // A click opens the list; a click on its third element takes it.
  win::RECT face;
  win::GetWindowRect(liste, &face);
  auto minus1 = static_cast<win::WPARAM>(-1);
  int faceHeight = static_cast<int>(win::SendMessage(liste, win::CB_GETITEMHEIGHT, minus1, 0));
  int item = static_cast<int>(win::SendMessage(liste, win::CB_GETITEMHEIGHT, 0, 0));
  Clic(liste, 20, faceHeight / 2);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(liste); }));
  // A row count of 3 is raised to 5: the four elements all show, in a
  // drop-down one row taller than they are.
  win::RECT dropped;
  win::SendMessage(liste, win::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<win::LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, faceHeight + 5 * item);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/combo.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  win::inject::Click(face.left + 20, face.top + faceHeight + 1 + 2 * item + item / 2);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Suisse"; })) << Texte(choix);
  EXPECT_FALSE(Ouverte(liste));

  // Keys: Up chooses the element before; F4 opens, Down and Enter take the
  // next; Alt+Down opens, Escape leaves the choice as it was.
  Touche(win::VK_UP);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Italie"; })) << Texte(choix);
  Touche(win::VK_F4);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(liste); }));
  Touche(win::VK_DOWN);
  Touche(win::VK_RETURN);
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Suisse" && !Ouverte(liste); })) << Texte(choix);
  AltBas();
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(liste); }));
  Touche(win::VK_DOWN);
  Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return !Ouverte(liste); }));
  EXPECT_EQ(Selection(liste), 2);
  EXPECT_EQ(Texte(choix), "Suisse");
  // A letter chooses the next element beginning with it.
  win::inject::Type("e");
  EXPECT_TRUE(vz::Attend([&] { return Texte(choix) == "Espagne"; })) << Texte(choix);

  // A value given by code selects the first element without the code.
  Clic(fixe, 10, 10);
  EXPECT_TRUE(vz::Attend([&] { return Selection(liste) == 0; })) << Selection(liste);
  EXPECT_EQ(Texte(choix), "Espagne");

  // Typed into, the editable combo's value is its text; Down then chooses
  // its first element, which the edit part shows.
  Clic(ville->hPartie, 5, 5);
  win::inject::Type("bern");
  EXPECT_TRUE(vz::Attend([&] { return Texte(tape) == "bern"; })) << Texte(tape);
  Touche(win::VK_DOWN);
  EXPECT_TRUE(vz::Attend([&] { return Texte(tape) == "Lyon"; })) << Texte(tape);
  EXPECT_EQ(Texte(ville->hPartie), "Lyon");
  // Typed over, then taken again from the list: the same element is a
  // change again, and the edit part shows it.
  win::inject::Type("x");
  EXPECT_TRUE(vz::Attend([&] { return Texte(tape) == "x"; })) << Texte(tape);
  Touche(win::VK_F4);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(edit); }));
  Touche(win::VK_RETURN);
  EXPECT_TRUE(vz::Attend([&] { return Texte(tape) == "Lyon"; })) << Texte(tape);
  EXPECT_EQ(Texte(ville->hPartie), "Lyon");

  win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key(win::VK_F4, 0, true);
  win::inject::Key(win::VK_F4, 0, false);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// The element operations of the Liste functions and assignments on both
// kinds, each run by the click code of one button (the host's EXEC), its
// answer or the combo's value written into RES. The steps run in turn on
// one window: each starts from what the ones before left.
struct Etape {
  const char* bouton;
  const char* code;  // assembler lines
  const char* attendu;
};

// A call of member `index` of the window family with `count` arguments,
// its result (when it gives one) into RES.
std::string Appel(const char* arguments, int index, int count, bool result = true) {
  char call[64];
  std::snprintf(call, sizeof call, "  CALLBI 0x%X %d\n", 0x300 | index, count);
  if (!result) return arguments + std::string(call);
  return std::string("  PUSHREF RES\n  PUSHSTR \"\"\n") + arguments + call + "  PUSHRES\n  ADD\n  ASSIGN\n";
}
const std::string kLit = "  PUSHREF RES\n  PUSHVAL PAYS\n  ASSIGN\n", kLit2 = "  PUSHREF RES\n  PUSHVAL VILLE\n  ASSIGN\n";
constexpr int AJOUTE = 4, MODIFIE = 5, SUPPRIME = 6, SELECT_PLUS = 8, INSERE = 25, CHERCHE = 37, OCCURRENCE = 43;

const Etape kEtapes[] = {
    {"LIT0", kLit.c_str(), "France"},  // filled at opening, the first element selected
    {"AJ", nullptr, "1"},
    {"OCC", nullptr, "4"},
    {"CH", nullptr, "3"},              // the same text, whatever its case
    {"CHD", nullptr, "4"},             // a beginning
    {"CH0", nullptr, "-1"},
    {"INS", nullptr, "1"},
    {"LIT1", kLit.c_str(), "France"},  // the selection follows its element
    {"SUP", nullptr, ""},
    {"LIT2", kLit.c_str(), "-1"},      // the selected element gone: nothing selected
    {"MOD", nullptr, ""},
    {"SEL", nullptr, ""},
    {"LIT3", kLit.c_str(), "Portugal"},
    {"NUM", "  PUSHREF PAYS\n  PUSHI16 3\n  ASSIGN\n", ""},  // a drop-down list takes an element's number
    {"LIT4", kLit.c_str(), "Suisse"},
    {"TXT", "  PUSHREF VILLE\n  PUSHSTR \"Nice\"\n  ASSIGN\n", ""},  // an edit part takes a text
    {"LIT5", kLit2.c_str(), "Nice"},
    {"TXT2", "  PUSHREF VILLE\n  PUSHSTR \"paris\"\n  ASSIGN\n", ""},  // or selects the element of that text
    {"LIT6", kLit2.c_str(), "Paris"},
    {"VIDE", nullptr, ""},
    {"OCC2", nullptr, "0"},
};

std::string CodeDe(const Etape& e) {
  const std::string name = e.bouton;
  if (e.code) return e.code;
  if (name == "AJ") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"Suisse\\nEspagne\"\n", AJOUTE, 2);
  if (name == "OCC") return Appel("  PUSHSTR \"PAYS\"\n", OCCURRENCE, 1);
  if (name == "CH") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"suisse\"\n", CHERCHE, 2);
  if (name == "CHD") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"esp\"\n  PUSHI16 0\n", CHERCHE, 3);
  if (name == "CH0") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"esp\"\n", CHERCHE, 2);
  if (name == "INS") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"Belgique\"\n  PUSHI16 1\n", INSERE, 3);
  if (name == "SUP") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"2\"\n", SUPPRIME, 2, false);
  if (name == "MOD") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"Portugal\"\n  PUSHI16 1\n", MODIFIE, 3, false);
  if (name == "SEL") return Appel("  PUSHSTR \"PAYS\"\n  PUSHSTR \"1\"\n", SELECT_PLUS, 2, false);
  if (name == "VIDE") return Appel("  PUSHSTR \"VILLE\"\n  PUSHSTR \"*\"\n", SUPPRIME, 2, false);
  return Appel("  PUSHSTR \"VILLE\"\n", OCCURRENCE, 1);
}

std::string FenetreOperations() {
  std::string d = "window FICHE\ntitle \"Operations\"\nsize 300 160\n"
                  "combo PAYS 10 10 150 -1 \"Pays :\" items \"France,Italie\"\n"
                  "combo VILLE 10 40 150 -1 \"Ville :\" edit items \"Lyon,Paris\"\n"
                  "field RES 10 70 150 -1 \"Res :\"\n";
  for (const Etape& e : kEtapes) d += std::string("button ") + e.bouton + " 200 100 40 20 \"" + e.bouton + "\"\n";
  d += "sarbo\n";
  for (const Etape& e : kEtapes)
    d += std::string("module ") + e.bouton + ".SOR\nvar RES none flags=ext\nvar PAYS none flags=ext\n" +
         "var VILLE none flags=ext\ncode\n" + CodeDe(e) + "  RET\nend\n";
  return d + "endsarbo\n";
}

TEST(Combo, ElementOperationsOnATableOfSteps) {
  vz::Application(FenetreOperations());
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND res = vz::Handle(client.Key(), "FICHE.RES");
  ASSERT_TRUE(res);
  for (const Etape& e : kEtapes) {
    win::SetWindowText(res, "");
    kvhost::Reponse r = client.Send(std::string("EXEC/CR,FICHE.") + e.bouton + "..CLIC");
    EXPECT_NE(r.code, 4) << e.bouton << " " << r.text;
    EXPECT_EQ(Texte(res), e.attendu) << e.bouton;
  }
  client.Send("FERME");
}

// The rectangles of a combo by caption placement, from a style sheet whose
// combo styles 1 to 6 place the caption left (the default), above, inside
// the frame, on its line, as a header, and nowhere; none has a frame. The
// fonts are the sheet's (a line of 15 pixels: a zone of 20), the caption
// " Pays " 36 pixels wide, the "EW" of the zone 21.
TEST(Combo, StyleRectanglesByPlacement) {
  vz::Application("window FICHE\nsize 200 100\ncombo C 10 10 150 -1 \"Pays\"\n");
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "combo 2\nplacement above\ncombo 3\nplacement inside\n"
                                                      "combo 4\nplacement line\ncombo 5\nplacement header\n"
                                                      "combo 6\nplacement none\n"),
            "");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  ASSERT_TRUE(fiche);
  struct R {
    int l, t, r, b;
  };
  const struct {
    std::uint16_t style;
    int width, height;                    // as computed (150 given)
    R caption, frame, zone;
  } cases[] = {
      {1, 150, 20, {0, 0, 38, 20}, {38, 0, 127, 20}, {38, 0, 150, 20}},
      {2, 150, 37, {0, 0, 150, 15}, {2, 15, 125, 35}, {2, 15, 148, 35}},
      {3, 150, 39, {0, 0, 38, 39}, {38, 2, 123, 35}, {38, 2, 146, 35}},
      {4, 150, 43, {4, -8, 40, 15}, {4, 12, 123, 39}, {4, 12, 146, 39}},
      // A header adds no height: the frame runs below the control's height.
      {5, 150, 20, {0, 0, 150, 15}, {0, 15, 127, 35}, {0, 15, 150, 35}},
      {6, 150, 20, {0, 0, 0, 0}, {0, 0, 127, 20}, {0, 0, 150, 20}},
  };
  win::SegmentGuard guard(KvSegment());
  kv::pstFEN_RecordDeHandle(fiche);
  for (const auto& c : cases) {
    kv::CHP_DescCombo d{};
    std::int16_t w = 150, h = -1;
    kv::vSTY_DecritCombo("Pays", c.style, &w, &h, &d);
    EXPECT_EQ(w, c.width) << c.style;
    EXPECT_EQ(h, c.height) << c.style;
    // Each rectangle as "left,top,right,bottom".
    auto text = [](int l, int t, int r, int b) {
      return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
    };
    auto got = [&](const win::RECT& a) { return text(a.left, a.top, a.right, a.bottom); };
    auto want = [&](const R& a) { return text(a.l, a.t, a.r, a.b); };
    win::RECT caption = d.rcLibelle, frame = d.rcCadre, zone = d.rcZone;
    EXPECT_EQ(got(caption), want(c.caption)) << c.style;
    EXPECT_EQ(got(frame), want(c.frame)) << c.style;
    EXPECT_EQ(got(zone), want(c.zone)) << c.style;
    kv::vGDI_LiberePolice(d.pPoliceLibelle.get());
    kv::vGDI_LiberePolice(d.pPoliceZone.get());
  }
  // A width to compute: the frame's 20, the button's 23, the caption's 36
  // and the zone's "EW" for a caption on the left.
  kv::CHP_DescCombo d{};
  std::int16_t w = -1, h = -1;
  kv::vSTY_DecritCombo("Pays", 1, &w, &h, &d);
  EXPECT_EQ(w, 20 + 23 + 36 + 21);
  kv::vGDI_LiberePolice(d.pPoliceLibelle.get());
  kv::vGDI_LiberePolice(d.pPoliceZone.get());
}

// An open drop-down closes when its window's frame is pressed or its menu
// browsed, as the system tells the window; and a combo bound to a text
// takes the element whose text is assigned (none when no element has it),
// where an unbound one reads the value as an element's number.
TEST(Combo, DropDownsCloseOnTheFrameAndBoundCombosTakeTheirValue) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  kv::FEN_Objet* pays = Objet(prog.Key(), "FICHE.PAYS");
  ASSERT_TRUE(pays && pays->hControle);
  win::HWND liste = pays->hControle;
  const struct {
    win::UINT message;
    win::WPARAM wp;
  } kMessages[] = {{win::WM_NCLBUTTONDOWN, win::HTBORDER}, {win::WM_NCMBUTTONDOWN, win::HTBORDER}, {win::WM_MENUSELECT, 0}};
  for (const auto& m : kMessages) {
    Clic(liste, 20, 5);
    ASSERT_TRUE(vz::Attend([&] { return Ouverte(liste); }));
    win::SendMessage(fiche, m.message, m.wp, 0);
    EXPECT_TRUE(vz::Attend([&] { return !Ouverte(liste); })) << m.message;
  }

  auto assigne = [&](const char* value, bool byValue) {
    return vz::DansClient(fiche, [&](void*) {
      std::string text = value;
      kv::CHP_Operation op{};
      kv::FEN_Objet* target = kv::pstCHP_PrepareManip(kv::CHP_AFFECTE, -1, pays, &op);
      char* buf = kv::pszINS_Tampon();
      std::strcpy(buf, value);
      op.lpValeur = win::FarFromPtr(buf);
      if (byValue) op.wOptions |= kv::CHP_OPT_VALEUR;
      kv::nCHP_Manip(target, &op, 0);
      return Selection(liste);
    });
  };
  EXPECT_EQ(assigne("Suisse", true), -1);  // unbound: no element's number, none selected
  vz::DansClient(fiche, [&](void*) {
    pays->wFlags |= kv::OBJ_LIEN_RESOLU;
    pays->stEntete.wTypeLie = kv::TYP_CHZ;
    return 0;
  });
  const struct {
    const char* value;
    bool byValue;
    int selected;
  } kCas[] = {{"Suisse", true, 2}, {"Berne", true, -1}, {"Italie", true, 1}, {"4", false, 3}, {"0", false, -1}};
  for (const auto& c : kCas) {
    EXPECT_EQ(assigne(c.value, c.byValue), c.selected) << c.value;
  }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Typed into, then left by a click or by Tab, an editable combo lets the
// next click on a push button run that button's code.
TEST(Combo, AButtonClickAfterTypingInAComboRunsItsCode) {
  vz::Application(R"(window FICHE
title "Combo"
size 340 120
combo VILLE 10 10 160 -1 "Ville :" edit items "Paris,Lyon,Nice"
field RES 10 50 150 -1 "Res :"
button OK 200 50 60 24 "Ok"
sarbo
module OK.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHVAL RES
  PUSHSTR "+"
  ADD
  ASSIGN
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  kv::FEN_Objet* ville = Objet(prog.Key(), "FICHE.VILLE");
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES"), ok = vz::Handle(prog.Key(), "FICHE.OK");
  ASSERT_TRUE(ville && ville->hPartie && res && ok);
  // Left by the click on the button itself.
  Clic(ville->hPartie, 5, 5);
  win::inject::Type("bern");
  ASSERT_TRUE(vz::Attend([&] { return Texte(ville->hPartie) == "bern"; }));
  Clic(ok, 10, 10);
  EXPECT_TRUE(vz::Attend([&] { return Texte(res) == "+"; })) << Texte(res);
  // Left by a click on another field, then the button clicked.
  Clic(ville->hPartie, 5, 5);
  win::inject::Type("x");
  Clic(res, 60, 5);
  Clic(ok, 10, 10);
  EXPECT_TRUE(vz::Attend([&] { return Texte(res) == "++"; })) << Texte(res);
  // Left by Tab.
  Clic(ville->hPartie, 5, 5);
  win::inject::Type("y");
  Touche(win::VK_TAB);
  Clic(ok, 10, 10);
  EXPECT_TRUE(vz::Attend([&] { return Texte(res) == "+++"; })) << Texte(res);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
