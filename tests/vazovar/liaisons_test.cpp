// Sarbo event bindings: the sorted lists and their block, the identifier
// tables, the window procedure's two offers running bound procedures that
// read the message through the _EVE variables and answer through RETOUR.
#include "controls/chp_objet.h"
#include "data/qf.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "output/dde.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// Procedures sorted by name give the window's code indices: APRES 1,
// AVANT 2, OK.SOR 3, REPOND 4, SALUT 5.
const char kFenetre[] = R"(window FICHE
title "Fiche"
size 280 120
field NOM 60 10 150 -1 ""
button OK 60 80 70 24 "OK"
sarbo
module OK.SOR
code
  RET
end
module AVANT
var NOM none flags=ext
const T "A"
code
  PUSHREF NOM
  PUSHVAL NOM
  PUSHSTR T
  ADD
  ASSIGN
  RET
end
module APRES
var NOM none flags=ext
var _EVE.APRES int flags=ext
const T "B"
code
  PUSHREF NOM
  PUSHVAL NOM
  PUSHSTR T
  ADD
  ASSIGN
  RET
end
module REPOND
var _EVE.RETOUR chz len=11 flags=ext
var _EVE.WPARAM long flags=ext
code
  PUSHREF _EVE.RETOUR
  PUSHVAL _EVE.WPARAM
  ASSIGN
  RET
end
module SALUT
var _EVE.RETOUR chz len=11 flags=ext
code
  PUSHREF _EVE.RETOUR
  PUSHSTR "Coucou !"
  ASSIGN
  RET
end
endsarbo
)";

constexpr std::int16_t APRES = 1, AVANT = 2, CLIC = 3, REPOND = 4, SALUT = 5;
constexpr win::UINT MSG_A = win::WM_USER + 100, MSG_B = win::WM_USER + 101;

class Liaisons : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    fiche = kv::pstFEN_ChercheFenetre("FICHE");
    ASSERT_NE(fiche, nullptr);
    ASSERT_EQ(+fiche->nNbCodes, 5);
    ASSERT_EQ(+kv::pstFEN_ChercheObjet(fiche, "OK", nullptr)->nCodes[kv::CHG_CLI], CLIC);
  }
  void TearDown() override {
    client->Send("FERME");
    client.reset();
  }
  // A binding of a procedure of the window to one of its holders.
  bool Lie(kv::EVE_Liaisons* holder, std::uint16_t message, std::int16_t code, bool after, std::uint16_t id,
           std::uint16_t target = kv::EVE_CIBLE_FENETRE) {
    kv::EVE_DemandeLiaison r{};
    r.bApres = after ? 1 : 0;
    r.hCible = fiche->hFenetre;
    r.wCible = static_cast<std::uint16_t>(target | (after ? 0 : kv::EVE_CIBLE_AVANT));
    r.pHolder = holder;
    r.stLiaison = {message, id, kv::lpEVE_CodeFenetre(fiche, code), kv::Lien<kv::FEN_Contexte>::De(fiche), {}};
    return kv::bEVE_AjouteLiaison(&r) != 0;
  }
  std::string Nom() {
    char t[64] = {};
    win::GetWindowText(kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr)->hControle, t, sizeof t);
    return t;
  }
  std::unique_ptr<vz::Client> client;
  kv::FEN_Contexte* fiche = nullptr;
};

TEST_F(Liaisons, BeforeAndAfterTheRuntimeAndAReturnValueReplacesItsProcessing) {
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_A, AVANT, false, 1));
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_A, APRES, true, 2));
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_B, REPOND, false, 3));
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_B, APRES, true, 4));
  // Neither procedure answers: both run, in order, and the runtime's result stands.
  EXPECT_EQ(win::SendMessage(fiche->hFenetre, MSG_A, 0, 0), 0);
  EXPECT_EQ(Nom(), "AB");
  // RETOUR (here WPARAM's value) is the procedure's result; the after pass is skipped.
  EXPECT_EQ(win::SendMessage(fiche->hFenetre, MSG_B, 42, 0), 42);
  EXPECT_EQ(Nom(), "AB");
  // Ended by its identifier (the table's callback removes it), it runs no more.
  EXPECT_EQ(kv::nEVE_FinLiaison(1), 1);
  EXPECT_EQ(kv::nEVE_FinLiaison(1), 0);
  win::SendMessage(fiche->hFenetre, MSG_A, 0, 0);
  EXPECT_EQ(Nom(), "ABB");
  // A binding for every window applies as the window's own do.
  kv::EVE_DemandeLiaison r{1, fiche->hFenetre, kv::EVE_CIBLE_TOUTES_FENETRES, nullptr,
                           {MSG_B, 5, kv::lpEVE_CodeFenetre(fiche, AVANT), kv::Lien<kv::FEN_Contexte>::De(fiche), {}}};
  ASSERT_TRUE(kv::bEVE_AjouteLiaisonGlobale(1, &r));
  EXPECT_EQ(kv::nEVE_FinLiaison(3), 1);
  EXPECT_EQ(kv::nEVE_FinLiaison(4), 1);
  EXPECT_EQ(win::SendMessage(fiche->hFenetre, MSG_B, 7, 0), 0);
  EXPECT_EQ(Nom(), "ABBA");
}

// A push button's caption is fetched as it is painted: code bound to
// WM_GETTEXT on the button still hears of it, without a binding the
// caption is read all the same.
TEST_F(Liaisons, CodeBoundToAButtonsGetTextRunsAsTheButtonIsPainted) {
  kv::FEN_Objet* ok = kv::pstFEN_ChercheObjet(fiche, "OK", nullptr);
  ASSERT_NE(ok, nullptr);
  const win::HWND button = ok->hControle ? ok->hControle : ok->hObjet;
  const auto repaint = [&] {
    win::InvalidateRect(button, nullptr, 1);
    win::UpdateWindow(button);
  };
  repaint();
  EXPECT_EQ(Nom(), "");
  kv::EVE_DemandeLiaison r{};
  r.bApres = 1;
  r.hCible = button;
  r.wCible = kv::EVE_CIBLE_OBJET;
  r.pHolder = &ok->stLiaisons;
  r.stLiaison = {win::WM_GETTEXT, 1, kv::lpEVE_CodeFenetre(fiche, APRES), kv::Lien<kv::FEN_Contexte>::De(fiche), {}};
  ASSERT_TRUE(kv::bEVE_AjouteLiaison(&r));
  repaint();
  EXPECT_EQ(Nom(), "B");
  char caption[16] = {};
  win::GetWindowText(button, caption, sizeof caption);
  EXPECT_STREQ(caption, "OK");
  EXPECT_EQ(Nom(), "BB");
  EXPECT_EQ(kv::nEVE_FinLiaison(1), 1);
  repaint();
  EXPECT_EQ(Nom(), "BB");
}

// An answer is an assignment to RETOUR, whatever its text: the preset text
// assigned by the procedure answers too (0, not a number), and the after
// pass is skipped; a procedure that assigns nothing leaves the runtime's
// processing and the after pass to run.
TEST_F(Liaisons, AnAssignedReturnAnswersEvenWithThePresetText) {
  const struct {
    std::int16_t before;
    win::WPARAM wParam;
    win::LRESULT result;
    const char* nom;  // after the message: "B" when the after pass ran
  } cases[] = {{SALUT, 9, 0, ""}, {AVANT, 9, 0, "AB"}, {REPOND, 9, 9, ""}};
  std::uint16_t id = 1;
  for (const auto& c : cases) {
    win::SetWindowText(kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr)->hControle, "");
    ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_A, c.before, false, id));
    ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_A, APRES, true, static_cast<std::uint16_t>(id + 1)));
    EXPECT_EQ(win::SendMessage(fiche->hFenetre, MSG_A, c.wParam, 0), c.result) << c.before;
    EXPECT_EQ(Nom(), c.nom) << c.before;
    EXPECT_EQ(kv::nEVE_FinLiaison(id), 1);
    EXPECT_EQ(kv::nEVE_FinLiaison(static_cast<std::uint16_t>(id + 1)), 1);
    id = static_cast<std::uint16_t>(id + 2);
  }
}

TEST_F(Liaisons, ListsKeepTheNewestFirstMessageZeroForTheRestAndABlockBeyondTwo) {
  kv::EVE_Liaisons& h = fiche->stLiaisonsObjets;
  std::uint16_t any = kv::EVE_CIBLE_FENETRE | kv::EVE_CIBLE_OBJETS_FENETRE;
  ASSERT_TRUE(Lie(&h, MSG_A, AVANT, false, 1, any));
  ASSERT_TRUE(Lie(&h, 0, APRES, false, 2, any));
  EXPECT_EQ(+h.stAvant.lpBloc, 0u);
  ASSERT_TRUE(Lie(&h, MSG_A, REPOND, false, 3, any));
  EXPECT_EQ(+h.stAvant.wNombre, 3);
  EXPECT_NE(+h.stAvant.lpBloc, 0u);
  kv::FEN_Objet* nom = kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr);
  // The newest binding of MSG_A (REPOND: its value is WPARAM), the binding
  // of message 0 for another (APRES: no value); none after.
  ASSERT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 0));
  EXPECT_TRUE(kv::bEVE_AppelleEvenement("NOM", nom->hObjet, MSG_A, 5, 0));
  EXPECT_EQ(kv::lEVE_ValeurRetour(), 5);
  ASSERT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_B, 0));
  EXPECT_FALSE(kv::bEVE_AppelleEvenement("NOM", nom->hObjet, MSG_B, 5, 0));
  // (APRES, bound to every message, may also have run for the field's own ones.)
  EXPECT_FALSE(Nom().empty());
  EXPECT_EQ(Nom().find_first_not_of('B'), std::string::npos) << Nom();
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 1));
  // A control that takes no binding is offered none.
  nom->wFlags |= kv::OBJ_SANS_LIAISON;
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 0));
  nom->wFlags &= ~kv::OBJ_SANS_LIAISON;
  // Removing one of three brings the other two back in place.
  EXPECT_EQ(kv::nEVE_FinLiaison(3), 1);
  EXPECT_EQ(+h.stAvant.wNombre, 2);
  EXPECT_EQ(+h.stAvant.lpBloc, 0u);
  EXPECT_EQ(+h.stAvant.stEnPlace[0].wMessage, 0);
  EXPECT_EQ(+h.stAvant.stEnPlace[1].wMessage, MSG_A);
  // The holder freed with its control: the identifiers go with it.
  std::uint16_t rows = kv::pstEVE_TableLiaisons()->wNombre;
  kv::vEVE_LibereLiaisons(&h);
  EXPECT_EQ(+kv::pstEVE_TableLiaisons()->wNombre, rows - 2);
  EXPECT_EQ(kv::nEVE_FinLiaison(1), 0);
}

TEST_F(Liaisons, ABindingWhoseWindowClosedIsDroppedWithItsIdentifier) {
  kv::EVE_DemandeLiaison r{0, fiche->hFenetre, kv::EVE_CIBLE_TOUS_OBJETS | kv::EVE_CIBLE_AVANT, nullptr,
                           {MSG_A, 9, kv::lpEVE_CodeFenetre(fiche, AVANT), kv::Lien<kv::FEN_Contexte>::De(fiche), {}}};
  ASSERT_TRUE(kv::bEVE_AjouteLiaisonGlobale(0, &r));
  kv::FEN_Objet* nom = kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr);
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 0));
  // The window's going takes its bindings out of the client's holders.
  ASSERT_EQ(client->Send("FERME").code, 6);
  EXPECT_EQ(kv::nEVE_FinLiaison(9), 0);
}

// Every offer is answered at once while no list of the process holds a
// binding: the count of bindings follows every way one goes, so that it
// neither keeps bindings that left nor misses one made afterwards.
TEST_F(Liaisons, TheCountOfBindingsFollowsEveryAdditionAndRemoval) {
  const std::uint32_t start = kv::nEVE_NbLiaisons();
  const std::uint16_t objets = kv::EVE_CIBLE_FENETRE | kv::EVE_CIBLE_OBJETS_FENETRE;
  // The window's own list with a block, its controls' list, and the
  // client's list for every control.
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_A, AVANT, false, 1));
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_B, AVANT, false, 2));
  ASSERT_TRUE(Lie(&fiche->stLiaisons, MSG_B, APRES, false, 3));
  ASSERT_TRUE(Lie(&fiche->stLiaisonsObjets, MSG_A, APRES, true, 4, objets));
  kv::EVE_DemandeLiaison r{0, fiche->hFenetre, kv::EVE_CIBLE_TOUS_OBJETS | kv::EVE_CIBLE_AVANT, nullptr,
                           {MSG_B, 5, kv::lpEVE_CodeFenetre(fiche, AVANT), kv::Lien<kv::FEN_Contexte>::De(fiche), {}}};
  ASSERT_TRUE(kv::bEVE_AjouteLiaisonGlobale(0, &r));
  EXPECT_EQ(kv::nEVE_NbLiaisons(), start + 5);
  // Ended by its identifier, out of the block.
  EXPECT_EQ(kv::nEVE_FinLiaison(2), 1);
  EXPECT_EQ(kv::nEVE_NbLiaisons(), start + 4);
  // The window closed with the rest.
  ASSERT_EQ(client->Send("FERME").code, 6);
  EXPECT_EQ(kv::nEVE_NbLiaisons(), start);
  // A binding made after them all is offered.
  ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
  fiche = kv::pstFEN_ChercheFenetre("FICHE");
  ASSERT_NE(fiche, nullptr);
  kv::FEN_Objet* nom = kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr);
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 1));
  ASSERT_TRUE(Lie(&fiche->stLiaisonsObjets, MSG_A, APRES, true, 6, objets));
  EXPECT_EQ(kv::nEVE_NbLiaisons(), start + 1);
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 1));
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 1));
}

// Bindings made and ended by code through Evenement and FinEvenement: the
// bound procedure is MARQUE's click, which adds "A" to NOM.
std::string FenetreEvenements() {
  const struct {
    const char* bouton;
    const char* arguments;  // assembler lines
    int count;
    int index;  // 119 Evenement, 120 FinEvenement
  } appels[] = {
      {"LIEF", "  PUSHSTR \"FICHE\"\n  PUSHI16 1124\n", 3, 119},               // the window, before
      {"LIEC", "  PUSHSTR \"fiche.nom\"\n  PUSHI16 1124\n  PUSHI16 1\n", 4, 119},  // a control, after
      {"TOUT", "  PUSHSTR \" *.* \"\n  PUSHI16 1125\n", 3, 119},              // every window and control
      {"OBJS", "  PUSHSTR \"FICHE.*\"\n  PUSHI16 1126\n", 3, 119},             // every control of the window
      {"AUTRE", "  PUSHSTR \"PASLA\"\n  PUSHI16 1124\n", 3, 119},              // nothing of that name
      {"ETOILE", "  PUSHSTR \"*X\"\n  PUSHI16 1124\n", 3, 119},                // a star alone: nothing
      {"FIN1", "  PUSHI16 1\n", 1, 120},
      {"FIN3", "  PUSHI16 3\n", 1, 120},
  };
  std::string d = "window FICHE\ntitle \"Fiche\"\nsize 320 140\nfield NOM 60 10 150 -1 \"\"\n"
                  "field RES 60 30 150 -1 \"\"\nbutton MARQUE 4 60 36 14 \"M\"\n";
  int n = 0;
  for (const auto& a : appels)
    d += std::string("button ") + a.bouton + " " + std::to_string(4 + 38 * (n++ % 8)) + " 90 36 14 \"" + a.bouton +
         "\"\n";
  d += "sarbo\nmodule MARQUE.SOR\nvar NOM none flags=ext\nconst T \"A\"\ncode\n"
       "  PUSHREF NOM\n  PUSHVAL NOM\n  PUSHSTR T\n  ADD\n  ASSIGN\n  RET\nend\n";
  for (const auto& a : appels) {
    std::string first = a.index == 119 ? "  PUSHSTR \"FICHE.MARQUE..CLIC\"\n" : "";
    d += std::string("module ") + a.bouton + ".SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR \"\"\n" +
         first + a.arguments + "  CALLBI 0x" + (a.index == 119 ? "377 " : "378 ") + std::to_string(a.count) +
         "\n  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n";
  }
  return d + "endsarbo\n";
}

class LiaisonsParCode : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(FenetreEvenements());
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    fiche = kv::pstFEN_ChercheFenetre("FICHE");
    ASSERT_NE(fiche, nullptr);
    nom = kv::pstFEN_ChercheObjet(fiche, "NOM", nullptr);
    ASSERT_NE(nom, nullptr);
  }
  void TearDown() override {
    client->Send("FERME");
    client.reset();
  }
  std::string Texte(const char* field) {
    char t[64] = {};
    win::GetWindowText(kv::pstFEN_ChercheObjet(fiche, field, nullptr)->hControle, t, sizeof t);
    return t;
  }
  // The button's code run by the host; RES afterwards, the answer's key and text.
  std::string Run(const char* button, kvhost::Reponse* answer = nullptr) {
    win::SetWindowText(kv::pstFEN_ChercheObjet(fiche, "RES", nullptr)->hControle, "-");
    kvhost::Reponse r = client->Send(std::string("EXEC/CR,FICHE.") + button + "..CLIC");
    if (answer) *answer = r;
    return Texte("RES");
  }
  std::unique_ptr<vz::Client> client;
  kv::FEN_Contexte* fiche = nullptr;
  kv::FEN_Objet* nom = nullptr;
};

TEST_F(LiaisonsParCode, CodeBindsAProcedureToAWindowsMessageAndEndsTheBinding) {
  EXPECT_EQ(Run("LIEF"), "1");  // the smallest free identifier
  EXPECT_EQ(Run("LIEC"), "2");
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 0));
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 1));
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 1));  // mode 1: after the runtime
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 0));
  win::SendMessage(fiche->hFenetre, MSG_A, 0, 0);
  EXPECT_EQ(Texte("NOM"), "A");
  EXPECT_EQ(Run("FIN1"), "1");
  EXPECT_EQ(Run("FIN1"), "0");  // already ended
  win::SendMessage(fiche->hFenetre, MSG_A, 0, 0);
  EXPECT_EQ(Texte("NOM"), "A");
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_A, 0));
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A, 1));
  // The identifier ended is the smallest free one again.
  EXPECT_EQ(Run("OBJS"), "1");
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_A + 2, 0));
}

// "*.*" binds every window and every control under one identifier, which
// ends both; a name found nowhere and a star alone bind nothing.
TEST_F(LiaisonsParCode, EveryWindowAndControlUnderOneIdentifierAndTargetsNotFound) {
  EXPECT_EQ(Run("TOUT"), "1");
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_B, 0));
  EXPECT_TRUE(kv::bEVE_ExisteEvenement(nom, 0, MSG_B, 0));
  std::uint16_t rows = kv::pstEVE_TableLiaisons()->wNombre;
  kvhost::Reponse r;
  EXPECT_EQ(Run("AUTRE", &r), "0") << r.text;  // reported, continued: no identifier
  EXPECT_EQ(Run("ETOILE"), "0");
  EXPECT_EQ(kv::pstEVE_TableLiaisons()->wNombre, rows);
  EXPECT_EQ(Run("FIN1"), "1");
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(fiche, 1, MSG_B, 0));
  EXPECT_FALSE(kv::bEVE_ExisteEvenement(nom, 0, MSG_B, 0));
  EXPECT_EQ(Run("FIN3"), "0");
}

TEST(Identifiants, TheFirstGapAfterTheBaseIsTheNextFree) {
  vz::Application();
  vz::Client client;
  struct Cas {
    std::vector<std::uint16_t> ids;
    std::uint16_t base, expected;
  };
  for (const Cas& c : {Cas{{}, 0, 1}, Cas{{1, 2, 4}, 0, 3}, Cas{{1, 2, 3}, 0, 4}, Cas{{2}, 0, 1},
                       Cas{{501, 502}, 500, 503}, Cas{{0xFFF0, 1}, 0, 2}}) {
    kv::EVE_TableIdentifiants t{};
    ASSERT_TRUE(kv::bEVE_InitIdentifiants(&t, nullptr, 0, c.base, 2));
    for (std::uint16_t id : c.ids) ASSERT_TRUE(kv::bEVE_AjouteIdentifiant(&t, id, 7, 8));
    EXPECT_EQ(kv::nEVE_IdentifiantLibre(&t), c.expected) << c.ids.size();
    kv::bEVE_LibereIdentifiants(&t);
  }
  // A table of kind 1 keeps its values and calls back for each row removed.
  static std::vector<std::uint16_t> removed;
  kv::EVE_TableIdentifiants t{};
  ASSERT_TRUE(kv::bEVE_InitIdentifiants(
      &t, [](std::uint16_t id, std::uint16_t a, std::uint16_t b) { removed.insert(removed.end(), {id, a, b}); }, 1, 0,
      10));
  for (std::uint16_t i = 0; i < 25; ++i) ASSERT_TRUE(kv::bEVE_AjouteIdentifiant(&t, i % 5 + 1, i, 100));
  EXPECT_GE(t.wCapacite, 25);
  EXPECT_EQ(kv::bEVE_RetireIdentifiant(&t, 3), 1);
  EXPECT_EQ(removed.size(), 15u);
  EXPECT_EQ(removed[0], 3);
  EXPECT_EQ(removed[2], 100);
  EXPECT_EQ(kv::bEVE_RetireIdentifiant(&t, 3), 0);
  EXPECT_EQ(t.wNombre, 20);
  kv::bEVE_LibereIdentifiants(&t);
}

TEST(Identifiants, EventVariablesAreFoundByNameInTheirGroupOnly) {
  vz::Application();
  vz::Client client;
  struct Cas {
    const char* group;
    const char* name;
    std::int16_t result;
  };
  for (Cas c : {Cas{"_eve", "retour", 0}, Cas{"_EVE", "WMESSAGE", 0}, Cas{"_EVE", "NOM", 0}, Cas{"_EVE", "AFTER", 0},
                Cas{"_EVE", "WPARAMS", 4025}, Cas{"_EVE", "", 4025}, Cas{"_DDE", "RETOUR", 4025},
                Cas{"_dde", "sujet", 0}, Cas{"_DDE", "CR", 0}, Cas{"EVE", "RETOUR", 4025}}) {
    kv::WR_RefVariable ref{};
    EXPECT_EQ(kv::nEVE_ChercheMessage(c.group, c.name, &ref), c.result) << c.group << "." << c.name;
    if (c.result == 0) {
      EXPECT_NE(ref.pAdresse, 0u);
    }
  }
  kv::WR_RefVariable nom{}, name{};
  kv::nEVE_ChercheMessage("_EVE", "NOM", &nom);
  kv::nEVE_ChercheMessage("_EVE", "NAME", &name);
  EXPECT_EQ(nom.pAdresse, name.pAdresse);
  // The DDE group's are the DDE statements' own.
  kv::WR_RefVariable topic{}, dde{};
  kv::nEVE_ChercheMessage("_DDE", "TOPIC", &topic);
  ASSERT_TRUE(kv::nDDE_ResoutVariable("_DDE", "SUJET", &dde));
  EXPECT_EQ(topic.pAdresse, dde.pAdresse);
  EXPECT_EQ(topic.bType, dde.bType);
}

// A program whose opening code binds procedures to the characters typed
// into its fields: before and after the runtime's own handling on NOM (each
// adds its mark to TRACE), before it on CODE and after it on VILLE with a
// return value, which replaces what would follow.
const char kFrappe[] = R"(window FICHE
title "Frappe"
size 320 170
field NOM 60 10 150 -1 ""
field CODE 60 40 150 -1 ""
field VILLE 60 70 150 -1 ""
field TRACE 60 100 150 -1 ""
button AVANT 4 140 40 20 "Av"
button APRES 50 140 40 20 "Ap"
button REFUS 96 140 40 20 "Re"
sarbo
module FENETRE.INF
code
  PUSHSTR "FICHE.AVANT..CLIC"
  PUSHSTR "FICHE.NOM"
  PUSHI16 258
  CALLBI 0x377 3
  PUSHSTR "FICHE.APRES..CLIC"
  PUSHSTR "FICHE.NOM"
  PUSHI16 258
  PUSHI16 1
  CALLBI 0x377 4
  PUSHSTR "FICHE.REFUS..CLIC"
  PUSHSTR "FICHE.CODE"
  PUSHI16 258
  CALLBI 0x377 3
  PUSHSTR "FICHE.REFUS..CLIC"
  PUSHSTR "FICHE.VILLE"
  PUSHI16 258
  PUSHI16 1
  CALLBI 0x377 4
  RET
end
module AVANT.SOR
var TRACE none flags=ext
code
  PUSHREF TRACE
  PUSHVAL TRACE
  PUSHSTR "<"
  ADD
  ASSIGN
  RET
end
module APRES.SOR
var TRACE none flags=ext
code
  PUSHREF TRACE
  PUSHVAL TRACE
  PUSHSTR ">"
  ADD
  ASSIGN
  RET
end
module REFUS.SOR
var _EVE.RETOUR chz len=11 flags=ext
code
  PUSHREF _EVE.RETOUR
  PUSHSTR "0"
  ASSIGN
  RET
end
endsarbo
)";

// Keys typed by a person reach the bound procedures, the one bound before
// the runtime's handling first; a procedure that answers, before or after
// the runtime's own handling, keeps the character out of its field.
TEST(LiaisonsAuClavier, TypedCharactersReachProceduresBeforeAndAfterTheRuntime) {
  vz::Application(kFrappe);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND nom = 0;
  ASSERT_TRUE(vz::Attend([&] { return (nom = vz::Handle(prog.Key(), "FICHE.NOM")) && win::GetFocus() == nom; }));
  auto Vu = [&](const char* name) { return vz::Texte(vz::Handle(prog.Key(), name)); };
  win::inject::Type("ab");
  EXPECT_TRUE(vz::Attend([&] { return Vu("FICHE.NOM") == "ab"; })) << Vu("FICHE.NOM");
  EXPECT_TRUE(vz::Attend([&] { return Vu("FICHE.TRACE") == "<><>"; })) << Vu("FICHE.TRACE");
  // (A click moves on: the refusal takes Tab's character too.)
  for (const char* field : {"FICHE.CODE", "FICHE.VILLE"}) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), field), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog.Key(), field); })) << field;
    win::inject::Type("xy");
    vz::Attend([] { return false; });
    EXPECT_EQ(Vu(field), "") << field;
  }
  EXPECT_EQ(Vu("FICHE.TRACE"), "<><>");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
