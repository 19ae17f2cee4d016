// The display states of every kind of control, set by Sarbo code as a
// button's click runs it and read back the same way: each kind stands in
// four copies, the first left normal, the others greyed, inactive and
// invisible. A greyed or inactive control takes no click and no focus; an
// inactive input field keeps its window enabled; an invisible one is
// hidden; setting the normal state brings every copy back. The kinds that
// take the focus are also shown focused, reached by Tab.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_selecteur.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "support.h"
#include "vazovar/fen.h"
#include "bmp.h"
#include "vz.h"
#include "win/input.h"
#include "win/message.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/rect.h"
#include "win/window.h"

namespace {

// The kinds, one row each: the statement that makes a copy (NAME, X and Y
// filled in) and the row's height.
struct Genre {
  const char* prefix;
  const char* statement;
  int height;
};
const Genre kGenres[] = {
    {"LB", "label %s %d %d 130 16 \"Libell\xE9\"", 20},
    {"SA", "field %s %d %d 130 -1 \"\"", 26},
    {"BO", "button %s %d %d 80 24 \"&Bouton\"", 28},
    {"CA", "checkboxes %s %d %d -1 -1 \"Cases\" options \"Une|Deux\"", 58},
    {"SE", "selector %s %d %d -1 -1 \"Choix\" options \"Oui|Non\"", 58},
    {"AS", "scrollbar %s %d %d 130 -1 range 0 10 page 4 horizontal", 22},
    {"LI", "list %s %d %d 130 -1 \"Liste :\" rows 2", 58},
    {"CO", "combo %s %d %d 130 -1 \"Combo :\" items \"Lyon,Paris\"", 44},
    {"IM", "image %s %d %d -1 -1 \"DISQUE.BMP\"", 22},
    {"PB", "button %s %d %d 40 24 \"\" picture \"DISQUE.BMP\"", 28},
    {"TA", "table %s %d %d 130 64\ncolumn %sC 100 \"Nom\"", 70},
};
// Sarbo's states of the copies: normal, greyed, inactive, invisible.
const int kEtats[] = {0, 4, 1, 2};
constexpr int COLONNE = 145;

std::string Nom(const Genre& g, int copy) { return std::string(g.prefix) + std::to_string(copy); }

// The window: the rows of copies, a field for the states read back and the
// two buttons whose code sets the states and brings them back.
std::string Fenetre() {
  std::string d = "window FICHE\ntitle \"\xC9tats\"\nsize 590 542\n";
  int y = 8;
  for (const Genre& g : kGenres) {
    for (int copy = 0; copy < 4; ++copy) {
      char line[256];
      std::string name = Nom(g, copy);
      std::snprintf(line, sizeof line, g.statement, name.c_str(), 8 + COLONNE * copy, y, name.c_str());
      d += std::string(line) + "\n";
    }
    y += g.height;
  }
  d += "field LUS 8 " + std::to_string(y + 4) + " 420 -1 \"\" length 40\n";
  d += "button ETATS 440 " + std::to_string(y + 2) + " 60 24 \"\xC9tats\"\n";
  d += "button NORMAL 510 " + std::to_string(y + 2) + " 70 24 \"Normal\"\n";
  // ETATS sets the copies' states, then reads every copy's back into LUS;
  // NORMAL sets every copy normal and reads them back.
  auto module = [&](const char* name, bool normal) {
    d += std::string("module ") + name + ".SOR\nvar LUS none flags=ext\n";
    for (const Genre& g : kGenres)
      for (int copy = 1; copy < 4; ++copy) d += "var " + Nom(g, copy) + " none flags=ext\n";
    d += "code\n";
    for (const Genre& g : kGenres)
      for (int copy = 1; copy < 4; ++copy)
        d += "  SETPROP 1\n  PUSHREF " + Nom(g, copy) + "\n  PUSHI16 " + std::to_string(normal ? 0 : kEtats[copy]) +
             "\n  ASSIGN\n";
    d += "  PUSHREF LUS\n  PUSHSTR \"\"\n";
    for (const Genre& g : kGenres)
      for (int copy = 1; copy < 4; ++copy) d += "  SETPROP 1\n  PUSHVAL " + Nom(g, copy) + "\n  ADD\n";
    d += "  ASSIGN\n  RET\nend\n";
  };
  // The lists and tables are filled at opening.
  d += "sarbo\nmodule FENETRE.INF\n";
  for (int copy = 0; copy < 4; ++copy) d += "var SA" + std::to_string(copy) + " none flags=ext\n";
  d += "code\n";
  for (int copy = 0; copy < 4; ++copy)
    for (const char* row : {"Lyon", "Paris"})
      d += "  PUSHSTR \"LI" + std::to_string(copy) + "\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x304 2\n" +
           "  PUSHSTR \"TA" + std::to_string(copy) + "\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x32D 2\n";
  for (int copy = 0; copy < 4; ++copy) d += "  PUSHREF SA" + std::to_string(copy) + "\n  PUSHSTR \"Texte\"\n  ASSIGN\n";
  d += "  RET\nend\n";
  module("ETATS", false);
  module("NORMAL", true);
  d += "endsarbo\n";
  return d;
}

std::string Attendus(bool normal) {
  std::string s;
  for (std::size_t i = 0; i < std::size(kGenres); ++i)
    for (int copy = 1; copy < 4; ++copy) s += std::to_string(normal ? 0 : kEtats[copy]);
  return s;
}

void Clique(win::HWND h, int dx = -1, int dy = -1) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click(dx < 0 ? (r.left + r.right) / 2 : r.left + dx, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy);
}

kv::FEN_Objet* Objet(std::uint16_t key, const std::string& name) {
  return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(key, ("FICHE." + name).c_str())));
}

// Every window a control shows: its object window, its control window and
// its options' buttons.
std::vector<win::HWND> Fenetres(const kv::FEN_Objet* o) {
  // The records are packed: their fields are read by value.
  std::vector<win::HWND> out;
  win::HWND object = o->hObjet, control = o->hControle;
  if (object) out.push_back(object);
  if (control && control != object) out.push_back(control);
  std::int16_t n = 0;
  const kv::CHP_Option* rows = kv::pCHP_Options(o, &n);
  for (std::int16_t i = 0; rows && i < n; ++i) {
    win::HWND button = rows[i].hBouton;
    out.push_back(button);
  }
  return out;
}

// The application and its picture: a dark disc on white, whose greyed
// look is the disc's relief.
void Installe() {
  vz::Application(Fenetre());
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  ASSERT_TRUE(kvtest::WriteFile(app + "/DISQUE.BMP", chptest::Bmp(16, 16, [](int x, int y) -> std::uint32_t {
    int dx = 2 * x - 15, dy = 2 * y - 15;
    return dx * dx + dy * dy < 12 * 12 ? 0x000080 : 0xFFFFFF;
  })));
}

// The program's window once it shows, 0 when it does not.
win::HWND Fiche(const vz::Programme& prog) {
  win::HWND fiche = 0;
  vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); });
  return fiche && win::IsWindowVisible(fiche) ? fiche : 0;
}

TEST(Etats, EveryKindGreyedInactiveAndInvisibleFromSarbo) {
  ASSERT_NO_FATAL_FAILURE(Installe());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = Fiche(prog);
  ASSERT_TRUE(fiche);
  win::HWND lus = vz::Handle(prog.Key(), "FICHE.LUS");
  ASSERT_TRUE(lus);
  for (const Genre& g : kGenres)
    for (int copy = 0; copy < 4; ++copy) ASSERT_TRUE(Objet(prog.Key(), Nom(g, copy))) << Nom(g, copy);

  Clique(vz::Handle(prog.Key(), "FICHE.ETATS"));
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(lus) == Attendus(false); })) << vz::Texte(lus);
  for (const Genre& g : kGenres) {
    SCOPED_TRACE(g.prefix);
    vz::DansClient(fiche, [&](void*) {
      for (int copy = 0; copy < 4; ++copy) {
        const kv::FEN_Objet* o = Objet(prog.Key(), Nom(g, copy));
        for (win::HWND h : Fenetres(o)) {
          EXPECT_EQ(win::IsWindowVisible(h) != 0, copy != 3) << Nom(g, copy);
        }
      }
      // A greyed control's windows are disabled, but for the caption's
      // window of a control that has another; an inactive input field's
      // edit window alone stays enabled.
      const kv::FEN_Objet* grise = Objet(prog.Key(), Nom(g, 1));
      for (win::HWND h : Fenetres(grise)) {
        if (h != grise->hObjet || !grise->hControle || grise->hControle == grise->hObjet) {
          EXPECT_FALSE(win::IsWindowEnabled(h));
        }
      }
      const kv::FEN_Objet* inactif = Objet(prog.Key(), Nom(g, 2));
      if (inactif->nType == kv::O_SAISIE) {
        EXPECT_TRUE(win::IsWindowEnabled(inactif->hControle));
      }
      EXPECT_FALSE(kv::bCHP_PeutPrendreFocus(grise));
      EXPECT_FALSE(kv::bCHP_PeutPrendreFocus(inactif));
      return 0;
    });
  }
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/etats.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Clicks on greyed and inactive copies change nothing: the boxes stay
  // unchecked and the focus stays where the click on the normal copy put it.
  win::HWND normal = Objet(prog.Key(), "SA0")->hControle;
  Clique(normal);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == normal; }));
  for (int copy = 1; copy < 3; ++copy) {
    Clique(Objet(prog.Key(), Nom(kGenres[1], copy))->hControle);
    Clique(Objet(prog.Key(), Nom(kGenres[3], copy))->hObjet, 20, 28);
  }
  vz::Attend([] { return false; });
  EXPECT_EQ(win::GetFocus(), normal);
  for (int copy = 1; copy < 3; ++copy) {
    std::int16_t n = 0;
    const kv::CHP_Option* rows = kv::pCHP_Options(Objet(prog.Key(), Nom(kGenres[3], copy)), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(rows[0].cCoche, 0) << copy;
  }

  Clique(vz::Handle(prog.Key(), "FICHE.NORMAL"));
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(lus) == Attendus(true); })) << vz::Texte(lus);
  for (const Genre& g : kGenres)
    for (int copy = 1; copy < 4; ++copy)
      for (win::HWND h : Fenetres(Objet(prog.Key(), Nom(g, copy)))) {
        EXPECT_TRUE(win::IsWindowVisible(h) && win::IsWindowEnabled(h)) << Nom(g, copy);
      }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// The focused look of every kind that takes the focus, reached by Tab
// from the first field as a person moves through the window: for each
// kind, its second copy (unfocused) and its first once focused, side by
// side in one picture.
TEST(Etats, EveryKindFocusedAsTabReachesIt) {
  ASSERT_NO_FATAL_FAILURE(Installe());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = Fiche(prog);
  ASSERT_TRUE(fiche);
  const char* kFocus[] = {"SA", "BO", "CA", "SE", "LI", "CO", "TA"};
  auto owns = [&](const kv::FEN_Objet* o, win::HWND focus) {
    for (win::HWND h : Fenetres(o))
      if (h == focus || win::IsChild(h, focus)) return true;
    return false;
  };
  // A control's area on the window's picture, a little round it.
  auto zone = [&](const kv::FEN_Objet* o) {
    win::RECT r{}, frame;
    for (win::HWND h : Fenetres(o)) {
      win::RECT one;
      win::GetWindowRect(h, &one);
      win::UnionRect(&r, &r, &one);
    }
    win::GetWindowRect(fiche, &frame);
    win::OffsetRect(&r, -frame.left, -frame.top);
    win::InflateRect(&r, 3, 3);
    return r;
  };
  std::vector<win::gfx::Surface> rows;
  win::HWND first = Objet(prog.Key(), "SA0")->hControle;
  Clique(first);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == first; }));
  std::size_t next = 0;
  win::HWND was = 0;
  for (int tabs = 0; next < std::size(kFocus) && tabs < 80; ++tabs) {
    const kv::FEN_Objet* focused = Objet(prog.Key(), std::string(kFocus[next]) + "0");
    vz::Attend([&] { return win::GetFocus() && win::GetFocus() != was; });
    was = win::GetFocus();
    if (owns(focused, was)) {
      vz::Attend([] { return false; });  // the focus drawn
      win::gfx::Surface shot = vz::Capture(fiche);
      win::RECT a = zone(Objet(prog.Key(), std::string(kFocus[next]) + "1")), b = zone(focused);
      int w = a.right - a.left, h = a.bottom - a.top;
      win::gfx::Surface row = win::gfx::MakeSurface(2 * w + 8, h, 24, 0x808080);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          row.Row(y)[x] = shot.Row(a.top + y)[a.left + x];
          row.Row(y)[w + 8 + x] = shot.Row(b.top + y)[b.left + x];
        }
      rows.push_back(row);
      ++next;
    }
    vz::Touche(win::VK_TAB);
  }
  ASSERT_EQ(next, std::size(kFocus)) << "not reached by Tab: " << kFocus[next];
  int width = 0, height = 0;
  for (const auto& r : rows) {
    width = std::max(width, r.width);
    height += r.height + 4;
  }
  win::gfx::Surface mosaic = win::gfx::MakeSurface(width, height, 24, 0x808080);
  int y0 = 0;
  for (const auto& r : rows) {
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) mosaic.Row(y0 + y)[x] = r.Row(y)[x];
    y0 += r.height + 4;
  }
  std::string why = win::gfx::png::CheckGolden(mosaic, std::string(KV_CHP_GOLDEN_DIR) + "/etats_focus.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A field greyed while it holds the focus sends it on to the next control
// in tab order, the next field.
TEST(Etats, AFocusedFieldGreyedSendsTheFocusOn) {
  ASSERT_NO_FATAL_FAILURE(Installe());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = Fiche(prog);
  ASSERT_TRUE(fiche);
  kv::FEN_Objet* sa1 = Objet(prog.Key(), "SA1");
  win::HWND edit = sa1->hControle, suivant = Objet(prog.Key(), "SA2")->hControle;
  Clique(edit);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == edit; }));
  vz::DansClient(fiche, [&](void*) { return kv::nCHP_ChangeEtat(sa1, 0, kv::OBJ_GRISE, -1, 3); });
  win::PostMessage(fiche, win::WM_NULL, 0, 0);  // the program's loop wakes to its events
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == suivant; }));
  EXPECT_FALSE(win::IsWindowEnabled(edit));
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
