// Lists and combo boxes linked to the items of a QF file, as a person uses
// them: the window's opening code writes three clients, resets the window
// (a list bound to its file fills again from the file's records) and shows
// the first client; a choice made by keys in the combo and a check box
// clicked are written back into the client's record by the OK button
// (EcranVersFichier, HModifie), which then reads the record again from the
// file (the combo bound to the same item stores first: the tab order puts
// it before); showing the record again checks the box it holds as "O".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/chp_combo.h"
#include "controls/chp_elements.h"
#include "controls/chp_objet.h"
#include "controls/chp_selecteur.h"
#include "data/qf.h"
#include "lib/kvd.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/controls.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/window.h"

namespace {

const char kAnalyse[] = R"(
analysis GESTION language 2 ident AB12
file CLIENT prefix CL
item NUM type 5 size 4 unique
item NOM type 2 size 21 dup
item VILLE type 2 size 21 dup
item AVIS type 2 size 2 count 2
)";

// A client written from its number, name and town.
std::string Client(int num, const char* nom, const char* ville) {
  return "  PUSHREF CL.NUM\n  PUSHI32 " + std::to_string(num) + "\n  ASSIGN\n  PUSHREF CL.NOM\n  PUSHSTR \"" + nom +
         "\"\n  ASSIGN\n  PUSHREF CL.VILLE\n  PUSHSTR \"" + ville +
         "\"\n  ASSIGN\n  PUSHSTR \"CLIENT\"\n  CALLBI 0x201 1\n";
}

const char kVariables[] = R"(var CL.NUM long flags=ext
var CL.NOM chz len=21 flags=ext
var CL.VILLE chz len=21 flags=ext
)";

// HLitPremier on CLIENT by NUM, then FichierVersEcran or EcranVersFichier.
const char kPremier[] = "  PUSHSTR \"CLIENT\"\n  PUSHSTR \"NUM\"\n  CALLBI 0x20F 2\n";
const char kVersEcran[] = "  PUSHSTR \"FICHE\"\n  CALLBI 0x303 1\n";
const char kVersFichier[] = "  PUSHSTR \"FICHE\"\n  CALLBI 0x302 1\n";

std::string Fenetre() {
  return std::string(R"(window FICHE
title "Clients"
size 360 230
list NOMS 10 10 150 100 "Noms :" rows 5 sorted item CLIENT.NOM bound
combo AUTRES 170 60 160 -1 "Villes :" items "Brest" item CLIENT.VILLE bound
combo VILLE 170 10 160 -1 "Ville :" items "Lyon,Nice,Paris" item CLIENT.VILLE
checkboxes AVIS 170 100 -1 -1 "Avis" options "Urgent|Confidentiel" item CLIENT.AVIS
field VU 10 190 220 -1 ""
button OK 250 190 80 24 "OK"
button MONTRE 250 160 80 24 "Montre"
sarbo
module FENETRE.INF
)") + kVariables +
         "code\n  PUSHSTR \"CLIENT\"\n  CALLBI 0x203 1\n" + Client(1, "Martin", "Nice") +
         Client(2, "Dupont", "Paris") + Client(3, "Bernard", "Lyon") + "  PUSHI16 0\n  CALLBI 0x310 1\n" + kPremier +
         kVersEcran + "  RET\nend\nmodule OK.SOR\nvar VU none flags=ext\n" + kVariables + "code\n" + kVersFichier +
         "  PUSHSTR \"CLIENT\"\n  CALLBI 0x216 1\n" + kPremier +
         "  PUSHREF VU\n  PUSHVAL CL.NOM\n  PUSHSTR \" \"\n  ADD\n  PUSHVAL CL.VILLE\n  ADD\n  ASSIGN\n  RET\nend\n"
         "module MONTRE.SOR\ncode\n" + kVersEcran + "  RET\nend\nendsarbo\n";
}

// A list's texts, or a combo's from its element store.
std::vector<std::string> Elements(kv::FEN_Objet* o) {
  std::vector<std::string> out;
  vz::DansClient(o->hObjet, [&](void*) {
    bool combo = o->nType == kv::O_COMBO;
    auto count = win::SendMessage(o->hControle, combo ? win::CB_GETCOUNT : win::LB_GETCOUNT, 0, 0);
    for (std::int16_t i = 0; i < count; ++i) {
      char text[64] = {};
      if (combo) kv::bCHP_TexteElement(kv::stCHP_ElementsCombo(o), i, text, sizeof text);
      else win::SendMessage(o->hControle, win::LB_GETTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
      out.emplace_back(text);
    }
    return 0;
  });
  return out;
}

int Selection(win::HWND h, bool combo) {
  return static_cast<int>(win::SendMessage(h, combo ? win::CB_GETCURSEL : win::LB_GETCURSEL, 0, 0));
}

TEST(Liaison, BoundListsFillFromTheFileAndAChoiceIsWrittenBack) {
  vz::Application(Fenetre(), "window FICHE.KVW\nanalysis GESTION\n");
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd(kAnalyse, &a), "");
  std::string linux;
  ASSERT_EQ(win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux), 0);
  ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(+fiche, 0);
  auto objet = [&](const char* name) {
    return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
  };
  kv::FEN_Objet* noms = objet("FICHE.NOMS");
  kv::FEN_Objet* ville = objet("FICHE.VILLE");
  kv::FEN_Objet* autres = objet("FICHE.AUTRES");
  win::HWND vu = vz::Handle(prog.Key(), "FICHE.VU");
  ASSERT_TRUE(noms && ville && autres && vu);
  win::HWND liste = noms->hControle, combo = ville->hControle;
  auto options = [&] {
    std::int16_t n = 0;
    kv::CHP_Option* rows = kv::pCHP_Options(objet("FICHE.AVIS"), &n);
    return std::make_pair(rows, n);
  };
  auto Cochee = [&](int i) {
    auto [rows, n] = options();
    return i < n && rows[i].cCoche != 0;
  };
  // A click on box i (on the button of the window of that name, or of box i).
  auto Clique = [&](win::HWND h, int box = -1) {
    if (box >= 0) h = options().first[box].hBouton;
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click(r.left + 6, (r.top + r.bottom) / 2);
  };
  // The two elements of the record's AVIS, as the program's buffer holds them.
  auto Avis = [&] {
    return vz::DansClient(fiche, [](void*) {
      kv::WR_RefVariable ref{};
      if (kv::nQF_ResoutRubrique("CLIENT", "AVIS", &ref) || ref.wNombre != 2) return std::string("?");
      std::uint16_t n = ref.wLongueur;
      const auto* at = static_cast<const char*>(win::PtrFromFar(ref.pAdresse, 2u * n));
      return at ? std::string(at) + "," + std::string(at + n) : std::string("?");
    });
  };
  EXPECT_EQ(Avis(), ",");
  // The bound list holds every client's name, the bound combo its own
  // element and then the towns in the order of the item's key; the first
  // client shown selects his name and his town.
  ASSERT_TRUE(vz::Attend([&] { return Selection(combo, true) >= 0; }));
  EXPECT_EQ(Elements(noms), (std::vector<std::string>{"Bernard", "Dupont", "Martin"}));
  EXPECT_EQ(Elements(autres), (std::vector<std::string>{"Brest", "Lyon", "Nice", "Paris"}));
  EXPECT_EQ(Elements(ville), (std::vector<std::string>{"Lyon", "Nice", "Paris"}));
  EXPECT_EQ(Selection(liste, false), 2);
  EXPECT_EQ(Selection(combo, true), 1);
  EXPECT_EQ(Selection(autres->hControle, true), 2);

  // The town changed by keys in the combo, then OK: the record read back
  // from the file holds the new town.
  win::RECT r;
  win::GetWindowRect(combo, &r);
  win::inject::Click(r.left + 20, r.top + 8);
  ASSERT_TRUE(vz::Attend([&] { return win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  vz::Touche(win::VK_DOWN);
  vz::Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return Selection(combo, true) == 2; }));
  // The second box checked, then OK.
  Clique(vz::Handle(prog.Key(), "FICHE.AVIS"), 1);
  ASSERT_TRUE(vz::Attend([&] { return Cochee(1); }));
  Clique(vz::Handle(prog.Key(), "FICHE.OK"));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(vu) == "Martin Paris"; })) << vz::Texte(vu);
  EXPECT_EQ(Avis(), "N,O");

  // Unchecked again by a click, the box shows the record's "O" once the
  // record is shown again.
  Clique(vz::Handle(prog.Key(), "FICHE.AVIS"), 1);
  ASSERT_TRUE(vz::Attend([&] { return !Cochee(1); }));
  Clique(vz::Handle(prog.Key(), "FICHE.MONTRE"));
  EXPECT_TRUE(vz::Attend([&] { return Cochee(1) && !Cochee(0); }));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
