// Records added, read by key and by number, browsed both ways, modified with
// a key change, crossed out and deleted, with memos; duplicates, journal and
// transactions; a program of Sarbo doing the same through its statements.
#include "qftest.h"

#include <cstring>

#include "sb/sb.h"
#include "support.h"
#include "win/dos.h"

namespace qfdt {
namespace {

using kv::H;

std::vector<std::string> Parcours(QfTest& t, std::uint8_t first, std::uint8_t next, const char* key) {
  std::vector<std::string> out;
  t.Ok(first, {T("CLIENT"), T(key)});
  while (H().Trouve) {
    out.push_back(t.Texte("CL", "NOM"));
    t.Ok(next, {T("CLIENT"), T(key)});
  }
  EXPECT_EQ(H().EnDehors, 1);
  return out;
}

TEST_F(QfTest, RecordsAreAddedReadBrowsedModifiedAndDeleted) {
  Prepare();
  Client(3, "DURAND");
  EXPECT_EQ(H().NumEnr, 1);
  Client(1, "MARTIN");
  Client(2, "DUPONT");
  EXPECT_EQ(H().NumEnr, 3);

  using V = std::vector<std::string>;
  EXPECT_EQ(Parcours(*this, 15, 19, "CODE"), (V{"MARTIN", "DUPONT", "DURAND"}));
  EXPECT_EQ(Parcours(*this, 11, 13, "CODE"), (V{"DURAND", "DUPONT", "MARTIN"}));
  EXPECT_EQ(Parcours(*this, 15, 19, "NOM"), (V{"DUPONT", "DURAND", "MARTIN"}));

  // By key: a 16-bit value searches the 32-bit key through its image.
  Ok(17, {T("CLIENT"), T("CODE"), I16(2)});
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(Texte("CL", "NOM"), "DUPONT");
  EXPECT_EQ(H().NumEnr, 3);
  Ok(17, {T("CLIENT"), T("CODE"), I32(9)});
  EXPECT_EQ(H().Trouve, 0);
  // A search without reading leaves the buffer.
  Ok(18, {T("CLIENT"), T("NOM"), T("MARTIN")});
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(Texte("CL", "NOM"), "DUPONT");

  // By number.
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "DURAND");
  EXPECT_EQ(H().Actif, 1);

  // Modified with a key change: the old key goes, the new one is found.
  FixeTexte("CL", "NOM", "ZOLA");
  FixeLong("CL", "CODE", 30);
  Ok(22, {T("CLIENT")});
  Ok(17, {T("CLIENT"), T("CODE"), I32(3)});
  EXPECT_EQ(H().Trouve, 0);
  Ok(17, {T("CLIENT"), T("NOM"), T("ZOLA")});
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(Long("CL", "CODE"), 30);
  EXPECT_EQ(H().NumEnr, 1);

  // Deleted: gone from every key.
  Ok(30, {T("CLIENT")});
  EXPECT_EQ(Parcours(*this, 15, 19, "NOM"), (V{"DUPONT", "MARTIN"}));
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 2);

  // Crossed out, then brought back by HModifie.
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  Ok(25, {T("CLIENT")});
  EXPECT_EQ(Parcours(*this, 15, 19, "CODE"), (V{"DUPONT"}));
  Ok(10, {T("CLIENT"), I32(2)});
  EXPECT_EQ(H().Actif, 0);
  Ok(22, {T("CLIENT")});
  EXPECT_EQ(Parcours(*this, 15, 19, "CODE"), (V{"MARTIN", "DUPONT"}));
}

TEST_F(QfTest, ADuplicateIsLeftToTheProgramWhichMustTestIt) {
  Prepare();
  Client(1, "MARTIN");
  FixeLong("CL", "CODE", 1);
  FixeTexte("CL", "NOM", "AUTRE");
  Reponse r = Appel(1, {T("CLIENT")});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(H().Doublon, 1);
  EXPECT_EQ(H().Erreur, 99);
  // Untested, the next statement fails with the untested-duplicate error.
  r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 10);
  // Tested, it does not.
  FixeTexte("CL", "NOM", "AUTRE");
  Appel(1, {T("CLIENT")});
  EXPECT_EQ(Appel(88).resultat, 1);
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 1);
}

TEST_F(QfTest, TheTestSwitchesActOnTheStateTheyName) {
  Prepare();
  Client(1, "MARTIN");
  Ok(89, {I16(0)});  // HTestDoublon(0): duplicates need no test any more
  FixeTexte("CL", "NOM", "AUTRE");
  Appel(1, {T("CLIENT")});
  EXPECT_EQ(H().Doublon, 1);
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "MARTIN");
}

TEST_F(QfTest, MemosAreWrittenReadRewrittenAndRemoved) {
  Prepare();
  // The memo item holds a string handle (at any offset: copied).
  auto handle = [&]() {
    std::uint16_t h = 0;
    if (void* p = Donnee("CL", "NOTE")) std::memcpy(&h, p, 2);
    return h;
  };
  auto note = [&](const std::string& s) {
    void* p = Donnee("CL", "NOTE");
    ASSERT_NE(p, nullptr);
    if (std::uint16_t old = handle()) kv::vWrLibereChaine(old);
    std::uint16_t h = kv::hWrNouvelleChaine(s.data(), static_cast<std::uint16_t>(s.size()), 0);
    kv::vWrAdopteChaine(h);
    std::memcpy(p, &h, 2);
  };
  auto lue = [&]() {
    std::uint16_t h = handle();
    return h ? std::string(kv::pWrTexteChaine(h), kv::wWrLongueurChaine(h)) : std::string();
  };
  note("bon client");
  Client(1, "MARTIN");
  note("");
  Client(2, "DUPONT");
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(lue(), "bon client");
  Ok(10, {T("CLIENT"), I32(2)});
  EXPECT_EQ(lue(), "");
  Ok(10, {T("CLIENT"), I32(1)});
  note(std::string(3000, 'x'));
  Ok(22, {T("CLIENT")});
  Ok(10, {T("CLIENT"), I32(2)});
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(lue(), std::string(3000, 'x'));
  Ok(30, {T("CLIENT")});
  Reponse r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(H().Actif, 0);

  // Writing over another record reuses that record's memos: the memo file
  // does not grow however often it is done.
  auto taille = [&] { return kvtest::ReadFile(root_ + "/drive_c/CLIENT.MMO").size(); };
  Ok(10, {T("CLIENT"), I32(2)});
  note(std::string(2000, 'y'));
  Client(3, "DURAND");
  Ok(10, {T("CLIENT"), I32(2)});
  note(std::string(2000, 'z'));
  Ok(4, {T("CLIENT"), I32(3)});
  std::size_t apres = taille();
  ASSERT_GT(apres, 0u);
  for (int i = 0; i < 10; ++i) {
    Ok(10, {T("CLIENT"), I32(2)});
    note(std::string(2000, static_cast<char>('a' + i)));
    Ok(4, {T("CLIENT"), I32(3)});
  }
  EXPECT_EQ(taille(), apres);
  Ok(10, {T("CLIENT"), I32(3)});
  EXPECT_EQ(lue(), std::string(2000, 'j'));

  // A refused insert (a duplicate) leaves no memo behind and the program
  // keeps its text.
  std::size_t avant = taille();
  for (int i = 0; i < 5; ++i) {
    note(std::string(2000, 'd'));
    FixeLong("CL", "CODE", 3);
    Appel(1, {T("CLIENT")});
    ASSERT_EQ(Appel(88).resultat, 1);
    EXPECT_EQ(lue(), std::string(2000, 'd'));
  }
  EXPECT_EQ(taille(), avant);
}

TEST_F(QfTest, TransactionsAreCancelledAndEnded) {
  Prepare();
  Client(1, "MARTIN");
  Ok(65, {T("C:\\TRS.LST")});
  Client(2, "DUPONT");
  Ok(67);
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 1);
  Ok(65, {T("C:\\TRS.LST")});
  Client(2, "DUPONT");
  Ok(66);
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 2);
}

TEST_F(QfTest, TheKeyValueAndConversionsReachTheProgram) {
  Prepare();
  Client(7, "DUPONT");
  Ok(15, {T("CLIENT"), T("NOM")});
  Reponse r = Appel(31, {T("CLIENT"), T("")});
  ASSERT_EQ(r.sorties.size(), 1u);
  EXPECT_EQ(r.sorties[0].substr(0, 6), "DUPONT");  // the current key: the last one browsed
  Reponse c = Appel(35, {T(""), I16(65)});
  Reponse v = Appel(34, {T(""), I16(65)});
  ASSERT_EQ(c.sorties.size(), 1u);
  EXPECT_EQ(c.sorties, v.sorties);
}

TEST_F(QfTest, AProgramUsesTheStatementsAndTheItems) {
  Prepare();
  // HAjoute twice through the items, then HLitRecherche by name and the
  // result in h.Trouve and CL.CODE.
  std::uint16_t err = Programme(R"(
module PROG
var CL.CODE long flags=ext
var CL.NOM chz len=21 flags=ext
var h.Trouve int flags=ext
var h.NumEnr long flags=ext
code
 PUSHREF CL.CODE
 PUSHI32 5
 ASSIGN
 PUSHREF CL.NOM
 PUSHSTR "BERNARD"
 ASSIGN
 PUSHSTR "CLIENT"
 CALLBI 0x201 1
 PUSHREF CL.CODE
 PUSHI32 6
 ASSIGN
 PUSHREF CL.NOM
 PUSHSTR "ALAIN"
 ASSIGN
 CALLBI 0x201 0
 PUSHREF CL.CODE
 PUSHI32 0
 ASSIGN
 PUSHSTR "CLIENT"
 PUSHSTR "NOM"
 PUSHSTR "BERNARD"
 CALLBI 0x211 3
 RET
end
)");
  EXPECT_EQ(err, 0) << (Boites().empty() ? "" : Boites().back());
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(H().NumEnr, 1);
  EXPECT_EQ(Long("CL", "CODE"), 5);
}

// The integer-typed pushes find an outside variable's address on its
// first use as the general pushes do.
TEST_F(QfTest, TypedPushesReachTheHVariables) {
  Prepare();
  H().EnDehors = 5;
  std::uint16_t err = Programme(R"(
module PROG
var h.EnDehors int flags=ext
var h.NbEssais int flags=ext
code
 PUSHREF_I h.NbEssais
 PUSHVAL_I h.EnDehors
 PUSHI16 2
 ADD_I
 ASSIGN_I
 RET
end
)");
  EXPECT_EQ(err, 0) << (Boites().empty() ? "" : Boites().back());
  EXPECT_EQ(H().NbEssais, 7);
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

using kv::H;

TEST_F(QfTest, AFileDescribedAtRunTimeIsCreatedAndUsed) {
  Prepare();
  Ok(97, {T("NOTES"), T("NT"), T("C:\\RUN")});
  Ok(98, {T("NOTES"), T("NTCLEUNIK,L")});  // the automatic identifier key
  Ok(98, {T("NOTES"), T("TITRE,T,30")});
  Ok(98, {T("NOTES"), T("POIDS,E")});
  Ok(99, {T("NOTES"), T("TITRE"), T(""), I16(1)});
  Ok(99, {T("NOTES"), T("TP"), T("TITRE, POIDS"), I16(0)});
  kv::QF_Fichier* f = kv::Ctx()->pCourant;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->wNumero, 501);
  EXPECT_STREQ(f->szCreation, "3-4,30,-32;");
  EXPECT_EQ(std::string(f->szModeleCles, 3), "INO");
  EXPECT_EQ(std::string(f->szDescription, 14), "101!  0038AB12");
  win::dos::MakeDir("C:\\RUN");
  Ok(3, {T("NOTES")});
  FixeTexte("NT", "TITRE", "premier");
  const std::int16_t poids = 3;
  std::memcpy(Donnee("NT", "POIDS"), &poids, 2);
  Ok(1, {T("NOTES")});
  FixeTexte("NT", "TITRE", "second");
  Ok(1, {T("NOTES")});
  Ok(15, {T("NOTES"), T("TITRE")});
  EXPECT_EQ(Texte("NT", "TITRE"), "premier" + std::string(23, ' '));  // trailing blanks are significant
  Ok(17, {T("NOTES"), T("TITRE"), T("second")});
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(H().NumEnr, 2);
}

TEST_F(QfTest, ARefusedDescriptionLeavesTheDescriptionAsItWas) {
  Prepare();
  Ok(97, {T("NOTES"), T("NT"), T("")});
  Ok(98, {T("NOTES"), T("TITRE,T,255")});
  struct Cas {
    std::uint8_t index;
    std::vector<Arg> args;
    std::int16_t erreur;  // h.Erreur: 400 + 100 + code
  } cas[] = {
      {98, {T("NOTES"), T("LONG,T,256")}, 502},
      {98, {T("NOTES"), T("TITRE,E")}, 502},          // an item of that name exists
      {98, {T("NOTES"), T("X,Q")}, 502},
      {98, {T("NOTES"), T("GROS,T,200"), I16(20)}, 504},  // above 4096 bytes
      {98, {T("CLIENT"), T("X,E")}, 502},             // a file of the analysis
      {99, {T("NOTES"), T("K"), T("INCONNU")}, 502},
      {97, {T("TROPLONGNOM"), T("NT"), T("")}, 502},
      {97, {T("N2"), T("N"), T("")}, 502},
  };
  for (const Cas& c : cas) {
    std::string cre = kv::Ctx()->pFichiers->szCreation;
    std::uint16_t size = kv::Ctx()->pFichiers->wTailleEnreg, rows = kv::Ctx()->pFichiers->wNbRubriques;
    Reponse r = Appel(c.index, c.args);
    EXPECT_EQ(r.kind, 7) << int(c.index);
    EXPECT_EQ(H().Erreur, c.erreur) << int(c.index) << " " << kv::pszQF_TexteErreur();
    kv::QF_Fichier* f = kv::Ctx()->pFichiers;
    EXPECT_EQ(f->wTailleEnreg, size);
    EXPECT_EQ(f->wNbRubriques, rows);
    EXPECT_EQ(std::string(f->szCreation), cre);
  }
  // 23 keys at most.
  for (int k = 0; k < 23; ++k) {
    Ok(98, {T("NOTES"), T("C" + std::to_string(k) + ",C")});
    Ok(99, {T("NOTES"), T("C" + std::to_string(k))});
  }
  Ok(98, {T("NOTES"), T("C23,C")});
  Appel(99, {T("NOTES"), T("C23")});
  EXPECT_EQ(H().Erreur, 506);
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

TEST_F(QfTest, AProgramReceivesAKeyImageWithItsZeros) {
  Prepare();
  std::uint16_t err = Programme(R"(
module PROG
var IMG chf len=2
code
 PUSHREF IMG
 PUSHI16 0
 CALLBI 0x220 2
 PUSHVAL IMG
 SETRES
 RET
end
)");
  ASSERT_EQ(err, 0);
  kv::WR_EntreePile r = *kv::pWrResultat();
  std::uint8_t image[2] = {};
  std::uint8_t want[3] = {};
  kv::G().m.WSIPCONVE(want, "\0\0");
  ASSERT_TRUE(kv::TypeCode(r.t) == kv::TYP_DYN);
  std::memcpy(image, kv::pWrTexteChaine(r.v.w), 2);
  EXPECT_EQ(image[0], want[0]);
  EXPECT_EQ(image[1], want[1]);
}

}  // namespace
}  // namespace qfdt
