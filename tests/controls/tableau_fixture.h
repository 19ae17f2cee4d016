// What the table tests share: a program whose window FICHE holds the table
// TAB, filled by the window's opening code with 12 rows; its record, its
// rows and the screen place of its window; the program closed by Alt+F4.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "display/png.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/window.h"

namespace vz {

inline std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

class TableauFixture : public ::testing::Test {
 public:
  kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  std::string Ligne(std::int16_t row) const { return kv::pszTAB_Ligne(T(), row); }
  // A person's click on the window's button of that name.
  void Bouton(const char* name) const {
    win::RECT b;
    win::GetWindowRect(Handle(prog->Key(), (std::string("FICHE.") + name).c_str()), &b);
    win::inject::Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  kv::FEN_Objet* Colonne(std::int16_t n) const { return kv::pTAB_Colonne(T(), n)->pObjet.get(); }
  // A field operation on a column (`index` from 1, 0 none), run in the
  // program's client. The value and the read's buffer lie in a global
  // block, as far addresses reach them.
  std::string Operation(std::int16_t code, std::int16_t column, std::int16_t index, const char* value = "",
                        std::uint16_t options = 0) {
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, 256);
    char* block = static_cast<char*>(win::GlobalLock(h));
    std::snprintf(block, 256, "%s", value);
    DansClient(fiche, [&](void*) {
      kv::CHP_Operation op{};
      kv::FEN_Objet* target = kv::pstCHP_PrepareManip(code, index, Colonne(column), &op);
      op.lpValeur = win::FarFromPtr(block);
      op.wOptions = options;
      return target ? kv::nCHP_Manip(target, &op, 0) : 0;
    });
    std::string out = block;
    win::GlobalUnlock(h);
    win::GlobalFree(h);
    return out;
  }

 protected:
  void Ouvre(const std::string& window) {
    Application(window);
    prog = std::make_unique<Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(Attend([&] { return (fiche = Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    win::HWND h = Handle(prog->Key(), "FICHE.TAB");
    table = h ? static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)) : nullptr;
    ASSERT_TRUE(table && table->nType == kv::O_TABLEAU);
    ASSERT_TRUE(Attend([&] { return T()->nLignes == 12; })) << T()->nLignes;
    win::GetWindowRect(table->hObjet, &ecran);
  }
  void TearDown() override {
    if (!prog) return;
    win::inject::Key(win::VK_MENU, 0, true);
    win::inject::Key(win::VK_F4, 0, true);
    win::inject::Key(win::VK_F4, 0, false);
    win::inject::Key(win::VK_MENU, 0, false);
    EXPECT_TRUE(Attend([&] { return prog->Done(); }));
  }

  std::unique_ptr<Programme> prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
  win::RECT ecran{};
};

// A window "FICHE" of tables of two columns "Un" and "Deux" (each given as
// "NAME X Y W H options"), every one filled with `rows` at opening; the
// program closed by keys.
class Tables {
 public:
  Tables(const char* title, const std::vector<std::string>& tables, const std::vector<const char*>& rows,
         const char* size = "380 150")
      : prog_((Installe(title, tables, rows, size), std::vector<std::string>{"PROG,APP.KVP"})) {
    fiche = vz::Montre(prog_, "FICHE");
    if (!fiche) return;
    const std::string last = tables.back().substr(0, tables.back().find(' '));
    vz::Attend([&] { return T(last.c_str())->nLignes == static_cast<std::int16_t>(rows.size()); });
  }
  ~Tables() { EXPECT_TRUE(vz::FermeAuClavier(prog_)); }
  kv::TAB_Tableau* T(const char* name) const {
    const std::string full = std::string("FICHE.") + name;
    return kv::pstTAB_Description(static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog_.Key(), full.c_str()))));
  }
  win::HWND Fenetre(const char* name) const {
    return vz::Handle(prog_.Key(), (std::string("FICHE.") + name).c_str());
  }
  void Golden(const char* file) const {
    std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + file, 0, 0);
    EXPECT_TRUE(why.empty()) << why;
  }
  win::HWND fiche = 0;

 private:
  static void Installe(const char* title, const std::vector<std::string>& tables, const std::vector<const char*>& rows,
                       const char* size) {
    std::string d = std::string("window FICHE\ntitle \"") + title + "\"\nsize " + size + "\n";
    char column = 'A';
    for (const std::string& t : tables) {
      d += "table " + t + "\n";
      for (const char* caption : {"Un", "Deux"}) d += std::string("column ") + column++ + " 60 \"" + caption + "\"\n";
    }
    d += "sarbo\nmodule FENETRE.INF\ncode\n";
    for (const std::string& t : tables)
      for (const char* row : rows)
        d += "  PUSHSTR \"" + t.substr(0, t.find(' ')) + "\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x32D 2\n";
    d += "  RET\nend\nendsarbo\n";
    vz::Application(d);
  }
  vz::Programme prog_;
};

}  // namespace vz
