// The task fibers: ucontext stacks switched at the queue's waits, and the
// end of a task.
//
// Each spawned task has a stack of its own; the main stack is the fiber of
// whatever task was current on it. A switch tells AddressSanitizer which
// stack is entered (its fiber annotations), so the sanitised build follows
// the switches. A fiber whose program returned, or whose task was ended, is
// freed by the next fiber that runs.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "user/queue.h"
#include "win/dataseg.h"
#include "win/msgbox.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/watch.h"

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN_FIBERS 1
#endif
#endif
#ifdef KV_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

namespace win::user {
namespace {

constexpr std::size_t kStack = 1u << 20;

struct Fiber {
  HTASK task = 0;
  ucontext_t ctx{};
  void* stack = nullptr;  // null for the main stack
  std::size_t size = 0;
  TaskMain main = nullptr;
  void* arg = nullptr;
  bool waiting = false;
  bool done = false;
  void* fake = nullptr;  // AddressSanitizer's fake stack while switched out
  const void* bottom = nullptr;
};

struct Fibers {
  Fiber mainFiber;
  std::vector<std::unique_ptr<Fiber>> spawned;
  Fiber* running = &mainFiber;
  Fiber* from = nullptr;
  IdleWait idle = nullptr;
};

Fibers& F() {
  static Fibers f;
  return f;
}

void Reap() {
  auto& s = F().spawned;
  for (auto it = s.begin(); it != s.end();) {
    if ((*it)->done && it->get() != F().running) {
      munmap((*it)->stack, (*it)->size);
      it = s.erase(it);
    } else {
      ++it;
    }
  }
}

void Arrived() {
#ifdef KV_ASAN_FIBERS
  Fiber* from = F().from;
  __sanitizer_finish_switch_fiber(F().running->fake, from ? &from->bottom : nullptr, from ? &from->size : nullptr);
#endif
}

void SwitchTo(Fiber* to) {
  Fibers& f = F();
  Fiber* me = f.running;
  if (!me->done) me->task = GetCurrentTask();
  // The libraries' current data segments are this task's own: they stay
  // on its stack while the others run.
  const SegmentSet segments = CurrentSegments();
  f.from = me;
  f.running = to;
  TaskSwitch(to->task);
#ifdef KV_ASAN_FIBERS
  __sanitizer_start_switch_fiber(me->done ? nullptr : &me->fake, to->stack ? to->stack : to->bottom, to->size);
#endif
  swapcontext(&me->ctx, &to->ctx);
  Arrived();
  Reap();
  TaskSwitch(F().running->task);
  RestoreSegments(segments);
}

// What goes with a task: its windows, timers, queue, then the task.
void Finish(HTASK task) {
  DestroyTaskWindows(task);
  KillTaskTimers(task);
  DropQueue(task);
  TaskEnd(task);
}

void Entry() {
  Arrived();
  Fiber* me = F().running;
  me->main(me->arg);
  Finish(me->task);
  me->done = true;
  SwitchTo(&F().mainFiber);
}

Fiber* FiberOf(HTASK task) {
  for (auto& s : F().spawned)
    if (s->task == task && !s->done) return s.get();
  return nullptr;
}

// The fault box of a task ended with UAE_BOX.
void FaultBox(HTASK task) {
  TASKENTRY te{};
  te.dwSize = sizeof te;
  TaskFindHandle(&te, task);
  std::string text = std::string(te.szModule) + " caused a General Protection Fault.\n\nThe application will close.";
  MessageBox(0, text.c_str(), "Application Error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
}

void IdleWaitNow() {
  long ms = MsToNextTimer();
  if (F().idle) {
    F().idle(ms);
    return;
  }
  if (watch::Any()) {
    watch::Poll(ms);
    return;
  }
  if (ms < 0) FatalAppExit(0, "Every task waits for a message that nothing can send");
  usleep(static_cast<useconds_t>(ms) * 1000);
}

bool Ready(const Fiber* f) { return !f->done && (!f->waiting || HasWork(f->task)); }

}  // namespace

void Reschedule(bool waiting) {
  Fibers& f = F();
  Fiber* me = f.running;
  me->waiting = waiting;
  me->task = GetCurrentTask();
  // The ring of fibers: the main one, then the spawned ones. Nothing here
  // holds memory of its own: a task ended while it waits here (TerminateApp)
  // never comes back to give it up.
  auto ring = [&f](std::size_t k) { return k == 0 ? &f.mainFiber : f.spawned[k - 1].get(); };
  for (;;) {
    // Round the ring, starting after the running fiber.
    const std::size_t n = f.spawned.size() + 1;
    std::size_t at = 0;
    while (ring(at) != me) ++at;
    for (std::size_t i = 1; i < n; ++i) {
      Fiber* next = ring((at + i) % n);
      if (Ready(next)) {
        SwitchTo(next);
        me->waiting = false;
        return;
      }
    }
    if (!waiting || HasWork(me->task)) break;
    IdleWaitNow();
  }
  me->waiting = false;
}

}  // namespace win::user

namespace win {
using namespace user;

HTASK TaskSpawn(const char* moduleName, DWORD dataBytes, TaskMain main, void* arg) {
  if (!main) return 0;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return 0;
  HTASK me = GetCurrentTask();
  HTASK t = TaskStart(moduleName, dataBytes);
  TaskSwitch(me);
  auto fiber = std::make_unique<Fiber>();
  fiber->task = t;
  fiber->stack = stack;
  fiber->size = kStack;
  fiber->main = main;
  fiber->arg = arg;
  getcontext(&fiber->ctx);
  fiber->ctx.uc_stack.ss_sp = stack;
  fiber->ctx.uc_stack.ss_size = kStack;
  fiber->ctx.uc_link = nullptr;
  makecontext(&fiber->ctx, Entry, 0);
  F().spawned.push_back(std::move(fiber));
  return t;
}

void SetIdleWait(IdleWait wait) { F().idle = wait; }

void TerminateApp(HTASK h, WORD flags) {
  HTASK task = h ? h : GetCurrentTask();
  if (!IsTask(task)) return;
  if (!(flags & NO_UAE_BOX)) FaultBox(task);
  TASKENTRY first{};
  first.dwSize = sizeof first;
  if (TaskFirst(&first) && first.hTask == task) {  // the program itself
    std::fflush(nullptr);
    _exit(3);
  }
  Fiber* f = FiberOf(task);
  Finish(task);
  if (!f) return;  // it ran on its starter's stack, which goes on
  f->done = true;
  if (f == F().running) SwitchTo(&F().mainFiber);  // never comes back
}

}  // namespace win
