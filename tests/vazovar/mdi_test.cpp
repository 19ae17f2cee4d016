// An MDI mother with its menu bar and two daughters opened by its opening
// code inside its MDI client; the daughters switched by a click and by
// Ctrl+F6, arranged by their three-letter codes, and closed with the mother.
#include <memory>
#include <string>
#include <vector>

#include "../controls/bmp.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "kv/segment.h"
#include "lib/window.h"
#include "output/img_tramage.h"
#include "vazovar/fen.h"
#include "vazovar/fen_mdi.h"
#include "vz.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/gdiobj.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/mdi.h"
#include "win/menu.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/palette.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/text.h"
#include "win/window.h"

namespace {

const char kMere[] = R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
background colour 7
size 400 240
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3
menu 1 "&Cascade" number 4
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  PUSHSTR "D2=DOC.KVW"
  CALLBI 0x367 1
  RET
end
endsarbo
)";

const char kFille[] = R"(window DOC
title "Document"
frame sizeable
mdi daughter FICHE
size 200 100
label LIGNE 10 10 -1 -1 "Une fille"
field NOM 10 40 120 -1 ""
)";

std::string Classe(win::HWND h) {
  char t[32] = {};
  win::GetClassName(h, t, sizeof t);
  return t;
}

win::HWND Active(win::HWND client) {
  return static_cast<win::HWND>(win::LOWORD(static_cast<win::DWORD>(win::SendMessage(client, win::WM_MDIGETACTIVE, 0, 0))));
}

win::gfx::Surface Capture(int left, int top, int width, int height) {
  const win::gfx::Surface& s = win::gfx::Screen();
  win::gfx::Surface out = win::gfx::MakeSurface(width, height, 24, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.Row(y)[x] = s.Row(top + y)[left + x];
  return out;
}

class Mdi : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kMere);
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", kFille), "");
  }
  template <class F>
  auto Client(win::HWND w, F f) {
    return vz::DansClient(w, [&](void*) { return f(); });
  }
};

// A daughter opened modal refuses to open, with the box that says how it
// must be opened; opened as a daughter it opens.
TEST_F(Mdi, ADaughterOpenedModalIsRefused) {
  vz::Installe(R"(window FICHE
title "Gestion"
mdi mother
size 300 200
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x30E 1
  RET
end
endsarbo
)");
  std::size_t boxes = win::MsgBoxJournal().size();
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Attend([&] { return win::MsgBoxJournal().size() > boxes || prog.Done(); }));
  ASSERT_GT(win::MsgBoxJournal().size(), boxes);
  EXPECT_EQ(win::MsgBoxJournal()[boxes].text, "La fille MDI D1 doit \xEAtre ouverte avec OuvreFille");
  // Every box the refusal shows answered.
  for (int i = 0; i < 5 && !vz::Handle(prog.Key(), "FICHE"); ++i) {
    vz::Attend([] { return false; });
    vz::Touche(win::VK_RETURN);
  }
  EXPECT_EQ(vz::Handle(prog.Key(), "D1"), 0);
  win::HWND mere = vz::Montre(prog, "FICHE");
  ASSERT_NE(mere, 0);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

TEST_F(Mdi, DaughtersLiveInTheMothersClientAndAreSwitchedArrangedAndClosed) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND mere = 0, d1 = 0, d2 = 0;
  ASSERT_TRUE(vz::Attend([&] {
    mere = vz::Handle(prog.Key(), "FICHE");
    d1 = vz::Handle(prog.Key(), "D1");
    d2 = vz::Handle(prog.Key(), "D2");
    return mere && d1 && d2 && win::IsWindowVisible(mere) && win::IsWindowVisible(d2);
  }));
  win::HWND client = win::GetParent(d1);
  EXPECT_EQ(Classe(client), "MDICLIENT");
  EXPECT_EQ(win::GetParent(client), mere);
  EXPECT_EQ(win::GetParent(d2), client);
  // The client fills the mother's client area (no bars).
  win::RECT rm, rc;
  win::GetClientRect(mere, &rm);
  win::GetWindowRect(client, &rc);
  EXPECT_EQ(rc.right - rc.left, rm.right);
  EXPECT_GE(rc.bottom - rc.top, rm.bottom);
  EXPECT_NE(win::GetMenu(mere), 0);

  // Only the first three letters count, in any case.
  auto* mother = Client(mere, [&] { return kv::pstFEN_ContexteDeHandle(mere); });
  ASSERT_NE(mother, nullptr);
  auto Commande = [&](const char* code) { Client(mere, [&] { kv::vMDI_Commande(mother, code); return 0; }); };
  auto Rect = [](win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    return r;
  };
  Commande("mosaique");
  EXPECT_EQ(vz::Perime(mere), "") << "tiled";
  win::RECT a = Rect(d1), b = Rect(d2);
  EXPECT_TRUE(a.top == b.top || a.left == b.left) << "tiled side by side";
  EXPECT_FALSE(a.left == b.left && a.top == b.top);
  // The last opened is active; Ctrl+F6 goes on to the next; a click on the
  // other's caption activates it.
  EXPECT_EQ(Active(client), d2);
  win::inject::Key(win::VK_CONTROL, 0, true);
  vz::Touche(win::VK_F6);
  win::inject::Key(win::VK_CONTROL, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return Active(client) == d1; }));
  win::RECT r2 = Rect(d2);
  win::inject::Click(r2.left + 40, r2.top + 8);
  ASSERT_TRUE(vz::Attend([&] { return Active(client) == d2; }));

  win::RECT rw;
  win::GetWindowRect(mere, &rw);
  std::string why = win::gfx::png::CheckGolden(Capture(rw.left, rw.top, rw.right - rw.left, rw.bottom - rw.top),
                                               std::string(KV_VZ_GOLDEN_DIR) + "/mdi.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Tiled, the daughters fit: the client shows no bar. One dragged by its
  // caption beyond the right edge gives the client its horizontal bar, whose
  // arrow scrolls the daughters.
  auto Barres = [&] { return win::GetWindowLong(client, win::GWL_STYLE) & (win::WS_HSCROLL | win::WS_VSCROLL); };
  EXPECT_EQ(Barres(), 0);
  win::RECT before = Rect(d2);
  // Away from the click that activated it: no double click.
  win::inject::MouseMove(before.left + 90, before.top + 8);
  win::inject::MouseButton(win::inject::Button::left, true);
  vz::Attend([] { return win::GetCapture() != 0; });
  win::inject::MouseMove(before.left + 190, before.top + 8);
  vz::Attend([&] { return false; });
  win::inject::MouseButton(win::inject::Button::left, false);
  // (The horizontal bar takes room from the height: the vertical one shows too.)
  ASSERT_TRUE(vz::Attend([&] { return (Barres() & win::WS_HSCROLL) != 0; })) << Barres();
  int low = 0, high = 0;
  win::GetScrollRange(client, win::SB_HORZ, &low, &high);
  win::RECT cr;
  win::GetClientRect(client, &cr);
  win::POINT right{Rect(d2).right, 0};
  win::ScreenToClient(client, &right);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, right.x - cr.right);
  win::RECT moved = Rect(d2), edge;
  win::GetWindowRect(client, &edge);
  // The right arrow, left of the corner the two bars leave.
  win::inject::Click(edge.right - win::GetSystemMetrics(win::SM_CXVSCROLL) - win::GetSystemMetrics(win::SM_CXHSCROLL) / 2,
                     edge.bottom - 2 - win::GetSystemMetrics(win::SM_CYHSCROLL) / 2);
  ASSERT_TRUE(vz::Attend([&] { return Rect(d2).left < moved.left; }));
  EXPECT_EQ(Rect(d1).left - a.left, Rect(d2).left - moved.left) << "both daughters move";
  Commande("mosaique");
  ASSERT_TRUE(vz::Attend([&] { return Barres() == 0; }));
  a = Rect(d1);
  b = Rect(d2);

  Commande("xyz");
  EXPECT_EQ(Rect(d1).left, a.left);
  EXPECT_EQ(Rect(d2).top, b.top);
  Commande("Cascade");
  a = Rect(d1), b = Rect(d2);
  EXPECT_NE(a.left, b.left);
  EXPECT_NE(a.top, b.top);

  // Minimising posts to each daughter; restoring brings them back.
  Commande("ICONES");
  ASSERT_TRUE(vz::Attend([&] { return win::IsIconic(d1) && win::IsIconic(d2); }));
  Commande("restaure");
  ASSERT_TRUE(vz::Attend([&] { return !win::IsIconic(d1) && !win::IsIconic(d2); }));

  // Ctrl+F4 closes the active daughter, even when it comes to the mother
  // itself (the focus on one of its bars).
  win::HWND closed = Active(client);
  win::inject::Key(win::VK_CONTROL, 0, true);
  ASSERT_TRUE(vz::Attend([&] { return win::GetKeyState(win::VK_CONTROL) < 0; }));
  kv::fen::MSG f4{};
  f4.hwnd = mere;
  f4.message = win::WM_KEYDOWN;
  f4.wParam = win::VK_F4;
  EXPECT_TRUE(Client(mere, [&] { return kv::bMDI_Accelerateur(&f4); }));
  win::inject::Key(win::VK_CONTROL, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(closed); }));
  EXPECT_TRUE(win::IsWindow(closed == d1 ? d2 : d1));

  // Closing the mother ends the program with its daughters.
  win::PostMessage(mere, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_FALSE(win::IsWindow(d1));
  EXPECT_FALSE(win::IsWindow(d2));
}

// A daughter opened by the mother's opening code runs opening code of its
// own, in its own interpreter context; the daughter takes clicks (it is
// not modal).
TEST(MdiCode, ADaughtersOpeningCodeRunsInsideTheMothersOpeningCode) {
  vz::Application(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 400 240
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  RET
end
endsarbo
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", R"(window DOC
title "Document"
mdi daughter FICHE
size 200 100
field NOM 10 10 120 -1 ""
button OK 10 40 60 24 "OK"
sarbo
module FENETRE.INF
var NOM none flags=ext
code
  PUSHREF NOM
  PUSHSTR "ouverte"
  ASSIGN
  RET
end
module OK.SOR
var NOM none flags=ext
code
  PUSHREF NOM
  PUSHSTR "clic"
  ASSIGN
  RET
end
endsarbo
)"), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND d1 = 0, nom = 0, ok = 0;
  ASSERT_TRUE(vz::Attend([&] {
    d1 = vz::Handle(prog.Key(), "D1");
    nom = vz::Handle(prog.Key(), "D1.NOM");
    ok = vz::Handle(prog.Key(), "D1.OK");
    return d1 && nom && ok && win::IsWindowVisible(d1);
  }));
  auto texte = [&] {
    char t[32] = {};
    win::GetWindowText(nom, t, sizeof t);
    return std::string(t);
  };
  EXPECT_TRUE(vz::Attend([&] { return texte() == "ouverte"; })) << texte();
  win::RECT r;
  win::GetWindowRect(ok, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return texte() == "clic"; })) << texte();
  win::PostMessage(vz::Handle(prog.Key(), "FICHE"), win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// A 256-colour picture of 16 x 16 whose pixel (x, y) has entry 16y + x,
// entry i being RGB(i, 0x40, 0x90): colours a palette screen shows only
// once the picture's palette is realised.
std::string Teintes() {
  return chptest::Bmp8(16, 16, [](int i) { return static_cast<std::uint32_t>(i) << 16 | 0x4090; },
                       [](int x, int y) { return static_cast<std::uint8_t>(16 * y + x); });
}

// On a 256-colour screen: the mother asks its active daughter, which
// realises the palette of its picture; a palette change heard by the mother
// reaches the daughters, and the one that caused it does not realise again.
TEST(MdiPalette, TheActiveDaughterRealisesThePaletteOfItsPicture) {
  kvtest::FreshSession("[Display]\nBits=8\n");
  win::gfx::ResetScreen();
  // The tests after this one get the usual screen back.
  struct Ecran {
    ~Ecran() {
      kvtest::FreshSession();
      win::gfx::ResetScreen();
    }
  } ecran;
  vz::Installe(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 400 240
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  PUSHSTR "D2=PHOTO.KVW"
  CALLBI 0x367 1
  RET
end
endsarbo
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", kFille), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\PHOTO.KVW", R"(window PHOTO
title "Photo"
mdi daughter FICHE
size 200 100
image VUE 10 10 16 16 "C:\\APP\\TEINTES.BMP"
)"), "");
  ASSERT_TRUE(kvtest::WriteFile(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP/TEINTES.BMP", Teintes()));
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND mere = 0, d1 = 0, d2 = 0, vue = 0;
  ASSERT_TRUE(vz::Attend([&] {
    mere = vz::Handle(prog.Key(), "FICHE");
    d1 = vz::Handle(prog.Key(), "D1");
    d2 = vz::Handle(prog.Key(), "D2");
    vue = vz::Handle(prog.Key(), "D2.VUE");
    return mere && d1 && d2 && vue && win::IsWindowVisible(d2);
  }));
  win::HWND client = win::GetParent(d2);
  ASSERT_EQ(Active(client), d2);
  auto Pixel = [&](int x, int y) {
    win::POINT p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    win::ClientToScreen(vue, &p);
    return win::gfx::Screen().Row(p.y)[p.x] & 0xFFFFFFu;
  };
  // The picture's own colours, exact.
  EXPECT_TRUE(vz::Attend([&] { return vz::Perime(d2).empty() && Pixel(7, 3) == 0x37'4090u; })) << std::hex << Pixel(7, 3);
  EXPECT_EQ(Pixel(12, 9), 0x9C'4090u);

  // The mother's answer is the active daughter's; a daughter without a
  // picture realises nothing.
  EXPECT_EQ(win::SendMessage(d1, win::WM_QUERYNEWPALETTE, 0, 0), 0);
  // Another palette realised elsewhere takes the system's entries; the
  // change reaches the daughter through its mother and it realises its
  // palette again in the background.
  kv::IMG_Palette other;
  for (int i = 0; i < 256; ++i) other.entrees[i] = {static_cast<std::uint8_t>(255 - i), 0x10, 0x20, 0};
  other.wVersion = 0x300, other.wEntrees = 256;
  const win::HPALETTE pal = win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(&other));
  win::ValidateRect(vue, nullptr);
  const win::HDC dc = win::GetDC(0);
  const win::HPALETTE old = win::SelectPalette(dc, pal, 0);
  EXPECT_GT(win::RealizePalette(dc), 0u);
  win::RECT update{};
  EXPECT_TRUE(win::GetUpdateRect(vue, &update, 0)) << "the picture is repainted with the colours it got";
  // Its own change is not realised again.
  win::ValidateRect(vue, nullptr);
  EXPECT_EQ(win::SendMessage(d2, win::WM_PALETTECHANGED, d2, 0), 0);
  EXPECT_FALSE(win::GetUpdateRect(vue, &update, 0));
  // The mother activated again asks its active daughter, which takes the
  // system's entries back: its colours exact again.
  EXPECT_GT(win::SendMessage(mere, win::WM_QUERYNEWPALETTE, 0, 0), 0);
  EXPECT_TRUE(vz::Attend([&] { return vz::Perime(d2).empty() && Pixel(7, 3) == 0x37'4090u; })) << std::hex << Pixel(7, 3);
  win::SelectPalette(dc, old, 0);
  win::ReleaseDC(0, dc);
  win::DeleteObject(pal);

  win::PostMessage(mere, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}


// A window whose buttons open a window by OuvreFille, close it and open it
// again by Ouvre, clicked as a person does.
class Reouverture : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(R"(window FICHE
title "Gestion"
size 300 200
button FILLE 10 10 60 24 "Fille"
button FERME 10 40 60 24 "Ferme"
button OUVRE 10 70 60 24 "Ouvre"
sarbo
module FILLE.SOR
code
  PUSHSTR "E=DOC.KVW"
  CALLBI 0x367 1
  RET
end
module FERME.SOR
code
  PUSHSTR "E"
  CALLBI 0x30F 1
  RET
end
module OUVRE.SOR
code
  PUSHSTR "DOC.KVW"
  CALLBI 0x30E 1
  RET
end
endsarbo
)");
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", "window DOC\ntitle \"Document\"\nposition 320 40\nsize 200 100\n"
                                                        "field NOM 10 40 120 -1 \"\"\n"),
              "");
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_NE(vz::Montre(*prog, "FICHE"), 0);
  }
  win::POINT At(const char* name) const {
    win::RECT r{};
    win::GetWindowRect(vz::Handle(prog->Key(), name), &r);
    return win::POINT{static_cast<std::int16_t>(r.left + 5), static_cast<std::int16_t>(r.top + 5)};
  }
  void Click(const char* name) const {
    const win::POINT p = At(name);
    win::inject::Click(p.x, p.y);
  }
  bool Shown(const char* name) const {
    return vz::Attend([&] { win::HWND h = vz::Handle(prog->Key(), name); return h && win::IsWindowVisible(h); });
  }
  bool Gone(const char* name) const {
    return vz::Attend([&] { return !vz::Handle(prog->Key(), name); });
  }
  std::unique_ptr<vz::Programme> prog;
};

// A button double-clicked, its code closing a window opened by OuvreFille,
// gives the mouse back: a click on another button then runs that button's
// code, here Ouvre of the same window, which shows.
TEST_F(Reouverture, AClickAfterADoubleClickedButtonReachesItsButton) {
  Click("FICHE.FILLE");
  ASSERT_TRUE(Shown("E"));
  const win::POINT p = At("FICHE.FERME");
  win::inject::DoubleClick(p.x, p.y);
  ASSERT_TRUE(Gone("E"));
  Click("FICHE.OUVRE");
  EXPECT_TRUE(Shown("DOC"));
}

// With the window opened by OuvreFille active, one click on a button of the
// window that opened it activates that window and runs the button's code:
// here Ferme, which closes the other window.
TEST_F(Reouverture, TheFirstClickOnTheOpenersButtonRunsItsCode) {
  Click("FICHE.FILLE");
  ASSERT_TRUE(vz::Attend([&] { win::HWND h = vz::Handle(prog->Key(), "E"); return h && win::GetActiveWindow() == h; }));
  Click("FICHE.FERME");
  EXPECT_TRUE(Gone("E"));
  EXPECT_EQ(win::GetActiveWindow(), vz::Handle(prog->Key(), "FICHE"));
}

}  // namespace

namespace {

// A descendant whose class starts with cls (and with that text when given).
win::HWND Enfant(win::HWND parent, const char* cls, const char* text) {
  for (win::HWND h = win::GetWindow(parent, win::GW_CHILD); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
    if (Classe(h).starts_with(cls) && (!text || vz::Texte(h) == text)) return h;
    if (win::HWND in = Enfant(h, cls, text)) return in;
  }
  return 0;
}

}  // namespace

// A daughter's button whose code brings the other daughter to the front, then
// the Window menu's option run from the keyboard: the
// keyboard stays with the newly active daughter's field, neither in the
// daughter left behind nor on the mother's icon-bar button clicked before.
TEST(MdiFocus, TheFocusFollowsTheDaughterBroughtToTheFront) {
  vz::Application(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 500 300
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3
menu 1 "&Mosa\xefque" number 4 code MMOS.MNU
label PDIBARICON 0 0 500 28 ""
button ILISTE 4 3 60 22 "Liste"
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  PUSHSTR "D2=DOC.KVW"
  CALLBI 0x367 1
  RET
end
module MMOS.MNU
code
  PUSHSTR "MOSAIQUE"
  CALLBI 0x37D 1
  RET
end
endsarbo
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", R"(window DOC
title "Document"
frame sizeable
mdi daughter FICHE
size 220 120
field NOM 10 10 120 -1 ""
button AUTRE 10 50 90 24 "Autre"
sarbo
module AUTRE.SOR
code
  PUSHSTR "D1"
  CALLBI 0x37E 1
  RET
end
endsarbo
)"),
            "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND mere = 0, d1 = 0, d2 = 0;
  ASSERT_TRUE(vz::Attend([&] {
    mere = vz::Handle(prog.Key(), "FICHE");
    d1 = vz::Handle(prog.Key(), "D1");
    d2 = vz::Handle(prog.Key(), "D2");
    return mere && d1 && d2 && win::IsWindowVisible(d2);
  }));
  win::HWND client = win::GetParent(d1);
  ASSERT_TRUE(vz::Attend([&] { return Active(client) == d2; }));
  win::HWND liste = Enfant(Enfant(mere, "BARICON", nullptr), "BUTTON", nullptr);
  win::HWND autre = Enfant(d2, "BUTTON", "Autre");
  win::HWND nom1 = Enfant(d1, "EDIT", nullptr);
  ASSERT_TRUE(liste && autre && nom1);
  auto Clic = [](win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // The icon bar's button makes itself the mother's previous object.
  Clic(liste);
  vz::Attend([] { return false; });
  Clic(autre);
  ASSERT_TRUE(vz::Attend([&] { return Active(client) == d1; }));
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == nom1; })) << "focus left in " << Classe(win::GetFocus());

  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche('N');
  win::inject::Key(win::VK_MENU, 0, false);
  vz::Touche('M');
  vz::Attend([] { return false; });
  EXPECT_EQ(Active(client), d1);
  EXPECT_EQ(win::GetFocus(), nom1) << "after the menu from the keyboard: " << vz::Texte(win::GetFocus());

  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Fichier > Quitter from the keyboard with the focus in a daughter's field:
// the option's code ends the program, which closes.
TEST(MdiFocus, QuittingFromTheMenuWithTheFocusInADaughtersField) {
  vz::Application(R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 400 240
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2 code MQUIT.MNU
label PDIBARICON 0 0 400 28 ""
button ICONE 4 3 60 22 "Icone"
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=DOC.KVW"
  CALLBI 0x367 1
  RET
end
module ICONE.SOR
code
  RET
end
module MQUIT.MNU
code
  CALLBI 0x36F 0
  RET
end
endsarbo
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", kFille), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND d1 = 0;
  ASSERT_TRUE(vz::Attend([&] { return (d1 = vz::Handle(prog.Key(), "D1")) && win::IsWindowVisible(d1); }));
  for (const char* name : {"FICHE.ICONE", "D1.NOM"}) {
    win::HWND h = vz::Handle(prog.Key(), name);
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == h; })) << name;
  }
  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche('F');
  win::inject::Key(win::VK_MENU, 0, false);
  vz::Touche('Q');
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
  if (!prog.Done()) win::PostMessage(vz::Handle(prog.Key(), "FICHE"), win::WM_CLOSE, 0, 0);
}

namespace {

// A mother whose opening code opens two daughters and whose icon opens a
// third; each daughter's first field records its entry in TRACE.
const char kMereNouveau[] = R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 460 300
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3 windows
menu 1 "&Mosa\xefque" number 4 code MMOS.MNU
menu 1 "&Cascade" number 5 code MCAS.MNU
label PDIBARICON 0 0 460 28 ""
button NOUVEAU 4 3 60 22 "Nouveau"
sarbo
module FENETRE.INF
code
  PUSHSTR "D1=SAISIE.KVW"
  CALLBI 0x367 1
  PUSHSTR "D2=SAISIE.KVW"
  CALLBI 0x367 1
  RET
end
module NOUVEAU.SOR
code
  PUSHSTR "D3=SAISIE.KVW"
  CALLBI 0x367 1
  RET
end
module MMOS.MNU
code
  PUSHSTR "MOSAIQUE"
  CALLBI 0x370 1
  RET
end
module MCAS.MNU
code
  PUSHSTR "cascade"
  CALLBI 0x370 1
  RET
end
endsarbo
)";

const char kSaisie[] = R"(window SAISIE
title "Saisie"
frame sizeable
mdi daughter FICHE
size 200 110
label LNOM 10 12 -1 -1 "Nom"
field NOM 50 10 120 -1 ""
field VILLE 50 40 120 -1 ""
field TRACE 50 70 120 -1 "" hidden
sarbo
module NOM.ENT
var TRACE none flags=ext
code
  PUSHREF TRACE
  PUSHVAL TRACE
  PUSHSTR "e,"
  ADD
  ASSIGN
  RET
end
endsarbo
)";

class MdiSaisie : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kMereNouveau);
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\SAISIE.KVW", kSaisie), "");
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] {
      mere = vz::Handle(prog->Key(), "FICHE");
      d1 = vz::Handle(prog->Key(), "D1");
      d2 = vz::Handle(prog->Key(), "D2");
      return mere && d1 && d2 && win::IsWindowVisible(mere) && win::IsWindowVisible(d2);
    }));
    client = win::GetParent(d1);
  }
  void TearDown() override {
    if (!prog) return;
    win::PostMessage(mere, win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(vz::Attend([&] { return prog->Done(); }));
  }
  win::HWND H(const char* name) const { return vz::Handle(prog->Key(), name); }
  std::unique_ptr<vz::Programme> prog;
  win::HWND mere = 0, d1 = 0, d2 = 0, client = 0;
};

}  // namespace

// A daughter just opened, by the mother's opening code or by a click on an
// icon, has the keyboard in its first field, whose entry code ran once; what
// is typed goes there, Tab goes on to the next field.
TEST_F(MdiSaisie, AFreshlyOpenedDaughterTakesTheKeysInItsFirstField) {
  ASSERT_EQ(Active(client), d2);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == H("D2.NOM"); })) << Classe(win::GetFocus());
  EXPECT_EQ(vz::Texte(H("D2.TRACE")), "e,");
  win::inject::Type("Lyon");
  vz::Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == H("D2.VILLE"); })) << Classe(win::GetFocus());
  EXPECT_EQ(vz::Texte(H("D2.NOM")), "Lyon");
  EXPECT_EQ(vz::Texte(H("D1.NOM")), "");

  win::RECT r;
  win::GetWindowRect(H("FICHE.NOUVEAU"), &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::HWND d3 = 0;
  ASSERT_TRUE(vz::Attend([&] { return (d3 = H("D3")) && win::IsWindowVisible(d3) && Active(client) == d3; }));
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == H("D3.NOM"); })) << Classe(win::GetFocus());
  win::inject::Type("Metz");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(H("D3.NOM")) == "Metz"; })) << vz::Texte(H("D3.NOM"));
  EXPECT_EQ(vz::Texte(H("D3.TRACE")), "e,");
  EXPECT_EQ(vz::Texte(H("D2.VILLE")), "");
}

namespace {

bool MenuOuvert() {
  win::HWND popup = win::FindWindow("#32768", nullptr);
  return popup && win::IsWindowVisible(popup);
}

// The centre of the bar's second title (after "&Fichier"), as the bar lays
// its titles out: each set off by an average character on either side.
win::POINT TitreFenetre(win::HWND mere) {
  win::HDC dc = win::GetDC(mere);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  win::SIZE first{}, second{};
  win::GetTextExtentPoint(dc, "&Fichier", 8, &first);
  win::GetTextExtentPoint(dc, "Fe&n\xeatre", 8, &second);
  win::ReleaseDC(mere, dc);
  win::POINT p{0, 0};
  win::ClientToScreen(mere, &p);
  const int x = p.x + tm.tmAveCharWidth + first.cx + 2 * tm.tmAveCharWidth + tm.tmAveCharWidth + second.cx / 2;
  return win::POINT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(p.y - win::GetSystemMetrics(win::SM_CYMENU) / 2)};
}

// The Window menu opened by a click on its title, then its item `n` (from
// 0) clicked.
void ChoisitALaSouris(win::HWND mere, int n) {
  const win::POINT t = TitreFenetre(mere);
  win::inject::Click(t.x, t.y);
  ASSERT_TRUE(vz::Attend(MenuOuvert));
  win::RECT popup;
  win::GetWindowRect(win::FindWindow("#32768", nullptr), &popup);
  const int h = win::GetSystemMetrics(win::SM_CYMENU);
  win::inject::Click(popup.left + 20, popup.top + 1 + n * h + h / 2);
  ASSERT_TRUE(vz::Attend([] { return !MenuOuvert(); }));
}

}  // namespace

// The Window menu driven by the mouse: its options arrange the daughters by
// their codes, and the daughters it lists after them are chosen by a click,
// the chosen one taking the keyboard in its current field.
TEST_F(MdiSaisie, TheWindowMenuByTheMouseArrangesAndChoosesADaughter) {
  auto Rect = [](win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    return r;
  };
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(mere, 0));
  ASSERT_TRUE(vz::Attend([&] {
    win::RECT a = Rect(d1), b = Rect(d2);
    return (a.top == b.top) != (a.left == b.left) && (a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
                                                        b.bottom <= a.top);
  })) << "tiled side by side";
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(mere, 1));
  ASSERT_TRUE(vz::Attend([&] {
    win::RECT a = Rect(d1), b = Rect(d2);
    return a.left < b.left && a.top < b.top;
  })) << "cascaded, the active one in front";
  EXPECT_EQ(Active(client), d2);
  // The third item is the first daughter listed.
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(mere, 2));
  EXPECT_TRUE(vz::Attend([&] { return Active(client) == d1; }));
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == H("D1.NOM"); })) << Classe(win::GetFocus());
  win::inject::Type("Nice");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(H("D1.NOM")) == "Nice"; })) << vz::Texte(H("D1.NOM"));
  EXPECT_EQ(vz::Texte(H("D1.TRACE")), "e,");
}

// After the Window menu (a daughter chosen from its list, or an arrangement
// option running its code), the focus is on the active daughter's field,
// not on the icon clicked before the menu opened.
TEST_F(MdiSaisie, TheWindowMenuLeavesTheFocusOnTheActiveDaughter) {
  win::HWND icone = H("FICHE.NOUVEAU");
  win::HWND nom1 = H("D1.NOM");
  ASSERT_NE(icone, 0);
  auto clicSur = [](win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    vz::Attend([&] { return win::GetFocus() == h; });
  };
  // An icon that opens a daughter clicked, then the new daughter's field:
  // the icon stays its window's current object.
  clicSur(icone);
  win::HWND d3 = 0, nom3 = 0;
  ASSERT_TRUE(vz::Attend([&] { return (d3 = H("D3")) && win::IsWindowVisible(d3); }));
  nom3 = H("D3.NOM");
  clicSur(nom3);
  ASSERT_EQ(win::GetFocus(), nom3);
  // The arrangement option, from the keyboard.
  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche('N');
  win::inject::Key(win::VK_MENU, 0, false);
  vz::Touche('M');
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == nom3; })) << Classe(win::GetFocus());
  EXPECT_EQ(Active(client), d3);
  // The first daughter chosen from the menu's list (the options after the
  // menu's own: 1 then 2).
  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche('N');
  win::inject::Key(win::VK_MENU, 0, false);
  vz::Touche('1');
  EXPECT_TRUE(vz::Attend([&] { return Active(client) == d1; }));
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == nom1; })) << Classe(win::GetFocus());
}

namespace {

// A mother whose opening code opens ten daughters, each of a window file
// of its own titled "Document <n>".
const char kMereDix[] = R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 460 300
menu 0 "&Fichier" number 1
menu 1 "&Quitter" number 2
menu 0 "Fe&n\xeatre" number 3 windows
menu 1 "&Cascade" number 4 code MCAS.MNU
label PDIBARICON 0 0 460 28 ""
@BOUTONS@sarbo
module FENETRE.INF
code
@OUVERTURES@  RET
end
@MODULES@module MCAS.MNU
code
  PUSHSTR "cascade"
  CALLBI 0x370 1
  RET
end
endsarbo
)";

win::HWND Choix() {
  win::HWND dlg = win::FindWindow(nullptr, "Select Window");
  return dlg && win::IsWindowVisible(dlg) ? dlg : win::HWND{0};
}

}  // namespace

// Past nine daughters the Window menu lists the first nine and a "More
// Windows..." item, whose "Select Window" dialog lists them all and
// activates the one chosen by keys, by a double click or by OK; Escape
// changes nothing.
TEST(MdiPlusDeNeuf, MoreWindowsListsEveryDaughterAndActivatesTheOneChosen) {
  std::string mere = kMereDix, opens;
  // The opening code opens the first two, a button of the icon bar each
  // of the others.
  std::string buttons, modules;
  for (int i = 1; i <= 10; ++i) {
    std::string n = std::to_string(i), open = "  PUSHSTR \"D" + n + "=DOC" + n + ".KVW\"\n  CALLBI 0x367 1\n";
    if (i <= 2) {
      opens += open;
      continue;
    }
    buttons += "button P" + n + " " + std::to_string(4 + 44 * (i - 3)) + " 3 40 22 \"" + n + "\"\n";
    modules += "module P" + n + ".SOR\ncode\n" + open + "  RET\nend\n";
  }
  mere.replace(mere.find("@BOUTONS@"), 9, buttons);
  mere.replace(mere.find("@OUVERTURES@"), 12, opens);
  mere.replace(mere.find("@MODULES@"), 9, modules);
  vz::Application(mere);
  for (int i = 1; i <= 10; ++i) {
    std::string doc = "window DOC" + std::to_string(i) + "\ntitle \"Document " + std::to_string(i) +
                      "\"\nframe sizeable\nmdi daughter FICHE\nsize 200 100\nfield NOM 10 10 120 -1 \"\"\n";
    ASSERT_EQ(kvfix::MakeWindowFile(("C:\\APP\\DOC" + std::to_string(i) + ".KVW").c_str(), doc), "");
  }
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0, d[11] = {};
  for (int i = 1; i <= 10; ++i) {
    std::string n = std::to_string(i);
    if (i > 2) {
      win::RECT r;
      win::GetWindowRect(vz::Handle(prog.Key(), ("FICHE.P" + n).c_str()), &r);
      win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    ASSERT_TRUE(vz::Attend([&] {
      fiche = vz::Handle(prog.Key(), "FICHE");
      return fiche && (d[i] = vz::Handle(prog.Key(), ("D" + n).c_str())) && win::IsWindowVisible(d[i]);
    })) << n;
  }
  win::HWND client = win::GetParent(d[1]);
  ASSERT_EQ(Active(client), d[10]);

  // The menu: its own option, the first nine daughters, then the item.
  win::HMENU menu = win::GetSubMenu(win::GetMenu(fiche), 1);
  ASSERT_EQ(win::GetMenuItemCount(menu), 11);
  char text[64];
  win::GetMenuString(menu, 9, text, sizeof text, win::MF_BYPOSITION);
  EXPECT_STREQ(text, "&9 Document 9");
  win::GetMenuString(menu, 10, text, sizeof text, win::MF_BYPOSITION);
  EXPECT_STREQ(text, "&More Windows...");

  // By keys: the list starts on the active daughter; Home, Down twice and
  // Enter choose the third.
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(fiche, 10));
  win::HWND dlg = 0;
  ASSERT_TRUE(vz::Attend([&] { return (dlg = Choix()) != 0; }));
  win::HWND list = win::GetDlgItem(dlg, 100);
  ASSERT_EQ(win::SendMessage(list, win::LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(win::SendMessage(list, win::LB_GETCURSEL, 0, 0), 9);
  EXPECT_EQ(win::GetFocus(), list);
  win::RECT rd;
  win::GetWindowRect(dlg, &rd);
  std::string why = win::gfx::png::CheckGolden(Capture(rd.left, rd.top, rd.right - rd.left, rd.bottom - rd.top),
                                               std::string(KV_VZ_GOLDEN_DIR) + "/mdi_choix.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  vz::Touche(win::VK_HOME);
  vz::Touche(win::VK_DOWN);
  vz::Touche(win::VK_DOWN);
  vz::Touche(win::VK_RETURN);
  EXPECT_TRUE(vz::Attend([&] { return !Choix() && Active(client) == d[3]; }));
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog.Key(), "D3.NOM"); }));

  // Escape leaves the active daughter.
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(fiche, 10));
  ASSERT_TRUE(vz::Attend([&] { return (dlg = Choix()) != 0; }));
  EXPECT_EQ(win::SendMessage(win::GetDlgItem(dlg, 100), win::LB_GETCURSEL, 0, 0), 2);
  vz::Touche(win::VK_ESCAPE);
  EXPECT_TRUE(vz::Attend([&] { return !Choix(); }));
  EXPECT_EQ(Active(client), d[3]);

  // A double click on the second line; then a click on the first and OK.
  auto Ligne = [](win::HWND lb, int n) {
    win::RECT r{};
    win::SendMessage(lb, win::LB_GETITEMRECT, static_cast<win::WPARAM>(n), reinterpret_cast<win::LPARAM>(&r));
    win::POINT p{static_cast<std::int16_t>((r.left + r.right) / 2), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
    win::ClientToScreen(lb, &p);
    return p;
  };
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(fiche, 10));
  ASSERT_TRUE(vz::Attend([&] { return (dlg = Choix()) != 0; }));
  win::POINT at = Ligne(win::GetDlgItem(dlg, 100), 1);
  win::inject::DoubleClick(at.x, at.y);
  EXPECT_TRUE(vz::Attend([&] { return !Choix() && Active(client) == d[2]; }));
  ASSERT_NO_FATAL_FAILURE(ChoisitALaSouris(fiche, 10));
  ASSERT_TRUE(vz::Attend([&] { return (dlg = Choix()) != 0; }));
  at = Ligne(win::GetDlgItem(dlg, 100), 0);
  win::inject::Click(at.x, at.y);
  win::RECT ok;
  win::GetWindowRect(win::GetDlgItem(dlg, win::IDOK), &ok);
  win::inject::Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return !Choix() && Active(client) == d[1]; }));

  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}
