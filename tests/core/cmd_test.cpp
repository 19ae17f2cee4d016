// Host command entry and the result block, byte for byte.
#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

#include "client.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "win/msgbox.h"

namespace {

using kvtest::Client;

// Drives the runtime through its host entry points and result writers, and checks the answer left
// in the client's own memory. In the 253-byte block, byte 0 is the kind, 2 to 4 the key, 5 to 14
// the field name, 15 and 16 the index, 47 the text length, and the text follows from 48. SetUp
// registers a client, runs one command and selects the client, so that writers called directly
// land in its buffer. The buffer is then full of 0xEE, which shows the bytes a writer leaves
// alone. The client registry is shared, so each test starts and ends with it empty.
class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::EndAllClients();
    win::MsgBoxClearJournal();
    ASSERT_EQ(client.Register(), 1);
    // A command sets the result target to the client's buffer.
    buffer = client.Command("XX");
    // The command itself fails as an unknown verb and shows a box, hence the second clearing of
    // the journal below; only the buffer address it leaves behind matters.
    KVCALLC(buffer);
    std::memset(buffer, 0xEE, 300);
    ASSERT_TRUE(kv::bINS_SelectionneClient(client.key));
    win::MsgBoxClearJournal();
  }
  void TearDown() override { kvtest::EndAllClients(); }
  std::uint8_t At(int i) const { return static_cast<std::uint8_t>(buffer[i]); }
  std::string Text(int n) const { return std::string(buffer + 48, n); }

  Client client{"CLIENT1"};
  char* buffer = nullptr;
};

TEST_F(Command, KeyIsUpperCasedAndZeroFilled) {
  kv::vINS_RazResultat();
  kv::vINS_ResultatTouche("ab");
  EXPECT_EQ(At(0), 0x80);
  EXPECT_EQ(At(1), 0xEE) << "byte 1 is not written";
  EXPECT_EQ(std::string(buffer + 2, 3), std::string("AB\0", 3));
  kv::vINS_ResultatTouche("*E*x");
  EXPECT_EQ(std::string(buffer + 2, 3), "*E*");
}

TEST_F(Command, FieldAndIndex) {
  kv::vINS_RazResultat();
  kv::vINS_ResultatChamp("NOM", 3);
  EXPECT_EQ(At(0), 0x40);
  EXPECT_EQ(std::string(buffer + 5, 10), std::string("NOM\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(At(15), 3);
  EXPECT_EQ(At(16), 0);
  // Thirteen letters are cut to the ten bytes of the name with no terminator, since the index
  // starts right behind them. An index of -1 gives FF in its low byte.
  kv::vINS_ResultatChamp("ABCDEFGHIJKLM", -1);
  EXPECT_EQ(std::string(buffer + 5, 10), "ABCDEFGHIJ");
  EXPECT_EQ(At(15), 0xFF);
  EXPECT_EQ(At(17), 0xEE) << "bytes 17 to 46 are not written";
}

struct TextCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table capture nothing and reach `k300` as a
  // namespace constant.
  void (*write)();
  std::uint8_t kind;
  std::uint8_t length;
  std::string text;  // bytes from 48
};

// Longer than the 205 text bytes, and cycling through 26 letters so that a text copied from a
// slightly wrong offset would show.
const std::string k300 = [] {
  std::string s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

TEST_F(Command, TextWritersTable) {
  const TextCase cases[] = {
      {"plain", [] { kv::vINS_ResultatTexte("abc", 10); }, 0x10, 3, "abc"},
      {"blank filled",
       [] {
         // The blank filling stays set in the runtime between calls, so the case puts it back to
         // 0; otherwise the later plain texts would be padded too.
         kv::bINS_FixeCompletionBlancs(1);
         kv::vINS_ResultatTexte("abc", 10);
         kv::bINS_FixeCompletionBlancs(0);
       },
       0x10, 10, "abc       "},
      {"width above 205",
       [] {
         kv::bINS_FixeCompletionBlancs(1);
         kv::vINS_ResultatTexte("x", 300);
         kv::bINS_FixeCompletionBlancs(0);
       },
       0x10, 205, "x" + std::string(204, ' ')},
      {"plain cut", [] { kv::vINS_ResultatTexte(k300.c_str(), 0); }, 0x10, 205, k300.substr(0, 205)},
      {"int16", [] { kv::vINS_ResultatEntier(-5); }, 0x11, 2, std::string("-5\0", 3)},
      {"int32", [] { kv::vINS_ResultatType(4, "123456"); }, 0x12, 6, std::string("123456\0", 7)},
      {"real4", [] { kv::vINS_ResultatType(5, "1.5"); }, 0x13, 3, std::string("1.5\0", 4)},
      {"real8", [] { kv::vINS_ResultatType(6, "2.5"); }, 0x14, 3, std::string("2.5\0", 4)},
      {"unknown kind as int16", [] { kv::vINS_ResultatType(9, "7"); }, 0x11, 1, std::string("7\0", 2)},
      {"decimal as plain text", [] { kv::vINS_ResultatType(7, "3.14"); }, 0x10, 4, "3.14"},
      // The terminator stays inside the client's 253 bytes.
      {"typed cut", [] { kv::vINS_ResultatType(3, k300.c_str()); }, 0x11, 204, k300.substr(0, 204) + '\0'},
      {"number and contents", [] { kv::vINS_ResultatNumeroContenu("12", "abc"); }, 0x18, 2,
       std::string("12\0abc", 6)},
      {"contents cut", [] { kv::vINS_ResultatNumeroContenu("12", k300.c_str()); }, 0x18, 2,
       std::string("12\0", 3) + k300.substr(0, 202)},
  };
  // The text area has 205 bytes. A plain text may use them all, while a typed one keeps the last
  // for its terminator and stops at 204. For a number with contents byte 47 counts only the
  // number: "12" and its zero take 3 bytes, which leaves 202 for the contents.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(buffer, 0xEE, 300);
    kv::vINS_RazResultat();
    c.write();
    EXPECT_EQ(At(0), c.kind);
    EXPECT_EQ(At(47), c.length);
    EXPECT_EQ(Text(static_cast<int>(c.text.size())), c.text);
    EXPECT_EQ(At(253), 0xEE) << "nothing past the client's 253 bytes";
  }
}

TEST_F(Command, LongTextGivesItsFirst205CharactersAndAPointerToTheWhole) {
  char* whole = static_cast<char*>(win::GlobalLock(win::GlobalAlloc(win::GMEM_ZEROINIT, 400)));
  // Starting 10 bytes into the block makes the far pointer's offset non-zero, so a pointer made
  // from the selector alone would fail the check.
  std::memcpy(whole + 10, k300.c_str(), 301);
  kv::vINS_RazResultat();
  kv::vINS_ResultatTexteLong(whole + 10, 0);
  EXPECT_EQ(At(0), 0x15);
  EXPECT_EQ(At(47), 205);
  EXPECT_EQ(Text(205), k300.substr(0, 205));
  std::uint16_t words[3];
  // From byte 5 come the offset, the selector and the full length, 300, as three words in the
  // place of the field name. They are copied out because that position is not aligned for 16-bit
  // reads.
  std::memcpy(words, buffer + 5, sizeof words);
  EXPECT_EQ(win::PtrFromFar(win::MAKELP(words[1], words[0])), whole + 10);
  EXPECT_EQ(words[2], 300);
  EXPECT_EQ(At(253), 0xEE);

  kv::vINS_ResultatTexteLong("court", 0);
  EXPECT_EQ(At(47), 5);
  win::GlobalFree(win::SelectorOf(whole));
}

TEST_F(Command, TraceLinesOfTheWritersAreShownAfterTheCommand) {
  kv::bINS_FixeTraceCommandes(1);
  win::MsgBoxScript({win::IDOK, win::IDOK});
  kv::vINS_ResultatTouche("ok");
  EXPECT_EQ(kv::nINS_TraceCommande("Compte Rendu", "Touche : OK "), win::IDOK);
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  const win::MsgBoxEntry& e = win::MsgBoxJournal().back();
  EXPECT_EQ(e.caption, "Compte Rendu");
  EXPECT_EQ(e.text, "Option Test : Touche : OK ");
  EXPECT_EQ(e.style & win::MB_TYPEMASK, win::MB_OKCANCEL);
  EXPECT_NE(e.style & win::MB_TASKMODAL, 0) << "no runtime window owns it";
  win::MsgBoxScript({win::IDCANCEL});
  kv::nINS_TraceCommande("COMMANDE", "x");
  EXPECT_EQ(kv::bINS_FixeTraceCommandes(0), 0) << "Cancel switched the trace off";
  win::MsgBoxClearScript();
}

TEST_F(Command, UnderSlashCrAnErrorComesBackAsStarEStarAndItsNumber) {
  *kv::pnCMD_Option(kv::OPT_CR) = 1;
  kv::vINS_RazResultat();
  // Even a fatal report goes back to the host, and the program goes on.
  EXPECT_EQ(kv::nMSG_AfficheErreurCommande(1080, "Champ inconnu : X.", 2085), 4);
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  // The key's 0x80 and the 0x11 of a 16-bit integer text together: *E* is the key, and the text is
  // the last argument, 2085, not 1080.
  EXPECT_EQ(At(0), 0x91);
  EXPECT_EQ(std::string(buffer + 2, 3), "*E*");
  EXPECT_EQ(At(47), 4);
  EXPECT_EQ(Text(5), std::string("2085\0", 5));
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 2085);

  kv::vINS_RazResultat();
  EXPECT_EQ(kv::nMSG_Signale(1, 2085, {"X"}), 3);
  EXPECT_EQ(std::string(buffer + 2, 3), "*E*");
  *kv::pnCMD_Option(kv::OPT_CR) = 0;
}

TEST_F(Command, ACommandIsTrimmedInTheClientsBufferAndRunsAsItsVerb) {
  char* cmd = client.Command("   OUV   ");
  // No verb is known yet: every command is the syntax error of an unknown verb.
  EXPECT_EQ(KVCALLC(cmd), 4);
  // `cmd` still points at the start of the buffer, so the trim moved the verb forward over the
  // three blanks in place.
  EXPECT_STREQ(cmd, "OUV");
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].caption, "RUNTIME Erreur");
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "\nErreur de syntaxe dans la commande APPELKV : OUV");
  EXPECT_EQ(KVCALLVB(client.Command("X")), 4);
}

TEST_F(Command, EntryPointsOfAnUnknownKeyDoNothing) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_ZEROINIT, 300);
  char* other = static_cast<char*>(win::GlobalLock(h));
  std::strcpy(other, "  OUVRE  ");
  EXPECT_EQ(KVCALLC(other), 0);
  EXPECT_STREQ(other, "  OUVRE  ") << "nothing written";
  char name[8] = "keep";
  EXPECT_EQ(BEXE_GETKORVANNAME(win::SelectorOf(other), 1, name, sizeof name), 0);
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(HEXE_GETHANDLEFROMKORVANNAME(win::SelectorOf(other), "F.C"), 0);
  // An unknown key is not the success of a shared buffer (0).
  EXPECT_NE(WSIPPARTAGE(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, win::SelectorOf(other), 0), 0);
  EXPECT_EQ(AFFTEXTELONGC("CHAMP", "texte", 0, other), 0);
  win::GlobalFree(h);
  EXPECT_TRUE(win::MsgBoxJournal().empty());
}

TEST_F(Command, KvcallpWithALengthByteOfZeroRunsNothing) {
  std::memset(buffer, 0, 300);
  buffer[1] = 'O';
  EXPECT_EQ(KVCALLP(buffer), 0);
  EXPECT_EQ(buffer[1], 'O');
  EXPECT_TRUE(win::MsgBoxJournal().empty());
}

TEST_F(Command, KvcallpReadsUpToTheTerminatorAfterTheLengthByte) {
  std::memset(buffer, 'Z', 300);
  buffer[0] = 2;  // not used beyond "there is a command"
  std::memcpy(buffer + 1, " FEXX ", 7);
  EXPECT_EQ(KVCALLP(buffer), 4);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "\nErreur de syntaxe dans la commande APPELKV : FEXX");
  // The result block is the 253 bytes after the length byte.
  kv::vINS_RazResultat();
  kv::vINS_ResultatType(3, k300.c_str());
  // Positions shift by one here: the kind is at 1, the length at 48, the 204 letters run from 49
  // to 252, the terminator is at 253, and 254 keeps its Z.
  EXPECT_EQ(At(1), 0x11);
  EXPECT_EQ(At(48), 204);
  EXPECT_EQ(At(253), 0);
  EXPECT_EQ(At(254), 'Z');
}

TEST_F(Command, LongTextEntryMakesThePoinCommand) {
  EXPECT_EQ(AFFTEXTELONGC("  CHAMP1 ", "le texte", 0, client.data), 4);
  EXPECT_STREQ(kv::pszINS_CommandeBrute(), "POIN,CHAMP1");
  EXPECT_STREQ(kv::pszINS_TexteLong(), nullptr) << "a literal lies in no block of the platform";
  // Here the length byte counts: 3 takes ABC from ABCDEF, whereas `KVCALLP` reads on to the
  // terminator. The literal is split so that the letters are not read as part of the hex escape.
  char prefixed[] = "\x03" "ABCDEF";
  EXPECT_EQ(AFFTEXTELONGP(prefixed, "x", 0, client.data), 4);
  EXPECT_STREQ(kv::pszINS_CommandeBrute(), "POIN,ABC");
}

TEST_F(Command, AResultAfterTheCommandsBufferIsFreedGoesToTheInternalBlock) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_ZEROINIT, 300);
  char* buf = static_cast<char*>(win::GlobalLock(h));
  std::uint16_t key = win::SelectorOf(buf);
  ASSERT_EQ(KVINITINSTANCE(buf), 1);  // a second block of the task, a key of its own
  std::strcpy(buf, "X");
  KVCALLC(buf);
  ASSERT_TRUE(kv::bINS_SelectionneClient(key));
  kv::vINS_ResultatTouche("AB");
  EXPECT_EQ(buf[2], 'A') << "results outside a command go to the last command's buffer";
  // Freeing the block makes the remembered result target stale; the next write must notice this
  // and use the runtime's own block instead.
  win::GlobalFree(h);
  kv::vINS_ResultatTouche("CD");
  EXPECT_EQ(std::string(kv::pstINS_Resultat()->szTouche, 3), "CD\0"s);
  kv::bINS_FinInstance(key, 0);
}

}  // namespace

namespace {

TEST(FaultCallback, AProtectionFaultEndsTheFaultingTaskOnly) {
  kvtest::EndAllClients();
  kvtest::Client c1("CLIENT1"), c2("CLIENT2");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_EQ(c2.Register(), 1);
  win::TaskSwitch(c2.task);
  EXPECT_EQ(ERREURGENERALE(1), 0);
  EXPECT_TRUE(win::IsTask(c2.task)) << "other interrupts go to the next handler";
  // Interrupt 13 is the processor's general protection fault. The task that ends is the current
  // one, `c2` since the switch above, while interrupt 1 left it alive.
  EXPECT_EQ(ERREURGENERALE(13), 0);
  EXPECT_FALSE(win::IsTask(c2.task));
  EXPECT_TRUE(win::IsTask(c1.task));
  // The ended task's data segment must not stay selected, so the runtime is back on its home
  // segment.
  EXPECT_EQ(KvSegment().CurrentSelector(), KvSegment().Home());
  kvtest::EndAllClients();
}

}  // namespace

namespace {

// The block is only 100 bytes long, so 100 - 48 leaves 52 bytes of text instead of 205. A typed
// text gets 51, and its terminator lies in the block's last byte, 99.
TEST(ShortBuffer, AResultNeverWritesPastTheClientsBlock) {
  kvtest::EndAllClients();
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_ZEROINIT, 100);
  char* buf = static_cast<char*>(win::GlobalLock(h));
  ASSERT_EQ(KVINITINSTANCE(buf), 1);
  std::strcpy(buf, "X");
  KVCALLC(buf);
  ASSERT_TRUE(kv::bINS_SelectionneClient(win::SelectorOf(buf)));
  kv::vINS_RazResultat();
  kv::vINS_ResultatTexte(k300.c_str(), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(buf[47]), 52) << "the text fits in the block's last 52 bytes";
  EXPECT_EQ(std::string(buf + 48, 52), k300.substr(0, 52));
  kv::vINS_ResultatType(3, k300.c_str());
  EXPECT_EQ(static_cast<std::uint8_t>(buf[47]), 51);
  EXPECT_EQ(buf[99], 0);
  kvtest::EndAllClients();
  win::GlobalFree(h);
}

}  // namespace
