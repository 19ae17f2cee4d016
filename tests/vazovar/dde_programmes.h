// Two Korvan programs of the DDEML tests of both runtimes: a client window
// whose buttons hold conversations with the server program COTES (run by
// kvhost, service KVHOST, topic Prix), and that server.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lib/project.h"
#include "lib/window.h"

namespace ddetest {

// SRV: starts the server named by the command line in NOM and makes the
// hand-shake, asks "bonjour" and puts the answer into NOM, then waits for a
// message the server never sends; both statuses into VILLE.
// SEUL: the client hand-shake with no other program; ABSENT: the server
// hand-shake with the program in NOM; the status into VILLE.
// LIEN: over DDEML with the program COTES (service KVHOST, topic Prix): a
// hot link on Cours (EVT puts its data into NOM), an execute, a request, a
// poke and the unlink; the answer and the two statuses into VILLE.
// TIEDE: a warm link on Cours (the conversation into CONV) and an execute;
// AVIS, told of the change, puts the item and the data it got into NOM.
// LIRE: requests Cours on the conversation in CONV, unlinks, disconnects;
// the answer and the status into VILLE.
// TEMPS: requests Lent, which the server answers after two seconds or
// more, within one second, then Cours without a limit; the statuses and the
// answer into VILLE.
inline const char kPoste[] = R"(window FICHE
title "Poste"
size 320 180
field NOM 60 10 240 -1 "" length 80
field VILLE 60 40 240 -1 ""
field CONV 60 140 100 -1 ""
button SRV 10 80 50 24 "Serveur"
button SEUL 70 80 50 24 "Seul"
button ABSENT 130 80 50 24 "Absent"
button LIEN 190 80 50 24 "Lien"
button EVT 250 80 50 24 "Evt"
button TIEDE 10 110 50 24 "Tiede"
button AVIS 70 110 50 24 "Avis"
button LIRE 130 110 50 24 "Lire"
button TEMPS 190 110 50 24 "Temps"
sarbo
module SRV.SOR
var NOM none flags=ext
var VILLE none flags=ext
var S dyn
code
 PUSHVAL NOM
 PUSHI16 0
 CALLBI 0x10A 2
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHSTR "KVHOST"
 PUSHSTR "Question"
 PUSHSTR "bonjour"
 CALLBI 0x10D 3
 PUSHSTR "KVHOST"
 PUSHSTR "Reponse"
 CALLBI 0x10E 2
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHSTR "KVHOST"
 PUSHSTR "Fin"
 CALLBI 0x10E 2
 PUSHREF VILLE
 PUSHVAL S
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module SEUL.SOR
var VILLE none flags=ext
code
 PUSHI16 0
 CALLBI 0x10B 1
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module ABSENT.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 CALLBI 0x10A 1
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module LIEN.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1D7 3
 PUSHVAL C
 PUSHSTR "maj"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHSTR "7"
 PUSHI16 5
 CALLBI 0x10D 4
 PUSHREF S
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF S
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
module EVT.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
code
 PUSHREF NOM
 PUSHVAL _DDE.CHAINE
 ASSIGN
 RET
end
module TIEDE.SOR
var VILLE none flags=ext
var CONV none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.AVIS..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHREF CONV
 PUSHVAL C
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DA 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "maj"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHREF VILLE
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module AVIS.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
code
 PUSHREF NOM
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "["
 ADD
 PUSHVAL _DDE.CHAINE
 ADD
 PUSHSTR "]"
 ADD
 ASSIGN
 RET
end
module LIRE.SOR
var VILLE none flags=ext
var CONV none flags=ext
var C long
var S dyn
code
 PUSHREF C
 PUSHVAL CONV
 CALLBI 0x106 1
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
module TEMPS.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Lent"
 PUSHI16 1
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 CALLBI 0x10E 2
 PUSHREF S
 PUSHVAL S
 CALLBI 0x113 0
 PUSHRES
 ADD
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
endsarbo
)";

// A DDEML server program: its opening code sets Cours to 10 and registers
// EVT for requests, pokes, executes and advise starts (a poke is taken as
// it comes). EVT answers a request with the value of Cours, or with "lent"
// for the item Lent after the clock's second changed three times (two
// seconds or more), and an execute by changing Cours to 42 (DDEModifie),
// which its advise links bring to their clients; DDEModifie sets the
// status, so the execute is accepted by DDEModifie's result.
inline const char kCotes[] = R"(window COTES
title "Cotes"
size 200 80
field COURS 10 40 100 -1 ""
button EVT 10 10 50 24 "Evt"
sarbo
module FENETRE.INF
var COURS none flags=ext
code
 PUSHREF COURS
 PUSHSTR "10"
 ASSIGN
 PUSHSTR "COTES.EVT..SOR"
 PUSHI16 15
 CALLBI 0x1D5 2
 RET
end
module EVT.SOR
var COURS none flags=ext
var _DDE.CHAINE none flags=ext
var _DDE.CR none flags=ext
var _DDE.EVENEMENT none flags=ext
var T dyn
var K int
code
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 1
 EQ
 JF autre
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "Lent"
 EQ
 JF valeur
 PUSHREF_I K
 PUSHI16 0
 ASSIGN_I
 PUSHREF T
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 ASSIGN
seconde:
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 PUSHVAL T
 EQ
 JF change
 JMP seconde
change:
 PUSHREF T
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 ASSIGN
 PUSHREF_I K
 INC_I
 PUSHVAL_I K
 PUSHI16 3
 LT_I
 JF lent
 JMP seconde
lent:
 PUSHREF _DDE.CHAINE
 PUSHSTR "lent"
 ASSIGN
 RET
valeur:
 PUSHREF _DDE.CHAINE
 PUSHVAL COURS
 ASSIGN
 RET
autre:
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 4
 EQ
 JF fin
 PUSHREF COURS
 PUSHSTR "42"
 ASSIGN
 PUSHREF _DDE.CR
 PUSHSTR "Prix"
 PUSHSTR "Cours"
 PUSHVAL COURS
 CALLBI 0x1D8 3
 PUSHRES
 ASSIGN
fin:
 RET
end
endsarbo
)";

// A project of one window in C:\APP.
inline void Projet(const std::string& nom, const char* fenetre) {
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\" + nom + ".KVW", fenetre), "");
  kvfix::ProjectDescription p;
  ASSERT_EQ(kvfix::ParseProjectDescription("window " + nom + ".KVW\n", &p), "");
  ASSERT_EQ(kvfix::MakeProject("C:\\APP\\" + nom + ".KVP", p), "");
}

}  // namespace ddetest
