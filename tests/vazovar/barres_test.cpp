// An MDI mother with a menu bar, an icon bar and a message bar: icons
// clicked run their code, which writes to the message bar and shows the
// gauge; the frame's menu follows the active daughter and its Window menu
// lists the daughters; daughters closed by code, their own and their
// mother's.
#include <string>

#include "controls/chp_barres.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "kv/segment.h"
#include "lib/window.h"
#include "vazovar/fen.h"
#include "vazovar/fen_barres.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

std::string Clic(const char* name, const char* body) {
  return std::string("module ") + name + ".SOR\ncode\n" + body + "  RET\nend\n";
}

const std::string kMere = std::string(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
messagebar
background colour 7
size 400 260
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3 windows
menu 1 "&Cascade" number 4
label PDIBARICON 0 0 400 28 ""
button MSG 4 3 44 22 "Msg"
button J0 50 3 36 22 "0"
button J50 88 3 36 22 "50"
button J100 126 3 36 22 "100"
button EFF 164 3 36 22 "Eff"
button FERM 202 3 44 22 "D1"
button JNEG 248 3 36 22 "-20"
button JTROP 286 3 36 22 "150"
button JMAX0 324 3 36 22 "1/0"
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  PUSHSTR "D2=DOC.KVW"
  CALLBI 0x367 1
  PUSHSTR "MOSAIQUE"
  CALLBI 0x370 1
  RET
end
)") + Clic("MSG", "  PUSHSTR \"Bonjour\"\n  CALLBI 0x30A 1\n") +
                           Clic("J0", "  PUSHI16 0\n  CALLBI 0x358 1\n") +
                           Clic("J50", "  PUSHI16 50\n  CALLBI 0x358 1\n") +
                           Clic("J100", "  PUSHI16 3\n  PUSHI16 3\n  CALLBI 0x358 2\n") +
                           Clic("EFF", "  CALLBI 0x358 0\n") +
                           Clic("JNEG", "  PUSHI16 -20\n  CALLBI 0x358 1\n") +
                           Clic("JTROP", "  PUSHI16 150\n  CALLBI 0x358 1\n") +
                           Clic("JMAX0", "  PUSHI16 1\n  PUSHI16 0\n  CALLBI 0x358 2\n") +
                           Clic("FERM", "  PUSHSTR \"D1\"\n  CALLBI 0x30F 1\n") + "endsarbo\n";

const std::string kFille = std::string(R"(window DOC
title "Document"
frame sizeable
mdi daughter FICHE
size 200 90
menu 0 "&Document" number 1
menu 1 "&Enregistrer:Enregistrer le document" number 2
menu 0 "Fe&n\xeatre" number 3 windows
menu 1 "&Mosa\xefque" number 4
label LIGNE 10 10 -1 -1 "Une fille"
button FIN 10 40 60 22 "Fermer"
button DMSG 80 40 60 22 "Texte"
sarbo
)") + Clic("FIN", "  CALLBI 0x30F 0\n") + Clic("DMSG", "  PUSHSTR \"De la fille\"\n  CALLBI 0x30A 1\n") +
                            "endsarbo\n";

std::string Classe(win::HWND h) {
  char t[32] = {};
  win::GetClassName(h, t, sizeof t);
  return t;
}

std::string Premier(win::HMENU m) {
  char t[64] = {};
  win::GetMenuString(m, 0, t, sizeof t, win::MF_BYPOSITION);
  return t;
}

win::RECT Rect(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return r;
}

void ClicSur(win::HWND h) {
  win::RECT r = Rect(h);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class Barres : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kMere);
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", kFille), "");
  }
  // Reads the mother's records in its client's data.
  template <class F>
  auto Lit(win::HWND mother, F f) {
    return vz::DansClient(mother, [&](void* record) { return f(static_cast<kv::FEN_Contexte*>(record)); });
  }
  std::string Texte(win::HWND mother) {
    return Lit(mother, [](kv::FEN_Contexte* w) {
      const kv::CHP_VoletBarMess* panes = kv::pstCHP_VoletsBarMess(kv::pstFEN_BarreCourante(w));
      return std::string(panes ? panes[0].szTexte : "?");
    });
  }
  int Jauge(win::HWND mother) {
    return Lit(mother, [](kv::FEN_Contexte* w) { return w->stJauge.bAffichee ? int{w->stJauge.nPourcent} : -1; });
  }
  void Golden(win::HWND h, const char* name) {
    std::string why = win::gfx::png::CheckGolden(vz::Capture(h), std::string(KV_VZ_GOLDEN_DIR) + "/" + name, 0, 0);
    EXPECT_TRUE(why.empty()) << why;
  }
};

TEST_F(Barres, IconsRunTheirCodeOnTheMessageBarAndDaughtersCloseByCode) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND mere = 0, d1 = 0, d2 = 0;
  ASSERT_TRUE(vz::Attend([&] {
    mere = vz::Handle(prog.Key(), "FICHE");
    d1 = vz::Handle(prog.Key(), "D1");
    d2 = vz::Handle(prog.Key(), "D2");
    return mere && d1 && d2 && win::IsWindowVisible(mere) && win::IsWindowVisible(d2);
  }));
  win::HWND client = win::GetParent(d1);
  win::HWND bar = 0, icons = 0;
  for (win::HWND h = win::GetWindow(mere, win::GW_CHILD); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
    if (Classe(h).rfind("BARMESS", 0) == 0) bar = h;
    if (Classe(h) == "BARICON") icons = h;
  }
  ASSERT_NE(bar, 0);
  ASSERT_NE(icons, 0);
  // The icon bar along the top, the message bar along the bottom, one pixel
  // beyond the client area's sides; the MDI client between them.
  win::RECT rm, rb = Rect(bar), ri = Rect(icons), rc = Rect(client);
  win::GetClientRect(mere, &rm);
  win::POINT origin{0, 0};
  win::ClientToScreen(mere, &origin);
  EXPECT_EQ(rb.left, origin.x - 1);
  EXPECT_EQ(rb.right - rb.left, rm.right + 2);
  EXPECT_EQ(rb.bottom, origin.y + rm.bottom + 1);
  EXPECT_EQ(ri.top, origin.y);
  EXPECT_EQ(ri.right - ri.left, rm.right + 2);
  EXPECT_EQ(rc.top, ri.bottom);
  EXPECT_EQ(rc.bottom, rb.top);
  win::HWND msg = vz::Handle(prog.Key(), "FICHE.MSG");
  EXPECT_EQ(win::GetParent(msg), icons) << "the icons are the bar's own";

  // The frame shows the active daughter's menu; its Window menu lists both
  // daughters after its own option.
  EXPECT_EQ(Premier(win::GetMenu(mere)), "&Document");
  win::HMENU windows = win::GetSubMenu(win::GetMenu(mere), 1);
  EXPECT_GE(win::GetMenuItemCount(windows), 3);

  // The option under the keyboard shows its help text in the bar.
  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche('D');
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return Texte(mere) == " Enregistrer le document"; })) << Texte(mere);
  vz::Touche(win::VK_ESCAPE);
  vz::Touche(win::VK_ESCAPE);
  EXPECT_EQ(vz::Perime(mere), "") << "the menu closed over the daughters";

  ClicSur(msg);
  ASSERT_TRUE(vz::Attend([&] { return Texte(mere) == " Bonjour"; })) << Texte(mere);
  Golden(bar, "barre_message.png");

  // The gauge: a value of 100 by default, or of its maximum (a maximum of 0
  // is a full gauge, a value outside the range an empty or a full one); a
  // text set afterwards puts it away, and so does a call without value.
  struct Cas {
    const char* icon;
    int percent;
  };
  for (Cas c : {Cas{"FICHE.J0", 0}, Cas{"FICHE.J50", 50}, Cas{"FICHE.J100", 100}, Cas{"FICHE.JNEG", 0},
                Cas{"FICHE.JTROP", 100}, Cas{"FICHE.J50", 50}, Cas{"FICHE.JMAX0", 100}}) {
    ClicSur(vz::Handle(prog.Key(), c.icon));
    ASSERT_TRUE(vz::Attend([&] { return Jauge(mere) == c.percent; })) << c.icon << ": " << Jauge(mere);
    if (c.percent == 50) Golden(bar, "barre_jauge.png");
  }
  ClicSur(vz::Handle(prog.Key(), "FICHE.EFF"));
  ASSERT_TRUE(vz::Attend([&] { return Jauge(mere) == -1; }));
  EXPECT_EQ(Texte(mere), " Bonjour");
  ClicSur(vz::Handle(prog.Key(), "FICHE.J50"));
  ASSERT_TRUE(vz::Attend([&] { return Jauge(mere) == 50; }));
  ClicSur(msg);
  ASSERT_TRUE(vz::Attend([&] { return Jauge(mere) == -1; }));
  EXPECT_EQ(vz::Perime(mere), "");
  Golden(mere, "barres.png");

  // A daughter has no bar of its own: its text goes to its mother's.
  ClicSur(vz::Handle(prog.Key(), "D2.DMSG"));
  ASSERT_TRUE(vz::Attend([&] { return Texte(mere) == " De la fille"; })) << Texte(mere);

  // A daughter closes itself by code, the other is closed by its mother's;
  // the last one gone, the frame shows the mother's own menu again.
  ClicSur(vz::Handle(prog.Key(), "D2.FIN"));
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(d2); }));
  EXPECT_EQ(vz::Handle(prog.Key(), "D2"), 0);
  ClicSur(vz::Handle(prog.Key(), "FICHE.FERM"));
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(d1); }));
  EXPECT_EQ(Premier(win::GetMenu(mere)), "&Fichier");

  win::PostMessage(mere, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// The host's MESS writes to the current window's bar; a window without one
// takes no text.
TEST_F(Barres, TheHostWritesToTheMessageBar) {
  vz::Application(R"(window FICHE
title "Fiche"
messagebar
size 300 120
label L 10 10 -1 -1 "Texte"
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\NUE.KVW", "window NUE\nsize 200 80\n"), "");
  vz::Client host;
  ASSERT_EQ(host.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(host.Key(), "FICHE");
  ASSERT_NE(fiche, 0);
  EXPECT_EQ(host.Send("MESS,Au travail").code, 3);
  EXPECT_EQ(Texte(fiche), " Au travail");
  ASSERT_EQ(host.Send("OUVRE,NUE.KVW").code, 3);
  EXPECT_EQ(host.Send("MESS,Ailleurs").code, 3);
  EXPECT_EQ(Texte(fiche), " Au travail");
  host.Send("FERME");
  host.Send("FERME");
}

}  // namespace
