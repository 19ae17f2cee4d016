/* An outside client program, built against the installed headers and
 * libraries only: registers with the runtime, sends a command, then makes,
 * fills, opens and reads a QF data file through the engine's calls.
 * Prints what it did; exits 0 only when every step answered as expected. */
#include <stdio.h>
#include <string.h>

#include <korvan/kvexe.h>
#include <korvan/kvfic.h>
#include <korvan/kvimage.h>
#include <korvan/kvqf.h>
#include <korvan/kvwin.h>

_Static_assert(sizeof(ANA_Reference) == 87, "ANA_Reference is 87 bytes");
_Static_assert(sizeof(ANA_InfoRubrique) == 54, "ANA_InfoRubrique is 54 bytes");
_Static_assert(sizeof(IMG_Image) == 310 && sizeof(IMG_Infos) == 1064, "picture records");
_Static_assert(sizeof(DOS_DateHeure) == 12 && sizeof(DOS_Recherche) == 296, "file service records");

#define RECORD 40

static int fail(const char* what, unsigned code) {
  fprintf(stderr, "client: %s failed (%u)\n", what, code);
  return 1;
}

/* The key buffer of a record: '\', the id's image, '\', the name, '\'. */
static void keys(unsigned char* k, int32_t id, const char* name) {
  memset(k, 0, 18);
  k[0] = '\\';
  WSIPCONVG(k + 1, &id);
  k[5] = '\\';
  memset(k + 6, ' ', 10);
  memcpy(k + 6, name, strlen(name));
  k[16] = '\\';
}

int main(void) {
  uint32_t size = 0;
  char* buffer = (char*)KvProgramData(&size);
  if (!buffer || size < 256) return fail("program data", size);
  if (!KVINITINSTANCE(buffer)) return fail("registration", 0);
  printf("registered, key %04X\n", KvSelectorOf(buffer));

  /* A host command: an information box, done (3), the result block's kind
     byte cleared and the rest of the command as it was trimmed. */
  strcpy(buffer, "  INFO,Hello  ");
  int16_t code = KVCALLC(buffer);
  printf("command \"INFO,Hello\" answered %d\n", code);
  if (code != 3 || buffer[0] != 0 || strcmp(buffer + 1, "NFO,Hello") != 0) return fail("command", (unsigned)code);

  uint16_t inst = 0, st = 1;
  WDLLGUSI(&inst, &st);
  if (!WDLLINIT(inst)) return fail("engine instance", inst);
  WSIPINIT(inst, 0, &st); /* shared use */
  static unsigned char rec[RECORD];
  int16_t file = -1;
  WSIPCREE(inst, 1, rec, "OUTSIDE", "C:\\DATA\\", "FIC", "105!  0040ABCD", "24,10", RECORD, 1, 5, 0, 0, &file, &st);
  if (st) return fail("create", st);
  const char* names[] = {"MARTIN", "DUPONT", "DURAND"};
  for (int32_t id = 1; id <= 3; ++id) {
    unsigned char k[18];
    memset(rec, '.', RECORD);
    rec[0] = ' ';
    memcpy(rec + 1, &id, 4);
    memset(rec + 5, ' ', 10);
    memcpy(rec + 5, names[id - 1], strlen(names[id - 1]));
    keys(k, id, names[id - 1]);
    int32_t n = 0;
    WSIPINS(inst, k, file, &st, &n, 0);
    if (st) return fail("insert", st);
  }
  WSIPCLOSE(inst, file, &st);
  WSIPOPEN(inst, 1, rec, "OUTSIDE", "C:\\DATA\\", "FIC", "105!  0040ABCD", "24,10", RECORD, 1, 5, 0, 0, 0, &file, &st);
  if (st) return fail("open", st);
  int16_t deleted = 0, live = 0;
  WSIPGET(inst, &deleted, &live, file, &st, 2, -1);
  if (st) return fail("read", st);
  printf("record 2: %.10s\n", (const char*)rec + 5);
  int ok = memcmp(rec + 5, "DUPONT", 6) == 0;
  WSIPCLOSE(inst, file, &st);
  WDLLQUIT(inst);
  FININSTANCE(buffer);
  return ok ? 0 : fail("record contents", 0);
}
