// A plain DDE server of the tests, speaking the message protocol itself (no
// DDEML): service PLAIN, topic DATA, one item "Value" (text), and for the
// platform's own tests an echo window answering sends and posts.
//
//   WM_DDE_REQUEST  "Value": the value (DDEDATA, fResponse, fRelease);
//                   "Slow": never answered (a client's time-out)
//   WM_DDE_POKE     "Value": the new value; advise links get it
//   WM_DDE_EXECUTE  "[set:text]" as a poke; "[die]" ends the process at once,
//                   as a crash; "[quit]" ends it properly (TERMINATE first)
//   WM_DDE_ADVISE   hot or warm links on "Value" (fAckReq honoured)
//   WM_DDE_UNADVISE, WM_DDE_TERMINATE
//
// The echo window (class "PlainEcho", title "Plain echo") answers a sent
// WM_USER + 1 with wParam * 2 + lParam, WM_USER + 4 with the number of the
// registered message "KvTestMessage", WM_USER + 5 with the atom of
// "crossatom"; a posted WM_USER + 2 it answers by posting WM_USER + 3 with
// lParam + 1 to the window the last WM_DDE_INITIATE came from (only a DDE
// message names a window of another process).
#include "tests/support/cli.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win/atom.h"
#include "win/dde.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

using namespace win;

namespace {

constexpr WORD CF_TEXT = 1;

struct Link {
  HWND conv;
  HWND client;
  bool warm;
  bool ackReq;
  bool waiting;  // a DATA sent with fAckReq, not acknowledged yet
};

std::string g_value = "initial";
std::vector<Link> g_links;
HWND g_lastInitiator = 0;

std::string Text(HGLOBAL h, std::size_t skip) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::string s;
  DWORD n = GlobalSize(h);
  if (p && n > skip) s.assign(p + skip, strnlen(p + skip, n - skip));
  GlobalUnlock(h);
  return s;
}

std::string AtomText(ATOM a) {
  char buf[256];
  GlobalGetAtomName(a, buf, sizeof buf);
  return buf;
}

HGLOBAL DataBlock(const std::string& value, WORD flags) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(4 + value.size() + 1));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::memcpy(p, &flags, 2);
  std::int16_t fmt = CF_TEXT;
  std::memcpy(p + 2, &fmt, 2);
  std::memcpy(p + 4, value.c_str(), value.size() + 1);
  GlobalUnlock(h);
  return h;
}

void Ack(HWND conv, HWND client, WORD status, WORD high) {
  PostMessage(client, WM_DDE_ACK, conv, MAKELONG(status, high));
}

void Advise() {
  for (Link& l : g_links) {
    if (l.waiting) continue;
    ATOM item = GlobalAddAtom("Value");
    HGLOBAL h = l.warm ? 0 : DataBlock(g_value, DDE_FRELEASE | (l.ackReq ? DDE_FACKREQ : 0));
    if (!PostMessage(l.client, WM_DDE_DATA, l.conv, MAKELONG(h, item))) {
      if (h) GlobalFree(h);
      GlobalDeleteAtom(item);
      continue;
    }
    l.waiting = l.ackReq;
  }
}

void Terminated(HWND conv) {
  std::erase_if(g_links, [conv](const Link& l) { return l.conv == conv; });
  DestroyWindow(conv);
}

LRESULT ConvProc(HWND conv, w32::UINT msg, WPARAM32 wp, LPARAM lp) {
  HWND client = static_cast<HWND>(wp);
  WORD lo = LOWORD(static_cast<DWORD>(lp)), hi = HIWORD(static_cast<DWORD>(lp));
  switch (msg) {
    case WM_DDE_REQUEST:
      if (AtomText(hi) == "Slow") return 0;  // never answered
      if (AtomText(hi) != "Value" || lo != CF_TEXT) {
        Ack(conv, client, 0, hi);
        return 0;
      }
      if (!PostMessage(client, WM_DDE_DATA, conv,
                       MAKELONG(DataBlock(g_value, DDE_FRESPONSE | DDE_FRELEASE), hi)))
        GlobalDeleteAtom(hi);
      return 0;
    case WM_DDE_POKE: {
      std::string v = Text(lo, 4);
      WORD flags = 0;
      std::memcpy(&flags, GlobalLock(lo), 2);
      GlobalUnlock(lo);
      bool ok = AtomText(hi) == "Value";
      if (ok) {
        g_value = v;
        if (flags & DDE_FRELEASE) GlobalFree(lo);
      }
      Ack(conv, client, ok ? DDE_ACK_FACK : 0, hi);
      if (ok) Advise();
      return 0;
    }
    case WM_DDE_EXECUTE: {
      std::string cmd = Text(hi, 0);
      if (cmd == "[die]") _exit(3);
      bool ok = cmd.rfind("[set:", 0) == 0 && cmd.back() == ']';
      if (ok) g_value = cmd.substr(5, cmd.size() - 6);
      Ack(conv, client, ok || cmd == "[quit]" ? DDE_ACK_FACK : 0, hi);
      if (ok) Advise();
      if (cmd == "[quit]") {
        PostMessage(client, WM_DDE_TERMINATE, conv, 0);
        PostQuitMessage(0);
      }
      return 0;
    }
    case WM_DDE_ADVISE: {
      DDEADVISE opt{};
      std::memcpy(&opt, GlobalLock(lo), sizeof opt);
      GlobalUnlock(lo);
      bool ok = AtomText(hi) == "Value" && opt.cfFormat == CF_TEXT;
      if (ok) {
        g_links.push_back({conv, client, (opt.flags & DDE_FDEFERUPD) != 0, (opt.flags & DDE_FACKREQ) != 0, false});
        GlobalFree(lo);
      }
      Ack(conv, client, ok ? DDE_ACK_FACK : 0, hi);
      return 0;
    }
    case WM_DDE_UNADVISE:
      std::erase_if(g_links, [conv](const Link& l) { return l.conv == conv; });
      Ack(conv, client, DDE_ACK_FACK, hi);
      return 0;
    case WM_DDE_ACK:  // of an advise DATA with fAckReq
      for (Link& l : g_links)
        if (l.conv == conv) l.waiting = false;
      if (hi) GlobalDeleteAtom(hi);
      return 0;
    case WM_DDE_TERMINATE:
      PostMessage(client, WM_DDE_TERMINATE, conv, 0);
      Terminated(conv);
      return 0;
    default:
      return w32::DefWindowProc(conv, msg, wp, lp);
  }
}

LRESULT ServerProc(HWND hwnd, w32::UINT msg, WPARAM32 wp, LPARAM lp) {
  if (msg != WM_DDE_INITIATE) return w32::DefWindowProc(hwnd, msg, wp, lp);
  HWND client = static_cast<HWND>(wp);
  g_lastInitiator = client;
  ATOM app = LOWORD(static_cast<DWORD>(lp)), topic = HIWORD(static_cast<DWORD>(lp));
  if ((app && AtomText(app) != "PLAIN") || (topic && AtomText(topic) != "DATA")) return 0;
  HWND conv = CreateWindow("PlainConv", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  w32::SendMessage(client, WM_DDE_ACK, conv, MAKELONG(GlobalAddAtom("PLAIN"), GlobalAddAtom("DATA")));
  return 0;
}

LRESULT EchoProc(HWND hwnd, w32::UINT msg, WPARAM32 wp, LPARAM lp) {
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wp * 2 + static_cast<WPARAM32>(lp));
  if (msg == WM_USER + 4) return RegisterWindowMessage("KvTestMessage");
  if (msg == WM_USER + 5) return GlobalFindAtom("crossatom");
  if (msg == WM_USER + 2) {
    w32::PostMessage(g_lastInitiator, WM_USER + 3, 0, lp + 1);
    return 0;
  }
  if (msg == WM_DDE_INITIATE) g_lastInitiator = static_cast<HWND>(wp);
  return w32::DefWindowProc(hwnd, msg, wp, lp);
}

void Register(const char* name, w32::WNDPROC proc) {
  w32::WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  w32::RegisterClass(&wc);
}

}  // namespace

// Other parts, for the tests of program starts:
//   args WORDS...  writes its arguments and its show mode to args.txt in the
//                  session root, one a line, and ends with status 7;
//   sleep MS       ends after MS milliseconds.
int Parts(int argc, char** argv) {
  std::string part = argv[1];
  if (part == "sleep" && argc > 2) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (part != "args") return 1;
  const char* root = std::getenv("KV_SESSION");
  FILE* f = std::fopen((std::string(root ? root : ".") + "/args.txt").c_str(), "w");
  if (!f) return 1;
  for (int i = 2; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  const char* show = std::getenv("KV_SHOWCMD");
  std::fprintf(f, "show=%s\n", show ? show : "");
  std::fclose(f);
  return 7;
}

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "[PARTS...]", "A DDE server of plain messages for the platform's session tests."))
    return 0;
  if (argc > 1) return Parts(argc, argv);
  Register("PlainServer", ServerProc);
  Register("PlainConv", ConvProc);
  Register("PlainEcho", EchoProc);
  CreateWindow("PlainServer", "Plain server", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  CreateWindow("PlainEcho", "Plain echo", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  return 0;
}
