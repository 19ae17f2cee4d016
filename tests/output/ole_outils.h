// What the OLE tests of both runtime forms share: the object server's
// programs and processes, its input script, the fields' pixels.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/processes.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "output/ole.h"
#include "output/ole_attente.h"
#include "support.h"
#include "win/controls.h"
#include "win/syscolor.h"
#include "win/window.h"

extern char** environ;

namespace oletest {

constexpr int kFieldW = 160, kFieldH = 100;

inline std::string Bin() { return KV_BIN_DIR; }

// The session of the tests: the programs' folder is drive K: in every
// process, so the server's registered path means the same to the client;
// the server registered in it.
inline void Session(const std::string& more = {}) {
  kvtest::FreshSession("[Drives]\nC=drive_c\nK=" + Bin() + "\n" + more);
  std::string exe = Bin() + "/kvdessin", arg = "-Register";
  char* argv[] = {exe.data(), arg.data(), nullptr};
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The server's processes, children of this one.
inline std::vector<pid_t> Servers() { return kvtest::ChildProcesses("kvdessin"); }

inline void KillServers() {
  for (pid_t p : Servers()) kill(p, SIGKILL);
}

// The server's input script for its next start.
inline void Script(const std::string& steps) {
  std::string path = std::string(::testing::TempDir()) + "/kvdessin_" + std::to_string(getpid()) + ".txt";
  kvtest::WriteFile(path, steps);
  setenv("KVDESSIN_SCRIPT", path.c_str(), 1);
}

// Where the server's sheet point (x, y) is on its screen.
inline std::string At(int x, int y) {
  win::RECT r{0, 0, 320, 200};
  win::AdjustWindowRect(&r, win::WS_OVERLAPPEDWINDOW, win::TRUE);
  return std::to_string(40 - r.left + 2 * x) + " " + std::to_string(30 - r.top + 2 * y);
}

// A person draws two crossed lines and a word, saves the screen in `shot`
// (when given), then chooses "Quitter et revenir".
inline std::string DrawingScript(const std::string& shot) {
  return "wait 200\nmove " + At(10, 10) + "\ndown\nmove " + At(150, 90) + "\nup\nmove " + At(10, 90) + "\ndown\nmove " +
         At(150, 10) + "\nup\nkey VK_MENU+O\nkey X\nclick " + At(40, 40) + "\ntype Bonjour\nkey VK_RETURN\n" +
         (shot.empty() ? "" : "shot " + shot + "\n") + "key VK_MENU+F\nkey Q\n";
}

// A field's pixels on the screen.
inline win::gfx::Surface FieldPixels(win::HWND field) {
  win::RECT r;
  win::GetWindowRect(field, &r);
  win::gfx::Surface s = win::gfx::MakeSurface(kFieldW, kFieldH, 24, 0);
  const win::gfx::Surface& screen = win::gfx::Screen();
  for (int y = 0; y < kFieldH; ++y)
    for (int x = 0; x < kFieldW; ++x) s.Row(y)[x] = screen.Row(r.top + y)[r.left + x];
  return s;
}

// A window of two OLE fields, "Champ1" and "Champ2" (image buttons with
// the OLE flag, 160 x 100), entered as the window loader would: the
// document made and each field's object loaded.
struct Fenetre {
  win::HWND window = 0;
  win::HWND fields[2] = {};
  kv::attente::FEN_Contexte* fen = nullptr;

  static win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(h, m, w, l);
  }
  void Ouvre() {
    static const bool registered = [] {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_BTNFACE + 1);
      wc.lpszClassName = "FenOle";
      return win::RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = win::CreateWindow("FenOle", "Champs OLE", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_VISIBLE, 0, 0,
                               380, 160, 0, 0, 0, nullptr);
    fen = kv::attente::pstFEN_OuvreFenetre(window, 1);
    for (int i = 0; i < 2; ++i) {
      fields[i] = win::CreateWindow("BUTTON", "", win::WS_CHILD | win::WS_VISIBLE | win::BS_OWNERDRAW, 10 + 190 * i,
                                    10, kFieldW, kFieldH, window, static_cast<win::HMENU>(100 + i), 0, nullptr);
      kv::attente::pstFEN_AjouteChamp(fen, fields[i], i ? "Champ2" : "Champ1", 1, nullptr);
    }
    kv::attente::vFEN_ChargeChampsOle(fen);
    ASSERT_NE(fen->pstDocumentOle, nullptr);
  }
  void Ferme() {
    kv::attente::vFEN_FermeFenetre(fen);
    win::DestroyWindow(window);
    unsetenv("KVDESSIN_SCRIPT");
    KillServers();
  }
};

inline std::string CheckGolden(const win::gfx::Surface& s, const char* name) {
  return win::gfx::png::CheckGolden(s, std::string(KV_OLE_GOLDEN_DIR) + "/" + name + ".png", 0, 0);
}

}  // namespace oletest
