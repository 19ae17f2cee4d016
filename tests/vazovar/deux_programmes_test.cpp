// Two programs run in test mode: the test message sent to the window of
// one ends that program alone; the other keeps its window, takes what is
// typed and closes by the keyboard as usual.
#include <string>

#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

namespace {

TEST(DeuxProgrammes, TheTestMessageEndsOnlyTheProgramItWasSentTo) {
  vz::Application("window FICHE\nsize 200 100\nfield NOM 10 10 100 -1 \"\"\n");
  const auto msg = win::RegisterWindowMessage("##TEST##");
  vz::Programme a({"PROG/RE,APP.KVP"});
  const win::HWND fa = vz::Montre(a, "FICHE");
  ASSERT_NE(fa, 0);
  vz::Programme b({"PROG/RE,APP.KVP"});
  const win::HWND fb = vz::Montre(b, "FICHE");
  ASSERT_NE(fb, 0);
  const win::HTASK ta = win::GetWindowTask(fa), tb = win::GetWindowTask(fb);
  ASSERT_NE(ta, tb);

  win::PostMessage(fb, msg, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(fb) && !win::IsTask(tb); }));
  EXPECT_TRUE(win::IsWindow(fa));
  EXPECT_TRUE(win::IsTask(ta));
  EXPECT_FALSE(a.Done());

  const win::HWND nom = vz::Handle(a.Key(), "FICHE.NOM");
  ASSERT_NE(nom, 0);
  win::SetActiveWindow(fa);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  win::inject::Type("encore");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "encore"; })) << vz::Texte(nom);
  EXPECT_TRUE(vz::FermeAuClavier(a));
}

}  // namespace
