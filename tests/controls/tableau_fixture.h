// What the table tests share: a program whose window FICHE holds the table
// TAB, filled by the window's opening code with 12 rows; its record, its
// rows and the screen place of its window; the program closed by Alt+F4.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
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
