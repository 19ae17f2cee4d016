// What the DDE tests of both runtimes share: a window whose buttons hold
// DDE conversations, and the helpers that let its program and the other
// processes run.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../platform/dde/peer_process.h"
#include "win/ddeml.h"
#include "win/inject.h"
#include "win/task.h"
#include "win/window.h"

namespace ddetest {

// CLI: connect to KVSERV/DATA, poke Value, request it into NOM, request
// "Never" with a time of 1 second, its status into VILLE, disconnect.
// LIENS: a hot and a warm link on Value, an execute that changes the value
// (the server advises it), the hot link's data into NOM by the event
// procedure, the statuses of the unlinks into VILLE.
// SANS: a connection to the service named in NOM; the name and the status
// into VILLE.
// ENV: sends "du test" on the topic "Bonjour" to the program KVHOST through
// the message exchange library (again while KVHOST is not registered yet,
// 1,000 times at most), waits for its answer, puts the answer's
// data into NOM and its topic into VILLE.
// LANCE: starts the program line in NOM and waits for its end, the status
// into VILLE.
// SRV: registers EVT for requests, pokes and advise data. EVT answers a
// request with "pour " and the item, refuses the item "Refus" (CR 0), and
// puts a poke's or an advise's data into NOM.
inline const char kFenetre[] = R"(window FICHE
title "DDE"
size 320 180
field NOM 60 10 240 -1 "" length 80
field VILLE 60 40 240 -1 ""
button CLI 10 80 50 24 "Client"
button LIENS 70 80 50 24 "Liens"
button SANS 130 80 50 24 "Sans"
button SRV 190 80 50 24 "Serveur"
button EVT 250 80 50 24 "Evt"
button ENV 10 115 50 24 "Envoi"
button LANCE 70 115 50 24 "Lance"
sarbo
module LANCE.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 PUSHI16 1
 PUSHI16 1
 CALLBI 0x10C 3
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module ENV.SOR
var NOM none flags=ext
var VILLE none flags=ext
var K int
code
 PUSHREF_I K
 PUSHI16 0
 ASSIGN_I
envoi:
 PUSHREF_I K
 INC_I
 PUSHSTR "KVHOST"
 PUSHSTR "Bonjour"
 PUSHSTR "du test"
 CALLBI 0x10D 3
 PUSHRES
 JF encore
 JMP attend
encore:
 PUSHVAL_I K
 PUSHI16 1000
 LT_I
 JF attend
 JMP envoi
attend:
 PUSHSTR "*"
 PUSHSTR "*"
 PUSHI16 10
 CALLBI 0x10E 3
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHREF VILLE
 CALLBI 0x110 0
 PUSHRES
 ASSIGN
 RET
end
module CLI.SOR
var NOM none flags=ext
var VILLE none flags=ext
var C long
code
 PUSHREF C
 PUSHSTR "KVSERV"
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHSTR "du client"
 PUSHI16 5
 CALLBI 0x10D 4
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Never"
 PUSHI16 1
 CALLBI 0x10E 3
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 RET
end
module LIENS.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVSERV"
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1D7 3
 PUSHVAL C
 PUSHSTR "[set:par avis]"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DA 3
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF VILLE
 PUSHVAL S
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 RET
end
module SANS.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHREF VILLE
 PUSHVAL NOM
 PUSHSTR ":"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module SRV.SOR
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 19
 CALLBI 0x1D5 2
 RET
end
module EVT.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
var _DDE.CR none flags=ext
var _DDE.EVENEMENT none flags=ext
code
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 1
 EQ
 JF donnees
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "Refus"
 EQ
 JF repond
 PUSHREF _DDE.CR
 PUSHI16 0
 ASSIGN
 RET
repond:
 PUSHREF _DDE.CHAINE
 PUSHSTR "pour "
 CALLBI 0x1D9 0
 PUSHRES
 ADD
 ASSIGN
 RET
donnees:
 PUSHREF NOM
 PUSHVAL _DDE.CHAINE
 ASSIGN
 RET
end
endsarbo
)";

// Lets the other tasks run until `ready` or 10 seconds pass: a transaction
// waits for another process, or for its time-out.
inline bool Attend(const std::function<bool()>& ready) { return kvtest::YieldUntil(ready); }

inline std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

inline void Clic(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

inline win::HDDEDATA Rien(win::UINT, win::UINT, win::HCONV, win::HSZ, win::HSZ, win::HDDEDATA, win::DWORD, win::DWORD) {
  return 0;
}

// Until a program serves the service and topic.
inline bool ServeurPret(const char* service = "KVSERV", const char* topic = "DATA") {
  win::DWORD inst = 0;
  if (win::DdeInitialize(&inst, Rien, win::APPCMD_CLIENTONLY, 0) != win::DMLERR_NO_ERROR) return false;
  win::HSZ s = win::DdeCreateStringHandle(inst, service, win::CP_WINANSI);
  win::HSZ t = win::DdeCreateStringHandle(inst, topic, win::CP_WINANSI);
  bool ok = Attend([&] {
    win::HCONV c = win::DdeConnect(inst, s, t, nullptr);
    if (c) win::DdeDisconnect(c);
    return c != 0;
  });
  win::DdeUninitialize(inst);
  return ok;
}

// The service a Korvan program of this process serves: its program's file
// name without folder or extension.
inline std::string Service() {
  char chemin[260] = {};
  win::GetModuleFileName(0, chemin, sizeof chemin);
  std::string nom = chemin;
  nom.erase(0, nom.find_last_of("\\/:") + 1);
  return nom.substr(0, nom.find('.'));
}

// Lets the programs run while the peer process works; its exit status.
inline int AttendFin(kvtest::PeerProcess& p) {
  EXPECT_TRUE(Attend([&] { return p.Ended(); }));
  return p.Reap();
}

}  // namespace ddetest
