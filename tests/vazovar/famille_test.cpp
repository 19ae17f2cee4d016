// Every window and field function of Sarbo on one table of cases: each row
// is the click code of one button of a toolkit-built window, run by the
// host (reports in the result block), that pushes the row's arguments,
// calls the function and then writes into the field RES what it answered
// (or "ok" for a function without a result). RES left at "-" shows that
// the code stopped at the call; the message reported, if any, comes back
// in the host's result block. Rows run in order in one client, so that a
// list filled by one row is counted by the next (the rows that close or
// replace the window each in a client of its own). Every function whose
// entry asks for arguments also gets a row with one argument too few,
// which must be a fatal report of 2090, the function not called.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "core/ins.h"
#include "sb/sb.h"
#include "support.h"
#include "vz.h"
#include "win/dialog.h"
#include "win/inject.h"
#include "win/menu.h"
#include "win/msgbox.h"
#include "win/rect.h"
#include "win/task.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/window.h"

namespace {

std::string S(const char* text) { return std::string("  PUSHSTR \"") + text + "\"\n"; }
std::string I(int n) { return "  PUSHI16 " + std::to_string(n) + "\n"; }

// The interpreter reports the call itself: its message is no number of the
// result block.
constexpr int INTERPRETE = -1;

// A row: the function's index and minimum argument count (as the family's
// table gives them), its arguments, whether it answers a value, what RES
// shows afterwards ("#" any number, "-" the code stopped at the call),
// the message reported (0 none) and the answer scripted for its box.
struct Cas {
  int index;
  int minimum;
  std::string arguments;
  int count;
  bool resultat;
  std::string attendu;
  int erreur = 0;
  int reponse = 0;
  std::string premiere = {};  // TAB's first row afterwards ("" not looked at)
};

const std::vector<Cas>& Lignes() {
  static const std::vector<::Cas> rows = {
      // Lists: filled, read, searched, selected, emptied.
      {4, 1, S("LST") + S("Un"), 2, true, "1"},
      {4, 1, S("LST") + S("Trois"), 2, true, "1"},
      {4, 1, S("PASLA") + S("x"), 2, true, "0", 2085},
      {25, 1, S("LST") + S("Deux") + I(2), 3, true, "1"},
      {43, 1, S("LST"), 1, true, "3"},
      {43, 1, S("PASLA"), 1, true, "0", 2085},
      {5, 1, S("LST") + S("Uno") + I(1), 3, false, "ok"},
      {30, 1, S("LST") + S("1"), 2, true, "0"},  // a list has no columns
      {30, 1, S("PASLA"), 1, true, "0", 2085},
      {37, 2, S("LST") + S("Tr"), 2, true, "-1"},  // the whole text by default
      {37, 2, S("LST") + S("trois"), 2, true, "3"},
      {37, 2, S("LST") + S("Tr") + I(0), 3, true, "3"},  // 0: the text begins the element
      {37, 2, S("LST") + S("Tr") + I(1), 3, true, "-1"},  // 1: the whole text
      {37, 2, S("LST") + S("U") + I(0) + I(2), 4, true, "-1"},  // from the second element
      {37, 2, S("PASLA") + S("x"), 2, true, "0", 2085},
      {7, 1, S("LST"), 1, true, "-1"},  // none selected
      {8, 1, S("LST") + S("2"), 2, false, "ok"},
      {7, 1, S("LST"), 1, true, "2"},
      {9, 1, S("LST") + S("2"), 2, false, "ok"},
      {7, 1, S("LST"), 1, true, "-1"},
      {7, 1, S("PASLA"), 1, true, "0", 2085},
      {8, 1, S("PASLA") + S("1"), 2, false, "ok", 2085},
      {9, 1, S("PASLA") + S("1"), 2, false, "ok", 2085},
      {26, 1, S("LST") + S("2"), 2, true, "#"},
      {26, 1, S("PASLA"), 1, true, "0", 2085},
      {6, 1, S("LST") + S("3"), 2, false, "ok"},
      {6, 1, S("PASLA"), 1, false, "ok", 2085},
      {43, 1, S("LST"), 1, true, "2"},
      {58, 1, S("LST"), 1, false, "ok"},
      {58, 1, S("PASLA"), 1, false, "ok", 2085},
      {43, 1, S("LST"), 1, true, "0"},
      {5, 1, S("PASLA") + S("x"), 2, false, "ok", 2085},
      {25, 1, S("PASLA") + S("x"), 2, true, "0", 2085},
      // Tables: rows of two columns separated by TAB; the first row's text
      // afterwards where a row gives it.
      {45, 1, S("TAB") + S("b\\x09" "2"), 2, true, "1"},
      {45, 1, S("TAB") + S("a\\x09" "5"), 2, true, "1"},
      {51, 1, S("TAB") + S("c\\x09" "1") + I(1), 3, true, "1", 0, 0, "c\t1"},
      {55, 1, S("TAB"), 1, true, "3"},
      {55, 1, S("TAB") + S("2"), 2, true, "2"},  // 2: the column count
      {46, 1, S("TAB") + S("z\\x09" "9") + I(1), 3, false, "ok", 0, 0, "z\t9"},
      {48, 1, S("TAB"), 1, true, "2"},  // the first row added became current, then moved down
      {48, 1, S("TAB") + S("2"), 2, true, "2"},  // a value given still reads
      {49, 2, S("TAB") + S("3"), 2, false, "ok"},  // the list's first index becomes current
      {48, 1, S("TAB"), 1, true, "3"},
      {49, 2, S("TAB") + S("1") + I(3), 3, false, "ok"},
      {48, 1, S("TAB"), 1, true, "1"},
      {50, 1, S("TAB") + S("1"), 2, false, "ok"},
      {48, 1, S("TAB"), 1, true, "1"},  // nothing to take out of a table's selection
      {52, 1, S("TAB") + S("1"), 2, false, "ok"},
      {52, 1, S("TAB"), 1, true, "1"},
      {42, 1, S("TAB") + S("P"), 2, false, "ok"},
      {42, 1, S("TAB") + S("2"), 2, false, "ok"},
      {54, 1, S("TAB") + S("a"), 2, true, "-1"},  // a search given to the table itself
      {54, 1, S("C1") + S("A"), 2, true, "3"},  // a column's cells, letters folded
      {54, 1, S("C2") + S("2"), 2, true, "2"},
      {54, 1, S("C1") + S("Z") + I(1) + I(2), 4, true, "-1"},  // from the second row on
      {54, 1, S("C1") + S("") + I(1), 3, true, "-1"},  // the whole cell
      {54, 1, S("C1") + S("") + I(0), 3, true, "1"},  // 0: a cell the value begins
      {116, 1, S("C2"), 1, true, "0"},  // nothing sums a memory table's column
      {53, 1, S("C1") + S("2"), 2, true, "0"},
      {117, 1, S("C1"), 1, true, "1", 0, 0, "a\t5"},
      {117, 1, S("-C1"), 1, true, "1", 0, 0, "z\t9"},
      {117, 1, S("C2") + I(1), 2, true, "1", 0, 0, "b\t2"},  // listed columns sort whatever the mode
      {117, 1, S("TAB") + I(0), 2, true, "1", 0, 0, "b\t2"},  // the keys cleared, nothing sorted
      {117, 1, S("-TAB"), 1, true, "1", 0, 0, "z\t9"},  // every column, descending
      {117, 1, S("TAB,1,2"), 1, true, "1", 0, 0, "a\t5"},
      {117, 1, S("C1\\x09TAB"), 1, true, "0", 2085, 0, "a\t5"},  // a table after a column
      {117, 1, S("PASLA"), 1, true, "0", 2085},
      {100, 1, S("TAB") + S("Nom\\x09" "12"), 2, false, "ok"},
      {100, 1, S("NOM"), 1, false, "-", 2105},
      {47, 1, S("TAB") + S("1"), 2, false, "ok", 0, 0, "b\t2"},
      {55, 1, S("TAB"), 1, true, "2"},
      {59, 1, S("TAB"), 1, false, "ok"},
      {55, 1, S("TAB"), 1, true, "0"},
      {45, 1, S("PASLA") + S("x"), 2, true, "0", 2085},
      {46, 1, S("PASLA") + S("x"), 2, false, "ok", 2085},
      {47, 1, S("PASLA"), 1, false, "ok", 2085},
      {48, 1, S("PASLA"), 1, true, "0", 2085},
      {49, 2, S("PASLA") + S("1"), 2, false, "ok", 2085},
      {50, 1, S("PASLA") + S("1"), 2, false, "ok", 2085},
      {51, 1, S("PASLA") + S("x"), 2, true, "0", 2085},
      {52, 1, S("PASLA"), 1, true, "0", 2085},
      {53, 1, S("PASLA"), 1, true, "0", 2085},
      {54, 1, S("PASLA") + S("x"), 2, true, "0", 2085},
      {55, 1, S("PASLA"), 1, true, "0", 2085},
      {59, 1, S("PASLA"), 1, false, "ok", 2085},
      {42, 1, S("PASLA"), 1, false, "ok", 2085},
      {116, 1, S("PASLA"), 1, true, "0", 2085},
      // The file-table functions on a memory table.
      {39, 1, S("TAB"), 1, false, "ok", 3872},
      {39, 1, S("NOM"), 1, false, "ok", 2105},
      {70, 1, S("TAB"), 1, true, "-1", 3872},
      {73, 1, S("TAB"), 1, false, "ok", 3872},
      {74, 1, S("NOM"), 1, false, "ok", 2105},
      {124, 2, S("TAB") + S("TOUS"), 2, true, "0"},
      {124, 2, S("PASLA") + S("TOUS"), 2, true, "0", 2085},
      {75, 1, S("PASLA"), 1, false, "-", 2108},  // no analysis open: no such file either
      // Boxes and texts.
      {11, 1, S("Oups"), 1, false, "ok"},
      {12, 1, S("Lu") + I(3), 2, false, "ok"},
      {13, 1, S("Oui ?"), 1, true, "1", 0, win::IDYES},
      {13, 1, I(0) + S("Non ?"), 2, true, "0", 0, win::IDNO},
      {17, 1, S("Garder ?"), 1, true, "2", 0, win::IDCANCEL},
      {17, 1, I(0) + S("Garder ?"), 2, true, "0", 0, win::IDNO},
      {18, 0, S("Titre"), 1, false, "ok"},
      {18, 0, I(7), 1, false, "ok"},
      {10, 0, S("Bonjour"), 1, false, "ok"},
      {10, 0, I(12), 1, false, "ok"},
      {20, 0, "", 0, false, "ok"},
      {20, 0, S("ignore"), 1, false, "ok"},
      {24, 0, S("x") + I(1), 2, false, "ok"},
      {36, 0, S("x"), 1, false, "ok"},
      {28, 0, "", 0, true, "4.00A"},
      {28, 0, S("x"), 1, true, "4.00A"},
      {31, 0, S("Oui"), 1, false, "ok"},
      {31, 0, I(0), 1, false, "ok"},
      {44, 0, I(1), 1, false, "ok"},
      {44, 0, S("x"), 1, false, "ok"},
      {33, 0, S("Fiche cliente"), 1, false, "ok"},
      {33, 0, "", 0, false, "ok"},
      // Fields and windows.
      {27, 1, S("VILLE"), 1, false, "ok"},
      {27, 1, S("PASLA"), 1, false, "ok", 2085},
      {84, 0, S("FICHE"), 1, true, "VILLE"},  // the field EcranPremier placed is the next
      {27, 1, S("TAB") + I(1) + I(2), 3, false, "ok"},  // a table's second index: its column
      {84, 0, S("FICHE"), 1, true, "C2"},
      {34, 0, S("FICHE"), 1, true, ""},  // no field holds the input while the host runs code
      {34, 0, S("PASLA"), 1, true, "0", 2081},
      {65, 0, S("FICHE"), 1, true, "-1"},
      {65, 0, S("PASLA"), 1, true, "-", 2081},

      {84, 0, S("PASLA"), 1, true, "-", 2082},
      {114, 0, S("FICHE"), 1, true, "2"},  // a column: its table's current row + 1
      {114, 0, S("PASLA"), 1, true, "-", 2082},
      {68, 0, S("FICHE"), 1, true, "-1"},
      {68, 0, S("PASLA"), 1, true, "-1"},
      {94, 1, S("NOM"), 1, true, "1"},
      {94, 1, S("PASLA"), 1, true, "0"},
      {96, 1, S("NOM"), 1, true, "0"},
      {96, 1, S("PASLA"), 1, true, "0", 2085},
      {89, 0, S("NOM"), 1, true, "#"},
      {89, 0, I(3), 1, true, "-", 2091},
      {89, 0, S("PASLA"), 1, true, "0", 2085},
      {2, 0, S("FICHE"), 1, false, "ok"},
      {2, 0, S("PASLA"), 1, false, "ok"},
      {3, 0, S("FICHE"), 1, false, "ok"},
      {3, 0, S("PASLA"), 1, false, "ok"},
      {16, 0, "", 0, false, "ok"},
      {16, 0, S("x"), 1, false, "ok"},
      {19, 0, I(0), 1, false, "ok"},
      {19, 0, S("x"), 1, false, "ok"},
      {60, 0, "", 0, true, "1"},
      {105, 0, "", 0, true, ""},  // no window gained the focus by code
      {108, 0, "", 0, true, ""},
      {97, 0, "", 0, true, "0"},
      {95, 0, "", 0, true, "0"},
      {76, 0, S("FICHE"), 1, true, "#"},
      {77, 0, S("FICHE"), 1, true, "#"},
      {78, 0, S("FICHE"), 1, true, "#"},
      {79, 0, S("FICHE"), 1, true, "#"},
      {80, 0, S("FICHE"), 1, true, "#"},
      {81, 0, S("FICHE"), 1, true, "#"},
      {82, 0, "", 0, true, "#"},
      {83, 0, "", 0, true, "#"},
      {76, 0, S("PASLA"), 1, true, "-", 2082},
      {77, 0, S("PASLA"), 1, true, "-", 2082},
      {78, 0, S("PASLA"), 1, true, "-", 2082},
      {79, 0, S("PASLA"), 1, true, "-", 2082},
      {80, 0, S("PASLA"), 1, true, "-", 2082},
      {81, 0, S("PASLA"), 1, true, "-", 2082},
      {82, 0, S("PASLA"), 1, true, "-", 2082},
      {83, 0, S("PASLA"), 1, true, "-", 2082},
      {106, 0, S("FICHE"), 1, true, "8"},  // no display state recorded yet
      {106, 0, S("FICHE") + I(0), 2, true, "0"},
      {106, 0, S("FICHE"), 1, true, "0"},
      {106, 0, S("PASLA"), 1, true, "8"},
      {107, 0, S("FICHE"), 1, true, "0"},
      {107, 0, I(1) + I(2) + I(3), 3, true, "-", 2719},
      {21, 0, S("FICHE"), 1, false, "ok"},
      {22, 0, S("FICHE"), 1, false, "ok"},
      {23, 0, S("FICHE"), 1, false, "ok"},
      {22, 0, "", 0, false, "ok"},
      {21, 0, S("PASLA"), 1, false, "ok", 2081},
      {22, 0, S("PASLA"), 1, false, "ok", 2081},
      {23, 0, S("PASLA"), 1, false, "ok", 2081},
      {15, 0, S("PASLA"), 1, false, "ok", 2081},
      {103, 1, S("TROIS=FICHE.KVW"), 1, false, "ok"},
      {60, 0, "", 0, true, "2"},
      {15, 0, S("TROIS"), 1, false, "ok"},
      {104, 1, S("QUATRE=FICHE.KVW"), 1, false, "-", 3873},  // the host's window is modal
      {15, 0, S("QUATRE"), 1, false, "ok", 2081},
      {60, 0, "", 0, true, "1"},
      {14, 1, S("PASLA.KVW"), 1, false, "-", 2081},
      {103, 1, S("PASLA.KVW"), 1, false, "-", 2081},
      // MDI, without a mother.
      {127, 0, "", 0, true, ""},
      {126, 0, "", 0, true, ""},
      {113, 0, "", 0, true, ""},
      {126, 0, S("PASLA"), 1, true, ""},
      {125, 1, S("C"), 1, false, "ok"},
      {112, 1, S("T"), 1, false, "ok"},
      // Menus.
      {61, 1, S("2"), 1, false, "ok"},
      {91, 1, S("2"), 1, true, "4"},
      {35, 1, S("2"), 1, false, "ok"},
      {91, 1, S("FICHE") + S("2"), 2, true, "0"},
      {62, 1, S("2"), 1, false, "ok"},
      {90, 1, S("2"), 1, true, "1"},
      {63, 1, S("FICHE") + S("2"), 2, false, "ok"},
      {90, 1, S("2"), 1, true, "0"},
      {64, 1, S("3"), 1, false, "ok"},
      {91, 1, S("3"), 1, true, "2"},
      {91, 1, S("Rien"), 1, true, "-1"},
      {90, 1, S("Rien"), 1, true, "0"},  // an option not found is not marked
      {90, 1, S("PASLA") + S("2"), 2, true, "0", 2081},
      {91, 1, S("PASLA") + S("2"), 2, true, "0", 2081},
      {101, 1, I(2) + S("Lire"), 2, true, "&Ouvrir"},
      {101, 1, S("FICHE") + I(2), 2, true, "Lire"},
      {101, 1, S("PASLA") + I(2) + S("x"), 3, true, "-", 2082},
      {35, 1, S("PASLA"), 1, false, "ok"},
      // Code by name, timers, bindings, waits.
      {57, 1, S("FICHE.NOM..ENT"), 1, false, "ok"},
      {57, 1, S("FICHE.PASLA..CLIC"), 1, false, "ok", 2111},
      {57, 1, S("PASLA.NOM..ENT"), 1, false, "ok", 2081},
      {85, 0, S("FICHE.NOM..ENT") + I(5000), 2, true, "1"},
      {85, 0, S("FICHE.NOM..ENT") + I(5000), 2, true, "2"},
      {85, 0, "", 0, true, "0"},
      {86, 0, I(2), 1, true, "2"},
      {86, 0, I(7), 1, true, "0"},
      {86, 0, "", 0, true, "1"},
      {85, 0, S("FICHE.PASLA..CLIC") + I(100), 2, true, "0", 2111},
      {119, 3, S("FICHE.NOM..ENT") + S("NOM") + I(0x0201), 3, true, "1"},
      {119, 3, S("FICHE.NOM..ENT") + S("FICHE") + I(0x0201) + I(1), 4, true, "2"},
      {120, 1, I(1), 1, true, "1"},
      {120, 1, I(1), 1, true, "0"},
      {120, 1, I(2), 1, true, "1"},
      {119, 3, I(3) + S("NOM") + I(0x0201), 3, true, "-", 4025},
      {119, 3, S("FICHE.NOM..ENT") + S("PASLA") + I(0x0201), 3, true, "0", 2085},
      {56, 0, I(5), 1, false, "ok"},
      {56, 0, I(-5), 1, false, "ok"},
      {56, 0, S("x"), 1, false, "ok"},
      // The environment, modes, sound, pictures, modules.
      {110, 0, "", 0, true, "PATHEXT=.X"},  // the field shows the first of its lines
      {110, 0, S("path"), 1, true, "PATH=A;B"},  // the line of that name, not one it begins
      {110, 0, S("KVPASLA"), 1, true, ""},
      {66, 0, S("PATHEXT"), 1, true, "PATHEXT=.X"},
      {66, 0, S("KVPASLA"), 1, true, ""},
      {67, 0, "", 0, true, "#"},
      {69, 0, "", 0, true, ""},
      {71, 0, "", 0, true, "#"},
      {72, 0, "", 0, true, "#"},
      {123, 0, "", 0, true, "#"},
      {118, 1, I(1), 1, true, "0"},
      {118, 1, I(0), 1, true, "1"},
      {122, 1, I(1), 1, true, "0"},
      {122, 1, I(0), 1, true, "0"},  // no current file to keep it
      {121, 0, I(0), 1, true, "1"},
      {121, 0, "", 0, true, "0"},
      {115, 1, I(1), 1, true, "0"},
      {115, 1, I(0), 1, true, "1"},
      {102, 1, S("PASTILLE.BMP"), 1, true, "BMP\t12\t12\t24"},
      {102, 1, S("PASLA.BMP"), 1, true, "BAD\t\t\t"},
      {92, 2, I(1) + S("PASTILLE.BMP"), 2, true, "1"},
      {92, 2, I(1) + S("PASLA.BMP"), 2, true, "0"},
      {40, 0, "", 0, false, "ok"},
      {40, 0, S("a") + I(1) + I(2), 3, false, "ok"},
      {41, 0, S("PASLA.WAV"), 1, false, "ok"},
      {41, 0, S("PASLA.WAV") + S("x"), 2, false, "-", 2091},
      {88, 0, I(30) + I(60) + S("Moiti\\xe9"), 3, false, "ok"},
      {88, 0, S("x"), 1, false, "ok"},
      {88, 0, "", 0, false, "ok"},
      {98, 1, S("PASLA"), 1, true, "-", 2669},  // no project
      {99, 1, S("PASLA"), 1, true, "-", 2674},
      {109, 1, I(25), 1, true, "#"},
      {109, 1, S("x"), 1, true, "-", 2085},
      {87, 1, I(25), 1, true, "#"},
  };
  return rows;
}

// Rows that end, replace or leave the code's window: each runs in a client
// of its own, after the others.
const std::vector<Cas>& Derniers() {
  static const std::vector<::Cas> rows = {
      {1, 0, S("VILLE"), 1, false, "-"},
      {1, 0, S("PASLA"), 1, false, "ok", 2085},
      {29, 0, S("F2"), 1, false, "-"},
      {32, 1, S("DEUX=FICHE.KVW"), 1, false, "-"},  // the window is replaced once its events run
      {14, 1, S("DEUX=FICHE.KVW"), 1, false, "ok"},
      {38, 0, S("Fin"), 1, false, ""},  // RES went with its window
      {111, 0, "", 0, false, "-"},
      {15, 0, "", 0, false, "-"},
      {93, 1, S("PASLA"), 1, false, "-", 2081},
      // Numbers the family does not hold: the interpreter's own report.
      {0, 0, "", 0, false, "-", INTERPRETE},
      {128, 0, "", 0, false, "-", INTERPRETE},
  };
  return rows;
}

// What the window is made of: three fields, a list, a table of two
// columns, a message bar, a menu, and one button a row.
std::string Fenetre(const std::vector<::Cas>& rows) {
  std::string d =
      "window FICHE\ntitle \"Fiche\"\nsize 400 320\nframe sizeable\nmaximise on\nminimise on\nmessagebar\n"
      "field NOM 10 10 100 -1 \"\"\nfield VILLE 120 10 100 -1 \"\"\nfield RES 230 10 160 -1 \"\"\n"
      "list LST 10 30 100 60 \"\"\ntable TAB 120 30 270 60\ncolumn C1 100 \"Un\"\ncolumn C2 100 \"Deux\" kind numeric\n"
      "menu 0 \"&Fichier\" number 1\nmenu 1 \"&Ouvrir\" number 2\nmenu 1 \"&Quitter\" number 3\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "button B%zu %zu %zu 14 8 \"\"\n", i, 4 + 16 * (i % 24), 100 + 10 * (i / 24));
    d += line;
  }
  d += "sarbo\nmodule NOM.ENT\ncode\n  RET\nend\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ::Cas& c = rows[i];
    char call[48];
    std::snprintf(call, sizeof call, "  CALLBI 0x%X %d\n", 0x300 | c.index, c.count);
    d += "module B" + std::to_string(i) + ".SOR\nvar RES none flags=ext\ncode\n";
    if (c.resultat) d += "  PUSHREF RES\n  PUSHSTR \"\"\n" + c.arguments + call + "  PUSHRES\n  ADD\n  ASSIGN\n";
    else d += c.arguments + call + "  PUSHREF RES\n  PUSHSTR \"ok\"\n  ASSIGN\n";
    d += "  RET\nend\n";
  }
  return d + "endsarbo\n";
}

// The rows with one argument too few added after the table's.
std::vector<::Cas> AvecManquants() {
  std::vector<::Cas> rows = Lignes();
  std::vector<bool> done(129);
  std::vector<::Cas> all = Lignes();
  all.insert(all.end(), Derniers().begin(), Derniers().end());
  for (const ::Cas& c : all) {
    if (c.minimum == 0 || done[c.index]) continue;
    done[c.index] = true;
    ::Cas few{c.index, c.minimum, "", c.minimum - 1, c.resultat, "-", 2090};
    for (int k = 1; k < c.minimum; ++k) few.arguments += S("x");
    rows.push_back(few);
  }
  rows.insert(rows.end(), Derniers().begin(), Derniers().end());
  return rows;
}

// Lets the tasks run until `ready` or `ms` milliseconds have passed.
bool AttendDurant(std::uint32_t ms, const std::function<bool()>& ready) {
  std::uint32_t start = win::GetTickCount();
  while (!ready()) {
    if (win::GetTickCount() - start > ms) return false;
    win::Yield();
  }
  return true;
}

bool Nombre(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtol(s.c_str(), &end, 10);
  return *end == 0;
}

class Famille : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre(rows));
    const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
    ASSERT_TRUE(kvtest::WriteFile(app + "/PASTILLE.BMP", vz::Pastille()));
    client = std::make_unique<vz::Client>();
    win::MsgBoxClearJournal();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    {
      win::SegmentGuard guard(KvSegment());
      ASSERT_TRUE(kv::bINS_SelectionneClient(client->Key()));
      kv::vINS_FixeEnvironnement("PATHEXT=.X\0PATH=A;B\0");
    }
    fiche = vz::Handle(client->Key(), "FICHE");
    res = vz::Handle(client->Key(), "FICHE.RES");
    ASSERT_TRUE(fiche && res);
  }
  void TearDown() override {
    if (win::IsWindow(fiche)) client->Send("FERME");
    client.reset();
  }
  const std::vector<::Cas> rows = AvecManquants();
  std::unique_ptr<vz::Client> client;
  win::HWND fiche = 0, res = 0;
};

TEST_F(Famille, EveryFunctionOnATableOfCases) {
  std::vector<bool> seen(129);
  const std::size_t last = rows.size() - Derniers().size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ::Cas& c = rows[i];
    seen[c.index] = true;
    if (i >= last) {
      TearDown();
      SetUp();
    }
    if (c.reponse) win::MsgBoxScript({c.reponse});
    kvhost::Reponse r;
    std::string got = vz::ExecuteClic(*client, res, "B" + std::to_string(i), &r);
    std::string what = "row " + std::to_string(i) + ": function " + std::to_string(c.index) + "(" +
                       std::to_string(c.count) + ") key " + r.key + " text " + r.text;
    if (c.attendu == "#") EXPECT_TRUE(Nombre(got)) << what << " got " << got;
    else EXPECT_EQ(got, c.attendu) << what;
    if (c.erreur) {
      EXPECT_EQ(r.key, "*E*") << what;
      EXPECT_EQ(r.text, c.erreur == INTERPRETE ? "" : std::to_string(c.erreur)) << what;
    } else {
      EXPECT_NE(r.key, "*E*") << what;
    }
    if (!c.premiere.empty()) {
      win::HWND table = vz::Handle(client->Key(), "FICHE.TAB");
      std::string first = vz::DansClient(table, [](void* o) {
        const kv::TAB_Tableau* t = kv::pstTAB_Description(static_cast<kv::FEN_Objet*>(o));
        const char* row = t->nLignes ? kv::pszTAB_Ligne(t, 0) : nullptr;
        return std::string(row ? row : "");
      });
      EXPECT_EQ(first, c.premiere) << what;
    }
    if (i < last) continue;
    // What the last rows leave: a key handed back, the window closed or
    // replaced.
    if (c.index == 29) {
      EXPECT_EQ(r.key, "F2") << what;
    } else if (c.index == 14) {
      EXPECT_TRUE(win::IsWindowVisible(vz::Handle(client->Key(), "DEUX"))) << what;
    } else if (c.index == 38) {
      EXPECT_FALSE(win::IsWindow(fiche)) << what;
    }
  }
  for (int index = 1; index <= 127; ++index) EXPECT_TRUE(seen[index]) << index;
}


// Code a person's clicks start, stopped by an error each time: in the
// click code itself, in a procedure of the project it calls, in the same
// code run by a timer (which ends itself first), and bound to a message of
// the window. Far more stops
// than the interpreter nests calls leave the window counting no code under
// way, and code that works runs next.
const char kArrets[] = R"(window FICHE
title "Arrets"
size 300 80
field RES 10 10 150 -1 ""
button DIRECT 10 40 40 16 "D"
button APPEL 55 40 40 16 "A"
button LIE 100 40 40 16 "L"
button TEMPS 145 40 40 16 "T"
button FIN 190 40 40 16 "F"
button OK 235 40 40 16 "O"
sarbo
module FIN.SOR
code
  PUSHI16 0
  CALLBI 0x356 1
  PUSHI16 1
  PUSHI16 0
  DIV
  POP
  RET
end
module DIRECT.SOR
code
  PUSHI16 1
  PUSHI16 0
  DIV
  POP
  RET
end
module APPEL.SOR
var FAUTE none flags=ext
code
  MARKNONE
  CALL FAUTE 0
  RET
end
module LIE.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHSTR "FICHE.DIRECT..CLIC"
  PUSHSTR "FICHE"
  PUSHI16 1124
  CALLBI 0x377 3
  PUSHRES
  ADD
  PUSHSTR "FICHE.OK..CLIC"
  PUSHSTR "FICHE"
  PUSHI16 1125
  CALLBI 0x377 3
  PUSHRES
  ADD
  ASSIGN
  RET
end
module TEMPS.SOR
code
  PUSHSTR "FICHE.FIN..CLIC"
  PUSHI16 2
  CALLBI 0x355 2
  RET
end
module OK.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHVAL RES
  PUSHSTR "o"
  ADD
  ASSIGN
  RET
end
endsarbo
)";

TEST(Arrets, CodeStoppedByErrorsManyTimesLeavesTheWindowSound) {
  // The procedure the click code calls is one of the project's, which
  // opens no window of its own.
  vz::Application(kArrets,
                  "sarbo\nmodule FAUTE\nvar T dyn\ncode\n  PUSHREF T\n  PUSHSTR \"tenu\"\n"
                  "  ASSIGN\n  PUSHI16 1\n  PUSHI16 0\n  DIV\n  POP\n  RET\nend\nendsarbo\n");
  // A host that opens the window and gives it the input again each time
  // code stopped by an error hands it back.
  std::vector<std::string> commands{"PROG,APP.KVP", "OUVRE,FICHE.KVW"};
  commands.resize(400, "ECRAN,SAISIE");
  vz::Programme prog(commands);
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  auto clic = [&](const char* button) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // The stops so far: the interpreter's box of each.
  auto arrets = [] {
    int n = 0;
    for (const win::MsgBoxEntry& b : win::MsgBoxJournal()) n += b.text.find("Division par z") != std::string::npos;
    return n;
  };
  auto imbrication = [&] {
    return vz::DansClient(fiche, [](void* w) { return w ? +static_cast<kv::FEN_Contexte*>(w)->nImbrication : -1; });
  };
  clic("LIE");
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(res) == "12"; })) << vz::Texte(res);
  // After each, code that works runs: OK clicked.
  const struct {
    const char* way;
    std::function<void()> stop;
    std::function<void()> ok;
  } ways[] = {
      {"click", [&] { clic("DIRECT"); }, [&] { clic("OK"); }},
      {"called procedure", [&] { clic("APPEL"); }, [&] { clic("OK"); }},
      {"timer", [&] { clic("TEMPS"); }, [&] { clic("OK"); }},
      {"binding", [&] { win::PostMessage(fiche, win::WM_USER + 100, 0, 0); }, [&] { clic("OK"); }},
  };
  std::string done = "12";
  for (const auto& w : ways) {
    win::MsgBoxClearJournal();
    for (int i = 0; i < 60; ++i) {
      w.stop();
      ASSERT_TRUE(AttendDurant(5000, [&] { return arrets() > i && imbrication() == 0; }))
          << w.way << " stop " << i << ": " << arrets() << " stops, nesting " << imbrication() << ", last box "
          << (win::MsgBoxJournal().empty() ? "" : win::MsgBoxJournal().back().text);
    }
    w.ok();
    done += "o";
    EXPECT_TRUE(AttendDurant(5000, [&] { return vz::Texte(res) == done; })) << w.way << ": " << vz::Texte(res);
    EXPECT_EQ(imbrication(), 0) << w.way;
  }
  vz::FermeAuClavier(prog);
}

// A timer whose code fails each time it runs: every stop shows its box and
// hands back, the timer fires again at its next period, the debugger mode
// its runs switch off comes back each time, and ending it stops it.
TEST(Arrets, ATimerWhoseCodeFailsFiresAgainWithTheDebuggerModeBack) {
  vz::Application(
      "window FICHE\nsize 200 60\nfield RES 10 10 150 -1 \"\"\n"
      "button TEMPS 10 30 40 16 \"T\"\nbutton FIN 55 30 40 16 \"F\"\nbutton TIC 100 30 40 16 \"I\"\nsarbo\n"
      "module TEMPS.SOR\ncode\n  PUSHSTR \"FICHE.TIC..CLIC\"\n  PUSHI16 10\n  PUSHI16 1\n  CALLBI 0x355 3\n  RET\nend\n"
      "module FIN.SOR\ncode\n  PUSHI16 1\n  CALLBI 0x356 1\n  RET\nend\n"
      "module TIC.SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHVAL RES\n  PUSHSTR \"t\"\n  ADD\n"
      "  ASSIGN\n  PUSHI16 1\n  PUSHI16 0\n  DIV\n  POP\n  RET\nend\nendsarbo\n");
  std::vector<std::string> commands{"PROG,APP.KVP", "OUVRE,FICHE.KVW"};
  commands.resize(400, "ECRAN,SAISIE");
  vz::Programme prog(commands);
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  auto clic = [&](const char* button) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto debug = [&] { return vz::DansClient(fiche, [](void*) { return kv::bWrModeDebug(); }); };
  vz::DansClient(fiche, [](void*) { return kv::bWrFixeModeDebug(true); });
  win::MsgBoxClearJournal();
  clic("TEMPS");
  ASSERT_TRUE(AttendDurant(5000, [&] { return vz::Texte(res) == "ttt"; })) << vz::Texte(res);
  std::size_t boxes = 0;
  for (const win::MsgBoxEntry& b : win::MsgBoxJournal()) boxes += b.text.find("Division par z") != std::string::npos;
  EXPECT_GE(boxes, 2u);
  EXPECT_TRUE(debug());
  clic("FIN");
  std::uint32_t start = win::GetTickCount();
  while (win::GetTickCount() - start < 400) win::Yield();
  std::string ended = vz::Texte(res);
  start = win::GetTickCount();
  while (win::GetTickCount() - start < 400) win::Yield();
  EXPECT_EQ(vz::Texte(res), ended);
  EXPECT_TRUE(debug());
  vz::FermeAuClavier(prog);
}

// Multitache waits the hundredths its argument gives with the messages
// processed: a positive wait holds the controls' input meanwhile, a
// negative one does not; either way the code goes on after it.
TEST(Multitache, APositiveWaitHoldsTheInputANegativeOneDoesNot) {
  vz::Application(
      "window FICHE\nsize 200 60\nfield RES 10 10 100 -1 \"\"\n"
      "button PLUS 10 30 40 16 \"P\"\nbutton MOINS 60 30 40 16 \"M\"\nsarbo\n"
      "module PLUS.SOR\nvar RES none flags=ext\ncode\n  PUSHI16 60\n  CALLBI 0x338 1\n"
      "  PUSHREF RES\n  PUSHSTR \"plus\"\n  ASSIGN\n  RET\nend\n"
      "module MOINS.SOR\nvar RES none flags=ext\ncode\n  PUSHI16 -60\n  CALLBI 0x338 1\n"
      "  PUSHREF RES\n  PUSHSTR \"moins\"\n  ASSIGN\n  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  auto flags = [&] { return vz::DansClient(fiche, [](void* w) { return static_cast<kv::FEN_Contexte*>(w)->dwFlags; }); };
  const struct {
    const char* button;
    const char* after;
    bool held;
  } cases[] = {{"PLUS", "plus", true}, {"MOINS", "moins", false}};
  for (const auto& c : cases) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), (std::string("FICHE.") + c.button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(vz::Attend([&] { return (flags() & kv::FEN_ATTENTE) != 0; })) << c.button;
    EXPECT_EQ((flags() & kv::FEN_ATTENTE2) != 0, c.held) << c.button;
    EXPECT_NE(vz::Texte(res), c.after) << c.button;  // not before the wait is over
    EXPECT_TRUE(AttendDurant(3000, [&] { return vz::Texte(res) == c.after; })) << c.button;
    EXPECT_EQ(flags() & (kv::FEN_ATTENTE | kv::FEN_ATTENTE2), 0u) << c.button;
  }
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}


// A window whose buttons a person clicks: boxes of code answered on the
// screen, a code timer started and stopped, menu options changed.
const char kPersonne[] = R"(window FICHE
title "Fiche"
frame thin
size 320 80
field RES 10 10 200 -1 ""
button OUI 10 30 30 16 "O"
button NON 45 30 30 16 "N"
button CONF 80 30 30 16 "C"
button TOP 115 30 30 16 "T"
button STOP 150 30 30 16 "S"
button TIC 185 30 30 16 "I"
button GRIS 220 30 30 16 "G"
button LIB 255 30 30 16 "L"
menu 0 "&Fichier" number 1
menu 1 "&Ouvrir" number 2
menu 1 "&Quitter" number 3
sarbo
module OUI.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHSTR "Continuer ?"
  CALLBI 0x30D 1
  PUSHRES
  ADD
  ASSIGN
  RET
end
module NON.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHI16 0
  PUSHSTR "Effacer ?"
  CALLBI 0x30D 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
module CONF.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  PUSHI16 2
  PUSHSTR "Garder ?"
  CALLBI 0x311 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
module TOP.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  ASSIGN
  PUSHSTR "FICHE.TIC..CLIC"
  PUSHI16 5
  CALLBI 0x355 2
  RET
end
module STOP.SOR
code
  PUSHI16 1
  CALLBI 0x356 1
  RET
end
module TIC.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHVAL RES
  CALLBI 0x355 0
  PUSHRES
  ADD
  ASSIGN
  RET
end
module GRIS.SOR
var RES none flags=ext
code
  PUSHSTR "2"
  CALLBI 0x33D 1
  PUSHSTR "3"
  CALLBI 0x340 1
  PUSHREF RES
  PUSHSTR "gris"
  ASSIGN
  RET
end
module LIB.SOR
code
  PUSHI16 2
  PUSHSTR "&Lire"
  CALLBI 0x365 2
  RET
end
endsarbo
)";

class Personne : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kPersonne);
    win::MsgBoxOnScreen(true);
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  void TearDown() override {
    if (fiche) vz::FermeAuClavier(*prog);
    prog.reset();
    win::MsgBoxOnScreen(false);
  }
  void Clic(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Clic(const char* button) { Clic(vz::Handle(prog->Key(), (std::string("FICHE.") + button).c_str())); }
  // The box a click on the button shows, 0 none.
  win::HWND Boite(const char* button) {
    win::SetWindowText(res, "-");
    Clic(button);
    win::HWND box = 0;
    vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; });
    return box != fiche ? box : 0;
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, res = 0;
};

// Yes/No and Yes/No/Cancel boxes of code take their default button from
// their arguments, and the code goes on with what the person answered:
// Enter on the default, Escape, or a click on a button.
TEST_F(Personne, BoxesOfCodeAreAnsweredOnTheScreen) {
  const struct {
    const char* button;
    int key;   // 0: a click on the No button
    const char* result;
  } cases[] = {{"OUI", win::VK_RETURN, "1"}, {"NON", win::VK_RETURN, "0"}, {"CONF", win::VK_ESCAPE, "2"},
               {"CONF", win::VK_RETURN, "2"}, {"OUI", 0, "0"}};
  for (const auto& c : cases) {
    win::HWND box = Boite(c.button);
    ASSERT_NE(box, 0) << c.button;
    if (c.key) vz::Touche(static_cast<win::UINT>(c.key));
    else Clic(win::GetDlgItem(box, win::IDNO));
    ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(box); })) << c.button;
    EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == c.result; })) << c.button << " " << vz::Texte(res);
  }
}

// A code timer started by a click runs its code every period, each run
// told its timer's number, until a click ends it.
TEST_F(Personne, ATimerStartedByCodeRunsUntilCodeEndsIt) {
  Clic("TOP");
  ASSERT_TRUE(AttendDurant(3000, [&] { return vz::Texte(res).size() >= 3; })) << vz::Texte(res);
  EXPECT_EQ(vz::Texte(res).find_first_not_of('1'), std::string::npos) << vz::Texte(res);
  Clic("STOP");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == vz::Handle(prog->Key(), "FICHE.STOP"); }));
  std::string after = vz::Texte(res);
  EXPECT_FALSE(AttendDurant(300, [&] { return vz::Texte(res) != after; })) << vz::Texte(res);
}

// Menu options greyed, hidden and renamed by code change the menu bar's
// pop-up as the person sees it.
TEST_F(Personne, MenuOptionsChangedByCodeShowOnTheMenu) {
  win::HMENU popup = win::GetSubMenu(win::GetMenu(fiche), 0);
  ASSERT_NE(popup, 0);
  ASSERT_EQ(win::GetMenuItemCount(popup), 2);
  Clic("GRIS");
  ASSERT_TRUE(vz::Attend([&] { return win::GetMenuItemCount(win::GetSubMenu(win::GetMenu(fiche), 0)) == 1; }));
  popup = win::GetSubMenu(win::GetMenu(fiche), 0);
  EXPECT_NE(win::GetMenuState(popup, 0, win::MF_BYPOSITION) & win::MF_GRAYED, 0);
  Clic("LIB");
  char text[32] = {};
  EXPECT_TRUE(vz::Attend([&] {
    win::GetMenuString(win::GetSubMenu(win::GetMenu(fiche), 0), 0, text, sizeof text, win::MF_BYPOSITION);
    return std::string(text) == "&Lire";
  })) << text;
}

}  // namespace
