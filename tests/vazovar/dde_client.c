/* An outside DDE client of the tests, written in C against the platform's
 * DDEML: connects to SERVICE and TOPIC, requests ITEM, pokes VALUE into
 * ITEM, then requests the item "Refus"; writes the first answer to OUT.
 * Exit status: 0 done, 2 no connection, 3 the request failed, 4 the poke
 * was refused, 5 the refused request was answered. The connection is tried
 * for 5 seconds. */
#include <stdio.h>
#include <string.h>

#include "korvan/kvddeml.h"

static KV_HDDEDATA Callback(uint16_t type, uint16_t fmt, KV_HCONV conv, KV_HSZ hsz1, KV_HSZ hsz2, KV_HDDEDATA data,
                            uint32_t data1, uint32_t data2) {
  (void)type, (void)fmt, (void)conv, (void)hsz1, (void)hsz2, (void)data, (void)data1, (void)data2;
  return 0;
}

static KV_HDDEDATA Request(uint32_t inst, KV_HCONV conv, const char* item) {
  KV_HSZ h = DdeCreateStringHandle(inst, item, KV_CP_WINANSI);
  KV_HDDEDATA r = DdeClientTransaction(NULL, 0, conv, h, KV_CF_TEXT, KV_XTYP_REQUEST, 5000, NULL);
  DdeFreeStringHandle(inst, h);
  return r;
}

int main(int argc, char** argv) {
  if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "--version"))) {
    printf(argv[1][2] == 'h' ? "usage: ddeclient SERVICE TOPIC ITEM REQUEST POKE\n" : "ddeclient %s\n", KV_VERSION);
    return 0;
  }
  if (argc != 6) return 1;
  uint32_t inst = 0;
  if (DdeInitialize(&inst, Callback, KV_APPCMD_CLIENTONLY, 0) != KV_DMLERR_NO_ERROR) return 1;
  KV_HSZ service = DdeCreateStringHandle(inst, argv[1], KV_CP_WINANSI);
  KV_HSZ topic = DdeCreateStringHandle(inst, argv[2], KV_CP_WINANSI);
  /* The server may still be registering its service. */
  KV_HCONV conv = 0;
  for (int i = 0; i < 100 && !conv; ++i)
    if (!(conv = DdeConnect(inst, service, topic, NULL))) KvMessageLoopOnce(50);
  if (!conv) return 2;
  KV_HDDEDATA answer = Request(inst, conv, argv[3]);
  if (!answer) return 3;
  char text[256] = {0};
  DdeGetData(answer, text, sizeof text - 1, 0);
  DdeFreeDataHandle(answer);
  FILE* out = fopen(argv[5], "w");
  if (!out) return 1;
  fputs(text, out);
  fclose(out);
  KV_HSZ item = DdeCreateStringHandle(inst, argv[3], KV_CP_WINANSI);
  uint32_t result = 0;
  KV_HDDEDATA ok = DdeClientTransaction(argv[4], (uint32_t)strlen(argv[4]) + 1, conv, item, KV_CF_TEXT,
                                        KV_XTYP_POKE, 5000, &result);
  DdeFreeStringHandle(inst, item);
  if (!ok) return 4;
  if (Request(inst, conv, "Refus")) return 5;
  DdeDisconnect(conv);
  DdeUninitialize(inst);
  return 0;
}
