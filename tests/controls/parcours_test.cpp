// File tables: the browse machine's requests over a QF file written
// through the database statements, the rows they leave in a table record
// made here (a hidden list box and its element store, columns linked to
// the file's items), a second program writing the same file while the
// table browses it, and the conversions of linked controls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/chp_lien.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/lst.h"
#include "controls/lst_couleur.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_desc.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "core/dyn.h"
#include "qftest.h"
#include "table_fichier.h"
#include "sb/sb.h"
#include "vazovar/eve_evenement.h"
#include "vazovar/eve_file.h"
#include "vazovar/run_etape.h"
#include "controls/tab_ligne.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/scroll.h"
#include "win/window.h"

namespace qfdt {
namespace {

using namespace kv;

const char* kArticles = R"(
analysis GESTION language 2 ident AB12
file ARTICLE prefix AR
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
)";

constexpr std::int16_t kPage = 5;

// A table of two columns linked to AR.CODE and AR.NOM.
class Parcours : public QfTest {
 protected:
  void SetUp() override {
    QfTest::SetUp();
    Analyse("C:\\QSF\\GESTION.KVD", kArticles);
    ASSERT_EQ(Ouvre(), 0);
    Ok(3, {T("ARTICLE")});
    vLST_RazNbStocks();
    ASSERT_TRUE(tf_.Fait("ARTICLE", "CODE", kPage, {"CODE", "NOM"}));
    t_ = tf_.t;
    p_ = tf_.p;
    store_ = tf_.store;
    list_ = tf_.list;
    bar_ = tf_.bar;
  }
  void TearDown() override {
    tf_.Libere();
    QfTest::TearDown();
  }
  void Article(std::int32_t code, const std::string& nom) {
    FixeLong("AR", "CODE", code);
    FixeTexte("AR", "NOM", nom);
    Ok(1, {T("ARTICLE")});
  }
  // Articles 10, 20, ... with names N10, N20, ...
  void Articles(int n) {
    for (int i = 1; i <= n; ++i) Article(10 * i, "N" + std::to_string(10 * i));
  }
  // The page as "code code ...", blank rows as "-".
  std::string Page() {
    std::string out;
    for (std::int16_t r = 0; r < kPage; ++r) {
      const char* row = pszTAB_TexteLigne(p_, r);
      std::string s = row ? row : "?";
      if (!out.empty()) out += ' ';
      out += s.empty() ? "-" : s.substr(0, s.find('\t'));
    }
    return out;
  }
  std::int16_t Requete(std::int16_t r) { return nTAB_Requete(p_, r); }
  std::int32_t NbEnr() {
    Ok(9, {T("ARTICLE")});
    return H().NbEnr;
  }
  // The name of the article of a code, "" when none is.
  std::string Nom(std::int32_t code) {
    Reponse r = Appel(17, {T("ARTICLE"), T("CODE"), I32(code)});
    if (r.kind || H().EnDehors || !H().Trouve) return "";
    return Texte("AR", "NOM");
  }

  kvtab::TableFichier tf_;
  TAB_Tableau* t_ = nullptr;
  TAB_Parcours* p_ = nullptr;
  LST_StockElements* store_ = nullptr;
  win::HWND list_ = 0, bar_ = 0;
};

// The window opening's preparation, from the bound item names: a table
// bound to a file or with a column linked to an item browses a file; a
// "#" column is computed; a table bound to nothing stays in memory.
TEST_F(Parcours, PreparationDecidesLinksAndRows) {
  EXPECT_TRUE(t_->wFlags & TAB_FICHIER);
  EXPECT_STREQ(t_->szFichier, "ARTICLE");
  EXPECT_STREQ(t_->szCle, "CODE");
  EXPECT_EQ(+pTAB_Colonne(t_, 1)->cLien, 3);
  EXPECT_STREQ(pTAB_Colonne(t_, 1)->pObjet.get()->stLien.szRubrique, "NOM");
  EXPECT_EQ(win::SendMessage(list_, win::LB_GETCOUNT, 0, 0), kPage + 1);
  EXPECT_EQ(LST_RefElement{p_->dwReserve}, lTAB_RefLigne(list_, kPage));
  EXPECT_EQ(+store_->nGenre, LST_REMPLISSAGE_ATTRIBUTS);

  struct Cas {
    const char* file;
    std::vector<const char*> items;
    bool browses;
    std::vector<int> kinds;
  };
  const Cas cases[] = {
      {"", {"#TOTAL", "NOM"}, true, {1, 3}},  // a linked column is enough
      {"", {"#TOTAL", ""}, false, {1, 2}},
      {"ARTICLE", {"#TOTAL"}, true, {1}},
  };
  for (const Cas& c : cases) {
    kvtab::TableFichier other;
    ASSERT_TRUE(other.Fait(c.file, "CODE", kPage, c.items)) << c.file;
    EXPECT_EQ(bTAB_EstFichier(other.objet), c.browses) << c.file << " " << c.items.size();
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
      const TAB_Colonne* col = pTAB_Colonne(other.t, static_cast<std::int16_t>(k));
      EXPECT_EQ(+col->cLien, c.kinds[k]) << c.items[k];
      if (c.kinds[k] == 1) {
        EXPECT_STREQ(col->pObjet.get()->stLien.szRubrique, "");
      }
    }
    EXPECT_EQ(+other.store->nGenre, c.browses ? LST_REMPLISSAGE_ATTRIBUTS : LST_ANNEAU);
    other.Libere();
  }
}

TEST_F(Parcours, PagesThroughTheFileInKeyOrder) {
  Articles(23);
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 23);
  EXPECT_EQ(Page(), "10 20 30 40 50");
  EXPECT_EQ(std::string(pszTAB_TexteLigne(p_, 1)), "20\tN20");
  EXPECT_EQ(+p_->nLigneCourante, 0);
  EXPECT_EQ(+t_->nLigneCourante, 0);
  EXPECT_EQ(lTAB_NumEnrLigne(p_, 4), 5);  // records are numbered in their order of addition

  EXPECT_EQ(Requete(TAB_PAGE_SUIVANTE), 3);
  EXPECT_EQ(Page(), "60 70 80 90 100");
  EXPECT_EQ(+p_->lPremier, 5);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), lTAB_NumEnrLigne(p_, p_->nLigneCourante));
  for (int i = 0; i < 3; ++i) Requete(TAB_PAGE_SUIVANTE);
  // Paging keeps the current row: the last pages end the file early.
  EXPECT_EQ(Page(), "210 220 230 - -");
  EXPECT_EQ(+p_->lPremier, 20);
  Requete(TAB_PAGE_SUIVANTE);
  EXPECT_EQ(Page(), "230 - - - -");
  EXPECT_EQ(+p_->lPremier, 22);
  Requete(TAB_PAGE_SUIVANTE);  // nothing further: the page stays
  EXPECT_EQ(Page(), "230 - - - -");
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 23);
  Requete(TAB_PAGE_PRECEDENTE);
  EXPECT_EQ(Page(), "180 190 200 210 220");
  EXPECT_EQ(+p_->lPremier, 17);
  Requete(TAB_PREMIER);
  EXPECT_EQ(Page(), "10 20 30 40 50");
  EXPECT_EQ(+p_->lPremier, 0);
  // Up from the first row of the file leaves the page as it was.
  Requete(TAB_PRECEDENTE);
  EXPECT_EQ(Page(), "10 20 30 40 50");
  EXPECT_EQ(+p_->nLigneCourante, 0);
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, RowMovesScrollAtTheEdgesOfThePage) {
  Articles(7);
  lTAB_ModeFichier(p_, 2, "");
  for (int i = 0; i < 4; ++i) Requete(TAB_SUIVANTE);
  EXPECT_EQ(+p_->nLigneCourante, 4);
  EXPECT_EQ(Page(), "10 20 30 40 50");
  Requete(TAB_SUIVANTE);  // from the last row: the rows move up by one
  EXPECT_EQ(Page(), "20 30 40 50 60");
  EXPECT_EQ(+p_->nLigneCourante, 4);
  EXPECT_EQ(+p_->lPremier, 1);
  Requete(TAB_SUIVANTE);
  Requete(TAB_SUIVANTE);  // no further record: the page stays, the row stays
  EXPECT_EQ(Page(), "30 40 50 60 70");
  EXPECT_EQ(+p_->nLigneCourante, 4);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 7);
  for (int i = 0; i < 4; ++i) Requete(TAB_PRECEDENTE);
  Requete(TAB_PRECEDENTE);  // from row 0: the rows move down
  EXPECT_EQ(Page(), "20 30 40 50 60");
  EXPECT_EQ(+p_->nLigneCourante, 0);
  // A row of the page chosen directly: the file follows it.
  p_->nCible = 3;
  Requete(TAB_VA_LIGNE);
  EXPECT_EQ(+p_->nLigneCourante, 3);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 5);
}

// TableFin (or a row's display code) ends the fill under way; the moves
// after it read again.
TEST_F(Parcours, TheEndMarkerEndsOneFillNotTheMovesAfterIt) {
  Articles(12);
  lTAB_ModeFichier(p_, 2, "");
  vTAB_MarqueFichierParcours(p_);
  p_->nCible = 3;
  Requete(TAB_VA_LIGNE);
  EXPECT_EQ(+p_->nLigneCourante, 3);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 4);
  vTAB_MarqueFichierParcours(p_);
  Requete(TAB_PAGE_SUIVANTE);
  EXPECT_EQ(Page(), "60 70 80 90 100");
}

TEST_F(Parcours, AShortFileLeavesBlankRowsAndAnEmptyFileAnEmptyPage) {
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 0);
  EXPECT_EQ(Page(), "- - - - -");
  EXPECT_EQ(+p_->nLigneCourante, -1);
  EXPECT_EQ(+p_->bVide, 1);
  Requete(TAB_PAGE_SUIVANTE);
  Requete(TAB_SUIVANTE);
  EXPECT_EQ(+p_->nLigneCourante, -1);
  Articles(2);
  Requete(TAB_PREMIER);
  EXPECT_EQ(Page(), "10 20 - - -");
  EXPECT_EQ(+p_->nRemplies, 2);
  EXPECT_EQ(lTAB_NumEnrLigne(p_, 2), 0);
}

TEST_F(Parcours, DeletingARowRefillsThePageAndCountsIt) {
  Articles(8);
  lTAB_ModeFichier(p_, 2, "");
  p_->nCible = 2;
  EXPECT_EQ(Requete(TAB_SUPPRIME), 3);
  EXPECT_EQ(Page(), "10 20 40 50 60");
  EXPECT_EQ(+p_->lNbEnr, 7);
  EXPECT_EQ(NbEnr(), 7);
  EXPECT_EQ(Nom(30), "");
  // The last record of the file deleted: its neighbour is the one before.
  Requete(TAB_PAGE_SUIVANTE);
  p_->nCible = p_->nLigneCourante;
  std::string before = Page();
  Requete(TAB_SUPPRIME);
  EXPECT_EQ(NbEnr(), 6);
  EXPECT_EQ(Page().find("80"), std::string::npos) << before << " -> " << Page();
  // Deleting every record leaves an empty page without a current row.
  Requete(TAB_PREMIER);
  for (int i = 0; i < 6; ++i) {
    p_->nCible = 0;
    Requete(TAB_SUPPRIME);
  }
  EXPECT_EQ(NbEnr(), 0);
  EXPECT_EQ(Page(), "- - - - -");
  EXPECT_EQ(+p_->nLigneCourante, -1);
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, ANewRowIsAddedThroughTheEngineAndShownInItsPlace) {
  Articles(6);
  lTAB_ModeFichier(p_, 2, "");
  // A row added at the end of the page, typed, then written.
  EXPECT_EQ(Requete(TAB_AJOUTE), 3);
  EXPECT_EQ(+p_->nNouvelle, 2);
  EXPECT_EQ(+p_->nLigneCourante, 4);
  EXPECT_EQ(Page(), "10 20 30 40 -");
  lLST_RemplaceTexte(store_, lTAB_RefLigne(list_, 4), "35\tNOUVEAU");
  EXPECT_EQ(Requete(TAB_ECRIT), 3);
  EXPECT_EQ(+p_->nNouvelle, 0);
  EXPECT_EQ(+p_->lNbEnr, 7);
  // The written record is the current one, between its neighbours.
  EXPECT_EQ(std::string(pszTAB_TexteLigne(p_, p_->nLigneCourante)), "35\tNOUVEAU");
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), lTAB_NumEnrLigne(p_, p_->nLigneCourante));
  EXPECT_EQ(Page(), "10 20 30 35 40");
  // An existing row changed in place.
  tf_.Tape(1, "20\tCHANGE");
  p_->nCible = 1;
  Requete(TAB_VA_LIGNE);
  EXPECT_EQ(Requete(TAB_ECRIT), 3);
  EXPECT_EQ(Page(), "10 20 30 35 40");
  EXPECT_EQ(std::string(pszTAB_TexteLigne(p_, 1)), "20\tCHANGE");
  EXPECT_EQ(NbEnr(), 7);
  EXPECT_EQ(Nom(20), "CHANGE");
  EXPECT_EQ(Nom(35), "NOUVEAU");
  EXPECT_EQ(Nom(60), "N60");  // nothing written over
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, APendingRowIsWrittenBeforeAMoveAndKeptWhenItsWriteFails) {
  Articles(3);
  lTAB_ModeFichier(p_, 2, "");
  p_->nCible = 1;
  Requete(TAB_INSERE);
  EXPECT_EQ(Page(), "10 - 20 30 -");
  lLST_RemplaceTexte(store_, lTAB_RefLigne(list_, 1), "15\tINSERE");
  Requete(TAB_SUIVANTE);  // leaving the row writes it
  EXPECT_EQ(Nom(15), "INSERE");
  EXPECT_EQ(+p_->nNouvelle, 0);
  // A duplicate of a unique key: the write fails, the user is asked, the
  // row stays pending with its text, and the move does not happen.
  Requete(TAB_AJOUTE);
  std::int16_t row = p_->nLigneCourante;
  lLST_RemplaceTexte(store_, lTAB_RefLigne(list_, row), "20\tDOUBLE");
  win::MsgBoxScript({win::IDYES});
  EXPECT_EQ(Requete(TAB_SUIVANTE), 0);  // refused
  EXPECT_EQ(+p_->nNouvelle, 2);
  EXPECT_EQ(+p_->nLigneCourante, row);
  EXPECT_EQ(std::string(pszTAB_TexteLigne(p_, row)), "20\tDOUBLE");
  EXPECT_EQ(Nom(20), "N20");
  EXPECT_EQ(NbEnr(), 4);
  EXPECT_EQ(Boites().size(), 1u);
}

// The other program: this process forked, with data access started again
// for it, so that its files are opened anew as another program's.
template <class F>
pid_t AutreProgramme(F work) {
  pid_t pid = fork();
  if (pid) return pid;
  vQF_Termine();
  vQF_InitGlue();
  int bad = nQF_OuvreAnalyse("GESTION", "") ? 1 : work();
  vQF_Termine();
  _exit(bad);
}

int Attend(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The other program adds `n` articles from `first`.
pid_t AutreAjoute(std::int32_t first, int n) {
  return AutreProgramme([first, n] {
    int bad = 0;
    for (int i = 0; i < n; ++i) {
      WR_RefVariable code{}, nom{};
      nQF_ResoutRubrique("AR", "CODE", &code);
      nQF_ResoutRubrique("AR", "NOM", &nom);
      std::int32_t v = first + i;
      std::memcpy(win::PtrFromFar(code.pAdresse, 4), &v, 4);
      std::strcpy(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 21)), "AUTRE");
      if (nQF_AppelInterne(1, {ArgTexte("ARTICLE")}) || H().Erreur) ++bad;
    }
    return bad ? 2 : 0;
  });
}

TEST_F(Parcours, ARowAddedAfterAnotherProgramsAddsOverwritesNothing) {
  Articles(50);
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 50);
  // A row typed while the table counted 50 records; the other program then
  // adds 300 before it is written.
  Requete(TAB_AJOUTE);
  tf_.Tape(p_->nLigneCourante, "5000\tTABLE");
  ASSERT_EQ(Attend(AutreAjoute(100000, 300)), 0);
  EXPECT_EQ(Requete(TAB_ECRIT), 3);
  for (int i = 1; i < 60; ++i) {
    Requete(TAB_AJOUTE);
    tf_.Tape(p_->nLigneCourante, (std::to_string(5000 + i) + "\tTABLE").c_str());
    EXPECT_EQ(Requete(TAB_ECRIT), 3) << i;
  }
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 50 + 300 + 60);
  EXPECT_EQ(NbEnr(), 50 + 300 + 60);
  for (int i = 0; i < 60; i += 7) EXPECT_EQ(Nom(5000 + i), "TABLE") << i;
  for (int i = 0; i < 300; i += 31) EXPECT_EQ(Nom(100000 + i), "AUTRE") << i;
  for (int i = 1; i <= 50; i += 7) EXPECT_EQ(Nom(10 * i), "N" + std::to_string(10 * i));
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, RecordsDeletedOrChangedByAnotherProgramAreSeenInKeyOrder) {
  Articles(12);
  lTAB_ModeFichier(p_, 2, "");
  Requete(TAB_PAGE_SUIVANTE);
  ASSERT_EQ(Page(), "60 70 80 90 100");
  // The other program deletes the current record (60) and the next (70),
  // and renames 90.
  pid_t other = AutreProgramme([] {
    auto seek = [](std::int32_t v) {
      return !nQF_AppelInterne(17, {ArgTexte("ARTICLE"), ArgTexte("CODE"), {TYP_LONG, &v, 4}}) && H().Trouve;
    };
    for (std::int32_t code : {60, 70})
      if (!seek(code) || nQF_AppelInterne(30, {ArgTexte("ARTICLE")}) || H().Erreur) return 1;
    WR_RefVariable nom{};
    nQF_ResoutRubrique("AR", "NOM", &nom);
    if (!seek(90)) return 1;
    std::strcpy(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 21)), "AUTRE NOM");
    return nQF_AppelInterne(22, {ArgTexte("ARTICLE")}) || H().Erreur ? 1 : 0;
  });
  ASSERT_EQ(Attend(other), 0);
  EXPECT_EQ(Requete(TAB_RAFRAICHIT), 3);
  EXPECT_EQ(Page(), "80 90 100 110 120");
  EXPECT_EQ(tf_.Ligne(1), "90\tAUTRE NOM");
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), lTAB_NumEnrLigne(p_, p_->nLigneCourante));
  Requete(TAB_PAGE_PRECEDENTE);  // five records back from 80: 50 40 30 20 10
  EXPECT_EQ(Page(), "10 20 30 40 50");
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, ALockIsOfferedAgainOrCancelledNeverFatal) {
  Articles(4);
  lTAB_ModeFichier(p_, 2, "");
  Ok(58, {I16(1)});  // HModePerso: a statement answers a lock at once, without its own boxes
  H().NbEssais = 1;
  // The other program holds the lock until this one has asked twice: one
  // pipe says the lock is held, the other says it may go.
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t other = AutreProgramme([&] {
    char c = 1;
    int bad = nQF_AppelInterne(49, {ArgTexte("ARTICLE")}) || H().Erreur;  // HBloqueFichier
    if (write(held[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) bad = 1;
    nQF_AppelInterne(50, {ArgTexte("ARTICLE")});  // HDebloqueFichier
    return bad;
  });
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  win::MsgBoxScript({win::IDRETRY, win::IDCANCEL});
  std::int16_t r = Requete(TAB_PAGE_SUIVANTE);
  ASSERT_EQ(write(release[1], &c, 1), 1);
  EXPECT_EQ(Attend(other), 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
  // Offered twice (retried, then cancelled): the request stops, nothing is fatal.
  std::vector<std::string> boxes = Boites();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(r, 0);
  EXPECT_NE(boxes[0].find("ARTICLE"), std::string::npos);
  EXPECT_EQ(Page(), "10 20 30 40 -");
  Requete(TAB_SUIVANTE);  // the table goes on once the lock is gone
  EXPECT_EQ(+p_->nLigneCourante, 1);
}

TEST_F(Parcours, FieldOperationsRunTheMachineAsAStep) {
  Articles(3);
  lTAB_ModeFichier(p_, 2, "");
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 64);
  char* value = static_cast<char*>(win::GlobalLock(h));
  std::uint8_t type = 0;
  std::int32_t result = 0;
  lCHP_FixeResultat(&type, &result, 0);
  auto manip = [&](std::int16_t code, std::int16_t index, const char* text) {
    CHP_Operation op{};
    op.nCode = code;
    op.nIndice = index;
    std::strcpy(value, text);
    op.lpValeur = win::FarFromPtr(value);
    std::int16_t r = nCHP_Manip(tf_.objet, &op, 0);
    if (r == 2) {  // the browse step, run as the driver runs it
      RUN_Etape* step = pstRUN_EtapePreparee();
      EXPECT_EQ(step->pfn(nullptr, step, 0), 3);
    }
    return r;
  };
  EXPECT_EQ(manip(CHP_AJOUTE, -1, "25\tOP"), 2);
  EXPECT_EQ(Page(), "10 20 30 25 -");
  EXPECT_EQ(manip(33, -1, ""), 2);  // TableEnregistre
  EXPECT_EQ(Page(), "10 20 25 30 -");
  manip(CHP_COMPTE, 0, "");
  EXPECT_EQ(result, 4);
  manip(20, -1, "");  // the row selected
  EXPECT_EQ(result, p_->nLigneCourante + 1);
  manip(CHP_MODIFIE, 0, "10\tRETAPE");  // the row's text only, until it is written
  EXPECT_EQ(tf_.Ligne(0), "10\tRETAPE");
  Article(40, "AUTRE");
  EXPECT_EQ(manip(40, -1, ""), 2);  // the count taken from the file again, the first page
  EXPECT_EQ(+p_->lNbEnr, 5);
  EXPECT_EQ(Page(), "10 20 25 30 40");
  // A state change is the table's own: its bar follows it.
  win::ShowWindow(bar_, win::SW_SHOWNA);
  CHP_Operation op{};
  op.nCode = CHP_ETAT;
  op.wOptions = OBJ_INVISIBLE;  // new state; old 0
  op.wControle = 0x03;          // stored, the windows follow
  EXPECT_EQ(nCHP_Manip(tf_.objet, &op, 0), 3);
  EXPECT_FALSE(win::IsWindowVisible(bar_));
  EXPECT_TRUE(tf_.objet->cEtat & OBJ_INVISIBLE);
  lCHP_FixeResultat(nullptr, nullptr, 0);
  win::GlobalFree(h);
  EXPECT_EQ(Nom(25), "OP");
}

// Add and insert take their row's text from a string held anywhere, given
// as the operation's far value: a text on the stack or in a string has no
// far address of its own, so the value is a copy that has one.
TEST_F(Parcours, AddAndInsertTakeTheirTextFromAStringHeldAnywhere) {
  Articles(3);
  lTAB_ModeFichier(p_, 2, "");
  auto manip = [&](std::int16_t code, const char* text) {
    CHP_Valeur value(text);
    EXPECT_NE(value.lp(), 0u) << text;
    CHP_Operation op{};
    op.nCode = code;
    op.nIndice = -1;
    op.lpValeur = value.lp();
    if (nCHP_Manip(tf_.objet, &op, 0) == 2) {  // the browse step, run as the driver runs it
      RUN_Etape* step = pstRUN_EtapePreparee();
      EXPECT_EQ(step->pfn(nullptr, step, 0), 3);
    }
  };
  const std::string added = "25\tAJOUT";
  manip(CHP_AJOUTE, added.c_str());
  manip(33, "");  // TableEnregistre
  EXPECT_EQ(Page(), "10 20 25 30 -");
  EXPECT_EQ(Nom(25), "AJOUT");
  p_->nCible = 1;
  Requete(TAB_VA_LIGNE);
  char inserted[] = "15\tINSERE";
  manip(CHP_INSERE, inserted);
  EXPECT_EQ(tf_.Ligne(1), "15\tINSERE");
  manip(33, "");
  EXPECT_EQ(Page(), "10 15 20 25 30");
  EXPECT_EQ(Nom(15), "INSERE");
}

// Colour codes before a row's text given by code are the row's colours,
// not text; a record read into a row has the colours of none.
TEST_F(Parcours, ColourCodesBeforeARowsTextAreItsColours) {
  Articles(3);
  lTAB_ModeFichier(p_, 2, "");
  auto manip = [&](std::int16_t code, std::int16_t index, const char* text) {
    CHP_Valeur value(text);
    CHP_Operation op{};
    op.nCode = code;
    op.nIndice = index;
    op.lpValeur = value.lp();
    if (nCHP_Manip(tf_.objet, &op, 0) == 2) {  // the browse step, run as the driver runs it
      RUN_Etape* step = pstRUN_EtapePreparee();
      EXPECT_EQ(step->pfn(nullptr, step, 0), 3);
    }
  };
  auto colours = [&](std::int16_t row) {
    LST_Couleur e{};
    if (!bLST_AttributColonne(store_, lTAB_RefLigne(list_, row), LST_LIGNE, &e)) return std::string("none");
    return std::to_string(e.dwFond) + "/" + std::to_string(e.dwTexte);
  };
  const std::string red = std::to_string(win::RGB(255, 0, 0)), blue = std::to_string(win::RGB(0, 0, 255));
  manip(CHP_MODIFIE, 1, "\x1B" "FR" "20\tROUGE");
  EXPECT_EQ(tf_.Ligne(1), "20\tROUGE");
  EXPECT_EQ(colours(1), red + "/0");
  manip(CHP_MODIFIE, 1, "\x1B" "TB" "20\tBLEU");  // merged with the row's colours
  EXPECT_EQ(colours(1), red + "/" + blue);
  manip(CHP_AJOUTE, -1, "\x1B" "TB" "25\tAJOUT");
  ASSERT_NE(+p_->nNouvelle, 0);
  EXPECT_EQ(tf_.Ligne(p_->nLigneCourante), "25\tAJOUT");
  EXPECT_EQ(colours(p_->nLigneCourante), "0/" + blue);
  manip(33, -1, "");  // TableEnregistre: the page read again from the file
  EXPECT_EQ(Page(), "10 20 25 30 -");
  EXPECT_EQ(Nom(25), "AJOUT");
  for (std::int16_t r = 0; r < 4; ++r) EXPECT_EQ(colours(r), "none") << r;
}

// The edit menu's moves on a file table: copy puts the current row on the
// clipboard, cut also deletes its record, paste inserts the clipboard's row
// as a new row that is written like a typed one.
TEST_F(Parcours, CutAndPasteMoveARecordThroughTheClipboard) {
  Articles(4);
  lTAB_ModeFichier(p_, 2, "");
  p_->nCible = 1;
  Requete(TAB_VA_LIGNE);
  auto run = [&](std::int16_t r) {
    if (r == 2) {  // the browse step, run as the driver runs it
      RUN_Etape* step = pstRUN_EtapePreparee();
      EXPECT_EQ(step->pfn(nullptr, step, 0), 3);
    }
  };
  auto clipboard = [] {
    std::string text;
    return bTAB_TextePressePapier(&text) ? text : std::string("(none)");
  };
  CHP_Operation op{};
  op.nCode = 70;
  op.nIndice = -1;
  EXPECT_EQ(nCHP_Manip(tf_.objet, &op, 0), 3);
  EXPECT_EQ(clipboard(), "20\tN20");
  EXPECT_EQ(NbEnr(), 4);
  run(nEVE_OperationEdition(tf_.objet, EVE_COUPER));
  EXPECT_EQ(Page(), "10 30 40 - -");
  EXPECT_EQ(Nom(20), "");
  // Pasted on the row of 40: a new row before it, written by TableEnregistre.
  p_->nCible = 2;
  Requete(TAB_VA_LIGNE);
  run(nEVE_OperationEdition(tf_.objet, EVE_INSERER));
  EXPECT_NE(+p_->nNouvelle, 0);
  EXPECT_EQ(tf_.Ligne(2), "20\tN20");
  op = {};
  op.nCode = 33;
  run(nCHP_Manip(tf_.objet, &op, 0));
  EXPECT_EQ(+p_->nNouvelle, 0);
  EXPECT_EQ(Page(), "10 20 30 40 -");
  EXPECT_EQ(Nom(20), "N20");
  EXPECT_EQ(NbEnr(), 4);
  EXPECT_TRUE(Boites().empty());
}

TEST_F(Parcours, TheScrollRangeScalesAndKeepsTheTrueCount) {
  struct Cas {
    std::int32_t count, first;
    std::int16_t row, range, position;
  };
  const Cas cases[] = {
      {100, 0, 0, 104, 0},
      {100, 40, 2, 104, 42},
      {32763, 32763, 0, 32767, 32763},
      {100000, 0, 0, 32767, 0},
      {100000, 50000, 0, 32767, 16383},
      {100000, 99999, 4, 32767, 32767},
  };
  for (const Cas& c : cases) {
    p_->lNbEnr = c.count;
    p_->lPremier = c.first;
    p_->nLigneCourante = c.row;
    std::int16_t range = 0, pos = 0;
    vTAB_PlageFichier(p_, &range, &pos);
    EXPECT_EQ(range, c.range) << c.count;
    EXPECT_EQ(pos, c.position) << c.count << " " << c.first;
    // The thumb's position maps back onto the record position.
    std::int32_t back = lTAB_PositionPouce(p_, pos);
    std::int32_t at = c.first + c.row;
    EXPECT_LE(std::abs(back - at), (c.count + kPage) / 32767 + 1) << c.count << " " << c.first;
  }
  // The thumb dragged in a counted file goes to the record it points at.
  Articles(40);
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 40);
  nTAB_DefilementFichier(p_, win::SB_THUMBPOSITION, 20);
  EXPECT_EQ(Page(), "210 220 230 240 250");
  EXPECT_EQ(win::GetScrollPos(bar_, win::SB_CTL), 20);
  nTAB_DefilementFichier(p_, win::SB_THUMBPOSITION, 44);
  EXPECT_EQ(Page(), "400 - - - -");
  EXPECT_EQ(+p_->lPremier, 39);
  nTAB_DefilementFichier(p_, win::SB_THUMBPOSITION, 2);
  EXPECT_EQ(Page(), "30 40 50 60 70");
  nTAB_DefilementFichier(p_, win::SB_TOP, 0);
  EXPECT_EQ(Page(), "10 20 30 40 50");
  // A count given by the program, beyond the file's: kept as given.
  EXPECT_EQ(lTAB_ModeFichier(p_, 1, "100000"), 100000);
  std::int16_t range = 0, pos = 0;
  vTAB_PlageFichier(p_, &range, &pos);
  EXPECT_EQ(range, 32767);
}

TEST_F(Parcours, TableModeCountsPositionsAndRefreshes) {
  Articles(30);
  EXPECT_EQ(lTAB_ModeFichier(p_, 2, ""), 30);
  EXPECT_EQ(lTAB_ModeFichier(p_, 3, ""), 30);  // counted by reading the file
  EXPECT_EQ(Page(), "10 20 30 40 50");
  EXPECT_EQ(lTAB_ModeFichier(p_, 4, "0"), 1);  // the current position
  EXPECT_EQ(lTAB_ModeFichier(p_, 4, "12"), 12);
  EXPECT_EQ(lTAB_ModeFichier(p_, 4, "0"), 12);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 12);
  Requete(TAB_DERNIER);
  EXPECT_EQ(std::string(pszTAB_TexteLigne(p_, 0)).substr(0, 3), "300");
  EXPECT_EQ(+p_->lPremier, 29);
  // The end marker puts the file out; the next reading clears it.
  Requete(TAB_PREMIER);
  vTAB_MarqueFichierParcours(p_);
  EXPECT_EQ(bQF_EnDehors("ARTICLE"), 1);
  Requete(TAB_SUIVANTE);
  EXPECT_EQ(+p_->nLigneCourante, 1);
  EXPECT_EQ(lQF_NumEnrCourant("ARTICLE"), 2);
  // Outside mode 2 the table's own reading code is needed: nothing is read.
  EXPECT_EQ(lTAB_ModeFichier(p_, 0, ""), 1);
  EXPECT_EQ(Requete(TAB_PREMIER), 0);
}

TEST_F(Parcours, AnUnknownRequestIsReported) {
  EXPECT_EQ(Requete(15), 0);
  ASSERT_EQ(Boites().size(), 1u);
  EXPECT_NE(Boites()[0].find("nBoucleTabFichier: unknown #15"), std::string::npos);
}

// ---- linked controls ----

TEST(Liaisons, ValuesFormatAndStoreByType) {
  struct Cas {
    std::uint8_t type;
    std::uint16_t size;
    const char* in;
    const char* shown;  // null: refused
  };
  const Cas cases[] = {
      {TYP_CAR, 1, "xyz", "x"},
      {TYP_OCTET, 1, "200", "200"},
      {TYP_OCTET, 1, "300", nullptr},
      {TYP_ENTIER, 2, "-1234", "-1234"},
      {TYP_ENTIER, 2, "40000", nullptr},
      {TYP_ENTIERNS, 2, "65535", "65535"},
      {TYP_ENTIERNS, 2, "-1", nullptr},
      {TYP_LONG, 4, " 2000000000 ", "2000000000"},
      {TYP_LONG, 4, "3000000000", nullptr},
      {TYP_MOT4, 4, "3000000000", "3000000000"},
      {TYP_LONG, 4, "12abc", nullptr},
      {TYP_REEL4, 4, "3.14159265", "3.141593"},
      {TYP_REEL8, 8, "2.5", "2.5"},
      {TYP_REEL6, 6, "0.75", "0.75"},
      {TYP_DECIMAL, 10, "12345678901.25", "12345678901.25"},
      {TYP_CHZ, 6, "abcdefgh", "abcde"},
      {TYP_CHF, 6, "ab", "ab    "},
      {TYP_CHL, 6, "abcdefgh", "abcde"},
      {TYP_NUMTEXTE, 4, "12", "12  "},
      {TYP_COMPOSE, 4, "1", nullptr},
  };
  for (const Cas& c : cases) {
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 64);
    auto* at = static_cast<std::uint8_t*>(win::GlobalLock(h));
    std::memset(at, 0x5A, 64);
    CHP_Lien l{};
    l.lpStockage = win::FarFromPtr(at);
    l.cType = c.type;
    l.wTaille = c.size;
    l.wNombre = 1;
    std::int16_t stored = nCHP_TexteVersLiaison(c.in, &l);
    EXPECT_EQ(stored, c.shown ? 1 : 0) << int(c.type) << " " << c.in;
    if (!c.shown) {
      for (int i = 0; i < 16; ++i) EXPECT_EQ(at[i], 0x5A) << "refused value written, type " << int(c.type);
    } else {
      char out[64];
      nCHP_LiaisonVersTexte(out, sizeof out, &l);
      EXPECT_STREQ(out, c.shown) << int(c.type);
    }
    EXPECT_EQ(at[c.size + 8], 0x5A) << "written past the item, type " << int(c.type);
    win::GlobalFree(h);
  }
}

TEST(Liaisons, ATextIsCutToTheBuffer) {
  char item[12] = "0123456789";
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED, sizeof item);
  auto* at = static_cast<char*>(win::GlobalLock(h));
  std::memcpy(at, item, sizeof item);
  CHP_Lien l{};
  l.lpStockage = win::FarFromPtr(at);
  l.cType = TYP_CHZ;
  l.wTaille = sizeof item;
  char out[5];
  EXPECT_EQ(nCHP_LiaisonVersTexte(out, sizeof out, &l), 4);
  EXPECT_STREQ(out, "0123");
  win::GlobalFree(h);
  l.lpStockage = 0;  // storage gone: empty, nothing stored
  EXPECT_EQ(nCHP_LiaisonVersTexte(out, sizeof out, &l), 0);
  EXPECT_EQ(nCHP_TexteVersLiaison("x", &l), 0);
}

TEST_F(Parcours, ARowFromItsLinksAndBackShowsAFailedLink) {
  Articles(1);
  Ok(15, {T("ARTICLE"), T("CODE")});
  char row[200];
  nTAB_TexteDepuisLiens(t_, row, sizeof row);
  EXPECT_STREQ(row, "10\tN10");
  EXPECT_EQ(nTAB_LiensDepuisTexte(t_, "77\tSEPT"), 1);
  EXPECT_EQ(Long("AR", "CODE"), 77);
  EXPECT_EQ(Texte("AR", "NOM"), "SEPT");
  // An element beyond the item's one element, and an item that is gone.
  FEN_Objet* nom = pTAB_Colonne(t_, 1)->pObjet.get();
  nom->stLien.nRang = 3;
  nTAB_TexteDepuisLiens(t_, row, sizeof row);
  EXPECT_STREQ(row, "77\t**********");
  nom->stLien.nRang = 0;
  std::strcpy(nom->stLien.szRubrique, "PRIX");
  EXPECT_EQ(nTAB_LiensDepuisTexte(t_, "78\t5"), 0);
  ASSERT_EQ(Boites().size(), 1u);
  EXPECT_NE(Boites()[0].find("PRIX"), std::string::npos);
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

// The same machine over an xBase file (the driver KVDB416), indexed on NOM.
class ParcoursXb : public QfTest {
 protected:
  void SetUp() override {
    QfTest::SetUp();
    win::dos::MakeDir("C:\\XB");
    ASSERT_EQ(Ouvre(""), 0);
    Ok(101, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});  // HDBDecritFichier
    for (const char* f : {"CODE,N,6", "NOM,C,20"}) Ok(102, {T(f)});
    Ok(103, {T("C:\\XB\\NOM.NDX"), T("NOM"), T("")});
    Ok(104);  // HDBCreation
    ASSERT_TRUE(tf_.Fait("CLIENTS", "NOM", kPage, {"NOM", "CODE"}));
  }
  void TearDown() override {
    tf_.Libere();
    QfTest::TearDown();
  }
  void Champ(const char* field, const std::string& v, bool right) {
    WR_RefVariable ref{};
    ASSERT_EQ(nQF_ResoutRubrique("CL", field, &ref), 0) << field;
    std::size_t n = ref.bType == TYP_NUMTEXTE ? ref.wLongueur >> 8 : ref.wLongueur;
    std::string s = v.substr(0, n), pad(n - std::min(n, v.size()), ' ');
    std::string all = right ? pad + s : s + pad;
    std::memcpy(win::PtrFromFar(ref.pAdresse, static_cast<std::uint32_t>(n)), all.data(), n);
  }
  void Client(int code, const std::string& nom) {
    Champ("CODE", std::to_string(code), true);
    Champ("NOM", nom, false);
    Ok(1, {T("CLIENTS")});
  }
  // The page's first cells (names), blanks trimmed; "-" for a blank row.
  std::string Page() {
    std::string out;
    for (std::int16_t r = 0; r < kPage; ++r) {
      std::string s = tf_.Ligne(r).substr(0, tf_.Ligne(r).find('\t'));
      s.erase(s.find_last_not_of(' ') + 1);
      out += (out.empty() ? "" : " ") + (s.empty() ? std::string("-") : s);
    }
    return out;
  }
  kvtab::TableFichier tf_;
};

TEST_F(ParcoursXb, PagesAddsAndDeletesInIndexOrder) {
  const char* names[] = {"H", "C", "K", "A", "F", "J", "B", "E", "G", "D", "I", "L"};
  for (int i = 0; i < 12; ++i) Client(i + 1, names[i]);
  TAB_Parcours* p = tf_.p;
  EXPECT_EQ(lTAB_ModeFichier(p, 2, ""), 12);
  EXPECT_EQ(Page(), "A B C D E");
  nTAB_Requete(p, TAB_PAGE_SUIVANTE);
  EXPECT_EQ(Page(), "F G H I J");
  nTAB_Requete(p, TAB_PAGE_PRECEDENTE);
  EXPECT_EQ(Page(), "A B C D E");
  p->nCible = 1;
  EXPECT_EQ(nTAB_Requete(p, TAB_SUPPRIME), 3);
  EXPECT_EQ(Page(), "A C D E F");
  nTAB_Requete(p, TAB_AJOUTE);
  tf_.Tape(p->nLigneCourante, "BB\t99");
  EXPECT_EQ(nTAB_Requete(p, TAB_ECRIT), 3);
  EXPECT_EQ(Page(), "A BB C D E");
  EXPECT_EQ(tf_.Ligne(1), "BB                  \t99    ");
  EXPECT_EQ(+p->lNbEnr, 12);  // the file's own count keeps its deleted record
  EXPECT_TRUE(Boites().empty());
}

}  // namespace
}  // namespace qfdt
