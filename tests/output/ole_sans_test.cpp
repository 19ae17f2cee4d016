// A program whose OLE 1 client library cannot be loaded (this program's
// folder holds an OLECLI.so that is no library, found before any other):
// the failure is reported once, no document is made, the fields stay
// empty, and the client goes on.
#include <gtest/gtest.h>

#include <string>

#include "output/ole.h"
#include "output/ole_attente.h"
#include "support.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

using namespace kv;

TEST(OleSansBibliotheque, IsReportedOnceAndTheFieldsStayEmpty) {
  bOLE_Init();
  win::MsgBoxClearJournal();
  win::HWND w = win::CreateWindow("STATIC", "", win::WS_OVERLAPPED, 0, 0, 200, 100, 0, 0, 0, nullptr);
  win::HWND field = win::CreateWindow("BUTTON", "", win::WS_CHILD | win::BS_OWNERDRAW, 0, 0, 50, 50, w, 0, 0, nullptr);
  attente::FEN_Contexte* fen = attente::pstFEN_OuvreFenetre(w, 1);
  attente::pstFEN_AjouteChamp(fen, field, "Champ", 1, "C:\\OBJET.OLE");
  attente::vFEN_ChargeChampsOle(fen);
  EXPECT_EQ(fen->pstDocumentOle, nullptr);
  EXPECT_EQ(pstOLE_ObjetDuChamp(field), nullptr);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "OLE INIT");
  // Another window: no second report.
  EXPECT_EQ(pstOLE_CreeDocument(w, 1, "Korvan", "Ole"), nullptr);
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);
  attente::vFEN_FermeFenetre(fen);
  win::DestroyWindow(w);
}

}  // namespace
