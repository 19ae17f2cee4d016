// Test clients of the runtime core: each is a task of the platform with a
// data segment, registered through the exported entry points.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/ins.h"
#include "kv/segment.h"
#include "win/memory.h"
#include "win/task.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kvtest {

// Allocations made while it lives are not reported as leaks: a client
// dropped without its end (a key registered again, a finished task) leaves
// what its start took behind, as the registry's rules say.
struct LaisseDerriere {
#if defined(__SANITIZE_ADDRESS__)
  LaisseDerriere() { __lsan_disable(); }
  ~LaisseDerriere() { __lsan_enable(); }
#endif
};

struct Client {
  win::HTASK task = 0;
  char* data = nullptr;  // the client's data segment (1,024 bytes)
  std::uint16_t key = 0;

  explicit Client(const std::string& name) {
    task = win::TaskStart(name.c_str(), 1024);
    data = static_cast<char*>(win::TaskData(task));
    key = win::SelectorOf(data);
  }
  ~Client() {
    if (kv::nINS_ChercheCle(key) >= 0) FININSTANCE(data);
    win::TaskEnd(task);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  std::int16_t Register() {
    win::TaskSwitch(task);
    return KVINITINSTANCE(data);
  }
  // A command written into the client's buffer at `offset`.
  char* Command(const std::string& text, std::size_t offset = 0) {
    std::memset(data + offset, 0, 300);
    std::memcpy(data + offset, text.c_str(), text.size() + 1);
    return data + offset;
  }
};

// Ends every registered client (tests leave the registry empty).
inline void EndAllClients() {
  KvSegment().Select(KvSegment().Home());
  for (int i = 0; i < kv::INS_NB_CLIENTS; ++i) {
    kv::INS_Instance s = kv::stINS_Slot(i);
    if (s.wCle) kv::bINS_FinInstance(s.wCle, 0);
  }
  KvSegment().Select(KvSegment().Home());
}

}  // namespace kvtest
