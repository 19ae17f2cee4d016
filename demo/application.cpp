// The demonstration application run as a person uses it: the host program
// opens its project in a fresh copy of the session the build made, while
// the display plays the input script (clicks, keys, screenshots); then each
// screenshot is compared with its golden image.
#include "application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/png.h"
#include "win/session.h"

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

// Runs the host on the project in `session`, from that folder; its status.
int Host(const fs::path& host, const fs::path& session, const fs::path& script) {
  const std::string env = "KV_SESSION=" + session.string();
  std::vector<std::string> vars{env, "KV_MSGBOX_ECHO=1"};
  // The tour's own session, input script and screenshot are not the host's.
  auto own = [](const std::string& v) {
    for (const char* name : {"KV_SESSION=", "KV_MSGBOX_ECHO=", "KV_INPUT_SCRIPT=", "KV_SCREENSHOT="})
      if (v.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!own(*e)) vars.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string prog = host.string(), input = script.string(), project = "C:\\KVDEMO\\KVDEMO.KVP";
  std::string flag = "--input";
  char* argv[] = {prog.data(), flag.data(), input.data(), project.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, session.c_str());
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp.data()) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

fs::path Self() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// The session the build made, beside the programs' folder.
fs::path Built() { return Self().parent_path().parent_path() / "kvdemo-app"; }

}  // namespace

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
  const fs::path script = sources / "scenario.txt";
  std::printf("  the project C:\\KVDEMO\\KVDEMO.KVP of %s, run by kvhost under %s\n", run.c_str(), script.c_str());
  std::fflush(stdout);
  int status = Host(self.parent_path() / "kvhost", run, script);
  bool ok = status == 0;
  if (!ok) std::printf("  FAILED: kvhost ended with status %d\n", status);
  for (const std::string& shot : Shots(script)) {
    win::gfx::Surface s;
    if (!win::gfx::png::Load((run / shot).string(), &s)) {
      std::printf("  FAILED: the screenshot %s was not taken\n", (run / shot).c_str());
      ok = false;
      continue;
    }
    std::string why = win::gfx::png::CheckGolden(s, (sources / "golden" / shot).string());
    std::printf("  %s %s\n", (run / shot).c_str(), why.empty() ? "matches its golden" : why.c_str());
    ok = ok && why.empty();
  }
  for (const auto& e : fs::directory_iterator(run / "spool", ec))
    if (e.path().extension() == ".pdf") std::printf("  the invoice printed: %s\n", e.path().c_str());
  return ok;
}
