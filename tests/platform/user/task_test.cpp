// Two client tasks, each a fiber with a window and a message loop, run at
// once in one process; each keeps its own current data segment.
#include <utility>

#include "fixture.h"
#include "win/dataseg.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/timer.h"

using namespace win;
using namespace usertest;

namespace {

class Tasks : public UserTest {};

struct Client {
  const char* name = nullptr;
  HWND hwnd = 0;
  HTASK task = 0;
  std::vector<UINT> got;     // WM_USER + n received
  int timers = 0;
  bool ended = false;
};

LRESULT ClientProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE)
    SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams));
  auto* c = reinterpret_cast<Client*>(GetWindowLongPtr(h, 0));
  if (c && m >= WM_USER && m < WM_USER + 100) {
    c->got.push_back(m - WM_USER);
    // Each task answers by posting to the other's window, as DDE peers do.
    if (m == WM_USER + 1) PostMessage(static_cast<HWND>(w), WM_USER + 2, h, 0);
    if (m == WM_USER + 9) PostQuitMessage(0);
  }
  if (c && m == WM_TIMER) c->timers++;
  if (m == WM_DESTROY && c) c->hwnd = 0;
  return DefWindowProc(h, m, w, l);
}

void ClientMain(void* arg) {
  auto* c = static_cast<Client*>(arg);
  c->task = GetCurrentTask();
  c->hwnd = CreateWindow("TaskWin", c->name, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 80, 0, 0,
                         TaskInstance(c->task), c);
  SetTimer(c->hwnd, 1, 5, nullptr);
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);  // waits: the other tasks run meanwhile
  c->ended = true;
}

// The clients' class, global so that every task finds it.
ATOM RegisterTaskWin() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.style = CS_GLOBALCLASS;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = kInst;
  wc.lpszClassName = "TaskWin";
  return RegisterClass(&wc);
}

}  // namespace

TEST_F(Tasks, TwoClientTasksRunTheirMessageLoopsAtOnce) {
  ASSERT_NE(RegisterTaskWin(), 0);
  Client a, b;
  a.name = "A";
  b.name = "B";
  HTASK me = GetCurrentTask();
  HTASK ta = TaskSpawn("CLIENTA", 1024, ClientMain, &a);
  HTASK tb = TaskSpawn("CLIENTB", 1024, ClientMain, &b);
  ASSERT_NE(ta, 0);
  ASSERT_NE(tb, 0);
  EXPECT_EQ(GetCurrentTask(), me);  // spawning does not run them yet
  EXPECT_EQ(a.hwnd, 0);
  Yield();
  ASSERT_NE(a.hwnd, 0);
  ASSERT_NE(b.hwnd, 0);
  EXPECT_EQ(GetWindowTask(a.hwnd), ta);
  EXPECT_EQ(GetWindowTask(b.hwnd), tb);
  // A posts to B and B answers: both loops turn while this task yields.
  PostMessage(a.hwnd, WM_USER + 1, b.hwnd, 0);
  PostMessage(b.hwnd, WM_USER + 1, a.hwnd, 0);
  DWORD t0 = GetTickCount();
  while ((a.got.size() < 2 || b.got.size() < 2 || a.timers < 2 || b.timers < 2) && GetTickCount() - t0 < 2000) Yield();
  EXPECT_EQ(a.got, (std::vector<UINT>{1, 2}));
  EXPECT_EQ(b.got, (std::vector<UINT>{1, 2}));
  EXPECT_GE(a.timers, 2);  // each task's timer fires in its own loop
  EXPECT_GE(b.timers, 2);
  // Sending runs the receiver as its task.
  EXPECT_EQ(GetCurrentTask(), me);
  // A ends; B still runs, then ends too.
  PostMessage(a.hwnd, WM_USER + 9, 0, 0);
  while (!a.ended && GetTickCount() - t0 < 4000) Yield();
  EXPECT_TRUE(a.ended);
  EXPECT_FALSE(IsTask(ta));
  EXPECT_EQ(a.hwnd, 0);  // its window went with it
  EXPECT_TRUE(IsTask(tb));
  PostMessage(b.hwnd, WM_USER + 9, 0, 0);
  while (!b.ended && GetTickCount() - t0 < 4000) Yield();
  EXPECT_TRUE(b.ended);
  EXPECT_FALSE(IsTask(tb));
  EXPECT_EQ(GetCurrentTask(), me);
  EXPECT_TRUE(UnregisterClass("TaskWin", kInst));
}

namespace {
bool g_afterEnd = false;
void EndsItself(void*) {
  TerminateApp(0, NO_UAE_BOX);
  g_afterEnd = true;  // never reached
}
}  // namespace

TEST_F(Tasks, TerminateAppEndsAFiberTaskForGood) {
  ASSERT_NE(RegisterTaskWin(), 0);
  Client a;
  a.name = "A";
  HTASK me = GetCurrentTask();
  HTASK ta = TaskSpawn("CLIENTA", 1024, ClientMain, &a);
  Yield();
  ASSERT_NE(a.hwnd, 0);
  const HWND w = a.hwnd;
  DWORD t0 = GetTickCount();
  while (a.timers < 1 && GetTickCount() - t0 < 2000) Yield();
  TerminateApp(ta, NO_UAE_BOX);  // another task, waiting in its loop
  EXPECT_FALSE(IsTask(ta));
  EXPECT_FALSE(IsWindow(w));
  const int timers = a.timers;
  t0 = GetTickCount();
  while (GetTickCount() - t0 < 50) Yield();
  EXPECT_EQ(a.timers, timers);  // it never runs again
  EXPECT_FALSE(a.ended);
  // A task ending itself never comes back from the call.
  HTASK tb = TaskSpawn("SELF", 1024, EndsItself, nullptr);
  Yield();
  EXPECT_FALSE(IsTask(tb));
  EXPECT_FALSE(g_afterEnd);
  EXPECT_EQ(GetCurrentTask(), me);
  EXPECT_TRUE(UnregisterClass("TaskWin", kInst));
}

namespace {

DataSegment& TenantSegment() {
  static DataSegment s("TENANTS");
  return s;
}
PerClient<int> g_value(TenantSegment());

// A task that works in a copy of the segment of its own and yields twice,
// noting what it reads after each switch.
struct Tenant {
  SEL segment;
  int seen[2];
};

void TenantMain(void* arg) {
  auto* t = static_cast<Tenant*>(arg);
  TenantSegment().Select(t->segment);
  for (int& seen : t->seen) {
    Yield();
    seen = *g_value;
  }
}

}  // namespace

TEST_F(Tasks, EachTaskFindsItsOwnDataSegmentAfterASwitch) {
  DataSegment& seg = TenantSegment();
  const SEL home = seg.Home();
  const SEL a = seg.Copy(home), b = seg.Copy(home);
  ASSERT_TRUE(a && b);
  const std::pair<SEL, int> values[] = {{a, 1}, {b, 2}, {home, 0}};
  for (auto [sel, value] : values) {
    ASSERT_TRUE(seg.Select(sel));
    *g_value = value;
  }
  Tenant ta{a, {}}, tb{b, {}};
  ASSERT_NE(TaskSpawn("TENANTA", 1024, TenantMain, &ta), 0);
  ASSERT_NE(TaskSpawn("TENANTB", 1024, TenantMain, &tb), 0);
  for (int i = 0; i < 20 && !(ta.seen[1] && tb.seen[1]); ++i) {
    Yield();
    EXPECT_EQ(seg.CurrentSelector(), home);  // this task's, whatever the others chose
  }
  EXPECT_EQ(ta.seen[0], 1);
  EXPECT_EQ(ta.seen[1], 1);
  EXPECT_EQ(tb.seen[0], 2);
  EXPECT_EQ(tb.seen[1], 2);
  seg.FreeCopy(a);
  seg.FreeCopy(b);
}
