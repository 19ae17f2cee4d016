// A group of icons on a window: a grid of five icons, three to a row, from an
// image list (each icon's normal image, then its selected one); posted clicks
// choose the current icon, which is drawn selected.
#include <cstdlib>
#include <string>

#include "../output/img_support.h"
#include "controls/chp_barres.h"
#include "core/fic.h"
#include "display/png.h"
#include "vz.h"
#include "win/inject.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kCouleurs[5] = {0xC00000, 0x00A000, 0x0000C0, 0xC0C000, 0x00A0A0};

// Ten 16 x 16 images in one row: icon i plain in its colour, then framed in black.
std::string Images() {
  std::string bits;
  for (int y = 15; y >= 0; --y)
    for (int k = 0; k < 10; ++k)
      for (int x = 0; x < 16; ++x) {
        const bool edge = (k & 1) && (x < 3 || x > 12 || y < 3 || y > 12);
        const std::uint32_t c = edge ? 0 : kCouleurs[k / 2];
        bits += static_cast<char>(c & 0xFF);
        bits += static_cast<char>(c >> 8 & 0xFF);
        bits += static_cast<char>(c >> 16);
      }
  return imgtest::Bmp(160, 16, 24, "", bits);
}

std::string Classe(win::HWND h) {
  char t[32] = {};
  win::GetClassName(h, t, sizeof t);
  return t;
}

TEST(GroupeIcones, ClicksChooseTheCurrentIconDrawnInItsSelectedImage) {
  vz::Application("window FICHE\ntitle \"Ic\xf4nes\"\nsize 200 110\nlabel CHOIX 10 80 150 -1 \"Choisissez une ic\xf4ne\"\n");
  ASSERT_TRUE(kvtest::WriteFile(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP/ICONES.BMP", Images()));
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  // Made on the window as its loader would make it: a sunken frame of one
  // pixel, cells of 20 x 20.
  const auto handle = vz::DansClient(fiche, [&](void*) {
    kv::CHP_DescIcones d{};
    d.stCadre.cGenre = kv::DES_CADRE_SANS;
    d.stCadre.stExterieur = kv::DES_Cote{kv::DES_RELIEF1 | kv::DES_CREUX, 1, {0, win::COLOR_BTNHIGHLIGHT + 1},
                                         {0, win::COLOR_BTNSHADOW + 1}};
    d.nColonnes = 3;
    d.nLargeur = d.nHauteur = 20;
    d.nNombre = 5;
    d.nCourante = -1;
    kv::vIMG_InitDescripteur(&d.stImages, nullptr, kv::FIC_AUCUN);
    d.bImages = kv::bIMG_InitEtCharge(&d.stImages, "C:\\APP\\ICONES.BMP", kv::FIC_AUCUN) ? 1 : 0;
    d.stImages.nLignes = 1;
    d.stImages.nColonnes = 10;
    return kv::hRUN_CreeObjet(kv::O_ICONES, 10, 10, 62, 42, &d, nullptr, nullptr);
  });
  ASSERT_GT(handle, 0);
  const auto group = static_cast<win::HWND>(handle);
  EXPECT_EQ(Classe(group), "GROUPICON");
  auto Courante = [&] {
    return vz::DansClient(group, [](void* o) {
      return kv::pCHP_Description<kv::CHP_DescIcones>(static_cast<kv::FEN_Objet*>(o))->nCourante;
    });
  };
  const int e = vz::DansClient(group, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->stCadre.cEpaisseur; });
  ASSERT_EQ(e, 1);
  auto Clic = [&](int x, int y) {
    win::POINT p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    win::ClientToScreen(group, &p);
    win::inject::Click(p.x, p.y);
  };
  EXPECT_EQ(vz::Perime(fiche), "");
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/icones.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // The second icon of the second row, then the first icon; the line just
  // below the grid counts with its last row; the empty sixth cell chooses none.
  struct Cas {
    int x, y;
    std::int16_t icone;
  } cas[] = {{e + 30, e + 30, 4}, {e + 5, e + 5, 0}, {e + 25, e + 40, 4}, {e + 50, e + 30, -1}};
  for (const Cas& c : cas) {
    Clic(c.x, c.y);
    EXPECT_TRUE(vz::Attend([&] { return Courante() == c.icone; })) << c.x << "," << c.y << ": " << Courante();
  }
  Clic(e + 30, e + 30);
  ASSERT_TRUE(vz::Attend([&] { return Courante() == 4; }));
  EXPECT_EQ(vz::Perime(fiche), "");
  why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/icones_choisie.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
