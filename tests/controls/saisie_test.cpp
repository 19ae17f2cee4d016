// Input fields typed into as a person does: keys posted to a window of a
// program built by the toolkit, each field typing through its mask (a date
// picture, a numeric text, an identifier filter), pasting through the
// clipboard, and the move to the next field when a field is full.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/chp_desc.h"
#include "controls/chp_menuedition.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/masque/msq.h"
#include "vazovar/fen.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "bmp.h"
#include "support.h"
#include "vazovar/eve_file.h"
#include "vz.h"
#include "win/menu.h"
#include "win/clipboard.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/localheap.h"
#include "win/memory.h"
#include "win/profile.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Saisie"
size 280 130
field DATE 80 10 150 -1 "Date :" kind date
field NUM 80 40 150 -1 "Montant :" kind numeric
field CODE 80 70 150 -1 "Code :" length 12
button OK 80 100 70 24 "OK" default
)";

std::string Texte(win::HWND h) {
  char t[64] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

// Gives a field its mask as window loading hands it over: the mask text in
// a block of its own (kept for the window's life), the kind, the filter.
class Masques {
 public:
  ~Masques() {
    for (win::HGLOBAL h : blocks_) {
      win::GlobalUnlock(h);
      win::GlobalFree(h);
    }
  }
  kv::FEN_Objet* Donne(win::HWND field, std::int16_t kind, const char* mask, std::int16_t filter,
                       std::uint16_t options) {
    auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(field));
    if (!o) return nullptr;
    auto* d = kv::pCHP_Description<kv::CHP_DescSaisie>(o);
    d->bGereMasque = 1;
    d->cGenreMasque = static_cast<std::uint8_t>(kind);
    d->nFiltre = filter;
    d->wOptionsMasque = options;
    d->lpMasque = 0;
    if (mask) {
      win::HGLOBAL h = win::GlobalAlloc(win::GMEM_ZEROINIT, 64);
      auto* p = static_cast<char*>(win::GlobalLock(h));
      std::strcpy(p, mask);
      d->lpMasque = win::FarFromPtr(p);
      blocks_.push_back(h);
    }
    return o;
  }

 private:
  std::vector<win::HGLOBAL> blocks_;
};

using vz::Presse;

TEST(Saisie, FieldsTypeThroughTheirMasksAsAPersonTypes) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND date = vz::Handle(prog.Key(), "FICHE.DATE"), num = vz::Handle(prog.Key(), "FICHE.NUM");
  win::HWND code = vz::Handle(prog.Key(), "FICHE.CODE");
  ASSERT_TRUE(date && num && code);
  Masques masks;
  ASSERT_TRUE(masks.Donne(date, kv::MSQ_DATE, "JJ/MM/AAAA", 0, kv::CHP_MASQUE_SUIVANT));
  ASSERT_TRUE(masks.Donne(num, kv::MSQ_NUMERIQUE, "+9.999,99", 0, 0));
  kv::FEN_Objet* codeField = masks.Donne(code, kv::MSQ_FILTRE, nullptr, 14, 0);
  ASSERT_TRUE(codeField);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == date; }));

  // A day of 35 is refused and its second digit emptied; the separators
  // come by themselves; the full date moves the focus on.
  win::inject::Type("35");
  EXPECT_TRUE(vz::Attend([&] { return Texte(date) == "3_"; })) << Texte(date);
  win::inject::Type("31x122026");
  EXPECT_TRUE(vz::Attend([&] { return Texte(date) == "31/12/2026"; })) << Texte(date);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == num; }));

  // A sign, four integer digits at most, the point read as the decimal
  // comma; Backspace takes the last character back.
  win::inject::Type("-12345.5");
  EXPECT_TRUE(vz::Attend([&] { return Texte(num) == "-1234,5"; })) << Texte(num);
  Touche(win::VK_BACK);
  EXPECT_TRUE(vz::Attend([&] { return Texte(num) == "-1234,"; })) << Texte(num);

  // Left by Tab, the number shows in its mask's form. Pasting types the
  // clipboard's text through the filter: an identifier in capitals, the
  // leading digit refused.
  win::inject::Type("\t");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == code; }));
  EXPECT_EQ(Texte(num), "-1.234,00");
  Presse("9ab_c1");
  win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Key(win::VK_INSERT, 0x100, true);
  win::inject::Key(win::VK_INSERT, 0x100, false);
  win::inject::Key(win::VK_SHIFT, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return Texte(code) == "AB_C1"; })) << Texte(code);
  EXPECT_TRUE(kv::bCHP_EstModifie(codeField));
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/saisie.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// Whether the field's own block holds `text` (the EDIT keeps its text in
// the local heap of that block, not in the runtime's data segment).
bool DansSonTas(const kv::FEN_Objet* o, const std::string& text) {
  const win::HGLOBAL h = o->hTas;
  const auto* p = static_cast<const char*>(win::GlobalLock(h));
  if (!p) return false;
  const std::string bytes(p, win::GlobalSize(h));
  win::GlobalUnlock(h);
  return bytes.find(text + '\0') != std::string::npos;
}

// Each input field's text lives in the local heap of its own block, handed
// to its EDIT as its instance; a long text grows that block.
TEST(Saisie, EachFieldKeepsItsTextInItsOwnLocalHeap) {
  vz::Application(R"(window FICHE
title "Tas"
size 280 100
field NOM 80 10 150 -1 "Nom :"
field NOTE 80 40 150 -1 "Note :" length 3000
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), note = vz::Handle(prog.Key(), "FICHE.NOTE");
  auto* oNom = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(nom));
  auto* oNote = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(note));
  ASSERT_TRUE(oNom && oNote);
  ASSERT_TRUE(oNom->hTas && oNote->hTas);
  EXPECT_NE(oNom->hTas, oNote->hTas);
  EXPECT_EQ(win::GetWindowWord(nom, win::GWW_HINSTANCE), oNom->hTas);
  EXPECT_TRUE(win::HasLocalHeap(oNom->hTas));

  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  win::inject::Type("Martin\t");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == note; }));
  win::inject::Type("court");
  ASSERT_TRUE(vz::Attend([&] { return Texte(note) == "court"; })) << Texte(note);
  EXPECT_TRUE(DansSonTas(oNom, "Martin"));
  EXPECT_FALSE(DansSonTas(oNom, "court"));
  EXPECT_TRUE(DansSonTas(oNote, "court"));

  // Far more than the block's first 144 bytes: its heap grows.
  const std::string longue(2000, 'x');
  win::SetWindowText(note, longue.c_str());
  EXPECT_EQ(win::GetWindowTextLength(note), 2000);
  EXPECT_GT(win::GlobalSize(oNote->hTas), 2000u);
  EXPECT_TRUE(DansSonTas(oNote, longue));

  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// Two buttons and a field share Alt+A: successive presses reach them in
// turn, the buttons clicked (their code counts the clicks in the field),
// the field given the focus.
TEST(Saisie, ShortcutsCycleAmongTheControlsSharingAKey) {
  vz::Application(R"(window FICHE
title "Raccourcis"
size 280 130
field NOM 80 10 150 -1 ""
field AUTRE 80 40 150 -1 "&Autre"
button B1 20 90 70 24 "&Ajouter"
button B2 100 90 70 24 "&Annuler"
sarbo
module B1.SOR
var NOM none flags=ext
const T "un"
code
  PUSHREF NOM
  PUSHSTR T
  ASSIGN
  RET
end
module B2.SOR
var NOM none flags=ext
const T "deux"
code
  PUSHREF NOM
  PUSHSTR T
  ASSIGN
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), autre = vz::Handle(prog.Key(), "FICHE.AUTRE");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  auto altA = [] {
    win::inject::Key(win::VK_MENU, 0, true);
    Touche('A');
    win::inject::Key(win::VK_MENU, 0, false);
  };
  altA();
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == autre; }));
  altA();
  EXPECT_TRUE(vz::Attend([&] { return Texte(nom) == "un"; })) << Texte(nom);
  altA();
  EXPECT_TRUE(vz::Attend([&] { return Texte(nom) == "deux"; })) << Texte(nom);
  // Round again: the field.
  altA();
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == autre; }));
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// The masks a window file gives its fields, handed over by window loading:
// a predefined date mask, a mask text written with the regional separators,
// a filter, a text picture, a time mask, a currency field's default mask,
// numbers beyond their tables; US settings turn the separators round. Typed into as a person types,
// refused characters left out; a field left by Tab shows its value again
// in its mask's form (a date typed in part completed from today, a time's
// minutes filled, a number grouped with its decimals).
TEST(Saisie, LoadedFieldsTypeThroughTheMasksTheirEntriesName) {
  struct Cas {
    const char* field;
    const char* typed;
    const char* shown;
    std::string left;  // shown once left by Tab; empty: not left
  };
  const kv::MSQ_Jour today = kv::stMSQ_Aujourdhui();
  auto completed = [&](char sep) {
    char t[32];
    std::snprintf(t, sizeof t, "12%c%02d%c%04d", sep, today.nMois, sep, today.nAnnee);
    return std::string(t);
  };
  struct Reglage {
    const char* decimal;
    const char* thousands;
    const char* date;
    const char* mask;  // NUM's mask text once loaded
    std::vector<Cas> cases;
  } reglages[] = {
      {",", ".", "/", "+9.999,99",
       {{"DATE", "31122026", "31/12/2026", ""}, {"NUM", "-12345.5", "-1234,5", "-1.234,50"},
        {"CODE", "9ab_c1", "AB_C1", ""}, {"CP", "54a0x00", "54000", ""}, {"HEURE", "295", "2_", "20:00"}}},
      {".", ",", "-", "+9,999.99",
       {{"NUM", "1234.56", "1234.56", "1,234.56"}, {"DATE", "1x2", "12-", completed('-')},
        {"HEURE", "x07", "07:", "07:00"}}},
  };
  for (const Reglage& r : reglages) {
    vz::Application(R"(window FICHE
title "Masques"
size 280 250
field DATE 80 10 150 -1 "" kind date mask 2
field NUM 80 40 150 -1 "" kind numeric mask "+9.999,99" intl
field CODE 80 70 150 -1 "" mask 14 length 12
field CP 80 100 150 -1 "" mask "99999" length 5
field MONT 80 130 150 -1 "" kind currency mask 1
field HEURE 80 160 150 -1 "" kind time mask 1
field FIL 80 190 60 -1 "" mask 20
field D9 150 190 60 -1 "" kind date mask 9
)");
    win::WriteProfileString("intl", "sDecimal", r.decimal);
    win::WriteProfileString("intl", "sDate", r.date);
    win::WriteProfileString("intl", "sThousand", r.thousands);
    win::WriteProfileString("intl", "iCurrDigits", "2");
    vz::Programme prog({"PROG,APP.KVP"});
    win::HWND fiche = 0;
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    auto desc = [&](const char* name) {
      auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
      return kv::pCHP_Description<kv::CHP_DescSaisie>(o);
    };
    auto mask = [](const kv::CHP_DescSaisie* d) {
      const char* m = static_cast<const char*>(win::PtrFromFar(d->lpMasque));
      return std::string(m ? m : "");
    };
    EXPECT_EQ(mask(desc("FICHE.NUM")), r.mask);
    char wanted[kv::MSQ_TAILLE];
    kv::vMSQ_MasqueNumDefaut(wanted);
    EXPECT_EQ(mask(desc("FICHE.MONT")), wanted);
    // The description is packed: its fields are read by value.
    const std::int16_t filter = desc("FICHE.CODE")->nFiltre;
    const win::FARPTR codeMask = desc("FICHE.CODE")->lpMasque;
    EXPECT_EQ(filter, 14);
    EXPECT_EQ(codeMask, 0u);
    // Numbers beyond the tables, checked at loading: a filter past 15 is
    // none; a date mask past 7 is the default order's.
    const std::int16_t none = desc("FICHE.FIL")->nFiltre;
    const std::uint8_t handled = desc("FICHE.FIL")->bGereMasque;
    EXPECT_EQ(none, 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(mask(desc("FICHE.D9")), mask(desc("FICHE.DATE")));
    for (const Cas& c : r.cases) {
      win::HWND h = vz::Handle(prog.Key(), (std::string("FICHE.") + c.field).c_str());
      win::RECT rc;
      win::GetWindowRect(h, &rc);
      win::inject::Click(rc.right - 4, (rc.top + rc.bottom) / 2);
      ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == h; })) << c.field;
      win::inject::Type(c.typed);
      EXPECT_TRUE(vz::Attend([&] { return Texte(h) == c.shown; })) << c.field << ": " << Texte(h);
      if (c.left.empty()) continue;
      Touche(win::VK_TAB);
      EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() != h && Texte(h) == c.left; })) << c.field << ": " << Texte(h);
    }
    win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
    ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  }
}

// The edit popup menu: its entries enabled by the object and the
// clipboard (paste with a text, the fourth entry then "Insérer && coller";
// an image pastes the name of a picture file; a table inserts and
// deletes, never pastes); shown by its event for the object it is
// pending for, an entry chosen by keys; an input field's control does not
// take the command, so nothing is posted and the popup is no longer
// pending.
TEST(Saisie, TheEditPopupMenuFollowsTheObjectAndTheClipboard) {
  vz::Application("window FICHE\nsize 220 120\nfield NOM 10 10 120 -1 \"\"\nimage IMG 150 10 -1 -1 \"CARRE.BMP\"\n"
                  "table TAB 10 40 200 70\ncolumn C 100 \"Nom\"\n");
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  ASSERT_TRUE(kvtest::WriteFile(app + "/CARRE.BMP", chptest::Bmp(8, 8, [](int, int) { return 0x0000FFu; })));
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  auto objet = [&](const char* name) {
    return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
  };
  kv::FEN_Objet *nom = objet("FICHE.NOM"), *img = objet("FICHE.IMG"), *tab = objet("FICHE.TAB");
  ASSERT_TRUE(nom && img && tab);
  win::HMENU menu = vz::DansClient(fiche, [](void*) { return kv::hCHP_MenuEdition(); });
  ASSERT_TRUE(menu);
  auto etats = [&](kv::FEN_Objet* o) {
    // Each entry: 1 enabled, 0 greyed; then the fourth entry's text.
    std::string out;
    vz::DansClient(fiche, [&](void*) {
      kv::vCHP_PrepareMenuEdition(o);
      return 0;
    });
    for (int i = 0; i < 5; ++i)
      out += (win::GetMenuState(menu, i, win::MF_BYPOSITION) & win::MF_GRAYED) ? '0' : '1';
    char text[64] = {};
    win::GetMenuString(menu, 3, text, sizeof text, win::MF_BYPOSITION);
    return out + " " + text;
  };
  const struct {
    const char* clipboard;  // null: emptied
    kv::FEN_Objet* object;
    const char* expected;
  } kCas[] = {
      // An image leaves the fourth entry's text as it was.
      {nullptr, nom, "11000 Ins\xE9rer"},
      {"Dupont", img, "11000 Ins\xE9rer"},
      {"C:\\APP\\CARRE.BMP", img, "11100 Ins\xE9rer"},
      {"Dupont", nom, "11100 Ins\xE9rer && coller"},
      {"Dupont", tab, "11011 Ins\xE9rer && coller"},
  };
  for (const auto& c : kCas) {
    if (c.clipboard) {
      Presse(c.clipboard);
    } else {
      ASSERT_TRUE(win::OpenClipboard(0));
      win::EmptyClipboard();
      win::CloseClipboard();
    }
    EXPECT_EQ(etats(c.object), c.expected) << (c.clipboard ? c.clipboard : "");
  }

  // Shown for the field by its event, "Coller" chosen by keys: the field's
  // control does not take it, its text stays, the popup is no longer
  // pending.
  vz::DansClient(fiche, [&](void*) {
    kv::vCHP_NoteMenuEdition(nom, 1, 30, 60);
    return kv::bEVE_PosteEvenement(nom->pFenetre.get(), kv::EVE_MENU_EDITION, nom);
  });
  win::PostMessage(fiche, win::WM_NULL, 0, 0);  // the program's loop wakes to its events
  ASSERT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) != 0; }));
  for (win::UINT vk : {win::VK_DOWN, win::VK_DOWN, win::VK_DOWN, win::VK_RETURN}) Touche(vk);
  kv::CHP_MenuEdition pending{};
  EXPECT_TRUE(vz::Attend([&] { return !vz::DansClient(fiche, [&](void*) { return kv::bCHP_LitMenuEdition(&pending); }); }));
  EXPECT_EQ(Texte(nom->hControle), "");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A right click on a row of a table that offers the edit menu shows it;
// an entry chosen by keys reaches the cell editor, which takes it:
// "Supprimer" deletes the current row, "Couper" puts it in the clipboard
// and deletes it, "Insérer" puts the clipboard's text in as a row before
// the current one. A table without the offer shows no menu.
TEST(Saisie, TheEditPopupMenuOfATableCutsInsertsAndDeletesRows) {
  std::string d = "window FICHE\nsize 320 170\ntable TAB 10 10 140 120 flags 0E82\ncolumn C 100 \"Nom\"\n"
                  "table AUTRE 170 10 140 120 flags 0682\ncolumn D 100 \"Nom\"\nsarbo\nmodule FENETRE.INF\ncode\n";
  for (const char* table : {"TAB", "AUTRE"})
    for (const char* row : {"Dupont", "Martin", "Bernard"})
      d += std::string("  PUSHSTR \"") + table + "\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x32D 2\n";
  vz::Application(d + "  RET\nend\nendsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(+fiche, 0);
  auto objet = [&](const char* name) {
    return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
  };
  auto table = [&](const char* name) { return kv::pstTAB_Description(objet(name)); };
  // The descriptions are looked up each time: a table's block may move.
  auto lignes = [&](const char* name) { return +table(name)->nLignes; };
  ASSERT_TRUE(vz::Attend([&] { return lignes("FICHE.TAB") == 3 && lignes("FICHE.AUTRE") == 3; }));
  auto point = [&](const char* name, int row) {
    win::RECT r;
    win::GetWindowRect(objet(name)->hObjet, &r);
    const kv::TAB_Tableau* t = table(name);
    win::RECT rows = t->rcLignes;  // packed: by value
    int step = t->nPas;
    return win::POINT{static_cast<std::int16_t>(r.left + rows.left + 40),
                      static_cast<std::int16_t>(r.top + rows.top + step * row + step / 2)};
  };
  // Martin's row made current, then right-clicked.
  win::POINT p = point("FICHE.TAB", 1);
  win::inject::Click(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return table("FICHE.TAB")->nLigneCourante == 1; })) << table("FICHE.TAB")->nLigneCourante;
  win::inject::Click(p.x, p.y, win::inject::Button::right);
  ASSERT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) != 0; }));
  for (win::UINT vk : {win::VK_UP, win::VK_RETURN}) Touche(vk);
  ASSERT_TRUE(vz::Attend([&] { return lignes("FICHE.TAB") == 2; })) << lignes("FICHE.TAB");
  auto rangs = [&] {
    const kv::TAB_Tableau* t = table("FICHE.TAB");
    std::string all;
    for (int i = 0; i < t->nLignes; ++i) all += std::string(i ? "," : "") + kv::pszTAB_Ligne(t, static_cast<std::int16_t>(i));
    return all;
  };
  EXPECT_EQ(rangs(), "Dupont,Bernard");
  // Bernard cut: the first entry.
  Presse("");
  p = point("FICHE.TAB", 1);
  win::inject::Click(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return table("FICHE.TAB")->nLigneCourante == 1; }));
  win::inject::Click(p.x, p.y, win::inject::Button::right);
  ASSERT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) != 0; }));
  for (win::UINT vk : {win::VK_DOWN, win::VK_RETURN}) Touche(vk);
  EXPECT_TRUE(vz::Attend([&] { return rangs() == "Dupont" && vz::PressePapiers() == "Bernard"; }))
      << rangs() << " / " << vz::PressePapiers();
  // Put back before Dupont: "Insérer", above "Supprimer" ("Coller" stays
  // greyed on a table).
  p = point("FICHE.TAB", 0);
  win::inject::Click(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return table("FICHE.TAB")->nLigneCourante == 0; }));
  win::inject::Click(p.x, p.y, win::inject::Button::right);
  ASSERT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) != 0; }));
  for (win::UINT vk : {win::VK_UP, win::VK_UP, win::VK_RETURN}) Touche(vk);
  EXPECT_TRUE(vz::Attend([&] { return rangs() == "Bernard,Dupont"; })) << rangs();

  p = point("FICHE.AUTRE", 1);
  win::inject::Click(p.x, p.y, win::inject::Button::right);
  kv::CHP_MenuEdition pending{};
  vz::Attend([] { return false; });  // the tasks run the click through
  EXPECT_EQ(win::FindWindow("#32768", nullptr), win::HWND{0});
  EXPECT_FALSE(vz::DansClient(fiche, [&](void*) { return kv::bCHP_LitMenuEdition(&pending); }));
  EXPECT_EQ(lignes("FICHE.AUTRE"), 3);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
