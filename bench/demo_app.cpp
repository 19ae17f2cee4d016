// The demonstration application timed as kvhost runs it: from the host's
// start to its first window painted (a script that takes a screenshot at
// once and closes the program), the whole scripted session of
// demo/scenario.txt and each of its actions, with the accounting program
// (kvdemo --compta) answering its DDE requests and the VBX host playing
// demo/toupie.txt as kvdemo --application has them; the host's start and
// end alone, the accounting's start and end and the script's waits are
// measured or counted apart, so that the runtime's own time shows.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const bench::Usage kUsage = {
    "demo_app", "[RUNS]",
    "Times the demonstration application (the session the build made, copied\n"
    "under TMPDIR) run by kvhost: start-up to the first window painted, and the\n"
    "scripted session of demo/scenario.txt with the accounting program serving\n"
    "it, each the best of RUNS runs (default 5); prints the host's own start and\n"
    "end, the accounting's and the script's waits apart."};

// Each input action of the script timed (KV_INPUT_TIMES): its line, its
// text and the runtime's milliseconds for it, in script order; the slowest
// named and set against the goal of 100 ms an action.
void Actions(const fs::path& script, const fs::path& times) {
  std::vector<std::string> lines;
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::ifstream t(times);
  int line = 0, slowest = 0, over = 0, count = 0;
  long long us = 0, worst = -1, total = 0;
  std::printf("each action of the script (the runtime's time until every task waits again):\n");
  while (t >> line >> us) {
    const std::string& text = line > 0 && line <= static_cast<int>(lines.size()) ? lines[line - 1] : "?";
    std::printf("  line %3d %-28s %8.1f ms\n", line, text.c_str(), us / 1000.0);
    ++count;
    total += us;
    over += us > 100000;
    if (us > worst) {
      worst = us;
      slowest = line;
    }
  }
  if (!count) return;
  std::printf("%d actions, %.1f ms in all; slowest: line %d \"%s\", %.1f ms; %d over the goal of 100 ms\n", count,
              total / 1000.0, slowest, lines[slowest - 1].c_str(), worst / 1000.0, over);
}

// The milliseconds the script waits on purpose.
double Waits(const fs::path& script) {
  std::ifstream in(script);
  double ms = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string verb;
    double n = 0;
    if (words >> verb >> n && verb == "wait") ms += n;
  }
  return ms;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The accounting program started in the session `run` (kvdemo --compta,
// from that folder) and waited for until it serves; 0 when it did not.
pid_t Compta(const fs::path& kvdemo, const fs::path& run) {
  const fs::path ready = run / "compta.pret";
  std::string program = kvdemo.string(), flag = "--compta", file = ready.string();
  std::string session = "KV_SESSION=" + run.string();
  std::vector<char*> argv{program.data(), flag.data(), file.data(), nullptr};
  std::vector<char*> envp{session.data()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KV_SESSION=", 0) != 0) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  for (int i = 0; pid && i < 1000 && !fs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (pid && !fs::exists(ready)) {
    Stop(pid);
    return 0;
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int runs = static_cast<int>(bench::Number(argc, argv, 1, 5, 1, 100, kUsage));
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path app = bin.parent_path() / "kvdemo-app", sources = KV_DEMO_SOURCES;
  if (!fs::exists(app / "drive_c/KVDEMO/KVDEMO.KVP")) {
    std::fprintf(stderr, "demo_app: the application is not built (%s)\n", app.c_str());
    return 1;
  }
  const fs::path work = bench::WorkFolder(kUsage), run = work / "session";
  const fs::path first = work / "first.txt", none = work / "none.txt", answer = work / "answer.txt";
  std::ofstream(first) << "shot " << (work / "first.png").string() << "\nkey VK_MENU+VK_F4\n";
  std::ofstream(none) << "";
  // The VBX host's script without its clicks: the scenario's wait for them
  // answered at once.
  std::ofstream(answer) << "await toupie\nsignal toupie.fait\n";
  bool ok = true;
  // Each run starts from the session as the build made it; a session run
  // has the accounting serve it.
  auto fresh = [&] {
    fs::remove_all(run);
    fs::copy(app, run, fs::copy_options::recursive);
  };
  auto host = [&](const std::string& args, const std::string& env = {}, bool compta = false) {
    fresh();
    const pid_t c = compta ? Compta(bin / "kvdemo", run) : 0;
    ok = ok && (!compta || c);
    std::string cmd = "cd '" + run.string() + "' && " + env + "KV_SESSION='" + run.string() + "' '" +
                      (bin / "kvhost").string() + "' " + args + " >/dev/null 2>&1";
    ok = std::system(cmd.c_str()) == 0 && ok;
    if (c) Stop(c);
  };
  auto timed = [&](const std::string& args, const std::string& env = {}, bool compta = false) {
    return bench::Best(runs, [&] { host(args, env, compta); });
  };
  const double copy = bench::Best(runs, fresh);
  const double accounting = bench::Best(runs, [&] {
    fresh();
    const pid_t c = Compta(bin / "kvdemo", run);
    ok = ok && c;
    if (c) Stop(c);
  }) - copy;
  const double bare = timed("--script '" + none.string() + "'") - copy;
  const double start = timed("--input '" + first.string() + "' 'C:\\KVDEMO\\KVDEMO.KVP'") - copy;
  const fs::path scenario = sources / "scenario.txt";
  const std::string played = "--input '" + scenario.string() + "' 'C:\\KVDEMO\\KVDEMO.KVP'";
  const std::string spin = "RIRER416_SCRIPT='" + (sources / "toupie.txt").string() + "' ";
  const double session = timed(played, spin, true) - copy - accounting;
  const double waits = Waits(scenario);
  std::printf("host started and ended without a program: %.1f ms\n", bare);
  std::printf("the accounting program started until it serves, and ended: %.1f ms\n", accounting);
  std::printf("start-up to the first window painted (and closed): %.1f ms, %.1f ms of it the runtime's\n", start,
              start - bare);
  std::printf("the scripted session: %.1f ms, %.1f ms of it the runtime's (the script waits %.0f ms)\n", session,
              session - bare - waits, waits);
  // The actions timed without the VBX host's clicks: the host, a program on
  // the platform, would write its own script's lines into the same file.
  const fs::path times = work / "times.txt";
  host(played, "RIRER416_SCRIPT='" + answer.string() + "' KV_INPUT_TIMES='" + times.string() + "' ", true);
  Actions(scenario, times);
  fs::remove_all(work);
  if (!ok) std::fprintf(stderr, "demo_app: a run of kvhost failed\n");
  return ok ? 0 : 1;
}
