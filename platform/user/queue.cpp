// Sending, posting and taking messages; the queue of each task.
//
// SendMessage calls the procedure at once, in the form it was stored with;
// a window of another task runs its procedure as that task (InSendMessage).
// GetMessage and PeekMessage look, in order, at posted messages, input
// from the system queue, WM_QUIT, windows to paint and due timers; a
// message passes the filter in the caller's own form. WM_PAINT and WM_TIMER
// are made when asked for, never queued: WM_PAINT comes only when the queue
// holds nothing else.
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "user/msgform.h"
#include "user/queue.h"
#include "user/remote.h"
#include "win/atom.h"
#include "win/watch.h"
#include "win/task.h"

namespace win::user {
namespace {

std::map<HTASK, Queue>& Queues() {
  static std::map<HTASK, Queue> q;
  return q;
}

// Runs `f` as the task that owns `w` (InSendMessage is TRUE there when it is another).
template <typename F>
LRESULT AsOwner(Wnd* w, F f) {
  HTASK me = GetCurrentTask();
  if (!w->task || w->task == me || !IsTask(w->task)) return f();
  HTASK owner = w->task;
  TaskSwitch(owner);
  QueueOf(owner).inSend++;
  LRESULT r = f();
  QueueOf(owner).inSend--;
  TaskSwitch(me);
  return r;
}

// A queued message in the form of the caller who takes it.
w32::MSG ToMsg32(const Queued& q) {
  w32::MSG m{q.hwnd, q.msg, q.w, q.l, q.time, q.pt};
  if (q.form16) {
    Wnd* w = W(q.hwnd);
    ControlKind kind = w && w->proc.p32 ? ControlKindOf(w->proc.p32) : ControlKind::none;
    Msg32 t = To32({static_cast<UINT>(q.msg), static_cast<WPARAM>(q.w), q.l}, kind);
    m.message = t.msg, m.wParam = t.w, m.lParam = t.l;
  }
  return m;
}

MSG ToMsg16(const w32::MSG& m, bool already16) {
  MSG out{m.hwnd, static_cast<UINT>(m.message), static_cast<WPARAM>(m.wParam), m.lParam, m.time, m.pt};
  if (!already16) {
    Msg16 t = To16({m.message, m.wParam, m.lParam});
    out.message = t.msg, out.wParam = t.w, out.lParam = t.l;
  }
  return out;
}

bool InRange(w32::UINT msg, w32::UINT lo, w32::UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

struct Taken {
  w32::MSG m32;
  MSG m16;
};

// One look at the current task's queue. `form16`: the caller's form, in
// which the filter's numbers are.
bool Take(HWND hwnd, w32::UINT lo, w32::UINT hi, bool remove, bool form16, Taken* out) {
  remote::Drain();  // what other processes posted or sent
  HTASK task = GetCurrentTask();
  Queue& q = QueueOf(task);
  auto accept = [&](const w32::MSG& m32, bool stored16, const Queued* raw) {
    out->m32 = m32;
    out->m16 = raw && stored16 ? MSG{raw->hwnd, static_cast<UINT>(raw->msg), static_cast<WPARAM>(raw->w), raw->l,
                                     raw->time, raw->pt}
                               : ToMsg16(m32, false);
    w32::UINT num = form16 ? out->m16.message : m32.message;
    return WindowFilter(hwnd, m32.hwnd) && InRange(num, lo, hi);
  };
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (accept(ToMsg32(*it), it->form16, &*it)) {
      if (remove) q.posted.erase(it);
      return true;
    }
  }
  for (;;) {
    if (q.input.empty()) ConvertRawInput(task);
    auto it = q.input.begin();
    while (it != q.input.end() && !accept(*it, false, nullptr)) ++it;
    if (it == q.input.end()) break;
    if (!remove) return true;
    w32::MSG m = *it;
    q.input.erase(it);
    if (TakeInput(m)) {
      out->m32 = m;
      out->m16 = ToMsg16(m, false);
      return true;
    }
  }
  if (q.quit && hwnd == 0 && InRange(WM_QUIT, lo, hi)) {
    out->m32 = {0, WM_QUIT, static_cast<WPARAM32>(q.exitCode), 0, GetTickCount(), CursorPos()};
    out->m16 = ToMsg16(out->m32, false);
    if (remove) q.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    if (HWND p = PaintWindowFor(task, hwnd)) {
      out->m32 = {p, WM_PAINT, 0, 0, GetTickCount(), CursorPos()};
      out->m16 = ToMsg16(out->m32, false);
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi) && TimerMessage(task, hwnd, remove, &out->m32)) {
    out->m16 = ToMsg16(out->m32, false);
    return true;
  }
  return false;
}

void Remember(const w32::MSG& m) {
  Queue& q = QueueOf(GetCurrentTask());
  q.lastPos = MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y));
  q.lastTime = m.time;
}

BOOL Post(HWND hwnd, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> list = Desktop()->children;
    for (HWND h : list) Post(h, form16, msg, w, l);
    remote::Broadcast(false, form16, msg, w, l);
    return 1;
  }
  HTASK task = GetCurrentTask();
  if (hwnd) {
    Wnd* wnd = W(hwnd);
    if (!wnd) return remote::IsProxy(hwnd) ? remote::Post(hwnd, form16, msg, w, l) : 0;
    if (wnd->task) task = wnd->task;
  }
  QueueOf(task).posted.push_back({hwnd, form16, msg, w, l, GetTickCount(), CursorPos()});
  return 1;
}

bool GetOne(Taken* t, HWND hwnd, w32::UINT lo, w32::UINT hi, bool form16) {
  while (!Take(hwnd, lo, hi, true, form16, t)) Reschedule(true);
  Remember(t->m32);
  return t->m32.message != WM_QUIT;
}

bool PeekOne(Taken* t, HWND hwnd, w32::UINT lo, w32::UINT hi, UINT flags, bool form16) {
  bool remove = (flags & PM_REMOVE) != 0;
  if (Take(hwnd, lo, hi, remove, form16, t)) {
    Remember(t->m32);
    return true;
  }
  if (!(flags & PM_NOYIELD)) {
    Reschedule(false);
    if (Take(hwnd, lo, hi, remove, form16, t)) {
      Remember(t->m32);
      return true;
    }
  }
  return false;
}

}  // namespace

Queue& QueueOf(HTASK task) { return Queues()[task]; }

void DropQueue(HTASK task) { Queues().erase(task); }

bool WindowFilter(HWND filter, HWND hwnd) { return !filter || filter == hwnd || IsChild(filter, hwnd); }

bool HasWork(HTASK task) {
  if (watch::Any()) watch::Poll(0);
  Queue& q = QueueOf(task);
  return !q.posted.empty() || !q.input.empty() || q.quit || RawInputPending() || PaintWindowFor(task, 0) ||
         TimerDue(task) || remote::Waiting();
}

void PurgeQueue(HWND hwnd) {
  for (auto& [task, q] : Queues()) {
    std::erase_if(q.posted, [hwnd](const Queued& m) { return m.hwnd == hwnd; });
    std::erase_if(q.input, [hwnd](const w32::MSG& m) { return m.hwnd == hwnd; });
  }
}

LRESULT Send32(HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam) {
  Wnd* w = W(hwnd);
  if (!w) return remote::IsProxy(hwnd) ? remote::Send(hwnd, false, msg, wParam, lParam) : 0;
  Proc proc = w->proc;
  return AsOwner(w, [&] { return CallProc32(proc, hwnd, msg, wParam, lParam); });
}

}  // namespace win::user

namespace win {
using namespace user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> list = Desktop()->children;
    for (HWND h : list)
      if (W(h)) SendMessage(h, msg, wParam, lParam);
    remote::Broadcast(true, true, msg, wParam, lParam);
    return 0;
  }
  Wnd* w = W(hwnd);
  if (!w) return remote::IsProxy(hwnd) ? remote::Send(hwnd, true, msg, wParam, lParam) : 0;
  Proc proc = w->proc;
  return AsOwner(w, [&] { return CallProc16(proc, hwnd, msg, wParam, lParam); });
}

LRESULT w32::SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> list = Desktop()->children;
    for (HWND h : list)
      if (W(h)) Send32(h, msg, wParam, lParam);
    remote::Broadcast(true, false, msg, wParam, lParam);
    return 0;
  }
  return Send32(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Post(hwnd, true, msg, wParam, lParam); }

BOOL w32::PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Post(hwnd, false, msg, wParam, lParam);
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsTask(task)) return 0;
  QueueOf(task).posted.push_back({0, true, msg, wParam, lParam, GetTickCount(), CursorPos()});
  return 1;
}

void PostQuitMessage(int exitCode) {
  Queue& q = QueueOf(GetCurrentTask());
  q.quit = true;
  q.exitCode = exitCode;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  Taken t;
  bool more = GetOne(&t, hwnd, lo, hi, true);
  if (msg) *msg = t.m16;
  return more ? 1 : 0;
}

BOOL w32::GetMessage(w32::MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  Taken t;
  bool more = GetOne(&t, hwnd, lo, hi, false);
  if (msg) *msg = t.m32;
  return more ? 1 : 0;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  Taken t;
  if (!PeekOne(&t, hwnd, lo, hi, remove, true)) return 0;
  if (msg) *msg = t.m16;
  return 1;
}

BOOL w32::PeekMessage(w32::MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  Taken t;
  if (!PeekOne(&t, hwnd, lo, hi, static_cast<::win::UINT>(remove), false)) return 0;
  if (msg) *msg = t.m32;
  return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    w32::MSG m{msg->hwnd, msg->message, msg->wParam, msg->lParam, msg->time, msg->pt};
    if (CallTimerProc(m)) return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT w32::DispatchMessage(const w32::MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam && CallTimerProc(*msg)) return 0;
  if (!msg->hwnd) return 0;
  return Send32(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Proc p = ProcFrom16(proc);
  if (!p) return 0;
  return CallProc16(p, hwnd, msg, wParam, lParam);
}

LRESULT w32::CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Proc p = ProcFrom32(proc);
  if (!p) return 0;
  return CallProc32(p, hwnd, msg, wParam, lParam);
}

// The message of a name is its global atom: the same number in every
// program of the session.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name || reinterpret_cast<std::uintptr_t>(name) < 0x10000) return 0;
  ATOM a = GlobalAddAtom(name);
  return a >= MAXINTATOM ? a : 0;
}

BOOL InSendMessage() { return QueueOf(GetCurrentTask()).inSend > 0 ? 1 : 0; }

DWORD GetMessagePos() { return QueueOf(GetCurrentTask()).lastPos; }

LONG GetMessageTime() { return static_cast<LONG>(QueueOf(GetCurrentTask()).lastTime); }

void WaitMessage() {
  while (!HasWork(GetCurrentTask())) Reschedule(true);
}

BOOL Yield() {
  Reschedule(false);
  return 1;
}

DWORD GetQueueStatus(UINT flags) {
  HTASK task = GetCurrentTask();
  Queue& q = QueueOf(task);
  UINT s = 0;
  if (!q.posted.empty()) s |= QS_POSTMESSAGE;
  for (const auto& m : q.input) s |= m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST
                                         ? (m.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON)
                                         : QS_KEY;
  if (RawInputPending()) s |= QS_KEY | QS_MOUSE;
  if (PaintWindowFor(task, 0)) s |= QS_PAINT;
  if (TimerDue(task)) s |= QS_TIMER;
  s &= flags;
  return MAKELONG(s, s);
}

BOOL GetInputState() {
  return (HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) != 0) ? 1 : 0;
}

}  // namespace win
