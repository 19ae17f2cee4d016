// Leaving a field as a person does, by Tab or by a click on another field:
// a number outside the bounds of its field, and a date that is no date,
// refuse the move with the field's exit code not run and the focus kept;
// two fields whose entry codes send the focus to each other are stopped
// with a box, and the window goes on taking keys.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/segment.h"
#include "controls/chp_objet.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// A.ENT/SOR ... record themselves in TRACE; B's and C's entry codes send
// the focus to each other when BOUCLE holds "1".
const char kFenetre[] = R"(window FICHE
title "Sorties"
size 300 180
field QTE 60 10 150 -1 "" kind numeric
field DAT 60 40 150 -1 "" kind date mask 2
field A 60 70 150 -1 ""
field B 60 100 60 -1 ""
field C 150 100 60 -1 ""
field BOUCLE 60 130 30 -1 "" hidden
field TRACE 100 130 150 -1 "" hidden length 80
sarbo
module QTE.SOR
var TRACE none flags=ext
code
  PUSHREF TRACE
  PUSHVAL TRACE
  PUSHSTR "sQ,"
  ADD
  ASSIGN
  RET
end
module DAT.SOR
var TRACE none flags=ext
code
  PUSHREF TRACE
  PUSHVAL TRACE
  PUSHSTR "sD,"
  ADD
  ASSIGN
  RET
end
module B.ENT
var BOUCLE none flags=ext
code
  PUSHVAL BOUCLE
  PUSHSTR "1"
  EQ
  JF fin
  PUSHSTR "C"
  CALLBI 0x301 1
fin:
  RET
end
module C.ENT
var BOUCLE none flags=ext
code
  PUSHVAL BOUCLE
  PUSHSTR "1"
  EQ
  JF fin
  PUSHSTR "B"
  CALLBI 0x301 1
fin:
  RET
end
endsarbo
)";

class SortieChamp : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    win::MsgBoxOnScreen(true);
    win::MsgBoxClearJournal();
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
    trace = Champ("TRACE");
  }
  void TearDown() override {
    if (fiche) vz::FermeAuClavier(*prog);
    prog.reset();
    win::MsgBoxOnScreen(false);
  }
  win::HWND Champ(const char* name) { return vz::Handle(prog->Key(), (std::string("FICHE.") + name).c_str()); }
  void Clic(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Clicks into the field, emptied, and types `text`.
  void Remplace(win::HWND h, const char* text) {
    win::SetWindowText(h, "");
    Clic(h);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == h; }));
    win::inject::Type(text);
  }
  // The box the move shows, answered by Return; its text, "" when none
  // came.
  std::string Boite() {
    win::HWND box = 0;
    if (!vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; })) return "";
    vz::Touche(win::VK_RETURN);
    if (!vz::Attend([&] { return !win::IsWindow(box); }) || win::MsgBoxJournal().empty()) return "";
    return win::MsgBoxJournal().back().text;
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, trace = 0;
};

// Lets the tasks run until `ready` or `ms` milliseconds have passed.
bool AttendDurant(std::uint32_t ms, const std::function<bool()>& ready) {
  const std::uint32_t start = win::GetTickCount();
  while (!ready()) {
    if (win::GetTickCount() - start > ms) return false;
    win::Yield();
  }
  return true;
}

// Gives a field a minimum and a maximum, as its window file's description
// would (both kept as 8-byte reals).
bool Bornes(win::HWND field, double lo, double hi) {
  return vz::DansClient(field, [&](void* r) {
    if (!r) return false;
    auto& s = static_cast<kv::FEN_Objet*>(r)->stEntete;
    s.bMin = s.bMax = 1;
    std::memcpy(s.vMin, &lo, sizeof lo);
    std::memcpy(s.vMax, &hi, sizeof hi);
    return true;
  });
}

bool Commence(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// A field with a minimum of 10 and a maximum of 20 (as a window file's
// description carries them): too high, then too low, left by Tab and by a
// click, is refused with the bound's box; within its bounds it lets the
// focus go and its exit code runs once.
TEST_F(SortieChamp, ANumberOutsideItsBoundsKeepsTheFocus) {
  win::HWND qte = Champ("QTE"), a = Champ("A");
  ASSERT_TRUE(Bornes(qte, 10, 20));
  const struct {
    const char* typed;
    bool byTab;
    const char* box;  // the start of the refusal's text, null: the move goes on
  } cases[] = {
      {"25", true, "Valeur sup\xE9rieure \xE0 la borne maximum de QTE"},
      {"5", false, "Valeur inf\xE9rieure \xE0 la borne minimum de QTE"},
      {"25", false, "Valeur sup\xE9rieure \xE0 la borne maximum de QTE"},
      {"15", true, nullptr},
  };
  for (const auto& c : cases) {
    Remplace(qte, c.typed);
    ASSERT_TRUE(vz::Attend([&] { return vz::Texte(qte) == c.typed; })) << vz::Texte(qte);
    if (c.byTab) vz::Touche(win::VK_TAB);
    else Clic(a);
    if (c.box) {
      const std::string box = Boite();
      EXPECT_TRUE(Commence(box, c.box)) << c.typed << ": " << box;
      EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == qte; })) << c.typed;
      EXPECT_EQ(vz::Texte(trace), "") << c.typed;
    } else {
      EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() != qte && vz::Texte(trace) == "sQ,"; }))
          << vz::Texte(trace);
    }
  }
  EXPECT_EQ(win::MsgBoxJournal().size(), 3u);
}

// The bound's box names the bounds as the field's numbers, "[10,20]" for
// a field of whole numbers, not as reals ("[10.000000,20.000000]").
TEST_F(SortieChamp, TheBoundsBoxShowsTheBoundsAsTheFieldsNumbers) {
  win::HWND qte = Champ("QTE");
  ASSERT_TRUE(Bornes(qte, 10, 20));
  Remplace(qte, "25");
  vz::Touche(win::VK_TAB);
  const std::string box = Boite();
  EXPECT_NE(box.find("QTE"), std::string::npos) << box;
  EXPECT_NE(box.find("[10"), std::string::npos) << box;
  EXPECT_EQ(box.find(".000000"), std::string::npos) << box;
}

// Two fields whose entry codes give the focus to each other: the chain is
// stopped by the box that names it, and the window still takes what is
// typed in the field that was left with the focus.
TEST_F(SortieChamp, EntryCodesSendingTheFocusToEachOtherAreStopped) {
  win::HWND b = Champ("B"), c = Champ("C");
  win::SetWindowText(Champ("BOUCLE"), "1");
  Clic(b);
  const std::string box = Boite();
  EXPECT_NE(box.find("Enchainement de traitements au d\xE9part de "), std::string::npos) << box;
  EXPECT_NE(box.find("en train de boucler"), std::string::npos) << box;
  win::HWND focus = 0;
  ASSERT_TRUE(vz::Attend([&] { return (focus = win::GetFocus()) == b || focus == c; }));
  win::SetWindowText(Champ("BOUCLE"), "");
  win::inject::Type("z");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(focus) == "z"; })) << vz::Texte(focus);
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);
}

// A day and month typed alone, 31/02, are completed with the year when the
// field is left; the date they make does not exist: the move is refused,
// the exit code not run, the focus kept. A day that exists lets it go.
TEST_F(SortieChamp, ADateCompletedIntoNoDateKeepsTheFocus) {
  win::HWND dat = Champ("DAT");
  Remplace(dat, "3102");
  win::SetWindowText(trace, "");  // QTE, left for DAT, ran its exit code
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(dat).compare(0, 6, "31/02/") == 0; })) << vz::Texte(dat);
  vz::Touche(win::VK_TAB);
  EXPECT_FALSE(AttendDurant(1000, [&] { return win::GetFocus() != dat; })) << vz::Texte(dat);
  EXPECT_EQ(vz::Texte(trace), "");
  Remplace(dat, "2802");
  win::SetWindowText(trace, "");
  vz::Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() != dat && vz::Texte(trace) == "sD,"; })) << vz::Texte(trace);
  EXPECT_EQ(vz::Texte(dat).compare(0, 6, "28/02/"), 0) << vz::Texte(dat);
}

}  // namespace
