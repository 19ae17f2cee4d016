// OLE object fields of the 16-bit runtime, in a toolkit window a client
// opens, against the object server KVDESSIN, a separate process driven by
// an input script as a person would: objects made, edited, drawn, saved and loaded, copied and pasted,
// the server's verbs listed and played, commands sent; a missing server,
// a busy one, one that dies, and damaged object files.
#include <cstdio>
#include <sys/stat.h>

#include <cstring>
#include <list>
#include <string>

#include "lib/sbasm.h"
#include "ole_outils.h"
#include "output/ole.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "vazovar/fen_boucle.h"
#include "win/controls.h"
#include "win/dos.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

using namespace kv;
using namespace oletest;

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session();
    ASSERT_FALSE(HasFatalFailure());
    f_.Ouvre();
    ASSERT_FALSE(HasFatalFailure());
    window_ = f_.window;
    fields_[0] = f_.fields[0];
    fields_[1] = f_.fields[1];
    // The Sarbo calls run in an interpreter context of the client's own.
    ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
    win::MsgBoxClearJournal();
    win::MsgBoxClearScript();
    Pompe();
  }
  void TearDown() override {
    std::remove(Shot().c_str());
    if (f_.key && bINS_SelectionneClient(f_.key)) {
      for (const auto& m : modules_) vWrRetireModule(m.image.data());
      vWrLibereContexte();
    }
    f_.Ferme();
  }
  static void Pompe() { bRUN_BoucleMessages(); }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : win::MsgBoxJournal()) out.push_back(b.text);
    return out;
  }

  // Runs one OLE function of Sarbo on text arguments (and an optional wait
  // number) in the client; the result as a number, or its text through
  // `text`.
  std::int16_t Sarbo(int number, std::vector<std::string> args, int wait = -1, std::string* text = nullptr) {
    std::string code;
    for (auto& a : args) {
      std::string quoted;  // the assembler's escapes: a backslash is written twice
      for (char c : a) quoted += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
      code += " PUSHSTR \"" + quoted + "\"\n";
    }
    int n = static_cast<int>(args.size());
    if (wait >= 0) code += " PUSHI16 " + std::to_string(wait) + "\n", ++n;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%X", number);
    code += " CALLBI " + std::string(hex) + " " + std::to_string(n) + "\n PUSHRES\n SETRES\n RET\n";
    std::string err;
    auto mods = kvfix::SbAssemble("module P" + std::to_string(++n_) + "\ncode\n" + code + "end\n", &err);
    EXPECT_EQ(err, "");
    if (mods.empty()) return -1;
    modules_.push_back(std::move(mods.front()));
    auto& m = modules_.back();
    EXPECT_TRUE(bWrDeclareModule(m.image.data(), static_cast<std::uint32_t>(m.image.size())));
    std::int16_t none = 0;
    PilEmpiler(&none, TYP_ENTIER);
    std::uint16_t status = 0;
    EXPECT_EQ(nWrExecuteTraitement(m.image.data(), 1, 1, false, &status), 0)
        << (Boxes().empty() ? "" : Boxes().back());
    WR_EntreePile r = *pWrResultat();
    pWrResultat()->t = {};
    if (text) {
      EXPECT_EQ(r.t.cType, TYP_DYN);
      *text = std::string(pWrTexteChaine(r.v.w), wWrLongueurChaine(r.v.w));
      vWrLibereTemporaire(r.v.w);
      return 0;
    }
    EXPECT_EQ(r.t.cType, TYP_ENTIER);
    return r.v.n;
  }
  win::gfx::Surface Field(int i) {
    Pompe();
    return FieldPixels(fields_[i]);
  }
  void ExpectGolden(const win::gfx::Surface& s, const char* name) { EXPECT_EQ(CheckGolden(s, name), "") << name; }
  void WaitClosed(int i) {
    for (int n = 0; n < 2000 && !bOLE_ChampLibre(fields_[i]); ++n) {
      Pompe();
      if (!bOLE_ChampLibre(fields_[i])) win::WaitMessage();
    }
    ASSERT_TRUE(bOLE_ChampLibre(fields_[i]));
    Pompe();
  }
  std::string File(const char* dos) {
    std::string linux;
    win::dos::LinuxPath(dos, &linux);
    return linux;
  }
  // An object made in field 1 by a person in the server: two crossed
  // lines, a word, then "Quitter et revenir".
  // Where the server saves its screen, this test program's own.
  static std::string Shot() {
    return std::string(::testing::TempDir()) + "/kvdessin_ecran_" + std::to_string(getpid()) + ".png";
  }
  void Draw() {
    std::remove(Shot().c_str());
    Script(DrawingScript(Shot()));
    ASSERT_EQ(Sarbo(0x1C1, {"Champ1", "KvDessin"}, 1), 1);
    // The server ends after it said it closed.
    for (int n = 0; n < 500 && !Servers().empty(); ++n) usleep(10000);
  }

  Fenetre f_;
  win::HWND window_ = 0;
  win::HWND fields_[2] = {};
  std::list<kvfix::SbModule> modules_;  // declared to the interpreter: stable addresses
  int n_ = 0;
};

TEST_F(OleTest, AnObjectEditedInTheServerIsDrawnSavedLoadedCopiedAndPasted) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  win::gfx::Surface drawn = Field(0);
  ExpectGolden(drawn, "champ_dessine");
  win::gfx::Surface server;
  // The server's own screenshot, written by its input script before it quit:
  // on a loaded machine the file may land after the server's last word.
  const std::string shot = Shot();
  bool loaded = false;
  for (int n = 0; n < 200 && !(loaded = win::gfx::png::Load(shot, &server)); ++n) usleep(50000);
  ASSERT_TRUE(loaded) << shot;
  win::RECT r{0, 0, 320, 200};
  win::AdjustWindowRect(&r, win::WS_OVERLAPPEDWINDOW, win::TRUE);
  win::gfx::Surface window = win::gfx::MakeSurface(r.right - r.left, r.bottom - r.top, 24, 0);
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) window.Row(y)[x] = server.Row(30 + y)[40 + x];
  ExpectGolden(window, "serveur");

  // Saved to an object file: the header, then the OLE 1 stream.
  ASSERT_EQ(Sarbo(0x1C7, {"Champ1", "C:\\OBJET.OLE"}), 1);
  std::string bytes = kvtest::ReadFile(File("C:\\OBJET.OLE"));
  ASSERT_GT(bytes.size(), 272u);
  EXPECT_EQ(bytes[0], '\x10');
  EXPECT_EQ(bytes[1], '\x01');
  EXPECT_EQ(std::string(bytes.data() + 2, 8), std::string(8, '\0'));
  EXPECT_STREQ(bytes.data() + 10, "KvDessin");
  EXPECT_STREQ(bytes.data() + 139, "CHAMP1");
  std::uint32_t size;
  std::memcpy(&size, bytes.data() + 268, 4);
  EXPECT_EQ(size, bytes.size() - 272);
  // The same bytes as the Win32 runtime writes for this object
  // (tests/win32/ole2_test.cpp loads this file and writes it again).
  const std::string fixture = std::string(KV_OLE_GOLDEN_DIR) + "/objet.ole";
  if (std::getenv("KV_UPDATE_GOLDENS")) kvtest::WriteFile(fixture, bytes);
  EXPECT_EQ(bytes, kvtest::ReadFile(fixture));

  // Loaded in the other field: the same picture.
  ASSERT_EQ(Sarbo(0x1C8, {"Champ2", "C:\\OBJET.OLE"}), 1);
  EXPECT_EQ(Field(1).pixels, drawn.pixels);
  // An empty name empties the field.
  ASSERT_EQ(Sarbo(0x1C8, {"Champ2", ""}), 1);
  EXPECT_EQ(pstOLE_ObjetDuChamp(fields_[1]), nullptr);
  EXPECT_NE(Field(1).pixels, drawn.pixels);

  // Copied and pasted through the clipboard.
  ASSERT_EQ(Sarbo(0x1C6, {"Champ1"}), 1);
  ASSERT_EQ(Sarbo(0x1C5, {"Champ2"}), 1);
  EXPECT_EQ(Field(1).pixels, drawn.pixels);
}

TEST_F(OleTest, TheServersVerbsAreListedAndPlayed) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  std::string verbs;
  Sarbo(0x1CA, {"Champ1"}, -1, &verbs);
  EXPECT_EQ(verbs, "Modifier\r\nMiroir");
  EXPECT_EQ(Sarbo(0x1CA, {"Champ1", "Inconnu"}), 0);
  // "Miroir" turns the picture over in the server, which closes at once.
  unsetenv("KVDESSIN_SCRIPT");
  ASSERT_EQ(Sarbo(0x1CA, {"Champ1", "Miroir"}), 1);
  WaitClosed(0);
  ExpectGolden(Field(0), "champ_miroir");

  std::string servers;
  Sarbo(0x1C9, {}, -1, &servers);
  EXPECT_EQ(servers, std::string("Dessin Korvan") + std::string(128 - 13, ' ') + "\tKvDessin");
}

TEST_F(OleTest, CommandsReachAnOpenServerAndABusyOneIsReported) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  // Opened again without waiting; a command draws in it; then the person
  // opens the server's box (it is busy while the box is up), closes it, and
  // closes the server.
  Script("wait 1000\nkey VK_MENU+A\nkey P\nwait 3000\nkey VK_RETURN\nwait 200\nkey VK_MENU+F\nkey Q\n");
  ASSERT_EQ(Sarbo(0x1C4, {"Champ1"}, 0), 1);
  win::MsgBoxClearJournal();
  EXPECT_EQ(Sarbo(0x1CB, {"Champ1", "[Trait(80,0,80,100)]"}), 1);
  EXPECT_TRUE(Boxes().empty());
  // A command the server refuses changes nothing and shows nothing, until
  // the box is up: then the server is busy.
  for (int n = 0; n < 50 && Boxes().empty(); ++n) {
    EXPECT_EQ(Sarbo(0x1CB, {"Champ1", "[Rien]"}), 0);
    for (int k = 0; k < 10; ++k) usleep(10000), Pompe();
  }
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("occup"), std::string::npos) << Boxes().back();
  WaitClosed(0);
  ExpectGolden(Field(0), "champ_commande");
}

TEST_F(OleTest, AServerThatDiesLeavesItsLastPictureAndIsReported) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  win::gfx::Surface before = Field(0);
  Script("wait 100000\n");
  ASSERT_EQ(Sarbo(0x1C4, {"Champ1"}, 0), 1);
  std::vector<pid_t> servers = Servers();
  ASSERT_EQ(servers.size(), 1u);
  win::MsgBoxClearJournal();
  kill(servers[0], SIGKILL);
  WaitClosed(0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("s'est arr"), std::string::npos) << Boxes().back();
  EXPECT_EQ(Field(0).pixels, before.pixels);
}

TEST_F(OleTest, AMissingServerIsReported) {
  ASSERT_EQ(win::RegSetValue(win::HKEY_CLASSES_ROOT, "KvAbsent\\protocol\\StdFileEditing\\server", win::REG_SZ,
                             "C:\\ABSENT.EXE", 0),
            win::ERROR_SUCCESS);
  win::MsgBoxClearJournal();
  EXPECT_EQ(Sarbo(0x1C1, {"Champ1", "KvAbsent"}, 0), 0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("Serveur OLE introuvable"), std::string::npos) << Boxes().back();
  // An unknown class and a missing file are refused quietly; an unknown field is named.
  win::MsgBoxClearJournal();
  EXPECT_EQ(Sarbo(0x1C1, {"Champ1", "PasDeClasse"}, 0), 0);
  EXPECT_EQ(Sarbo(0x1C2, {"Champ1", "C:\\NULLE.DSN"}, 0), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Sarbo(0x1C3, {"Champ9"}), 0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("Champ inconnu : CHAMP9"), std::string::npos);
  // A field without object.
  EXPECT_EQ(Sarbo(0x1C7, {"Champ1", "C:\\X.OLE"}), 0);
  EXPECT_NE(Boxes().back().find("sans objet OLE"), std::string::npos);
}

TEST_F(OleTest, ASilentServerIsGivenUpAsBusy) {
  // A session whose clients wait 300 ms for an answer, and a "server" that
  // never answers.
  Session("[OLE]\nAttente=300\n");
  ASSERT_TRUE(kvtest::WriteFile(File("C:\\MUET.SH"), "#!/bin/sh\nexec sleep 5\n"));
  ASSERT_EQ(chmod(File("C:\\MUET.SH").c_str(), 0755), 0);
  ASSERT_EQ(win::RegSetValue(win::HKEY_CLASSES_ROOT, "KvMuet\\protocol\\StdFileEditing\\server", win::REG_SZ,
                             "C:\\MUET.SH", 0),
            win::ERROR_SUCCESS);
  win::MsgBoxClearJournal();
  EXPECT_EQ(Sarbo(0x1C1, {"Champ1", "KvMuet"}, 0), 0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("occup"), std::string::npos) << Boxes().back();
  EXPECT_TRUE(bOLE_ChampLibre(fields_[0]));
}

TEST_F(OleTest, DamagedObjectFilesAreRefusedAndLeaveTheFieldEmpty) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Sarbo(0x1C7, {"Champ1", "C:\\BON.OLE"}), 1);
  const std::string good = kvtest::ReadFile(File("C:\\BON.OLE"));
  auto with = [&](std::size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  std::uint32_t big = static_cast<std::uint32_t>(good.size());
  struct Cas {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"a whole file", good, 1},
      {"a header of 273 bytes", with(0, std::string("\x11\x01", 2)), 0},
      {"a header too short for the names", with(0, std::string("\x0B\x01", 2)), 0},
      {"a data size past the end", with(268, std::string(reinterpret_cast<char*>(&big), 4)), 0},
      {"a stream cut short", good.substr(0, good.size() - 40), 0},
      {"an unknown format", with(276, std::string("\x07\x00\x00\x00", 4)), 0},
      {"a class name too long", with(280, std::string("\xFF\xFF\x00\x00", 4)), 0},
      {"nothing but a header", good.substr(0, 272), 0},
  };
  for (const Cas& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(kvtest::WriteFile(File("C:\\CAS.OLE"), c.bytes));
    EXPECT_EQ(Sarbo(0x1C8, {"Champ2", "C:\\CAS.OLE"}), c.result);
    EXPECT_EQ(pstOLE_ObjetDuChamp(fields_[1]) != nullptr, c.result == 1);
  }
}

TEST_F(OleTest, SeventeenObjectsInAWindowAreRefused) {
  OLE_Document* d = f_.Document();
  std::vector<win::HWND> extra;
  for (int i = 0; i < 16; ++i) {
    extra.push_back(win::CreateWindow("BUTTON", "", win::WS_CHILD, 0, 0, 10, 10, window_, 0, 0, nullptr));
    EXPECT_NE(nOLE_NouvelObjet(extra.back(), d, "KvDessin", "X", nullptr), OLE_AUCUN);
  }
  win::MsgBoxClearJournal();
  EXPECT_EQ(nOLE_NouvelObjet(fields_[0], d, "KvDessin", "X", nullptr), OLE_AUCUN);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("(16)"), std::string::npos);
  // A field that has an object gets its slot again.
  EXPECT_NE(nOLE_NouvelObjet(extra[3], d, "KvDessin", "Y", nullptr), OLE_AUCUN);
  EXPECT_EQ(d->nObjets, 16);
  // A name longer than its field is refused.
  EXPECT_EQ(nOLE_NouvelObjet(extra[3], d, std::string(129, 'K').c_str(), "Y", nullptr), OLE_AUCUN);
  for (win::HWND h : extra) win::DestroyWindow(h);
}

}  // namespace
