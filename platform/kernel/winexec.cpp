// WinExec over posix_spawn: the started program gets the session, its show
// mode and its command tail through its environment, as every program of
// the session started by another does.
#include "win/winexec.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "win/childenv.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/session.h"
#include "win/task.h"

namespace win {
namespace {

bool IsFile(const std::string& linux) {
  struct stat st{};
  return stat(linux.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Find(const std::string& dos, std::string* linux) {
  if (dos::LinuxPath(dos.c_str(), linux) == 0 && IsFile(*linux)) return true;
  std::string upper = dos;
  AnsiUpper(upper.data());
  return upper.size() > 4 && upper.ends_with(".EXE") &&
         dos::LinuxPath(dos.substr(0, dos.size() - 4).c_str(), linux) == 0 && IsFile(*linux);
}

std::string Program(const std::string& dos) {
  std::string linux;
  if (Find(dos, &linux)) return linux;
  if (dos.find_first_of("\\/:") != std::string::npos) return {};
  char prog[260];
  std::string folders[2];
  if (GetModuleFileName(0, prog, sizeof prog) > 0) {
    folders[0] = prog;
    folders[0].erase(folders[0].find_last_of('\\') + 1);
  }
  folders[1] = session::WindowsDirDos() + "\\";
  for (const std::string& f : folders)
    if (!f.empty() && Find(f + dos, &linux)) return linux;
  return {};
}

// The programs started here, reaped once they end so that none is left a
// zombie.
std::vector<pid_t>& Children() {
  static auto& v = *new std::vector<pid_t>;
  std::erase_if(v, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  return v;
}

}  // namespace

UINT WinExec(LPCSTR cmdLine, UINT show) {
  std::string line = cmdLine ? cmdLine : "";
  std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return 2;
  std::size_t e = line.find_first_of(" \t", b);
  std::string tail = e == std::string::npos ? std::string() : line.substr(e);
  std::string path = Program(line.substr(b, e == std::string::npos ? e : e - b));
  if (path.empty()) return 2;
  std::vector<std::string> args{path};
  for (std::size_t i = tail.find_first_not_of(" \t"); i != std::string::npos; i = tail.find_first_not_of(" \t", i)) {
    std::size_t j = tail.find_first_of(" \t", i);
    args.push_back(AnsiToUtf8(tail.substr(i, j == std::string::npos ? j : j - i)));
    i = j;
  }
  std::vector<std::string> env = ChildEnvironment({"KV_SESSION=" + session::Root(), "KV_SHOWCMD=" + std::to_string(show),
                                                   std::string(kCommandTailVariable) + "=" + tail});
  std::vector<char*> argv, envp = EnvironmentPointers(env);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return 8;
  Children().push_back(child);
  return 33;
}

}  // namespace win
