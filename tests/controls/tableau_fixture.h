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

}  // namespace vz
