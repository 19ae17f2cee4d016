// What the OLE tests of both runtime forms share: the object server's
// programs and processes, its input script, a loaded window of two OLE
// fields, the fields' pixels.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/processes.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "hote.h"
#include "output/ole.h"
#include "support.h"
#include "win/controls.h"
#include "win/dos.h"
#include "win/memory.h"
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

// Runs the fixture toolkit's program in the session (both runtime forms
// read what it writes).
inline void Kvfix(const std::string& args) {
  std::string cmd = std::string("'") + KVFIX + "' " + args + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A window of two OLE fields, CHAMP1 and CHAMP2 (160 x 100, no object file),
// built by the toolkit and opened by a client registered in the test's
// program as a host opens it: the loader makes the window's document and
// the fields. The client's data stays selected for the test's calls.
struct Fenetre {
  std::unique_ptr<kvhost::Client> client;
  std::uint16_t key = 0;
  win::HWND window = 0;
  win::HWND fields[2] = {};

  void Ouvre() {
    const std::string root = std::getenv("KV_SESSION");
    std::filesystem::create_directories(root + "/drive_c/APP");
    ASSERT_TRUE(kvtest::WriteFile(root + "/fenole.txt",
                                  "window FENOLE\ntitle \"Champs OLE\"\nsize 360 120\n"
                                  "ole CHAMP1 10 10 160 100 \"\"\nole CHAMP2 190 10 160 100 \"\"\n"));
    ASSERT_TRUE(kvtest::WriteFile(root + "/style.txt", ""));
    Kvfix("style '" + root + "/style.txt' '" + root + "/drive_c/APP/KV.STY'");
    Kvfix("window '" + root + "/fenole.txt' '" + root + "/drive_c/APP/FENOLE.KVW'");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    static const kvhost::Entrees entries{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
    client = std::make_unique<kvhost::Client>("OLETEST", entries);
    ASSERT_TRUE(client->Register());
    // The client runs in its application's folder, where KV.STY is.
    win::dos::SetCurrentDrive(2);
    win::dos::ChangeDir("C:\\APP");
    ASSERT_EQ(client->Send("OUVRE,FENOLE.KVW").code, 3);
    key = win::SelectorOf(client->data());
    window = HEXE_GETHANDLEFROMKORVANNAME(key, "FENOLE");
    fields[0] = HEXE_GETHANDLEFROMKORVANNAME(key, "FENOLE.CHAMP1");
    fields[1] = HEXE_GETHANDLEFROMKORVANNAME(key, "FENOLE.CHAMP2");
    ASSERT_TRUE(window && fields[0] && fields[1]);
    ASSERT_TRUE(kv::bINS_SelectionneClient(key));
    ASSERT_NE(Document(), nullptr);
  }
  // The window's document, as the loader made it.
  kv::OLE_Document* Document() const { return kv::pstOLE_DocumentDuChamp(fields[0]); }
  void Ferme() {
    if (client && win::IsWindow(window)) client->Send("FERME");
    client.reset();
    unsetenv("KVDESSIN_SCRIPT");
    KillServers();
  }
};

inline std::string CheckGolden(const win::gfx::Surface& s, const char* name) {
  return win::gfx::png::CheckGolden(s, std::string(KV_OLE_GOLDEN_DIR) + "/" + name + ".png", 0, 0);
}

}  // namespace oletest
