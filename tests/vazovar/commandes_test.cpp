// The host command language through the command entry: verbs by their
// first four letters, sub-keywords by three, options, separators, numbers,
// and the syntax error 1057.
#include <cstring>

#include "core/cmd.h"
#include "core/ins.h"
#include "core/loc.h"
#include "vz.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace {

class Commandes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kvtest::FreshSession(); }
  void SetUp() override { win::MsgBoxClearJournal(); }
  vz::Client client;
};

struct Cas {
  const char* command;
  std::int16_t code;
  const char* key;   // null: no key
  const char* text;  // null: no text
};

// Under /CR a syntax error comes back as the key "*E*" and the number 1057.
const Cas kCas[] = {
    {"OUVREZ/CR", 4, "*E*", "1057"},          // OUVR found by its four letters, its argument missing
    {"ECRAN/CR", 4, "*E*", "1057"},           // a sub-keyword needs a ','
    {"ECRAN/CR,XYZ", 4, "*E*", "1057"},       // an unknown sub-keyword
    {"SORT/CR", 3, nullptr, nullptr},         // no exit keys
    {"SORT/CR,x", 4, "*E*", "1057"},          // ... and only keys' names
    {"MENU/CR,SAI", 3, nullptr, nullptr},
    {"MENU/CR,SAI,x", 4, "*E*", "1057"},
    {"MODE/CR,CON", 3, nullptr, nullptr},
    {"MODE/CR,1", 4, "*E*", "1057"},          // a digit is no sub-keyword
    {"TEST/CR,N", 3, nullptr, nullptr},
    {"TEST/CR,X", 4, "*E*", "1057"},          // a choice outside O and N
    {"TEST/CR", 4, "*E*", "1057"},            // a mandatory choice
    {"OPTI/CR,VER", 3, nullptr, "4.00A"},
    {"OPTI/CR,VERSION", 3, nullptr, "4.00A"}, // the rest of the sub-keyword word is skipped
    {"FENE", 3, nullptr, "0"},
    {"FENETRES", 3, nullptr, "0"},
    {"HTOH/CR,,", 3, nullptr, nullptr},       // a text of ","
    {"NATI/CR,x", 4, "*E*", "1057"},          // no digit
    {"ENVI/CR", 4, "*E*", "1057"},            // no ','
    {"ENVI/CR,0", 3, nullptr, nullptr},       // 0: nothing
    {"ENVI/CR,305419896", 4, "*E*", "1057"},  // an address in no block of the client
};

TEST_F(Commandes, TableOfCommandStrings) {
  for (const Cas& c : kCas) {
    SCOPED_TRACE(c.command);
    kvhost::Reponse r = client.Send(c.command);
    EXPECT_EQ(r.code, c.code);
    if (c.key) {
      EXPECT_EQ(r.key, c.key);
    } else {
      EXPECT_EQ(r.kind & 0x80, 0);
    }
    if (c.text) {
      EXPECT_EQ(r.text, c.text);
    }
  }
  EXPECT_TRUE(win::MsgBoxJournal().empty()) << win::MsgBoxJournal().front().text;
}

// Without a verb nothing reads the options: the error is a box.
TEST_F(Commandes, UnknownVerbsAreABoxWithTheCommand) {
  for (const char* command : {"OUV/CR", "     ", "XYZW,1", "ouv"}) {
    win::MsgBoxClearJournal();
    EXPECT_EQ(client.Send(command).code, 4) << command;
    ASSERT_EQ(win::MsgBoxJournal().size(), 1u) << command;
    EXPECT_NE(win::MsgBoxJournal()[0].text.find("Erreur de syntaxe dans la commande APPELKV"), std::string::npos);
  }
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "\nErreur de syntaxe dans la commande APPELKV : ouv");
}

TEST_F(Commandes, EachSlashInAVerbWordClearsTheOtherOptions) {
  client.Send("FENE/CR/NO");
  EXPECT_EQ(*kv::pnCMD_Option(kv::OPT_CR), 0);
  EXPECT_EQ(*kv::pnCMD_Option(kv::OPT_NO), 1);
  // After a separator and blanks an option is added to the others.
  EXPECT_EQ(client.Send("FENE/NO, /CR").code, 3);
  EXPECT_EQ(*kv::pnCMD_Option(kv::OPT_CR), 1);
  EXPECT_EQ(*kv::pnCMD_Option(kv::OPT_NO), 1);
  // /CRxyz is /CR.
  client.Send("FENE/CRxyz");
  EXPECT_EQ(*kv::pnCMD_Option(kv::OPT_CR), 1);
}

TEST_F(Commandes, ANumberOfFiveDigitsIsReadAsItsFirstFour) {
  EXPECT_EQ(client.Send("NATI/CR,12345").code, 3);
  EXPECT_EQ(kv::nLOC_Langue(), 1234);
  EXPECT_EQ(client.Send("NATI/CR,0").code, 3);
  EXPECT_EQ(kv::nLOC_Langue(), 1);
}

TEST_F(Commandes, TextsKeepTheirCaseAndTheLibraryNameItsExe) {
  EXPECT_EQ(client.Send("HTOH,Texte \xE9" "crit, avec virgule").code, 3);
  EXPECT_EQ(client.Send("HTOH").text, "Texte \xE9" "crit, avec virgule");
  kvhost::Reponse r = client.Send("BIBLI/CR,DISK,X.KVL/EXE");
  EXPECT_EQ(r.key, "*E*");
  char name[64];
  win::GetProfileString("KORVAN", "ERRORB1", "", name, sizeof name);
  EXPECT_STREQ(name, "X.KVL/EXE");
}

// ENVI reads its block only inside the client's block its address names.
TEST_F(Commandes, EnviTakesAnEnvironmentBlockOfTheClient) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_ZEROINIT, 64);
  char* block = static_cast<char*>(win::GlobalLock(h));
  std::memcpy(block, "KVPATH=C:\\APP\0LANGUE=2\0", 24);
  std::string address = std::to_string(win::FarFromPtr(block));
  EXPECT_EQ(client.Send("ENVI/CR," + address).code, 3);
  char value[32] = "KVPATH";
  char out[64] = {};
  EXPECT_TRUE(kv::bINS_ChercheEnvironnement(value, out, sizeof out));
  EXPECT_STREQ(out, "KVPATH=C:\\APP");
  // A block whose strings run to its end without the empty one is refused.
  std::memset(block, 'A', 64);
  EXPECT_EQ(client.Send("ENVI/CR," + address).key, "*E*");
  win::GlobalFree(h);
}

}  // namespace
