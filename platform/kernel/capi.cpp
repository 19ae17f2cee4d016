// The platform's entries for client programs written in C (korvan/kvwin.h).
#include "korvan/kvwin.h"

#include "win/memory.h"
#include "win/task.h"

extern "C" {

void* KvProgramData(std::uint32_t* size) {
  win::HTASK task = win::GetCurrentTask();
  if (size) *size = win::GlobalSize(win::TaskInstance(task));
  return win::TaskData(task);
}

std::uint16_t KvSelectorOf(const void* pointer) { return win::SelectorOf(pointer); }

}
