// The demonstration application run as a person uses it: the host program
// opens its project in a fresh copy of the session the build made, while
// the display plays the input script (clicks, keys, screenshots) and a
// second program of that session, the accounting (a Korvan program this
// program hosts), answers its DDE requests, and the VBX host the runtime
// starts plays the clicks on its spin button (demo/toupie.txt);
// then each screenshot of both scripts is compared with its golden image.
#include "application.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cmd.h"
#include "core/ins.h"
#include "display/png.h"
#include "hote.h"
#include "win/session.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The screenshots the script takes, in order.
std::vector<std::string> Shots(const fs::path& script) {
  std::vector<std::string> out;
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string verb, file;
    if (words >> verb >> file && verb == "shot") out.push_back(file);
  }
  return out;
}

// Starts `args` (the program first) in `session`, from that folder; 0 when
// it could not start, `more` added to its environment. The tour's own
// session, input script, screenshot and boxes' answers are not the
// program's (its script answers its boxes as a person does).
pid_t Start(std::vector<std::string> args, const fs::path& session, const std::vector<std::string>& more = {}) {
  std::vector<std::string> vars{"KV_SESSION=" + session.string(), "KV_MSGBOX_ECHO=1"};
  vars.insert(vars.end(), more.begin(), more.end());
  auto own = [](const std::string& v) {
    for (const char* name : {"KV_SESSION=", "KV_MSGBOX_ECHO=", "KV_MSGBOX_ANSWERS=", "KV_INPUT_SCRIPT=",
                             "KV_SCREENSHOT=", "RIRER416_SCRIPT="})
      if (v.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!own(*e)) vars.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, session.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = -1;
  if (pid) waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The accounting program's window is open once its title is found; its
// opening code has then made its DDE service serve. The timer goes on, so
// that the wait for another program's message is not taken for a wait on
// nothing.
const char* g_pret = nullptr;

void Pret(win::HWND, win::UINT, win::UINT, win::DWORD) {
  if (!g_pret || !win::FindWindow(nullptr, "Comptabilit\xe9")) return;
  std::ofstream(g_pret) << "";
  g_pret = nullptr;
}

fs::path Self() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// The session the build made, beside the programs' folder.
fs::path Built() { return Self().parent_path().parent_path() / "kvdemo-app"; }

}  // namespace

int DemoCompta(const char* ready) {
  // Its window is out of sight: no X window for it.
  unsetenv("KV_DISPLAY");
  kvhost::Client compta("COMPTA", kvhost::Entrees{&KVINITINSTANCE, &FININSTANCE, &KVCALLC});
  if (!compta.Register()) return 1;
  g_pret = ready;
  win::TaskSwitch(compta.task());
  win::SetTimer(win::HWND{0}, win::UINT{0}, win::UINT{50}, Pret);
  return kvhost::RunProgram(&compta, "C:\\KVDEMO\\COMPTA.KVP", nullptr) == 4 ? 1 : 0;
}

bool DemoApplicationBuilt() {
  std::error_code ec;
  return fs::exists(Built() / "drive_c/KVDEMO/KVDEMO.KVP", ec) && fs::exists(KV_DEMO_SOURCES "/scenario.txt", ec);
}

bool DemoApplication() {
  std::error_code ec;
  const fs::path self = Self();
  const fs::path app = Built(), run = fs::path(win::session::Root()) / "kvdemo-app";
  const fs::path sources = KV_DEMO_SOURCES;
  if (!DemoApplicationBuilt()) {
    std::printf("  FAILED: the application is not built (%s; a build tree has it)\n", app.c_str());
    return false;
  }
  fs::remove_all(run, ec);
  fs::copy(app, run, fs::copy_options::recursive, ec);
  if (ec) {
    std::printf("  FAILED: %s cannot be copied to %s: %s\n", app.c_str(), run.c_str(), ec.message().c_str());
    return false;
  }
  const fs::path script = sources / "scenario.txt", toupie = sources / "toupie.txt", ready = run / "compta.pret";
  std::printf("  the project C:\\KVDEMO\\KVDEMO.KVP of %s, run by kvhost under %s, the accounting program"
              " C:\\KVDEMO\\COMPTA.KVP (hosted by kvdemo --compta) serving it\n", run.c_str(), script.c_str());
  std::fflush(stdout);
  pid_t compta = Start({self.string(), "--compta", ready.string()}, run);
  for (int i = 0; compta && i < 1000 && !fs::exists(ready, ec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  bool ok = fs::exists(ready, ec);
  if (!ok) std::printf("  FAILED: the accounting program did not start\n");
  int status = Wait(Start({(self.parent_path() / "kvhost").string(), "--input", script.string(),
                           "C:\\KVDEMO\\KVDEMO.KVP"}, run, {"RIRER416_SCRIPT=" + toupie.string()}));
  if (compta) kill(compta, SIGTERM);
  Wait(compta);
  if (status != 0) std::printf("  FAILED: kvhost ended with status %d\n", status);
  ok = ok && status == 0;
  std::vector<std::string> shots = Shots(script), host = Shots(toupie);
  shots.insert(shots.end(), host.begin(), host.end());
  for (const std::string& shot : shots) {
    win::gfx::Surface s;
    if (!win::gfx::png::Load((run / shot).string(), &s)) {
      std::printf("  FAILED: the screenshot %s was not taken\n", (run / shot).c_str());
      ok = false;
      continue;
    }
    // A shot taken while another program's clicks land may catch the caret
    // in either phase of its blink: one bar of three pixels by a line.
    constexpr std::int64_t kCaret = 3 * 16;
    std::string why = win::gfx::png::CheckGolden(s, (sources / "golden" / shot).string(), 2, kCaret);
    std::printf("  %s %s\n", (run / shot).c_str(), why.empty() ? "matches its golden" : why.c_str());
    ok = ok && why.empty();
  }
  for (const auto& e : fs::directory_iterator(run / "spool", ec))
    if (e.path().extension() == ".pdf") std::printf("  the invoice printed: %s\n", e.path().c_str());
  return ok;
}
