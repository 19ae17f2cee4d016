// The server's side: accepting a conversation, the messages a server
// conversation answers through the callback (requests, pokes, executes,
// advise starts and stops), and the advise loops DdePostAdvise feeds.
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

// Turns a client's DDE messages into callbacks and the callbacks' answers into posted
// acknowledgements or data. ServerProc checks the sender, handles WM_DDE_TERMINATE and WM_DDE_ACK
// at once, and passes the rest by Hold to a handler for each message. Since a callback may end the
// conversation, the handlers keep its id and look it up again before they answer. Atoms and blocks
// travel with the messages, so each path must pass them on, keep them for a held message or free
// them. DdePostAdvise feeds Send, which holds back links whose last data is still unacknowledged.
WORD Lo(LPARAM l) { return LOWORD(static_cast<DWORD>(l)); }
WORD Hi(LPARAM l) { return HIWORD(static_cast<DWORD>(l)); }

// The status word of an acknowledgement from a callback's answer.
WORD Status(HDDEDATA r) { return static_cast<WORD>(r & (DDE_FACK | DDE_FBUSY | 0xFF)); }

// An acknowledgement that passes the item's atom back.
void Ack(const Conversation& c, WORD status, ATOM item) {
  // A posted atom belongs to the partner; if the post fails nobody else will delete it, so it is
  // deleted here.
  if (!PostMessage(c.partner, WM_DDE_ACK, c.window, MAKELONG(status, item)) && item) GlobalDeleteAtom(item);
}

// The flags and format that begin a block of 4 bytes or more.
bool Head(HGLOBAL block, WORD* flags, UINT* fmt) {
  // Two bytes of flags and two of format are read below, so a shorter block is refused.
  if (GlobalSize(block) < 4) return false;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  std::int16_t f = 0;
  std::memcpy(flags, p, 2);
  std::memcpy(&f, p + 2, 2);
  GlobalUnlock(block);
  *fmt = static_cast<UINT>(static_cast<WORD>(f));
  return true;
}

void Request(Conversation& c, WPARAM32 w, LPARAM l) {
  HCONV id = c.id;
  ATOM item = Hi(l);
  UINT fmt = Lo(l);
  HDDEDATA r = Call(c.instance, XTYP_REQUEST, fmt, id, HszOf(c.topic), HszOf(item), 0, 0, 0);
  Conversation* now = ConversationOf(id);
  if (!now) return;
  // The item's atom is not deleted here, because the held message still carries it and will be
  // handled again.
  if (r == CBR_BLOCK) return Block(*now, WM_DDE_REQUEST, w, l);
  HGLOBAL block = r ? BlockOfData(r, DDE_FRESPONSE | DDE_FRELEASE, 4) : 0;
  if (r) Release(r);
  // Status 0 is a refusal; the atom that came with the request goes back with it.
  if (!block) return Ack(*now, 0, item);
  if (!PostMessage(now->partner, WM_DDE_DATA, now->window, MAKELONG(block, item))) {
    GlobalFree(block);
    GlobalDeleteAtom(item);
  }
}

void Poke(Conversation& c, WPARAM32 w, LPARAM l) {
  HCONV id = c.id;
  HGLOBAL block = Lo(l);
  ATOM item = Hi(l);
  WORD flags = 0;
  UINT fmt = 0;
  // On this refusal the block is not freed and stays with the client.
  if (!Head(block, &flags, &fmt)) return Ack(c, 0, item);
  HDDEDATA data = DataFromBlock(c.instance, block, 4, item, fmt);
  HDDEDATA r = data ? Call(c.instance, XTYP_POKE, fmt, id, HszOf(c.topic), HszOf(item), data, 0, 0) : 0;
  // The data handle goes whatever the callback answered, but the block must remain, since a held
  // poke reads it again.
  Release(data);
  Conversation* now = ConversationOf(id);
  if (!now) return;
  if (r == CBR_BLOCK) return Block(*now, WM_DDE_POKE, w, l);
  WORD status = Status(r);
  Ack(*now, status, item);
  // The block is freed here only when the poke was accepted and the client set DDE_FRELEASE;
  // otherwise it remains the client's.
  if ((status & DDE_ACK_FACK) && (flags & DDE_FRELEASE)) GlobalFree(block);
}

void Execute(Conversation& c, WPARAM32 w, LPARAM l) {
  HCONV id = c.id;
  HGLOBAL commands = Hi(l);
  HDDEDATA data = DataFromBlock(c.instance, commands, 0, 0, CF_TEXT);
  HDDEDATA r = data ? Call(c.instance, XTYP_EXECUTE, 0, id, HszOf(c.topic), 0, data, 0, 0) : 0;
  Release(data);
  Conversation* now = ConversationOf(id);
  if (!now) return;
  if (r == CBR_BLOCK) return Block(*now, WM_DDE_EXECUTE, w, l);
  // The handle of the commands returns in the acknowledgement, so the client can tell which
  // execute was answered and free the block.
  PostMessage(now->partner, WM_DDE_ACK, now->window, MAKELONG(Status(r), commands));
}

void Advise(Conversation& c, WPARAM32 w, LPARAM l) {
  HCONV id = c.id;
  HGLOBAL options = Lo(l);
  ATOM item = Hi(l);
  WORD flags = 0;
  UINT fmt = 0;
  if (!Head(options, &flags, &fmt)) return Ack(c, 0, item);
  HDDEDATA r = Call(c.instance, XTYP_ADVSTART, fmt, id, HszOf(c.topic), HszOf(item), 0, 0, 0);
  Conversation* now = ConversationOf(id);
  if (!now) return;
  if (r == CBR_BLOCK) return Block(*now, WM_DDE_ADVISE, w, l);
  if (!r) return Ack(*now, 0, item);
  for (Link& k : now->links)  // a second advise of the same item and format replaces the first
    if (k.item == item && k.fmt == fmt) GlobalDeleteAtom(k.item), k.item = 0;
  std::erase_if(now->links, [](const Link& k) { return k.item == 0; });
  // The link takes its own atom reference, because the one that came with the message goes back in
  // the acknowledgement. DDE_FDEFERUPD makes the link warm.
  now->links.push_back({AddRef(item), fmt, (flags & DDE_FDEFERUPD) != 0, (flags & DDE_FACKREQ) != 0});
  Ack(*now, DDE_ACK_FACK, item);
  // Accepting the advise makes the options block the server's to free; the refusals above leave it
  // with the client.
  GlobalFree(options);
}

void Unadvise(Conversation& c, LPARAM l) {
  HCONV id = c.id;
  ATOM item = Hi(l);
  UINT fmt = Lo(l);
  // The matches are copied because the XTYP_ADVSTOP callback may change the conversation's links
  // during the walk.
  std::vector<Link> gone;
  for (const Link& k : c.links)
    if ((!item || k.item == item) && (!fmt || k.fmt == fmt)) gone.push_back(k);
  for (const Link& k : gone) Call(c.instance, XTYP_ADVSTOP, k.fmt, id, HszOf(c.topic), HszOf(k.item), 0, 0, 0);
  Conversation* now = ConversationOf(id);
  if (!now) return;
  std::erase_if(now->links, [&](const Link& k) {
    // A zero item or format matches any, so both zero end every link of the conversation.
    bool match = (!item || k.item == item) && (!fmt || k.fmt == fmt);
    if (match) GlobalDeleteAtom(k.item);
    return match;
  });
  Ack(*now, DDE_ACK_FACK, item);
}

// One advise of a link: the data made by XTYP_ADVREQ for a hot link, none
// for a warm one.
void Send(HCONV id, ATOM item, UINT fmt, WORD remaining) {
  Conversation* c = ConversationOf(id);
  if (!c) return;
  Link* link = nullptr;
  for (Link& k : c->links)
    if (k.item == item && k.fmt == fmt) link = &k;
  if (!link) return;
  // Changes during the wait for an acknowledgement merge: three of them set one flag and lead to
  // one later send with the data of that time.
  if (link->waiting) {
    link->changed = true;
    return;
  }
  // Copied out because the callback below may remove the link that the pointer refers to.
  bool warm = link->warm, ackReq = link->ackReq;
  HGLOBAL block = 0;
  if (!warm) {
    HDDEDATA r = Call(c->instance, XTYP_ADVREQ, fmt, id, HszOf(c->topic), HszOf(item), 0, remaining, 0);
    if (!r || r == CBR_BLOCK) return;
    block = BlockOfData(r, static_cast<WORD>(DDE_FRELEASE | (ackReq ? DDE_FACKREQ : 0)), 4);
    Release(r);
    if (!block) return;
  }
  // The callback may have ended the conversation, and then the block has no receiver and is freed
  // here.
  if (!(c = ConversationOf(id))) {
    if (block) GlobalFree(block);
    return;
  }
  // The message needs a reference of its own, which the receiver takes over when the post
  // succeeds.
  ATOM a = AddRef(item);
  if (!PostMessage(c->partner, WM_DDE_DATA, c->window, MAKELONG(block, a))) {
    if (block) GlobalFree(block);
    GlobalDeleteAtom(a);
    return;
  }
  // The link is searched for again after the callback, and is marked waiting only if it asked for
  // acknowledgements and the post succeeded.
  for (Link& k : c->links)
    if (k.item == item && k.fmt == fmt) k.waiting = ackReq;
}

// The partner acknowledged advise data: a change that came meanwhile goes.
void Acknowledged(Conversation& c, LPARAM l) {
  ATOM item = Hi(l);
  HCONV id = c.id;
  // Formats are gathered first because Send runs the callback, which may change the links.
  std::vector<UINT> again;
  // The acknowledgement names the item but no format, so it counts for every waiting link of that
  // item.
  for (Link& k : c.links)
    if (k.item == item && k.waiting) {
      k.waiting = false;
      if (k.changed) again.push_back(k.fmt);
      k.changed = false;
    }
  if (item) GlobalDeleteAtom(item);
  for (UINT fmt : again) Send(id, item, fmt, 0);
}

}  // namespace

// Fills in the conversation before telling the client, which may send to the new window as soon as
// it has the acknowledgement. Returns 0 if no window could be made.
HCONV AcceptConnection(DWORD idInst, HWND client, ATOM service, ATOM topic, bool self) {
  HWND window = MakeWindow("KvDdemlServer");
  if (!window) return 0;
  Conversation& c = NewConversation(idInst, false, window);
  c.partner = client;
  c.service = AddRef(service);
  c.topic = AddRef(topic);
  c.connected = true;
  c.self = self;
  HWND there = 0;
  // Records the partner's process, which PartnerDied compares when a process ends.
  user::remote::Names(client, &c.partnerProcess, &there);
  HCONV id = c.id;
  // These are fresh atom references for the message, separate from the two that the conversation
  // keeps.
  SendMessage(client, WM_DDE_ACK, window, MAKELONG(AddRef(service), AddRef(topic)));
  Call(idInst, XTYP_CONNECT_CONFIRM, 0, id, HszOf(topic), HszOf(service), 0, 0, self);
  return id;
}

LRESULT ServerProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  Conversation* c = ConversationOfWindow(hwnd);
  if (!c || msg <= WM_DDE_INITIATE || msg > WM_DDE_LAST) return w32::DefWindowProc(hwnd, msg, w, l);
  // Messages that name a window other than the partner are dropped without an answer.
  if (static_cast<HWND>(w) != c->partner) return 0;
  if (msg == WM_DDE_TERMINATE) {
    Terminated(*c);
    return 0;
  }
  // Acknowledgements are handled before Hold, so a blocked conversation still clears its waiting
  // links.
  if (msg == WM_DDE_ACK) {
    Acknowledged(*c, l);
    return 0;
  }
  if (Hold(*c, msg, w, l)) return 0;
  switch (msg) {
    case WM_DDE_REQUEST: Request(*c, w, l); break;
    case WM_DDE_POKE: Poke(*c, w, l); break;
    case WM_DDE_EXECUTE: Execute(*c, w, l); break;
    case WM_DDE_ADVISE: Advise(*c, w, l); break;
    case WM_DDE_UNADVISE: Unadvise(*c, l); break;
    default: break;
  }
  return 0;
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

BOOL DdePostAdvise(DWORD idInst, HSZ topic, HSZ item) {
  if (!InstanceOf(idInst)) return 0;
  struct Target {
    HCONV id;
    ATOM item;
    UINT fmt;
  };
  // Targets are gathered before any send, since the XTYP_ADVREQ callback may change links and
  // conversations. Send ignores a target that has gone meanwhile.
  std::vector<Target> targets;
  for (auto& [id, c] : Conversations()) {
    if (c.instance != idInst || c.client || !c.connected || (topic && c.topic != AtomOf(topic))) continue;
    for (const Link& k : c.links)
      if (!item || k.item == AtomOf(item)) targets.push_back({id, k.item, k.fmt});
  }
  // The last argument counts the targets still to come: with three it is 2, 1, then 0. The
  // callback gets it with XTYP_ADVREQ.
  for (std::size_t i = 0; i < targets.size(); ++i)
    Send(targets[i].id, targets[i].item, targets[i].fmt, static_cast<WORD>(targets.size() - i - 1));
  return 1;
}

}  // namespace win
