// VBX fields in the Win32 runtime: its bridge (DDEML linked in) has the
// host make the field's control, and a person's clicks on the control in
// the host run the field's code, which reads the event and the value back
// through the bridge.
#include "../vazovar/vbx_fenetre.h"
#include "programme32.h"

namespace {

using kvtest::YieldUntil;

class Vbx32 : public ::testing::Test {
 protected:
  void SetUp() override {
    w32test::Application(vbxtest::kFenetre);
    vbxtest::FichierVbx();
  }
  void TearDown() override { vbxtest::SansHote(); }
};

TEST_F(Vbx32, APersonsClicksOnTheControlRunTheFieldsCode) {
  vbxtest::ScriptDesClics();
  w32test::Programme prog;
  win::HWND fiche = 0;
  ASSERT_TRUE(YieldUntil([&] { return (fiche = win::FindWindow(nullptr, "Compteur")) && win::IsWindowVisible(fiche); }));
  EXPECT_EQ(vbxtest::Hotes().size(), 1u);
  std::vector<win::HWND> champs = w32test::Enfants(fiche, "EDIT");
  ASSERT_EQ(champs.size(), 1u);
  EXPECT_EQ(vbxtest::AttendTexte(champs[0], vbxtest::kEvenements), vbxtest::kEvenements);
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(YieldUntil([&] { return prog.Fini(); }));
}

}  // namespace
