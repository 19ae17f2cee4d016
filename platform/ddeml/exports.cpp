// DDEML's C entries (korvan/kvddeml.h), for programs written in C and for
// programs that load it by name ("DDEML.DLL"), with the 16-bit widths; each
// forwards to the platform's implementation.
#include <strings.h>

#include "korvan/kvddeml.h"
#include "win/ddeml.h"
#include "win/message.h"
#include "win/timer.h"

// Gives the Dde functions unmangled, visible symbols that only convert types and hand over to
// their win:: namesakes, so the state of instances, conversations and strings stays there.
// KvMessageLoopOnce is different: it runs one bounded round of the task's message queue.
// DdemlEntryName supports lookup by name, and its table has to be extended by hand when a Dde
// function is added.
#define API16 __attribute__((visibility("default")))

namespace {
// There is no cast here on purpose to hide a mismatch: if the C and C++ callback types stop being
// convertible, the build fails at this line.
win::PFNCALLBACK Callback(KV_PFNCALLBACK f) { return f; }
}  // namespace

extern "C" {

API16 uint16_t DdeInitialize(uint32_t* idInst, KV_PFNCALLBACK callback, uint32_t flags, uint32_t reserved) {
  return win::DdeInitialize(idInst, Callback(callback), flags, reserved);
}
API16 int16_t DdeUninitialize(uint32_t idInst) { return win::DdeUninitialize(idInst); }
// The context arrives untyped and the cast checks nothing, so a non-null pointer must address a
// win::CONVCONTEXT.
API16 KV_HCONV DdeConnect(uint32_t idInst, KV_HSZ service, KV_HSZ topic, void* context) {
  return win::DdeConnect(idInst, service, topic, static_cast<win::CONVCONTEXT*>(context));
}
API16 int16_t DdeDisconnect(KV_HCONV conv) { return win::DdeDisconnect(conv); }
API16 int16_t DdePostAdvise(uint32_t idInst, KV_HSZ topic, KV_HSZ item) {
  return win::DdePostAdvise(idInst, topic, item);
}
API16 KV_HDDEDATA DdeNameService(uint32_t idInst, KV_HSZ service, KV_HSZ reserved, uint16_t flags) {
  return win::DdeNameService(idInst, service, reserved, flags);
}
API16 KV_HDDEDATA DdeClientTransaction(void* data, uint32_t size, KV_HCONV conv, KV_HSZ item, uint16_t fmt,
                                       uint16_t type, uint32_t timeout, uint32_t* result) {
  return win::DdeClientTransaction(data, size, conv, item, fmt, type, timeout, result);
}
API16 KV_HDDEDATA DdeCreateDataHandle(uint32_t idInst, const void* source, uint32_t size, uint32_t offset,
                                      KV_HSZ item, uint16_t fmt, uint16_t flags) {
  return win::DdeCreateDataHandle(idInst, source, size, offset, item, fmt, flags);
}
API16 uint32_t DdeGetData(KV_HDDEDATA data, void* out, uint32_t max, uint32_t offset) {
  return win::DdeGetData(data, out, max, offset);
}
API16 uint8_t* DdeAccessData(KV_HDDEDATA data, uint32_t* size) { return win::DdeAccessData(data, size); }
API16 int16_t DdeUnaccessData(KV_HDDEDATA data) { return win::DdeUnaccessData(data); }
API16 int16_t DdeFreeDataHandle(KV_HDDEDATA data) { return win::DdeFreeDataHandle(data); }
API16 uint16_t DdeGetLastError(uint32_t idInst) { return win::DdeGetLastError(idInst); }
API16 KV_HSZ DdeCreateStringHandle(uint32_t idInst, const char* text, int16_t codePage) {
  return win::DdeCreateStringHandle(idInst, text, codePage);
}
API16 uint32_t DdeQueryString(uint32_t idInst, KV_HSZ hsz, char* out, uint32_t max, int16_t codePage) {
  return win::DdeQueryString(idInst, hsz, out, max, codePage);
}
API16 int16_t DdeFreeStringHandle(uint32_t idInst, KV_HSZ hsz) { return win::DdeFreeStringHandle(idInst, hsz); }
API16 int16_t DdeKeepStringHandle(uint32_t idInst, KV_HSZ hsz) { return win::DdeKeepStringHandle(idInst, hsz); }
// The comparison yields -1, 0 or 1, so narrowing it to 16 bits loses nothing.
API16 int16_t DdeCmpStringHandles(KV_HSZ a, KV_HSZ b) {
  return static_cast<int16_t>(win::DdeCmpStringHandles(a, b));
}
API16 int16_t DdeEnableCallback(uint32_t idInst, KV_HCONV conv, uint16_t cmd) {
  return win::DdeEnableCallback(idInst, conv, cmd);
}
API16 win::UINT DdeQueryConvInfo(win::HCONV conv, win::DWORD transaction, win::CONVINFO* info) {
  return win::DdeQueryConvInfo(conv, transaction, info);
}

// Returns 0 once it takes WM_QUIT and 1 otherwise, even when nothing arrived; with ms 0 it does
// not wait.
API16 int16_t KvMessageLoopOnce(uint32_t ms) {
  win::MSG m;
  // PM_NOREMOVE leaves a message it finds in the queue, so that the loop below still dispatches
  // it.
  if (!win::PeekMessage(&m, 0, 0, 0, win::PM_NOREMOVE) && ms) {
    // The timer's message ends WaitMessage when nothing else comes. The period is capped at 65535
    // because a narrowing cast to 16 bits would turn 70000 into 4464.
    win::UINT timer = win::SetTimer(0, 0, static_cast<win::UINT>(ms > 0xFFFF ? 0xFFFF : ms), nullptr);
    win::WaitMessage();
    win::KillTimer(0, timer);
  }
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    // WM_QUIT is already off the queue at this point, so the 0 is the caller's notice to stop.
    if (m.message == win::WM_QUIT) return 0;
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return 1;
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
  // "ddeconnect" gives "DdeConnect". The result points into the static table, so nobody frees it;
  // name must not be null, since strcasecmp reads it.
  for (const char* n : kNames)
    if (strcasecmp(n, name) == 0) return n;
  return nullptr;
}

}  // namespace win
