// The windows of the other processes of the session, as USER sees them.
//
// Each process enters its top-level windows in the session's table
// (kernel/shared_seg.h): handle, task, class and title, so that the others
// find them (FindWindow, EnumWindows) and broadcast to them. A window of
// another process is named here by a local proxy handle (handles::Kind::
// remote); posting or sending to it puts a packet in its process's inbox.
// What crosses is checked and translated: the window in a DDE message's
// wParam becomes the receiver's proxy (or its own window again), a
// GMEM_DDESHARE block becomes its twin (win/ddeshare.h), and only
// messages whose words are plain values cross at all (DDE, WM_COMMAND,
// WM_CLOSE, WM_USER and above, registered messages): a pointer never
// reaches another process.
//
// A process looks at its inbox whenever a queue is asked for messages and
// while it waits: posted messages go to the posted queue of the window's
// task, sent ones run at once as that task. A send waits for its answer
// taking the messages sent to it meanwhile, and gives up when the other
// process dies, or after kSendLimitMs.
#pragma once

#include <vector>

#include "kernel/peers.h"
#include "user/wnd.h"

namespace win::user::remote {

constexpr long kSendLimitMs = 5000;

// The table of top-level windows.
void Enter(const Wnd* w);
void Leave(HWND hwnd);
void Retitle(const Wnd* w);

// Proxies.
bool IsProxy(HWND h);
// True while the window a proxy names may still exist: its process holds
// its slot, and a window seen in the table is still there.
bool Alive(HWND proxy);
// The proxy of a window of another process (made on first use), or the
// local window itself when `p` is this process; 0 when none can be made.
HWND WindowOf(peers::Peer p, HWND there);
// The process and handle a proxy names; false for anything else.
bool Names(HWND proxy, peers::Peer* p, HWND* there);
int TitleOf(HWND proxy, LPSTR out, int size);
int ClassOf(HWND proxy, LPSTR out, int size);

// Posting and sending to a proxy (16-bit or Win32 numbers and packing).
BOOL Post(HWND proxy, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l);
LRESULT Send(HWND proxy, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l);
// The same to every top-level window of every other process of the session.
void Broadcast(bool send, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l);

// Takes what the inbox holds (see above).
void Drain();
// A packet waits in the inbox.
bool Waiting();
// The wait of a process whose tasks all wait: until a packet comes or `ms`
// pass (-1: without end); false when no other process of the session could
// end a wait without end, none having joined within a few seconds (the
// caller treats it as hung).
bool WaitForPeers(long ms);

// FindWindow and EnumWindows over the other processes' windows.
HWND Find(LPCSTR className, LPCSTR title);
std::vector<HWND> TopLevels();

}  // namespace win::user::remote
