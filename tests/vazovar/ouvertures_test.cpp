// Code that opens several windows in one run, as a person sets it off by a
// click: every opening asked for is made, in the order asked, each window's
// opening code runs, and the code that asked goes on to its end.
#include <string>

#include "lib/window.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/mdi.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

// OuvreFille of `alias`=`file` in Sarbo code.
std::string OuvreFille(const std::string& alias, const std::string& file) {
  return "  PUSHSTR \"" + alias + "=" + file + "\"\n  CALLBI 0x367 1\n";
}

// A window file DOC<n>.KVW titled "Document <n>" whose opening code writes
// "ouverte" into its field NOM; `extra` adds to its description, `controls`
// and `modules` to its controls and code.
void Document(int n, const std::string& extra, const std::string& controls = "", const std::string& modules = "") {
  const std::string s = std::to_string(n);
  const std::string d = "window DOC" + s + "\ntitle \"Document " + s + "\"\n" + extra +
                        "size 200 100\nfield NOM 10 10 120 -1 \"\"\n" + controls + "sarbo\nmodule FENETRE.INF\n"
                        "var NOM none flags=ext\ncode\n  PUSHREF NOM\n  PUSHSTR \"ouverte\"\n  ASSIGN\n"
                        "  RET\nend\n" + modules + "endsarbo\n";
  ASSERT_EQ(kvfix::MakeWindowFile(("C:\\APP\\DOC" + s + ".KVW").c_str(), d), "");
}

// The click code of TOUS opens `count` documents, then writes "fin" into
// the opener's field TRACE.
std::string Ouvreur(int count) {
  std::string code = "module TOUS.SOR\nvar TRACE none flags=ext\ncode\n";
  for (int i = 1; i <= count; ++i) code += OuvreFille("D" + std::to_string(i), "DOC" + std::to_string(i) + ".KVW");
  return code + "  PUSHREF TRACE\n  PUSHSTR \"fin\"\n  ASSIGN\n  RET\nend\nendsarbo\n";
}

void Clique(const vz::Programme& prog, const char* name) {
  win::RECT r{};
  win::GetWindowRect(vz::Handle(prog.Key(), name), &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Windows D1 .. D<count> all shown with their opening code run.
bool TousOuverts(const vz::Programme& prog, int count) {
  for (int i = 1; i <= count; ++i) {
    const std::string n = "D" + std::to_string(i);
    win::HWND d = vz::Handle(prog.Key(), n.c_str());
    if (!d || !win::IsWindowVisible(d) || vz::Texte(vz::Handle(prog.Key(), (n + ".NOM").c_str())) != "ouverte")
      return false;
  }
  return true;
}

std::string Option(win::HMENU menu, int position) {
  char text[64] = {};
  win::GetMenuString(menu, static_cast<win::UINT>(position), text, sizeof text, win::MF_BYPOSITION);
  return text;
}

}  // namespace

// A button of an MDI mother's icon bar whose code opens three daughters: the
// three are in the mother's client, listed in the order opened, the last
// one active with the keyboard in its field.
TEST(Ouvertures, ThreeDaughtersOpenedByOneClickAreAllThereInOrder) {
  vz::Application(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 460 300
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3 windows
menu 1 "&Cascade" number 4
label PDIBARICON 0 0 460 28 ""
button TOUS 4 3 60 22 "Tous"
field TRACE 10 40 100 -1 ""
sarbo
)" + Ouvreur(3));
  for (int i = 1; i <= 3; ++i) ASSERT_NO_FATAL_FAILURE(Document(i, "frame sizeable\nmdi daughter FICHE\n"));
  vz::Programme prog({"PROG,APP.KVP"});
  const win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  Clique(prog, "FICHE.TOUS");
  ASSERT_TRUE(vz::Attend([&] { return TousOuverts(prog, 3); }));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(vz::Handle(prog.Key(), "FICHE.TRACE")) == "fin"; }));

  const win::HWND d3 = vz::Handle(prog.Key(), "D3"), client = win::GetParent(d3);
  for (const char* d : {"D1", "D2"}) EXPECT_EQ(win::GetParent(vz::Handle(prog.Key(), d)), client) << d;
  EXPECT_EQ(win::LOWORD(static_cast<win::DWORD>(win::SendMessage(client, win::WM_MDIGETACTIVE, 0, 0))), d3);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog.Key(), "D3.NOM"); }));
  // The Window menu lists the daughters after its own option, in the order
  // they were made.
  const win::HMENU menu = win::GetSubMenu(win::GetMenu(fiche), 1);
  ASSERT_EQ(win::GetMenuItemCount(menu), 4);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Option(menu, i), "&" + std::to_string(i) + " Document " + std::to_string(i));

  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// The same with two plain windows that the code opens modeless: both open,
// the second in front, and the code goes on to its end.
TEST(Ouvertures, TwoWindowsOpenedByOneClickAreBothThere) {
  vz::Application(R"(window FICHE
title "Gestion"
size 300 120
button TOUS 10 10 60 24 "Tous"
field TRACE 10 40 100 -1 ""
sarbo
)" + Ouvreur(2));
  ASSERT_NO_FATAL_FAILURE(Document(1, "position 320 40\n"));
  ASSERT_NO_FATAL_FAILURE(Document(2, "position 320 180\n"));
  vz::Programme prog({"PROG,APP.KVP"});
  const win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  Clique(prog, "FICHE.TOUS");
  ASSERT_TRUE(vz::Attend([&] { return TousOuverts(prog, 2); }));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(vz::Handle(prog.Key(), "FICHE.TRACE")) == "fin"; }));
  // A child window takes the keyboard as a window: its own, not a field's.
  const win::HWND d2 = vz::Handle(prog.Key(), "D2");
  EXPECT_TRUE(vz::Attend([&] { return win::GetActiveWindow() == d2 && win::GetFocus() == d2; }));

  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// A child window whose button opens two sister windows, then closes: the
// sisters stay with the first window and still run their code on a click.
TEST(Ouvertures, SistersOpenedTogetherOutliveTheWindowThatOpenedThem) {
  vz::Application(R"(window FICHE
title "Gestion"
size 300 120
button TOUS 10 10 60 24 "Tous"
field TRACE 10 40 100 -1 ""
sarbo
)" + Ouvreur(1));
  ASSERT_NO_FATAL_FAILURE(Document(1, "position 320 40\n", "button SOEURS 140 10 50 24 \"Soeurs\"\n",
                                   "module SOEURS.SOR\ncode\n  PUSHSTR \"E1=DOC2.KVW\"\n  CALLBI 0x368 1\n"
                                   "  PUSHSTR \"E2=DOC3.KVW\"\n  CALLBI 0x368 1\n  PUSHSTR \"D1\"\n  CALLBI 0x30F 1\n"
                                   "  RET\nend\n"));
  const std::string note = "module NOTE.SOR\nvar NOM none flags=ext\ncode\n  PUSHREF NOM\n  PUSHSTR \"clic\"\n"
                           "  ASSIGN\n  RET\nend\n";
  ASSERT_NO_FATAL_FAILURE(Document(2, "position 20 200\n", "button NOTE 140 10 50 24 \"Note\"\n", note));
  ASSERT_NO_FATAL_FAILURE(Document(3, "position 320 200\n", "button NOTE 140 10 50 24 \"Note\"\n", note));
  vz::Programme prog({"PROG,APP.KVP"});
  const win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  Clique(prog, "FICHE.TOUS");
  ASSERT_TRUE(vz::Attend([&] { return TousOuverts(prog, 1); }));
  Clique(prog, "D1.SOEURS");
  ASSERT_TRUE(vz::Attend([&] {
    win::HWND e1 = vz::Handle(prog.Key(), "E1"), e2 = vz::Handle(prog.Key(), "E2");
    return !vz::Handle(prog.Key(), "D1") && e1 && e2 && win::IsWindowVisible(e1) && win::IsWindowVisible(e2);
  }));
  for (const char* e : {"E1", "E2"})
    EXPECT_EQ(vz::Texte(vz::Handle(prog.Key(), (std::string(e) + ".NOM").c_str())), "ouverte") << e;

  for (const char* e : {"E1", "E2"}) {
    Clique(prog, (std::string(e) + ".NOTE").c_str());
    EXPECT_TRUE(vz::Attend([&] { return vz::Texte(vz::Handle(prog.Key(), (std::string(e) + ".NOM").c_str())) == "clic"; }))
        << e;
  }
  EXPECT_FALSE(prog.Done());
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}
