// What the tests of windows in the Win32 runtime share: the application
// made by the fixture toolkit, and its program run by a client of the Win32
// runtime (KVEXE432, bound by name as an outside host binds it) in a task
// of its own, while the test's task looks at the windows as a person does.
#pragma once

#include <strings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hote.h"
#include "lib/project.h"
#include "lib/style.h"
#include "lib/window.h"
#include "support.h"
#include "win/dos.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/window.h"

namespace w32test {

// C:\APP of a fresh session: KV.STY, FICHE.KVW of that description and the
// project APP.KVP opening it; the current folder.
inline void Application(const std::string& fenetre) {
  kvtest::FreshSession();
  std::filesystem::create_directories(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP");
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\KV.STY", ""), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\FICHE.KVW", fenetre), "");
  kvfix::ProjectDescription p;
  ASSERT_EQ(kvfix::ParseProjectDescription("window FICHE.KVW\n", &p), "");
  ASSERT_EQ(kvfix::MakeProject("C:\\APP\\APP.KVP", p), "");
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
}

// The project's program, run until its windows close.
class Programme {
 public:
  Programme() {
    if (kvhost::LieEntrees("KVEXE432.DLL", &entrees_)) win::TaskSpawn("PROG32", 1024, Main, this);
    else fini_ = true;
  }
  Programme(const Programme&) = delete;
  Programme& operator=(const Programme&) = delete;
  bool Fini() const { return fini_; }

 private:
  static void Main(void* arg) {
    auto* self = static_cast<Programme*>(arg);
    {
      kvhost::Client c(win::GetCurrentTask(), self->entrees_);
      if (c.Register()) c.Send("PROG,APP.KVP");
    }
    self->fini_ = true;
  }
  kvhost::Entrees entrees_;
  bool fini_ = false;
};

// The children of `parent` of that window class (and that text, when
// given), from the top of the window down.
inline std::vector<win::HWND> Enfants(win::HWND parent, const char* classe, const char* texte = nullptr) {
  std::vector<std::pair<int, win::HWND>> trouves;
  for (win::HWND h = win::GetWindow(parent, win::GW_CHILD); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
    char nom[32] = {}, t[64] = {};
    win::GetClassName(h, nom, sizeof nom);
    win::GetWindowText(h, t, sizeof t);
    win::RECT r;
    win::GetWindowRect(h, &r);
    if (strcasecmp(nom, classe) == 0 && (!texte || std::string(t) == texte)) trouves.emplace_back(r.top, h);
  }
  std::sort(trouves.begin(), trouves.end());
  std::vector<win::HWND> out;
  for (const auto& [haut, h] : trouves) out.push_back(h);
  return out;
}

}  // namespace w32test
