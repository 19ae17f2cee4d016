// The demonstration application timed as kvhost runs it: from the host's
// start to its first window painted (a script that takes a screenshot at
// once and closes the program), and the whole scripted session of
// demo/scenario.txt; the host's start and end alone and the script's waits
// are measured or counted apart, so that the runtime's own time shows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_args.h"

namespace {

namespace fs = std::filesystem;

const bench::Usage kUsage = {
    "demo_app", "[RUNS]",
    "Times the demonstration application (the session the build made, copied\n"
    "under TMPDIR) run by kvhost: start-up to the first window painted, and the\n"
    "scripted session of demo/scenario.txt, each the best of RUNS runs (default\n"
    "5); prints the host's own start and end and the script's waits apart."};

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
  const fs::path first = work / "first.txt", none = work / "none.txt";
  std::ofstream(first) << "shot " << (work / "first.png").string() << "\nkey VK_MENU+VK_F4\n";
  std::ofstream(none) << "";
  bool ok = true;
  // Each run starts from the session as the build made it.
  auto host = [&](const std::string& args) {
    fs::remove_all(run);
    fs::copy(app, run, fs::copy_options::recursive);
    std::string cmd = "cd '" + run.string() + "' && KV_SESSION='" + run.string() + "' '" + (bin / "kvhost").string() +
                      "' " + args + " >/dev/null 2>&1";
    ok = std::system(cmd.c_str()) == 0 && ok;
  };
  auto timed = [&](const std::string& args) {
    return bench::Best(runs, [&] { host(args); });
  };
  const double copy = bench::Best(runs, [&] {
    fs::remove_all(run);
    fs::copy(app, run, fs::copy_options::recursive);
  });
  const double bare = timed("--script '" + none.string() + "'") - copy;
  const double start = timed("--input '" + first.string() + "' 'C:\\KVDEMO\\KVDEMO.KVP'") - copy;
  const fs::path scenario = sources / "scenario.txt";
  const double session = timed("--input '" + scenario.string() + "' 'C:\\KVDEMO\\KVDEMO.KVP'") - copy;
  const double waits = Waits(scenario);
  std::printf("host started and ended without a program: %.1f ms\n", bare);
  std::printf("start-up to the first window painted (and closed): %.1f ms, %.1f ms of it the runtime's\n", start,
              start - bare);
  std::printf("the scripted session: %.1f ms, %.1f ms of it the runtime's (the script waits %.0f ms)\n", session,
              session - bare - waits, waits);
  fs::remove_all(work);
  if (!ok) std::fprintf(stderr, "demo_app: a run of kvhost failed\n");
  return ok ? 0 : 1;
}
