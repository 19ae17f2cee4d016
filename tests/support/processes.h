// The running child processes of this test program, by program name.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

// The children of this process whose command name is `name`, zombies left out.
inline std::vector<pid_t> ChildProcesses(const std::string& name) {
  std::vector<pid_t> out;
  const std::string tag = "(" + name + ")";
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    if (line.find(tag) == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
    if (ppid == getpid() && state != 'Z') out.push_back(pid);
  }
  if (d) closedir(d);
  return out;
}

}  // namespace kvtest
