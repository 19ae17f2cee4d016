// The windows, atoms, messages and shared blocks of another process of the
// session: a plain DDE server (plain_server.cpp) in a process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "peer_process.h"
#include "win/atom.h"
#include "win/dde.h"
#include "win/ddeshare.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using namespace win;

// Exchanges raw messages, atoms and shared memory blocks with a plain DDE server in another
// process, without DDEML. ClientProc records in g_got what the server sends to the client window;
// Next pumps until something is there and takes the oldest entry. Initiate opens a conversation
// and returns the server's window for it, the target of the later posts. Received atoms and blocks
// have to be released as the protocol asks, because the conversation test ends by comparing the
// block count with the one at its start.
struct Got {
  UINT msg;
  HWND from;
  WORD lo, hi;
};
std::vector<Got> g_got;

LRESULT ClientProc(HWND hwnd, w32::UINT msg, WPARAM32 wp, LPARAM lp) {
  // WM_DDE_INITIATE is left out: the client's own broadcast can reach its own window too, and
  // recording it would upset the count of one answer in Initiate.
  if ((msg > WM_DDE_INITIATE && msg <= WM_DDE_LAST) || msg == WM_USER + 3) {
    g_got.push_back({static_cast<UINT>(msg), static_cast<HWND>(wp), LOWORD(static_cast<DWORD>(lp)),
                     HIWORD(static_cast<DWORD>(lp))});
    return 0;
  }
  return w32::DefWindowProc(hwnd, msg, wp, lp);
}

std::string AtomText(ATOM a) {
  char buf[256] = {};
  GlobalGetAtomName(a, buf, sizeof buf);
  return buf;
}

std::string BlockText(HGLOBAL h, std::size_t skip) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? std::string(p + skip) : std::string("<none>");
  GlobalUnlock(h);
  return s;
}

// Builds the block of a poke: flags in bytes 0 and 1, the format (1, text) in bytes 2 and 3, the
// text with its terminator from byte 4. "poked" takes 4 + 5 + 1 = 10 bytes. With DDE_FRELEASE in
// the flags, the receiver frees the block when it accepts the value.
HGLOBAL Block(WORD flags, const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(4 + text.size() + 1));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::int16_t fmt = 1;
  std::memcpy(p, &flags, 2);
  std::memcpy(p + 2, &fmt, 2);
  std::memcpy(p + 4, text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  return h;
}

class RemoteTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    // The class stays registered for the whole process, and registering the same name again for
    // the next test would fail.
    if (!registered) {
      w32::WNDCLASS wc{};
      wc.lpfnWndProc = ClientProc;
      wc.lpszClassName = "RemoteTestClient";
      w32::RegisterClass(&wc);
      registered = true;
    }
    g_got.clear();
    client_ = CreateWindow("RemoteTestClient", "client", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    // The server creates its echo window after its DDE window, so once this one is found, the
    // other is there to answer Initiate.
    ASSERT_TRUE(kvtest::PumpUntil([&] { return FindWindow("PlainEcho", nullptr) != 0; }));
    echo_ = FindWindow("PlainEcho", nullptr);
  }
  void TearDown() override { DestroyWindow(client_); }

  // WM_DDE_INITIATE to every window of the session; the server's
  // conversation window.
  HWND Initiate() {
    ATOM app = GlobalAddAtom("PLAIN"), topic = GlobalAddAtom("DATA");
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client_, MAKELONG(app, topic));
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    // No pumping is needed: the server sends its acknowledgement while it handles the initiate, so
    // the answer is recorded before SendMessage returns. The two atoms in it are the receiver's to
    // delete.
    EXPECT_EQ(g_got.size(), 1u);
    if (g_got.empty()) return 0;
    Got ack = g_got.back();
    EXPECT_EQ(ack.msg, WM_DDE_ACK);
    EXPECT_EQ(AtomText(ack.lo), "PLAIN");
    EXPECT_EQ(AtomText(ack.hi), "DATA");
    GlobalDeleteAtom(ack.lo);
    GlobalDeleteAtom(ack.hi);
    g_got.clear();
    return ack.from;
  }
  // The next message the client gets.
  Got Next() {
    // On a time-out the result is all zeros, so a caller's check of msg fails instead of reading
    // an old message.
    EXPECT_TRUE(kvtest::PumpUntil([] { return !g_got.empty(); }));
    if (g_got.empty()) return {};
    Got g = g_got.front();
    g_got.erase(g_got.begin());
    return g;
  }

  kvtest::PeerProcess server_{"ddeplain"};
  HWND client_ = 0;
  HWND echo_ = 0;
};

TEST_F(RemoteTest, WindowsOfAnotherProcessAreFoundNamedAndAnswer) {
  ASSERT_NE(echo_, 0);
  EXPECT_TRUE(IsWindow(echo_));
  EXPECT_EQ(GetWindowTask(echo_), 0) << "no task of this process";
  char text[64];
  EXPECT_EQ(GetWindowText(echo_, text, sizeof text), 10);
  EXPECT_STREQ(text, "Plain echo");
  GetClassName(echo_, text, sizeof text);
  EXPECT_STREQ(text, "PlainEcho");
  EXPECT_EQ(FindWindow(nullptr, "plain ECHO"), echo_) << "titles compared without case";
  std::vector<HWND> all;
  EnumWindows([](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return 1;
  }, reinterpret_cast<LPARAM>(&all));
  EXPECT_NE(std::find(all.begin(), all.end(), echo_), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), client_), all.end());

  // The echo window computes wParam * 2 + lParam: 20 * 2 + 2 = 42.
  EXPECT_EQ(SendMessage(echo_, WM_USER + 1, 20, 2), 42) << "a send waits for the other process's answer";
  EXPECT_EQ(SendMessage(echo_, WM_USER + 4, 0, 0), RegisterWindowMessage("kvtestmessage"))
      << "registered messages are the same number in every process";
  ATOM a = GlobalAddAtom("CrossAtom");
  // The server looks up "crossatom" in lower case, so an equal number shows both that the atom
  // table is shared and that names ignore case.
  EXPECT_EQ(SendMessage(echo_, WM_USER + 5, 0, 0), a);
  GlobalDeleteAtom(a);
  EXPECT_EQ(SendMessage(echo_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0)
      << "a message carrying a pointer never crosses";
  EXPECT_STREQ((GetWindowText(echo_, text, sizeof text), text), "Plain echo");

  // A post comes back to the window the other process knows from the DDE
  // message that named it.
  Initiate();
  ASSERT_TRUE(PostMessage(echo_, WM_USER + 2, 0, 7));
  Got back = Next();
  EXPECT_EQ(back.msg, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(back.lo, 8);
}

TEST_F(RemoteTest, DdeMessagesCarryAtomsAndBlocksBothWays) {
  HWND conv = Initiate();
  ASSERT_NE(conv, 0);
  EXPECT_TRUE(IsWindow(conv));
  DWORD blocks = GlobalBlockCount();

  // REQUEST: the answer's block is this process's to free (fRelease).
  ATOM item = GlobalAddAtom("Value");
  // The low word is the format, the high word the item. The server hands the same atom on in its
  // answer, so it is deleted once, from the data message.
  ASSERT_TRUE(PostMessage(conv, WM_DDE_REQUEST, client_, MAKELONG(1, item)));
  Got data = Next();
  ASSERT_EQ(data.msg, WM_DDE_DATA);
  EXPECT_EQ(data.from, conv);
  EXPECT_EQ(AtomText(data.hi), "Value");
  WORD flags = 0;
  std::memcpy(&flags, GlobalLock(data.lo), 2);
  GlobalUnlock(data.lo);
  EXPECT_EQ(flags & (DDE_FRESPONSE | DDE_FRELEASE), DDE_FRESPONSE | DDE_FRELEASE);
  EXPECT_EQ(BlockText(data.lo, 4), "initial");
  GlobalFree(data.lo);
  GlobalDeleteAtom(data.hi);
  EXPECT_EQ(GlobalBlockCount(), blocks);

  // POKE: the server frees the block it takes, so ours goes with it.
  HGLOBAL poke = Block(DDE_FRELEASE, "poked");
  ASSERT_TRUE(PostMessage(conv, WM_DDE_POKE, client_, MAKELONG(poke, GlobalAddAtom("Value"))));
  Got ack = Next();
  EXPECT_EQ(ack.msg, WM_DDE_ACK);
  EXPECT_EQ(ack.lo, DDE_ACK_FACK);
  GlobalDeleteAtom(ack.hi);
  // A size of 0 means the handle is no longer valid. The release happens in the other process and
  // may show here after the acknowledgement, hence the pump.
  EXPECT_TRUE(kvtest::PumpUntil([&] { return GlobalSize(poke) == 0; })) << "freed there, freed here";

  // EXECUTE: the acknowledgement gives back this process's own block.
  const char cmd[] = "[set:executed]";
  HGLOBAL commands = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof cmd);
  std::memcpy(GlobalLock(commands), cmd, sizeof cmd);
  GlobalUnlock(commands);
  ASSERT_TRUE(PostMessage(conv, WM_DDE_EXECUTE, client_, MAKELONG(0, commands)));
  ack = Next();
  EXPECT_EQ(ack.msg, WM_DDE_ACK);
  EXPECT_EQ(ack.lo, DDE_ACK_FACK);
  EXPECT_EQ(ack.hi, commands) << "the same handle, not a copy";
  GlobalFree(commands);

  // A hot link with acknowledgements: each change arrives as data.
  HGLOBAL opt = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEADVISE));
  // Without DDE_FDEFERUPD the link is hot, so the data itself is sent; the 1 is the text format.
  DDEADVISE a{DDE_FACKREQ, 1};
  std::memcpy(GlobalLock(opt), &a, sizeof a);
  GlobalUnlock(opt);
  ASSERT_TRUE(PostMessage(conv, WM_DDE_ADVISE, client_, MAKELONG(opt, GlobalAddAtom("Value"))));
  ack = Next();
  EXPECT_EQ(ack.lo, DDE_ACK_FACK);
  GlobalDeleteAtom(ack.hi);
  for (const char* v : {"one", "two"}) {
    HGLOBAL p = Block(DDE_FRELEASE, v);
    PostMessage(conv, WM_DDE_POKE, client_, MAKELONG(p, GlobalAddAtom("Value")));
    // One poke brings two messages, the acknowledgement and the advise data. They are sorted by
    // type, so the test does not depend on their order.
    Got first = Next(), second = Next();
    Got& d = first.msg == WM_DDE_DATA ? first : second;
    Got& k = first.msg == WM_DDE_DATA ? second : first;
    ASSERT_EQ(d.msg, WM_DDE_DATA);
    EXPECT_EQ(k.msg, WM_DDE_ACK);
    GlobalDeleteAtom(k.hi);
    EXPECT_EQ(BlockText(d.lo, 4), v);
    GlobalFree(d.lo);
    // The server holds back further data on this link until it gets this acknowledgement; without
    // it "two" would not arrive and Next would time out. The item atom goes back along with it for
    // the server to delete.
    PostMessage(conv, WM_DDE_ACK, client_, MAKELONG(DDE_ACK_FACK, d.hi));
  }

  PostMessage(conv, WM_DDE_TERMINATE, client_, 0);
  Got end = Next();
  EXPECT_EQ(end.msg, WM_DDE_TERMINATE);
  EXPECT_EQ(end.from, conv);
  // The server answers the terminate first and destroys its window afterwards, so the window may
  // outlive the answer for a moment.
  EXPECT_TRUE(kvtest::PumpUntil([&] { return !IsWindow(conv); })) << "the conversation window is gone";
  EXPECT_TRUE(kvtest::PumpUntil([&] { return GlobalBlockCount() == blocks; }));
  EXPECT_EQ(ddeshare::TwinCount(), 0);
}

TEST_F(RemoteTest, AProcessThatDiesIsNoticedAndItsWindowsGo) {
  HWND conv = Initiate();
  ASSERT_NE(conv, 0);
  const char cmd[] = "[die]";
  HGLOBAL commands = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof cmd);
  std::memcpy(GlobalLock(commands), cmd, sizeof cmd);
  GlobalUnlock(commands);
  ASSERT_TRUE(PostMessage(conv, WM_DDE_EXECUTE, client_, MAKELONG(0, commands)));
  EXPECT_TRUE(kvtest::PumpUntil([&] { return server_.Ended(); }));
  EXPECT_TRUE(kvtest::PumpUntil([&] { return !IsWindow(echo_) && !IsWindow(conv); }, 3000));
  DWORD start = GetTickCount();
  EXPECT_EQ(SendMessage(echo_, WM_USER + 1, 1, 1), 0);
  EXPECT_LT(GetTickCount() - start, 1000u) << "a send to a dead process does not wait";
  EXPECT_FALSE(PostMessage(echo_, WM_USER + 2, 0, 0));
  EXPECT_EQ(FindWindow("PlainEcho", nullptr), 0);
  // The server ended before acknowledging the command, so the block still belongs to this process
  // and is freed here.
  GlobalFree(commands);
}

}  // namespace
