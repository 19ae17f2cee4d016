// OLE fields of a loaded window, as a person uses them: opening the window
// loads each field's object from its file and draws it, the program's code
// reaches a field by its name, a double click opens the object in its
// server, and closing the window lets the objects go.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ole_outils.h"
#include "output/ole.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Dessins"
size 380 150
ole DESSIN 10 10 160 100 "OBJET.OLE"
ole VIDE 190 10 160 100 ""
ole ABSENT 10 115 40 20 "NULLE.OLE"
button CHARGE 190 115 80 20 "Charger"
button VIDER 280 115 80 20 "Vider"
sarbo
module CHARGE.SOR
code
  PUSHSTR "VIDE"
  PUSHSTR "C:\\APP\\OBJET.OLE"
  CALLBI 0x1C8 2
  RET
end
module VIDER.SOR
var VIDE none flags=ext
code
  PUSHREF VIDE
  PUSHSTR ""
  ASSIGN
  RET
end
endsarbo
)";

class OleFenetre : public ::testing::Test {
 protected:
  void SetUp() override {
    oletest::Session();
    ASSERT_FALSE(HasFatalFailure());
    vz::Installe(kFenetre);
    std::string app;
    win::dos::LinuxPath("C:\\APP\\OBJET.OLE", &app);
    std::filesystem::copy_file(std::string(KV_OLE_GOLDEN_DIR) + "/objet.ole", app);
  }
  void TearDown() override {
    unsetenv("KVDESSIN_SCRIPT");
    oletest::KillServers();
  }
  // Lets the program's task run until `ready`, for as long as a server
  // process may take.
  static bool Attend(bool (*ready)()) {
    for (int n = 0; n < 1000; ++n) {
      if (ready()) return true;
      win::Yield();
      usleep(10000);
    }
    return ready();
  }
  // The field's object is not open in its server.
  static inline win::HWND champ_ = 0;
  static bool Libre() {
    return vz::DansClient(champ_, [](void*) { return kv::bOLE_ChampLibre(champ_) != 0; });
  }
  static std::uint32_t Point(win::HWND h, int x, int y) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    return win::gfx::Screen().Row(r.top + y)[r.left + x] & 0xFFFFFFu;
  }
};

TEST_F(OleFenetre, OpeningLoadsTheObjectsTheCodeAndADoubleClickReachThemClosingLetsThemGo) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND dessin = vz::Handle(prog.Key(), "FICHE.DESSIN"), vide = vz::Handle(prog.Key(), "FICHE.VIDE");
  win::HWND absent = vz::Handle(prog.Key(), "FICHE.ABSENT"), charge = vz::Handle(prog.Key(), "FICHE.CHARGE");
  ASSERT_TRUE(dessin && vide && absent && charge);

  // The field named with a file shows its object; the empty one and the one
  // whose file is missing show the window beneath.
  vz::Attend([] { return false; });
  EXPECT_EQ(oletest::CheckGolden(oletest::FieldPixels(dessin), "champ_dessine"), "");
  win::POINT between{180, 60};  // the window's client area between the fields
  win::ClientToScreen(fiche, &between);
  const std::uint32_t face = win::gfx::Screen().Row(between.y)[between.x] & 0xFFFFFFu;
  EXPECT_EQ(Point(vide, 80, 50), face);
  EXPECT_EQ(Point(absent, 20, 10), face);

  // A double click opens the object in its server with the verb its first
  // parameter names: a person's carries MK_LBUTTON, verb 1, "Miroir", which
  // turns the picture over and closes the server at once.
  ASSERT_TRUE(oletest::Servers().empty());
  win::RECT r;
  win::GetWindowRect(dessin, &r);
  win::inject::DoubleClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  champ_ = dessin;
  EXPECT_TRUE(Attend([] { return !Libre(); })) << "the object is not opened";
  EXPECT_TRUE(Attend(Libre)) << "the object stays open";
  EXPECT_TRUE(Attend([] { return oletest::Servers().empty(); })) << "the server stays";
  vz::Attend([] { return false; });
  // The field is painted again with the object the server gave back.
  EXPECT_EQ(oletest::CheckGolden(oletest::FieldPixels(dessin), "champ_miroir"), "");

  // The program's code loads the object file into the empty field by name.
  win::GetWindowRect(charge, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return Point(vide, 80, 50) != face; }));
  vz::Attend([] { return false; });
  EXPECT_EQ(oletest::CheckGolden(oletest::FieldPixels(vide), "champ_dessine"), "");

  // A value given to the field names its object's file: none empties it.
  win::GetWindowRect(vz::Handle(prog.Key(), "FICHE.VIDER"), &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return Point(vide, 80, 50) == face; }));

  EXPECT_TRUE(vz::FermeAuClavier(prog));
  EXPECT_FALSE(win::IsWindow(dessin));
}

}  // namespace
