// The task list, time, version and the fatal exit.
//
// Tasks are records in creation order; the first is the program itself,
// made on first use. A task's data segment is a global block, and its
// instance handle is that block's selector, as on the 16-bit system; so is
// its program segment prefix, of which the platform fills what programs
// read: the INT 20h at 0 and the command tail.
//
//   PSP offset  size  content
//   0x00        2     CD 20 (INT 20h)
//   0x80        1     length of the tail (0 to 126)
//   0x81        n     the tail, then a carriage return
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "win/codepage.h"
#include "win/memory.h"
#include "win/session.h"
#include "win/task.h"
#include "kernel/task_internal.h"

namespace win {
namespace {

struct Task {
  HTASK handle;
  HTASK parent;
  HGLOBAL data;
  HGLOBAL psp;       // program segment prefix, 256 bytes
  HMODULE module;
  std::string name;  // module name, upper case
  TaskDos dos;
  UINT errorMode = 0;
};

constexpr std::size_t kTailAt = 0x80, kTailMax = 126;

void WriteTail(HGLOBAL psp, const std::string& tail) {
  auto* p = static_cast<BYTE*>(PtrFromFar(MAKELP(psp, 0)));
  if (!p) return;
  const std::size_t n = std::min(tail.size(), kTailMax);
  p[kTailAt] = static_cast<BYTE>(n);
  std::memcpy(p + kTailAt + 1, tail.data(), n);
  p[kTailAt + 1 + n] = '\r';
}

HGLOBAL NewPsp() {
  HGLOBAL psp = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 256);
  GlobalLock(psp);
  if (auto* p = static_cast<BYTE*>(PtrFromFar(MAKELP(psp, 0)))) {
    p[0] = 0xCD;
    p[1] = 0x20;
  }
  WriteTail(psp, {});
  return psp;
}

// The first task's tail: as a starter passed it, else from the arguments.
std::string ProcessTail() {
  if (const char* given = std::getenv(kCommandTailVariable)) {
    std::string tail = given;
    unsetenv(kCommandTailVariable);
    return tail;
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string tail;
  std::size_t at = all.find('\0');  // past the program's name
  while (at != std::string::npos && at + 1 < all.size()) {
    std::size_t end = all.find('\0', at + 1);
    tail += ' ' + Utf8ToAnsi(all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    at = end;
  }
  return tail;
}

struct TaskList {
  std::vector<std::unique_ptr<Task>> tasks;
  HTASK next = 0x0F05;
  Task* current = nullptr;
};

TaskList& L() {
  static TaskList l;
  return l;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(c)));
  return s;
}

Task* NewTask(const char* name, DWORD dataBytes, HMODULE module) {
  TaskList& l = L();
  auto t = std::make_unique<Task>();
  l.next = static_cast<HTASK>(l.next + 8);
  t->handle = l.next;
  t->parent = l.current ? l.current->handle : 0;
  t->data = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, dataBytes);
  GlobalLock(t->data);
  t->psp = NewPsp();
  t->module = module;
  t->name = Upper(name).substr(0, 8);
  for (auto& d : t->dos.dirs) d = "\\";
  if (l.current) {
    t->dos = l.current->dos;
    t->dos.lastError = 0;
    t->errorMode = l.current->errorMode;
  }
  Task* raw = t.get();
  l.tasks.push_back(std::move(t));
  return raw;
}

HINSTANCE CurrentInstance() { return L().current ? L().current->data : HINSTANCE{0}; }

// The handle that stands for a task's module: tasks started in the process
// have no module of their own, and each is then a program of its own.
HANDLE ModuleKey(const Task& t) { return t.module ? t.module : t.data; }

Task* First() {
  TaskList& l = L();
  if (l.tasks.empty()) {
    SetGlobalOwnerSource(CurrentInstance);
    l.current = NewTask(ProgramModuleName().c_str(), 4096, 0);
    WriteTail(l.current->psp, ProcessTail());
  }
  return l.tasks.front().get();
}

Task* Find(HTASK h) {
  First();
  for (auto& t : L().tasks)
    if (t->handle == h) return t.get();
  return nullptr;
}

Task* Current() {
  First();
  return L().current;
}

void Fill(TASKENTRY* te, const Task& t, const Task* next) {
  te->hTask = t.handle;
  te->hTaskParent = t.parent;
  te->hInst = t.data;
  te->hModule = t.module;
  te->wSS = te->wSP = te->wStackTop = te->wStackMinimum = te->wStackBottom = 0;
  te->wcEvents = 0;
  te->hQueue = 0;
  std::memset(te->szModule, 0, sizeof te->szModule);
  std::strncpy(te->szModule, t.name.c_str(), sizeof te->szModule - 1);
  te->wPSPOffset = 0;
  te->hNext = next ? next->handle : 0;
}

BOOL FillAt(TASKENTRY* te, std::size_t i) {
  auto& tasks = L().tasks;
  if (!te || te->dwSize != sizeof(TASKENTRY) || i >= tasks.size()) return 0;
  Fill(te, *tasks[i], i + 1 < tasks.size() ? tasks[i + 1].get() : nullptr);
  return 1;
}

FatalExitHook g_fatalHook = nullptr;

}  // namespace

HTASK GetCurrentTask() { return Current()->handle; }

BOOL IsTask(HTASK h) { return Find(h) ? 1 : 0; }

BOOL TaskFirst(TASKENTRY* te) {
  First();
  return FillAt(te, 0);
}

BOOL TaskNext(TASKENTRY* te) {
  if (!te) return 0;
  auto& tasks = L().tasks;
  for (std::size_t i = 0; i < tasks.size(); ++i)
    if (tasks[i]->handle == te->hTask) return FillAt(te, i + 1);
  return 0;  // the task of the entry has died: the walk ends
}

HTASK TaskFindHandle(TASKENTRY* te, HTASK h) {
  Task* t = Find(h);
  if (!t) return 0;
  auto& tasks = L().tasks;
  for (std::size_t i = 0; i < tasks.size(); ++i)
    if (tasks[i].get() == t) FillAt(te, i);
  return h;
}

HTASK TaskStart(const char* moduleName, DWORD dataBytes) {
  First();
  Task* t = NewTask(moduleName ? moduleName : "TASK", dataBytes, 0);
  L().current = t;
  return t->handle;
}

bool SetTaskCommandTail(HTASK h, LPCSTR tail) {
  Task* t = Find(h);
  if (!t) return false;
  WriteTail(t->psp, tail ? tail : "");
  return true;
}

bool TaskSwitch(HTASK h) {
  Task* t = Find(h);
  if (!t) return false;
  L().current = t;
  return true;
}

void TaskEnd(HTASK h) {
  Task* t = Find(h);
  if (!t) return;
  TaskList& l = L();
  GlobalFree(t->data);
  GlobalFree(t->psp);
  bool wasCurrent = l.current == t;
  std::erase_if(l.tasks, [t](const std::unique_ptr<Task>& p) { return p.get() == t; });
  if (wasCurrent) l.current = l.tasks.empty() ? nullptr : l.tasks.front().get();
}

HINSTANCE TaskInstance(HTASK h) {
  Task* t = Find(h);
  return t ? t->data : 0;
}

void* TaskData(HTASK h) {
  Task* t = Find(h);
  return t ? PtrFromFar(MAKELP(t->data, 0)) : nullptr;
}

TaskDos& CurrentTaskDos() { return Current()->dos; }

HANDLE GetCurrentPDB() { return Current()->psp; }

UINT SetErrorMode(UINT mode) {
  UINT old = Current()->errorMode;
  Current()->errorMode = mode;
  return old;
}

UINT SetHandleCount(UINT count) { return std::clamp<UINT>(count, 20, 255); }

void ResetTaskDos() {
  TaskDos& d = CurrentTaskDos();
  d.drive = 2;
  for (auto& dir : d.dirs) dir = "\\";
  d.lastError = 0;
}

HANDLE ModuleOfHandle(HANDLE h) {
  First();
  const HINSTANCE owner = GlobalOwner(h);
  for (const HANDLE inst : {HANDLE{h}, HANDLE{owner}})
    for (auto& t : L().tasks)
      if (inst && t->data == inst) return ModuleKey(*t);
  return 0;
}

HTASK TaskOfInstance(HINSTANCE h) {
  First();
  for (auto& t : L().tasks)
    if (t->data == h) return t->handle;
  return 0;
}

DWORD GetTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(ts.tv_sec * 1000ULL + static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL);
}

DWORD GetCurrentTime() { return GetTickCount(); }

DWORD GetVersion() {
  std::string v = session::Setting("Windows", "Version", "3.10");
  unsigned major = 3, minor = 10;
  std::sscanf(v.c_str(), "%u.%u", &major, &minor);
  WORD dos = major > 3 || minor >= 95 ? 0x0700 : 0x0616;
  return MAKELONG(static_cast<WORD>((major & 0xFF) | ((minor & 0xFF) << 8)), dos);
}

DWORD w32::GetVersion() { return 0xC0000004; }

void SetFatalExitHook(FatalExitHook hook) { g_fatalHook = hook; }

void FatalAppExit(UINT, LPCSTR text) {
  const char* t = text ? text : "";
  if (g_fatalHook) g_fatalHook(t);
  std::string out = AnsiToUtf8(t);
  std::fprintf(stderr, "%s\n", out.c_str());
  std::fflush(nullptr);
  _exit(3);
}

}  // namespace win
