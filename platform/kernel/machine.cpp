// The machine as KERNEL reports it: its flags and its free global memory.
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "win/memory.h"
#include "win/system.h"

namespace win {
namespace {

constexpr std::uint64_t kKeptBack = 0x10000;    // Windows' own reserve
constexpr std::uint64_t kMost = 0x7FFFFFFF;     // what a signed 32-bit reader takes
constexpr std::uint64_t kPerSelector = 0x10000;

// The machine's available memory in bytes.
std::uint64_t Available() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  while (in >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    in.ignore(256, '\n');
  }
  struct sysinfo si{};
  return sysinfo(&si) == 0 ? std::uint64_t{si.freeram} * si.mem_unit : 0;
}

}  // namespace

DWORD GetWinFlags() { return WF_PMODE | WF_CPU386 | WF_ENHANCED | WF_80x87 | WF_PAGING; }

DWORD GetFreeSpace(UINT) {
  std::uint64_t mem = Available();
  mem = mem > kKeptBack ? mem - kKeptBack : 0;
  const std::uint64_t addressable = std::uint64_t{FreeSelectorCount()} * kPerSelector;
  return static_cast<DWORD>(std::min({mem, addressable, kMost}));
}

}  // namespace win
