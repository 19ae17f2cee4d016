/* DDEML of the platform layer (libkvwin.so): the DDE management library of
 * the emulated system, for programs written in C. The calls and numbers are
 * those Windows documents, with the 16-bit widths (UINT, BOOL and int are
 * 16 bits; DWORD, HCONV, HSZ and HDDEDATA 32). A program may also load it
 * by name ("DDEML.DLL") and bind these entries as a library's.
 *
 * Conversations run between the programs of one session, in one process or
 * in several; the callback is called while the program takes its messages
 * (KvMessageLoopOnce) or waits in a synchronous transaction.
 */
#ifndef KORVAN_KVDDEML_H
#define KORVAN_KVDDEML_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t KV_HCONV;
typedef uint32_t KV_HSZ;
typedef uint32_t KV_HDDEDATA;
typedef KV_HDDEDATA (*KV_PFNCALLBACK)(uint16_t type, uint16_t fmt, KV_HCONV conv, KV_HSZ hsz1, KV_HSZ hsz2,
                                      KV_HDDEDATA data, uint32_t data1, uint32_t data2);

uint16_t DdeInitialize(uint32_t* idInst, KV_PFNCALLBACK callback, uint32_t flags, uint32_t reserved);
int16_t DdeUninitialize(uint32_t idInst);
KV_HCONV DdeConnect(uint32_t idInst, KV_HSZ service, KV_HSZ topic, void* context);
int16_t DdeDisconnect(KV_HCONV conv);
int16_t DdePostAdvise(uint32_t idInst, KV_HSZ topic, KV_HSZ item);
KV_HDDEDATA DdeNameService(uint32_t idInst, KV_HSZ service, KV_HSZ reserved, uint16_t flags);
KV_HDDEDATA DdeClientTransaction(void* data, uint32_t size, KV_HCONV conv, KV_HSZ item, uint16_t fmt, uint16_t type,
                                 uint32_t timeout, uint32_t* result);
KV_HDDEDATA DdeCreateDataHandle(uint32_t idInst, const void* source, uint32_t size, uint32_t offset, KV_HSZ item,
                                uint16_t fmt, uint16_t flags);
uint32_t DdeGetData(KV_HDDEDATA data, void* out, uint32_t max, uint32_t offset);
uint8_t* DdeAccessData(KV_HDDEDATA data, uint32_t* size);
int16_t DdeUnaccessData(KV_HDDEDATA data);
int16_t DdeFreeDataHandle(KV_HDDEDATA data);
uint16_t DdeGetLastError(uint32_t idInst);
KV_HSZ DdeCreateStringHandle(uint32_t idInst, const char* text, int16_t codePage);
uint32_t DdeQueryString(uint32_t idInst, KV_HSZ hsz, char* out, uint32_t max, int16_t codePage);
int16_t DdeFreeStringHandle(uint32_t idInst, KV_HSZ hsz);
int16_t DdeKeepStringHandle(uint32_t idInst, KV_HSZ hsz);
int16_t DdeCmpStringHandles(KV_HSZ a, KV_HSZ b);
int16_t DdeEnableCallback(uint32_t idInst, KV_HCONV conv, uint16_t cmd);

/* The calling task's messages, each taken and dispatched; waits `ms`
 * milliseconds for one when none is there (0: no wait). Answers 0 once the
 * program was asked to quit. */
int16_t KvMessageLoopOnce(uint32_t ms);

#define KV_CP_WINANSI 1004
#define KV_CF_TEXT 1
#define KV_XTYP_ADVDATA 0x4010
#define KV_XTYP_ADVSTART 0x1030
#define KV_XTYP_ADVSTOP 0x8040
#define KV_XTYP_EXECUTE 0x4050
#define KV_XTYP_POKE 0x4090
#define KV_XTYP_REQUEST 0x20B0
#define KV_XTYP_DISCONNECT 0x80C2
#define KV_XTYPF_NODATA 0x0004
#define KV_APPCMD_CLIENTONLY 0x00000010u
#define KV_DDE_FACK 0x8000
#define KV_DMLERR_NO_ERROR 0
#define KV_DMLERR_DATAACKTIMEOUT 0x4002
#define KV_DMLERR_NOTPROCESSED 0x4009
#define KV_DMLERR_NO_CONV_ESTABLISHED 0x400A

#ifdef __cplusplus
}
#endif

#endif
