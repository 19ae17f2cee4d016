// Properties read and assigned by a program's code on each kind of
// control: its name, place and width read; its state set to greyed,
// invisible and back, seen on its window and read back; its width set,
// taken by the kinds whose size may change and seen on their window. Each call is one button's click code, run by the
// host, writing what it read into RES.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "vz.h"
#include "win/window.h"

namespace {

struct Genre {
  const char* nom;
  const char* ligne;  // its description line, at (X, Y) with width W
  int x, y, w;
  bool dimensionne;   // a width assigned by code changes it (its options allowing it)
};

// Width 90 for every kind, each on a row of its own.
const Genre kGenres[] = {
    {"CH", "field CH %d %d %d -1 \"\"", 10, 10, 90, false},
    {"LI", "label LI %d %d %d -1 \"Libelle\"", 10, 34, 90, true},
    {"BO", "button BO %d %d %d 20 \"Bouton\"", 10, 56, 90, true},
    {"LS", "list LS %d %d %d 40 \"\"", 10, 80, 90, true},
    {"CO", "combo CO %d %d %d -1 \"\" items \"A,B\"", 10, 124, 90, false},
    {"AS", "scrollbar AS %d %d %d -1 horizontal", 10, 150, 90, true},
    {"SE", "selector SE %d %d %d 50 \"Choix\" options \"Un|Deux\"", 10, 170, 90, false},
    {"CA", "checkboxes CA %d %d %d 50 \"Cases\" options \"Un|Deux\"", 10, 224, 90, false},
    {"TA", "table TA %d %d %d 60\ncolumn C1 60 \"Un\"", 10, 280, 90, false},
};

// The operations, each a module per kind: R<n> reads property n into RES,
// E<v> assigns v to the state, L77 assigns 77 to the width.
struct Operation {
  const char* suffixe;
  std::string (*code)(const char* control);
};

std::string Lit(const char* c, int property) {
  return "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP " + std::to_string(property) + "\n  PUSHVAL " + c +
         "\n  ADD\n  ASSIGN\n";
}
std::string Affecte(const char* c, int property, int value) {
  return "  SETPROP " + std::to_string(property) + "\n  PUSHREF " + c + "\n  PUSHI16 " + std::to_string(value) +
         "\n  ASSIGN\n";
}

const Operation kOperations[] = {
    {"N", [](const char* c) { return Lit(c, 5); }},
    {"Y", [](const char* c) { return Lit(c, 3); }},
    {"X", [](const char* c) { return Lit(c, 4); }},
    {"W", [](const char* c) { return Lit(c, 8); }},
    {"S", [](const char* c) { return Lit(c, 1); }},
    {"G", [](const char* c) { return Affecte(c, 1, 4); }},
    {"I", [](const char* c) { return Affecte(c, 1, 2); }},
    {"Z", [](const char* c) { return Affecte(c, 1, 0); }},
    {"L", [](const char* c) { return Affecte(c, 8, 77); }},
};

std::string Fenetre() {
  std::string d = "window FICHE\ntitle \"Genres\"\nsize 520 360\nfield RES 300 10 200 -1 \"\" length 80\n";
  char line[160];
  for (const Genre& g : kGenres) {
    std::snprintf(line, sizeof line, g.ligne, g.x, g.y, g.w);
    d += std::string(line) + "\n";
  }
  int n = 0;
  for (const Genre& g : kGenres)
    for (const Operation& o : kOperations) {
      std::snprintf(line, sizeof line, "button %s%s %d %d 24 14 \"%s%s\"\n", g.nom, o.suffixe, 300 + 26 * (n % 8),
                    40 + 16 * (n / 8), g.nom, o.suffixe);
      d += line;
      ++n;
    }
  d += "sarbo\n";
  for (const Genre& g : kGenres)
    for (const Operation& o : kOperations)
      d += std::string("module ") + g.nom + o.suffixe + ".SOR\nvar RES none flags=ext\nvar " + g.nom +
           " none flags=ext\ncode\n" + o.code(g.nom) + "  RET\nend\n";
  return d + "endsarbo\n";
}

class ProprietesGenres : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_NE(res, 0);
  }
  void TearDown() override {
    if (win::IsWindow(res)) client->Send("FERME");
    client.reset();
  }
  std::string Run(const Genre& g, const char* op) {
    return vz::ExecuteClic(*client, res, std::string(g.nom) + op);
  }
  std::unique_ptr<vz::Client> client;
  win::HWND res = 0;
};

TEST_F(ProprietesGenres, NamePlaceStateAndWidthOfEveryKind) {
  for (const Genre& g : kGenres) {
    SCOPED_TRACE(g.nom);
    const win::HWND h = vz::Handle(client->Key(), (std::string("FICHE.") + g.nom).c_str());
    ASSERT_NE(h, 0);
    EXPECT_EQ(Run(g, "N"), g.nom);
    EXPECT_EQ(Run(g, "Y"), std::to_string(g.y));
    EXPECT_EQ(Run(g, "X"), std::to_string(g.x));
    EXPECT_EQ(Run(g, "W"), std::to_string(g.w));
    EXPECT_EQ(Run(g, "S"), "0");

    Run(g, "G");
    EXPECT_EQ(Run(g, "S"), "4");
    EXPECT_FALSE(win::IsWindowEnabled(h));
    EXPECT_TRUE(win::IsWindowVisible(h));
    Run(g, "I");
    EXPECT_EQ(Run(g, "S"), "2");
    EXPECT_FALSE(win::IsWindowVisible(h));
    Run(g, "Z");
    EXPECT_EQ(Run(g, "S"), "0");
    EXPECT_TRUE(win::IsWindowVisible(h));
    EXPECT_TRUE(win::IsWindowEnabled(h));

    // Its size options let the width change: labels, buttons, lists and
    // scroll bars take it, on their window too; the other kinds keep theirs.
    vz::DansClient(h, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->cTaille = 0x44; });
    win::RECT before;
    win::GetWindowRect(h, &before);
    Run(g, "L");
    EXPECT_EQ(Run(g, "W"), g.dimensionne ? "77" : "90");
    win::RECT after;
    win::GetWindowRect(h, &after);
    if (g.dimensionne) EXPECT_EQ(after.right - after.left, before.right - before.left - 13);
    else EXPECT_EQ(after.right - after.left, before.right - before.left);
  }
}

}  // namespace
