// The system functions of Sarbo that reach windows as a program's code
// calls them: a toolkit-built window whose buttons each send or post a
// message to the field NOM (found by its runtime name) or ask the Windows
// version, and write the answer into RES; the host runs a button's click.
#include <memory>
#include <string>

#include "core/fsel.h"
#include "vz.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Each button pushes its arguments (the messages go to the field NOM, found
// by its runtime name) and calls one system function; RES = its result.
const struct {
  const char* bouton;
  const char* code;
} kBoutons[] = {
    {"LONG", "  PUSHSTR \"NOM\"\n  CALLBI 0x359 1\n  PUSHRES\n  PUSHI16 14\n  PUSHI16 0\n  PUSHI32 0\n  CALLBI 0x1E7 4\n"},
    {"POST", "  PUSHSTR \"NOM\"\n  CALLBI 0x359 1\n  PUSHRES\n  PUSHI16 0x102\n  PUSHI16 120\n  PUSHI32 0\n  CALLBI 0x1E8 4\n"},
    {"TROIS", "  PUSHI16 1\n  PUSHI16 14\n  PUSHI16 0\n  CALLBI 0x1E7 3\n"},
    {"VERS", "  CALLBI 0x1E9 0\n"},
    // fSelecteur(folder, file, title, filter, extension [, flags])
    {"SEL", "  PUSHSTR \"C:\\x5cAPP\"\n  PUSHSTR \"A.TXT\"\n  PUSHSTR \"\"\n  PUSHSTR \"Textes\\x09*.txt\\x0d\\x09Tout\\x09*.*\"\n"
            "  PUSHSTR \"txt\"\n  CALLBI 0x1EA 5\n"},
    {"SEL3", "  PUSHSTR \"\"\n  PUSHSTR \"\"\n  PUSHSTR \"Choisir\"\n  PUSHSTR \"\"\n  PUSHSTR \"\"\n  PUSHI16 3\n"
             "  CALLBI 0x1EA 6\n"},
    {"SELN", "  PUSHSTR \"\"\n  PUSHSTR \"\"\n  PUSHI16 1\n  PUSHSTR \"\"\n  PUSHSTR \"\"\n  CALLBI 0x1EA 5\n"},
};

std::string Fenetre() {
  std::string d = "window FICHE\ntitle \"Fiche\"\nsize 300 200\n"
                  "field NOM 60 10 150 -1 \"\"\nfield RES 60 50 200 -1 \"\"\n";
  int n = 0;
  for (const auto& b : kBoutons)
    d += "button " + std::string(b.bouton) + " " + std::to_string(4 + 40 * n++) + " 80 36 12 \"" + b.bouton + "\"\n";
  d += "sarbo\n";
  for (const auto& b : kBoutons)
    d += std::string("module ") + b.bouton + ".SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR \"\"\n" +
         b.code + "  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n";
  return d + "endsarbo\n";
}

std::string Texte(win::HWND h) {
  char t[300] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

class Systeme : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    client = std::make_unique<vz::Client>();
    win::MsgBoxClearJournal();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    nom = vz::Handle(client->Key(), "FICHE.NOM");
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_TRUE(nom && res);
  }
  void TearDown() override {
    if (client) client->Send("FERME");
    client.reset();
  }
  std::string Run(const std::string& button, kvhost::Reponse* answer = nullptr) {
    win::SetWindowText(res, "-");
    kvhost::Reponse r = client->Send("EXEC/CR,FICHE." + button + "..CLIC");
    if (answer) *answer = r;
    return Texte(res);
  }
  std::unique_ptr<vz::Client> client;
  win::HWND nom = 0, res = 0;
};

TEST_F(Systeme, SendMessageAnswersTheWindowProceduresResult) {
  win::SetWindowText(nom, "Dupont");
  EXPECT_EQ(Run("LONG"), "6");
  win::SetWindowText(nom, "");
  EXPECT_EQ(Run("LONG"), "0");
}

TEST_F(Systeme, PostMessageQueuesTheMessageAndAnswersItsSuccess) {
  EXPECT_EQ(Run("POST"), "1");
  win::MSG m{};
  ASSERT_TRUE(win::PeekMessage(&m, nom, 0x102, 0x102, win::PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 120);
}

TEST_F(Systeme, SendMessageTakesExactlyFourArguments) {
  kvhost::Reponse r;
  EXPECT_EQ(Run("TROIS", &r), "-");
  EXPECT_EQ(r.key, "*E*");
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Pas assez de param\xE8tres envoy\xE9s (SendMessage)"), std::string::npos);
}

// The session's Windows is 3.1 unless its settings say otherwise.
TEST_F(Systeme, VersionWindowsIsSixteenOnWindows31) { EXPECT_EQ(Run("VERS"), "16"); }

// The selector's request: the window's caption for an empty title, one
// filter line per tab-separated part, the current folder for an empty one,
// flags 1 and 2 together meaning open; its answer is the program's result.
TEST_F(Systeme, FileSelectorBuildsItsRequestAndAnswersThePath) {
  kv::fsel::ClearJournal();
  kv::fsel::Script({{"C:\\APP\\B.TXT"}, {""}});
  EXPECT_EQ(Run("SEL"), "C:\\APP\\B.TXT");
  ASSERT_EQ(kv::fsel::Journal().size(), 1u);
  kv::fsel::Request q = kv::fsel::Journal().back();
  EXPECT_EQ(q.title, "Fiche");
  EXPECT_EQ(q.folder, "C:\\APP");
  EXPECT_EQ(q.file, "A.TXT");
  EXPECT_EQ(q.filter, std::string("Textes\0*.txt\0Tout\0*.*\0", 22));
  EXPECT_EQ(q.defExt, "txt");
  EXPECT_FALSE(q.save);
  EXPECT_EQ(Run("SEL3"), "");  // cancelled
  q = kv::fsel::Journal().back();
  EXPECT_FALSE(q.save);  // flags 3 lose the save bit
  EXPECT_EQ(q.title, "Choisir");
  EXPECT_EQ(q.folder, "C:\\APP");  // the current folder
  kvhost::Reponse r;
  EXPECT_EQ(Run("SELN", &r), "-");  // a title that is no text
  EXPECT_EQ(r.key, "*E*");
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  const std::string& box = win::MsgBoxJournal().back().text;
  EXPECT_NE(box.find("fSelecteur"), std::string::npos) << box;
  EXPECT_NE(box.find("param\xE8tre 3"), std::string::npos) << box;
}

}  // namespace
