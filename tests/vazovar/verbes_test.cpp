// The host verbs' answers in the result block: windows opened and closed
// by the host, values assigned and read (fields and Sarbo variables, long
// texts), the current field, boxes, and the answers of verbs whose service
// is not there to act.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/prj.h"
#include "lib/window.h"
#include "sb/sb.h"
#include "vazovar/eve_file.h"
#include "vz.h"
#include "win/dc.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/system.h"
#include "win/task.h"
#include "win/window.h"

namespace {

const std::string kLong(300, 'x');

// A project without a first window whose initialisation code publishes two
// variables of the program and stays at the end of its declarations
// (ENDBLK): the program's variables live until the program ends.
std::string Projet() {
  return R"(sarbo
module <PROGRAMME>.INP
var V dyn flags=pub
var N int flags=pub
const L ")" + kLong + R"("
code
  PUSHREF V
  PUSHSTR L
  ASSIGN
  PUSHREF N
  PUSHI16 42
  ASSIGN
  ENDBLK
  RET
end
endsarbo
)";
}

class Verbes : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application();
    client = std::make_unique<vz::Client>();
    win::MsgBoxClearJournal();
  }
  void TearDown() override { client.reset(); }
  kvhost::Reponse Send(const std::string& c) { return client->Send(c); }
  std::unique_ptr<vz::Client> client;
};

TEST_F(Verbes, AHostWindowOpensIsFilledReadAndCloses) {
  EXPECT_EQ(Send("OUVRE/CR,FICHE.KVW").code, 3);
  kvhost::Reponse f = Send("FENE");
  EXPECT_EQ(f.text, "1");
  EXPECT_EQ(f.contents, "FICHE");
  EXPECT_TRUE(win::IsWindowVisible(vz::Handle(client->Key(), "FICHE")));
  EXPECT_EQ(Send("AFFICHE,NOM=Dupont").code, 3);
  EXPECT_EQ(Send("AFFICHE,VILLE,=Lyon").code, 3);  // ",=" counts as "="
  EXPECT_EQ(Send("RECUPERE,NOM").text, "Dupont");
  EXPECT_EQ(Send("RECUPERE,FICHE.VILLE").text, "Lyon");
  EXPECT_EQ(Send("RECUPERE,FICHE->VILLE").text, "Lyon");
  EXPECT_EQ(Send("ECRAN,RECUPERE,NOM").text, "Dupont");
  char text[32] = {};
  win::GetWindowText(vz::Handle(client->Key(), "FICHE.NOM"), text, sizeof text);
  EXPECT_STREQ(text, "Dupont");
  // The place of a control; the field asked for next.
  EXPECT_EQ(Send("ECRAN,COORDONNEES,OK").text, "80,60:24,70");
  EXPECT_EQ(Send("ECRAN,XVALIDE,OK").text, "1");
  EXPECT_EQ(Send("ECRAN,XVALIDE,RIEN").text, "0");
  EXPECT_EQ(Send("PREMIER,VILLE").code, 3);
  EXPECT_EQ(Send("ECRAN,SUIVANT").field, "VILLE");
  EXPECT_EQ(Send("FERME").code, 6);
  EXPECT_EQ(Send("FENE").text, "0");
  EXPECT_FALSE(win::IsWindow(vz::Handle(client->Key(), "FICHE")));
  EXPECT_TRUE(win::MsgBoxJournal().empty());
}

TEST_F(Verbes, VariablesOfTheProgramAreReadAndAssigned) {
  vz::Application({}, Projet());
  ASSERT_EQ(Send("PROG,APP.KVP").code, 3);
  // More than 205 characters: a long text whose whole text the block names.
  kvhost::Reponse v = Send("RECUPERE,V");
  EXPECT_EQ(v.kind, 0x15);
  EXPECT_EQ(v.text, kLong.substr(0, 205));
  EXPECT_EQ(v.longText, kLong);
  kvhost::Reponse n = Send("RECUPERE,N");
  EXPECT_EQ(n.kind, 0x11);
  EXPECT_EQ(n.text, "42");
  EXPECT_EQ(Send("AFFICHE,N=7").code, 3);
  EXPECT_EQ(Send("RECUPERE,N").text, "7");
  EXPECT_EQ(Send("AFFICHE,V=court").code, 3);
  EXPECT_EQ(Send("RECUPERE,V").kind, 0x10);
  // Neither a field nor a variable.
  kvhost::Reponse none = Send("RECUPERE/CR,INCONNU");
  EXPECT_EQ(none.key, "*E*");
  EXPECT_EQ(none.text, "2085");
  EXPECT_EQ(Send("PROG").code, 3);  // the program ends
}

// Aliases "A%05u" of a counter that goes on through the clients of the
// process (a new client's data is a copy).
TEST_F(Verbes, TheSecondOpenOfAWindowTakesAnAlias) {
  EXPECT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  std::string first = Send("FENE").contents;
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0], 'A');
  int n = std::stoi(first.substr(1));
  EXPECT_EQ(Send("OUVRE,X=FICHE.KVW").code, 3);
  EXPECT_EQ(Send("OUVRE,X=FICHE.KVW").code, 3);
  char second[16];
  std::snprintf(second, sizeof second, "A%05d", n + 1);
  EXPECT_EQ(Send("FENE").contents, second);
  EXPECT_EQ(Send("FENE").text, "4");
  EXPECT_NE(vz::Handle(client->Key(), "X"), 0);
  EXPECT_NE(vz::Handle(client->Key(), (std::string(second) + ".NOM").c_str()), 0);
  for (const std::string& w : {std::string(second), std::string("X"), first, std::string("FICHE")})
    EXPECT_EQ(Send("FERME,/F:" + w).code, 6);
  EXPECT_EQ(Send("FENE").text, "0");
}

TEST_F(Verbes, BoxesAnswerForThePersonsChoice) {
  win::MsgBoxScript({win::IDYES, win::IDNO, win::IDCANCEL, win::IDNO});
  kvhost::Reponse yes = Send("OUINON,Continuer ?");
  EXPECT_EQ(yes.text, "1");
  EXPECT_EQ(yes.contents, "O");
  EXPECT_EQ(Send("OUINON,Continuer ?").contents, "N");
  EXPECT_EQ(Send("CONFIRME,Enregistrer ?").contents, "A");
  EXPECT_EQ(Send("CONFIRME,Enregistrer ?").contents, "N");
  EXPECT_EQ(Send("WIND,TITRE,Mon titre").code, 3);
  EXPECT_EQ(Send("INFO,Termin\xE9, bravo").code, 3);
  EXPECT_EQ(Send("ERREUR,Rat\xE9").code, 3);
  const auto& j = win::MsgBoxJournal();
  ASSERT_EQ(j.size(), 6u);
  EXPECT_EQ(j[4].caption, "Mon titre");  // the pending title goes to the next box only
  EXPECT_EQ(j[4].text, "Termin\xE9, bravo");
  EXPECT_EQ(j[5].caption, "Veltrax Korvan");
  EXPECT_NE(j[5].style & win::MB_ICONHAND, 0u);
  EXPECT_NE(j[5].style & win::MB_TASKMODAL, 0u);  // no runtime window active
  // With a runtime window active the box is its own.
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client->Key(), "FICHE");
  win::SetActiveWindow(fiche);
  EXPECT_EQ(Send("INFO,Fen\xEAtre").code, 3);
  EXPECT_EQ(win::MsgBoxJournal().back().owner, fiche);
  EXPECT_EQ(win::MsgBoxJournal().back().style & win::MB_TASKMODAL, 0u);
  Send("FERME");
}

// The verbs whose service belongs to menus, sounds or message bars answer
// as for a window without a menu or a file the speaker cannot play.
TEST_F(Verbes, VerbsWithoutTheirServiceAnswerAsForNothingToActOn) {
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Send("HSME,MARQUE,OPTION").text, "-1");
  EXPECT_EQ(Send("HSME,ETAT,OPTION").text, "-1");
  EXPECT_EQ(Send("MESSAGE,Bonjour").code, 3);
  EXPECT_EQ(Send("SONJ,ABSENT.WAV").code, 3);
  EXPECT_EQ(Send("LISTE,SUPPRIME,NOM").code, 3);  // an input field has no elements
  EXPECT_EQ(Send("LISTE/CR,AJOUTE,INCONNU=x").text, "2085");
  Send("FERME");
}

// The mouse, scrolling, mode and menu-key verbs take every word of their
// tables; the mouse words take a key after '=', the scrolling words a field
// and a count, SORTIE its exit keys; any other argument is a syntax error.
struct SansEffet {
  const char* command;
  bool accepted;
};
const SansEffet kSansEffet[] = {
    {"SOURIS/CR", true},  // the sub-keyword is optional
    {"SOURIS/CR,OUI", true},
    {"souris/CR,non", true},
    {"SOURIS/CR,DROIT", true},
    {"SOURIS/CR,KLICK", true},
    {"SOURIS/CR,COORD", true},
    {"SOURIS/CR,CURSEUR", true},
    {"SOURIS/CR,KLICK=TF9", true},
    {"souris/CR,droit=ret", true},
    {"SOURIS/CR,KLICK=TF10", false},  // not a key of three letters
    {"SOURIS/CR,DROIT,TF9", false},
    {"SOURIS/CR,OUI=TF9", false},
    {"SOURIS/CR,BOUTON", false},
    {"SOURIS/CR,", false},
    {"SOURIS/CR=OUI", false},
    {"SCROLLING/CR,MONTE", true},
    {"scrolling/CR,descend", true},
    {"SCROLLING/CR,MONTE,NOM,1", true},  // an input field: nothing to move
    {"SCROLLING/CR,DESCEND,NOM", true},
    {"SCROLLING/CR,MONTE,NOM,x", false},
    {"SCROLLING/CR,DESCEND=1", false},
    {"SCROLLING/CR", false},  // the sub-keyword is mandatory
    {"SCROLLING/CR,GAUCHE", false},
    {"SORTIE/CR", true},
    {"SORTIE/CR,ESC=A,TF9=V,RET=V,PGU=A,FLB=A,TF1=A", true},
    {"SORTIE/CR,TF12=A", false},
    {"SORTIE/CR,RET", true},
    {"SORTIE/CR,ESC=X", false},
    {"SORTIE/CR,ESC=AV", false},
    {"SORTIE/CR,XYZ=A", false},
    {"SORTIE/CR,ESC=A,,RET=V", false},
    {"MODE/CR,CONSOLE", true},
    {"MODE/CR,CON,1", false},  // a digit after the ','
    {"MODE/CR", false},
    {"MENU/CR,SAISIE", true},
    {"MENU/CR,IME", true},
    {"MENU/CR,OME", true},
    {"MENU/CR,YME", true},
    {"MENU/CR,ZME", true},
    {"MENU/CR,ZME=1", false},
    {"MENU/CR,NOM", false},  // a word of the menu verb HSME
    {"MENU/CR", false},
};

TEST_F(Verbes, TheMouseScrollingModeAndMenuKeyVerbsTakeTheirWordsAndArguments) {
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  for (const SansEffet& c : kSansEffet) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Send("OPTI,VER").text, "4.00A");  // a result the next command must clear
    kvhost::Reponse r = Send(c.command);
    if (c.accepted) {
      EXPECT_EQ(r.code, 3);
      EXPECT_EQ(r.kind, 0);
    } else {
      EXPECT_EQ(r.code, 4);
      EXPECT_EQ(r.key, "*E*");
      EXPECT_EQ(r.text, "1057");
    }
  }
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  Send("FERME");
}

// EXEC runs a control's code by its process name, then hands back to the host.
TEST_F(Verbes, ExecRunsTheCodeOfAProcessName) {
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Send("EXEC,FICHE.OK..CLIC").code, 7);
  EXPECT_EQ(Send("RECUPERE,NOM").text, "Bonjour");
  kvhost::Reponse none = Send("EXEC/CR,FICHE.NOM..CLIC");  // a field without click code
  EXPECT_EQ(none.code, 3);
  EXPECT_EQ(none.kind & 0x80, 0);
  EXPECT_EQ(Send("EXEC/CR,PASLA.NOM..CLIC").text, "2081");
  Send("FERME");
}

// MULT reads a sign: -1 is one pass of the loop that leaves the runtime's
// own events queued; a wait without the sign takes them.
TEST_F(Verbes, MultMinusOneLeavesTheRuntimesEventsQueued) {
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_EQ(Send("MULT,0").code, 3);  // what the opening posted
  EXPECT_EQ(Send("ECRAN,COURANT").field, "NOM");
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  ASSERT_NE(fiche, nullptr);
  kv::bEVE_PosteEvenement(fiche, kv::EVE_FOCUS, kv::pstFEN_ChercheObjet(fiche, "VILLE", nullptr));
  EXPECT_EQ(Send("MULT,-1").code, 3);
  EXPECT_EQ(Send("ECRAN,COURANT").field, "NOM");
  EXPECT_EQ(Send("MULT,5").code, 3);
  EXPECT_EQ(Send("ECRAN,COURANT").field, "VILLE");
  // The number is the wait in hundredths (of the time of day, whose
  // truncation may take up to one off the real time).
  std::uint32_t start = win::GetTickCount();
  EXPECT_EQ(Send("MULT,30").code, 3);
  EXPECT_GE(win::GetTickCount() - start, 280u);
  EXPECT_EQ(Send("MULT/CR,-").text, "1057");
  EXPECT_EQ(Send("MULT/CR,-x").text, "1057");
  Send("FERME");
}

// UTIL while a window of the program is open closes that window, then opens
// the one asked for; its file's name may pass 80 characters.
TEST_F(Verbes, UtilWhileAWindowIsOpenReplacesIt) {
  std::string folder = "C:\\APP", host = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  for (int i = 0; i < 10; ++i) {
    folder += "\\DOSSIER" + std::to_string(i);
    host += "/DOSSIER" + std::to_string(i);
  }
  std::filesystem::create_directories(host);
  std::string file = folder + "\\AUTRE.KVW";
  ASSERT_GT(file.size(), 100u);
  ASSERT_EQ(kvfix::MakeWindowFile(file, "window AUTRE\ntitle \"Autre\"\nsize 200 80\nfield CODE 10 10 80 -1 \"\"\n"), "");
  ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client->Key(), "FICHE");
  kvhost::Reponse r = Send("UTIL," + file);
  EXPECT_NE(r.key, "*E*");
  EXPECT_FALSE(win::IsWindow(fiche));
  kvhost::Reponse f = Send("FENE");
  EXPECT_EQ(f.text, "1");
  EXPECT_EQ(f.contents, "AUTRE");
  EXPECT_TRUE(win::IsWindowVisible(vz::Handle(client->Key(), "AUTRE")));
  EXPECT_NE(vz::Handle(client->Key(), "AUTRE.CODE"), 0);
  Send("FERME");
}

// A project already open when a program is asked for: message 2098 names
// the program.
TEST_F(Verbes, AProjectAlreadyOpenIsReportedWithTheProgramsName) {
  kv::PRJ_Analyse analysis{};
  ASSERT_EQ(kv::nPRJ_OuvreProjet("APP.KVP", 1, &analysis), 0);
  kvhost::Reponse r = Send("PROG/CR,APP.KVP");
  EXPECT_EQ(r.key, "*E*");
  EXPECT_EQ(r.text, "2098");
  EXPECT_NE(std::string(kv::pszWrMessageErreur()).find("APP.KVP"), std::string::npos) << kv::pszWrMessageErreur();
  kv::nPRJ_OuvreProjet(nullptr, 1, nullptr);
}

// Free resources are measured at each window's creation: short of them the
// opening fails with 1084; once they are back the next opening works.
TEST_F(Verbes, ResourcesAreMeasuredAtEachWindowCreation) {
  std::vector<win::HDC> held;
  win::HMODULE gdi = win::GetModuleHandle("GDI");
  while (win::LOWORD(win::GetHeapSpaces(gdi)) >= 1200 && held.size() < 1000) held.push_back(win::CreateCompatibleDC(0));
  ASSERT_LT(win::LOWORD(win::GetHeapSpaces(gdi)), 1200);
  Send("OUVRE/CR,FICHE.KVW");
  EXPECT_EQ(vz::Handle(client->Key(), "FICHE"), 0);
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("Plus de handle windows disponible"), std::string::npos);
  for (win::HDC dc : held) win::DeleteDC(dc);
  EXPECT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
  EXPECT_TRUE(win::IsWindowVisible(vz::Handle(client->Key(), "FICHE")));
  Send("FERME");
}

}  // namespace
