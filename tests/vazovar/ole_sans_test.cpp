// A program whose OLE 1 client library cannot be loaded (this program's
// folder holds an OLECLI.so that is no library, found before any other):
// opening a window with OLE fields reports the failure once, the window
// opens with its fields empty, and the program goes on.
#include <string>

#include "vz.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Dessins"
size 200 100
ole DESSIN 10 10 80 60 "OBJET.OLE"
)";

TEST(OleSansBibliotheque, IsReportedOnceAndTheWindowOpensWithItsFieldsEmpty) {
  vz::Application(kFenetre);
  win::MsgBoxClearJournal();
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_TRUE(vz::Handle(client.Key(), "FICHE.DESSIN"));
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "OLE INIT");
  client.Send("FERME");
  // The window opened again: no second report.
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);
  client.Send("FERME");
}

}  // namespace
