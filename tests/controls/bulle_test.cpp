// Tooltips as a person meets them: the pointer rests on a control and its
// tooltip shows after the delay under it; leaving, or resting on a control
// without a text, hides it; a press hides it until the pointer has left
// the control; near the screen's bottom it opens above; the window can
// refuse it, and Sarbo switches tooltips off and on and changes their texts.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/bul.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"
#include "vz.h"
#include "win/inject.h"
#include "win/sysmetrics.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// RES = BulleActive(on) in the click code of `button`.
std::string Commute(const char* button, int on) {
  return std::string("module ") + button + ".SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHI16 " +
         std::to_string(on) + "\n  CALLBI 0x379 1\n  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n";
}

const char kPropriete[] = R"(module PBUL.SOR
var RES none flags=ext
var NOM none flags=ext
var ANNULE none flags=ext
code
  SETPROP 23
  PUSHREF ANNULE
  PUSHSTR "Abandonne la saisie"
  ASSIGN
  PUSHREF RES
  PUSHSTR ""
  SETPROP 23
  PUSHVAL NOM
  ADD
  ASSIGN
  RET
end
endsarbo
)";

std::string Fenetre(int y = 40, int height = 130) {
  char head[128];
  std::snprintf(head, sizeof head, "window FICHE\ntitle \"Bulles\"\nsize 300 %d\nposition 40 %d\n", height, y);
  return std::string(head) +
         "label LNOM 10 12 -1 -1 \"Nom :\"\n"
         "field NOM 60 10 150 -1 \"\" tip \"Nom du client\"\n"
         "field RES 60 40 150 -1 \"\"\n"
         "button OK 10 90 60 24 \"OK\" tip \"Enregistre la fiche\"\n"
         "button ANNULE 80 90 60 24 \"Annuler\"\n"
         "button BOFF 150 90 40 24 \"Off\"\n"
         "button BON 195 90 40 24 \"On\"\n"
         "button PBUL 240 90 40 24 \"Bul\"\n" + "sarbo\n" + Commute("BOFF", 0) + Commute("BON", 1) + kPropriete;
}

kv::BUL_Bulle Bulle(win::HWND window) {
  return vz::DansClient(window, [](void*) { return *kv::pstBUL_Bulle(); });
}
bool Montree(win::HWND window) {
  const win::HWND h = Bulle(window).hBulle;
  return h && win::IsWindowVisible(h);
}
win::RECT Rect(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return r;
}
win::POINT Centre(win::HWND h) {
  win::RECT r = Rect(h);
  return {static_cast<std::int16_t>((r.left + r.right) / 2), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
}
// The control window of a field (its EDIT).
win::HWND Controle(win::HWND field) {
  return vz::DansClient(field, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
}
// Lets the program run `ms` milliseconds (its timers fire meanwhile).
void Patiente(win::DWORD ms) {
  const win::DWORD start = win::GetTickCount();
  while (win::GetTickCount() - start < ms) win::Yield();
}
// Lets the program run until `ready`, at most 3 seconds (the tooltip's
// timers need real time, not only turns).
bool Attend(const std::function<bool()>& ready) {
  const win::DWORD start = win::GetTickCount();
  while (!ready()) {
    if (win::GetTickCount() - start > 3000) return false;
    win::Yield();
  }
  return true;
}
std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}
void Clique(win::HWND h) {
  win::POINT p = Centre(h);
  win::inject::Click(p.x, p.y);
}

// The screen around the window and its tooltip.
win::gfx::Surface Ecran(win::RECT r) {
  const win::gfx::Surface& s = win::gfx::Screen();
  win::gfx::Surface out = win::gfx::MakeSurface(r.right - r.left, r.bottom - r.top, 24, 0);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.Row(y - r.top)[x - r.left] = s.Row(y)[x];
  return out;
}

struct Fiche {
  explicit Fiche(int y = 40, int height = 130) {
    vz::Application(Fenetre(y, height));
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    if (!fiche) return;
    nom = Controle(vz::Handle(prog->Key(), "FICHE.NOM"));
    res = Controle(vz::Handle(prog->Key(), "FICHE.RES"));
    for (const char* b : {"OK", "ANNULE", "BOFF", "BON", "PBUL"})
      boutons.push_back(vz::Handle(prog->Key(), (std::string("FICHE.") + b).c_str()));
  }
  ~Fiche() {
    if (prog) {
      EXPECT_TRUE(vz::FermeAuClavier(*prog));
    }
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, nom = 0, res = 0;
  std::vector<win::HWND> boutons;
};

const kv::FEN_Objet* Objet(win::HWND window) {
  return vz::DansClient(window, [](void*) { return kv::pstBUL_Bulle()->pObjet.get(); });
}

TEST(Bulle, ShowsAfterItsDelayUnderTheControlAndGoesWhenThePointerLeaves) {
  Fiche f;
  ASSERT_TRUE(f.fiche && f.nom && f.boutons.size() == 5);
  const win::HWND ok = f.boutons[0], annule = f.boutons[1];
  const win::POINT p = Centre(f.nom);
  win::inject::MouseMove(p.x, p.y);
  ASSERT_TRUE(Attend([&] { return Montree(f.fiche); }));
  kv::BUL_Bulle b = Bulle(f.fiche);
  const kv::FEN_Objet* o = b.pObjet.get();
  ASSERT_TRUE(o);
  EXPECT_STREQ(o->stEntete.szNom, "NOM");
  const win::HWND owner = b.hProprio;
  EXPECT_EQ(owner, f.fiche);
  // Under the field, 10 pixels in from its left, the text's height and 6.
  const win::RECT e = Rect(f.nom), r = Rect(b.hBulle);
  EXPECT_EQ(r.left, e.left + 10);
  EXPECT_EQ(r.top, std::max(p.y + 18, e.bottom + 8));
  EXPECT_GT(r.right - r.left, 26 + 40);
  EXPECT_GT(r.bottom - r.top, 6 + 6);
  win::RECT zone = Rect(f.fiche);
  zone.bottom = static_cast<std::int16_t>(std::max(zone.bottom + 0, r.bottom + 4));
  std::string why =
      win::gfx::png::CheckGolden(Ecran(zone), std::string(KV_CHP_GOLDEN_DIR) + "/bulle.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // A control without a text hides it; one with a text shows its own.
  win::POINT a = Centre(annule);
  win::inject::MouseMove(a.x, a.y);
  EXPECT_TRUE(Attend([&] { return !Montree(f.fiche); }));
  win::POINT k = Centre(ok);
  win::inject::MouseMove(k.x, k.y);
  ASSERT_TRUE(Attend([&] { return Montree(f.fiche); }));
  EXPECT_STREQ(Objet(f.fiche)->stEntete.szNom, "OK");

  // A press hides it; it stays hidden while the pointer moves on the
  // button, and comes back once the pointer has left and returned.
  win::inject::Click(k.x, k.y);
  EXPECT_TRUE(Attend([&] { return !Montree(f.fiche); }));
  win::inject::MouseMove(k.x + 3, k.y);
  Patiente(1200);
  win::inject::MouseMove(k.x + 5, k.y + 1);
  Patiente(600);
  EXPECT_FALSE(Montree(f.fiche));
  win::inject::MouseMove(a.x, a.y);
  Patiente(600);
  win::inject::MouseMove(k.x, k.y);
  EXPECT_TRUE(Attend([&] { return Montree(f.fiche); }));
}

TEST(Bulle, NearTheScreenBottomItOpensAboveTheControl) {
  // Only the first field shows, along the screen's bottom edge.
  Fiche f(win::GetSystemMetrics(win::SM_CYSCREEN) - 40, 34);
  ASSERT_TRUE(f.fiche && f.nom);
  const win::POINT p = Centre(f.nom);
  win::inject::MouseMove(p.x, p.y);
  ASSERT_TRUE(Attend([&] { return Montree(f.fiche); }));
  const win::RECT e = Rect(f.nom), r = Rect(Bulle(f.fiche).hBulle);
  EXPECT_EQ(r.bottom, e.top - 8);
  EXPECT_EQ(r.left, e.left + 10);
}

// The window's answer to the tooltip request, refusing to show.
kv::fen::WNDPROC gAvant = nullptr;
win::LRESULT Refuse(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  if (m == 0x658 && wp == 1) return 0;
  return kv::fen::Appelle(gAvant, h, m, wp, l);
}

TEST(Bulle, TheWindowRefusesItAndSarboSwitchesTooltipsAndSetsTheirTexts) {
  Fiche f;
  ASSERT_TRUE(f.fiche && f.nom && f.res && f.boutons.size() == 5);
  const win::POINT p = Centre(f.nom);
  gAvant = kv::fen::SousClasse(f.fiche, Refuse);
  win::inject::MouseMove(p.x, p.y);
  Patiente(1000);
  EXPECT_FALSE(Montree(f.fiche)) << "refused by its window";
  kv::fen::SousClasse(f.fiche, gAvant);

  // Off: nothing shows (the previous setting answered); on again: the
  // tooltip of the control under the resting pointer shows.
  Clique(f.boutons[2]);
  ASSERT_TRUE(Attend([&] { return Texte(f.res) == "1"; })) << Texte(f.res);
  win::inject::MouseMove(p.x, p.y);
  Patiente(1000);
  EXPECT_FALSE(Montree(f.fiche));
  Clique(f.boutons[3]);
  ASSERT_TRUE(Attend([&] { return Texte(f.res) == "0"; })) << Texte(f.res);
  win::inject::MouseMove(p.x, p.y);
  EXPECT_TRUE(Attend([&] { return Montree(f.fiche); }));

  // The tooltip property: a text given to a control without one, read from another.
  Clique(f.boutons[4]);
  ASSERT_TRUE(Attend([&] { return Texte(f.res) == "Nom du client"; })) << Texte(f.res);
  win::POINT a = Centre(f.boutons[1]);
  win::inject::MouseMove(a.x, a.y);
  ASSERT_TRUE(Attend([&] { return Montree(f.fiche) && Objet(f.fiche) &&
                                      std::string(Objet(f.fiche)->stEntete.szNom) == "ANNULE"; }));
  EXPECT_STREQ(Objet(f.fiche)->stEntete.szBulle, "Abandonne la saisie");
}

TEST(Bulle, ATabControlShowsThePaneUnderThePointer) {
  vz::Application("window FICHE\ntitle \"Bulles\"\nsize 300 130\n"
                  "tabs ONG 10 10 280 100 panes \"A;;;;Un;Premier volet|B;;;;Deux;Second volet\"\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE"), ong = vz::Handle(prog.Key(), "FICHE.ONG");
  ASSERT_TRUE(fiche && ong);
  win::RECT tab = vz::DansClient(ong, [](void* o) {
    win::RECT r{};
    kv::nONG_RectPage(static_cast<kv::FEN_Objet*>(o), 1, &r);
    return r;
  });
  win::POINT p{static_cast<std::int16_t>((tab.left + tab.right) / 2), static_cast<std::int16_t>((tab.top + tab.bottom) / 2)};
  win::ClientToScreen(fiche, &p);
  win::inject::MouseMove(p.x, p.y);
  ASSERT_TRUE(Attend([&] { return Montree(fiche); }));
  const std::int16_t page = Bulle(fiche).nPage;
  EXPECT_EQ(page, 1);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Over a table the tooltip is its column's, under the column's header
// whether the pointer is on the header or on a cell; a combo column's
// drop-down button shows none.
TEST(Bulle, ATableShowsTheColumnUnderThePointer) {
  vz::Application(R"(window FICHE
title "Bulles"
size 340 170
table TAB 10 10 320 120 flags 0682
column NOM 100 "Nom" tip "Nom du client"
combocolumn PAYS 110 "Pays" items "France,Belgique" button all tip "Pays de livraison"
column VILLE 80 "Ville"
sarbo
module FENETRE.INF
code
  PUSHSTR "TAB"
  PUSHSTR "Durand\x091\x09Lyon"
  CALLBI 0x32D 2
  PUSHSTR "TAB"
  PUSHSTR "Martin\x092\x09Namur"
  CALLBI 0x32D 2
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE"), tab = vz::Handle(prog.Key(), "FICHE.TAB");
  ASSERT_TRUE(fiche && tab);
  struct Place {
    win::RECT tete[3];
    std::int16_t haut, pas;
  };
  const Place pl = vz::DansClient(tab, [](void* o) {
    const kv::TAB_Tableau* t = kv::pstTAB_Description(static_cast<kv::FEN_Objet*>(o));
    Place out{};
    for (std::int16_t n = 0; n < 3; ++n) {
      const kv::TAB_Colonne* c = kv::pTAB_Colonne(t, n);
      out.tete[n] = {c->rcCellule.left, 1, c->rcCellule.right, static_cast<std::int16_t>(t->rcLignes.top - 1)};
    }
    out.haut = t->rcLignes.top;
    out.pas = t->nPas;
    return out;
  });
  win::RECT ecran = Rect(static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(tab))->hObjet);
  auto Nom = [&] { return std::string(Objet(fiche) ? Objet(fiche)->stEntete.szNom : ""); };

  // On the first column's header: its text, 10 pixels in from the header
  // cell's left, under the header.
  win::inject::MouseMove(ecran.left + (pl.tete[0].left + pl.tete[0].right) / 2, ecran.top + pl.haut / 2);
  ASSERT_TRUE(Attend([&] { return Montree(fiche); }));
  EXPECT_EQ(Nom(), "NOM");
  const win::RECT r = Rect(Bulle(fiche).hBulle);
  EXPECT_EQ(r.left, ecran.left + pl.tete[0].left + 10);
  EXPECT_GE(r.top, ecran.top + pl.tete[0].bottom + 8);
  win::RECT zone = Rect(fiche);
  zone.bottom = static_cast<std::int16_t>(std::max(zone.bottom + 0, r.bottom + 4));
  std::string why = win::gfx::png::CheckGolden(Ecran(zone), std::string(KV_CHP_GOLDEN_DIR) + "/bulle_colonne.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // On a cell of the combo column, left of its button: that column's,
  // placed by its header.
  const std::int16_t ligne = static_cast<std::int16_t>(ecran.top + pl.haut + pl.pas / 2 + 1);
  win::inject::MouseMove(ecran.left + pl.tete[1].left + 20, ligne);
  ASSERT_TRUE(Attend([&] { return Montree(fiche) && Nom() == "PAYS"; })) << Nom();
  EXPECT_EQ(Rect(Bulle(fiche).hBulle).left, ecran.left + pl.tete[1].left + 10);
  // Its drop-down button and a column without a text show none.
  win::inject::MouseMove(ecran.left + pl.tete[1].right - 5, ligne);
  EXPECT_TRUE(Attend([&] { return !Montree(fiche); }));
  win::inject::MouseMove(ecran.left + pl.tete[2].left + 20, ligne);
  Patiente(900);
  EXPECT_FALSE(Montree(fiche));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
