// A binding asked for by code while the client's table of binding
// identifiers is full: the call answers 0 and message 4059 says the table
// is full (a box, or the host's result block), and no
// binding is left behind that no identifier could end (the message bound
// runs nothing). Rows freed, the same call binds.
#include <algorithm>
#include <memory>
#include <string>

#include "controls/chp_objet.h"
#include "kv/segment.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

constexpr win::UINT MSG_A = 1124;
constexpr std::uint16_t ID_REMPLI = 60000;  // the rows that fill the table

// LIE binds MARQUE's click, which adds "A" to NOM, to message 1124 of the
// window; RES gets Evenement's answer.
const char kFenetre[] = R"(window FICHE
title "Fiche"
size 300 100
field NOM 60 10 150 -1 ""
field RES 60 30 150 -1 ""
button MARQUE 4 60 36 14 "M"
button LIE 44 60 36 14 "L"
sarbo
module MARQUE.SOR
var NOM none flags=ext
code
  PUSHREF NOM
  PUSHVAL NOM
  PUSHSTR "A"
  ADD
  ASSIGN
  RET
end
module LIE.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHSTR "FICHE.MARQUE..CLIC"
  PUSHSTR "FICHE"
  PUSHI16 1124
  CALLBI 0x377 3
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)";

TEST(IdentifiantsPleins, ABindingAskedForWhileTheIdentifiersAreFullIsNotMade) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  ASSERT_NE(fiche, nullptr);
  auto texte = [&](const char* field) {
    char t[64] = {};
    win::GetWindowText(kv::pstFEN_ChercheObjet(fiche, field, nullptr)->hControle, t, sizeof t);
    return std::string(t);
  };
  kvhost::Reponse answer;
  auto lie = [&] {
    win::SetWindowText(kv::pstFEN_ChercheObjet(fiche, "RES", nullptr)->hControle, "-");
    answer = client.Send("EXEC/CR,FICHE.LIE..CLIC");
    return texte("RES");
  };

  // Each refusal of a full table is told by its box.
  auto trop = [] {
    const auto& j = win::MsgBoxJournal();
    return std::count_if(j.begin(), j.end(), [](const win::MsgBoxEntry& e) {
      return e.text.find("Trop d'\xE9venements demand\xE9s.") != std::string::npos;
    });
  };
  win::MsgBoxClearJournal();
  kv::EVE_TableIdentifiants* table = kv::pstEVE_TableLiaisons();
  while (kv::bEVE_AjouteIdentifiant(table, ID_REMPLI, 0, 0)) {
  }
  const std::uint16_t rows = table->wNombre;
  ASSERT_GT(rows, 10000);
  EXPECT_EQ(trop(), 1);

  // Asked by the host with its reports in the result block, the box's
  // message comes back there.
  EXPECT_EQ(lie(), "0");
  EXPECT_EQ(answer.key, "*E*");
  EXPECT_EQ(answer.text, "4059");
  EXPECT_EQ(table->wNombre, rows);
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 0));
  win::SendMessage(fiche->hFenetre, MSG_A, 0, 0);
  EXPECT_EQ(texte("NOM"), "");

  // Room again: the same call binds, and the message runs the procedure.
  kv::bEVE_RetireIdentifiant(table, ID_REMPLI);
  EXPECT_EQ(lie(), "1");
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 0));
  win::SendMessage(fiche->hFenetre, MSG_A, 0, 0);
  EXPECT_EQ(texte("NOM"), "A");
  client.Send("FERME");
}

}  // namespace
