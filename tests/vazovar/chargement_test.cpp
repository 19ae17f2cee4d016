// The window loader: its answers on missing, foreign and damaged window
// files, each with the WIN.INI key that names the file, on resources used
// up, and windows of the older layout.
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "display/png.h"
#include "lib/style.h"
#include "lib/window.h"
#include "vazovar/chg.h"
#include "vazovar/fen_outils.h"
#include "vz.h"
#include "support.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/message.h"
#include "win/profile.h"

namespace {

std::string Cle(const char* key) {
  char v[300] = {};
  win::GetProfileString("KORVAN", key, "", v, sizeof v);
  return v;
}

TEST(Chargement, EachFaultHasItsAnswerAndItsKey) {
  vz::Application();
  const char* minimal = "window W\nlabel L 10 10 -1 -1 \"x\"\n";
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\STYLE.KVW", ""), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\AUTRE.KVE", minimal), "");  // a window file, not a ".KVE"
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\NEUVE.KVW", std::string(minimal) + "version 25\n"), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\SANS.KVW", std::string(minimal) + "nocomment\n"), "");
  vz::Client client;
  struct Case {
    const char* file;
    std::int16_t answer;
    const char* key;  // the key naming the file, null none
    const char* named;
  } cases[] = {
      {"ABSENT", 1, "ERRORE1", "ABSENT"},
      {"STYLE.KVW", 2, "ERRORE2", "STYLE.KVW"},
      {"AUTRE", 2, "ERRORE3", "AUTRE.KVE"},
      {"NEUVE", 3, nullptr, nullptr},
      {"SANS", 2, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (const char* k : {"ERRORE1", "ERRORE2", "ERRORE3", "ERRORE4"}) win::WriteProfileString("KORVAN", k, "");
    kv::CHG_Demande request{};
    request.nX = request.nY = -1;
    EXPECT_EQ(kv::nCHG_ChargeDescription(c.file, &request), c.answer) << c.file;
    EXPECT_EQ(request.pContexte, nullptr) << c.file;
    if (c.key) {
      EXPECT_NE(Cle(c.key).find(c.named), std::string::npos) << c.file << " " << Cle(c.key);
    }
  }
}

}  // namespace

namespace {

// A window whose name is taken is refused; the open one keeps its
// description, and both go without ending the program.
TEST(Chargement, AWindowLoadedTwiceIsRefusedTheSecondTime) {
  vz::Application();
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DEUX.KVW", "window DEUX\nlabel L 10 10 -1 -1 \"x\"\n"), "");
  vz::Client client;
  kv::CHG_Demande first{}, second{};
  first.nX = first.nY = second.nX = second.nY = -1;
  ASSERT_EQ(kv::nCHG_ChargeDescription("DEUX", &first), 0);
  ASSERT_NE(first.pContexte, nullptr);
  EXPECT_EQ(kv::nCHG_ChargeDescription("DEUX", &second), 5);
  EXPECT_EQ(second.pContexte, nullptr);
  EXPECT_TRUE(kv::bFEN_DetruitContexte(first.pContexte));
}

}  // namespace

namespace {

// A window opened and closed again gives back every block it took: the
// first round may leave what stays loaded (the style sheet), the next
// ones leave nothing.
TEST(Chargement, AWindowClosedGivesBackItsBlocks) {
  vz::Application();
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\ALLER.KVW", "window ALLER\ntitle \"Aller\"\nsize 200 120\n"
                                                       "label L 10 10 -1 -1 \"x\"\nfield F 10 30 80 -1 \"y\"\n"),
            "");
  vz::Client client;
  auto round = [] {
    kv::CHG_Demande request{};
    request.nX = request.nY = -1;
    ASSERT_EQ(kv::nCHG_ChargeDescription("ALLER", &request), 0);
    ASSERT_NE(request.pContexte, nullptr);
    const std::int16_t row = request.pContexte->nLigneRegistre;
    EXPECT_TRUE(kv::bFEN_DetruitContexte(request.pContexte));
    kv::vFEN_RetireFenetre(row);
  };
  round();
  const win::DWORD before = win::GlobalBlockCount();
  for (int i = 0; i < 3; ++i) round();
  EXPECT_EQ(win::GlobalBlockCount(), before);
}

}  // namespace

namespace {

using vz::Pompe;

// A window file of the older layout shows as its twin of the current
// layout: its names, entries, bound items and picture files found where
// the current layout has them.
TEST(Chargement, AnOlderWindowShowsAsItsCurrentTwin) {
  const std::string controls =
      "title \"Ancienne\"\nsize 250 140\nposition 30 30\n"
      "label ETI 10 10 -1 -1 \"Nom\"\n"
      "field NOM 10 30 120 -1 \"Client\" item CLIENT.NOM\n"
      "button OK 10 100 80 24 \"OK\"\n"
      "button PAST 100 90 36 36 \"\" picture PASTILLE.BMP\n"
      "image IMG 160 10 40 40 PASTILLE.BMP\n";
  vz::Application();
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  ASSERT_TRUE(kvtest::WriteFile(app + "/PASTILLE.BMP", vz::Pastille()));
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\NEUVE.KVW", "window NEUVE\n" + controls), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\VIEILLE.KVW", "window VIEILLE\nolder\n" + controls), "");
  vz::Client client;
  auto shown = [&](const char* window, std::string* bound) {
    EXPECT_EQ(client.Send(std::string("OUVRE,") + window + ".KVW").code, 3) << window;
    win::HWND h = vz::Handle(client.Key(), window);
    EXPECT_NE(h, 0) << window;
    Pompe();
    win::gfx::Surface s = vz::Capture(h);
    win::HWND field = vz::Handle(client.Key(), (std::string(window) + ".NOM").c_str());
    *bound = field ? vz::DansClient(field, [](void* o) { return std::string(static_cast<kv::FEN_Objet*>(o)->stEntete.szLie); })
                   : "";
    client.Send("FERME");
    Pompe();
    return s;
  };
  std::string currentBound, olderBound;
  win::gfx::Surface current = shown("NEUVE", &currentBound);
  win::gfx::Surface older = shown("VIEILLE", &olderBound);
  EXPECT_EQ(currentBound, "CLIENT.NOM");
  EXPECT_EQ(olderBound, "CLIENT.NOM");
  win::gfx::png::Difference d = win::gfx::png::Compare(current, older, 0);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.pixels, 0u);
  std::string why = win::gfx::png::CheckGolden(older, std::string(KV_VZ_GOLDEN_DIR) + "/ancienne.png", 0, 0);
  EXPECT_EQ(why, "");
}

}  // namespace

namespace {

// Drawing objects that fill the system's heaps until fewer than `left`
// bytes stay free; freed with the value.
struct Remplissage {
  std::vector<win::HPEN> pens;
  explicit Remplissage(std::uint16_t left) {
    while (kv::nFEN_RessourcesLibres() >= left && pens.size() < 10000)
      pens.push_back(win::CreatePen(win::PS_SOLID, 1, static_cast<win::COLORREF>(pens.size())));
  }
  ~Remplissage() {
    for (win::HPEN p : pens) win::DeleteObject(p);
  }
};

// With the system's resources used up, a window is refused with result 5
// and the message that says so, and nothing of it stays; once they are
// given back it opens. Resources that run short while its controls are
// made stop the controls there, with the message that says so.
TEST(Chargement, LowResourcesRefuseTheWindowAndStopItsControls) {
  vz::Application();
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\PLEINE.KVW", "window PLEINE\nlabel A 10 10 -1 -1 \"a\"\n"
                                                        "label B 10 30 -1 -1 \"b\"\n"),
            "");
  vz::Client client;
  kv::CHG_Demande request{};
  request.nX = request.nY = -1;
  std::size_t boxes = win::MsgBoxJournal().size();
  {
    Remplissage full(1200);
    EXPECT_EQ(kv::nCHG_ChargeDescription("PLEINE", &request), 5);
    EXPECT_EQ(request.pContexte, nullptr);
  }
  ASSERT_GT(win::MsgBoxJournal().size(), boxes);
  ASSERT_EQ(kv::nCHG_ChargeDescription("PLEINE", &request), 0);
  ASSERT_NE(request.pContexte, nullptr);
  boxes = win::MsgBoxJournal().size();
  {
    // Short of 3,000 bytes, but not of what a window takes.
    Remplissage full(3000);
    ASSERT_GE(kv::nFEN_RessourcesLibres(), 2000);
    kv::vCHG_RecreeFenetre(request.pContexte);
  }
  EXPECT_EQ(vz::Handle(client.Key(), "PLEINE.A"), 0);
  ASSERT_GT(win::MsgBoxJournal().size(), boxes);
  EXPECT_NE(win::MsgBoxJournal().back().text.find("zone Heap"), std::string::npos) << win::MsgBoxJournal().back().text;
  EXPECT_TRUE(kv::bFEN_DetruitContexte(request.pContexte));
}

}  // namespace
