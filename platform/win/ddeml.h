// DDEML: the DDE management library, as Windows documents it, over the DDE
// message protocol (win/dde.h), so that a DDEML program talks to a plain DDE
// program and the other way round, in one process or between processes of
// the session.
//
// Instances belong to the task that made them: their windows are its
// windows, and its callback is called there, while that task takes its
// messages (a synchronous transaction takes them while it waits). String
// handles are global atoms (CP_WINANSI texts); data handles are numbers of
// the instance's table. A program loads it by name ("DDEML", "DDEML.DLL"):
// GetProcAddress answers its C entries with the 16-bit widths, by the names
// Windows gives them, letters compared without case.
//
// What is not built: asynchronous transactions (TIMEOUT_ASYNC),
// conversation lists (DdeConnectList), monitors, DdeReconnect, DdeAddData.
#pragma once

#include "win/types.h"

namespace win {

using HCONV = DWORD;
using HSZ = DWORD;
using HDDEDATA = DWORD;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 DWORD data1, DWORD data2);

// Transaction classes, flags and types.
constexpr UINT XCLASS_BOOL = 0x1000;
constexpr UINT XCLASS_DATA = 0x2000;
constexpr UINT XCLASS_FLAGS = 0x4000;
constexpr UINT XCLASS_NOTIFICATION = 0x8000;
constexpr UINT XTYPF_NOBLOCK = 0x0002;
constexpr UINT XTYPF_NODATA = 0x0004;
constexpr UINT XTYPF_ACKREQ = 0x0008;
constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_MASK = 0x00F0;

// DdeInitialize's flags.
constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
constexpr DWORD CBF_FAIL_SELFCONNECTIONS = 0x00001000;
constexpr DWORD CBF_FAIL_CONNECTIONS = 0x00002000;
constexpr DWORD CBF_FAIL_ADVISES = 0x00004000;
constexpr DWORD CBF_FAIL_EXECUTES = 0x00008000;
constexpr DWORD CBF_FAIL_POKES = 0x00010000;
constexpr DWORD CBF_FAIL_REQUESTS = 0x00020000;
constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;
constexpr DWORD CBF_SKIP_DISCONNECTS = 0x00200000;

// Errors (DdeGetLastError).
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_BUSY = 0x4001;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
constexpr UINT DMLERR_REENTRANCY = 0x400D;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// Callback answers and the rest.
constexpr HDDEDATA CBR_BLOCK = 0xFFFFFFFF;
constexpr HDDEDATA DDE_FACK = 0x8000;
constexpr HDDEDATA DDE_FBUSY = 0x4000;
constexpr HDDEDATA DDE_FNOTPROCESSED = 0x0000;
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;
constexpr UINT DNS_FILTERON = 0x0004;
constexpr UINT DNS_FILTEROFF = 0x0008;
constexpr UINT HDATA_APPOWNED = 0x0001;
constexpr UINT EC_ENABLEALL = 0;
constexpr UINT EC_ENABLEONE = 0x0080;
constexpr UINT EC_DISABLE = 0x0008;
constexpr UINT EC_QUERYWAITING = 2;
constexpr int CP_WINANSI = 1004;
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
constexpr DWORD QID_SYNC = 0xFFFFFFFF;
constexpr UINT CF_TEXT = 1;

#pragma pack(push, 1)
struct CONVCONTEXT {     // 16 bytes, the 16-bit layout
  UINT cb;
  UINT wFlags;
  UINT wCountryID;
  std::int16_t iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
};
struct HSZPAIR {
  HSZ hszSvc;
  HSZ hszTopic;
};
struct CONVINFO {        // the 16-bit layout of Windows 3.1
  DWORD cb;
  DWORD hUser;
  HCONV hConvPartner;    // 0: the partner is no DDEML conversation of this process
  HSZ hszSvcPartner;
  HSZ hszServiceReq;
  HSZ hszTopic;
  HSZ hszItem;
  UINT wFmt;
  UINT wType;
  UINT wStatus;
  UINT wConvst;
  UINT wLastError;
  DWORD hConvList;
  CONVCONTEXT ConvCtxt;
  HWND hwnd;
  HWND hwndPartner;
};
#pragma pack(pop)
static_assert(sizeof(CONVCONTEXT) == 16 && sizeof(CONVINFO) == 62);

constexpr UINT ST_CONNECTED = 0x0001;
constexpr UINT ST_ADVISE = 0x0002;
constexpr UINT ST_ISLOCAL = 0x0004;
constexpr UINT ST_BLOCKED = 0x0008;
constexpr UINT ST_CLIENT = 0x0010;
constexpr UINT ST_TERMINATED = 0x0020;
constexpr UINT ST_INLIST = 0x0040;
constexpr UINT ST_BLOCKNEXT = 0x0080;
constexpr UINT ST_ISSELF = 0x0100;

UINT DdeInitialize(DWORD* idInst, PFNCALLBACK callback, DWORD flags, DWORD reserved);
BOOL DdeUninitialize(DWORD idInst);
UINT DdeGetLastError(DWORD idInst);
HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT flags);
BOOL DdeEnableCallback(DWORD idInst, HCONV conv, UINT cmd);

HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conv);
// A synchronous transaction: `data` is a buffer of `size` bytes, or a data
// handle when `size` is 0xFFFFFFFF (DDEML then owns it unless
// HDATA_APPOWNED), or null. A request answers a data handle of the
// caller's; the others answer TRUE (1), with the partner's DDEACK status in
// *result. 0 on failure (DdeGetLastError: a time-out, a refusal, the
// partner gone).
HDDEDATA DdeClientTransaction(void* data, DWORD size, HCONV conv, HSZ item, UINT fmt, UINT type, DWORD timeout,
                              DWORD* result);
BOOL DdePostAdvise(DWORD idInst, HSZ topic, HSZ item);
UINT DdeQueryConvInfo(HCONV conv, DWORD transaction, CONVINFO* info);

HDDEDATA DdeCreateDataHandle(DWORD idInst, const void* source, DWORD size, DWORD offset, HSZ item, UINT fmt,
                             UINT flags);
DWORD DdeGetData(HDDEDATA data, void* out, DWORD max, DWORD offset);
BYTE* DdeAccessData(HDDEDATA data, DWORD* size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, int codePage);
DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR out, DWORD max, int codePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
int DdeCmpStringHandles(HSZ a, HSZ b);

}  // namespace win
