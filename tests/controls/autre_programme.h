// Another program on the files of a file table's test: this process forked,
// its data access begun again, running database statements by their index
// with text arguments and ending.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/qf.h"
#include "sb/sbtypes.h"
#include "win/memory.h"

namespace kvart {

// A database statement with its text arguments in a block of global memory
// (entry 0 the statement's result); true when it ran without error.
inline bool Instruction(std::uint8_t index, const std::vector<std::string>& args) {
  static std::uint8_t* block = static_cast<std::uint8_t*>(
      win::GlobalLock(win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 1024)));
  win::FARPTR values[4] = {win::FarFromPtr(block)};
  std::uint8_t types[4] = {};
  std::uint16_t sizes[4] = {16};
  char flags[4] = {'N', 'N', 'N', 'N'};
  for (std::size_t i = 0; i < args.size() && i < 3; ++i) {
    std::uint8_t* at = block + 16 + 64 * i;
    std::snprintf(reinterpret_cast<char*>(at), 64, "%s", args[i].c_str());
    values[i + 1] = win::FarFromPtr(at);
    types[i + 1] = kv::TYP_CHZ;
    sizes[i + 1] = static_cast<std::uint16_t>(args[i].size() + 1);
  }
  std::uint16_t status = 0;
  return kv::nQF_AppelFonction(static_cast<std::int16_t>(args.size()), values, types, sizes, flags, index,
                               &status) == 0 &&
         status == 0;
}

// Runs `work` in the other program; 0 when it succeeded.
inline int AutreProgramme(const std::function<bool()>& work) {
  pid_t pid = fork();
  if (!pid) {
    kv::vQF_InitGlue();
    _exit(kv::nQF_OuvreAnalyse("GESTION", "") || !work() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace kvart
