// A window larger than its client area as a person uses it: made smaller by
// its sizing frame it shows both scroll bars (the vertical one narrows the
// area so that the horizontal one is needed too), scrolls its fields by
// clicks on the track, the arrow and a dragged thumb, keeps its message bar
// still, scrolls a field reached by Tab into view, and shows no bar once
// it is made large enough again.
#include <set>
#include <string>

#include "display/png.h"
#include "gdi/surface.h"
#include "lib/style.h"
#include "vz.h"
#include "controls/chp_objet.h"
#include "vazovar/fen.h"
#include "win/input.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "D\xe9filement"
frame sizeable
maximise on
scrollbars
messagebar
size 360 600
label LHAUT 10 12 -1 -1 "Haut"
field HAUT 80 10 150 -1 ""
label LMILIEU 10 292 -1 -1 "Milieu"
field MILIEU 80 290 150 -1 ""
label LBAS 10 552 -1 -1 "Bas"
field BAS 80 550 150 -1 ""
button OK 250 550 60 24 "OK"
)";

std::uint32_t Style(win::HWND h) { return static_cast<std::uint32_t>(win::GetWindowLong(h, win::GWL_STYLE)); }
bool Barres(win::HWND h, std::uint32_t bars) { return (Style(h) & (win::WS_HSCROLL | win::WS_VSCROLL)) == bars; }

// A control's top-left corner in its window's client area.
win::POINT Coin(win::HWND window, win::HWND control) {
  win::RECT r;
  win::GetWindowRect(control, &r);
  win::POINT p{r.left, r.top};
  win::ScreenToClient(window, &p);
  return p;
}

// The window's bottom edge dragged by `dy` with the mouse.
void TireBord(win::HWND h, int dy) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  int x = (r.left + r.right) / 2, y = r.bottom - 2;
  win::inject::MouseMove(x, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  // The frame follows the mouse once the window has taken the press.
  vz::Attend([] { return win::GetCapture() != 0; });
  win::inject::MouseMove(x, y + dy / 2);
  win::inject::MouseMove(x, y + dy);
  vz::Attend([&] {
    win::RECT now;
    win::GetWindowRect(h, &now);
    return now.bottom != r.bottom;
  });
  win::inject::MouseButton(win::inject::Button::left, false);
}

// The vertical bar in screen co-ordinates (beside the client area).
win::RECT BarreVerticale(win::HWND h) {
  win::RECT c;
  win::GetClientRect(h, &c);
  win::POINT o{c.right, 0};
  win::ClientToScreen(h, &o);
  return win::RECT{o.x, o.y, static_cast<std::int16_t>(o.x + win::GetSystemMetrics(win::SM_CXVSCROLL)),
                   static_cast<std::int16_t>(o.y + c.bottom)};
}

TEST(Defilement, AWindowSmallerThanItsDescriptionScrollsItsFields) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND haut = vz::Handle(prog.Key(), "FICHE.HAUT"), milieu = vz::Handle(prog.Key(), "FICHE.MILIEU");
  win::HWND bas = vz::Handle(prog.Key(), "FICHE.BAS");
  ASSERT_TRUE(haut && milieu && bas);
  win::RECT client;
  win::GetClientRect(fiche, &client);
  // Everything fits: no bar.
  if (client.bottom >= 600) {
    EXPECT_TRUE(Barres(fiche, 0));
  }
  const win::POINT basAuDepart = Coin(fiche, bas);

  // Made smaller: the vertical bar takes room from the width, so the
  // horizontal one shows too.
  TireBord(fiche, 300 - client.bottom);
  ASSERT_TRUE(vz::Attend([&] { return Barres(fiche, win::WS_HSCROLL | win::WS_VSCROLL); })) << std::hex << Style(fiche);
  win::GetClientRect(fiche, &client);
  EXPECT_LT(client.right, 360);
  int low = 0, high = 0;
  win::GetScrollRange(fiche, win::SB_VERT, &low, &high);
  EXPECT_EQ(high, 600 - client.bottom);
  win::GetScrollRange(fiche, win::SB_HORZ, &low, &high);
  EXPECT_EQ(high, 360 - client.right);
  const int range = 600 - client.bottom;
  ASSERT_LT(range, 400);

  // A click on the track below the thumb: a page of 200, the fields moved
  // up by as much; a second page goes only as far as the range.
  win::RECT bar = BarreVerticale(fiche);
  const int x = (bar.left + bar.right) / 2, arrow = win::GetSystemMetrics(win::SM_CYVSCROLL);
  win::inject::Click(x, bar.bottom - arrow - 3);
  ASSERT_TRUE(vz::Attend([&] { return win::GetScrollPos(fiche, win::SB_VERT) == 200; }));
  EXPECT_EQ(Coin(fiche, bas).y, basAuDepart.y - 200);
  EXPECT_EQ(Coin(fiche, bas).x, basAuDepart.x);
  win::inject::Click(x, bar.bottom - arrow - 3);
  ASSERT_TRUE(vz::Attend([&] { return win::GetScrollPos(fiche, win::SB_VERT) == range; }));
  EXPECT_EQ(Coin(fiche, bas).y, basAuDepart.y - range);
  // The message bar stays along the bottom.
  win::HWND message = win::GetWindow(fiche, win::GW_CHILD);
  for (; message; message = win::GetWindow(message, win::GW_HWNDNEXT)) {
    char cls[16] = {};
    win::GetClassName(message, cls, sizeof cls);
    if (std::string(cls).rfind("BARMESS", 0) == 0) break;
  }
  ASSERT_NE(message, 0);
  win::RECT mr;
  win::GetWindowRect(message, &mr);
  win::POINT mp{mr.left, mr.bottom};
  win::ScreenToClient(fiche, &mp);
  EXPECT_EQ(mp.y, client.bottom + 1);

  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/defilement.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // The up arrow: a line of 10.
  win::inject::Click(x, bar.top + arrow / 2);
  ASSERT_TRUE(vz::Attend([&] { return win::GetScrollPos(fiche, win::SB_VERT) == range - 10; }));
  EXPECT_EQ(Coin(fiche, bas).y, basAuDepart.y - range + 10);
  // The thumb dragged to the top: the fields back where they were.
  int thumb = bar.top + arrow + arrow / 2 + (bar.bottom - bar.top - 3 * arrow) * (range - 10) / range;
  win::inject::MouseMove(x, thumb);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(x, thumb - 40);
  win::inject::MouseMove(x, bar.top);
  win::inject::MouseButton(win::inject::Button::left, false);
  ASSERT_TRUE(vz::Attend([&] { return win::GetScrollPos(fiche, win::SB_VERT) == 0; }));
  EXPECT_EQ(Coin(fiche, bas).y, basAuDepart.y);

  // Tab from the top field reaches one out of sight: it is scrolled into
  // view, whole.
  win::RECT hr;
  win::GetWindowRect(haut, &hr);
  win::inject::Click(hr.left + 5, hr.top + 5);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == haut; }));
  vz::Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == milieu; }));
  win::RECT mi;
  win::GetWindowRect(milieu, &mi);
  win::POINT top = Coin(fiche, milieu);
  EXPECT_GE(top.y, 0);
  EXPECT_LE(top.y + (mi.bottom - mi.top), mp.y - (mr.bottom - mr.top));
  EXPECT_GT(win::GetScrollPos(fiche, win::SB_VERT), 0);

  // Large enough again: no bar, the fields where the description puts them.
  win::GetClientRect(fiche, &client);
  TireBord(fiche, 620 - client.bottom);
  ASSERT_TRUE(vz::Attend([&] { return Barres(fiche, 0); })) << std::hex << Style(fiche);
  EXPECT_EQ(Coin(fiche, bas).y, basAuDepart.y);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A scroll-bar field of the immediate kind runs its modification code at
// once: while its thumb is still being dragged, and by the time the bar's
// message has been handled.
TEST(Defilement, AnImmediateScrollBarRunsItsCodeWhileItsThumbIsDragged) {
  vz::Application(R"(window FICHE
title "Ascenseur"
size 220 140
scrollbar ASC 20 10 -1 100 range 0 10 page 4 immediate
field VAL 90 10 100 -1 "Valeur :"
sarbo
module ASC.ACC
var VAL none flags=ext
var ASC none flags=ext
code
  PUSHREF VAL
  PUSHVAL ASC
  ASSIGN
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND asc = vz::Handle(prog.Key(), "FICHE.ASC"), val = vz::Handle(prog.Key(), "FICHE.VAL");
  ASSERT_TRUE(asc && val);
  win::RECT r;
  win::GetWindowRect(asc, &r);
  const int x = (r.left + r.right) / 2, arrow = win::GetSystemMetrics(win::SM_CYVSCROLL);
  win::inject::MouseMove(x, r.top + arrow + arrow / 2);
  win::inject::MouseButton(win::inject::Button::left, true);
  vz::Attend([] { return win::GetCapture() != 0; });
  win::inject::MouseMove(x, r.bottom - arrow - arrow / 2);
  // The button is still down: the value is there already.
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(val) == "10"; })) << vz::Texte(val);
  EXPECT_NE(win::GetCapture(), 0);
  win::inject::MouseButton(win::inject::Button::left, false);
  // At once: the code has run when the bar's message has been handled,
  // no event waits for the message loop.
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(asc));
  ASSERT_TRUE(o && o->hControle);
  win::SendMessage(fiche, win::WM_VSCROLL, win::SB_LINEUP, win::MAKELONG(0, o->hControle));
  EXPECT_EQ(vz::Texte(val), "9");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A field whose style draws no frame, on a yellow background, above a field
// framed by the default style; both typed into and left.
TEST(CadreControle, ABorderlessFieldIsEdgedWithItsBackgroundLeftOfAndAboveItsText) {
  vz::Application(R"(window FICHE
title "Cadres"
size 240 100
field NU 20 20 120 -1 "" style 2
field CADRE 20 56 120 -1 ""
)");
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "field 2\nframe none\nback 255 255 0\n"), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND nu = vz::Handle(prog.Key(), "FICHE.NU"), cadre = vz::Handle(prog.Key(), "FICHE.CADRE");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nu; }));
  win::inject::Type("Lyon");
  vz::Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == cadre; }));
  win::inject::Type("Metz");
  vz::Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nu; }));
  auto Pixel = [](win::HWND h, int dx, int dy) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    return win::gfx::Screen().Row(r.top + dy)[r.left + dx] & 0xFFFFFFu;
  };
  const std::uint32_t yellow = 0xFFFF00u, grey = 0xC0C0C0u;
  auto Bords = [&](const char* when) {
    win::RECT r;
    win::GetWindowRect(nu, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(Pixel(nu, -1, h / 2), yellow) << when;
    EXPECT_EQ(Pixel(nu, w / 2, -1), yellow) << when;
    EXPECT_EQ(Pixel(nu, -1, -1), yellow) << when;
    // One pixel only, and none right of or below it.
    EXPECT_EQ(Pixel(nu, -2, h / 2), grey) << when;
    EXPECT_EQ(Pixel(nu, w / 2, -2), grey) << when;
    EXPECT_EQ(Pixel(nu, w, h / 2), grey) << when;
    EXPECT_EQ(Pixel(nu, w / 2, h), grey) << when;
    // The framed field keeps its own frame's line there.
    EXPECT_EQ(Pixel(cadre, -1, 5), 0u) << when;
    EXPECT_EQ(Pixel(cadre, 5, -1), 0u) << when;
  };
  vz::Attend([] { return false; });
  Bords("typed into and left");
  // Its frame window painted again alone, then everything from scratch.
  win::HWND frame = vz::DansClient(nu, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hObjet; });
  win::InvalidateRect(frame, nullptr, 1);
  vz::Attend([] { return false; });
  Bords("its frame window painted again");
  win::RedrawWindow(0, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN);
  vz::Attend([] { return false; });
  Bords("all painted again");
  EXPECT_EQ(vz::Perime(nu), "");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}


// The colours of the ring `d` pixels outside a window (inside for d < 0:
// its own edge is -1), as the screen shows them.
std::set<std::uint32_t> Anneau(win::HWND h, int d) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  const int left = r.left - d, top = r.top - d, right = r.right - 1 + d, bottom = r.bottom - 1 + d;
  const win::gfx::Surface& s = win::gfx::Screen();
  std::set<std::uint32_t> out;
  for (int x = left; x <= right; ++x) out.insert({s.Row(top)[x] & 0xFFFFFFu, s.Row(bottom)[x] & 0xFFFFFFu});
  for (int y = top; y <= bottom; ++y) out.insert({s.Row(y)[left] & 0xFFFFFFu, s.Row(y)[right] & 0xFFFFFFu});
  return out;
}

// Two fields framed by the default style (a one-pixel line): the first
// left by a click on a button whose code sets the second's text. Their
// frame windows and edits are painted apart, in an order the display
// chooses: each alone, or all from scratch, show the same one-pixel line
// with the edit's white right inside it.
TEST(CadreControle, FramedFieldsKeepTheirOnePixelLineHoweverTheyArePainted) {
  vz::Application(R"(window FICHE
title "Cadres"
size 280 120
field NOM 10 10 150 -1 "Nom :"
field VILLE 10 40 150 -1 "Ville :"
button OK 60 80 70 24 "OK" default
sarbo
module OK.SOR
var VILLE none flags=ext
code
  PUSHREF VILLE
  PUSHSTR "Bonjour"
  ASSIGN
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  win::HWND ok = vz::Handle(prog.Key(), "FICHE.OK");
  ASSERT_TRUE(nom && ville && ok);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  win::RECT r;
  win::GetWindowRect(ok, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(ville) == "Bonjour"; })) << vz::Texte(ville);
  using Couleurs = std::set<std::uint32_t>;
  const std::uint32_t white = 0xFFFFFFu, black = 0, grey = 0xC0C0C0u;
  auto Cadres = [&](const std::string& when) {
    vz::Attend([] { return false; });
    for (win::HWND h : {nom, ville}) {
      const std::string what = when + (h == nom ? ", the field left" : ", the field set");
      EXPECT_EQ(Anneau(h, -1), Couleurs{white}) << what << ": the edit's own edge";
      EXPECT_EQ(Anneau(h, 1), Couleurs{black}) << what << ": the frame's line";
      EXPECT_EQ(Anneau(h, 2), Couleurs{grey}) << what << ": the window beyond it";
    }
  };
  Cadres("its text set by code");
  EXPECT_EQ(vz::Perime(fiche), "");
  Cadres("all painted again");
  for (win::HWND h : {nom, ville}) {
    win::HWND frame = vz::DansClient(h, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hObjet; });
    win::InvalidateRect(frame, nullptr, 1);
    Cadres("a frame window painted again");
    win::InvalidateRect(h, nullptr, 1);
    Cadres("an edit painted again");
  }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
