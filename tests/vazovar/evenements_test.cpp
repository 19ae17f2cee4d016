// The runtime event queue: order, the events that are never queued twice,
// growth past its first capacity, and the windows that may take an event.
#include "controls/chp_objet.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

class Evenements : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application();
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    fiche = kv::pstFEN_ChercheFenetre("FICHE");
    ASSERT_NE(fiche, nullptr);
    nom = kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr);
    ville = kv::pstFEN_ChercheObjet(fiche, "VILLE", nullptr);
    kv::EVE_Evenement e;
    while (kv::bEVE_PrendEvenement(&e, 0)) {
    }  // what the opening posted
  }
  void TearDown() override {
    client->Send("FERME");
    client.reset();
  }
  std::vector<std::int16_t> Kinds() {
    std::vector<std::int16_t> out;
    for (kv::EVE_Evenement e; kv::bEVE_PrendEvenement(&e, 0);) out.push_back(e.nType);
    return out;
  }
  std::unique_ptr<vz::Client> client;
  kv::FEN_Contexte* fiche = nullptr;
  kv::FEN_Objet* nom = nullptr;
  kv::FEN_Objet* ville = nullptr;
};

TEST_F(Evenements, TakenInTheOrderPostedWithTheirControl) {
  kv::bEVE_PosteEvenement(fiche, kv::EVE_FOCUS, ville);
  kv::bEVE_PosteEvenement(fiche, kv::EVE_SUIVANT, nom);
  kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, 7);
  kv::EVE_Evenement e;
  ASSERT_TRUE(kv::bEVE_PrendEvenement(&e, 0));
  EXPECT_EQ(e.nType, kv::EVE_FOCUS);
  EXPECT_EQ(kv::pstEVE_Objet(e), ville);
  EXPECT_EQ(e.nValeur, +ville->hObjet);
  EXPECT_EQ(kv::pstFEN_ContexteCourant(), fiche);  // its window becomes current
  ASSERT_TRUE(kv::bEVE_PrendEvenement(&e, 0));
  EXPECT_EQ(kv::pstEVE_Objet(e), nom);
  ASSERT_TRUE(kv::bEVE_PrendEvenement(&e, 0));
  EXPECT_EQ(e.nValeur, 7);
  EXPECT_TRUE(kv::bEVE_FileVide());
}

TEST_F(Evenements, CloseAndFocusEventsOfAWindowAreQueuedOnce) {
  for (int i = 0; i < 3; ++i) {
    kv::bEVE_PosteEvenement(fiche, kv::EVE_FERMETURE, fiche);
    kv::bEVE_PosteEvenement(fiche, kv::EVE_PRISE_FOCUS, fiche);
    kv::bEVE_PosteEvenement(fiche, kv::EVE_PERTE_FOCUS, fiche);
    kv::bEVE_PosteEvenement(fiche, kv::EVE_FOCUS, nom);
  }
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{kv::EVE_FERMETURE, kv::EVE_PRISE_FOCUS, kv::EVE_PERTE_FOCUS,
                                               kv::EVE_FOCUS, kv::EVE_FOCUS, kv::EVE_FOCUS}));
}

TEST_F(Evenements, TheQueueGrowsAndKeepsItsOrder) {
  std::uint16_t first = kv::pstEVE_File()->nCapacite;
  for (std::int16_t i = 0; i < 450; ++i) ASSERT_TRUE(kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, i));
  EXPECT_GT(+kv::pstEVE_File()->nCapacite, first);
  kv::EVE_Evenement e;
  for (std::int16_t i = 0; i < 450; ++i) {
    ASSERT_TRUE(kv::bEVE_PrendEvenement(&e, 0));
    ASSERT_EQ(e.nValeur, i);
  }
  EXPECT_FALSE(kv::bEVE_PrendEvenement(&e, 0));
}

// One block holds the ring: past it the event is lost and said so, once
// until the queue has room again.
TEST_F(Evenements, AQueueThatCannotGrowSaysSoOnce) {
  win::MsgBoxClearJournal();
  int posted = 0;
  while (posted < 10000 && kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, 1)) ++posted;
  EXPECT_EQ(posted, 5400);
  EXPECT_FALSE(kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, 2));
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("Pas assez de m\xE9moire"), std::string::npos);
  kv::EVE_Evenement e;
  ASSERT_TRUE(kv::bEVE_PrendEvenement(&e, 0));
  EXPECT_TRUE(kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, 3));
  EXPECT_FALSE(kv::bEVE_PosteNombre(fiche, kv::EVE_NOMBRE, 4));
  EXPECT_EQ(win::MsgBoxJournal().size(), 2u);  // full again: said again
  Kinds();
}

// A hidden window takes its close but not its field events; a cancelled
// event is never taken.
TEST_F(Evenements, OnlyTheEventsAWindowMayTakeNowAreTaken) {
  kv::bEVE_PosteEvenement(fiche, kv::EVE_FOCUS, ville);
  kv::bEVE_PosteEvenement(fiche, kv::EVE_FERMETURE, fiche);
  kv::bEVE_PosteEvenement(fiche, kv::EVE_SUIVANT, nom);
  kv::bEVE_AnnuleEvenement(fiche, kv::EVE_SUIVANT, static_cast<std::int16_t>(nom->hObjet));
  win::ShowWindow(fiche->hFenetre, win::SW_HIDE);
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{kv::EVE_FERMETURE}));
  win::ShowWindow(fiche->hFenetre, win::SW_SHOWNOACTIVATE);
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{kv::EVE_FOCUS}));
  // A window that does not take events yet (still opening) takes none.
  fiche->dwFlags &= ~kv::FEN_EVENEMENTS;
  kv::bEVE_PosteEvenement(fiche, kv::EVE_FERMETURE, fiche);
  EXPECT_TRUE(Kinds().empty());
  fiche->dwFlags |= kv::FEN_EVENEMENTS;
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{kv::EVE_FERMETURE}));
}

}  // namespace
