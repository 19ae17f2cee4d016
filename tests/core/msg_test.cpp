// The message table and the reporting layer.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client.h"
#include "core/cmd.h"
#include "core/fic.h"
#include "core/msgint.h"
#include "core/mtf.h"
#include "lib/msglib.h"
#include "support.h"
#include "core/msg.h"
#include "core/msgtable.h"
#include "win/format.h"
#include "win/msgbox.h"

namespace {

// The first character of a text is its severity, "1" to "7", and the format starts after it, hence
// the check on pszTexte + 1. Strictly increasing ids already exclude duplicates between
// neighbours; the set names them even when the order is broken too.
TEST(Catalogue, IdsAreUniqueSortedAndEveryFormatIsAccepted) {
  std::size_t n = 0;
  const kv::MSG_Texte* t = kv::pstMSG_Table(&n);
  ASSERT_GT(n, 400u);
  std::set<std::uint16_t> ids;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(t[i].wId);
    EXPECT_TRUE(ids.insert(t[i].wId).second) << "duplicate id";
    if (i) {
      EXPECT_LT(t[i - 1].wId, t[i].wId);
    }
    EXPECT_GE(t[i].wId, 1001);
    EXPECT_LE(t[i].wId, 4326);
    ASSERT_NE(t[i].pszTexte[0], 0);
    EXPECT_GE(t[i].pszTexte[0], '1');
    EXPECT_LE(t[i].pszTexte[0], '7');
    EXPECT_TRUE(win::FormatIsValid(t[i].pszTexte + 1));
  }
  // The four generic texts carry a whole text in their argument.
  EXPECT_STREQ(kv::pszMSG_TexteInterne(1001), "1%s");
  EXPECT_STREQ(kv::pszMSG_TexteInterne(1080), "2%s");
  EXPECT_STREQ(kv::pszMSG_TexteInterne(1116), "4%s");
  EXPECT_EQ(kv::pszMSG_TexteInterne(4400), nullptr);
}

class Messages : public ::testing::Test {
 protected:
  // The runtime works on the selected data, and an earlier test may have left a client's copy
  // selected. The script is cleared as well, so that an answer nobody consumed cannot answer a box
  // of this test.
  void SetUp() override {
    KvSegment().Select(KvSegment().Home());
    kv::vMSG_Initialise("KVEXE416.DLL");
    win::MsgBoxClearJournal();
    win::MsgBoxClearScript();
  }
  const win::MsgBoxEntry& Last() { return win::MsgBoxJournal().back(); }
};

TEST_F(Messages, FormattingWithArgumentsAndSeverities) {
  char out[453];
  // The value returned is the severity. The two arguments are the selector and the offset, printed
  // as four hexadecimal digits each.
  EXPECT_EQ(kv::nMSG_FormateMessage(1417, out, {0x12, 0xAB}), 1);
  EXPECT_STREQ(out, "Erreur interne: Tentative de lib\xE9ration d'un pointeur (0012:00AB) non allou\xE9.\n(PDI 00081)");
  EXPECT_EQ(kv::nMSG_FormateMessage(1081, out, {}), 2);
  EXPECT_EQ(kv::nMSG_FormateMessage(3746, out, {}), 7);
  EXPECT_STREQ(out, "du champ");
  // An unknown id answers -1 but still fills the buffer, so the caller has a text to show.
  EXPECT_EQ(kv::nMSG_FormateMessage(4400, out, {}), -1);
  EXPECT_STREQ(out, "Error 4400");
  EXPECT_STREQ(kv::pszMSG_Texte(1012, {"C:\\X.TXT"}), "Le fichier C:\\X.TXT n'est pas trouv\xE9.");
  // A short argument list formats as empty texts, never past the list.
  EXPECT_STREQ(kv::pszMSG_Texte(1022, {"A"}),
               "Erreur interne. Erreur lors du changement de nom du fichier A en .\n(PDI 00017)");
  // The raw text keeps its severity digit, while KVRECUPDIRECT drops it; neither replaces the
  // format markers. For an unknown id both answer an empty text and not null.
  EXPECT_STREQ(kv::pszMSG_TexteBrut(4400), "");
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1001), "1%s");
  EXPECT_STREQ(KVRECUPDIRECT(1012), "Le fichier %-.60s n'est pas trouv\xE9.");
  EXPECT_STREQ(KVRECUPDIRECT(4400), "");
}

TEST_F(Messages, ErrorsShowTheirBoxUnlessBoxesAreOff) {
  // The reporting calls differ in what they return, so that a caller can report and return in one
  // statement: 0 here, a null pointer from pMSG_Erreur and -1 from nMSG_ErreurMoinsUn.
  EXPECT_EQ(kv::nMSG_Erreur(1012, {"A.TXT"}), 0);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(Last().caption, "RUNTIME Erreur");
  EXPECT_EQ(Last().style, win::MB_ICONEXCLAMATION | win::MB_OK);
  EXPECT_EQ(Last().text, "Le fichier A.TXT n'est pas trouv\xE9.");
  EXPECT_EQ(kv::pMSG_Erreur(4400), nullptr);
  EXPECT_EQ(Last().text, "Error 4400") << "an unknown id is shown like severity 1";
  EXPECT_EQ(kv::nMSG_ErreurMoinsUn(1002), -1);

  // The call returns the previous setting, 1 here and 0 when boxes are turned on again at the end
  // of the test.
  EXPECT_EQ(kv::bMSG_FixeAffichage(0), 1);
  std::size_t boxes = win::MsgBoxJournal().size();
  EXPECT_EQ(kv::nMSG_AfficheMessage(1012, {"B"}), 1) << "the severity when no box is shown";
  EXPECT_EQ(win::MsgBoxJournal().size(), boxes);
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1012);
  // This one records the number and answers -1, also without a box.
  EXPECT_EQ(kv::nMSG_NoteErreurMoinsUn(1016), -1);
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1016);
  EXPECT_EQ(kv::bMSG_FixeAffichage(1), 0);
}

TEST_F(Messages, AFatalMessageShowsItsBoxEvenWithBoxesOffAndStops) {
  // The switch is turned off inside the child process, so boxes remain on for the tests that
  // follow. The box text is found on the error output.
  EXPECT_EXIT(
      {
        kv::bMSG_FixeAffichage(0);
        kv::nMSG_Erreur(1081);
      },
      ::testing::ExitedWithCode(3), "Fin d'ex.*Retour au syst");
}

TEST_F(Messages, QuestionBoxesFollowTheSeverity) {
  const struct {
    std::uint16_t id;
    win::UINT style;
    int answer;
  } cases[] = {
      {1115, win::MB_ICONINFORMATION | win::MB_OK, win::IDOK},
      {1116, win::MB_ICONQUESTION | win::MB_YESNO, win::IDNO},
      {1117, win::MB_ICONQUESTION | win::MB_YESNOCANCEL, win::IDCANCEL},
  };
  for (const auto& c : cases) {
    // The answer is queued before the call; the scripted box gives it back and nMSG_Question
    // returns it unchanged.
    win::MsgBoxScript({c.answer});
    EXPECT_EQ(kv::nMSG_Question(0, c.id, {"Vraiment ?"}), c.answer) << c.id;
    EXPECT_EQ(Last().caption, "Veltrax Korvan");
    EXPECT_EQ(Last().style, c.style);
    EXPECT_EQ(Last().text, "Vraiment ?");
  }
  std::size_t boxes = win::MsgBoxJournal().size();
  // An id whose severity is not that of a question, or an id that does not exist, answers -1
  // before any box is shown.
  EXPECT_EQ(kv::nMSG_Question(0, 1012, {"X"}), -1);
  EXPECT_EQ(kv::nMSG_Question(0, 4400), -1);
  EXPECT_EQ(win::MsgBoxJournal().size(), boxes);
}

TEST_F(Messages, TheLastMessageIsReadOnce) {
  kv::bMSG_FixeAffichage(0);
  kv::nMSG_Erreur(1012, {"A.TXT"});
  char out[16];
  // The length leaves out the closing zero: 10 gives exactly the ten letters of "Le fichier" and
  // writes 11 bytes, which is why the last call passes sizeof out - 1. Reading empties the message
  // even when it was cut short.
  EXPECT_STREQ(kv::pszMSG_DernierMessage(out, 10), "Le fichier");
  EXPECT_STREQ(kv::pszMSG_DernierMessage(out, 10), "");
  // The text and the number come from the caller and need not exist in the table. The number is
  // returned as it was given.
  EXPECT_EQ(kv::nMSG_FixeMessage("Image absente", 5001), 5001);
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 5001);
  EXPECT_STREQ(kv::pszMSG_DernierMessage(out, sizeof out - 1), "Image absente");
  kv::bMSG_FixeAffichage(1);
}

TEST_F(Messages, IdentifiersHandedOutFrom500) {
  EXPECT_EQ(kv::wMSG_PremierIdLibre(), 500);
  EXPECT_EQ(kv::wMSG_PrendIds(10), 500);
  // Asking for 0 still uses up one identifier, since the next call starts at 511. Asking for 2000
  // is treated as a request for one as well, because the call after it gets 512.
  EXPECT_EQ(kv::wMSG_PrendIds(0), 510);
  EXPECT_EQ(kv::wMSG_PrendIds(2000), 511);
  EXPECT_EQ(kv::wMSG_PrendIds(1), 512);
}

// The first argument decides the outcome: 1 shows the box and answers 3, 2 stops the program.
TEST_F(Messages, RuntimeErrorReportOutsideTestMode) {
  kv::vINS_FixeModeTest(0);
  EXPECT_EQ(kv::nMSG_Signale(1, 2085, {"X"}), 3);
  EXPECT_EQ(Last().caption, "RUNTIME Erreur");
  EXPECT_EQ(Last().text, "\nChamp inconnu : X.\n(PDI 00106)");
  EXPECT_EQ(kv::nMSG_AfficheInfo(2088), 3);
  EXPECT_EQ(Last().text, "Affichage d'un texte long");
  EXPECT_EQ(Last().style & win::MB_ICONMASK, win::MB_ICONINFORMATION);
  EXPECT_EXIT(kv::nMSG_Signale(2, 2085, {"X"}), ::testing::ExitedWithCode(3), "Retour au syst");
}

TEST_F(Messages, RuntimeErrorReportInTestModeAsksWhetherToGoOn) {
  kv::vINS_FixeModeTest(1);
  // Yes answers 3, the same value as outside test mode. No answers 4 and leaves the error marked
  // as reported, which the field code can ask for later.
  win::MsgBoxScript({win::IDYES});
  EXPECT_EQ(kv::nMSG_Signale(1, 2085, {"X"}), 3);
  EXPECT_EQ(Last().text, "\n\nChamp inconnu : X.\n(PDI 00106)\n\nVoulez-vous continuer ?");
  EXPECT_EQ(Last().style & win::MB_TYPEMASK, win::MB_YESNO);
  EXPECT_EQ(Last().style & win::MB_DEFMASK, win::MB_DEFBUTTON1) << "Yes is the default";
  win::MsgBoxScript({win::IDNO});
  EXPECT_EQ(kv::nMSG_Signale(1, 2085, {"X"}), 4);
  EXPECT_TRUE(kv::bCHP_ErreurSignalee());
  // Test mode is put back to 0, as it is kept in the home data that the next tests use.
  kv::vINS_FixeModeTest(0);
}

TEST_F(Messages, ErrorLocationForTheHost) {
  kvtest::Client client("CLIENT1");
  kvtest::EndAllClients();
  ASSERT_EQ(client.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(client.key));
  char* buf = client.Command("X");
  // The call makes this buffer the place where the result goes, and the calls below write into it.
  KVCALLC(buf);
  kv::vMSG_NoteLocalisation("Division par z\xE9ro");
  // The result is cleared before each trace, so the second check cannot pass or fail on bytes left
  // by the first.
  kv::vINS_RazResultat();
  kv::vMSG_TraceErreur();
  EXPECT_EQ(static_cast<std::uint8_t>(buf[0]), 0x15);
  // Byte 47 holds the length and the text starts at 48. The cast matters because a plain char may
  // be signed and a length above 127 would turn negative. With no window or field in error, only
  // the first and last parts are filled.
  EXPECT_EQ(std::string(buf + 48, static_cast<std::uint8_t>(buf[47])), "-1,,,Division par z\xE9ro");
  kv::vCHP_EffaceContexteErreur();
  kv::vINS_RazResultat();
  kv::vMSG_TraceErreur();
  EXPECT_EQ(std::string(buf + 48, static_cast<std::uint8_t>(buf[47])), "-1,,,");
  kvtest::EndAllClients();
}

// The stop after an error in event code answers 4, with "*E*" for a host
// that asked for its errors in the result block.
TEST_F(Messages, TheStopAfterAnErrorInCodeAnswersFour) {
  kvtest::Client client("CLIENT1");
  kvtest::EndAllClients();
  ASSERT_EQ(client.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(client.key));
  // The "/CR" in the command is what turns on the option that sends errors to the result block.
  // While it is on no box appears; the test sets it to 0 further down and the same kind of refusal
  // then answers 3 and shows one.
  char* buf = client.Command("FENE/CR");
  KVCALLC(buf);
  kv::vINS_RazResultat();
  EXPECT_EQ(kv::nMSG_SignaleArret(), 4);
  EXPECT_EQ(std::string(buf + 2, 3), "*E*");
  // A forbidden function outside any event names "execute".
  EXPECT_EQ(kv::nMSG_RefuseFonction(9, nullptr), 4);
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  *kv::pnCMD_Option(kv::OPT_CR) = 0;
  EXPECT_EQ(kv::nMSG_RefuseFonction(1, nullptr), 3);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  // No event is passed, so the word "execute" fills all three places of the message that describe
  // the event.
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("RepriseSaisie interdit dans le traitement execute execute execute"),
            std::string::npos);
  kvtest::EndAllClients();
}

}  // namespace

namespace {

class MessageLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session is renewed before the file layer starts, and the root is kept so that a test can
    // write a plain file on the drive directly.
    root = kvtest::FreshSession();
    KvSegment().Select(KvSegment().Home());
    ASSERT_TRUE(kv::bMTF_InitFichiers("KVEXE416.DLL"));
    win::MsgBoxClearJournal();
  }
  void TearDown() override { kv::vMTF_FinFichiers(); }
  std::string root;
};

TEST_F(MessageLibrary, TextsComeFromTheLibraryFirstThenFromTheTable) {
  std::string longText = "1" + std::string(598, 'L');  // 600 bytes with its zero
  ASSERT_EQ(kvfix::MakeMessageLibrary("C:\\KV-PROG.DLL", {{1012, "1The file %-.60s was not found."},
                                                          {1001, "1%s"},
                                                          {1020, longText},
                                                          {4400, "3Only in the library"}}),
            "");
  // Opening answers 0 on success. Id 1012 exists both in the library and in the table, so the
  // English text proves that the library is looked at first.
  ASSERT_EQ(kv::nMSG_OuvreFichierMessages("C:\\KV-PROG.DLL"), 0);
  EXPECT_STREQ(kv::pszMSG_Texte(1012, {"A"}), "The file A was not found.");
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1020), longText.c_str()) << "the raw buffer grew to the longest text";
  // This id exists only in the library, which makes it the probe for whether the library is still
  // in use, after the refused openings and after the close.
  EXPECT_STREQ(kv::pszMSG_TexteBrut(4400), "3Only in the library");
  // Ids the library lacks, below, between and above its own, fall back.
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1002), kv::pszMSG_TexteInterne(1002));
  // Neither the library nor the table has 1000, so the result is an empty text; 1002 and 4289 fall
  // in gaps of the library and come from the table.
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1000), "");
  EXPECT_STREQ(kv::pszMSG_TexteBrut(4289), kv::pszMSG_TexteInterne(4289));

  // A container of another kind is refused and the library stays in use.
  kv::FIC_Handle c;
  ASSERT_TRUE(kv::bMTF_Cree("C:\\LIB.KVL", &c, 0));
  ASSERT_TRUE(kv::bMTF_Ferme(c));
  // The answers tell the failures apart: 4 for a container without messages, 1 for a file that
  // does not exist and 2 for a file that is no container.
  EXPECT_EQ(kv::nMSG_OuvreFichierMessages("C:\\LIB.KVL"), 4);
  EXPECT_EQ(kv::nMSG_OuvreFichierMessages("C:\\ABSENT.DLL"), 1);
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/PLAIN.DLL", std::string(200, 'x')));
  EXPECT_EQ(kv::nMSG_OuvreFichierMessages("C:\\PLAIN.DLL"), 2);
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 0) << "failures to open leave no last error";
  EXPECT_STREQ(kv::pszMSG_TexteBrut(4400), "3Only in the library");

  kv::vMSG_FermeFichierMessages();
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1012), kv::pszMSG_TexteInterne(1012));
  EXPECT_STREQ(kv::pszMSG_TexteBrut(4400), "");
  EXPECT_TRUE(win::MsgBoxJournal().empty());
}

TEST_F(MessageLibrary, LengthsOfTheIndexAreNotTrusted) {
  ASSERT_EQ(kvfix::MakeMessageLibrary("C:\\BAD.DLL", {{1012, "1Short"}}), "");
  // Rewrite the index entry: a length far beyond the longest text and the data.
  kv::FIC_Handle c, h;
  ASSERT_TRUE(kv::bMTF_OuvreExistant("C:\\BAD.DLL", &c, 10));
  // Creating the file again inside the container replaces the index. It is closed before the
  // container so that the new index is in place when the library is opened.
  ASSERT_TRUE(kv::bFIC_CreeFichier("|_ERRMES_.NDX", &h, c));
  kv::MSG_EntreeIndex e{1012, 0, 5000};
  ASSERT_TRUE(kv::bFIC_EcritBloc(h, &e, sizeof e));
  ASSERT_TRUE(kv::bFIC_FermeFic(h));
  ASSERT_TRUE(kv::bMTF_Ferme(c));
  // Opening succeeds in spite of the bad entry. The length is dealt with when the text is asked
  // for, and only that text falls back.
  ASSERT_EQ(kv::nMSG_OuvreFichierMessages("C:\\BAD.DLL"), 0);
  EXPECT_STREQ(kv::pszMSG_TexteBrut(1012), kv::pszMSG_TexteInterne(1012)) << "past the data: the table's text";
}

}  // namespace
