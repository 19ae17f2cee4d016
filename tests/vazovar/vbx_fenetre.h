// What the tests of VBX fields in both runtimes share: a window with a spin
// button field whose code (COMPTEUR.ACC) adds the control's last event and
// value to RES, and a person's clicks on the control in the host.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/dde/peer_process.h"
#include "../support/processes.h"
#include "support.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

namespace vbxtest {

inline const char kFenetre[] = R"(window FICHE
title "Compteur"
size 240 120
vbx COMPTEUR 10 10 20 40 "SPIN.VBX" SpinButton "3"
field RES 60 10 100 -1 ""
button ECRIT 60 40 50 20 "Ecrire"
button LIT 120 40 50 20 "Lire"
sarbo
module COMPTEUR.ACC
var RES none flags=ext
code
  PUSHREF RES
  PUSHVAL RES
  PUSHSTR "COMPTEUR"
  CALLBI 0x1CC 1
  PUSHRES
  ADD
  PUSHSTR "COMPTEUR"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ADD
  PUSHSTR " "
  ADD
  ASSIGN
  RET
end
module ECRIT.SOR
code
  PUSHSTR "COMPTEUR"
  PUSHSTR "Value"
  PUSHI16 7
  CALLBI 0x1CD 3
  RET
end
module LIT.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "COMPTEUR"
  PUSHSTR "Value"
  CALLBI 0x1CE 2
  PUSHRES
  ASSIGN
  RET
end
endsarbo
)";

// RES after a click on the upper half, then one on the lower half.
inline const char kEvenements[] = "SpinUp1 SpinDown0 ";

// The running hosts, children of this process.
inline std::vector<pid_t> Hotes() { return kvtest::ChildProcesses("RIRER416"); }

// Where a point of the host window's client area is on the host's screen.
inline std::string At(int x, int y) {
  win::RECT r{0, 0, 320, 200};
  win::AdjustWindowRect(&r, win::WS_OVERLAPPEDWINDOW, win::FALSE);
  return std::to_string(x - r.left) + " " + std::to_string(y - r.top);
}

// For the host's next start: once it shows the control at its corner (the
// loader gives no place), a click on its upper half, then on its lower half.
inline void ScriptDesClics() {
  std::string path = std::string(::testing::TempDir()) + "/vbx_clics_" + std::to_string(getpid()) + ".txt";
  kvtest::WriteFile(path, "wait 1000\nclick " + At(10, 8) + "\nwait 300\nclick " + At(10, 32) + "\n");
  setenv("RIRER416_SCRIPT", path.c_str(), 1);
}

// The VBX file the field names, in the application's folder.
inline void FichierVbx() {
  std::string file;
  win::dos::LinuxPath("C:\\APP\\SPIN.VBX", &file);
  kvtest::WriteFile(file, "");
}

// After the test: the host has gone with its last client (any left is killed).
inline void SansHote() {
  unsetenv("RIRER416_SCRIPT");
  for (int n = 0; n < 300 && !Hotes().empty(); ++n) usleep(10000);
  EXPECT_TRUE(Hotes().empty()) << "the host stays after its last client ended";
  for (pid_t p : Hotes()) kill(p, SIGKILL);
}

// Lets the tasks run until the window shows `text` or 10 seconds pass.
inline std::string AttendTexte(win::HWND h, const std::string& text) {
  auto Lit = [h] {
    char t[128] = {};
    win::GetWindowText(h, t, sizeof t);
    return std::string(t);
  };
  kvtest::YieldUntil([&] { return Lit() == text; });
  return Lit();
}

}  // namespace vbxtest
