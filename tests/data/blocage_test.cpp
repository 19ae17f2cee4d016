// Two programs on one file: the other program is the engine called
// directly with an instance of its own, holding a record lock, while this
// one reads under each lock policy.
#include "qftest.h"

#include <cstring>

#include "win/msgbox.h"
#include "win/task.h"

namespace qfdt {
namespace {

using kv::H;

// The other program: opens CLIENT as the glue did and locks record `n`.
struct Autre {
  std::uint16_t inst = 0;
  std::int16_t file = -1;
  std::uint8_t rec[64] = {};
  const kv::QF_Moteur& m = kv::G().m;
  // Copies the file's description from this program's current file, so CLIENT must be current
  // before an Autre is made. The engine calls depend on each other: instance first, then the
  // analysis, the open and the read that locks record n.
  explicit Autre(std::int32_t n) {
    std::uint16_t st = 0;
    m.WDLLGUSI(&inst, &st);
    m.WDLLINIT(inst);
    kv::QF_Fichier* f = kv::Ctx()->pCourant;
    m.WSIPSETKVD(inst, &kv::Ctx()->stReference, &st);
    m.WSIPINIT(inst, 2, &st);
    m.WSIPPASSE(inst, "", kv::Ctx()->szAnalyse, 0, "", f->bMemo, f->szModeleCles, 0);
    // One byte longer than the 16 copied, so the description always ends with a zero.
    char desc[17] = {};
    std::memcpy(desc, f->szDescription, 16);
    m.WSIPOPEN(inst, f->wNumero, rec, "CLIENT", f->szRepertoire, f->szExtension, desc, f->szCreation,
               f->wTailleEnreg, f->wType, f->wGeneration, f->wEchange, 0, 0, &file, &st);
    EXPECT_EQ(st, 0);
    std::int16_t sup = 0, actif = 0;
    m.WSIPGET(inst, &sup, &actif, file, &st, n, 1);
    EXPECT_EQ(st, 0);
  }
  // Adds a lock on the whole file to the record lock already held.
  void BloqueFichier() {
    std::uint16_t st = 0;
    m.WSIPBLKFIC(inst, 3, file, &st);
    EXPECT_EQ(st, 0);
  }
  // Closing the file and ending the instance releases the locks, so the scope of an Autre is the
  // time its locks last.
  ~Autre() {
    std::uint16_t st = 0;
    m.WSIPCLOSE(inst, file, &st);
    m.WDLLQUIT(inst);
  }
};

class QfBlocage : public QfTest {
 protected:
  void SetUp() override {
    QfTest::SetUp();
    Prepare();
    Client(1, "MARTIN");
    // Reading the record makes CLIENT the current file, which the constructor of Autre needs.
    Ok(10, {T("CLIENT"), I32(1)});
  }
};

TEST_F(QfBlocage, CustomModeLeavesTheLockToTheProgram) {
  Autre autre(1);
  Ok(58, {I16(1)});  // HModePerso: 'P'
  EXPECT_EQ(H().ModeBlocage, 'P');
  H().NbEssais = 1;
  // Meeting the lock is not a failure in this mode: kind stays 0, no box appears, and the program
  // learns of it from Bloque and Erreur.
  Reponse r = Appel(40, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(H().Bloque, 1);
  EXPECT_EQ(H().Erreur, 100);
  EXPECT_TRUE(Boites().empty());
  EXPECT_EQ(Appel(59).resultat, 1);  // HDejaBloque
  // Tested: the next statement runs.
  Ok(10, {T("CLIENT"), I32(1)});
}

TEST_F(QfBlocage, AnUntestedLockFailsTheNextStatement) {
  Autre autre(1);
  Ok(58, {I16(1)});
  H().NbEssais = 2;
  Appel(40, {T("CLIENT"), I32(1)});
  ASSERT_EQ(H().Bloque, 1);
  // Nothing called statement 59 after the lock was met, so this read is refused with kind 7,
  // whereas in the test above the same read succeeds.
  Reponse r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 5);
}

TEST_F(QfBlocage, SemiCustomModeAsksThenAbandons) {
  Autre autre(1);
  Ok(57);  // HModeSemiPerso: 'S'
  H().NbEssais = 2;
  // Yes starts another round of tries and No gives up, hence two boxes and status 32.
  win::MsgBoxScript({win::IDYES, win::IDNO});
  Reponse r = Appel(40, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.status, 32);
  auto boxes = Boites();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("'CLIENT'"), std::string::npos) << boxes[0];
  EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find("l'utilisateur"), std::string::npos);
  EXPECT_EQ(H().AFaire, 'R');
}

TEST_F(QfBlocage, LockModeNCanBeAbandonedFromItsBox) {
  Autre autre(1);
  Ok(58, {I16(0)});  // HModePerso(0): 'N'
  EXPECT_EQ(H().ModeBlocage, 'N');
  H().NbEssais = 3;
  win::MsgBoxScript({win::IDOK, win::IDCANCEL});
  Reponse r = Appel(40, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.status, 32);
  auto boxes = Boites();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Cliquez sur OK"), std::string::npos);
}

TEST_F(QfBlocage, LockModeNWithoutItsBoxWaitsABoundedTime) {
  Autre autre(1);
  Ok(58, {I16(0)});
  H().NbEssais = 1;
  // With -1 no box is shown, so the statement cannot be abandoned from one. It returns by itself
  // with status 0 and Bloque set, not with status 32.
  H().NbEssaisMessage = -1;
  Reponse r = Appel(40, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(H().Bloque, 1);
  EXPECT_TRUE(Boites().empty());
}

TEST_F(QfBlocage, AReleasedLockIsNoLongerMet) {
  {
    Autre autre(1);
    Ok(58, {I16(1)});
    H().NbEssais = 1;
    Appel(40, {T("CLIENT"), I32(1)});
    EXPECT_EQ(Appel(59).resultat, 1);
  }
  Ok(40, {T("CLIENT"), I32(1)});
  EXPECT_EQ(H().Bloque, 0);
  EXPECT_EQ(Texte("CL", "NOM"), "MARTIN");
}

TEST_F(QfBlocage, AutomaticModeAbandonsOnAFileLockedAtItsOpening) {
  Ok(5, {T("")});
  Autre autre(1);
  autre.BloqueFichier();
  H().NbEssais = 2;
  Reponse r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.status, 32);
  // A locked file gives -1 here, where a locked record gives 1 in the tests above.
  EXPECT_EQ(H().Bloque, -1);
  EXPECT_EQ(H().Niveau, 2);
  auto boxes = Boites();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("blocage automatique"), std::string::npos) << boxes[0];
  EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find("automatique"), std::string::npos);
}

}  // namespace
}  // namespace qfdt
