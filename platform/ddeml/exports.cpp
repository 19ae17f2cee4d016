// DDEML's C entries for programs that load it by name ("DDEML.DLL"), with
// the 16-bit widths (UINT, BOOL, int and HWND 16 bits; DWORD, HCONV, HSZ,
// HDDEDATA 32), each forwarding to the platform's implementation.
#include <strings.h>

#include "win/ddeml.h"

#define API16 __attribute__((visibility("default")))

using namespace win;

extern "C" {

API16 UINT DdeInitialize(DWORD* idInst, PFNCALLBACK callback, DWORD flags, DWORD reserved) {
  return win::DdeInitialize(idInst, callback, flags, reserved);
}
API16 BOOL DdeUninitialize(DWORD idInst) { return win::DdeUninitialize(idInst); }
API16 HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, CONVCONTEXT* context) {
  return win::DdeConnect(idInst, service, topic, context);
}
API16 BOOL DdeDisconnect(HCONV conv) { return win::DdeDisconnect(conv); }
API16 BOOL DdePostAdvise(DWORD idInst, HSZ topic, HSZ item) { return win::DdePostAdvise(idInst, topic, item); }
API16 HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT flags) {
  return win::DdeNameService(idInst, service, reserved, flags);
}
API16 HDDEDATA DdeClientTransaction(void* data, DWORD size, HCONV conv, HSZ item, UINT fmt, UINT type,
                                    DWORD timeout, DWORD* result) {
  return win::DdeClientTransaction(data, size, conv, item, fmt, type, timeout, result);
}
API16 HDDEDATA DdeCreateDataHandle(DWORD idInst, const void* source, DWORD size, DWORD offset, HSZ item,
                                   UINT fmt, UINT flags) {
  return win::DdeCreateDataHandle(idInst, source, size, offset, item, fmt, flags);
}
API16 DWORD DdeGetData(HDDEDATA data, void* out, DWORD max, DWORD offset) {
  return win::DdeGetData(data, out, max, offset);
}
API16 BYTE* DdeAccessData(HDDEDATA data, DWORD* size) { return win::DdeAccessData(data, size); }
API16 BOOL DdeUnaccessData(HDDEDATA data) { return win::DdeUnaccessData(data); }
API16 BOOL DdeFreeDataHandle(HDDEDATA data) { return win::DdeFreeDataHandle(data); }
API16 UINT DdeGetLastError(DWORD idInst) { return win::DdeGetLastError(idInst); }
API16 HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, std::int16_t codePage) {
  return win::DdeCreateStringHandle(idInst, text, codePage);
}
API16 DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR out, DWORD max, std::int16_t codePage) {
  return win::DdeQueryString(idInst, hsz, out, max, codePage);
}
API16 BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) { return win::DdeFreeStringHandle(idInst, hsz); }
API16 BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) { return win::DdeKeepStringHandle(idInst, hsz); }
API16 std::int16_t DdeCmpStringHandles(HSZ a, HSZ b) {
  return static_cast<std::int16_t>(win::DdeCmpStringHandles(a, b));
}
API16 BOOL DdeEnableCallback(DWORD idInst, HCONV conv, UINT cmd) { return win::DdeEnableCallback(idInst, conv, cmd); }
API16 UINT DdeQueryConvInfo(HCONV conv, DWORD transaction, CONVINFO* info) {
  return win::DdeQueryConvInfo(conv, transaction, info);
}

}  // extern "C"

namespace win {

// The names GetProcAddress finds in DDEML, compared without case; the
// exported spelling, null for any other name.
LPCSTR DdemlEntryName(LPCSTR name) {
  static const char* const kNames[] = {
      "DdeInitialize",       "DdeUninitialize",     "DdeConnect",          "DdeDisconnect",
      "DdePostAdvise",       "DdeNameService",      "DdeClientTransaction", "DdeCreateDataHandle",
      "DdeGetData",          "DdeAccessData",       "DdeUnaccessData",     "DdeFreeDataHandle",
      "DdeGetLastError",     "DdeCreateStringHandle", "DdeQueryString",    "DdeFreeStringHandle",
      "DdeKeepStringHandle", "DdeCmpStringHandles", "DdeEnableCallback",   "DdeQueryConvInfo",
  };
  for (const char* n : kNames)
    if (strcasecmp(n, name) == 0) return n;
  return nullptr;
}

}  // namespace win
