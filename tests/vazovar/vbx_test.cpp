// A VBX field of a window: opening the window has the VBX host make the
// field's control, the program's code writes and reads its properties by
// the field's name, and closing the window ends the control.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "../support/processes.h"
#include "vz.h"
#include "win/dos.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Compteur"
size 240 120
vbx COMPTEUR 10 10 20 40 "SPIN.VBX" SpinButton "3"
field RES 60 10 100 -1 ""
button ECRIT 60 40 50 20 "Ecrire"
button LIT 120 40 50 20 "Lire"
sarbo
module ECRIT.SOR
code
  PUSHSTR "COMPTEUR"
  PUSHSTR "Value"
  PUSHI16 7
  CALLBI 0x1CD 3
  RET
end
module LIT.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "COMPTEUR"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ASSIGN
  RET
end
endsarbo
)";

std::vector<pid_t> Hotes() { return kvtest::ChildProcesses("RIRER416"); }

class Vbx : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    std::string file;
    win::dos::LinuxPath("C:\\APP\\SPIN.VBX", &file);
    kvtest::WriteFile(file, "");
    client = std::make_unique<vz::Client>();
  }
  void TearDown() override {
    client.reset();
    for (int n = 0; n < 300 && !Hotes().empty(); ++n) usleep(10000);
    EXPECT_TRUE(Hotes().empty()) << "the host stays after its last client ended";
    for (pid_t p : Hotes()) kill(p, SIGKILL);
  }
  std::string Run(const std::string& button) {
    client->Send("EXEC/CR,FICHE." + button + "..CLIC");
    return vz::Texte(vz::Handle(client->Key(), "FICHE.RES"));
  }
  std::unique_ptr<vz::Client> client;
};

TEST_F(Vbx, TheFieldsControlIsMadeByTheHostAndReachedByItsName) {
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

}  // namespace
