// DDEML instances: their start and end, names served, the callback and its
// filters, the instance window that answers WM_DDE_INITIATE, blocked
// conversations, and the end of conversations whose partner's process died.
#include <algorithm>

#include "ddeml/ddeml_internal.h"
#include "user/remote.h"
#include "user/wnd.h"
#include "win/atom.h"
#include "win/dde.h"
#include "win/memory.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"

namespace win::ddeml {
namespace {

// Holds the tables of instances and conversations that the rest of DDEML reaches through
// InstanceOf, ConversationOf and Conversations. DdeInitialize adds an instance and, unless it is
// client-only, a window; a WM_DDE_INITIATE to that window goes through Connect to the program's
// callback, and a yes leads to AcceptConnection. Call is the gate to the callback and applies the
// instance's filter flags. A callback may itself call DDEML and end things, so ids are the durable
// way to refer to an instance or conversation across it.
struct State {
  // A std::map keeps its entries in place while others come and go, so a pointer from a lookup
  // stays good until that very entry is erased.
  std::map<DWORD, Instance> instances;
  std::map<HCONV, Conversation> conversations;
  // Starts above zero because DdeInitialize reads a zero *idInst as a request for a new instance.
  DWORD nextInstance = 0x0100;
};

State& S() {
  static State s;
  return s;
}

// The transactions a flag of DdeInitialize fails or skips.
bool Filtered(DWORD flags, UINT type, DWORD d2) {
  switch (type) {
    case XTYP_CONNECT:
    // For connections d2 carries the self flag that Connect passes, so CBF_FAIL_SELFCONNECTIONS
    // stops just those that come from the same instance.
    case XTYP_WILDCONNECT: return (flags & CBF_FAIL_CONNECTIONS) || ((flags & CBF_FAIL_SELFCONNECTIONS) && d2);
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP: return flags & CBF_FAIL_ADVISES;
    case XTYP_EXECUTE: return flags & CBF_FAIL_EXECUTES;
    case XTYP_POKE: return flags & CBF_FAIL_POKES;
    case XTYP_REQUEST: return flags & CBF_FAIL_REQUESTS;
    case XTYP_CONNECT_CONFIRM: return flags & CBF_SKIP_CONNECT_CONFIRMS;
    case XTYP_REGISTER: return flags & CBF_SKIP_REGISTRATIONS;
    case XTYP_UNREGISTER: return flags & CBF_SKIP_UNREGISTRATIONS;
    case XTYP_DISCONNECT: return flags & CBF_SKIP_DISCONNECTS;
    // A type without a flag, such as XTYP_ADVREQ, goes to the callback.
    default: return false;
  }
}

bool Registered(const Instance& in, ATOM service) {
  return std::find(in.services.begin(), in.services.end(), service) != in.services.end();
}

// Whether the window that initiates is a client conversation of this instance.
bool SelfInitiated(DWORD idInst, HWND client) {
  Conversation* c = ConversationOfWindow(client);
  return c && c->client && c->instance == idInst;
}

void Connect(DWORD idInst, HWND client, ATOM service, ATOM topic) {
  Instance* in = InstanceOf(idInst);
  // With the filter on, a named service must be registered before the program is asked; a zero
  // service, the wildcard, passes this test.
  if (!in || (service && in->filter && !Registered(*in, service))) return;
  bool self = SelfInitiated(idInst, client);
  if (service && topic) {
    // Zero refuses, whether the callback said so or Call filtered the transaction.
    if (Call(idInst, XTYP_CONNECT, 0, 0, HszOf(topic), HszOf(service), 0, 0, self))
      AcceptConnection(idInst, client, service, topic, self);
    return;
  }
  // With service or topic left open, the callback answers with a data handle holding an array of
  // HSZPAIR instead of yes or no.
  HDDEDATA pairs = Call(idInst, XTYP_WILDCONNECT, 0, 0, HszOf(topic), HszOf(service), 0, 0, self);
  Data* d = DataOf(pairs);
  if (!d) return;
  // The division drops a partial pair at the end. The pairs are copied out so that the handle can
  // be released before any connection is made.
  std::vector<HSZPAIR> list(d->bytes.size() / sizeof(HSZPAIR));
  std::copy_n(d->bytes.data(), list.size() * sizeof(HSZPAIR), reinterpret_cast<BYTE*>(list.data()));
  Release(pairs);
  for (const HSZPAIR& p : list) {
    // A pair with a zero half ends the list, so pairs after it are ignored.
    if (!p.hszSvc || !p.hszTopic) break;
    // The client gets each acknowledgement by SendMessage and may close its window in response,
    // hence the test before every pair.
    if (IsWindow(client)) AcceptConnection(idInst, client, AtomOf(p.hszSvc), AtomOf(p.hszTopic), self);
  }
}

LRESULT InstanceProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg != WM_DDE_INITIATE) return w32::DefWindowProc(hwnd, msg, w, l);
  for (auto& [id, in] : S().instances)
    if (in.window == hwnd) {
      Connect(id, static_cast<HWND>(w), LOWORD(static_cast<DWORD>(l)), HIWORD(static_cast<DWORD>(l)));
      // Leaving the loop at once matters: the callback may have erased this instance, which would
      // make the iterator useless.
      break;
    }
  return 0;
}

// The partner's process of a conversation died: the conversation ends as if
// the partner had terminated it.
void PartnerDied(peers::Peer dead) {
  // Posting leaves the table unchanged during the walk. The dead partner's window goes in wParam
  // because ServerProc drops messages that do not name the partner.
  for (auto& [id, c] : S().conversations)
    if (c.partnerProcess == dead) PostMessage(c.window, WM_DDE_TERMINATE, c.partner, 0);
}

// The initializer runs the lambda at program start; the constant exists just to make that happen.
const bool kDeathHook = [] {
  peers::AddDeathHook(PartnerDied);
  return true;
}();

}  // namespace

Instance* InstanceOf(DWORD id) {
  auto it = S().instances.find(id);
  return it == S().instances.end() ? nullptr : &it->second;
}

std::map<HCONV, Conversation>& Conversations() { return S().conversations; }

Conversation* ConversationOf(HCONV id) {
  auto it = S().conversations.find(id);
  return it == S().conversations.end() ? nullptr : &it->second;
}

Conversation* ConversationOfWindow(HWND window) {
  for (auto& [id, c] : S().conversations)
    if (c.window == window) return &c;
  return nullptr;
}

// Zero means no instance, no callback, a filtered type or the callback's own zero, and callers
// cannot tell these apart. After it returns, look conversations up again by id.
HDDEDATA Call(DWORD idInst, UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD d1,
              DWORD d2) {
  Instance* in = InstanceOf(idInst);
  if (!in || !in->callback || Filtered(in->flags, type, d2)) return 0;
  return in->callback(type, fmt, conv, hsz1, hsz2, data, d1, d2);
}

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  const struct {
    const char* name;
    w32::WNDPROC proc;
  } classes[] = {{"KvDdemlInstance", InstanceProc}, {"KvDdemlClient", ClientProc}, {"KvDdemlServer", ServerProc}};
  for (const auto& c : classes) {
    w32::WNDCLASS wc{};
    wc.lpfnWndProc = c.proc;
    wc.lpszClassName = c.name;
    user::RegisterSystemClass(wc);
  }
}

// The window has no size and lacks WS_VISIBLE; it exists to receive messages.
HWND MakeWindow(const char* className) {
  RegisterClasses();
  return CreateWindow(className, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

// True means the message was saved and must not be handled now. With blockNext set, one message
// passes and the conversation is blocked from the next one on.
bool Hold(Conversation& c, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (c.blockNext) {
    c.blockNext = false;
    c.blocked = true;
    return false;
  }
  if (!c.blocked) return false;
  c.saved.push_back({c.window, static_cast<UINT>(msg), static_cast<WPARAM>(w), l, GetTickCount(), {}});
  return true;
}

// The message whose callback answered CBR_BLOCK goes to the front, since it arrived before those
// that Hold appends while the conversation is blocked.
void Block(Conversation& c, w32::UINT msg, WPARAM32 w, LPARAM l) {
  c.blocked = true;
  c.saved.push_front({c.window, static_cast<UINT>(msg), static_cast<WPARAM>(w), l, GetTickCount(), {}});
}

namespace {
constexpr UINT kWaitTimer = 0x7D1E;
}  // namespace

// The timer makes GetMessage in WaitStep return even when no message comes. Its period is kept
// within 1 to 100 ms: a wait of 5000 ticks every 100, a wait of 0 uses 1.
HWND WaitBegin(HCONV conv, DWORD ms) {
  Conversation* c = ConversationOf(conv);
  if (!c) return 0;
  SetTimer(c->window, kWaitTimer, static_cast<UINT>(std::clamp<DWORD>(ms, 1, 100)), nullptr);
  return c->window;
}

// Takes the window instead of the conversation, which may have ended during the wait; 0 from a
// failed WaitBegin is accepted.
void WaitEnd(HWND window) {
  if (window) KillTimer(window, kWaitTimer);
}

bool WaitStep(HCONV conv, DWORD start, DWORD ms) {
  Conversation* c = ConversationOf(conv);
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 0x20, or
  // 32 ms.
  if (!c || GetTickCount() - start >= ms) return false;
  MSG m;
  if (!GetMessage(&m, 0, 0, 0)) {
    PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
    return false;
  }
  // The wait's own tick is not dispatched; it is the moment to check that the conversation, its
  // partner's window and the time are still there.
  if (m.message == WM_TIMER && m.wParam == kWaitTimer && m.hwnd == c->window)
    return (c = ConversationOf(conv)) && IsWindow(c->partner) && GetTickCount() - start < ms;
  TranslateMessage(&m);
  DispatchMessage(&m);
  // True says that the wait may go on, not that an answer came; the next step checks the time
  // again.
  return true;
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

UINT DdeInitialize(DWORD* idInst, PFNCALLBACK callback, DWORD flags, DWORD) {
  if (!idInst) return DMLERR_INVALIDPARAMETER;
  if (*idInst) {  // a change of an instance's flags
    Instance* in = InstanceOf(*idInst);
    if (!in) return DMLERR_INVALIDPARAMETER;
    // Only the flags change on this path; the callback and the window stay as first set.
    in->flags = flags;
    return DMLERR_NO_ERROR;
  }
  State& s = S();
  DWORD id = s.nextInstance++;
  Instance& in = s.instances[id];
  in.id = id;
  in.callback = callback;
  in.flags = flags;
  in.task = GetCurrentTask();
  in.filter = true;
  // Without this window a client-only instance receives no WM_DDE_INITIATE, and DdeNameService
  // refuses to register names for it.
  if (!(flags & APPCMD_CLIENTONLY)) in.window = MakeWindow("KvDdemlInstance");
  *idInst = id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD idInst) {
  Instance* in = InstanceOf(idInst);
  if (!in) return 0;
  // The ids are gathered first, so that ending conversations cannot disturb a walk over the table.
  std::vector<HCONV> mine;
  for (auto& [id, c] : S().conversations)
    if (c.instance == idInst) mine.push_back(id);
  for (HCONV c : mine) EndConversation(c, true);
  // Looked up afresh in case the instance went away while its conversations ended.
  if ((in = InstanceOf(idInst))) {
    if (in->window) DestroyWindow(in->window);
    // Gives back the reference that DdeNameService took for each name.
    for (ATOM a : in->services) GlobalDeleteAtom(a);
    FreeInstanceStrings(*in);
  }
  FreeInstanceData(idInst);
  S().instances.erase(idInst);
  return 1;
}

UINT DdeGetLastError(DWORD idInst) {
  Instance* in = InstanceOf(idInst);
  if (!in) return DMLERR_DLL_NOT_INITIALIZED;
  UINT e = in->lastError;
  // Reading the error clears it, so a second call returns DMLERR_NO_ERROR unless something failed
  // in between.
  in->lastError = DMLERR_NO_ERROR;
  return e;
}

HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ, UINT flags) {
  Instance* in = InstanceOf(idInst);
  if (!in) return 0;
  if (flags & DNS_FILTERON) in->filter = true;
  if (flags & DNS_FILTEROFF) in->filter = false;
  ATOM a = AtomOf(service);
  if (flags & DNS_REGISTER) {
    if (!a || !in->window) return Fail(idInst, DMLERR_INVALIDPARAMETER, HDDEDATA{0});
    // A name is listed once however often it is registered, so it holds one atom reference and one
    // unregister removes it.
    if (!Registered(*in, a)) in->services.push_back(AddRef(a));
  } else if (flags & DNS_UNREGISTER) {
    for (auto it = in->services.begin(); it != in->services.end();) {
      // A zero atom matches every name, so all of the instance's services go.
      if (a && *it != a) {
        ++it;
        continue;
      }
      GlobalDeleteAtom(*it);
      it = in->services.erase(it);
    }
  }
  return 1;
}

BOOL DdeEnableCallback(DWORD idInst, HCONV conv, UINT cmd) {
  if (!InstanceOf(idInst)) return 0;
  bool waiting = false;
  for (auto& [id, c] : Conversations()) {
    // A zero conv selects every conversation of the instance.
    if (c.instance != idInst || (conv && id != conv)) continue;
    if (cmd == EC_QUERYWAITING) {
      waiting |= !c.saved.empty();
      continue;
    }
    if (cmd == EC_DISABLE) {
      c.blocked = true;
      continue;
    }
    // Held messages come again, in their order, the next time the task
    // takes its messages.
    c.blocked = false;
    std::deque<MSG> again;
    again.swap(c.saved);
    // With three messages held, EC_ENABLEONE posts all three: Hold lets the first through, blocks
    // again and saves the other two once more.
    if (cmd == EC_ENABLEONE) c.blockNext = true;
    for (const MSG& m : again) PostMessage(c.window, m.message, m.wParam, m.lParam);
  }
  return cmd == EC_QUERYWAITING ? (waiting ? 1 : 0) : 1;
}

}  // namespace win
