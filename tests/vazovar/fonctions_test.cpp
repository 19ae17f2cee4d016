// The window and field functions of Sarbo as a program's code calls them:
// a window built by the toolkit whose buttons each run one call and write
// what it answered into the field RES; the host runs a button's click code
// (EXEC, with /CR to have reports in the result block) or a person clicks
// it. Results, argument errors, report modes, boxes and window states.
#include <cstdio>
#include <string>
#include <vector>

#include "display/png.h"
#include "sb/lib_trace.h"
#include "core/loc.h"
#include "core/prj.h"
#include "vazovar/chg_desc.h"
#include "vazovar/fen_bib.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/rect.h"
#include "win/window.h"

namespace {

// One button's click code: the arguments pushed, the call of member
// `index` with `count` arguments, and its result (as text) assigned to RES
// when it gives one. A module runs once in a fixture: each button is one
// call.
struct Appel {
  const char* bouton;
  const char* arguments;  // assembler lines
  int index;
  int count;
  bool resultat;
};

const Appel kAppels[] = {
    {"VERS", "", 28, 0, true},                                            // VersionKorvan
    {"NBF", "", 60, 0, true},                                             // NombreFenetre
    {"LARG", "  PUSHSTR \"FICHE\"\n", 83, 1, true},                       // FenIntLarg
    {"HAUT", "  PUSHSTR \"FICHE\"\n", 80, 1, true},                       // FenExtHaut
    {"IPOSV", "  PUSHSTR \"FICHE\"\n", 78, 1, true},                      // FenIntPosV
    {"ABS", "  PUSHSTR \"PASLA\"\n", 83, 1, true},                        // FenIntLarg of no window: 2082
    {"OCC", "  PUSHSTR \"NOM\"\n", 94, 1, true},                          // Occurrence
    {"OCC0", "  PUSHSTR \"PASLA\"\n", 94, 1, true},
    {"HND", "  PUSHSTR \"NOM\"\n", 89, 1, true},                          // Handle
    {"HNDN", "  PUSHI16 3\n", 89, 1, true},                               // Handle of a number: fatal 2091
    {"ERR0", "", 11, 0, false},                                           // Erreur without its argument: 2090
    {"OUI", "  PUSHSTR \"Continuer\"\n  PUSHSTR \"?\"\n", 13, 2, true},   // OuiNon, Yes the default
    {"NON", "  PUSHI16 0\n  PUSHSTR \"Vraiment ?\"\n", 13, 2, true},      // OuiNon, No the default
    {"CONF", "  PUSHI16 0\n  PUSHSTR \"Garder ?\"\n", 17, 2, true},       // Confirmer
    {"CONF1", "  PUSHI16 1\n  PUSHSTR \"Garder ?\"\n", 17, 2, true},      // Confirmer, Yes the default
    {"CONF2", "  PUSHI16 2\n  PUSHSTR \"Garder ?\"\n", 17, 2, true},      // Confirmer, Cancel the default
    {"CONFT", "  PUSHSTR \"Garder ?\"\n", 17, 1, true},                    // Confirmer of a text alone
    {"TIT", "  PUSHSTR \"Mon titre\"\n", 18, 1, false},                   // TitreSuivant
    {"INFO", "  PUSHSTR \"Un\"\n  PUSHI16 2\n", 12, 2, false},            // Info: arguments joined
    {"ICO", "  PUSHSTR \"FICHE\"\n", 23, 1, false},                       // Iconise
    {"TAIL1", "  PUSHSTR \"FICHE\"\n", 107, 1, true},                     // FenTaille, read
    {"REST", "  PUSHSTR \"FICHE\"\n", 22, 1, false},                      // Restaure
    {"TAIL0", "  PUSHSTR \"FICHE\"\n", 107, 1, true},
    {"MAXI", "", 21, 0, false},                                           // Maximise the current window
    {"TAIL2", "", 107, 0, true},                                          // FenTaille of the current window
    {"REST2", "", 22, 0, false},
    {"TAI3", "  PUSHI16 1\n  PUSHI16 2\n  PUSHI16 3\n", 107, 3, true},    // FenTaille of three: 2719
    {"HORS", "  PUSHSTR \"FICHE\"\n  PUSHI16 16\n", 106, 2, true},       // FenEtat off screen
    {"ETAT", "  PUSHSTR \"FICHE\"\n", 106, 1, true},                      // FenEtat, read
    {"VISI", "  PUSHSTR \"FICHE\"\n  PUSHI16 0\n", 106, 2, true},        // FenEtat back on screen
    {"BIP", "", 20, 0, false},                                            // Bip
    {"SESP", "  PUSHI16 1\n", 118, 1, true},                              // ChampSansEspace
    {"SESP0", "  PUSHI16 0\n", 118, 1, true},
    {"OBJ", "  PUSHSTR \"x\"\n", 109, 1, true},                           // InfoObjet of no field: 2085
    {"CHAMP", "  PUSHSTR \"FICHE\"\n", 34, 1, true},                      // ChampEnCours
    {"FOCUS", "  PUSHSTR \"VILLE\"\n", 1, 1, false},                      // RepriseSaisie
    {"TOUCHE", "  PUSHSTR \"F2\"\n", 29, 1, false},                       // RenvoieKVTouche
    {"FERME", "  PUSHSTR \"FICHE\"\n", 15, 1, false},                     // Ferme
    {"FILLE", "  PUSHSTR \"ENFANT=FICHE.KVW\"\n", 103, 1, false},         // OuvreFille
    {"MODAL", "  PUSHSTR \"ENFANT=FICHE.KVW\"\n", 14, 1, false},          // Ouvre (modal)
    {"FERMEF", "  PUSHSTR \"ENFANT\"\n", 15, 1, false},                   // Ferme of that child
};

// Buttons whose code reads or assigns properties of the fields, reads the
// window's first message (MessTraduit of 2000) or writes in the trace window.
const struct {
  const char* bouton;
  const char* code;
} kProprietes[] = {
    {"PNOM", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 5\n  PUSHVAL VILLE\n  ADD\n  ASSIGN\n"},
    {"PLARG", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 8\n  PUSHVAL VILLE\n  ADD\n  ASSIGN\n"},
    {"PCACHE", "  SETPROP 1\n  PUSHREF VILLE\n  PUSHI16 2\n  ASSIGN\n"},
    {"PETAT", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 1\n  PUSHVAL VILLE\n  ADD\n  ASSIGN\n"},
    {"PMONTRE", "  SETPROP 1\n  PUSHREF VILLE\n  PUSHI16 0\n  ASSIGN\n"},
    {"PETAT0", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 1\n  PUSHVAL VILLE\n  ADD\n  ASSIGN\n"},
    {"MESSF", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHI16 2000\n  CALLBI 0x1BB 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
    {"TRACE", "  CALLBI 0x15E 0\n  PUSHSTR \"ab\"\n  PUSHI16 12\n  CALLBI 0x15F 2\n  PUSHSTR \"premier\"\n"
              "  PUSHR8 2.5\n  PUSHSTR \"dernier\"\n  CALLBI 0x15F 3\n"},
    {"TRACEL", "  PUSHSTR \"<\"\n  PUSHSTR \"0123456789012345678901234567890123456789012345678901234567890123456789"
               "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
               "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
               "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
               "01234567890123456789012345678901234567890123456789012345678901234567890123456789>\"\n"
               "  CALLBI 0x15F 2\n"},
    {"TRACEF", "  CALLBI 0x160 0\n"},
};

std::string Fenetre() {
  std::string d =
      "window FICHE\ntitle \"Fiche client\"\nsize 300 200\nframe sizeable\nmaximise on\nminimise on\n"
      "field NOM 60 10 150 -1 \"\"\nfield VILLE 60 30 150 -1 \"\"\nfield RES 60 50 200 -1 \"\"\n"
      "message \"Bonjour de la fiche\"\n";
  int n = 0;
  auto Bouton = [&](const char* name) {
    char line[128];
    std::snprintf(line, sizeof line, "button %s %d %d 30 12 \"%s\"\n", name, 4 + 36 * (n % 8), 80 + 16 * (n / 8), name);
    d += line;
    ++n;
  };
  for (const Appel& a : kAppels) Bouton(a.bouton);
  for (const auto& p : kProprietes) Bouton(p.bouton);
  d += "sarbo\n";
  for (const auto& p : kProprietes)
    d += std::string("module ") + p.bouton + ".SOR\nvar RES none flags=ext\nvar VILLE none flags=ext\ncode\n" + p.code +
         "  RET\nend\n";
  // Codes that do nothing, to be located.
  d += "module FENETRE.INF\ncode\n  RET\nend\nmodule NOM.ENT\ncode\n  RET\nend\n";
  for (const Appel& a : kAppels) {
    char call[64];
    std::snprintf(call, sizeof call, "  CALLBI 0x%X %d\n", 0x300 | a.index, a.count);
    d += std::string("module ") + a.bouton + ".SOR\nvar RES none flags=ext\ncode\n";
    if (a.resultat) d += std::string("  PUSHREF RES\n  PUSHSTR \"\"\n") + a.arguments + call + "  PUSHRES\n  ADD\n  ASSIGN\n";
    else d += std::string(a.arguments) + call;
    d += "  RET\nend\n";
  }
  return d + "endsarbo\n";
}

std::string Texte(win::HWND h) {
  char t[300] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

class Fonctions : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    client = std::make_unique<vz::Client>();
    win::MsgBoxClearJournal();
    ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
    fiche = vz::Handle(client->Key(), "FICHE");
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_TRUE(fiche && res);
  }
  void TearDown() override {
    if (win::IsWindow(fiche)) Send("FERME");
    client.reset();
  }
  kvhost::Reponse Send(const std::string& c) { return client->Send(c); }
  // The button's code run by the host; RES afterwards.
  std::string Run(const std::string& button, kvhost::Reponse* answer = nullptr) {
    return vz::ExecuteClic(*client, res, button, answer);
  }
  std::unique_ptr<vz::Client> client;
  win::HWND fiche = 0, res = 0;
};

TEST_F(Fonctions, ResultsOfTheWindowFunctions) {
  win::RECT inner, outer;
  win::GetClientRect(fiche, &inner);
  win::GetWindowRect(fiche, &outer);
  win::POINT origin{0, 0};
  win::ClientToScreen(fiche, &origin);
  const struct {
    const char* button;
    std::string expected;
  } cases[] = {
      {"VERS", "4.00A"},
      {"NBF", "1"},
      {"LARG", std::to_string(inner.right - inner.left)},
      {"HAUT", std::to_string(outer.bottom - outer.top)},
      {"IPOSV", std::to_string(origin.y)},  // the client area's top on the screen
      {"OCC", "1"},
      {"OCC0", "0"},
      {"HND", std::to_string(static_cast<int>(vz::Handle(client->Key(), "FICHE.NOM")))},
      {"SESP", "0"},  // the previous mode
      {"SESP0", "1"},
      {"MESSF", "Bonjour de la fiche"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.button), c.expected) << c.button;
  // RenvoieKVTouche hands its key back to the host at once.
  kvhost::Reponse r;
  EXPECT_EQ(Run("TOUCHE", &r), "-");
  EXPECT_EQ(r.key, "F2");
}

// The trace window: yellow, 400 x 100 at the top left, always on top; it
// takes a line a call, scrolling the earlier ones up; the user cannot close
// it, TraceFin does, and the program's window goes on.
TEST_F(Fonctions, TheTraceWindowTakesALineACallUntilTraceFin) {
  Run("TRACE");
  win::HWND trace = vz::DansClient(fiche, [](auto*) { return kv::hLIB_FenetreTrace(); });
  ASSERT_TRUE(win::IsWindow(trace));
  EXPECT_EQ(Texte(trace), "Trace");
  win::RECT r;
  win::GetWindowRect(trace, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 100);
  EXPECT_TRUE(win::GetWindowLong(trace, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
  Run("TRACEL");  // a text too long for the line is cut to it
  win::SendMessage(trace, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(win::IsWindow(trace));
  std::string why = win::gfx::png::CheckGolden(vz::Capture(trace), std::string(KV_VZ_GOLDEN_DIR) + "/trace.png", 0, 0);
  EXPECT_EQ(why, "");
  Run("TRACEF");
  EXPECT_FALSE(win::IsWindow(trace));
  EXPECT_EQ(Run("MESSF"), "Bonjour de la fiche");  // the program runs on
}

// The window's codes are located in its description and described by the
// window or control they belong to.
TEST_F(Fonctions, TheWindowsCodesAreNamedByTheirWindowAndControls) {
  const struct {
    const char* element;
    const char* description;
  } cases[] = {
      {"FENETRE.INF", "Initialisation de la fen\xEAtre"},
      {"NOM.ENT", "Entr\xE9" "e dans le champ NOM"},
      {"VERS.SOR", "Clic sur champ VERS"},  // a button's exit is its click
  };
  for (const auto& c : cases) {
    std::string got = vz::DansClient(fiche, [&](void* record) {
      auto* w = static_cast<kv::FEN_Contexte*>(record);
      const auto* d = static_cast<const kv::CHG_DescFenetre*>(win::PtrFromFar(w->lpSource));
      kv::dyn::Espace space = kv::dyn::espDynReference(d->lpPcode);
      kv::DYN_HandleObjet h = 0;
      if (kv::nCHG_ChercheNomTrie(c.element, space, d->hPcode, &h) < 0) return std::string("no code");
      char description[261], source[261];
      if (!kv::bLOC_TexteLocalisation(kv::dyn::pDynObjet(space, h), description, source)) return std::string("none");
      EXPECT_STREQ(kv::pstLOC_Localisation()->szElement, c.element);
      return std::string(description) + " | " + source;
    });
    EXPECT_EQ(got.substr(0, got.find(" | ")), c.description) << got;
    EXPECT_NE(got.find("FICHE.KVW,SOURCE,"), std::string::npos) << got;
  }
}

// Indices outside the family's 127 reach no member, leave the status as
// the interpreter set it and are refused (the interpreter reports them).
TEST(FonctionsHorsTable, IndicesOutsideTheTableCallNothing) {
  for (std::uint8_t index : {0, 128, 255}) {
    kv::LIB_Appel call{};
    std::uint16_t status = 77;
    call.pwEtat = &status;
    call.nIndex = index;
    EXPECT_NE(kv::nFEN_AppelBibFenetre(&call), 0);
    EXPECT_EQ(status, 77) << static_cast<int>(index);
  }
}

// Reports in mode 1 stop the code with the message in the result block
// under /CR; an argument count below the minimum and a wrong first
// argument type are fatal reports, the member not called. A code stopped
// by an error stops only its own run: the cases run one after the other in
// one client.
TEST_F(Fonctions, ArgumentErrorsAndReportModes) {
  const struct {
    const char* button;
    const char* id;
  } cases[] = {{"ABS", "2082"}, {"TAI3", "2719"}, {"ERR0", "2090"}, {"HNDN", "2091"}, {"OBJ", "2085"}};
  for (const auto& c : cases) {
    kvhost::Reponse r;
    EXPECT_EQ(Run(c.button, &r), "-") << c.button;  // the call did not go on to its assignment
    EXPECT_EQ(r.key, "*E*") << c.button;
    EXPECT_EQ(r.text, c.id) << c.button;
  }
  EXPECT_TRUE(win::MsgBoxJournal().empty());  // no box for a member that was not called
  EXPECT_EQ(Run("VERS"), "4.00A");
}

TEST_F(Fonctions, AFatalReportEndsTheClientUnderTheFunctionsName) {
  EXPECT_EXIT(Send("EXEC,FICHE.ERR0..CLIC"), testing::ExitedWithCode(3), "");
}

TEST_F(Fonctions, BoxesJoinTheirArgumentsAndTakeThePendingTitle) {
  win::MsgBoxScript({win::IDYES, win::IDNO, win::IDNO});
  EXPECT_EQ(Run("OUI"), "1");
  EXPECT_EQ(Run("NON"), "0");
  EXPECT_EQ(Run("CONF"), "0");
  Run("TIT");
  Run("INFO");
  Run("INFO");
  const auto& j = win::MsgBoxJournal();
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[0].caption, "Fiche client");  // without a pending title: the current window's caption
  EXPECT_EQ(j[4].caption, "Fiche client");
  EXPECT_EQ(j[0].text, "Continuer\r\n?\r\n");
  EXPECT_EQ(j[0].style & win::MB_DEFBUTTON2, 0u);
  EXPECT_EQ(j[1].text, "Vraiment ?\r\n");
  EXPECT_NE(j[1].style & win::MB_DEFBUTTON2, 0u);  // 0 first: No is the default
  EXPECT_EQ(j[2].style & 0x0Fu, win::MB_YESNOCANCEL);
  EXPECT_EQ(j[3].caption, "Mon titre");
  EXPECT_EQ(j[3].text, "Un\r\n2\r\n");
  EXPECT_NE(j[3].style & win::MB_ICONASTERISK, 0u);
  std::uint32_t beeps = win::MessageBeepCount();
  Run("BIP");
  EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
}

// Confirmer's mode picks its default button: 0 No, 1 Yes, any other
// Cancel; a text alone takes mode 1. Its answers are 1, 0 and 2.
TEST_F(Fonctions, ConfirmerTakesItsDefaultButtonFromItsMode) {
  const struct {
    const char* button;
    int answer;
    const char* result;
    win::UINT defaut;
  } cases[] = {{"CONF", win::IDCANCEL, "2", win::MB_DEFBUTTON2},
               {"CONF1", win::IDYES, "1", win::MB_DEFBUTTON1},
               {"CONF2", win::IDNO, "0", win::MB_DEFBUTTON3},
               {"CONFT", win::IDYES, "1", win::MB_DEFBUTTON1}};
  for (const auto& c : cases) {
    win::MsgBoxClearJournal();
    win::MsgBoxScript({c.answer});
    EXPECT_EQ(Run(c.button), c.result) << c.button;
    const auto& j = win::MsgBoxJournal();
    ASSERT_EQ(j.size(), 1u) << c.button;
    EXPECT_EQ(j[0].text, "Garder ?\r\n") << c.button;
    EXPECT_EQ(j[0].style & 0x0F00u, c.defaut) << c.button;
    EXPECT_EQ(j[0].style & 0x00F0u, win::MB_ICONEXCLAMATION) << c.button;
  }
}

TEST_F(Fonctions, WindowStatesSizesAndPlaces) {
  Run("ICO");
  EXPECT_TRUE(win::IsIconic(fiche));
  EXPECT_EQ(Run("TAIL1"), "1");
  Run("REST");
  EXPECT_FALSE(win::IsIconic(fiche));
  EXPECT_EQ(Run("TAIL0"), "0");
  win::SetActiveWindow(fiche);
  Run("MAXI");
  EXPECT_TRUE(win::IsZoomed(fiche));
  EXPECT_EQ(Run("TAIL2"), "2");
  Run("REST2");
  EXPECT_FALSE(win::IsZoomed(fiche));
  // FenEtat 16 moves the window to minus its size, 0 brings it back.
  win::RECT before, off, back;
  win::GetWindowRect(fiche, &before);
  EXPECT_EQ(Run("HORS"), "16");
  win::GetWindowRect(fiche, &off);
  EXPECT_EQ(off.left, -(before.right - before.left));
  EXPECT_EQ(off.top, -(before.bottom - before.top));
  EXPECT_EQ(Run("ETAT"), "16");
  EXPECT_EQ(Run("VISI"), "0");
  win::GetWindowRect(fiche, &back);
  EXPECT_EQ(back.left, before.left);
  EXPECT_EQ(back.top, before.top);
}

// OuvreFille opens a child under an alias; the host's FERME of the parent
// closes the child with it.
TEST_F(Fonctions, AChildOpenedByCodeClosesWithItsParent) {
  kvhost::Reponse r;
  Run("FILLE", &r);
  win::HWND child = vz::Handle(client->Key(), "ENFANT");
  ASSERT_NE(child, 0) << r.code << " " << r.text;
  EXPECT_TRUE(win::IsWindowVisible(child));
  EXPECT_EQ(Send("FENE").text, "2");
  EXPECT_EQ(Send("FERME,/F:FICHE").code, 6);
  EXPECT_FALSE(win::IsWindow(child));
  EXPECT_FALSE(win::IsWindow(fiche));
  EXPECT_EQ(Send("FENE").text, "0");
}

// A modal child opened by the parent's code closes when the parent's code,
// run by the host, closes it: the parent takes the input again.
TEST_F(Fonctions, AModalChildClosesWhenItsParentsCodeClosesIt) {
  kvhost::Reponse r;
  Run("MODAL", &r);
  win::HWND child = vz::Handle(client->Key(), "ENFANT");
  ASSERT_NE(child, 0) << r.code << " " << r.text;
  EXPECT_TRUE(win::IsWindowVisible(child));
  EXPECT_FALSE(win::IsWindowEnabled(fiche));
  Run("FERMEF", &r);
  EXPECT_FALSE(win::IsWindow(child)) << r.code << " " << r.text;
  EXPECT_EQ(Send("FENE").text, "1");
  EXPECT_TRUE(win::IsWindowEnabled(fiche));
  EXPECT_EQ(Run("NBF"), "1");
}

// Properties read from and assigned to a field: its name, its width as its
// record holds it (the window's edit is drawn inside its frame), its state
// (2 invisible) set and read back.
TEST_F(Fonctions, PropertiesOfAFieldAreReadAndAssigned) {
  win::HWND ville = vz::Handle(client->Key(), "FICHE.VILLE");
  EXPECT_EQ(Run("PNOM"), "VILLE") << (win::MsgBoxJournal().empty() ? "" : win::MsgBoxJournal().back().text);
  EXPECT_EQ(Run("PLARG"), "150");  // as the record holds it: the width the window file gives
  EXPECT_TRUE(win::IsWindowVisible(ville));
  Run("PCACHE");
  EXPECT_FALSE(win::IsWindowVisible(ville));
  EXPECT_EQ(Run("PETAT"), "2");
  Run("PMONTRE");
  EXPECT_TRUE(win::IsWindowVisible(ville));
  EXPECT_EQ(Run("PETAT0"), "0");
}

// A window object resolved by a run is resolved again by the next run of
// the same code: its reference lived in the earlier run's locals.
TEST_F(Fonctions, AButtonsCodeRunsAgainWithItsWindowObjects) {
  for (int run = 0; run < 3; ++run) {
    kvhost::Reponse r;
    EXPECT_EQ(Run("PNOM", &r), "VILLE") << run << " " << r.text;
  }
}

// A person clicks the buttons: the code runs in the window that has the
// focus; RepriseSaisie moves the input, RenvoieKVTouche hands a key back,
// Ferme closes the window the code runs in.
TEST_F(Fonctions, CodeRunByClicksMovesTheInputAndClosesItsWindow) {
  Send("FERME");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND w = 0;
  ASSERT_TRUE(vz::Attend([&] { return (w = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(w); }));
  auto Clic = [&](const char* name) {
    win::HWND b = vz::Handle(prog.Key(), (std::string("FICHE.") + name).c_str());
    win::RECT r;
    win::GetWindowRect(b, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  win::HWND out = vz::Handle(prog.Key(), "FICHE.RES");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  Clic("CHAMP");
  // The button clicked holds the input.
  EXPECT_TRUE(vz::Attend([&] { return Texte(out) == "CHAMP"; })) << Texte(out);
  Clic("FOCUS");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == ville; }));
  Clic("FERME");
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_FALSE(win::IsWindow(w));
}

}  // namespace
