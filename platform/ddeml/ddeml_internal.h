// DDEML's records, shared by its files (see win/ddeml.h).
//
// An instance has a window of its own ("KvDdemlInstance", a hidden popup
// that hears WM_DDE_INITIATE) unless it is a client only. Each conversation
// is a window too, "KvDdemlClient" or "KvDdemlServer": hidden popups, so
// that they are in the session's table of top-level windows and a partner
// of another process can tell whether they still exist. Everything is found
// again by number after a callback, which may end the instance or the
// conversation.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "kernel/peers.h"
#include "win/ddeml.h"
#include "win/message.h"
#include "win/task.h"

namespace win::ddeml {

struct Instance {
  DWORD id = 0;
  PFNCALLBACK callback = nullptr;
  DWORD flags = 0;
  UINT lastError = DMLERR_NO_ERROR;
  HTASK task = 0;
  HWND window = 0;              // hears WM_DDE_INITIATE; 0 for a client only
  bool filter = true;           // WM_DDE_INITIATE only for the services registered
  std::vector<ATOM> services;   // registered by DdeNameService
  std::map<ATOM, int> strings;  // references the program holds on its string handles
  bool waiting = false;         // a synchronous transaction waits
};

// The transaction a client conversation waits for.
struct Transaction {
  UINT type = 0;
  ATOM item = 0;
  UINT fmt = 0;
  HGLOBAL block = 0;         // what was posted (poke, execute, advise)
  bool done = false;
  HDDEDATA data = 0;         // a request's answer
  WORD status = 0;           // the partner's DDEACK
  UINT error = DMLERR_NO_ERROR;
};

struct Link {                // an advise loop, on either side
  ATOM item = 0;             // a reference of the conversation's own
  UINT fmt = 0;
  bool warm = false;
  bool ackReq = false;
  bool waiting = false;      // server: data sent with fAckReq, not acknowledged
  bool changed = false;      // server: a change came meanwhile
};

struct Conversation {
  HCONV id = 0;
  DWORD instance = 0;
  bool client = false;
  HWND window = 0;
  HWND partner = 0;
  peers::Peer partnerProcess;  // none for a partner of this process
  ATOM service = 0, topic = 0; // references of the conversation's own
  bool connected = false;
  bool terminating = false;    // this side posted WM_DDE_TERMINATE
  bool partnerDone = false;    // the partner's WM_DDE_TERMINATE came
  bool self = false;           // both ends are of one instance
  Transaction tx;
  std::vector<Link> links;
  bool blocked = false;        // the callback answered CBR_BLOCK
  bool blockNext = false;      // EC_ENABLEONE: one message, then blocked again
  std::deque<MSG> saved;       // messages held while blocked
  CONVCONTEXT context{};
  DWORD user = 0;
};

struct Data {
  std::vector<BYTE> bytes;
  UINT fmt = 0;
  ATOM item = 0;
  bool appOwned = false;
  DWORD instance = 0;
};

// The records by number (null when gone).
Instance* InstanceOf(DWORD id);
Conversation* ConversationOf(HCONV id);
Conversation* ConversationOfWindow(HWND window);
Data* DataOf(HDDEDATA h);
std::map<HCONV, Conversation>& Conversations();

// The error of an instance; answers `result` (for the callers' returns).
template <typename T>
T Fail(DWORD idInst, UINT error, T result) {
  if (Instance* in = InstanceOf(idInst)) in->lastError = error;
  return result;
}

// The instance's callback, as its flags filter it.
HDDEDATA Call(DWORD idInst, UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD d1, DWORD d2);

// Data handles: a new one (0 without memory); one wrapping a DDE block's
// value (after its 4-byte header); the block (GMEM_DDESHARE) of a DDEDATA
// or DDEPOKE of a handle's bytes; a handle given back as DDEML owns it.
HDDEDATA NewData(DWORD idInst, const void* bytes, DWORD size, ATOM item, UINT fmt, bool appOwned);
HDDEDATA DataFromBlock(DWORD idInst, HGLOBAL block, std::size_t header, ATOM item, UINT fmt);
HGLOBAL BlockOfData(HDDEDATA h, WORD flags, std::size_t header);
void Release(HDDEDATA h);
void FreeInstanceData(DWORD idInst);

// String handles are atoms: the atom of a handle, and the handle of an atom.
inline ATOM AtomOf(HSZ hsz) { return static_cast<ATOM>(hsz & 0xFFFF); }
inline HSZ HszOf(ATOM a) { return a; }
// A new reference on the atom of a name or of another atom; 0 for none.
ATOM AddRef(ATOM a);
void FreeInstanceStrings(Instance& in);

// Conversations.
HWND MakeWindow(const char* className);
void RegisterClasses();
// Makes the server's side of a conversation with `client` and acknowledges
// the initiate; the new conversation, 0 when none could be made.
HCONV AcceptConnection(DWORD idInst, HWND client, ATOM service, ATOM topic, bool self);
void EndConversation(HCONV id, bool tellPartner);
LRESULT ClientProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l);
LRESULT ServerProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l);
// Holds a message of a blocked conversation; true when it was held.
bool Hold(Conversation& c, w32::UINT msg, WPARAM32 w, LPARAM l);
// The callback answered CBR_BLOCK to a message: it is held, and the
// conversation blocked until DdeEnableCallback.
void Block(Conversation& c, w32::UINT msg, WPARAM32 w, LPARAM l);

// A new conversation record (its number given).
Conversation& NewConversation(DWORD idInst, bool client, HWND window);
// The partner's WM_DDE_TERMINATE: answered, XTYP_DISCONNECT, and the end.
void Terminated(Conversation& c);

// Runs the task's messages until `done` holds, `ms` pass, or the partner of
// the conversation is gone; true when `done` holds. A timer of the
// conversation's window wakes the wait to look at the time and the partner.
HWND WaitBegin(HCONV conv, DWORD ms);
bool WaitStep(HCONV conv, DWORD start, DWORD ms);
void WaitEnd(HWND window);

template <typename F>
bool WaitFor(HCONV conv, DWORD ms, F done) {
  DWORD start = GetTickCount();
  HWND window = WaitBegin(conv, ms);
  while (!done() && WaitStep(conv, start, ms)) {
  }
  WaitEnd(window);
  return done();
}

}  // namespace win::ddeml
