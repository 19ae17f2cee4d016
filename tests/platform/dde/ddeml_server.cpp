// A DDEML server of the tests: service "KVSERV", topics "DATA" and "OTHER".
//
//   request  "Value": the value; "Never": blocked for good (a client's
//            time-out); anything else refused
//   poke     "Value": the new value, advised to the links; "Busy": DDE_FBUSY
//   execute  "[set:text]" as a poke; "[die]" ends the process at once (a
//            crash); "[post]" advises the value again
//   advise   on "Value" (hot and warm)
// A wild connection gets both topics.
#include "tests/support/cli.h"
#include <unistd.h>

#include <cstring>
#include <string>

#include "win/ddeml.h"
#include "win/message.h"

using namespace win;

namespace {

DWORD g_inst = 0;
HSZ g_service, g_data, g_other, g_value;
std::string g_text = "initial";

std::string Query(HSZ h) {
  char buf[256] = {};
  DdeQueryString(g_inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

std::string Text(HDDEDATA d) {
  DWORD n = 0;
  BYTE* p = DdeAccessData(d, &n);
  std::string s(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
  DdeUnaccessData(d);
  return s;
}

HDDEDATA Callback(UINT type, UINT fmt, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD, DWORD) {
  switch (type) {
    case XTYP_CONNECT:
      return Query(hsz1) == "DATA" || Query(hsz1) == "OTHER";
    case XTYP_WILDCONNECT: {
      HSZPAIR pairs[3] = {{g_service, g_data}, {g_service, g_other}, {0, 0}};
      return DdeCreateDataHandle(g_inst, pairs, sizeof pairs, 0, 0, 0, 0);
    }
    case XTYP_REQUEST:
      if (Query(hsz2) == "Never") return CBR_BLOCK;
      if (Query(hsz2) != "Value" || fmt != CF_TEXT) return 0;
      return DdeCreateDataHandle(g_inst, g_text.c_str(), static_cast<DWORD>(g_text.size() + 1), 0, hsz2, CF_TEXT, 0);
    case XTYP_POKE:
      if (Query(hsz2) == "Busy") return DDE_FBUSY;
      if (Query(hsz2) != "Value") return DDE_FNOTPROCESSED;
      g_text = Text(data);
      DdePostAdvise(g_inst, 0, g_value);
      return DDE_FACK;
    case XTYP_EXECUTE: {
      std::string cmd = Text(data);
      if (cmd == "[die]") _exit(3);
      if (cmd == "[post]") {
        DdePostAdvise(g_inst, 0, g_value);
        return DDE_FACK;
      }
      if (cmd.rfind("[set:", 0) != 0 || cmd.back() != ']') return DDE_FNOTPROCESSED;
      g_text = cmd.substr(5, cmd.size() - 6);
      DdePostAdvise(g_inst, 0, g_value);
      return DDE_FACK;
    }
    case XTYP_ADVSTART:
      return Query(hsz2) == "Value";
    case XTYP_ADVREQ:
      return DdeCreateDataHandle(g_inst, g_text.c_str(), static_cast<DWORD>(g_text.size() + 1), 0, hsz2, CF_TEXT, 0);
    default:
      return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "", "The DDEML server KVSERV (topic DATA) of the DDE tests and benchmark.")) return 0;
  if (DdeInitialize(&g_inst, Callback, 0, 0) != DMLERR_NO_ERROR) return 2;
  g_service = DdeCreateStringHandle(g_inst, "KVSERV", CP_WINANSI);
  g_data = DdeCreateStringHandle(g_inst, "DATA", CP_WINANSI);
  g_other = DdeCreateStringHandle(g_inst, "OTHER", CP_WINANSI);
  g_value = DdeCreateStringHandle(g_inst, "Value", CP_WINANSI);
  DdeNameService(g_inst, g_service, 0, DNS_REGISTER);
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  DdeUninitialize(g_inst);
  return 0;
}
