// A module of procedures that a program's code loads and unloads as a
// person clicks its buttons: a procedure of the module runs once it is
// loaded; a module that cannot be loaded or unloaded is a fatal report
// that ends the program.
#include <memory>
#include <string>
#include <vector>

#include "vz.h"
#include "win/inject.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Each button's code writes what it got into RES: ChargeProcedure and
// DechargeProcedure their answers, APPEL the module's DOUBLE of 21.
std::string Fenetre() {
  const struct {
    const char* bouton;
    const char* code;
  } codes[] = {
      {"CHARGE", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"procs\"\n  CALLBI 0x362 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
      {"APPEL", "  PUSHREF RES\n  PUSHSTR \"\"\n  MARKNEW\n  PUSHI16 21\n  CALL DOUBLE 1\n  ADD\n  ASSIGN\n"},
      {"DECHARGE", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"PROCS\"\n  CALLBI 0x363 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
      {"ABSENT", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"ABSENT\"\n  CALLBI 0x362 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
      {"DECHABS", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"ABSENT\"\n  CALLBI 0x363 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
  };
  std::string d = "window FICHE\ntitle \"Modules\"\nsize 300 80\nfield RES 10 10 200 -1 \"\"\n";
  std::string modules;
  int x = 10;
  for (const auto& c : codes) {
    d += std::string("button ") + c.bouton + " " + std::to_string(x) + " 40 50 20 \"" + c.bouton + "\"\n";
    x += 55;
    modules += std::string("module ") + c.bouton + ".SOR\nvar RES none flags=ext\nvar DOUBLE none flags=ext\ncode\n" +
               c.code + "  RET\nend\n";
  }
  return d + "sarbo\n" + modules + "endsarbo\n";
}

// `first` the project's first window.
std::string Projet(const char* first = "window FICHE.KVW\n") {
  return std::string(first) + R"(sarbo PROCS.KVW
module DOUBLE
var N int flags=param
code
  PUSHVAL_I N
  PUSHI16 2
  MUL_I
  SETRES
  RET
end
endsarbo
)";
}

class ChargeModule : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(), Projet());
    win::MsgBoxClearJournal();
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(fiche = vz::Montre(*prog, "FICHE"));
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  void TearDown() override {
    if (!prog->Done()) {
      EXPECT_TRUE(vz::FermeAuClavier(*prog));
    }
  }
  // RES once it reads `expected`, or once a box has shown or the program
  // has ended.
  std::string Clic(const char* button, const std::string& expected = {}) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), (std::string("FICHE.") + button).c_str()), &r);
    std::size_t boxes = win::MsgBoxJournal().size();
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    vz::Attend([&] {
      return (!expected.empty() && vz::Texte(res) == expected) || win::MsgBoxJournal().size() > boxes || prog->Done();
    });
    return prog->Done() ? std::string() : vz::Texte(res);
  }
  std::string DerniereBoite() const {
    return win::MsgBoxJournal().empty() ? std::string() : win::MsgBoxJournal().back().text;
  }

  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, res = 0;
};

TEST_F(ChargeModule, AProcedureOfAModuleRunsWhileTheModuleIsLoaded) {
  EXPECT_EQ(Clic("CHARGE", "1"), "1");
  EXPECT_EQ(Clic("APPEL", "42"), "42");
  EXPECT_EQ(Clic("DECHARGE", "1"), "1");
  EXPECT_EQ(Clic("CHARGE", "1"), "1");  // loaded again
  EXPECT_EQ(Clic("APPEL", "42"), "42");
  EXPECT_TRUE(win::MsgBoxJournal().empty()) << DerniereBoite();
}

// Run by the host (reports in its result block): a module file that does
// not exist, a module unloaded when none is loaded and one the project
// does not hold are fatal reports; the code
// stops at the call.
TEST(ChargeModuleHote, ModulesThatCannotBeLoadedOrUnloadedAreFatalReports) {
  vz::Application(Fenetre(), Projet(""));
  vz::Client client;
  win::MsgBoxClearJournal();
  ASSERT_EQ(client.Send("PROG,APP.KVP").code, 3);
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND res = vz::Handle(client.Key(), "FICHE.RES");
  ASSERT_TRUE(res);
  const struct {
    const char* button;
    std::string result;
    const char* error;
  } cases[] = {
      {"ABSENT", "-", "2671"},    // no such module file
      {"DECHARGE", "-", "2675"},  // none loaded
      {"CHARGE", "1", nullptr},
      {"DECHABS", "-", "2676"},   // not one of the project's
      {"DECHARGE", "1", nullptr},
  };
  for (const auto& c : cases) {
    kvhost::Reponse r;
    EXPECT_EQ(vz::ExecuteClic(client, res, c.button, &r), c.result) << c.button;
    if (c.error) {
      EXPECT_EQ(r.key, "*E*") << c.button;
      EXPECT_EQ(r.text, c.error) << c.button;
    } else {
      EXPECT_NE(r.key, "*E*") << c.button << " " << r.text;
    }
  }
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  client.Send("FERME");
}

}  // namespace
