// The statements not covered elsewhere, each on a small table of cases with
// the h. variables it leaves.
#include "qftest.h"

#include <cstring>

#include "support.h"
#include "win/dos.h"
#include "win/msgbox.h"

namespace qfdt {
namespace {

using kv::H;

class QfInstructions : public QfTest {
 public:
  void SetUp() override {
    QfTest::SetUp();
    Prepare();
    Client(3, "DURAND");
    Client(1, "MARTIN");
    Client(2, "DUPONT");
  }
};

TEST_F(QfInstructions, MovesWithoutReadingLeaveTheBuffer) {
  FixeTexte("CL", "NOM", "BUFFER");
  struct Cas {
    std::uint8_t index;
    std::int16_t trouve, dehors;
    std::int32_t numEnr;
  } cas[] = {
      {16, 1, 0, 2},  // HPremier on CODE: record 2 (code 1)
      {20, 1, 0, 3},  // HSuivant
      {20, 1, 0, 1},
      {20, 0, 1, 0},  // out of the file
      {12, 1, 0, 1},  // HDernier
      {14, 1, 0, 3},  // HPrecedent
  };
  for (const Cas& c : cas) {
    Ok(c.index, {T("CLIENT"), T("CODE")});
    EXPECT_EQ(H().Trouve, c.trouve) << int(c.index);
    EXPECT_EQ(H().EnDehors, c.dehors) << int(c.index);
    if (c.trouve) {
      EXPECT_EQ(H().NumEnr, c.numEnr) << int(c.index);
    }
    EXPECT_EQ(Texte("CL", "NOM"), "BUFFER") << int(c.index);
  }
}

TEST_F(QfInstructions, ReadingOutsideTheFile) {
  Reponse r = Appel(10, {T("CLIENT"), I32(9)});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(H().EnDehors, 1);
  EXPECT_EQ(H().Actif, 0);
  // A browse that was never started is the engine's error.
  r = Appel(19, {T("CLIENT"), T("CODE")});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 19);
}

// The NOM index with its DURAND entry (record 1) pointed at MARTIN's record
// (2): its key bytes and the order of the leaf stay sound, only the record
// it names holds another key.
TEST_F(QfInstructions, AnEntryNamingARecordOfAnotherKeyIsADamagedIndex) {
  Ok(5, {T("CLIENT")});
  const std::string ndx = root_ + "/drive_c/CLIENT.NDX";
  std::string b = kvtest::ReadFile(ndx);
  std::size_t dupont = b.find("DUPONT "), durand = b.find("DURAND "), martin = b.find("MARTIN ");
  ASSERT_NE(martin, std::string::npos);
  ASSERT_EQ(b.find("DURAND ", durand + 1), std::string::npos);  // a single leaf holds the key
  std::size_t entry = durand - dupont, tail = 5;  // low byte of the record and its number
  ASSERT_EQ(martin - durand, entry);
  b.replace(durand + entry - tail, tail, b.substr(martin + entry - tail, tail));
  ASSERT_TRUE(kvtest::WriteFile(ndx, b));

  auto abime = [&](std::uint8_t index, std::vector<Arg> args, const char* what) {
    Reponse r = Appel(index, std::move(args));
    EXPECT_NE(r.kind, 0) << what;
    EXPECT_EQ(H().Erreur, 21) << what;
    EXPECT_EQ(H().Trouve, 0) << what;
  };
  abime(17, {T("CLIENT"), T("NOM"), T("DURAND")}, "exact search");
  abime(17, {T("CLIENT"), T("NOM"), T("DUR")}, "search on a prefix");
  Ok(15, {T("CLIENT"), T("NOM")});
  EXPECT_EQ(Texte("CL", "NOM"), "DUPONT");
  abime(19, {T("CLIENT"), T("NOM")}, "next across the entry");
  Ok(11, {T("CLIENT"), T("NOM")});
  EXPECT_EQ(Texte("CL", "NOM"), "MARTIN");
  abime(13, {T("CLIENT"), T("NOM")}, "previous across the entry");
  // The sound entries and the other key still answer their records.
  Ok(17, {T("CLIENT"), T("NOM"), T("MARTIN")});
  EXPECT_EQ(H().NumEnr, 2);
  std::vector<std::string> noms;
  for (Ok(15, {T("CLIENT"), T("CODE")}); H().Trouve; Ok(19, {T("CLIENT"), T("CODE")}))
    noms.push_back(Texte("CL", "NOM"));
  EXPECT_EQ(noms, (std::vector<std::string>{"MARTIN", "DUPONT", "DURAND"}));
}

TEST_F(QfInstructions, ASavedPositionIsRestoredByNameAndByHandle) {
  Ok(17, {T("CLIENT"), T("CODE"), I32(2)});
  Reponse s = Appel(95, {T("CLIENT")});
  EXPECT_EQ(s.kind, 0);
  EXPECT_GE(s.resultat, 0);
  Ok(15, {T("CLIENT"), T("CODE")});
  EXPECT_EQ(Long("CL", "CODE"), 1);
  Ok(96, {I16(s.resultat)});
  EXPECT_EQ(Long("CL", "CODE"), 2);
  Ok(19, {T("CLIENT"), T("CODE")});
  EXPECT_EQ(Long("CL", "CODE"), 3);
  Ok(95, {T("CLIENT")});
  Ok(15, {T("CLIENT"), T("CODE")});
  Ok(96, {T("CLIENT")});
  EXPECT_EQ(Long("CL", "CODE"), 3);
}

TEST_F(QfInstructions, AFilterBoundsTheBrowse) {
  Ok(105, {T("CLIENT"), T("CODE"), I32(2), I32(3)});
  std::vector<std::int32_t> codes;
  for (Ok(15, {T("CLIENT"), T("CODE")}); H().Trouve; Ok(19, {T("CLIENT"), T("CODE")}))
    codes.push_back(Long("CL", "CODE"));
  EXPECT_EQ(codes, (std::vector<std::int32_t>{2, 3}));
  Ok(107, {T("CLIENT")});
  codes.clear();
  for (Ok(15, {T("CLIENT"), T("CODE")}); H().Trouve; Ok(19, {T("CLIENT"), T("CODE")}))
    codes.push_back(Long("CL", "CODE"));
  EXPECT_EQ(codes.size(), 3u);
}

TEST_F(QfInstructions, KeysAreRepointedAndTheCurrentKeyChanged) {
  // HReplace puts the key on the entry of a key value (as its image: the
  // text blank-padded to the key's length) and a record number.
  Ok(26, {T("CLIENT"), T("NOM"), T("DUPONT              "), I32(3)});
  EXPECT_EQ(H().EnDehors, 0);
  Ok(19, {T("CLIENT"), T("NOM")});
  EXPECT_EQ(Texte("CL", "NOM"), "DURAND");
  // HChangeCle keeps the record and browses on from it by the new key.
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  Ok(111, {T("CLIENT"), T("CODE")});
  EXPECT_EQ(H().NumEnr, 2);
  Ok(19, {T("CLIENT"), T("CODE")});
  EXPECT_EQ(Long("CL", "CODE"), 2);
}

TEST_F(QfInstructions, FileStatementsAndCounters) {
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 3);
  EXPECT_EQ(H().NbSup, 0);
  EXPECT_EQ(std::string(H().Ind, 4), "CODE");
  Ok(94, {T("CLIENT")});  // HVersion
  Ok(21, {T("CLIENT")});  // HLibere
  Ok(49, {T("CLIENT")});  // HBloqueFichier
  Ok(50, {T("CLIENT")});  // HDebloqueFichier closes it
  std::uint16_t number = 1;
  std::int16_t slot = -1;
  char name[9];
  kv::G().m.WSIPTSTF(kv::G().wInstance, "CLIENT", name, &number, &slot);
  EXPECT_EQ(number, 0);
  Ok(40, {T("CLIENT"), I32(1)});
  Ok(53, {T("CLIENT"), I32(1)});  // HDebloqueNumenr
  Ok(64, {I16(7)});               // HPoste
  // HFerme with an empty name closes every file, without a name the
  // current one.
  Ok(10, {T("COMMANDE"), I32(1)});
  Ok(5, {T("")});
  kv::G().m.WSIPTSTF(kv::G().wInstance, "CLIENT", name, &number, &slot);
  EXPECT_EQ(number, 0);
  Ok(10, {T("CLIENT"), I32(1)});
  Ok(5);
  kv::G().m.WSIPTSTF(kv::G().wInstance, "CLIENT", name, &number, &slot);
  EXPECT_EQ(number, 0);
}

TEST_F(QfInstructions, HSecuriteTakesOnlyItsLevels) {
  Reponse r = Appel(27, {I16(90)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 1009);
}

TEST_F(QfTest, AWrongPasswordIsReportedByItsOpening) {
  Analyse("C:\\QSF\\SECRET.KVD", "analysis SECRET\nfile CLIENT prefix CL cipher 1\nitem CODE type 5 size 4 unique\n"
          "item NOM type 2 size 21 dup\n");
  ASSERT_EQ(Ouvre("SECRET"), 0);
  FixeTexte("HCL", "PASSE", "SECRET");
  Ok(3, {T("CLIENT")});
  Ok(5, {T("")});
  FixeTexte("HCL", "PASSE", "");
  Reponse r = Appel(23, {T("CLIENT"), T("FAUX")});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 22);
  // Reported once: the next statement with the right password runs.
  Ok(23, {T("CLIENT"), T("SECRET")});
  Ok(9, {T("CLIENT")});
}

TEST_F(QfInstructions, TheEngineIsEndedAndStartedAgain) {
  Ok(6);  // HFinQfr: the analysis stays open
  EXPECT_NE(kv::Ctx(), nullptr);
  Ok(8);  // HInit
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "DURAND");
  EXPECT_EQ(H().NbEssais, 20);
  Ok(7);  // QfTermine
  EXPECT_EQ(kv::Ctx(), nullptr);
  EXPECT_EQ(Appel(10, {T("CLIENT"), I32(1)}).kind, 3);
}

TEST_F(QfInstructions, LockModesAndOptions) {
  struct Cas {
    std::uint8_t index;
    std::vector<Arg> args;
    char mode;
  } cas[] = {
      {56, {}, 'A'}, {56, {I16(0)}, 'C'}, {57, {}, 'S'}, {58, {}, 'P'}, {58, {I16(2)}, 'N'},
  };
  for (const Cas& c : cas) {
    Ok(c.index, c.args);
    EXPECT_EQ(H().ModeBlocage, c.mode) << int(c.index);
  }
  for (std::uint8_t i : {68, 69, 70, 71, 72, 73, 76, 77, 84, 85, 91, 92}) Ok(i);
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "DURAND");
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

using kv::H;

TEST_F(QfTest, OemTextsAreStoredInTheOemSetAndReadBackTheSame) {
  Analyse("C:\\QSF\\OEM.KVD", "analysis OEM\nfile TEXTE prefix TX oem\nitem CODE type 5 size 4 unique\n"
          "item NOM type 2 size 21 dup\n");
  ASSERT_EQ(Ouvre("OEM"), 0);
  Ok(3, {T("TEXTE")});
  FixeLong("TX", "CODE", 1);
  FixeTexte("TX", "NOM", "\xC9t\xE9 \xC7" "a");  // capitals outside the old 15 pairs
  Ok(1, {T("TEXTE")});
  Ok(5, {T("")});
  std::string fic = kvtest::ReadFile(root_ + "/drive_c/TEXTE.FIC");
  EXPECT_NE(fic.find("\x90t\x82 \x80" "a"), std::string::npos);
  FixeTexte("TX", "NOM", "");
  Ok(10, {T("TEXTE"), I32(1)});
  EXPECT_EQ(Texte("TX", "NOM"), "\xC9t\xE9 \xC7" "a");
  // Searched by the program's text, found by the stored one.
  Ok(17, {T("TEXTE"), T("NOM"), T("\xC9t\xE9")});
  EXPECT_EQ(H().Trouve, 1);
  // Read and written back, the stored bytes stay the same.
  Ok(22, {T("TEXTE")});
  Ok(5, {T("")});
  EXPECT_EQ(kvtest::ReadFile(root_ + "/drive_c/TEXTE.FIC"), fic);
}

TEST_F(QfTest, TheJournalIsManagedFromTheStatements) {
  Analyse("C:\\QSF\\JNL.KVD", "analysis JNL\nfile SUIVI prefix SU journal 1 jdir 4 jpath C:\\JNL\n"
          "item CODE type 5 size 4 unique\nitem NOM type 2 size 21 dup\n");
  win::dos::MakeDir("C:\\JNL");
  ASSERT_EQ(Ouvre("JNL"), 0);
  Ok(3, {T("SUIVI")});
  Ok(60, {T("SUIVI")});                  // HJournalRecree
  Ok(63, {T("SUIVI"), T("premier lot")});  // HJournalInfo
  FixeLong("SU", "CODE", 1);
  FixeTexte("SU", "NOM", "UN");
  Ok(1, {T("SUIVI")});
  Ok(62, {T("SUIVI")});  // HJournalStop
  Ok(61, {T("SUIVI")});  // HJournalRedemarre
  Ok(5, {T("")});
  bool found = false;
  for (const char* name : {"/drive_c/JNL/SUIVI.JNL", "/drive_c/SUIVI.JNL"})
    found = found || kvtest::ReadFile(root_ + name).find("premier lot") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(QfTest, AFailingStatementOfAProgramIsNamedInFrench) {
  Prepare();
  std::uint16_t err = Programme(R"(
module PROG
code
 PUSHSTR "INCONNU"
 PUSHI32 1
 CALLBI 0x20A 2
 RET
end
)");
  EXPECT_NE(err, 0);
  auto boxes = Boites();
  ASSERT_FALSE(boxes.empty());
  // The box names the statement and carries the engine's or the glue's text.
  EXPECT_NE(boxes.back().find("Fonction Ostra File HLit:\n"), std::string::npos) << boxes.back();
  EXPECT_NE(boxes.back().find("Erreur: 18, Fichier inconnu dans l'analyse en cours."), std::string::npos)
      << boxes.back();
  // A duplicate the program never tested is the next statement's error.
  win::MsgBoxClearJournal();
  Client(1, "DURAND");
  Client(1, "DUPOND");
  EXPECT_EQ(H().Doublon, 1);
  EXPECT_NE(Programme("module PD\ncode\n PUSHSTR \"CLIENT\"\n PUSHI32 1\n CALLBI 0x20A 2\n RET\nend\n"), 0);
  boxes = Boites();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Doublon sur cl\xE9 unique (fonction QF pr\xE9" "c\xE9" "dente)"), std::string::npos)
      << boxes.back();

  // The argument errors reach the program's report with their texts.
  struct Cas {
    const char* code;
    const char* texte;
  } cas[] = {
      {" PUSHSTR \"CLIENT\"\n CALLBI 0x20A 1", "Nombre de param\xE8tres incorrect"},
      {" PUSHSTR \"CLIENT\"\n PUSHSTR \"1\"\n CALLBI 0x20A 2", "Param\xE8tre de type incorrect"},
  };
  for (const Cas& c : cas) {
    win::MsgBoxClearJournal();
    EXPECT_NE(Programme(std::string("module P2\ncode\n") + c.code + "\n RET\nend\n"), 0);
    boxes = Boites();
    ASSERT_FALSE(boxes.empty()) << c.code;
    EXPECT_NE(boxes.back().find(c.texte), std::string::npos) << boxes.back();
  }
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

using kv::H;

TEST_F(QfInstructions, CreationIfAbsentKeepsAnExistingFile) {
  Ok(93, {T("CLIENT")});
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "DURAND") << H().EnDehors;
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 3);
  Ok(3, {T("CLIENT")});  // HCreation makes it anew
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 0);
}

TEST_F(QfInstructions, AnAssignedDirectoryIsUsedAndALongOneRefused) {
  win::dos::MakeDir("C:\\AILLEURS");
  Ok(2, {T("CLIENT"), T("C:\\AILLEURS\\")});
  Ok(3, {T("CLIENT")});
  Client(9, "LOIN");
  Ok(5, {T("")});
  EXPECT_NE(kvtest::ReadFile(root_ + "/drive_c/AILLEURS/CLIENT.FIC").find("LOIN"), std::string::npos);
  Reponse r = Appel(2, {T("CLIENT"), T("C:\\" + std::string(90, 'D'))});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 1009);
  EXPECT_STREQ(kv::Ctx()->pCourant->szRepertoire, "C:\\AILLEURS\\");
}

}  // namespace
}  // namespace qfdt
