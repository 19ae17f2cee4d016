/* A client of the VBX host that never says it ends, written in C against
 * the platform's DDEML: connects to the host (tried for 5 seconds), pokes
 * "InitVBX", writes "ready" to OUT, then runs its messages until killed.
 * Exit status: 1 bad use, 2 no connection, 3 the host refused the client. */
#include <stdio.h>
#include <string.h>

#include "korvan/kvddeml.h"

static KV_HDDEDATA Callback(uint16_t type, uint16_t fmt, KV_HCONV conv, KV_HSZ hsz1, KV_HSZ hsz2, KV_HDDEDATA data,
                            uint32_t data1, uint32_t data2) {
  (void)type, (void)fmt, (void)conv, (void)hsz1, (void)hsz2, (void)data, (void)data1, (void)data2;
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "--version"))) {
    printf(argv[1][2] == 'h' ? "usage: vbxclient OUT\n" : "vbxclient %s\n", KV_VERSION);
    return 0;
  }
  if (argc != 2) return 1;
  uint32_t inst = 0;
  if (DdeInitialize(&inst, Callback, KV_APPCMD_CLIENTONLY, 0) != KV_DMLERR_NO_ERROR) return 1;
  KV_HSZ service = DdeCreateStringHandle(inst, "RIRER416", KV_CP_WINANSI);
  KV_HSZ topic = DdeCreateStringHandle(inst, "Gestion des VBX", KV_CP_WINANSI);
  KV_HCONV conv = 0;
  for (int i = 0; i < 100 && !conv; ++i)
    if (!(conv = DdeConnect(inst, service, topic, NULL))) KvMessageLoopOnce(50);
  if (!conv) return 2;
  KV_HSZ item = DdeCreateStringHandle(inst, "InitVBX", KV_CP_WINANSI);
  uint16_t instance = 1;
  if (!DdeClientTransaction(&instance, sizeof instance, conv, item, KV_CF_TEXT, KV_XTYP_POKE, 5000, NULL)) return 3;
  FILE* out = fopen(argv[1], "w");
  if (!out) return 1;
  fputs("ready", out);
  fclose(out);
  for (;;) KvMessageLoopOnce(1000);
}
