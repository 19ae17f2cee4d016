// A VBX field of a window: opening the window has the VBX host make the
// field's control, the program's code writes and reads its properties by
// the field's name, a person's clicks on the control in the host run the
// field's code, and closing the window ends the control.
#include <string>

#include "vbx_fenetre.h"
#include "vz.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using vbxtest::Hotes;

class Vbx : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(vbxtest::kFenetre);
    vbxtest::FichierVbx();
  }
  void TearDown() override {
    client.reset();
    vbxtest::SansHote();
  }
  std::string Run(const std::string& button) {
    client->Send("EXEC/CR,FICHE." + button + "..CLIC");
    return vz::Texte(vz::Handle(client->Key(), "FICHE.RES"));
  }
  std::unique_ptr<vz::Client> client;
};

TEST_F(Vbx, TheFieldsControlIsMadeByTheHostAndReachedByItsName) {
  client = std::make_unique<vz::Client>();
  ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Hotes().size(), 1u);
  EXPECT_EQ(Run("LIT"), "0");  // the spin button starts at 0
  Run("ECRIT");
  EXPECT_EQ(Run("LIT"), "7");
  client->Send("FERME");
  ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Run("LIT"), "0");  // a new control for the window opened again
  client->Send("FERME");
}

// The host's window shows the control at its corner (the loader gives no
// place): a person clicks its upper half, then its lower half; each event
// runs the field's code, which reads the event and the value it left.
TEST_F(Vbx, APersonsClicksOnTheControlRunTheFieldsCode) {
  vbxtest::ScriptDesClics();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND res = 0;
  ASSERT_TRUE(kvtest::YieldUntil([&] { return (res = vz::Handle(prog.Key(), "FICHE.RES")) != 0; }));
  EXPECT_EQ(vbxtest::AttendTexte(res, vbxtest::kEvenements), vbxtest::kEvenements);
  win::PostMessage(vz::Handle(prog.Key(), "FICHE"), win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(kvtest::YieldUntil([&] { return prog.Done(); }));
}

}  // namespace
