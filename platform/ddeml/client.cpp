// The client's side: connecting by broadcasting WM_DDE_INITIATE, the
// synchronous transactions, and the messages a client conversation gets
// (acknowledgements, requested data, advise data).
#include <cstring>
#include <vector>

#include "ddeml/ddeml_internal.h"
#include "user/remote.h"
#include "win/atom.h"
#include "win/dde.h"
#include "win/memory.h"
#include "win/window.h"

namespace win::ddeml {
namespace {

WORD Lo(LPARAM l) { return LOWORD(static_cast<DWORD>(l)); }
WORD Hi(LPARAM l) { return HIWORD(static_cast<DWORD>(l)); }

// The 4-byte header of a DDEDATA or DDEPOKE block: flags and format.
bool Header(HGLOBAL block, WORD* flags, UINT* fmt) {
  if (GlobalSize(block) < 4) return false;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  std::int16_t f = 0;
  std::memcpy(flags, p, 2);
  std::memcpy(&f, p + 2, 2);
  GlobalUnlock(block);
  *fmt = static_cast<UINT>(static_cast<WORD>(f));
  return true;
}

// A stray answer (a time-out passed meanwhile): what it carries is given back.
void Stray(Conversation& c, LPARAM l) {
  HGLOBAL mine = Hi(l);
  if (c.tx.block == mine || ((mine & 7) == 7 && (GlobalFlags(mine) & GMEM_DDESHARE))) {
    GlobalFree(mine);
  } else if (Hi(l)) {
    GlobalDeleteAtom(Hi(l));
  }
}

void Acknowledged(Conversation& c, LPARAM l) {
  Transaction& t = c.tx;
  if (!t.type || t.done) return Stray(c, l);
  WORD status = Lo(l);
  if (t.type == XTYP_EXECUTE) {
    if (Hi(l) != t.block) return;
    GlobalFree(t.block);
  } else {
    if (Hi(l) != t.item) return Stray(c, l);
    bool taken = (status & DDE_ACK_FACK) != 0;
    // The item comes back: given back here, except the one a new link keeps.
    if (t.type != XTYP_ADVSTART || !taken) {
      GlobalDeleteAtom(Hi(l));
      t.item = 0;
    }
    if ((t.type == XTYP_POKE || t.type == XTYP_ADVSTART) && !taken && t.block) GlobalFree(t.block);
  }
  t.block = 0;
  t.status = status;
  t.done = true;
  if (!(status & DDE_ACK_FACK)) t.error = (status & DDE_ACK_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
}

void OnData(Conversation& c, HWND hwnd, WPARAM32 w, LPARAM l) {
  HGLOBAL block = Lo(l);
  ATOM item = Hi(l);
  WORD flags = 0;
  UINT fmt = 0;
  bool header = block && Header(block, &flags, &fmt);
  HWND from = static_cast<HWND>(w);
  Transaction& t = c.tx;
  if (header && (flags & DDE_FRESPONSE)) {
    bool mine = t.type == XTYP_REQUEST && !t.done && item == t.item;
    if (mine) {
      t.data = DataFromBlock(c.instance, block, 4, item, fmt);
      t.status = DDE_ACK_FACK;
      t.done = true;
      t.item = 0;  // given back with the data, or passed on in the acknowledgement
      if (!t.data) t.error = DMLERR_MEMORY_ERROR;
    }
    if (flags & DDE_FACKREQ) PostMessage(from, WM_DDE_ACK, hwnd, MAKELONG(mine ? DDE_ACK_FACK : 0, item));
    else GlobalDeleteAtom(item);
    if (flags & DDE_FRELEASE) GlobalFree(block);
    return;
  }
  // Advise data, warm (no block) or hot.
  Link* link = nullptr;
  for (Link& k : c.links)
    if (k.item == item && (!header || k.fmt == fmt)) link = &k;
  UINT linkFmt = link ? link->fmt : fmt;
  bool ackReq = header ? (flags & DDE_FACKREQ) != 0 : link && link->ackReq;
  HDDEDATA hdata = header ? DataFromBlock(c.instance, block, 4, item, fmt) : 0;
  HCONV id = c.id;
  HDDEDATA r = link ? Call(c.instance, XTYP_ADVDATA, linkFmt, id, HszOf(c.topic), HszOf(item), hdata, 0, 0) : 0;
  Release(hdata);
  Conversation* now = ConversationOf(id);
  if (r == CBR_BLOCK && now) return Block(*now, WM_DDE_DATA, w, l);
  WORD status = static_cast<WORD>(r & (DDE_FACK | DDE_FBUSY));
  if (ackReq) PostMessage(from, WM_DDE_ACK, hwnd, MAKELONG(status, item));
  else GlobalDeleteAtom(item);
  if (header && (flags & DDE_FRELEASE) && (!ackReq || (status & DDE_ACK_FACK))) GlobalFree(block);
}

// An answer to the broadcast WM_DDE_INITIATE: the first server is the
// partner; any other is told to end at once.
void Answered(Conversation& c, HWND hwnd, HWND from, LPARAM l) {
  if (!c.partner) {
    c.partner = from;
    c.service = Lo(l);
    c.topic = Hi(l);
    return;
  }
  PostMessage(from, WM_DDE_TERMINATE, hwnd, 0);
  GlobalDeleteAtom(Lo(l));
  GlobalDeleteAtom(Hi(l));
}

UINT TimeoutError(UINT type) {
  switch (type) {
    case XTYP_REQUEST: return DMLERR_DATAACKTIMEOUT;
    case XTYP_POKE: return DMLERR_POKEACKTIMEOUT;
    case XTYP_EXECUTE: return DMLERR_EXECACKTIMEOUT;
    case XTYP_ADVSTART: return DMLERR_ADVACKTIMEOUT;
    default: return DMLERR_UNADVACKTIMEOUT;
  }
}

// The bytes a transaction carries: a buffer, or a data handle (size
// 0xFFFFFFFF) that DDEML then owns unless the program does.
bool Bytes(void* data, DWORD size, std::vector<BYTE>* out) {
  if (size == 0xFFFFFFFF) {
    auto h = static_cast<HDDEDATA>(reinterpret_cast<std::uintptr_t>(data));
    Data* d = DataOf(h);
    if (!d) return false;
    *out = d->bytes;
    Release(h);
    return true;
  }
  if (data && size) out->assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  return true;
}

HGLOBAL Block(WORD flags, UINT fmt, const std::vector<BYTE>& bytes, std::size_t header) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(header + bytes.size()));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) return 0;
  if (header) {
    std::int16_t f = static_cast<std::int16_t>(fmt);
    std::memcpy(p, &flags, 2);
    std::memcpy(p + 2, &f, 2);
  }
  std::copy(bytes.begin(), bytes.end(), p + header);
  GlobalUnlock(h);
  return h;
}

// Posts the message of a transaction; the block it carries (0 for none),
// or false when it could not be posted.
bool Start(Conversation& c, UINT type, UINT flags, ATOM item, UINT fmt, const std::vector<BYTE>& bytes,
           HGLOBAL* block) {
  *block = 0;
  UINT msg = 0;
  DWORD l = 0;
  switch (type) {
    case XTYP_REQUEST: msg = WM_DDE_REQUEST, l = MAKELONG(static_cast<WORD>(fmt), item); break;
    case XTYP_ADVSTOP: msg = WM_DDE_UNADVISE, l = MAKELONG(static_cast<WORD>(fmt), item); break;
    case XTYP_POKE:
      *block = Block(DDE_FRELEASE, fmt, bytes, 4);
      msg = WM_DDE_POKE, l = MAKELONG(*block, item);
      break;
    case XTYP_EXECUTE: {
      std::vector<BYTE> text = bytes;
      if (text.empty() || text.back() != 0) text.push_back(0);
      *block = Block(0, 0, text, 0);
      msg = WM_DDE_EXECUTE, l = MAKELONG(0, *block);
      break;
    }
    case XTYP_ADVSTART: {
      WORD opt = static_cast<WORD>(((flags & XTYPF_NODATA) ? DDE_FDEFERUPD : 0) | ((flags & XTYPF_ACKREQ) ? DDE_FACKREQ : 0));
      *block = Block(opt, fmt, {}, 4);
      msg = WM_DDE_ADVISE, l = MAKELONG(*block, item);
      break;
    }
    default: return false;
  }
  if ((type == XTYP_POKE || type == XTYP_EXECUTE || type == XTYP_ADVSTART) && !*block) return false;
  if (PostMessage(c.partner, msg, c.window, l)) return true;
  if (*block) GlobalFree(*block);
  *block = 0;
  return false;
}

}  // namespace

LRESULT ClientProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  Conversation* c = ConversationOfWindow(hwnd);
  if (!c || msg <= WM_DDE_INITIATE || msg > WM_DDE_LAST) return w32::DefWindowProc(hwnd, msg, w, l);
  HWND from = static_cast<HWND>(w);
  if (msg == WM_DDE_ACK && !c->connected) {
    Answered(*c, hwnd, from, l);
    return 0;
  }
  if (from != c->partner) return 0;
  switch (msg) {
    case WM_DDE_ACK: Acknowledged(*c, l); break;
    case WM_DDE_DATA:
      if (!Hold(*c, msg, w, l)) OnData(*c, hwnd, w, l);
      break;
    case WM_DDE_TERMINATE: Terminated(*c); break;
    default: break;
  }
  return 0;
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, CONVCONTEXT* context) {
  if (!InstanceOf(idInst)) return 0;
  HWND window = MakeWindow("KvDdemlClient");
  if (!window) return Fail(idInst, DMLERR_SYS_ERROR, HCONV{0});
  Conversation& c = NewConversation(idInst, true, window);
  if (context) c.context = *context;
  HCONV id = c.id;
  ATOM app = AddRef(AtomOf(service)), top = AddRef(AtomOf(topic));
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, window, MAKELONG(app, top));
  if (app) GlobalDeleteAtom(app);
  if (top) GlobalDeleteAtom(top);
  Conversation* now = ConversationOf(id);
  if (!now || !now->partner) {
    EndConversation(id, false);
    return Fail(idInst, DMLERR_NO_CONV_ESTABLISHED, HCONV{0});
  }
  now->connected = true;
  HWND there = 0;
  user::remote::Names(now->partner, &now->partnerProcess, &there);
  if (Conversation* p = ConversationOfWindow(now->partner)) now->self = p->instance == idInst;
  return id;
}

HDDEDATA DdeClientTransaction(void* data, DWORD size, HCONV conv, HSZ hszItem, UINT fmt, UINT type,
                              DWORD timeout, DWORD* result) {
  Conversation* c = ConversationOf(conv);
  if (!c) return 0;
  DWORD idInst = c->instance;
  Instance* in = InstanceOf(idInst);
  if (!in) return 0;
  if (!c->client || !c->connected || c->partnerDone) return Fail(idInst, DMLERR_NO_CONV_ESTABLISHED, HDDEDATA{0});
  if (timeout == TIMEOUT_ASYNC) return Fail(idInst, DMLERR_INVALIDPARAMETER, HDDEDATA{0});
  if (in->waiting) return Fail(idInst, DMLERR_REENTRANCY, HDDEDATA{0});
  UINT flags = type & (XTYPF_NODATA | XTYPF_ACKREQ);
  UINT base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ);
  std::vector<BYTE> bytes;
  if (!Bytes(data, size, &bytes)) return Fail(idInst, DMLERR_INVALIDPARAMETER, HDDEDATA{0});
  ATOM item = base == XTYP_EXECUTE ? 0 : AddRef(AtomOf(hszItem));
  if (base != XTYP_EXECUTE && !item) return Fail(idInst, DMLERR_INVALIDPARAMETER, HDDEDATA{0});
  HGLOBAL block = 0;
  if (!Start(*c, base, flags, item, fmt, bytes, &block)) {
    if (item) GlobalDeleteAtom(item);
    return Fail(idInst, DMLERR_POSTMSG_FAILED, HDDEDATA{0});
  }
  c->tx = {base, item, fmt, block, false, 0, 0, DMLERR_NO_ERROR};
  in->waiting = true;
  WaitFor(conv, timeout, [conv] {
    Conversation* cc = ConversationOf(conv);
    return !cc || cc->tx.done;
  });
  if ((in = InstanceOf(idInst))) in->waiting = false;
  c = ConversationOf(conv);
  if (!c) return Fail(idInst, DMLERR_SERVER_DIED, HDDEDATA{0});
  Transaction t = c->tx;
  c->tx = {};
  // What comes later is a stray answer; the item went with the message.
  if (!t.done) return Fail(idInst, IsWindow(c->partner) ? TimeoutError(base) : DMLERR_SERVER_DIED, HDDEDATA{0});
  if (t.error) {
    if (t.data) DdeFreeDataHandle(t.data);
    return Fail(idInst, t.error, HDDEDATA{0});
  }
  if (base == XTYP_ADVSTART) {
    c->links.push_back({t.item, fmt, (flags & XTYPF_NODATA) != 0, (flags & XTYPF_ACKREQ) != 0});
  } else if (base == XTYP_ADVSTOP) {
    for (Link& k : c->links)
      if (k.item == item && k.fmt == fmt) GlobalDeleteAtom(k.item), k.item = 0;
    std::erase_if(c->links, [](const Link& k) { return k.item == 0; });
  }
  if (result) *result = t.status;
  if (base != XTYP_REQUEST) return 1;
  if (Data* d = DataOf(t.data)) d->appOwned = true;  // the program's to free
  return t.data;
}

}  // namespace win
