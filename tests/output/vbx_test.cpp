// The VBX bridge against the host RIRER416, a process of its own started by
// the bridge on demand: two controls made, properties written and read,
// an event from a person's click in the host, blocks refused before they
// are sent, the host killed and started again, and a client that never
// used VBX ending without a host.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/processes.h"
#include "../sb/sbtest.h"
#include "output/vbx.h"
#include "tests/support/support.h"
#include "vazovar/fen_boucle.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using namespace kv;

std::string Bin() { return KV_BIN_DIR; }

// The running hosts, children of this process.
std::vector<pid_t> Hotes() { return kvtest::ChildProcesses("RIRER416"); }

// A person's input in the host, for its next start.
void Script(const std::string& steps) {
  std::string path = std::string(::testing::TempDir()) + "/rirer416_" + std::to_string(getpid()) + ".txt";
  kvtest::WriteFile(path, steps);
  setenv("RIRER416_SCRIPT", path.c_str(), 1);
}

// Where a point of the host window's client area is on the host's screen.
std::string At(int x, int y) {
  win::RECT r{0, 0, 320, 200};
  win::AdjustWindowRect(&r, win::WS_OVERLAPPEDWINDOW, win::FALSE);
  return std::to_string(x - r.left) + " " + std::to_string(y - r.top);
}

class VbxTest : public sbtest::SbTest {
 protected:
  void SetUp() override {
    kvtest::FreshSession("[Drives]\nC=drive_c\n[Programs]\nRIRER416.EXE=" + Bin() + "/RIRER416\n");
    SbTest::SetUp();
    bVBX_Init("/F", 1);
  }
  void TearDown() override {
    bVBX_Termine();
    for (int n = 0; n < 300 && !Hotes().empty(); ++n) usleep(10000);
    EXPECT_TRUE(Hotes().empty()) << "the host stays after its last client ended";
    for (pid_t p : Hotes()) kill(p, SIGKILL);
    unsetenv("RIRER416_SCRIPT");
    SbTest::TearDown();
  }
  static std::int16_t Cree(win::HWND id, const char* fichier, const char* classe, std::int16_t x, std::int16_t y,
                           std::int16_t cx, std::int16_t cy) {
    return bVBX_CreeControle(id, fichier, classe, "Controle", x, y, cx, cy, "");
  }
  static std::string Lit(win::HWND id, const char* nom) {
    char valeur[101] = "?";
    return bVBX_LitPropriete(id, nom, valeur, 0) ? valeur : "(refused)";
  }
  static std::string Evenement(win::HWND id) {
    char texte[101] = "?";
    return bVBX_DernierEvenement(id, texte) ? texte : "(refused)";
  }
};

TEST_F(VbxTest, ControlsMadeInTheHostAreWrittenReadAndReportAClick) {
  Script("wait 300\nclick " + At(15, 12) + "\nwait 100\nclick " + At(80, 20) + "\n");
  ASSERT_EQ(Cree(101, "C:\\VBX\\SPIN.VBX", "SpinButton", 10, 10, 20, 40), 1);
  ASSERT_EQ(Cree(102, "GAUGE.VBX", "Gauge", 60, 10, 100, 20), 1);
  EXPECT_EQ(Hotes().size(), 1u);
  EXPECT_EQ(Lit(101, "Value"), "0");
  EXPECT_EQ(Lit(102, "Max"), "100");
  EXPECT_EQ(Evenement(101), "");

  // Writes, good and bad: a number property takes only numbers, a name
  // the class lacks and a control never made are refused by the host.
  struct {
    win::HWND id;
    const char* nom;
    const char* valeur;
    std::int16_t ok;
  } cas[] = {{101, "Value", "5", 1}, {102, "value", "50", 1}, {101, "Value", "abc", 0},
             {101, "Couleur", "1", 0}, {103, "Value", "1", 0}};
  for (auto& c : cas) EXPECT_EQ(bVBX_EcritPropriete(c.id, c.nom, c.valeur, 0), c.ok) << c.nom << "=" << c.valeur;
  EXPECT_EQ(Lit(101, "Value"), "5");
  EXPECT_EQ(Lit(102, "Value"), "50");
  EXPECT_EQ(Lit(101, "Couleur"), "(refused)");

  // A second control under one identifier, and a class the host lacks.
  EXPECT_EQ(Cree(101, "SPIN.VBX", "SpinButton", 0, 0, 10, 10), 0);
  EXPECT_EQ(Cree(104, "SPIN.VBX", "Gauge", 0, 0, 10, 10), 0);

  // The person's click on the spin button's upper half, then on the gauge.
  for (int n = 0; n < 300 && Evenement(102) != "Click"; ++n) usleep(10000);
  EXPECT_EQ(Evenement(101), "SpinUp");
  EXPECT_EQ(Lit(101, "Value"), "6");
  EXPECT_EQ(Evenement(102), "Click");

  EXPECT_EQ(bVBX_DetruitControle(102), 1);
  EXPECT_EQ(Lit(102, "Value"), "(refused)");
  EXPECT_EQ(bVBX_DetruitControle(102), 0);
}

TEST_F(VbxTest, FieldsTooLongForTheirBlockAreRefusedBeforeAnyHostStarts) {
  std::string cent1(101, 'v'), classe81(81, 'c');
  EXPECT_EQ(bVBX_EcritPropriete(101, "Value", cent1.c_str(), 0), 0);
  EXPECT_EQ(bVBX_EcritPropriete(101, cent1.c_str(), "1", 0), 0);
  EXPECT_EQ(bVBX_CreeControle(101, "SPIN.VBX", classe81.c_str(), "N", 0, 0, 10, 10, ""), 0);
  EXPECT_EQ(bVBX_CreeControle(101, "SPIN.VBX", "SpinButton", "N", 0, 0, 10, 10, cent1.c_str()), 0);
  EXPECT_TRUE(Hotes().empty());
  EXPECT_EQ(Cree(101, "SPIN.VBX", "SpinButton", 0, 0, 20, 40), 1);
}

TEST_F(VbxTest, AKilledHostIsStartedAgainOnTheNextCall) {
  ASSERT_EQ(Cree(101, "SPIN.VBX", "SpinButton", 0, 0, 20, 40), 1);
  std::vector<pid_t> avant = Hotes();
  ASSERT_EQ(avant.size(), 1u);
  kill(avant[0], SIGKILL);
  for (int n = 0; n < 300 && !Hotes().empty(); ++n) usleep(10000);
  // The controls went with it; the bridge makes a new conversation.
  for (int n = 0; n < 50; ++n) bRUN_BoucleMessages(), usleep(10000);
  EXPECT_EQ(Cree(101, "SPIN.VBX", "SpinButton", 0, 0, 20, 40), 1);
  ASSERT_EQ(Hotes().size(), 1u);
  EXPECT_NE(Hotes()[0], avant[0]);
  EXPECT_EQ(bVBX_EcritPropriete(101, "Value", "7", 0), 1);
  EXPECT_EQ(Lit(101, "Value"), "7");
}

TEST_F(VbxTest, AClientThatNeverUsedVbxEndsWithoutAHost) {
  EXPECT_EQ(bVBX_Termine(), 1);
  EXPECT_TRUE(Hotes().empty());
}

}  // namespace
