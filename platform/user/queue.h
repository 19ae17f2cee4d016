// The message queues of the tasks and the services the queue asks of the
// other USER modules (input, paint, timers, the task fibers).
#pragma once

#include <deque>

#include "win/message.h"
#include "user/wnd.h"

namespace win::user {

struct Queued {
  HWND hwnd;
  bool form16;    // posted by a 16-bit caller: its number and packing
  w32::UINT msg;
  WPARAM32 w;
  LPARAM l;
  DWORD time;
  POINT pt;
};

struct Queue {
  std::deque<Queued> posted;
  std::deque<w32::MSG> input;  // mouse and key messages made for this task
  bool quit = false;
  int exitCode = 0;
  int inSend = 0;          // procedures running for messages other tasks sent
  DWORD lastPos = 0;       // GetMessagePos
  DWORD lastTime = 0;      // GetMessageTime
};

Queue& QueueOf(HTASK task);
void DropQueue(HTASK task);
// Something the task's GetMessage would return now.
bool HasWork(HTASK task);

// input.cpp: the system queue.
bool RawInputPending();
// Turns raw events into mouse and key messages in the queues of the tasks
// they go to, until one is queued for `task` or none is left.
void ConvertRawInput(HTASK task);
// The last steps of a mouse or key message being taken from the queue
// (WM_SETCURSOR, click activation); false when the message is eaten.
bool TakeInput(w32::MSG& m);
POINT CursorPos();

// timer.cpp
bool TimerMessage(HTASK task, HWND filter, bool remove, w32::MSG* out);
bool TimerDue(HTASK task);
// Milliseconds until the next timer of any task is due; -1 when none.
long MsToNextTimer();
// Calls a WM_TIMER's TIMERPROC (lParam) when it is one; true when called.
bool CallTimerProc(const w32::MSG& m);
void KillTaskTimers(HTASK task);

// paint.cpp
HWND PaintWindowFor(HTASK task, HWND filter);

// fiber.cpp: lets other tasks run. `waiting`: the current task has nothing
// to do and comes back only when it has (or time passes toward a timer).
void Reschedule(bool waiting);

// The message a filter on `hwnd` accepts (hwnd 0: any; else it or its children).
bool WindowFilter(HWND filter, HWND hwnd);

}  // namespace win::user
