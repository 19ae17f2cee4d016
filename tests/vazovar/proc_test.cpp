// What the runtime window answers when the system or its own controls ask
// it: a character typed in a list or combo box, the order of two items, the
// system colours and fonts changed, and the test message ending a program.
#include <string>

#include "controls/chp_liste.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "vazovar/gdi.h"
#include "vz.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/task.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Fiche"
size 320 200
field NOM 10 10 120 -1 ""
button OK 140 10 40 16 "OK"
list VILLES 10 40 130 -1 "Villes :" rows 5
combo PAYS 150 40 130 -1 "Pays :" items "France,Italie,Irlande"
table TAB 10 130 280 50
column C1 80 "Un"
)";

// The list's elements, in this order (not sorted).
const char* const kVilles[] = {"  Paris", "\xA0lyon", "Lille", "Nice", "\xE9vian", "EVIAN"};

class Proc : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    client = std::make_unique<vz::Client>();
    ASSERT_EQ(client->Send("OUVRE,FICHE.KVW").code, 3);
    fiche = vz::Handle(client->Key(), "FICHE");
    ASSERT_NE(fiche, 0);
    liste = Controle("FICHE.VILLES");
    combo = Controle("FICHE.PAYS");
    ASSERT_NE(liste, 0);
    ASSERT_NE(combo, 0);
    vz::DansClient(fiche, [&](void*) {
      kv::FEN_Objet* o = Objet("FICHE.VILLES");
      for (const char* v : kVilles) kv::nCHP_InsereElement(o, v, 0, 1);
      return 0;
    });
  }
  void TearDown() override {
    if (win::IsWindow(fiche)) client->Send("FERME");
    client.reset();
  }
  kv::FEN_Objet* Objet(const char* name) {
    return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(client->Key(), name)));
  }
  // The Windows list or combo box inside a control.
  win::HWND Controle(const char* name) {
    return vz::DansClient(fiche, [&](void*) { return Objet(name)->hControle; });
  }
  win::LRESULT CharToItem(win::HWND control, char c, int current) {
    auto ch = static_cast<unsigned char>(c);
    if constexpr (win::crack::kWin32)
      return win::SendMessage(fiche, win::WM_CHARTOITEM, win::MAKELONG(ch, current), control);
    else
      return win::SendMessage(fiche, win::WM_CHARTOITEM, ch, win::MAKELONG(control, current));
  }
  win::LRESULT Compare(int a, int b) {
    auto data = [&](int i) {
      return static_cast<win::DWORD>(win::SendMessage(liste, win::crack::ListMessage(win::LB_GETITEMDATA - win::WM_USER),
                                                      static_cast<win::WPARAM>(i), 0));
    };
    win::COMPAREITEMSTRUCT c{win::ODT_LISTBOX, 0, liste, static_cast<win::UINT>(a), data(a),
                             static_cast<win::UINT>(b), data(b)};
    return win::SendMessage(fiche, win::WM_COMPAREITEM, 0, reinterpret_cast<win::LPARAM>(&c));
  }
  std::unique_ptr<vz::Client> client;
  win::HWND fiche = 0, liste = 0, combo = 0;
};

TEST_F(Proc, ATypedCharacterGoesToTheNextItemThatBeginsWithIt) {
  const struct {
    char c;
    int current;
    int expected;
  } cases[] = {
      {'l', 0, 1},   // past the non-breaking space, the case ignored
      {'L', 1, 2},   // the search starts after the current item
      {'l', 2, 1},   // and wraps once to the start
      {'p', -1, 0},  // no current item: from the first, past the blanks
      {'n', 3, 3},   // the current item itself, last of the round
      {'E', 3, 4},   // an accented letter upper-cased by the runtime's table
      {'e', 4, 5},
      {'x', 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CharToItem(liste, c.c, c.current), c.expected) << c.c << c.current;
  EXPECT_EQ(CharToItem(combo, 'i', 0), 1);
  EXPECT_EQ(CharToItem(combo, 'i', 1), 2);
}

TEST_F(Proc, TwoItemsAreOrderedByTheirTextsWithoutCaseOrAccents) {
  EXPECT_EQ(Compare(2, 3), -1);  // Lille, Nice
  EXPECT_EQ(Compare(3, 2), 1);
  EXPECT_EQ(Compare(4, 5), 0);   // évian, EVIAN
  EXPECT_EQ(Compare(5, 3), -1);
}

// The system's window colour changed: the field, the table's column and the
// window that show it take the new one once told of the section "colors"
// (in any case), and not for another section.
TEST_F(Proc, ObjectsOnSystemColoursTakeTheNewOnesWhenTheColoursSectionChanges) {
  struct Fond {
    std::uint32_t nom, colonne, fenetre;
    std::uint8_t code;
  };
  auto Lit = [&] {
    return vz::DansClient(fiche, [&](void* r) {
      auto* w = static_cast<kv::FEN_Contexte*>(r);
      kv::FEN_Objet* c1 = kv::pTAB_Colonne(kv::pstTAB_Description(Objet("FICHE.TAB")), 0)->pObjet.get();
      kv::GDI_Couleurs nom = Objet("FICHE.NOM")->stCouleurs, col = c1->stCouleurs, win = w->stCouleurs;
      return Fond{nom.dwFond, col.dwFond, win.dwFond, nom.stFond.cCode};
    });
  };
  Fond before = Lit();
  ASSERT_NE(before.code, 0) << "the field's background is no system colour";
  int index = before.code - 1;
  win::COLORREF old = win::GetSysColor(index), changed = win::RGB(1, 2, 3);
  win::SetSysColors(1, &index, &changed);
  win::SendMessage(fiche, win::WM_WININICHANGE, 0, reinterpret_cast<win::LPARAM>("intl"));
  EXPECT_EQ(Lit().nom, before.nom);
  win::SendMessage(fiche, win::WM_WININICHANGE, 0, reinterpret_cast<win::LPARAM>("Colors"));
  Fond after = Lit();
  win::SetSysColors(1, &index, &old);
  EXPECT_EQ(after.nom, changed);
  // Those of them on the same system colour.
  EXPECT_TRUE(before.colonne != old || after.colonne == changed);
  EXPECT_TRUE(before.fenetre != old || after.fenetre == changed);
}

// A cached font taken away from under the cache (the system's fonts
// changed) is made again when the window is told.
TEST_F(Proc, AFontThatNoLongerSelectsIsMadeAgainOnAFontChange) {
  const kv::GDI_Police desc{-13, 0, 700, "Arial", 0, 0, 0, 0, 0, 0, 0, 34};
  auto Selectionne = [&] {
    return vz::DansClient(fiche, [&](void*) {
      win::HDC dc = win::GetDC(0);
      win::HGDIOBJ old = win::SelectObject(dc, kv::hGDI_Police(&desc));
      if (old) win::SelectObject(dc, old);
      win::ReleaseDC(0, dc);
      return old != 0;
    });
  };
  ASSERT_TRUE(Selectionne());
  vz::DansClient(fiche, [&](void*) { return win::DeleteObject(kv::hGDI_Police(&desc)); });
  EXPECT_FALSE(Selectionne());
  win::SendMessage(fiche, win::WM_FONTCHANGE, 0, 0);
  EXPECT_TRUE(Selectionne());
}

// The registered test message ends a program run in test mode, and its
// task; without test mode it changes nothing.
TEST(ProcTest, TheTestMessageEndsAProgramInTestModeOnly) {
  vz::Application("window FICHE\nsize 200 100\nfield NOM 10 10 100 -1 \"\"\n");
  auto msg = win::RegisterWindowMessage("##TEST##");
  {
    vz::Programme prog({"PROG,APP.KVP"});
    win::HWND fiche = vz::Montre(prog, "FICHE");
    ASSERT_NE(fiche, 0);
    win::PostMessage(fiche, msg, 0, 0);
    vz::Attend([] { return false; });
    EXPECT_TRUE(win::IsWindow(fiche));
    EXPECT_TRUE(vz::FermeAuClavier(prog));
  }
  vz::Programme prog({"PROG/RE,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HTASK task = win::GetWindowTask(fiche);
  win::PostMessage(fiche, msg, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(fiche) && !win::IsTask(task); }));
}

}  // namespace
