// Window records: the registry of open windows, names resolved as
// "window.control", "window->control" and aliases, and the window-handle map
// that every client of the process shares.
#include <vector>

#include "controls/chp_objet.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

class Registre : public ::testing::Test {
 protected:
  void SetUp() override { vz::Application(); }
};

TEST_F(Registre, WindowsAndControlsAreFoundByTheirNames) {
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  ASSERT_EQ(client.Send("OUVRE,AUTRE=FICHE.KVW").code, 3);
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  kv::FEN_Contexte* autre = kv::pstFEN_ChercheFenetre("AUTRE");
  ASSERT_TRUE(fiche && autre && fiche != autre);
  EXPECT_STREQ(kv::pszFEN_NomFenetre(autre), "AUTRE");
  kv::FEN_Contexte* in = nullptr;
  kv::FEN_Objet* o = kv::pstFEN_ResoudNom("autre.ville", &in);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(in, autre);
  EXPECT_STREQ(kv::pszFEN_NomObjet(o), "VILLE");
  EXPECT_EQ(kv::pstFEN_ResoudNom("FICHE->VILLE", &in), kv::pstFEN_ChercheObjet(fiche, "VILLE", nullptr));
  EXPECT_EQ(in, fiche);
  EXPECT_EQ(kv::pstFEN_ResoudNom("PASLA.VILLE", &in), nullptr);
  EXPECT_EQ(kv::pstFEN_ResoudNom("FICHE.PASLA", &in), nullptr);
  // A name registered twice is refused, for the caller to report.
  EXPECT_EQ(kv::bFEN_EnregistreFenetre(autre, nullptr), 0);
  EXPECT_EQ(kv::pstFEN_ChercheFenetre("AUTRE"), autre);
  // A name in use is never given as an alias.
  char alias[kv::FEN_NOM] = "AUTRE";
  kv::vFEN_AliasAutomatique("FICHE.KVW", alias);
  EXPECT_EQ(std::string(alias).substr(0, 2), "A0");
  EXPECT_EQ(kv::pstFEN_ChercheFenetre(alias), nullptr);
  client.Send("FERME,/F:AUTRE");
  client.Send("FERME,/F:FICHE");
}

// What a creation answers names the target of a move: a control by its
// window handle, a window by its context number.
TEST_F(Registre, AControlOrAWindowIsMovedByWhatItsCreationAnswered) {
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  kv::FEN_Objet* ville = kv::pstFEN_ChercheObjet(fiche, "VILLE", nullptr);
  ASSERT_TRUE(fiche && ville);
  win::HWND hv = ville->hObjet;
  ASSERT_EQ(kv::bFEN_DeplaceParNumero(hv, 20, 70, 100, 30, 1), 1);
  win::RECT rc{};
  win::GetClientRect(hv, &rc);
  EXPECT_EQ(rc.right, 100);
  EXPECT_EQ(rc.bottom, 30);
  EXPECT_EQ(+ville->nX, 20);
  EXPECT_EQ(+ville->nLargeur, 100);
  ASSERT_EQ(kv::bFEN_DeplaceParNumero(fiche->nContexte, 30, 40, 300, 200, 1), 1);
  win::GetWindowRect(fiche->hFenetre, &rc);
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_EQ(rc.bottom - rc.top, 200);
  client.Send("FERME");
}

// A window hidden with its iconised parent is marked so, and shown again
// without activation it comes back in the size state it was hidden in.
TEST_F(Registre, AHiddenWindowComesBackAsItWasHidden) {
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  ASSERT_NE(fiche, nullptr);
  win::HWND h = fiche->hFenetre;
  win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
  kv::vFEN_AfficheFenetre(fiche, win::SW_HIDE, 1);
  EXPECT_FALSE(win::IsWindowVisible(h));
  EXPECT_TRUE(fiche->wEtat & kv::FEN_ETAT_AVEC_PARENT);
  EXPECT_TRUE(fiche->wEtat & kv::FEN_ETAT_CACHEE);
  kv::vFEN_AfficheFenetre(fiche, win::SW_SHOWNOACTIVATE, 0);
  EXPECT_TRUE(win::IsWindowVisible(h));
  EXPECT_TRUE(win::IsZoomed(h));
  EXPECT_EQ(fiche->wEtat & (kv::FEN_ETAT_IMPOSE | kv::FEN_ETAT_CACHEE), 0);
  // Hidden at its own request it carries no parent mark.
  kv::vFEN_AfficheFenetre(fiche, win::SW_HIDE, 0);
  EXPECT_EQ(fiche->wEtat & kv::FEN_ETAT_IMPOSE, 0);
  client.Send("FERME");
}

// Every client's windows are in the one map; a window's record is found
// from any client, and the look-up selects the data of the window's owner.
TEST_F(Registre, TheHandleMapServesTwoClients) {
  vz::Client a, b;
  std::uint16_t before = kv::nFEN_NbHandles();
  ASSERT_EQ(a.Send("OUVRE,FICHE.KVW").code, 3);
  ASSERT_EQ(b.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND ha = vz::Handle(a.Key(), "FICHE"), hb = vz::Handle(b.Key(), "FICHE");
  ASSERT_TRUE(ha && hb && ha != hb);
  win::HWND ca = vz::Handle(a.Key(), "FICHE.NOM");
  // 1 window and 5 controls (the input fields with two windows each).
  EXPECT_GE(kv::nFEN_NbHandles(), before + 2 * 6);
  a.Send("FENE");  // a's data current
  auto* recB = static_cast<kv::FEN_Contexte*>(kv::pstFEN_RecordDeHandle(hb));
  ASSERT_NE(recB, nullptr);
  EXPECT_EQ(+recB->hFenetre, hb);
  EXPECT_EQ(KvSegment().CurrentSelector(), +recB->wSegment);
  auto* field = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(ca));
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(kv::pszCHP_Nom(field), "NOM");
  EXPECT_EQ(KvSegment().CurrentSelector(), +field->wSegment);
  EXPECT_NE(+field->wSegment, +recB->wSegment);
  EXPECT_EQ(b.Send("FERME").code, 6);
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(hb), nullptr);  // its rows left with it
  EXPECT_NE(kv::pstFEN_RecordDeHandle(ha), nullptr);
  EXPECT_EQ(a.Send("FERME").code, 6);
}

// The map holds at most 8,191 rows: one more is refused with a message,
// never written past the block.
TEST_F(Registre, AFullHandleMapRefusesTheRegistration) {
  vz::Client client;
  win::MsgBoxClearJournal();
  std::uint16_t had = kv::nFEN_NbHandles();
  // Values without a row: an earlier test's window or task keeps its own.
  auto used = [](win::HWND h) {
    win::SegmentGuard guard(KvSegment());
    return kv::pstFEN_RecordDeHandle(h) != nullptr;
  };
  std::vector<win::HWND> added;
  for (win::HWND h = 0x8000; kv::nFEN_NbHandles() < 8191; ++h) {
    if (used(h)) continue;
    ASSERT_TRUE(kv::bFEN_AjouteHandle(h, KvSegment().CurrentSelector(), &client));
    added.push_back(h);
  }
  win::HWND more = 0x7FFF;
  while (used(more)) --more;
  EXPECT_FALSE(kv::bFEN_AjouteHandle(more, KvSegment().CurrentSelector(), &client));
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Trop d'applications"), std::string::npos);
  for (win::HWND h : added) kv::bFEN_RetireHandle(h);
  EXPECT_EQ(kv::nFEN_NbHandles(), had);
}

// A look-up starts from the row the last one found: rows inserted and
// removed before it, and a handle registered again, must still give each
// handle its own record.
TEST_F(Registre, ALookUpFollowsTheMapAsRowsComeAndGo) {
  vz::Client client;
  win::SegmentGuard guard(KvSegment());
  const win::SEL seg = KvSegment().CurrentSelector();
  auto used = [](win::HWND h) { return kv::pstFEN_RecordDeHandle(h) != nullptr; };
  win::HWND low = 0x7E00;
  while (used(low)) ++low;
  win::HWND high = static_cast<win::HWND>(low + 1);
  while (used(high)) ++high;
  win::HGLOBAL ga = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, 16);
  win::HGLOBAL gb = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, 16);
  void* a = win::GlobalLock(ga);
  void* b = win::GlobalLock(gb);
  ASSERT_TRUE(a && b);

  ASSERT_TRUE(kv::bFEN_AjouteHandle(high, seg, a));
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(high), a);
  // A lower handle takes the row the last look-up found.
  ASSERT_TRUE(kv::bFEN_AjouteHandle(low, seg, b));
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(high), a);
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(low), b);
  // Its removal moves the higher row back into the one last found.
  ASSERT_TRUE(kv::bFEN_RetireHandle(low));
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(low), nullptr);
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(high), a);
  // The same handle registered again names its new record.
  ASSERT_TRUE(kv::bFEN_AjouteHandle(high, seg, b));
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(high), b);
  ASSERT_TRUE(kv::bFEN_RetireHandle(high));
  EXPECT_EQ(kv::pstFEN_RecordDeHandle(high), nullptr);

  win::GlobalUnlock(ga);
  win::GlobalUnlock(gb);
  win::GlobalFree(ga);
  win::GlobalFree(gb);
}

}  // namespace
