// Starting programs (see win/exec.h): the program found by name, run with
// posix_spawn, entered in the session's table of started programs so that
// any program of the session can count the instances of a module.
#include "win/exec.h"

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/peers.h"
#include "kernel/shared_seg.h"
#include "win/childenv.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/session.h"
#include "win/task.h"

namespace win {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in) words.push_back(word);
      word.clear();
      in = false;
    } else {
      word += c;
      in = true;
    }
  }
  if (in) words.push_back(word);
  return words;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(c)));
  return s;
}

// The file name of a DOS name, upper case, without ".EXE".
std::string BaseOf(const std::string& dos) {
  std::string b = Upper(dos.substr(dos.find_last_of("\\/:") + 1));
  if (b.size() > 4 && b.ends_with(".EXE")) b.resize(b.size() - 4);
  return b;
}

bool IsFile(const std::string& linux) {
  struct stat st{};
  return stat(linux.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Runnable(const std::string& linux) { return IsFile(linux) && access(linux.c_str(), X_OK) == 0; }

// BASE or BASE.EXE in a folder, letters compared without case.
std::string FindIn(const std::string& folder, const std::string& base) {
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  std::string found, withExe = base + ".EXE";
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) != 0 && strcasecmp(e->d_name, withExe.c_str()) != 0) continue;
    std::string p = folder + "/" + e->d_name;
    if (Runnable(p)) {
      found = p;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string OwnProgram() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string PlatformLibrary() {
  Dl_info info{};
  return dladdr(reinterpret_cast<const void*>(&WinExec), &info) && info.dli_fname ? info.dli_fname : "";
}

// Programs this process started: reaped once they end, so that none stays a
// zombie (those of CreateProcess are reaped by their handle).
std::vector<int>& Children() {
  static std::vector<int> c;
  return c;
}

void Reap() {
  std::erase_if(Children(), [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// What follows the first word of a command line, its separating blank
// included: the started program's command tail.
std::string Tail(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  bool quoted = false;
  for (; i != std::string::npos && i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (!quoted && (line[i] == ' ' || line[i] == '\t')) return line.substr(i);
  }
  return {};
}

// Spawns the program; 0 or the errno of the failure.
int Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& tail, UINT show,
          pid_t* pid) {
  std::vector<std::string> all{path};
  for (const std::string& a : args) all.push_back(AnsiToUtf8(a));
  std::vector<std::string> env = ChildEnvironment(
      {"KV_SHOWCMD=" + std::to_string(show), std::string(kCommandTailVariable) + "=" + tail});
  std::vector<char*> argv, envp = EnvironmentPointers(env);
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  return posix_spawn(pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
}

// Whether a DOS name's folder exists (2 "file not found" against 3 "path
// not found").
bool FolderExists(const std::string& dos) {
  auto cut = dos.find_last_of("\\/");
  if (cut == std::string::npos) return true;
  std::string linux;
  struct stat st{};
  return dos::LinuxPath(dos.substr(0, cut + 1).c_str(), &linux) == 0 && stat(linux.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

HINSTANCE Enter(int pid, const std::string& module) {
  std::byte* seg = shared::Segment();
  if (!seg) return 0;
  shared::Lock lock(seg);
  shared::Program* t = shared::Programs(seg);
  int place = -1;
  for (int i = 0; i < shared::kPrograms; ++i) {
    if (t[i].instance && peers::StartTime(t[i].pid) != t[i].start) t[i] = {};
    if (!t[i].instance && place < 0) place = i;
  }
  if (place < 0) return 0;
  shared::Header* h = shared::Head(seg);
  HINSTANCE inst;
  bool used;
  do {
    // Numbers from 8 up: an instance is above 32, as WinExec's results are.
    h->instance = static_cast<std::uint16_t>(h->instance < 8 || h->instance >= 8191 ? 8 : h->instance + 1);
    inst = static_cast<HINSTANCE>((h->instance << 3) | 5);
    used = false;
    for (int i = 0; i < shared::kPrograms; ++i) used |= t[i].instance == inst;
  } while (used);
  t[place] = {inst, 0, pid, peers::StartTime(pid, true), {}};  // it may have ended already
  std::snprintf(t[place].module, sizeof t[place].module, "%s", module.c_str());
  return inst;
}

// The entry of an instance, copied under the lock; false when none.
bool EntryOf(HINSTANCE h, shared::Program* out) {
  std::byte* seg = shared::Segment();
  if (!seg || !IsProgramInstance(h)) return false;
  shared::Lock lock(seg);
  const shared::Program* t = shared::Programs(seg);
  for (int i = 0; i < shared::kPrograms; ++i)
    if (t[i].instance == h) {
      *out = t[i];
      return true;
    }
  return false;
}

struct Process {
  pid_t pid = 0;
  int fd = -1;  // pidfd, -1 when the system gives none
  bool ended = false;
  DWORD code = 0;
};

struct Processes {
  std::map<HANDLE, Process> table;
  HANDLE next = 0x100;
  DWORD lastError = 0;
};

Processes& P() {
  static Processes p;
  return p;
}

Process* ProcessOf(HANDLE h) {
  auto it = P().table.find(h);
  return it == P().table.end() ? nullptr : &it->second;
}

void Collect(Process& p, int options) {
  if (p.ended) return;
  int st = 0;
  if (waitpid(p.pid, &st, options) != p.pid) return;
  p.ended = true;
  p.code = WIFEXITED(st) ? static_cast<DWORD>(WEXITSTATUS(st)) : 1;
}

}  // namespace

std::string ProgramPathOf(const std::string& name) {
  if (name.empty()) return {};
  std::string base = BaseOf(name);
  for (const std::string& key : {base + ".EXE", base}) {
    std::string mapped = session::Setting("Programs", key.c_str(), "");
    if (mapped.empty()) continue;
    if (mapped[0] != '/') mapped = session::Root() + "/" + mapped;
    return IsFile(mapped) ? mapped : std::string();
  }
  // A file named by its path is the program even when it cannot run (the
  // start then fails as "not a program").
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::string linux;
    if (dos::LinuxPath(name.c_str(), &linux) == 0 && IsFile(linux)) return linux;
    std::string upper = Upper(name);
    if (upper.ends_with(".EXE") && dos::LinuxPath(name.substr(0, name.size() - 4).c_str(), &linux) == 0 &&
        IsFile(linux))
      return linux;
    return {};
  }
  for (const std::string& folder :
       {FolderOf(OwnProgram()), FolderOf(PlatformLibrary()), session::WindowsDirLinux()}) {
    std::string p = FindIn(folder, base);
    if (!p.empty()) return p;
  }
  return {};
}

HINSTANCE WinExec(LPCSTR cmdLine, UINT show) {
  Reap();
  std::vector<std::string> words = Words(cmdLine ? cmdLine : "");
  if (words.empty()) return 2;
  std::string path = ProgramPathOf(words[0]);
  if (path.empty()) return FolderExists(words[0]) ? 2 : 3;
  pid_t pid = 0;
  switch (Spawn(path, {words.begin() + 1, words.end()}, Tail(cmdLine), show, &pid)) {
    case 0: break;
    case ENOMEM: case EAGAIN: return 8;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    default: return 11;
  }
  Children().push_back(pid);
  HINSTANCE inst = Enter(pid, BaseOf(words[0]));
  return inst ? inst : 8;
}

BOOL IsProgramRunning(HINSTANCE h) {
  Reap();
  shared::Program e{};
  return EntryOf(h, &e) && peers::StartTime(e.pid) == e.start ? 1 : 0;
}

int ProgramUsage(HINSTANCE h) {
  Reap();
  shared::Program e{};
  std::byte* seg = shared::Segment();
  if (!EntryOf(h, &e) || !seg) return 0;
  std::vector<int> pids;
  {
    shared::Lock lock(seg);
    const shared::Program* t = shared::Programs(seg);
    for (int i = 0; i < shared::kPrograms; ++i)
      if (t[i].instance && strcasecmp(t[i].module, e.module) == 0) pids.push_back(t[i].pid);
    for (int i = 0; i < shared::kProcesses; ++i) {
      const shared::ProcessSlot* s = shared::Slot(seg, i);
      if (s->pid && strcasecmp(s->module, e.module) == 0) pids.push_back(s->pid);
    }
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return static_cast<int>(std::count_if(pids.begin(), pids.end(), [](int pid) { return peers::StartTime(pid) != 0; }));
}

namespace w32 {

BOOL CreateProcess(LPCSTR app, LPSTR cmdLine, void*, void*, BOOL, DWORD, void*, LPCSTR, STARTUPINFO* startup,
                   PROCESS_INFORMATION* out) {
  std::vector<std::string> words = Words(cmdLine ? cmdLine : "");
  std::string name = app ? app : (words.empty() ? "" : words[0]);
  std::string path = ProgramPathOf(name);
  if (path.empty()) {
    SetLastError(FolderExists(name) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return 0;
  }
  UINT show = startup && (startup->dwFlags & STARTF_USESHOWWINDOW) ? startup->wShowWindow : 1;
  std::vector<std::string> args(words.empty() ? words.begin() : words.begin() + 1, words.end());
  pid_t pid = 0;
  if (int err = Spawn(path, args, Tail(cmdLine ? cmdLine : ""), show, &pid)) {
    SetLastError(err == ENOMEM || err == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY
                 : err == ENOENT               ? ERROR_FILE_NOT_FOUND
                                               : ERROR_BAD_EXE_FORMAT);
    return 0;
  }
  Processes& ps = P();
  HANDLE h = ps.next;
  ps.next = static_cast<HANDLE>(ps.next + 4);
  ps.table[h] = Process{pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), false, 0};
  if (out) *out = {h, 0, static_cast<DWORD>(pid), 0};
  return 1;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  Process* p = ProcessOf(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  Collect(*p, WNOHANG);
  if (p->ended) return WAIT_OBJECT_0;
  if (p->fd >= 0) {
    pollfd f{p->fd, POLLIN, 0};
    poll(&f, 1, ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, 1u << 30)));
  } else {
    for (DWORD start = GetTickCount(); !p->ended && (ms == INFINITE || GetTickCount() - start < ms);) {
      usleep(1000);
      Collect(*p, WNOHANG);
    }
  }
  Collect(*p, WNOHANG);
  return p->ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE h, DWORD* code) {
  Process* p = ProcessOf(h);
  if (!p || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Collect(*p, WNOHANG);
  *code = p->ended ? p->code : STILL_ACTIVE;
  return 1;
}

BOOL CloseHandle(HANDLE h) {
  Process* p = ProcessOf(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (p->fd >= 0) close(p->fd);
  if (!p->ended) Children().push_back(p->pid);  // reaped with WinExec's
  P().table.erase(h);
  return 1;
}

DWORD GetLastError() { return P().lastError; }
void SetLastError(DWORD code) { P().lastError = code; }

}  // namespace w32
}  // namespace win
