/* An outside client program, built against the installed headers and
 * libraries only, as their comments describe them: registers with the
 * runtime and sends a command, makes, fills, searches, browses and reads a
 * QF data file through the engine's calls, and writes and reads a file
 * through the 32-bit file service. Prints what it did; exits 0 only when
 * every step answered as the headers say. */
#include <stddef.h>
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
_Static_assert(sizeof(CMD_CompteRendu) == 253, "the result block");
_Static_assert(offsetof(CMD_CompteRendu, nIndice) == 15 && offsetof(CMD_CompteRendu, cLongueur) == 47 &&
                   offsetof(CMD_CompteRendu, szTexte) == 48,
               "the result block's layout");

#define RECORD 40
#define LAYOUT "2-4,10;" /* a 4-byte number, a 10-character text */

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
  if (size < sizeof(CMD_CompteRendu)) return fail("buffer size", size);
  strcpy(buffer, "  INFO,Hello  ");
  int16_t code = KVCALLC(buffer);
  printf("command \"INFO,Hello\" answered %d\n", code);
  if (code != 3 || buffer[0] != 0 || strcmp(buffer + 1, "NFO,Hello") != 0) return fail("command", (unsigned)code);

  uint16_t inst = 0, st = 1, length = 0;
  WDLLGUSI(&inst, &st);
  if (!WDLLINIT(inst)) return fail("engine instance", inst);
  static unsigned char rec[RECORD];
  int16_t file = -1;
  /* Before WSIPINIT, no indexed file can be made. */
  WSIPCREE(inst, 1, rec, "OUTSIDE", "C:\\DATA\\", "FIC", "105!  0040ABCD", LAYOUT, RECORD, 1, 5, 0, 0, &file, &st);
  if (st != 42) return fail("create before WSIPINIT", st);
  WSIPINIT(inst, 0, &st); /* shared use */
  WSIPCREE(inst, 1, rec, "OUTSIDE", "C:\\DATA\\", "FIC", "105!  0040ABCD", LAYOUT, RECORD, 1, 5, 0, 0, &file, &st);
  if (st) return fail("create", st);
  WSIPLGCLE(LAYOUT, &length);
  if (length != 18) return fail("key buffer length", length);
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
    if (st || n != id) return fail("insert", st);
  }
  WSIPCLOSE(inst, file, &st);
  WSIPOPEN(inst, 1, rec, "OUTSIDE", "C:\\DATA\\", "FIC", "105!  0040ABCD", LAYOUT, RECORD, 1, 5, 0, 0, 0, &file, &st);
  if (st) return fail("open", st);
  int16_t deleted = 0, live = 0;
  WSIPGET(inst, &deleted, &live, file, &st, 2, -1);
  if (st || !live) return fail("read", st);
  printf("record 2: %.10s\n", (const char*)rec + 5);
  int ok = memcmp(rec + 5, "DUPONT", 6) == 0;

  /* Key 2, the names: a prefix found, the next entries, past the end. */
  int32_t n = 0;
  const struct { int code; uint16_t status; const char* name; } walk[] = {
      {0, 0, "DUPONT"}, {14, 0, "DURAND"}, {14, 1, "MARTIN"}, {14, 2, ""}};
  for (int i = 0; i < 4; ++i) {
    memset(rec + 5, 0, 10);
    if (i == 0) WSIPRECH(inst, "DU", 2, file, &st, &n, -1, 1);
    else WSIPSUITE(inst, (uint16_t)walk[i].code, 2, file, &st, &n, -1, 1);
    printf("key 2 step %d: status %u %.10s\n", i, st, (const char*)rec + 5);
    if (st != walk[i].status || (*walk[i].name && memcmp(rec + 5, walk[i].name, strlen(walk[i].name)))) ok = 0;
  }
  n = 0;
  WSIPRECH(inst, "DV", 2, file, &st, &n, -1, 1); /* not found: on the next greater entry */
  if (st != 1 || n != 1) return fail("search of a missing name", st);
  int32_t three = 3;
  unsigned char image[4];
  WSIPCONVG(image, &three);
  n = 0;
  WSIPRECH(inst, image, 1, file, &st, &n, -1, 1); /* key 1, the numbers */
  if (st || n != 3 || memcmp(rec + 5, "DURAND", 6)) return fail("search by number", st);
  WSIPCLOSE(inst, file, &st);
  WDLLQUIT(inst);
  FININSTANCE(buffer);

  /* The 32-bit file service, by its own module start. */
  uint16_t num = 0;
  uint32_t done = 0;
  char back[6] = {0};
  if (!bWF_InitModule(20) || !bWF_CreateFile("C:\\DATA\\WF.TXT", 3, &num) || !bWF_WriteFile(num, "Hello", 5) ||
      !bWF_SeekFile(num, 0, 0, &done) || !bWF_ReadFile(num, back, 5, &done) || strcmp(back, "Hello") != 0)
    return fail("32-bit file service", (unsigned)lWF_GetLastError());
  bWF_CloseFile(num);
  WF_FinModule();
  printf("32-bit file service: wrote and read \"%s\"\n", back);
  return ok ? 0 : fail("record contents", 0);
}
