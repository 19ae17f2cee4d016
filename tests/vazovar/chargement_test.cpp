// The window loader's answers on missing, foreign and damaged window files,
// each with the WIN.INI key that names the file.
#include <string>

#include "lib/style.h"
#include "lib/window.h"
#include "vazovar/chg.h"
#include "vz.h"
#include "win/memory.h"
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
