// Conversations: their records, their end from either side, and what
// DdeQueryConvInfo tells of them.
#include <cstring>

#include "ddeml/ddeml_internal.h"
#include "user/remote.h"
#include "win/atom.h"
#include "win/dde.h"
#include "win/window.h"

namespace win::ddeml {
namespace {

HCONV g_next = 0x00010000;

void Drop(ATOM& a) {
  if (a) GlobalDeleteAtom(a);
  a = 0;
}

}  // namespace

Conversation& NewConversation(DWORD idInst, bool client, HWND window) {
  HCONV id = g_next++;
  Conversation& c = Conversations()[id];
  c.id = id;
  c.instance = idInst;
  c.client = client;
  c.window = window;
  c.context = {sizeof(CONVCONTEXT), 0, 0, CP_WINANSI, 0, 0};
  return c;
}

void EndConversation(HCONV id, bool tellPartner) {
  Conversation* c = ConversationOf(id);
  if (!c) return;
  if (tellPartner && c->connected && !c->partnerDone) PostMessage(c->partner, WM_DDE_TERMINATE, c->window, 0);
  Drop(c->service);
  Drop(c->topic);
  for (Link& l : c->links) Drop(l.item);
  HWND window = c->window;
  Conversations().erase(id);
  DestroyWindow(window);
}

void Terminated(Conversation& c) {
  c.partnerDone = true;
  if (c.terminating) return;  // the answer to this side's own WM_DDE_TERMINATE
  if (c.connected) PostMessage(c.partner, WM_DDE_TERMINATE, c.window, 0);
  HCONV id = c.id;
  DWORD inst = c.instance;
  bool self = c.self, connected = c.connected;
  if (connected) Call(inst, XTYP_DISCONNECT, 0, id, 0, 0, 0, 0, self);
  EndConversation(id, false);
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

BOOL DdeDisconnect(HCONV conv) {
  Conversation* c = ConversationOf(conv);
  if (!c) return 0;
  if (c->connected && !c->partnerDone) {
    c->terminating = true;
    PostMessage(c->partner, WM_DDE_TERMINATE, c->window, 0);
    WaitFor(conv, 1000, [conv] {
      Conversation* cc = ConversationOf(conv);
      return !cc || cc->partnerDone;
    });
  }
  EndConversation(conv, false);
  return 1;
}

UINT DdeQueryConvInfo(HCONV conv, DWORD, CONVINFO* info) {
  Conversation* c = ConversationOf(conv);
  if (!c || !info || info->cb < sizeof(DWORD)) return 0;
  CONVINFO ci{};
  ci.cb = sizeof ci;
  ci.hUser = c->user;
  if (Conversation* p = ConversationOfWindow(c->partner)) ci.hConvPartner = p->id;
  ci.hszSvcPartner = ci.hszServiceReq = HszOf(c->service);
  ci.hszTopic = HszOf(c->topic);
  ci.hszItem = HszOf(c->tx.item);
  ci.wFmt = static_cast<UINT>(c->tx.fmt);
  ci.wType = static_cast<UINT>(c->tx.type);
  ci.wStatus = static_cast<UINT>((c->connected ? ST_CONNECTED : 0) | (c->client ? ST_CLIENT : 0) |
                                 (c->links.empty() ? 0 : ST_ADVISE) | (c->partnerProcess ? 0 : ST_ISLOCAL) |
                                 (c->blocked ? ST_BLOCKED : 0) | (c->self ? ST_ISSELF : 0) |
                                 (c->partnerDone ? ST_TERMINATED : 0));
  ci.wLastError = InstanceOf(c->instance) ? InstanceOf(c->instance)->lastError : 0;
  ci.ConvCtxt = c->context;
  ci.hwnd = c->window;
  ci.hwndPartner = c->partner;
  UINT n = static_cast<UINT>(std::min<DWORD>(info->cb, sizeof ci));
  std::memcpy(info, &ci, n);
  return n;
}

}  // namespace win
