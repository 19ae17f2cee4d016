// An image whose picture is a strip of cells plays them as frames on its
// timer while the window's messages are pumped: it stops while greyed,
// goes on when usable again, and its timer and identifier go with the
// image. The frame step's modes (loop, back and forth, once) on a table.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "bmp.h"
#include "vz.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Animation"
size 120 60
image ANIM 10 10 16 16 "FEUX.BMP" strip 1 3
image FIXE 40 10 16 16 "FEUX.BMP"
)";

constexpr std::uint32_t ROUGE = 0xFF0000, VERT = 0x00FF00, BLEU = 0x0000FF;

std::uint32_t Point(win::HWND h, int x, int y) {
  win::POINT p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  win::ClientToScreen(h, &p);
  return win::gfx::Screen().Row(p.y)[p.x];
}

kv::FEN_Objet* Objet(void* record) { return static_cast<kv::FEN_Objet*>(record); }

// Lets the tasks run for `ms` milliseconds or until `ready`.
bool AttendDurant(std::uint32_t ms, const std::function<bool()>& ready) {
  const std::uint32_t start = win::GetTickCount();
  while (!ready()) {
    if (win::GetTickCount() - start > ms) return false;
    win::Yield();
  }
  return true;
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
    ASSERT_TRUE(kvtest::WriteFile(app + "/FEUX.BMP", chptest::Bmp(48, 16, [](int x, int) {
      return x < 16 ? ROUGE : x < 32 ? VERT : BLEU;
    })));
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
    anim = vz::Handle(prog->Key(), "FICHE.ANIM");
    fixe = vz::Handle(prog->Key(), "FICHE.FIXE");
    ASSERT_TRUE(anim && fixe);
  }
  void TearDown() override {
    if (fiche) vz::FermeAuClavier(*prog);
    prog.reset();
  }
  std::int16_t Image() {
    return vz::DansClient(anim, [](void* r) { return Objet(r)->stAnimation.nImage; });
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, anim = 0, fixe = 0;
};

// Shown, the strip steps red, green, blue and round again; the image of the
// same picture without a strip keeps its first cell and has no timer.
TEST_F(Animation, AStripImagePlaysItsCellsInTurn) {
  const std::uint32_t next[] = {VERT, BLEU, ROUGE};
  auto rang = [](std::uint32_t c) { return c == ROUGE ? 0 : c == VERT ? 1 : c == BLEU ? 2 : -1; };
  const std::int16_t first = Image();
  ASSERT_TRUE(AttendDurant(3000, [&] { return Image() != first; })) << first;
  std::uint32_t now = Point(anim, 8, 8);
  ASSERT_NE(rang(now), -1) << std::hex << now;
  for (int step = 0; step < 4; ++step) {
    const std::uint32_t want = next[rang(now)];
    EXPECT_TRUE(AttendDurant(3000, [&] { return (now = Point(anim, 8, 8)) == want; })) << step << " " << std::hex << now;
    // The whole cell is the frame's, none of the strip's others beside it.
    EXPECT_EQ(Point(anim, 15, 15), want);
  }
  EXPECT_EQ(Point(fixe, 8, 8), ROUGE);
  EXPECT_EQ(vz::DansClient(fixe, [](void* r) { return Objet(r)->stAnimation.wTimer; }), 0);

  // Greyed, the frames stop; usable again, they go on.
  vz::DansClient(anim, [](void* r) { return Objet(r)->cEtat |= kv::OBJ_GRISE; });
  const std::int16_t held = Image();
  EXPECT_FALSE(AttendDurant(700, [&] { return Image() != held; }));
  vz::DansClient(anim, [](void* r) { return Objet(r)->cEtat &= static_cast<std::uint8_t>(~kv::OBJ_GRISE); });
  EXPECT_TRUE(AttendDurant(3000, [&] { return Image() != held; }));
}

// Two frames as they show in the window.
TEST_F(Animation, TwoFramesOfTheStrip) {
  for (std::int16_t frame : {0, 1}) {
    ASSERT_TRUE(AttendDurant(3000, [&] { return Image() == frame && Point(anim, 8, 8) == (frame ? VERT : ROUGE); }));
    const std::string golden = std::string(KV_CHP_GOLDEN_DIR) + "/animation_" + std::to_string(frame) + ".png";
    std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), golden, 0, 0);
    EXPECT_TRUE(why.empty()) << why;
  }
}

// The image destroyed takes its timer's identifier out of the command table.
TEST_F(Animation, TheImageDestroyedGivesBackItsTimer) {
  const bool gone = vz::DansClient(anim, [](void* r) {
    kv::FEN_Objet* o = Objet(r);
    const std::uint16_t id = o->stAnimation.wIdentifiant;
    if (!id || o->stAnimation.wTimer != id) return false;
    kv::vRUN_DetruitObjet(o->pFenetre.get(), o);
    // Removed already: nothing left to remove.
    return !kv::bEVE_RetireIdentifiant(kv::pstEVE_TableIdentifiants(), id);
  });
  EXPECT_TRUE(gone);
  EXPECT_FALSE(win::IsWindow(anim));
  // A timer left behind would fire on the freed record meanwhile.
  AttendDurant(500, [] { return false; });
}

// The frame step by mode, from frame 0 of three: a play-once animation
// stays on frame 0 once it is back there; a mode of none stays put.
TEST_F(Animation, TheFrameStepFollowsTheMode) {
  using namespace kv;
  const struct {
    std::uint16_t mode;
    const char* frames;  // the frame after each of eight steps
    bool playing;        // still playing after them
  } cases[] = {
      {CHP_ANIME_BOUCLE, "12012012", true},
      {CHP_ANIME_VA_VIENT, "12101210", true},
      {CHP_ANIME_BOUCLE | CHP_ANIME_UNE_FOIS, "12000000", false},
      {CHP_ANIME_VA_VIENT | CHP_ANIME_UNE_FOIS, "12100000", false},
      {2, "00000000", true},
  };
  for (const auto& c : cases) {
    const std::string seen = vz::DansClient(anim, [&](void* r) {
      FEN_Objet* o = Objet(r);
      win::KillTimer(o->hObjet, o->stAnimation.wTimer);
      o->stAnimation.wMode = static_cast<std::uint16_t>(c.mode | CHP_ANIME_JOUE);
      o->stAnimation.nImage = 0;
      std::string s;
      for (int i = 0; i < 8; ++i) {
        vCHP_ImageSuivante(o);
        s += static_cast<char>('0' + o->stAnimation.nImage);
      }
      return s;
    });
    EXPECT_EQ(seen, c.frames) << c.mode;
    const bool playing =
        vz::DansClient(anim, [](void* r) { return (Objet(r)->stAnimation.wMode & CHP_ANIME_JOUE) != 0; });
    EXPECT_EQ(playing, c.playing) << c.mode;
  }
}

}  // namespace
