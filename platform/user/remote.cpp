// The windows of the other processes of the session (see user/remote.h).
//
// A packet of a posted or sent message carries, besides the message in the
// sender's form: in extra[0..1] the window of wParam (slot << 16 | handle,
// and the slot's generation) for a DDE message, in extra[2..3] the words of
// the lParam halves that are GMEM_DDESHARE blocks (win/ddeshare.h), in
// extra[4..5] the control window of WM_COMMAND's lParam.
#include "user/remote.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "kernel/handles.h"
#include "user/queue.h"
#include "win/atom.h"
#include "win/dde.h"
#include "win/ddeshare.h"
#include "win/memory.h"
#include "win/task.h"

namespace win::user::remote {
namespace {

using peers::Peer;
using shared::Packet;

constexpr long kLookMs = 100;
// How long a program of the session with no other program alive waits for
// one to join before its wait is called a deadlock: the program that
// started it joins the session only at its first exchange.
constexpr long kGraceMs = 5000;

enum : std::uint16_t {
  kForm16 = 1,         // the sender's form is the 16-bit one
  kWParamWindow = 2,   // extra[0..1]: the window of wParam
  kLoBlock = 4,        // extra[2]: the block of LOWORD(lParam)
  kHiBlock = 8,        // extra[3]: the block of HIWORD(lParam)
  kLParamWindow = 16,  // extra[4..5]: the control window of WM_COMMAND
  kOwnsLo = 0x100 << 2,  // the packet owns the arena block of extra[2]
  kOwnsHi = 0x100 << 3,  // ... of extra[3]
};

struct Proxy {
  Peer peer;
  HWND there = 0;
  bool seenTopLevel = false;
};

std::map<std::tuple<std::uint16_t, std::uint32_t, HWND>, HWND>& Proxies() {
  static std::map<std::tuple<std::uint16_t, std::uint32_t, HWND>, HWND> m;
  return m;
}

Proxy* P(HWND h) { return handles::As<Proxy>(h, handles::Kind::remote); }

bool IsDde(w32::UINT msg) { return msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST; }

// Messages whose words are plain values: the only ones that cross.
bool MayCross(w32::UINT msg) {
  return IsDde(msg) || msg == WM_NULL || msg == WM_CLOSE || msg == WM_COMMAND || (msg >= WM_USER && msg < 0x8000) ||
         (msg >= 0xC000 && msg <= 0xFFFF);
}

// Which halves of a DDE message's lParam may be blocks.
bool LoMayBeBlock(w32::UINT msg) { return msg == WM_DDE_ADVISE || msg == WM_DDE_DATA || msg == WM_DDE_POKE; }
bool HiMayBeBlock(w32::UINT msg) { return msg == WM_DDE_EXECUTE || msg == WM_DDE_ACK; }

// A window as it crosses: 0 for none.
std::uint32_t Identity(HWND h, std::uint32_t* generation) {
  if (W(h)) {
    Peer me = peers::Self();
    *generation = me.generation;
    return me ? (std::uint32_t{me.slot} << 16) | h : 0;
  }
  if (Proxy* p = P(h)) {
    *generation = p->peer.generation;
    return (std::uint32_t{p->peer.slot} << 16) | p->there;
  }
  return 0;
}

HWND FromIdentity(std::uint32_t id, std::uint32_t generation) {
  if (!generation) return 0;
  return WindowOf({static_cast<std::uint16_t>(id >> 16), generation}, static_cast<HWND>(id & 0xFFFF));
}

void FreeOwned(const Packet& p) {
  std::byte* seg = peers::Seg();
  if (!seg) return;
  shared::Lock lock(seg);
  for (int i = 0; i < 6; ++i)
    if (p.flags & (0x100 << i)) shared::Free(seg, p.extra[i]);
}

// Fills a packet with a message for `to`; false when it may not cross.
bool Encode(Peer to, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l, Packet* p) {
  if (!MayCross(msg)) return false;
  *p = {};
  p->flags = form16 ? kForm16 : 0;
  p->message = msg;
  p->w = static_cast<std::uint32_t>(w);
  p->l = static_cast<std::uint32_t>(l);
  p->time = GetTickCount();
  if (IsDde(msg)) {
    if ((p->extra[0] = Identity(static_cast<HWND>(w), &p->extra[1]))) p->flags |= kWParamWindow;
    bool owned = false;
    if (LoMayBeBlock(msg) && (p->extra[2] = ddeshare::Export(LOWORD(p->l), to.slot, to.generation, &owned))) {
      p->flags |= kLoBlock | (owned ? kOwnsLo : 0);
    }
    if (HiMayBeBlock(msg) && (p->extra[3] = ddeshare::Export(HIWORD(p->l), to.slot, to.generation, &owned))) {
      p->flags |= kHiBlock | (owned ? kOwnsHi : 0);
    }
  } else if (msg == WM_COMMAND) {
    HWND control = form16 ? LOWORD(p->l) : static_cast<HWND>(p->l);
    if ((p->extra[4] = Identity(control, &p->extra[5]))) p->flags |= kLParamWindow;
  }
  return true;
}

// The message of a packet as this process names its windows and blocks;
// the packet's arena blocks are given back.
void Decode(const Packet& p, WPARAM32* w, LPARAM* l) {
  *w = p.w;
  std::uint32_t lp = p.l;
  if (p.flags & kWParamWindow) *w = FromIdentity(p.extra[0], p.extra[1]);
  if (p.flags & kLoBlock) lp = MAKELONG(ddeshare::Import(p.extra[2], p.from, p.generation), HIWORD(lp));
  if (p.flags & kHiBlock) lp = MAKELONG(LOWORD(lp), ddeshare::Import(p.extra[3], p.from, p.generation));
  if (p.flags & kLParamWindow) {
    HWND control = FromIdentity(p.extra[4], p.extra[5]);
    lp = (p.flags & kForm16) ? MAKELONG(control, HIWORD(lp)) : control;
  }
  // A Win32 sender's lParam is signed; the 16-bit packing is a DWORD.
  bool dword = (p.flags & kForm16) || IsDde(p.message);
  *l = dword ? static_cast<LPARAM>(lp) : static_cast<LPARAM>(static_cast<std::int32_t>(lp));
  FreeOwned(p);
}

LRESULT Deliver(bool form16, HWND target, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (form16) return SendMessage(target, static_cast<UINT>(msg), static_cast<WPARAM>(w), l);
  return w32::SendMessage(target, msg, w, l);
}

void Answer(const Packet& p, LRESULT r) {
  std::byte* seg = peers::Seg();
  if (!seg || !p.reply) return;
  {
    shared::Lock lock(seg);
    if (shared::BlockSize(seg, p.reply) < sizeof(shared::Reply)) return;
    auto* rep = shared::At<shared::Reply>(seg, p.reply);
    if (rep->state == shared::kAbandoned) {
      shared::Free(seg, p.reply);
    } else {
      rep->result = r;
      __atomic_store_n(&rep->state, shared::kAnswered, __ATOMIC_RELEASE);
    }
  }
  peers::Wake({p.from, p.generation});
}

void OnPost(const Packet& p) {
  WPARAM32 w;
  LPARAM l;
  Decode(p, &w, &l);
  Wnd* wnd = W(p.target);
  if (!wnd) return;
  HTASK task = wnd->task ? wnd->task : GetCurrentTask();
  QueueOf(task).posted.push_back({p.target, (p.flags & kForm16) != 0, p.message, w, l, p.time, CursorPos()});
}

void OnSend(const Packet& p) {
  WPARAM32 w;
  LPARAM l;
  Decode(p, &w, &l);
  Answer(p, W(p.target) ? Deliver((p.flags & kForm16) != 0, p.target, p.message, w, l) : 0);
}

// A broadcast with a reply block was sent, one without was posted.
void OnBroadcast(const Packet& p) {
  WPARAM32 w;
  LPARAM l;
  Decode(p, &w, &l);
  bool form16 = (p.flags & kForm16) != 0;
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list) {
    Wnd* wnd = W(h);
    if (!wnd) continue;
    if (p.reply) Deliver(form16, h, p.message, w, l);
    else QueueOf(wnd->task ? wnd->task : GetCurrentTask()).posted.push_back({h, form16, p.message, w, l, p.time, CursorPos()});
  }
  Answer(p, 0);
}

// The answers of sends under way: each waits until its reply is written,
// its process dies or the limit passes, taking what comes meanwhile.
struct PendingSend {
  Peer to;
  std::uint32_t reply;
};

std::vector<LRESULT> Await(const std::vector<PendingSend>& sends) {
  std::byte* seg = peers::Seg();
  std::vector<LRESULT> results(sends.size(), 0);
  std::vector<bool> done(sends.size(), false);
  DWORD start = GetTickCount(), looked = start;
  for (;;) {
    Drain();
    // Whether a process died is read from the system now and then.
    bool look = GetTickCount() - looked >= kLookMs;
    if (look) looked = GetTickCount();
    bool all = true;
    for (std::size_t i = 0; i < sends.size(); ++i) {
      if (done[i]) continue;
      auto* rep = shared::At<shared::Reply>(seg, sends[i].reply);
      if (__atomic_load_n(&rep->state, __ATOMIC_ACQUIRE) == shared::kAnswered) {
        results[i] = static_cast<LRESULT>(rep->result);
        done[i] = true;
      } else if (!(look ? peers::Alive(sends[i].to) : peers::Holds(sends[i].to)) ||
                 GetTickCount() - start >= kSendLimitMs) {
        done[i] = true;
      } else {
        all = false;
      }
    }
    if (all) break;
    peers::Wait(kLookMs);
  }
  shared::Lock lock(seg);
  for (const PendingSend& s : sends) {
    auto* rep = shared::At<shared::Reply>(seg, s.reply);
    if (rep->state == shared::kWaiting && peers::Holds(s.to)) rep->state = shared::kAbandoned;
    else shared::Free(seg, s.reply);
  }
  return results;
}

// Puts a send in `to`'s inbox with a reply block; false when it could not.
bool StartSend(Peer to, Packet p, PendingSend* out) {
  std::byte* seg = peers::Seg();
  if (!seg) return false;
  {
    shared::Lock lock(seg);
    p.reply = shared::Alloc(seg, sizeof(shared::Reply));
  }
  if (!p.reply) {
    FreeOwned(p);
    return false;
  }
  if (!peers::Post(to, p)) {
    FreeOwned(p);
    shared::Lock lock(seg);
    shared::Free(seg, p.reply);
    return false;
  }
  *out = {to, p.reply};
  return true;
}

// The table's entries of other processes, copied under the lock.
std::vector<shared::WindowEntry> OthersEntries() {
  std::vector<shared::WindowEntry> out;
  Peer me = peers::Self();
  std::byte* seg = peers::Seg();
  if (!seg) return out;
  shared::Lock lock(seg);
  const shared::WindowEntry* t = shared::Windows(seg);
  for (int i = 0; i < shared::kWindows; ++i)
    if (t[i].process && (t[i].process - 1 != me.slot || t[i].generation != me.generation)) out.push_back(t[i]);
  return out;
}

Peer PeerOf(const shared::WindowEntry& e) { return {static_cast<std::uint16_t>(e.process - 1), e.generation}; }

bool InTable(Peer p, HWND there) {
  std::byte* seg = shared::Segment();
  if (!seg) return false;
  shared::Lock lock(seg);
  const shared::WindowEntry* t = shared::Windows(seg);
  for (int i = 0; i < shared::kWindows; ++i)
    if (t[i].process == p.slot + 1 && t[i].generation == p.generation && t[i].hwnd == there) return true;
  return false;
}

ATOM TitleAtom(const Wnd* w) { return w->text.empty() ? 0 : GlobalAddAtom(w->text.substr(0, 255).c_str()); }

void OnDeath(Peer dead) {
  auto& m = Proxies();
  for (auto it = m.begin(); it != m.end();) {
    if (std::get<0>(it->first) == dead.slot && std::get<1>(it->first) == dead.generation) {
      delete P(it->second);
      handles::Remove(it->second);
      it = m.erase(it);
    } else {
      ++it;
    }
  }
}

// The segment was made anew: this process's windows are entered again.
void OnJoin() {
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list)
    if (const Wnd* w = W(h)) Enter(w);
}

const bool kHandlers = [] {
  peers::SetHandler(peers::kPost, OnPost);
  peers::SetHandler(peers::kSend, OnSend);
  peers::SetHandler(peers::kBroadcast, OnBroadcast);
  peers::AddDeathHook(OnDeath);
  peers::AddJoinHook(OnJoin);
  return true;
}();

}  // namespace

void Enter(const Wnd* w) {
  Peer me = peers::Self();
  std::byte* seg = peers::Seg();
  if (!me || !seg || !w->cls) return;
  ATOM cls = GlobalAddAtom(w->cls->name.c_str());
  ATOM title = TitleAtom(w);
  {
    shared::Lock lock(seg);
    shared::WindowEntry* t = shared::Windows(seg);
    for (int i = 0; i < shared::kWindows; ++i) {
      if (t[i].process) continue;
      t[i] = {static_cast<std::uint16_t>(me.slot + 1), w->hwnd, w->task, cls, title, 0, me.generation};
      return;
    }
  }
  GlobalDeleteAtom(cls);  // the table is full: the window stays this process's own
  if (title) GlobalDeleteAtom(title);
}

void Leave(HWND hwnd) {
  std::byte* seg = peers::Seg();
  if (!seg) return;
  Peer me = peers::Self();
  ATOM atoms[2] = {0, 0};
  {
    shared::Lock lock(seg);
    shared::WindowEntry* t = shared::Windows(seg);
    for (int i = 0; i < shared::kWindows; ++i) {
      if (t[i].process != me.slot + 1 || t[i].generation != me.generation || t[i].hwnd != hwnd) continue;
      atoms[0] = t[i].classAtom;
      atoms[1] = t[i].titleAtom;
      t[i] = {};
      break;
    }
  }
  for (ATOM a : atoms)
    if (a) GlobalDeleteAtom(a);
}

void Retitle(const Wnd* w) {
  std::byte* seg = peers::Seg();
  if (!seg) return;
  Peer me = peers::Self();
  ATOM title = TitleAtom(w), old = 0;
  bool found = false;
  {
    shared::Lock lock(seg);
    shared::WindowEntry* t = shared::Windows(seg);
    for (int i = 0; i < shared::kWindows && !found; ++i) {
      if (t[i].process != me.slot + 1 || t[i].generation != me.generation || t[i].hwnd != w->hwnd) continue;
      old = t[i].titleAtom;
      t[i].titleAtom = title;
      found = true;
    }
  }
  if (ATOM gone = found ? old : title) GlobalDeleteAtom(gone);
}

bool IsProxy(HWND h) { return P(h) != nullptr; }

bool Alive(HWND proxy) {
  Proxy* p = P(proxy);
  if (!p || !peers::Alive(p->peer)) return false;
  return !p->seenTopLevel || InTable(p->peer, p->there);
}

HWND WindowOf(Peer p, HWND there) {
  Peer me = peers::Self();
  if (p == me) return W(there) ? there : 0;
  if (!p || !there) return 0;
  auto key = std::make_tuple(p.slot, p.generation, there);
  auto it = Proxies().find(key);
  if (it != Proxies().end()) return it->second;
  auto* rec = new Proxy{p, there, InTable(p, there)};
  HWND h = handles::Add(handles::Kind::remote, rec);
  if (!h) {
    delete rec;
    return 0;
  }
  Proxies()[key] = h;
  return h;
}

bool Names(HWND proxy, Peer* p, HWND* there) {
  Proxy* rec = P(proxy);
  if (!rec) return false;
  *p = rec->peer;
  *there = rec->there;
  return true;
}

namespace {
int AtomText(HWND proxy, bool title, LPSTR out, int size) {
  Proxy* p = P(proxy);
  if (!p || !out || size <= 0) return 0;
  out[0] = 0;
  for (const shared::WindowEntry& e : OthersEntries())
    if (PeerOf(e) == p->peer && e.hwnd == p->there) {
      ATOM a = title ? e.titleAtom : e.classAtom;
      return a ? static_cast<int>(GlobalGetAtomName(a, out, size)) : 0;
    }
  return 0;
}
}  // namespace

int TitleOf(HWND proxy, LPSTR out, int size) { return AtomText(proxy, true, out, size); }
int ClassOf(HWND proxy, LPSTR out, int size) { return AtomText(proxy, false, out, size); }

BOOL Post(HWND proxy, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l) {
  Proxy* rec = P(proxy);
  Packet p;
  if (!rec || !Encode(rec->peer, form16, msg, w, l, &p)) return 0;
  p.kind = peers::kPost;
  p.target = rec->there;
  if (peers::Post(rec->peer, p)) return 1;
  FreeOwned(p);
  return 0;
}

LRESULT Send(HWND proxy, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l) {
  Proxy* rec = P(proxy);
  Packet p;
  PendingSend s;
  if (!rec || !Encode(rec->peer, form16, msg, w, l, &p)) return 0;
  p.kind = peers::kSend;
  p.target = rec->there;
  if (!StartSend(rec->peer, p, &s)) return 0;
  return Await({s}).front();
}

void Broadcast(bool send, bool form16, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (!MayCross(msg) || !peers::Self()) return;
  std::vector<Peer> procs;
  for (const shared::WindowEntry& e : OthersEntries())
    if (std::find(procs.begin(), procs.end(), PeerOf(e)) == procs.end()) procs.push_back(PeerOf(e));
  std::erase_if(procs, [](Peer p) { return !peers::Alive(p); });
  std::vector<PendingSend> sends;
  for (Peer to : procs) {
    Packet p;
    Encode(to, form16, msg, w, l, &p);
    p.kind = peers::kBroadcast;
    if (!send) {
      if (!peers::Post(to, p)) FreeOwned(p);
      continue;
    }
    PendingSend s;
    if (StartSend(to, p, &s)) sends.push_back(s);
  }
  if (!sends.empty()) Await(sends);
}

void Drain() {
  if (peers::Pending()) peers::Dispatch();
}

bool Waiting() { return peers::Pending(); }

// A wait without end looks at the other programs only once it has waited a
// while (peers::Wait's sweep), not at each wait: the look reads each one's
// process record.
bool WaitForPeers(long ms) {
  if (!peers::Joined()) return false;
  if (ms >= 0) return peers::Wait(ms);
  if (peers::Wait(ms)) return true;
  // No other program is alive to end this wait; one may yet join.
  for (long waited = 0; waited < kGraceMs; waited += 20) {
    usleep(20000);
    if (peers::OthersAlive()) return true;
  }
  return false;
}

HWND Find(LPCSTR className, LPCSTR title) {
  char buf[256];
  for (const shared::WindowEntry& e : OthersEntries()) {
    if (!peers::Alive(PeerOf(e))) continue;
    if (className && (!GlobalGetAtomName(e.classAtom, buf, sizeof buf) || strcasecmp(buf, className) != 0)) continue;
    if (title) {
      if (e.titleAtom) GlobalGetAtomName(e.titleAtom, buf, sizeof buf);
      else buf[0] = 0;
      if (strcasecmp(buf, title) != 0) continue;
    }
    return WindowOf(PeerOf(e), e.hwnd);
  }
  return 0;
}

std::vector<HWND> TopLevels() {
  std::vector<HWND> out;
  for (const shared::WindowEntry& e : OthersEntries())
    if (peers::Alive(PeerOf(e)))
      if (HWND h = WindowOf(PeerOf(e), e.hwnd)) out.push_back(h);
  return out;
}

}  // namespace win::user::remote
