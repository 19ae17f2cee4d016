// Pictures in a window as a person sees and uses them: an image read from
// a BMP at its own size, a PNG stretched over its field, a background
// picture tiled under the controls, a push button made of a strip of
// pictures (normal, pushed, greyed) pressed by a posted click, whose code
// changes the image from Sarbo and reads its name back; an image whose file
// is missing keeps its name and shows nothing; a graphic field clicked runs
// its code.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "lib/style.h"
#include "output/img_champ.h"
#include "vazovar/fen.h"
#include "bmp.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/task.h"
#include "win/window.h"

namespace {

using chptest::Bmp;
using chptest::Pixel;

const char kFenetre[] = R"(window FICHE
title "Images"
size 290 130
icon "FICHE.ICO"
background picture "FOND.BMP"
image LOGO 10 10 -1 -1 "CARRE.BMP"
image PHOTO 60 10 64 40 "C:\\APP\\ROND.PNG" mode 3
button PB 140 10 -1 -1 "" picture "ETATS.BMP" pictures 3
graphic GR 200 10 32 32 "CARRE.BMP"
image ABSENT 10 60 20 20 "NULLE.BMP"
image AILLEURS 10 90 16 16 "C:\\AILLEURS\\GRIS.BMP"
image CADRE 245 60 -1 -1 "CARRE.BMP" style 2
button UNE 245 10 40 40 "" picture "CARRE.BMP"
field VAL 60 60 170 -1 ""
field CLICS 60 90 40 -1 ""
sarbo
module PB.SOR
var LOGO none flags=ext
var VAL none flags=ext
const NOM "ROND.PNG"
code
  PUSHREF LOGO
  PUSHSTR NOM
  ASSIGN
  PUSHREF VAL
  PUSHVAL LOGO
  ASSIGN
  RET
end
module GR.SOR
var CLICS none flags=ext
const UN "1"
code
  PUSHREF CLICS
  PUSHSTR UN
  ASSIGN
  RET
end
endsarbo
)";

// An 8-bit BMP of 256 greys, each pixel the grey of its index.
void Png(const std::string& path, int w, int h, const Pixel& at) {
  win::gfx::Surface s = win::gfx::MakeSurface(w, h, 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = at(x, y);
  ASSERT_TRUE(win::gfx::png::Save(s, path));
}

// A strip cell of a button: raised edges around a centre of its state's colour.
std::uint32_t Cellule(int x, int y, std::uint32_t centre) {
  if (x == 0 || y == 0) return 0xFFFFFF;
  if (x == 35 || y == 23) return 0x808080;
  return x > 8 && x < 27 && y > 6 && y < 17 ? centre : 0xC0C0C0;
}
constexpr std::uint32_t NORMAL = 0x008000, ENFONCE = 0xFF0000, GRISE = 0x808080;

void Images(const std::string& app) {
  ASSERT_TRUE(kvtest::WriteFile(app + "/CARRE.BMP", Bmp(32, 32, [](int x, int y) -> std::uint32_t {
    return x < 16 ? (y < 16 ? 0xFF0000 : 0x0000FF) : (y < 16 ? 0x00FF00 : 0xFFFF00);
  })));
  Png(app + "/ROND.PNG", 32, 20, [](int x, int y) -> std::uint32_t {
    int dx = 2 * x - 31, dy = 2 * y - 19;
    return dx * dx + dy * dy < 18 * 18 ? 0x000080 : 0xFFFFFF;
  });
  ASSERT_TRUE(kvtest::WriteFile(app + "/ETATS.BMP", Bmp(108, 24, [](int x, int y) {
    std::uint32_t centres[3] = {NORMAL, ENFONCE, GRISE};
    return Cellule(x % 36, y, centres[x / 36]);
  })));
  auto grey = [](int i) { return static_cast<std::uint32_t>(i * 0x010101); };
  ASSERT_TRUE(kvtest::WriteFile(app + "/GRIS.BMP", chptest::Bmp8(16, 16, grey, [](int x, int y) {
    return static_cast<std::uint8_t>(16 * x + y);
  })));
  ASSERT_TRUE(kvtest::WriteFile(app + "/FICHE.ICO", kvtest::ReadFile(std::string(KV_IMG_FIXTURES) + "/ico32.ico")));
  ASSERT_TRUE(kvtest::WriteFile(app + "/FOND.BMP", Bmp(8, 8, [](int x, int y) -> std::uint32_t {
    return (x < 4) == (y < 4) ? 0xC0C0C0 : 0xD0D0E0;
  })));
}

std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

kv::FEN_Objet* Objet(win::HWND h) { return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)); }

std::uint32_t Point(win::HWND h, int x, int y) {
  win::POINT p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  win::ClientToScreen(h, &p);
  return win::gfx::Screen().Row(p.y)[p.x];
}

void Golden(win::HWND fiche, const char* name) {
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + name, 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

TEST(Image, PicturesShownChangedAndPressedAsAPersonUsesThem) {
  vz::Application(kFenetre);
  // Style 2 of images puts a one-pixel line around the picture.
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "image 2 CADRE\nframe line\n"), "");
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  Images(app);
  // The outside image library (PNG) reads files through the runtime
  // library it finds loaded by name.
  win::HINSTANCE runtime = win::LoadLibrary("KVEXE416");
  ASSERT_GE(runtime, 32);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND logo = vz::Handle(prog.Key(), "FICHE.LOGO"), pb = vz::Handle(prog.Key(), "FICHE.PB");
  win::HWND absent = vz::Handle(prog.Key(), "FICHE.ABSENT"), val = vz::Handle(prog.Key(), "FICHE.VAL");
  win::HWND gr = vz::Handle(prog.Key(), "FICHE.GR"), clics = vz::Handle(prog.Key(), "FICHE.CLICS");
  ASSERT_TRUE(logo && pb && absent && val && gr && clics);

  // The window's icon is the icon file's.
  auto* w = static_cast<kv::FEN_Contexte*>(kv::pstFEN_RecordDeHandle(fiche));
  ASSERT_TRUE(w);
  const win::HICON icon = w->hIcone;  // the record is packed: read by value
  EXPECT_NE(icon, 0);
  EXPECT_EQ(static_cast<win::HICON>(win::SendMessage(fiche, win::WM_QUERYDRAGICON, 0, 0)), icon);
  // Sizes of -1 took the picture's: the whole BMP, one cell of the strip.
  win::RECT r;
  win::GetWindowRect(logo, &r);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(r.bottom - r.top, 32);
  win::GetWindowRect(pb, &r);
  EXPECT_EQ(r.right - r.left, 36);
  EXPECT_EQ(r.bottom - r.top, 24);
  EXPECT_EQ(Point(logo, 4, 4), 0xFF0000u);
  EXPECT_EQ(Point(logo, 20, 28), 0xFFFF00u);
  EXPECT_EQ(Point(pb, 18, 12), NORMAL);
  // One picture: centred on the raised face of the picture-button style.
  win::HWND une = vz::Handle(prog.Key(), "FICHE.UNE");
  ASSERT_TRUE(une);
  EXPECT_EQ(Point(une, 4 + 1, 4 + 1), 0xFF0000u);
  EXPECT_EQ(Point(une, 35 - 1, 35 - 1), 0xFFFF00u);
  // The style's frame: the size takes it in, the picture lies within it.
  win::HWND cadre = vz::Handle(prog.Key(), "FICHE.CADRE");
  ASSERT_TRUE(cadre);
  win::GetWindowRect(cadre, &r);
  EXPECT_EQ(r.right - r.left, 34);
  EXPECT_EQ(r.bottom - r.top, 34);
  EXPECT_EQ(Point(cadre, 1, 1), 0xFF0000u);
  EXPECT_EQ(Point(cadre, 32, 32), 0xFFFF00u);
  EXPECT_NE(Point(cadre, 0, 0), 0xFF0000u);
  // A missing picture: nothing shown, its name kept for a later load.
  auto* missing = kv::pCHP_Description<kv::CHP_DescImage>(Objet(absent));
  EXPECT_FALSE(missing->bImage);
  EXPECT_EQ(std::string(missing->szFichier), "NULLE.BMP");
  // A folder that does not hold it: the bare name found in the current one.
  auto* elsewhere = kv::pCHP_Description<kv::CHP_DescImage>(Objet(vz::Handle(prog.Key(), "FICHE.AILLEURS")));
  EXPECT_TRUE(elsewhere->bImage);
  EXPECT_EQ(std::string(elsewhere->szFichier), "C:\\APP\\GRIS.BMP");
  // Its 256 greys are the palette the window realises, the first found
  // among its objects; the window's own pictures have none.
  win::HWND ailleurs = vz::Handle(prog.Key(), "FICHE.AILLEURS"), found = 0;
  EXPECT_NE(kv::hIMG_PaletteFenetre(fiche, w, &found), 0u);
  EXPECT_EQ(found, ailleurs);
  EXPECT_EQ(Point(ailleurs, 15, 15), 0xFFFFFFu);
  Golden(fiche, "image.png");

  // Held down, the button shows its pushed picture; released, its code
  // gives the image the PNG and reads back the name it now shows.
  win::GetWindowRect(pb, &r);
  win::inject::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::inject::MouseButton(win::inject::Button::left, true);
  EXPECT_TRUE(vz::Attend([&] { return Point(pb, 18, 12) == ENFONCE; })) << std::hex << Point(pb, 18, 12);
  win::inject::MouseButton(win::inject::Button::left, false);
  EXPECT_TRUE(vz::Attend([&] { return Texte(val).find("ROND.PNG") != std::string::npos; })) << Texte(val);
  EXPECT_TRUE(vz::Attend([&] { return Point(logo, 16, 10) == 0x000080u; })) << std::hex << Point(logo, 16, 10);
  EXPECT_EQ(Point(pb, 18, 12), NORMAL);

  // The graphic field is a button: a click runs its code.
  win::GetWindowRect(gr, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return Texte(clics) == "1"; })) << Texte(clics);
  Golden(fiche, "image_changee.png");

  // Greyed by a change of state, the picture takes the embossed look (its
  // navy is no longer drawn); back to normal, then reset, the image shows
  // its own picture again.
  kv::FEN_Objet* lo = Objet(logo);
  auto etat = [&](kv::FEN_Objet* o, std::uint8_t from, std::uint8_t to) {
    kv::CHP_Operation op{};
    kv::pstCHP_PrepareManip(kv::CHP_ETAT, -1, o, &op);
    op.wOptions = static_cast<std::uint16_t>(to | (from << 8));
    op.wControle = 0x03;
    kv::nCHP_Manip(o, &op, 0);
  };
  etat(lo, 0, kv::OBJ_GRISE);
  EXPECT_TRUE(vz::Attend([&] { return Point(logo, 16, 10) != 0x000080u; }));
  etat(lo, kv::OBJ_GRISE, 0);
  EXPECT_TRUE(vz::Attend([&] { return Point(logo, 16, 10) == 0x000080u; }));
  // A greyed strip button shows its third picture.
  etat(Objet(pb), 0, kv::OBJ_GRISE);
  EXPECT_TRUE(vz::Attend([&] { return Point(pb, 18, 12) == GRISE; })) << std::hex << Point(pb, 18, 12);
  etat(Objet(pb), kv::OBJ_GRISE, 0);
  EXPECT_TRUE(vz::Attend([&] { return Point(pb, 18, 12) == NORMAL; })) << std::hex << Point(pb, 18, 12);
  kv::CHP_Operation raz{};
  kv::pstCHP_PrepareManip(kv::CHP_RAZ, -1, lo, &raz);
  kv::nCHP_Manip(lo, &raz, 0);
  EXPECT_TRUE(vz::Attend([&] { return Point(logo, 4, 4) == 0xFF0000u; })) << std::hex << Point(logo, 4, 4);

  // The image saved as BMP is read back as the same picture.
  std::string saved = app + "/SAUVE.BMP";
  EXPECT_TRUE(kv::bIMG_SauveImageChamp(logo, "C:\\APP\\SAUVE.BMP", 0, -1, -1));
  const std::string bmp = kvtest::ReadFile(saved);
  ASSERT_GE(bmp.size(), 54u);
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at]) | static_cast<std::uint8_t>(bmp[at + 1]) << 8 |
                                      static_cast<std::uint8_t>(bmp[at + 2]) << 16 |
                                      static_cast<std::uint8_t>(bmp[at + 3]) << 24);
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(18), 32u);
  EXPECT_EQ(u32(22), 32u);
  ASSERT_EQ(u32(28) & 0xFFFF, 24u);
  // Its top-left pixel, in the last row of the file, is the square's red.
  std::size_t topLeft = u32(10) + 31u * 96u;
  ASSERT_GE(bmp.size(), topLeft + 3);
  EXPECT_EQ(u32(topLeft) & 0xFFFFFF, 0xFF0000u) << std::hex << (u32(topLeft) & 0xFFFFFF);

  win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key(win::VK_F4, 0, true);
  win::inject::Key(win::VK_F4, 0, false);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  win::FreeLibrary(runtime);
}

}  // namespace
