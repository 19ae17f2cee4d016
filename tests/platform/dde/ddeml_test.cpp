// DDEML between processes: this process is the client of a DDEML server
// (ddeml_server.cpp) and of a plain DDE server (plain_server.cpp), each a
// process of its own; and client and server in one process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "win/ddeml.h"
#include "win/ddeshare.h"
#include "win/memory.h"
#include "win/window.h"

namespace {

using namespace win;

// Runs a DDEML client against a DDEML server process, a plain-message server process and a second
// instance in this process. Connect, Request, Poke and Execute wrap blocking calls on the client
// instance g_inst, while advise data and disconnects reach ClientCallback, which records them in
// g_events. Tests that expect such an event pump messages until the record is filled and then look
// at it. SetUp must create the instance before a string handle or conversation can be made;
// TearDown ends it and waits for the shared blocks to go.
struct Event {
  UINT type;
  std::string item;
  std::string data;
  bool hasData;
};
std::vector<Event> g_events;
DWORD g_inst = 0;

std::string Query(DWORD inst, HSZ h) {
  char buf[256] = {};
  DdeQueryString(inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

std::string Text(HDDEDATA d) {
  if (!d) return "<none>";
  DWORD n = DdeGetData(d, nullptr, 0, 0);
  std::string s(n, '\0');
  DdeGetData(d, s.data(), n, 0);
  return s.substr(0, s.find('\0'));
}

HDDEDATA ClientCallback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, DWORD, DWORD) {
  if (type == XTYP_ADVDATA || type == XTYP_DISCONNECT) {
    // hasData comes from the handle itself, because a notice without data and an empty value would
    // both leave the text "". The item is tested first since a disconnect names none.
    g_events.push_back({type, item ? Query(g_inst, item) : "", data ? Text(data) : "", data != 0});
    return type == XTYP_ADVDATA ? DDE_FACK : 0;
  }
  return 0;
}

class Ddeml : public testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // Zero asks DdeInitialize for a new instance; the number left by the previous test would be
    // taken for an existing one.
    g_inst = 0;
    ASSERT_EQ(DdeInitialize(&g_inst, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    value_ = Hsz("Value");
  }
  void TearDown() override {
    DdeUninitialize(g_inst);
    EXPECT_TRUE(kvtest::PumpUntil([] { return ddeshare::TwinCount() == 0; }, 2000)) << "no block left behind";
  }
  HSZ Hsz(const char* s) { return DdeCreateStringHandle(g_inst, s, CP_WINANSI); }
  // Connects once the server is up.
  HCONV Connect(const char* service, const char* topic) {
    HCONV c = 0;
    // Each pass of the pump is a new attempt, because a server just started may not have
    // registered its service yet. After 5 seconds the result is 0, which callers must check. A
    // null name becomes handle 0, the wildcard of DdeConnect.
    kvtest::PumpUntil([&] { return (c = DdeConnect(g_inst, service ? Hsz(service) : 0, topic ? Hsz(topic) : 0, nullptr)) != 0; });
    return c;
  }
  std::string Request(HCONV c, HSZ item, DWORD timeout = 2000) {
    HDDEDATA d = DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_REQUEST, timeout, nullptr);
    std::string s = Text(d);
    DdeFreeDataHandle(d);
    return s;
  }
  // Returns one of two kinds of number: status flags such as DDE_FACK when the transaction
  // succeeds, a DMLERR_ code when it fails. The values do not overlap, so one comparison covers
  // both. The size includes the terminator: "poked" goes out as 6 bytes.
  DWORD Poke(HCONV c, HSZ item, const std::string& v) {
    DWORD status = 0;
    HDDEDATA r = DdeClientTransaction(const_cast<char*>(v.c_str()), static_cast<DWORD>(v.size() + 1), c, item,
                                      CF_TEXT, XTYP_POKE, 2000, &status);
    return r ? status : DdeGetLastError(g_inst);
  }
  DWORD Execute(HCONV c, const std::string& cmd) {
    DWORD status = 0;
    HDDEDATA r = DdeClientTransaction(const_cast<char*>(cmd.c_str()), static_cast<DWORD>(cmd.size() + 1), c, 0, 0,
                                      XTYP_EXECUTE, 2000, &status);
    return r ? status : DdeGetLastError(g_inst);
  }
  HSZ value_ = 0;
};

class DdemlServer : public Ddeml {
 protected:
  // Started once this process is in the session (its DDEML instance): a
  // program of the session alone, waiting for messages, ends as hung.
  void SetUp() override {
    Ddeml::SetUp();
    server_ = std::make_unique<kvtest::PeerProcess>("ddemlsrv");
  }
  // Destroyed after TearDown has run, so the client instance ends while the server process is
  // still there; the destructor then kills it.
  std::unique_ptr<kvtest::PeerProcess> server_;
};

// A server started before any other program has joined the session (this
// one joins at its first exchange) waits for one instead of ending as hung.
TEST_F(Ddeml, AServerStartedBeforeItsClientJoinsWaitsForIt) {
  kvtest::PeerProcess server("ddemlsrv");
  // Nothing is pumped or sent meanwhile, so the server has to sit in its message loop for 1.5
  // seconds before Connect reaches it.
  usleep(1500000);
  HCONV c = Connect("KVSERV", "DATA");
  ASSERT_NE(c, 0u);
  EXPECT_EQ(Request(c, value_), "initial");
  EXPECT_TRUE(DdeDisconnect(c));
}

TEST_F(DdemlServer, RequestPokeAndExecuteOnAConversation) {
  HCONV c = Connect("kvserv", "DATA");
  ASSERT_NE(c, 0u);
  CONVINFO ci{};
  ci.cb = sizeof ci;
  ASSERT_EQ(DdeQueryConvInfo(c, QID_SYNC, &ci), sizeof ci);
  EXPECT_EQ(DdeCmpStringHandles(ci.hszSvcPartner, Hsz("KVSERV")), 0) << "names compared without case";
  EXPECT_EQ(Query(g_inst, ci.hszTopic), "DATA");
  EXPECT_TRUE(ci.wStatus & ST_CLIENT);
  EXPECT_FALSE(ci.wStatus & ST_ISLOCAL) << "the partner is another process";
  EXPECT_TRUE(IsWindow(ci.hwndPartner));

  EXPECT_EQ(Request(c, value_), "initial");
  EXPECT_EQ(Poke(c, value_, "poked"), DDE_FACK);
  EXPECT_EQ(Request(c, value_), "poked");
  // The server drops the 5 characters "[set:" and the closing bracket: of 14 characters, 8 remain,
  // "executed". The request that follows proves the value was stored, which the acknowledgement
  // alone does not.
  EXPECT_EQ(Execute(c, "[set:executed]"), DDE_FACK);
  EXPECT_EQ(Request(c, value_), "executed");

  // A data handle given to a poke is DDEML's afterwards.
  HDDEDATA h = DdeCreateDataHandle(g_inst, "handle", 7, 0, value_, CF_TEXT, 0);
  DWORD status = 0;
  // The length 0xFFFFFFFF says that the first argument is a data handle and not a pointer to
  // bytes, hence the cast.
  ASSERT_TRUE(DdeClientTransaction(reinterpret_cast<void*>(std::uintptr_t{h}), 0xFFFFFFFF, c, value_, CF_TEXT,
                                   XTYP_POKE, 2000, &status));
  EXPECT_FALSE(DdeFreeDataHandle(h)) << "freed already";
  EXPECT_EQ(Request(c, value_), "handle");
  EXPECT_TRUE(DdeDisconnect(c));
  EXPECT_EQ(Request(c, value_), "<none>") << "the conversation is gone";
}

TEST_F(DdemlServer, HotAndWarmLinks) {
  HCONV c = Connect("KVSERV", "DATA");
  ASSERT_NE(c, 0u);
  ASSERT_TRUE(DdeClientTransaction(nullptr, 0, c, value_, CF_TEXT, XTYP_ADVSTART, 2000, nullptr));
  Poke(c, value_, "hot");
  // The data may arrive while Poke is still waiting or only later, so the test pumps instead of
  // relying on either.
  ASSERT_TRUE(kvtest::PumpUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].type, static_cast<UINT>(XTYP_ADVDATA));
  EXPECT_EQ(g_events[0].item, "Value");
  EXPECT_EQ(g_events[0].data, "hot");
  ASSERT_TRUE(DdeClientTransaction(nullptr, 0, c, value_, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr));

  g_events.clear();
  ASSERT_TRUE(DdeClientTransaction(nullptr, 0, c, value_, CF_TEXT, XTYP_ADVSTART | XTYPF_NODATA, 2000, nullptr));
  Execute(c, "[set:warm]");
  ASSERT_TRUE(kvtest::PumpUntil([] { return !g_events.empty(); }));
  EXPECT_FALSE(g_events[0].hasData) << "a warm link tells, without the data";
  EXPECT_EQ(Request(c, value_), "warm");
  ASSERT_TRUE(DdeClientTransaction(nullptr, 0, c, value_, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr));
  g_events.clear();
  Execute(c, "[post]");
  // Absence can only be shown by waiting a while. "[post]" makes the server advise without a
  // change of value, and the pump is expected to run out its 300 ms.
  kvtest::PumpUntil([] { return !g_events.empty(); }, 300);
  EXPECT_TRUE(g_events.empty()) << "no link, no advise";
}

TEST_F(DdemlServer, WildConnectionsAndFailures) {
  HCONV wild = Connect(nullptr, nullptr);
  ASSERT_NE(wild, 0u) << "the server's XTYP_WILDCONNECT pairs";
  CONVINFO ci{};
  ci.cb = sizeof ci;
  DdeQueryConvInfo(wild, QID_SYNC, &ci);
  EXPECT_EQ(DdeCmpStringHandles(ci.hszSvcPartner, Hsz("KVSERV")), 0);

  // DdeConnect is called directly because Connect would keep retrying a refusal for 5 seconds.
  EXPECT_EQ(DdeConnect(g_inst, Hsz("NOSUCH"), Hsz("DATA"), nullptr), 0u);
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NO_CONV_ESTABLISHED);
  EXPECT_EQ(DdeConnect(g_inst, Hsz("KVSERV"), Hsz("NOTOPIC"), nullptr), 0u) << "XTYP_CONNECT refused";

  HCONV c = Connect("KVSERV", "DATA");
  EXPECT_EQ(Request(c, Hsz("Unknown")), "<none>");
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NOTPROCESSED);
  EXPECT_EQ(Poke(c, Hsz("Busy"), "x"), DMLERR_BUSY);
  // The server blocks the other conversation for good (CBR_BLOCK).
  HCONV blocked = Connect("KVSERV", "OTHER");
  DWORD start = GetTickCount();
  EXPECT_EQ(Request(blocked, Hsz("Never"), 300), "<none>");
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_DATAACKTIMEOUT);
  // The lower bound shows that the 300 ms were really waited, the upper one that the default of
  // 2000 was not used instead. Unsigned subtraction stays right when the tick count wraps.
  EXPECT_GE(GetTickCount() - start, 300u);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(Request(c, value_), "initial") << "the first conversation goes on";
}

TEST_F(DdemlServer, ADeadServerEndsItsConversations) {
  HCONV c = Connect("KVSERV", "DATA");
  ASSERT_NE(c, 0u);
  Execute(c, "[die]");
  ASSERT_TRUE(kvtest::PumpUntil([&] { return server_->Ended(); }));
  DWORD start = GetTickCount();
  // The time-out of 10 seconds is far above the 2 seconds allowed below, so passing means the
  // death was noticed and not merely waited out.
  EXPECT_EQ(Request(c, value_, 10000), "<none>");
  EXPECT_LT(GetTickCount() - start, 2000u) << "no wait for the time-out";
  ASSERT_TRUE(kvtest::PumpUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events.back().type, static_cast<UINT>(XTYP_DISCONNECT));
  EXPECT_EQ(DdeConnect(g_inst, Hsz("KVSERV"), Hsz("DATA"), nullptr), 0u);
}

class DdemlPlain : public Ddeml {
 protected:
  // Started once this process is in the session (its DDEML instance): a
  // program of the session alone, waiting for messages, ends as hung.
  void SetUp() override {
    Ddeml::SetUp();
    server_ = std::make_unique<kvtest::PeerProcess>("ddeplain");
  }
  std::unique_ptr<kvtest::PeerProcess> server_;
};

TEST_F(DdemlPlain, ADdemlClientTalksToAPlainServer) {
  HCONV c = Connect("PLAIN", "DATA");
  ASSERT_NE(c, 0u);
  EXPECT_EQ(Request(c, value_), "initial");
  ASSERT_TRUE(DdeClientTransaction(nullptr, 0, c, value_, CF_TEXT, XTYP_ADVSTART | XTYPF_ACKREQ, 2000, nullptr));
  EXPECT_EQ(Poke(c, value_, "from ddeml"), DDE_FACK);
  ASSERT_TRUE(kvtest::PumpUntil([] { return !g_events.empty(); }));
  EXPECT_EQ(g_events[0].data, "from ddeml");
  EXPECT_EQ(Execute(c, "[set:again]"), DDE_FACK);
  // The plain server skips a link whose last data is unacknowledged. This second event therefore
  // arrives only if the DDE_FACK of ClientCallback went back as a WM_DDE_ACK for "from ddeml".
  EXPECT_TRUE(kvtest::PumpUntil([] { return g_events.size() == 2; }));
  EXPECT_EQ(g_events[1].data, "again") << "acknowledged, so the next data came";
  EXPECT_EQ(Execute(c, "[unknown]"), DMLERR_NOTPROCESSED);
  EXPECT_TRUE(DdeDisconnect(c));
}

// Both sides in this one process: two instances, and the server's
// callback answering a request through a data handle it keeps.
HDDEDATA g_owned = 0;
// The last argument of XTYP_CONNECT is nonzero when the client is the same DDEML instance, so
// accepting only 0 checks that two instances in one process are told apart. Topic and item are not
// looked at.
HDDEDATA ServerCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD same) {
  if (type == XTYP_CONNECT) return same == 0;
  if (type == XTYP_REQUEST) return g_owned;
  return 0;
}

TEST_F(Ddeml, ClientAndServerInOneProcess) {
  DWORD server = 0;
  ASSERT_EQ(DdeInitialize(&server, ServerCallback, 0, 0), DMLERR_NO_ERROR);
  HSZ svc = DdeCreateStringHandle(server, "LOCAL", CP_WINANSI);
  ASSERT_TRUE(DdeNameService(server, svc, 0, DNS_REGISTER));
  // HDATA_APPOWNED keeps the handle valid after the callback has returned it; without the flag
  // DDEML would free it after the first request and the second would fail. The test has to free it
  // itself, before the server instance ends.
  g_owned = DdeCreateDataHandle(server, "kept", 5, 0, 0, CF_TEXT, HDATA_APPOWNED);
  HCONV c = DdeConnect(g_inst, Hsz("LOCAL"), Hsz("ANY"), nullptr);
  ASSERT_NE(c, 0u);
  CONVINFO ci{};
  ci.cb = sizeof ci;
  DdeQueryConvInfo(c, QID_SYNC, &ci);
  EXPECT_TRUE(ci.wStatus & ST_ISLOCAL);
  EXPECT_NE(ci.hConvPartner, 0u);
  EXPECT_EQ(Request(c, value_), "kept");
  EXPECT_EQ(Request(c, value_), "kept") << "an application-owned handle serves again";
  EXPECT_TRUE(DdeFreeDataHandle(g_owned));
  DdeDisconnect(c);
  DdeUninitialize(server);
}

}  // namespace
