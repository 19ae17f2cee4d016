// The timers of every task: due times on GetTickCount, and WM_TIMER made
// when a queue is asked for one.
#include <algorithm>
#include <vector>

#include "user/queue.h"
#include "win/task.h"
#include "win/timer.h"

namespace win::user {
namespace {

struct Timer {
  HTASK task;
  HWND hwnd;
  std::uintptr_t id;
  DWORD elapse;
  DWORD due;
  TIMERPROC proc16;
  w32::TIMERPROC proc32;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> t;
  return t;
}

std::uintptr_t g_nextId = 1;

bool Due(const Timer& t, DWORD now) { return static_cast<std::int32_t>(now - t.due) >= 0; }

std::uintptr_t Set(HWND hwnd, std::uintptr_t id, std::uint32_t elapse, TIMERPROC p16, w32::TIMERPROC p32) {
  HTASK task = GetCurrentTask();
  if (hwnd) {
    Wnd* w = W(hwnd);
    if (!w) return 0;
    if (w->task) task = w->task;
  } else {
    id = 0x100 + g_nextId++;
  }
  if (elapse == 0) elapse = 1;
  DWORD due = GetTickCount() + elapse;
  auto& list = Timers();
  auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return hwnd && t.hwnd == hwnd && t.id == id; });
  Timer t{task, hwnd, id, elapse, due, p16, p32};
  if (it != list.end()) *it = t;
  else list.push_back(t);
  return id;
}

BOOL Kill(HWND hwnd, std::uintptr_t id) {
  auto& list = Timers();
  auto n = std::erase_if(list, [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || t.task == GetCurrentTask());
  });
  return n ? 1 : 0;
}

}  // namespace

bool TimerMessage(HTASK task, HWND filter, bool remove, w32::MSG* out) {
  DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (auto& t : Timers()) {
    if (t.task != task || !Due(t, now) || (filter && !WindowFilter(filter, t.hwnd))) continue;
    if (!best || static_cast<std::int32_t>(t.due - best->due) < 0) best = &t;
  }
  if (!best) return false;
  LPARAM proc = best->proc16 ? reinterpret_cast<LPARAM>(best->proc16) : reinterpret_cast<LPARAM>(best->proc32);
  *out = {best->hwnd, WM_TIMER, best->id, proc, now, CursorPos()};
  if (remove) best->due = now + best->elapse;
  return true;
}

bool TimerDue(HTASK task) {
  DWORD now = GetTickCount();
  return std::any_of(Timers().begin(), Timers().end(), [&](const Timer& t) { return t.task == task && Due(t, now); });
}

long MsToNextTimer() {
  DWORD now = GetTickCount();
  long best = -1;
  for (const auto& t : Timers()) {
    long left = std::max<long>(0, static_cast<std::int32_t>(t.due - now));
    if (best < 0 || left < best) best = left;
  }
  return best;
}

bool CallTimerProc(const w32::MSG& m) {
  for (const auto& t : Timers()) {
    if (t.hwnd != m.hwnd || t.id != m.wParam) continue;
    if (t.proc16 && reinterpret_cast<LPARAM>(t.proc16) == m.lParam) {
      t.proc16(m.hwnd, WM_TIMER, static_cast<UINT>(m.wParam), m.time);
      return true;
    }
    if (t.proc32 && reinterpret_cast<LPARAM>(t.proc32) == m.lParam) {
      t.proc32(m.hwnd, WM_TIMER, m.wParam, m.time);
      return true;
    }
  }
  return false;
}

void KillWindowTimers(HWND hwnd) {
  std::erase_if(Timers(), [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

void KillTaskTimers(HTASK task) {
  std::erase_if(Timers(), [task](const Timer& t) { return t.task == task; });
}

}  // namespace win::user

namespace win {
using namespace user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  return static_cast<UINT>(Set(hwnd, id, elapse, proc, nullptr));
}
BOOL KillTimer(HWND hwnd, UINT id) { return Kill(hwnd, id); }

std::uintptr_t w32::SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapse, w32::TIMERPROC proc) {
  return Set(hwnd, id, elapse, nullptr, proc);
}
BOOL w32::KillTimer(HWND hwnd, std::uintptr_t id) { return Kill(hwnd, id); }

}  // namespace win
