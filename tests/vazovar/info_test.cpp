// The object information function as a program's code calls it: each
// button of a window built by the toolkit runs one call and writes what it
// answered into the field RES; the host runs a button's click code, or a
// person clicks it. A table of sub-functions against the window's fields,
// its buttons, its table and its columns; the members walked one by one;
// a shortcut defined by code then pressed; an unknown name.
#include <cstdio>
#include <set>
#include <vector>
#include <string>
#include <utility>

#include "controls/bul.h"
#include "controls/chp_lien.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_tri.h"
#include "data/qf.h"
#include "lib/kvd.h"
#include "vazovar/fen_info.h"
#include "vazovar/run_programme.h"
#include "vz.h"
#include "win/dos.h"
#include "win/input.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

struct Appel {
  const char* bouton;
  const char* arguments;  // assembler lines pushing the call's arguments
  int count;
};

const Appel kAppels[] = {
    {"TYPE", "  PUSHSTR \"NOM\"\n  PUSHI16 5\n", 2},
    {"TYPEW", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 5\n", 2},
    {"TYPEB", "  PUSHSTR \"OK\"\n  PUSHI16 5\n", 2},
    {"TYPEC", "  PUSHSTR \"C2\"\n  PUSHI16 5\n", 2},
    {"GENRE", "  PUSHSTR \"OK\"\n  PUSHI16 17\n", 2},
    {"GENREW", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 17\n", 2},
    {"FEN", "  PUSHSTR \"NOM\"\n  PUSHI16 2\n", 2},
    {"TABC", "  PUSHSTR \"C2\"\n  PUSHI16 2\n", 2},
    {"PARENT", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 2\n", 2},
    {"EVT", "  PUSHSTR \"EVT\"\n  PUSHI16 6\n", 2},   // its own initialisation and click code
    {"EVTW", "  PUSHSTR \"FICHE\"\n  PUSHI16 6\n", 2},
    {"EVT0", "  PUSHSTR \"LIB\"\n  PUSHI16 6\n", 2},
    {"NUMC", "  PUSHSTR \"C2\"\n  PUSHI16 10\n", 2},
    {"NUMN", "  PUSHSTR \"NOM\"\n  PUSHI16 10\n", 2},
    {"TABK", "  PUSHSTR \"NOM\"\n  PUSHI16 12\n", 2},
    {"TABL", "  PUSHSTR \"LIB\"\n  PUSHI16 12\n", 2},
    {"COUR", "  PUSHSTR \"TAB\"\n  PUSHI16 13\n", 2},
    {"CODE", "  PUSHI16 14\n", 1},
    {"POS1", "  PUSHSTR \"TAB\"\n  PUSHI16 26\n  PUSHI16 1\n", 3},
    {"POS0", "  PUSHSTR \"TAB\"\n  PUSHI16 26\n  PUSHI16 0\n", 3},
    {"POS9", "  PUSHSTR \"TAB\"\n  PUSHI16 26\n  PUSHI16 9\n", 3},
    {"VER", "  PUSHI16 25\n", 1},
    {"RESO", "  PUSHI16 30\n  PUSHI16 800\n  PUSHI16 600\n", 3},
    {"ZERO", "  PUSHI16 23\n  PUSHSTR \"x\"\n", 2},
    {"HDL", "  PUSHI16 18\n  PUSHSTR \"NOM\"\n  PUSHI16 15\n  PUSHI16 1\n  CALLBI 0x36D 3\n  PUSHRES\n", 2},
    {"HDL0", "  PUSHSTR \"NOM\"\n  PUSHI16 15\n  PUSHI16 9\n", 3},
    {"INST", "  PUSHI16 20\n", 1},
    {"OPT", "  PUSHSTR \"TAB\"\n  PUSHI16 37\n", 2},
    {"OPTW", "  PUSHSTR \"TAB\"\n  PUSHI16 37\n  PUSHI16 0x7F\n", 3},
    {"OPTC", "  PUSHSTR \"C1\"\n  PUSHI16 37\n  PUSHI16 5\n", 3},
    {"OPTC2", "  PUSHSTR \"C1\"\n  PUSHI16 37\n", 2},
    {"COMPTE", "  PUSHSTR \"TAB\"\n  PUSHI16 33\n  PUSHI16 1\n", 3},
    {"COMPTE0", "  PUSHSTR \"TAB\"\n  PUSHI16 33\n  PUSHI16 0\n", 3},
    {"ENF", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 7\n  PUSHI16 1\n", 3},
    {"PREM", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 1\n", 2},
    {"SUIV", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 0\n", 2},
    {"COLS", "  PUSHSTR \"TAB\"\n  PUSHI16 1\n", 2},
    {"COLS0", "  PUSHSTR \"TAB\"\n  PUSHI16 0\n", 2},
    {"RACC", "  PUSHSTR \"CIBLE\"\n  PUSHI16 16\n  PUSHSTR \" ctl f\"\n", 3},
    {"RACC0", "  PUSHSTR \"CIBLE\"\n  PUSHI16 16\n  PUSHSTR \"NOAPP\"\n", 3},
    {"RACCX", "  PUSHSTR \"CIBLE\"\n  PUSHI16 16\n  PUSHSTR \"ALTXYZ\"\n", 3},
    {"ECRAN", "  PUSHI16 40\n  PUSHI16 0\n", 2},
    {"INCONNU", "  PUSHSTR \"PASLA\"\n  PUSHI16 5\n", 2},
    {"SOURIS", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 9\n", 2},
    {"EVCOUR", "  PUSHI16 21\n", 1},
    {"TRI", "  PUSHSTR \"TAB\"\n  PUSHI16 39\n", 2},
    {"PANE1", "  PUSHSTR \"T1\"\n  PUSHI16 41\n", 2},
    {"PANE2", "  PUSHSTR \"T3\"\n  PUSHI16 41\n", 2},
    {"PANE0", "  PUSHSTR \"NOM\"\n  PUSHI16 41\n", 2},
    {"ONG1", "  PUSHSTR \"ONGLETS\"\n  PUSHI16 1\n", 2},
    {"ONG0", "  PUSHSTR \"ONGLETS\"\n  PUSHI16 0\n", 2},
    {"CASES01", "  PUSHI16 24\n  PUSHSTR \"01\"\n", 2},
    {"CASESON", "  PUSHI16 24\n  PUSHSTR \"ON\"\n", 2},
    {"CASESX", "  PUSHI16 24\n  PUSHSTR \"OUI\"\n", 2},
    {"BULTXT", "  PUSHSTR \"NOM\"\n  PUSHI16 34\n  PUSHSTR \"Le nom\"\n", 3},
    {"BULCOUL", "  PUSHSTR \"NOM\"\n  PUSHI16 34\n  PUSHSTR \"\\x1BFRGB(1,2,3)\"\n", 3},
    {"BULOMB", "  PUSHSTR \"NOM\"\n  PUSHI16 34\n  PUSHI16 1\n", 3},
    {"BULDEL", "  PUSHSTR \"NOM\"\n  PUSHI16 34\n  PUSHI16 50\n  PUSHI16 20\n", 4},
    {"VIS", "  PUSHSTR \"C1\"\n  PUSHI16 35\n", 2},
    {"VIS0", "  PUSHSTR \"C1\"\n  PUSHI16 35\n  PUSHI16 0\n", 3},
    {"VIS1", "  PUSHSTR \"C1\"\n  PUSHI16 35\n  PUSHI16 1\n", 3},
    {"VU1", "  PUSHSTR \"C1\"\n  PUSHI16 36\n  PUSHI16 1\n", 3},
    {"VU2", "  PUSHSTR \"C1\"\n  PUSHI16 36\n  PUSHI16 2\n", 3},
    {"DEPL", "  PUSHSTR \"C2\"\n  PUSHI16 36\n  PUSHSTR \"C1\"\n", 3},
    {"DEPLX", "  PUSHSTR \"C2\"\n  PUSHI16 36\n  PUSHSTR \"NOM\"\n", 3},
    {"ENREG", "  PUSHSTR \"ARTICLE\"\n  PUSHI16 31\n", 2},
    {"TAILLE", "  PUSHSTR \"ARTICLE\"\n  PUSHI16 32\n", 2},
    {"TAILLEX", "  PUSHSTR \"PASLA\"\n  PUSHI16 32\n", 2},
    {"GRP", "  PUSHSTR \"NOM\"\n  PUSHI16 3\n", 2},
    {"ONGT", "  PUSHSTR \"T3\"\n  PUSHI16 4\n", 2},
    {"ONGN", "  PUSHSTR \"NOM\"\n  PUSHI16 4\n", 2},
    {"ONGC", "  PUSHSTR \"C1\"\n  PUSHI16 4\n", 2},
    {"FRERE", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 8\n  PUSHI16 1\n", 3},
    {"SOURIS11", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 11\n", 2},
    {"COMBO", "  PUSHSTR \"F:FICHE\"\n  PUSHI16 19\n", 2},
    {"CAPT0", "  PUSHI16 27\n  PUSHI16 0\n", 2},
    {"SUPPR", "  PUSHI16 28\n  PUSHI16 12\n", 2},
    {"COMP0", "  PUSHI16 29\n  PUSHI16 0\n  PUSHI16 0\n", 3},
    {"RIEN", "  PUSHI16 38\n", 1},
};

// Clicked by a person, below the table.
const Appel kAutres[] = {
    {"AUTO", "  PUSHI16 22\n  PUSHI32 40\n", 2},  // boxes close by themselves after 400 ms
    {"AUTO0", "  PUSHI16 22\n  PUSHI32 0\n", 2},  // ... and no more
    // Neither a negative delay nor one past 32 bits of milliseconds wraps
    // into a few milliseconds: the first is off, the second the longest.
    {"AUTONEG", "  PUSHI16 22\n  PUSHI32 -429496729\n", 2},
    {"AUTOMAX", "  PUSHI16 22\n  PUSHI32 429496730\n", 2},
};

std::string Fenetre() {
  std::string d =
      "window FICHE\ntitle \"Fiche\"\nsize 420 320\nframe sizeable\n"
      "label LIB 4 4 50 -1 \"Nom\"\nfield NOM 60 4 150 -1 \"\"\nfield RES 60 24 350 -1 \"\" length 250\n"
      "button OK 220 4 40 16 \"OK\" role validation\nbutton CIBLE 264 4 40 16 \"Cible\"\n"
      "button CREE 310 4 40 16 \"Cree\"\nbutton BOITE 356 4 40 16 \"Boite\"\n"
      "table TAB 4 230 300 60\ncolumn C1 80 \"Un\"\ncolumn C2 80 \"Deux\"\n"
      "tabs ONGLETS 310 170 106 120 panes \"A;;;;Un|B;;;;Deux\"\n"
      "field T1 316 200 60 -1 \"\" pane ONGLETS,A\nfield T2 316 200 60 -1 \"\" pane ONGLETS,B\n"
      "field T3 316 220 60 -1 \"\" pane ONGLETS,B\n";
  int n = 0;
  for (const Appel& a : kAppels) {
    char line[128];
    std::snprintf(line, sizeof line, "button %s %d %d 40 14 \"%s\"\n", a.bouton, 4 + 46 * (n % 9), 48 + 18 * (n / 9),
                  a.bouton);
    d += line;
    ++n;
  }
  n = 0;
  for (const Appel& a : kAutres) {
    char line[128];
    std::snprintf(line, sizeof line, "button %s %d 296 40 14 \"%s\"\n", a.bouton, 4 + 46 * n++, a.bouton);
    d += line;
  }
  d += "sarbo\nmodule FENETRE.INF\ncode\n  RET\nend\n"
       "module EVT.INI\ncode\n  RET\nend\n"
       "module BOITE.SOR\ncode\n  PUSHSTR \"Bonjour\"\n  CALLBI 0x30C 1\n  RET\nend\n"
       "module CREE.SOR\ncode\n  PUSHSTR \"ARTICLE\"\n  CALLBI 0x203 1\n  RET\nend\n"
       "module CIBLE.SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR \"cible\"\n  ASSIGN\n  RET\nend\n";
  std::vector<Appel> all(std::begin(kAppels), std::end(kAppels));
  all.insert(all.end(), std::begin(kAutres), std::end(kAutres));
  for (const Appel& a : all) {
    char call[64];
    std::snprintf(call, sizeof call, "  CALLBI 0x36D %d\n", a.count);
    d += std::string("module ") + a.bouton + ".SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR \"\"\n" +
         a.arguments + call + "  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n";
  }
  return d + "endsarbo\n";
}

class Info : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(), Projet());
    Prepare();
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(Send("OUVRE,FICHE.KVW").code, 3);
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_NE(res, 0);
  }
  void TearDown() override {
    if (win::IsWindow(res)) Send("FERME");
    client.reset();
  }
  virtual std::string Projet() const { return "window FICHE.KVW\n"; }
  virtual void Prepare() {}
  kvhost::Reponse Send(const std::string& c) { return client->Send(c); }
  std::string Run(const std::string& button, kvhost::Reponse* answer = nullptr) {
    return vz::ExecuteClic(*client, res, button, answer);
  }
  std::unique_ptr<vz::Client> client;
  win::HWND res = 0;
};

TEST_F(Info, SubFunctionsOnTheWindowItsFieldsAndItsTable) {
  const struct {
    const char* button;
    std::string expected;
  } cases[] = {
      {"TYPE", "EDI"}, {"TYPEW", "WIN"}, {"TYPEB", "BTN"}, {"TYPEC", "CED"},
      {"GENRE", "VAL"}, {"GENREW", ""},                      // a window has no kind
      {"FEN", "FICHE"}, {"TABC", "TAB"}, {"PARENT", ""},
      {"EVT", "INICLI"}, {"EVTW", "INF"}, {"EVT0", ""},
      {"NUMC", "2"}, {"NUMN", "0"},                         // a field outside a table: the preset 0
      {"TABK", "TAB"}, {"TABL", ""},
      {"COUR", "C1"}, {"CODE", "CODE"},
      {"POS1", "C1"}, {"POS0", "C1"}, {"POS9", ""},
      {"VER", "16"}, {"RESO", "600"}, {"ZERO", "0"},
      {"HDL", "NOM"}, {"HDL0", "0"},
      {"COMPTE", "0"}, {"COMPTE0", "1"},                    // the previous state of the count flag
      {"ENF", ""},
      {"GRP", ""},                                          // a field outside any group
      {"ONGT", "ONGLETS"}, {"ONGN", ""}, {"ONGC", ""},      // the tab holding it; a column: its table's
      {"FRERE", ""},                                        // a top-level window: no sibling
      {"COMBO", ""},                                        // no drop-down open
      {"CAPT0", "0"},                                       // no rectangle: no copy
      {"SUPPR", "0"},                                       // a handle no copy made
      {"COMP0", "0"},                                       // no bitmap to compare
      {"RIEN", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.button), c.expected) << c.button;
  EXPECT_NE(Run("INST"), "0");
  // A column's options written, then read back.
  Run("OPTC");
  EXPECT_EQ(Run("OPTC2"), "5");
  // Table options: every flag given back as its opposite bit, and kept.
  std::string before = Run("OPT");
  EXPECT_EQ(Run("OPTW"), before);
  EXPECT_EQ(Run("OPT"), std::to_string(0x7F & 0x6F));
  // The top-level windows, one a line, this one among them.
  EXPECT_NE(Run("ECRAN").find("\tFiche"), std::string::npos);
}

TEST_F(Info, MembersAreWalkedOnceEachThenAnEmptyText) {
  std::set<std::string> seen;
  std::string name = Run("PREM");
  EXPECT_EQ(name, "LIB");
  for (int guard = 0; !name.empty() && guard < 100; ++guard) {
    EXPECT_TRUE(seen.insert(name).second) << name;
    name = Run("SUIV");
  }
  EXPECT_TRUE(seen.count("NOM") && seen.count("TAB") && seen.count("SUIV"));
  EXPECT_FALSE(seen.count("C1"));  // columns belong to their table
  EXPECT_EQ(Run("SUIV"), "LIB");   // the cursor cleared at the end starts again
  EXPECT_EQ(Run("COLS"), "C1");
  EXPECT_EQ(Run("COLS0"), "C2");
  EXPECT_EQ(Run("COLS0"), "");
}

// A tab's members one by one, and the pane each lies on.
TEST_F(Info, ATabsMembersAreWalkedAndNameTheirPane) {
  EXPECT_EQ(Run("ONG1"), "T1");
  EXPECT_EQ(Run("ONG0"), "T2");
  EXPECT_EQ(Run("ONG0"), "T3");
  EXPECT_EQ(Run("ONG0"), "");
  EXPECT_EQ(Run("ONG0"), "T1");
  EXPECT_EQ(Run("PANE1"), "1");
  EXPECT_EQ(Run("PANE2"), "2");
  EXPECT_EQ(Run("PANE0"), "0");  // on no tab: the preset
}

// The sort keys of a memory table in the order they were given, a
// descending one marked.
TEST_F(Info, ATablesSortColumnsInTheirKeysOrder) {
  EXPECT_EQ(Run("TRI"), "");
  vz::DansClient(res, [&](void*) {
    auto* table = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(client->Key(), "FICHE.TAB")));
    kv::TAB_Tableau* t = kv::pstTAB_Description(table);
    auto column = [&](std::int16_t n) { return kv::pTAB_Colonne(t, n)->pObjet.get(); };
    kv::nTAB_RazClesTri(&t->stTri, true);
    EXPECT_TRUE(kv::bTAB_AjouteCleColonne(table, column(1), 0));
    EXPECT_TRUE(kv::bTAB_AjouteCleColonne(table, column(0), 1));
    kv::vTAB_OrdonneClesTri(&t->stTri);
    return 0;
  });
  EXPECT_EQ(Run("TRI"), "-C2\tC1");
}

// The mouse over a table: the column under it on a cell or a separator,
// the table on its header.
TEST_F(Info, TheObjectUnderTheMouseOverATableIsItsColumn) {
  win::HWND fiche = vz::Handle(client->Key(), "FICHE");
  const struct {
    std::int16_t x, y;
    const char* expected;
  } cases[] = {{44, 270, "C1"}, {124, 270, "C2"}, {124, 234, "TAB"}};
  for (const auto& c : cases) {
    win::POINT p{c.x, c.y};
    win::ClientToScreen(fiche, &p);
    win::SetCursorPos(p.x, p.y);
    EXPECT_EQ(Run("SOURIS"), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(Run("SOURIS11"), c.expected) << c.x << "," << c.y;  // 11 asks the same
  }
}

// How check boxes are written to a text, the tooltip's settings, a
// column's visibility and its place among the others.
TEST_F(Info, CheckBoxTextsTooltipsAndColumnsVisibilityAndPlace) {
  auto Mode = [&] { return vz::DansClient(res, [](void*) { return kv::nCHP_ModeLiaison(); }); };
  EXPECT_EQ(Run("CASES01"), "1");
  EXPECT_EQ(Mode(), 2);
  EXPECT_EQ(Run("CASESX"), "0");
  EXPECT_EQ(Mode(), 2);
  EXPECT_EQ(Run("CASESON"), "1");
  EXPECT_EQ(Mode(), 1);

  EXPECT_EQ(Run("BULTXT"), "Le nom");
  EXPECT_EQ(Run("BULCOUL"), "0");
  EXPECT_EQ(Run("BULOMB"), "0");  // the shadow it had
  EXPECT_EQ(Run("BULOMB"), "1");
  EXPECT_EQ(Run("BULDEL"), "1");
  vz::DansClient(res, [&](void*) {
    kv::BUL_Bulle* b = kv::pstBUL_Bulle();
    auto* nom = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(client->Key(), "FICHE.NOM")));
    char text[81] = {};
    kv::nBUL_ParametreBulle(b, nom, text, 80, 0, 0);
    EXPECT_STREQ(text, "Le nom");
    EXPECT_EQ(b->dwFond, win::RGB(1, 2, 3));
    EXPECT_EQ(+b->wDelaiMontre, 500);
    EXPECT_EQ(+b->wDelaiSuivi, 200);
    return 0;
  });

  const struct {
    const char* button;
    const char* expected;
  } columns[] = {
      {"VIS", "1"}, {"VU1", "C1"}, {"VU2", "C2"},
      {"VIS0", "1"}, {"VIS", "0"}, {"VU1", "C2"}, {"VU2", ""},  // hidden: not counted
      {"VIS1", "0"}, {"VIS", "1"},
      {"DEPL", "2"}, {"VU1", "C2"}, {"VU2", "C1"},               // C2 moved before C1 (from place 2)
      {"DEPL", "0"},                                            // already there
      {"DEPLX", "0"},                                           // not a column of its table
  };
  for (const auto& c : columns) EXPECT_EQ(Run(c.button), c.expected) << c.button;
}

TEST_F(Info, AnUnknownNameStopsTheCodeWith2085) {
  kvhost::Reponse r;
  EXPECT_EQ(Run("INCONNU", &r), "-");
  EXPECT_EQ(r.key, "*E*");
  EXPECT_EQ(r.text, "2085");
}

// A data file's record buffer and size, the name being the file's.
class InfoFichier : public Info {
 protected:
  void Prepare() override {
    kvfix::KvdAnalysis a;
    ASSERT_EQ(kvfix::ParseKvd(R"(
analysis GESTION language 2 ident AB12
file ARTICLE prefix AR
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
)", &a), "");
    std::string linux;
    ASSERT_EQ(win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux), 0);
    ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
  }
};

TEST_F(InfoFichier, ADataFilesRecordBufferAndSize) {
  EXPECT_EQ(Run("TAILLE"), "");  // not open yet
  // The host opened no project: the analysis is opened as a project would.
  ASSERT_TRUE(vz::DansClient(res, [](void*) { return kv::bRUN_OuvreAnalyse("GESTION", 1); }));
  kvhost::Reponse a;
  Run("CREE", &a);
  EXPECT_NE(a.key, "*E*") << a.text;
  win::FARPTR buffer = 0;
  std::uint16_t size = 0;
  ASSERT_TRUE(vz::DansClient(res, [&](void*) { return kv::bQF_BufferEnregistrement("ARTICLE", &buffer, &size); }));
  EXPECT_GE(size, 25);
  EXPECT_EQ(Run("TAILLE"), std::to_string(size));
  EXPECT_EQ(Run("ENREG"), std::to_string(static_cast<std::int32_t>(buffer)));
  EXPECT_EQ(Run("TAILLEX"), "");  // an unknown file is no unknown object
}

// Captures as code makes them: the screen under a rectangle whose address
// (four 16-bit numbers of the code's own array, ADDR2INT) is a 32-bit far
// pointer, copied into bitmaps that are compared with one another and with
// a colour, then deleted. The rectangle's corners come from the fields X1,
// Y1, X2, Y2; each capture keeps its handle in a field of its own; the
// other buttons write what the call answered into RES.
std::string FenetreCaptures() {
  struct Capture {
    const char* champ;
    const char* adresse;  // assembler lines pushing the rectangle's address
    int rouge;
  };
  struct Bouton {
    const char* nom;
    std::vector<Capture> captures;
  };
  const std::string r = "  PUSHREF R\n  ADDR2INT\n";
  const Bouton boutons[] = {
      {"C1", {{"H1", r.c_str(), 0}}},
      {"C2", {{"H2", r.c_str(), 0}}},
      {"CR", {{"H3", r.c_str(), 1}, {"H4", r.c_str(), 0}}},  // copied, filled with red, copied again
      {"CT", {{"RES", "  PUSHSTR \"\"\n  PUSHREF R\n  ADDR2INT\n  ADD\n", 0}}},  // the address as a text
      {"CX", {{"RES", "  PUSHI32 0x12340000\n", 0}}},        // an address in no block
      {"CV", {{"RES", "  PUSHREF V\n  ADDR2INT\n", 0}}},     // an empty rectangle
  };
  const Appel appels[] = {
      {"EG12", "  PUSHI16 29\n  PUSHVAL H1\n  PUSHVAL H2\n", 3},
      {"EG13", "  PUSHI16 29\n  PUSHVAL H1\n  PUSHVAL H3\n", 3},
      {"EG14", "  PUSHI16 29\n  PUSHVAL H1\n  PUSHVAL H4\n", 3},
      {"ROUGE4", "  PUSHI16 29\n  PUSHVAL H4\n  PUSHI32 0xFF\n", 3},
      {"ROUGE1", "  PUSHI16 29\n  PUSHVAL H1\n  PUSHI32 0xFF\n", 3},
      {"SUPPR1", "  PUSHI16 28\n  PUSHVAL H1\n", 2},
  };
  const char* const champs[] = {"H1", "H2", "H3", "H4", "X1", "Y1", "X2", "Y2"};
  std::string d = "window FICHE\ntitle \"Captures\"\nsize 400 200\nfield RES 60 4 300 -1 \"\" length 250\n";
  int n = 0;
  for (const char* f : champs)
    d += std::string("field ") + f + " " + std::to_string(4 + 48 * n++) + " 24 44 -1 \"\"\n";
  n = 0;
  auto bouton = [&](const char* name) {
    d += std::string("button ") + name + " " + std::to_string(4 + 46 * (n % 8)) + " " +
         std::to_string(60 + 18 * (n / 8)) + " 40 14 \"" + name + "\"\n";
    ++n;
  };
  for (const Bouton& b : boutons) bouton(b.nom);
  for (const Appel& a : appels) bouton(a.bouton);
  d += "sarbo\n";
  std::string vars;
  for (const char* f : champs) vars += std::string("var ") + f + " none flags=ext\n";
  for (const Bouton& b : boutons) {
    d += std::string("module ") + b.nom + ".SOR\nvar RES none flags=ext\n" + vars +
         "var R int dims=4\nvar V int dims=4\ncode\n";
    // R from the fields; V stays all zero.
    for (int i = 0; i < 4; ++i)
      d += "  PUSHREF R\n  PUSHI16 " + std::to_string(i + 1) + "\n  IDXREF\n  PUSHVAL " + champs[4 + i] + "\n  ASSIGN\n";
    for (const Capture& c : b.captures)
      d += std::string("  PUSHREF ") + c.champ + "\n  PUSHSTR \"\"\n  PUSHI16 27\n" + c.adresse + "  PUSHI16 " +
           std::to_string(c.rouge) + "\n  CALLBI 0x36D 3\n  PUSHRES\n  ADD\n  ASSIGN\n";
    d += "  RET\nend\n";
  }
  for (const Appel& a : appels)
    d += std::string("module ") + a.bouton + ".SOR\nvar RES none flags=ext\n" + vars + "code\n  PUSHREF RES\n" +
         "  PUSHSTR \"\"\n" + a.arguments + "  CALLBI 0x36D " + std::to_string(a.count) +
         "\n  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n";
  return d + "endsarbo\n";
}

TEST(InfoCaptures, CapturesOfARectangleAreComparedAndDeletedByTheirHandles) {
  vz::Application(FenetreCaptures());
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND res = vz::Handle(client.Key(), "FICHE.RES");
  ASSERT_NE(res, 0);
  auto handle = [&](const char* name) { return vz::Handle(client.Key(), (std::string("FICHE.") + name).c_str()); };
  // An empty stretch of the window's client area, in screen co-ordinates.
  win::POINT corners[2] = {{300, 150}, {340, 170}};
  win::HWND capt = vz::Handle(client.Key(), "FICHE");
  win::ClientToScreen(capt, &corners[0]);
  win::ClientToScreen(capt, &corners[1]);
  const int values[] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const char* const names[] = {"X1", "Y1", "X2", "Y2"};
  for (int i = 0; i < 4; ++i) win::SetWindowText(handle(names[i]), std::to_string(values[i]).c_str());
  auto run = [&](const char* button) { return vz::ExecuteClic(client, res, button); };
  for (const char* b : {"C1", "C2", "CR"}) run(b);
  std::set<std::string> handles;
  for (const char* h : {"H1", "H2", "H3", "H4"}) {
    EXPECT_NE(vz::Texte(handle(h)), "0") << h;
    handles.insert(vz::Texte(handle(h)));
  }
  EXPECT_EQ(handles.size(), 4u);  // four bitmaps
  // Nothing was drawn there between the first three copies; the red fill
  // came after the third.
  const struct {
    const char* button;
    const char* expected;
  } cases[] = {
      {"EG12", "1"}, {"EG13", "1"}, {"EG14", "0"},
      {"ROUGE4", "1"}, {"ROUGE1", "0"},
      {"CT", "0"}, {"CX", "0"}, {"CV", "0"},
      {"SUPPR1", "1"}, {"SUPPR1", "0"},  // deleted once
      {"EG12", "0"},                     // a deleted bitmap compares with nothing
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.button), c.expected) << c.button;
  client.Send("FERME");
}

// The key numbers of the names, with Alt (1) and Ctrl (2).
TEST(InfoTouches, KeyNamesGiveTheKeyboardsNumbers) {
  const struct {
    const char* name;
    std::uint16_t modifiers;
    int key;
  } cases[] = {{"BAC", 0, 119}, {"BAC", 2, -1}, {"HOM", 0, 63}, {"HOM", 2, 69}, {"FLB", 0, 66}, {"PGD", 2, 78},
               {"F1", 0, 37},   {"F10", 0, -1}, {"F12", 0, 48}, {"F4", 1, 62},  {"F3", 1, 51},  {"F5", 1, 52},
               {"XYZ", 0, -1},  {"UP", 1, -1}};
  for (const auto& c : cases) EXPECT_EQ(kv::nFEN_CodeTouche(c.name, c.modifiers), c.key) << c.name << c.modifiers;
}

// A person's view: a shortcut given by code runs the button's click when
// its key is pressed, and goes again with NOAPP; the event running while
// a button clicked runs its code is the click.
TEST(InfoPersonne, AShortcutSetByCodeIsPressedAndTheClickIsTheRunningEvent) {
  vz::Application(Fenetre());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  auto Clic = [&](const char* name) {
    win::HWND b = vz::Handle(prog.Key(), (std::string("FICHE.") + name).c_str());
    win::RECT r;
    win::GetWindowRect(b, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  Clic("EVCOUR");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "CLI"; })) << vz::Texte(res);
  Clic("RACCX");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "0"; })) << vz::Texte(res);  // an unknown key
  Clic("RACC");
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(res) == "1"; })) << vz::Texte(res);
  auto CtrlF = [] {
    win::inject::Key(win::VK_CONTROL, 0, true);
    vz::Touche('F');
    win::inject::Key(win::VK_CONTROL, 0, false);
  };
  CtrlF();
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "cible"; })) << vz::Texte(res);
  Clic("RACC0");
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(res) == "1"; }));
  CtrlF();
  vz::Attend([] { return false; });
  EXPECT_EQ(vz::Texte(res), "1");
  // The object under the mouse: the button clicked.
  Clic("SOURIS");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "SOURIS"; })) << vz::Texte(res);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// Code sets the automatic closing of message boxes: a box its code shows
// afterwards goes by itself once the delay has passed with nothing pressed;
// set off again, the next box waits for the person.
TEST(InfoPersonne, BoxesCloseByThemselvesAfterTheDelayCodeSet) {
  vz::Application(Fenetre());
  win::MsgBoxOnScreen(true);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  auto Clic = [&](const char* name) {
    win::HWND b = vz::Handle(prog.Key(), (std::string("FICHE.") + name).c_str());
    win::RECT r;
    win::GetWindowRect(b, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto Boite = [&] {
    Clic("BOITE");
    win::HWND box = 0;
    return vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; }) ? box : win::HWND{0};
  };
  // Each delay set after the closing was on: whether the box then goes by
  // itself.
  const std::pair<const char*, bool> pas[] = {
      {"AUTO0", false}, {"AUTO", true}, {"AUTONEG", false}, {"AUTO", true}, {"AUTOMAX", false},
  };
  for (const auto& [bouton, closes] : pas) {
    SCOPED_TRACE(bouton);
    Clic("AUTO");
    vz::Attend([] { return false; });  // its code has run
    Clic(bouton);
    vz::Attend([] { return false; });
    win::HWND box = Boite();
    ASSERT_NE(box, 0);
    std::uint32_t shown = win::GetTickCount();
    while (win::IsWindow(box) && win::GetTickCount() - shown < (closes ? 5000u : 1500u)) win::Yield();
    EXPECT_EQ(!win::IsWindow(box), closes);
    if (closes) {
      EXPECT_GE(win::GetTickCount() - shown, 200u);
      continue;
    }
    vz::Touche(win::VK_RETURN);
    EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(box); }));
  }
  win::MsgBoxOnScreen(false);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
