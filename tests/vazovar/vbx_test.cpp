// A VBX field of a window: opening the window has the VBX host make the
// field's control, the program's code writes and reads its properties by
// the field's name, a person's clicks on the control in the host run the
// field's code, and closing the window ends the control.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "display/png.h"
#include "dde_fenetre.h"
#include "output/vbx.h"
#include "vbx_fenetre.h"
#include "vz.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using vbxtest::Hotes;

// The VBX files the window names, in the application's folder, and a
// folder `plugins` of the session's root holding switch.so, named by
// session.ini when `configure`; the folder.
std::string FichiersVbx(std::initializer_list<const char*> fichiers, bool configure = true) {
  for (const char* f : fichiers) {
    std::string vbx;
    win::dos::LinuxPath((std::string("C:\\APP\\") + f).c_str(), &vbx);
    kvtest::WriteFile(vbx, "");
  }
  const std::string root = std::getenv("KV_SESSION"), dossier = root + "/plugins";
  if (configure) kvtest::WriteFile(root + "/session.ini", "[VBX]\nPlugins=plugins\n");
  std::filesystem::create_directory(dossier);
  std::filesystem::copy_file(std::string(KV_VBX_DIR) + "/switch.so", dossier + "/switch.so");
  return dossier;
}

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

// The host missing, or ending without serving: the window's opening is
// fatal for the client (1080 naming the host, in the runtime's French),
// reported once: the client's end does not start the host again.
TEST_F(Vbx, AHostMissingOrNotStartingIsFatal) {
  setenv("KV_MSGBOX_ECHO", "1", 1);
  struct Cas {
    const char* quoi;
    const char* programme;
  } cas[] = {
      {"no such file", "absent/RIRER416"},
      {"a program that ends at once", "/bin/true"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    kvtest::FreshSession(std::string("[Programs]\nRIRER416.EXE=") + c.programme + "\n");
    vz::Installe(vbxtest::kFenetre);
    vbxtest::FichierVbx();
    EXPECT_EXIT(
        {
          vz::Client seul;
          seul.Send("OUVRE,FICHE.KVW");
        },
        testing::ExitedWithCode(3), "^[^]]*] RIRER416\\.EXE non trouv[^]]*Fin d'ex");
  }
  unsetenv("KV_MSGBOX_ECHO");
}

// A client killed while it holds its conversation: the host notices the
// conversation's end and, its last client gone, ends by itself.
TEST_F(Vbx, TheHostEndsWhenItsLastClientIsKilled) {
  kvtest::PeerProcess hote("RIRER416", {"/KVDLL", "/F"});
  // This process in the session too: a program left alone is ended as hung,
  // which is not what is tested. A conversation without "InitVBX" is no client.
  ASSERT_TRUE(ddetest::ServeurPret(kv::VBX_SERVICE, kv::VBX_SUJET));
  const std::string pret = std::string(std::getenv("KV_SESSION")) + "/pret.txt";
  kvtest::PeerProcess client("vbxclient", {pret});
  ASSERT_TRUE(kvtest::YieldUntil([&] { return kvtest::ReadFile(pret) == "ready"; }));
  EXPECT_FALSE(hote.Ended());
  client.Stop();
  EXPECT_TRUE(kvtest::YieldUntil([&] { return hote.Ended(); })) << "the host outlives its client";
  EXPECT_EQ(hote.Reap(), 0);
}

// A gauge whose array property Tick is read and written by element, as
// "Tick(n)"; RES gets each result, joined by commas.
const char kJauge[] = R"V(window FICHE
title "Jauge"
size 240 120
vbx JAUGE 10 10 120 20 "GAUGE.VBX" Gauge ""
field RES 10 40 220 -1 "" length 80
button TICKS 10 70 50 20 "Ticks"
sarbo
module TICKS.SOR
var RES none flags=ext
var S dyn
code
  PUSHREF S
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(2)"
  PUSHI16 40
  CALLBI 0x1CD 3
  PUSHRES
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(2)"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(1)"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Tick"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  ASSIGN
  PUSHREF S
  PUSHVAL S
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(4)"
  PUSHI16 1
  CALLBI 0x1CD 3
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(3)"
  PUSHSTR "x"
  CALLBI 0x1CD 3
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Value(1)"
  PUSHI16 5
  CALLBI 0x1CD 3
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  PUSHSTR "JAUGE"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  ASSIGN
  PUSHREF RES
  PUSHVAL S
  ASSIGN
  RET
end
endsarbo
)V";

TEST_F(Vbx, AnArrayPropertysElementsAreReadAndWrittenByTheirIndex) {
  vz::Application(kJauge);
  FichiersVbx({"GAUGE.VBX"}, false);
  client = std::make_unique<vz::Client>();
  ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
  // Element 2 written and read back, element 1 still its first value, the
  // bare name element 0; past the last element, a text for a number and an
  // index on a single value refused, the value untouched.
  EXPECT_EQ(Run("TICKS"), "1,40,0,0,0,0,0,0");
  client->Send("FERME");
}

// A control of the loadable plug-in switch.so: ESSAI sets its Value to 1
// and reads it back into RES.
const char kBascule[] = R"(window FICHE
title "Bascule"
size 240 120
vbx BASC 10 10 80 20 "SWITCH.VBX" Switch ""
field RES 10 40 100 -1 ""
button ESSAI 10 70 50 20 "Essai"
sarbo
module ESSAI.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "BASC"
  PUSHSTR "Value"
  PUSHI16 1
  CALLBI 0x1CD 3
  PUSHRES
  PUSHSTR "BASC"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)";

// The plug-in is loaded only from the folder session.ini names, and only
// when folder and file are the user's alone.
TEST_F(Vbx, ALoadablePlugInComesOnlyFromTheConfiguredFolderAndItsOwner) {
  struct Cas {
    const char* quoi;
    bool configure;
    mode_t dossier, fichier;
    const char* res;
  } cas[] = {
      {"loaded", true, 0755, 0644, "11"},
      {"no folder configured", false, 0755, 0644, "0"},
      {"file writable by the group", true, 0755, 0664, "0"},
      {"folder writable by others", true, 0757, 0644, "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    vz::Application(kBascule);
    const std::string dossier = FichiersVbx({"SWITCH.VBX"}, c.configure);
    ASSERT_EQ(chmod((dossier + "/switch.so").c_str(), c.fichier), 0);
    ASSERT_EQ(chmod(dossier.c_str(), c.dossier), 0);
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    EXPECT_EQ(Run("ESSAI"), c.res);
    client->Send("FERME");
    client.reset();
    vbxtest::SansHote();
  }
}

// Three controls, the switch a loadable plug-in's: the opening code sets
// the gauge's value and two of its ticks and the switch's caption; a click
// on the switch runs BASC.ACC, which puts its event and value into RES.
const char kTrois[] = R"V(window FICHE
title "Trois"
size 300 120
vbx COMPTEUR 10 10 20 40 "SPIN.VBX" SpinButton ""
vbx JAUGE 40 10 120 20 "GAUGE.VBX" Gauge ""
vbx BASC 170 10 100 20 "SWITCH.VBX" Switch ""
field RES 10 60 200 -1 ""
sarbo
module FENETRE.INF
code
  PUSHSTR "JAUGE"
  PUSHSTR "Value"
  PUSHI16 60
  CALLBI 0x1CD 3
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(0)"
  PUSHI16 25
  CALLBI 0x1CD 3
  PUSHSTR "JAUGE"
  PUSHSTR "Tick(1)"
  PUSHI16 75
  CALLBI 0x1CD 3
  PUSHSTR "BASC"
  PUSHSTR "Caption"
  PUSHSTR "Marche"
  CALLBI 0x1CD 3
  RET
end
module BASC.ACC
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "BASC"
  CALLBI 0x1CC 1
  PUSHRES
  PUSHSTR "BASC"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)V";

// The host's window as it shows its controls, placed side by side (the
// loader gives no place), after a person clicked the switch.
TEST_F(Vbx, TheHostsWindowShowsItsControlsAsAPersonUsesThem) {
  vz::Application(kTrois);
  FichiersVbx({"SPIN.VBX", "GAUGE.VBX", "SWITCH.VBX"});
  const std::string root = std::getenv("KV_SESSION"), shot = root + "/hote.png";
  const std::string script = root + "/clics.txt";
  kvtest::WriteFile(script, "wait 2000\nclick " + vbxtest::At(160, 10) + "\nwait 500\nshot " + shot + " 0 0 320 200\n");
  setenv("RIRER416_SCRIPT", script.c_str(), 1);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND res = 0;
  ASSERT_TRUE(kvtest::YieldUntil([&] { return (res = vz::Handle(prog.Key(), "FICHE.RES")) != 0; }));
  EXPECT_EQ(vbxtest::AttendTexte(res, "Change1"), "Change1");
  ASSERT_TRUE(kvtest::YieldUntil([&] { return std::filesystem::exists(shot); }));
  win::gfx::Surface ecran;
  ASSERT_TRUE(kvtest::YieldUntil([&] { return win::gfx::png::Load(shot, &ecran); }));
  std::string why = win::gfx::png::CheckGolden(ecran, std::string(KV_VZ_GOLDEN_DIR) + "/vbx_hote.png", 0, 0);
  EXPECT_EQ(why, "");
  win::PostMessage(vz::Handle(prog.Key(), "FICHE"), win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(kvtest::YieldUntil([&] { return prog.Done(); }));
}

}  // namespace
