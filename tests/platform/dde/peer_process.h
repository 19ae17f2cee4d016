// Another program of the test's session: a real process started from the
// tests' own folder, stopped when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "win/message.h"
#include "win/task.h"

extern char** environ;

namespace kvtest {

class PeerProcess {
 public:
  // `program` lies beside the test program (build/bin).
  explicit PeerProcess(const std::string& program, std::vector<std::string> args = {}) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    dir.erase(dir.rfind('/') + 1);
    std::vector<std::string> all{dir + program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, all[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
  }
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int pid() const { return pid_; }
  // Kills it (when still running) and reaps it; its exit status, -1 when killed.
  int Stop() {
    if (!pid_) return status_;
    kill(pid_, SIGKILL);
    return Reap();
  }
  // Waits for it to end by itself; its exit status.
  int Reap() {
    if (!pid_) return status_;
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = 0;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return status_;
  }
  // True once it has ended (reaped).
  bool Ended() {
    if (!pid_) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    pid_ = 0;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};

// Runs this process's messages until `done` holds or `ms` pass; the last
// answer of `done`.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  win::DWORD start = win::GetTickCount();
  for (;;) {
    if (done()) return true;
    if (win::GetTickCount() - start >= static_cast<win::DWORD>(ms)) return false;
    win::MSG m;
    bool any = false;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
      any = true;
      win::DispatchMessage(&m);
    }
    if (!any) usleep(500);
  }
}

// Lets the other tasks of this process run until `done` holds or `ms` pass
// (another process's work, a time-out); the last answer of `done`.
inline bool YieldUntil(const std::function<bool()>& done, int ms = 10000) {
  win::DWORD start = win::GetTickCount();
  while (!done()) {
    if (win::GetTickCount() - start >= static_cast<win::DWORD>(ms)) return false;
    win::Yield();
    usleep(1000);
  }
  return true;
}

}  // namespace kvtest
