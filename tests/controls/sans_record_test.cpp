// Windows that run the runtime's control procedures but have no control
// record (an input field's class made without its record, a button
// subclassed but never entered in the window's map) behave as their class
// alone: text set and typed, a check box toggled by a click, and nothing
// reaches the runtime's events.
#include <functional>
#include <string>

#include "controls/chp_procedures.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/message.h"
#include "win/window.h"

namespace {

TEST(SansRecord, AControlWindowWithoutItsRecordIsLeftToItsClass) {
  vz::Application("window FICHE\nsize 260 120\nfield NOM 10 10 150 -1 \"\"\nbutton OK 170 10 60 24 \"OK\"\n");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  win::HWND nom = vz::Handle(client.Key(), "FICHE.NOM");
  ASSERT_TRUE(fiche && nom);
  char cls[32] = {};
  win::GetClassName(nom, cls, sizeof cls);
  ASSERT_EQ(std::string(cls).rfind("EDIT", 0), 0u) << cls;
  const auto instance = static_cast<win::HINSTANCE>(win::GetWindowWord(fiche, win::GWW_HINSTANCE));
  win::HWND edit = win::CreateWindow(cls, "", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, 10, 70, 100, 20,
                                     fiche, 0, instance, nullptr);
  win::HWND box = win::CreateWindow("BUTTON", "Case", win::WS_CHILD | win::WS_VISIBLE | win::BS_AUTOCHECKBOX, 120,
                                    70, 80, 20, fiche, 0, instance, nullptr);
  ASSERT_TRUE(edit && box);
  vz::DansClient(fiche, [&](void*) { return kv::fen::SousClasse(box, LRUN_TRAITEBOUTON); });
  auto pompe = [](const std::function<bool()>& ready) {
    return vz::Attend([&] {
      vz::Pompe();
      return ready();
    });
  };
  win::SetWindowText(edit, "libre");
  EXPECT_EQ(vz::Texte(edit), "libre");
  win::RECT r;
  win::GetWindowRect(edit, &r);
  win::inject::Click(r.right - 3, (r.top + r.bottom) / 2);
  ASSERT_TRUE(pompe([&] { return win::GetFocus() == edit; }));
  win::inject::Type("x");
  EXPECT_TRUE(pompe([&] { return vz::Texte(edit) == "librex"; })) << vz::Texte(edit);
  win::GetWindowRect(box, &r);
  win::inject::Click(r.left + 6, (r.top + r.bottom) / 2);
  EXPECT_TRUE(pompe([&] { return win::SendMessage(box, win::BM_GETCHECK, 0, 0) == 1; }));
  win::DestroyWindow(edit);
  win::DestroyWindow(box);
  client.Send("FERME");
}

}  // namespace
