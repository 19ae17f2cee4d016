/* The QF database engine (KVQF416.so): its exported calls for outside
 * programs.
 *
 * Link with `pkg-config --libs korvan-qf` (or the CMake target
 * Korvan::KVQF416), or bind the names at run time with dlopen/dlsym.
 *
 * Conventions: an instance number comes from WDLLGUSI and is registered by
 * WDLLINIT; every call on files names its instance first. WSIPINIT must
 * follow before the first open or create: it builds the instance's page
 * cache, without which WSIPCREE of an indexed file answers 42 (leaving the
 * data file it made behind) and WSIPOPEN answers 41. File calls return
 * their status word and also store it through `status` (0 success; 200 the
 * instance is not registered; the other codes are the engine's, whose texts
 * WSIPERR gives). Texts are Windows ANSI (code page 1252), zero-terminated.
 * Record numbers are 32-bit, from 1. `file` is the slot number (0 to 19)
 * that WSIPOPEN or WSIPCREE gave.
 *
 * A file is described by two texts, as the analysis (.KVD) gives them
 * (BQFKVDFICHIER):
 * - the description text, 14 characters that the data file's header
 *   carries and the open checks: the generation + 100 in three digits, '!',
 *   a blank, the scrambling letter (a blank for none), the record size in
 *   four digits, the analysis identifier in four characters: "105!  0040ABCD"
 *   is generation 5, records of 40 bytes. The open compares the generation
 *   (16: the file is newer, 17: older), or the record size when `check`
 *   gives one (50 when it differs).
 * - the key layout: '0' + the number of keys (':' for 10 ... 'G' for 23),
 *   the keys' lengths separated by commas, then ';'. A '-' before a length
 *   makes the key binary (always compared over its whole length: numbers);
 *   a text key compares a shorter search value over its own bytes (a
 *   prefix). "2-4,10;" is a 4-byte number, then a 10-character text.
 * Keys are numbered from 1 in the layout's order. The `kind` of an open or
 * create is 0 for a file without index, 1 or 2 for an indexed one (3 opens
 * a file to rebuild its index). Record byte 0 is the status: ' ' live, '*'
 * deleted; the rest is the program's.
 *
 * The key buffer of a record (WSIPINS, WSIPSUP, WSIPMODIF) holds every
 * key's image, each between backslashes, and one byte more: WSIPLGCLE gives
 * its length, 2 + the sum of (length + 1). A number's image is made by the
 * WSIPCONV* calls (its bytes compare in the values' order); a text key is
 * its characters, blank-padded to the key's length.
 *
 * Example (the session's drive C:, a file of the layout above):
 *
 *     uint16_t inst = 0, st;
 *     int16_t file;
 *     static unsigned char rec[40], keys[18];
 *     WDLLGUSI(&inst, &st);
 *     WDLLINIT(inst);
 *     WSIPINIT(inst, 0, &st);                    // shared use
 *     WSIPCREE(inst, 1, rec, "CLIENTS", "C:\\DATA\\", "FIC", "105!  0040ABCD",
 *              "2-4,10;", 40, 1, 5, 0, 0, &file, &st);
 *     int32_t id = 7, n;
 *     rec[0] = ' ';                              // the record: status, id, name
 *     memcpy(rec + 1, &id, 4);
 *     memcpy(rec + 5, "DUPONT    ", 10);
 *     keys[0] = '\\';                            // its keys: \ id \ name \ .
 *     WSIPCONVG(keys + 1, &id);
 *     keys[5] = '\\';
 *     memcpy(keys + 6, "DUPONT    ", 10);
 *     keys[16] = '\\';
 *     WSIPINS(inst, keys, file, &st, &n, 0);     // record n (1)
 *     n = 0;
 *     WSIPRECH(inst, "DU", 2, file, &st, &n, -1, 1);  // 0: DUPONT read into rec
 *     WSIPSUITE(inst, 14, 2, file, &st, &n, -1, 1);   // 2: no next entry
 *     WSIPCLOSE(inst, file, &st);
 *     WDLLQUIT(inst);
 */
#ifndef KORVAN_KVQF_H
#define KORVAN_KVQF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KORVAN_INTERNAL_TYPES
#pragma pack(push, 1)
/* Names an analysis (87 bytes). */
typedef struct ANA_Reference {
  char szChemin[81];  /* path of the file that holds the analysis */
  uint32_t dwBase;    /* where the analysis starts in that file (0 for a .KVD) */
  int16_t hFichier;   /* -1; the readers keep their file number here */
} ANA_Reference;

/* One item of a file, as BQFKVDINFORUBRIQUE answers it (54 bytes). */
typedef struct ANA_InfoRubrique {
  char szNom[11];         /* name */
  char szLibelle[31];     /* label */
  uint16_t wNbElements;   /* element count */
  uint16_t wTaille;       /* size of one element */
  uint16_t wTypeAnalyse;  /* item type code of the analysis (1 to 15) */
  uint16_t wTypeValeur;   /* the runtime's value type, 0 when none */
  uint16_t wCle;          /* 0 not a key, 1 unique, 2 duplicates, 3 both */
  uint16_t bComposite;    /* 1 for a composite key */
} ANA_InfoRubrique;
#pragma pack(pop)

/* A file's description filled by BQFKVDFICHIER (a native record). */
typedef struct QF_Fichier QF_Fichier;
#endif

/* --- instances --- */

/* A new instance number in *number (give 0); status 23 when *number was
 * already 4 or more. */
uint16_t WDLLGUSI(uint16_t* number, uint16_t* status);
/* Registers and starts an instance: 1, or 0 when its file layer cannot
 * start. The engine holds 50 instances: registering a 51st ends the calling
 * program ("Too many instances in KVQF4xx.DLL", exit status 3). */
uint16_t WDLLINIT(uint16_t instance);
/* Ends an instance; files still open are not closed. */
void WDLLQUIT(uint16_t instance);
/* Gives the instance its record buffer. */
void WDLLBUF(uint16_t instance, void* buffer);
/* The engine also exports ZO4RIZIDAVAZUVI(uint16_t* number, void* versions),
 * WDLLGUSI followed by registration with the caller's version table. The
 * runtime exports another entry of that name (korvan/kvexe.h), so it is not
 * declared here: a program that needs the engine's binds it with dlsym. */
/* Closes every file of the instance, builds its page cache (bit 0x20
 * releases it instead) and sets its lock mode from the low five bits: 0
 * shared use, 2 exclusive use, 3 exclusive with locks off. Call it once
 * after WDLLINIT, before the first open or create. */
uint16_t WSIPINIT(uint16_t instance, uint16_t bits, uint16_t* status);
/* Sets an option of the instance; returns the former value. */
int16_t WSIPOPTION(uint16_t instance, uint16_t option, int16_t value, uint16_t* status);
/* Sets the station number (30000 to 30010 also pause, in tenths of a second). */
uint16_t WSIPPOSTE(uint16_t instance, uint16_t word);
/* Copies `length` bytes. */
void MEMCOPY(void* target, const void* source, uint16_t length);
/* The far-pointer form (selector:offset) of an address inside a global
 * block of the platform, 0 for any other address. */
void FARTOLONG(int32_t* out, const void* pointer);
/* The analysis the instance's next opens are checked against. */
uint16_t WSIPSETKVD(uint16_t instance, const ANA_Reference* reference, uint16_t* status);

/* --- opening, creating and locating files --- */

/* Parameters of the next WSIPOPEN or WSIPCREE: password, registry name,
 * journal kind and folder, memo block factor, key usage letters, registry flag. */
uint16_t WSIPPASSE(uint16_t instance, const char* password, const char* registryName,
                   uint16_t journalKind, const char* journalDirectory, uint16_t memoFactor,
                   const char* keyFlags, uint16_t registryFlag);
/* Opens a data file and its index: logical name, folder, extension,
 * description text, key layout, record size, kind, generation, check flags,
 * options, seed; the file number comes back in *file. */
uint16_t WSIPOPEN(uint16_t instance, uint16_t callerNum, void* buffer, const char* name,
                  const char* dir, const char* ext, const char* desc, const char* keys, uint16_t size,
                  uint16_t kind, uint16_t generation, uint16_t check, uint16_t options, uint16_t seed,
                  int16_t* file, uint16_t* status);
/* Creates a data file and its index (same arguments as WSIPOPEN, no seed). */
uint16_t WSIPCREE(uint16_t instance, uint16_t callerNum, void* buffer, const char* name,
                  const char* dir, const char* ext, const char* desc, const char* keys, uint16_t size,
                  uint16_t kind, uint16_t generation, uint16_t check, uint16_t options, int16_t* file,
                  uint16_t* status);
uint16_t WSIPCLOSE(uint16_t instance, int16_t file, uint16_t* status);
/* Folder and name substitutions of later opens (an empty replacement clears one). */
uint16_t WSIPSUBSTR(uint16_t instance, const char* directory, const char* replacement);
uint16_t WSIPSUBSTN(uint16_t instance, const char* name, const char* replacement);
/* The slot of an open file by its logical name (20 when none). */
int16_t WSIPTSTF(uint16_t instance, const char* name, char* outName, uint16_t* callerNumber,
                 int16_t* slot);

/* --- records --- */

/* Reads record `rec` into the buffer; *deleted and *live tell its state. */
uint16_t WSIPGET(uint16_t instance, int16_t* deleted, int16_t* live, int16_t file, uint16_t* status,
                 int32_t rec, int16_t lockMode);
/* Rewrites record `rec` from the buffer (keys unchanged). */
uint16_t WSIPPUT(uint16_t instance, int16_t file, uint16_t* status, int32_t rec);
/* Adds the buffer's record with its key images; its number in *rec. */
uint16_t WSIPINS(uint16_t instance, uint8_t* keys, int16_t file, uint16_t* status, int32_t* rec,
                 uint16_t option);
/* Deletes record `rec` and its keys. */
uint16_t WSIPSUP(uint16_t instance, uint16_t reuse, const uint8_t* keys, int16_t file,
                 uint16_t* status, int32_t rec);
/* Rewrites record `rec` and moves its keys from the old images to the new. */
uint16_t WSIPMODIF(uint16_t instance, uint8_t* oldKeys, const uint8_t* newKeys, int16_t file,
                   uint16_t* status, int32_t rec);
/* File functions by code (counts, sizes, ...); the answer in *out. */
uint16_t WSIPFONC(uint16_t instance, uint16_t code, int16_t file, uint16_t* status, int32_t* out);
/* Moves, adds, drops or empties key trees of the index: items "a,b[,c]"
 * separated by '/' (a = -1 adds a key, b = -1 drops one, a = b empties it). */
uint16_t WSIPECHANGEBLOCRACINE(uint16_t instance, int16_t file, const char* text, uint16_t* status);

/* --- searching and browsing --- */

/* Searches key `key` (from 1) for a value and stands on the first entry
 * not below it; the record number in *rec, read into the buffer when
 * `read` is not 0 (with `lockMode`: -1 no lock). Status 0 found, 1 not
 * found (standing on the next greater entry, whose record is returned), 2
 * past the last entry or an empty index. *rec = -1 on entry only tests the
 * value, moving nothing. A text key's value (a key whose length is
 * positive in the key layout) ends at its terminator, or at the key's
 * length: a shorter value is a prefix, the search compares only its bytes.
 * A binary key's value (negative length) is read over the key's whole
 * length. */
uint16_t WSIPRECH(uint16_t instance, const void* value, uint16_t key, int16_t file, uint16_t* status,
                  int32_t* rec, int16_t lockMode, int16_t read);
/* Moves in key `key`'s order by `code`: 14 next, 15 previous, 16 first, 17
 * (any other) last; *rec and the read as for WSIPRECH. Status 0, 1 when
 * the next or previous entry no longer begins with the value searched
 * last (the position stands on it all the same), 2 past either end, 19
 * next or previous on a key never searched. */
uint16_t WSIPSUITE(uint16_t instance, uint16_t code, uint16_t key, int16_t file, uint16_t* status,
                   int32_t* rec, int16_t lockMode, int16_t read);
/* Puts the position back on a key entry, kept or found by (key, record).
 * `value` is read as WSIPRECH reads it, a short text value padded with
 * blanks as the keys are; `search` (or null) becomes the search value. */
uint16_t WSIPREPL(uint16_t instance, void* value, const void* search, uint16_t key, int16_t file,
                  uint16_t* status, int32_t* rec);
/* The current key image (size >= 1 copies it; <= 0 keeps the position only). */
uint16_t WSIPCLE(uint16_t instance, int16_t size, void* buffer, int16_t file, uint16_t* status);
/* Limits browsing on a key to the images between `low` and `high`. */
uint16_t WSIPFILTRE(uint16_t instance, int16_t file, int16_t key, const void* low, const void* high,
                    uint16_t* status);
/* Saves the current position under a name and text; its handle in *handle. */
uint16_t WSIPSAVEPOSITION(uint16_t instance, const char* name, const char* text, int16_t file,
                          int16_t* handle, uint16_t* status);
/* Returns to a saved position (and frees it). */
uint16_t WSIPRESTOREPOSITION(uint16_t instance, int16_t handle, char* name, int16_t file, char* text,
                             int32_t* rec, uint16_t* status);
/* Keeps and compares a 10-character name/value pair of the file. */
uint16_t WSIPMEMC(uint16_t instance, const char* name, uint16_t value, int16_t file);
int16_t WSIPTSTC(uint16_t instance, const char* name, char* outName, uint16_t* outValue, int16_t file);

/* --- locks --- */

/* The write lock of a file (released by WSIPUNLOCK or at close). */
uint16_t WSIPLOCK(uint16_t instance, int16_t file, uint16_t* status);
void WSIPUNLOCK(uint16_t instance, int16_t file);
/* Locks or unlocks the whole file (modes 0 to 3). */
uint16_t WSIPBLKFIC(uint16_t instance, int16_t mode, int16_t file, uint16_t* status);
/* The write lock by mode, for tests of lock conflicts. */
uint16_t WSIPLOCK2(uint16_t instance, int16_t file, int16_t mode, uint16_t* status);
/* Unlocks record `rec`. */
uint16_t WSIPDBLKENR(uint16_t instance, int16_t file, int32_t rec);

/* --- memos --- */

/* The memo's length (65,535 for longer memos). */
uint16_t WSIPMMOSIZ(uint16_t instance, int16_t file, uint16_t* size, int32_t ref, uint16_t* status);
/* Reads a memo (at most what WSIPMMOSIZ gave). */
uint16_t WSIPMMOLIT(uint16_t instance, int16_t file, int32_t ref, void* buffer, uint16_t* status);
/* Reads a memo of any length into a buffer of `size` bytes; its length in *length. */
uint16_t WSIPMMOLITL(uint16_t instance, int16_t file, int32_t ref, void* buffer, int32_t size,
                     int32_t* length, uint16_t* status);
/* Writes a memo of record `rec`; its reference in *ref. */
uint16_t WSIPMMOMOD(uint16_t instance, int16_t file, int32_t rec, uint16_t factor, const void* text,
                    uint16_t length, int32_t* ref, uint16_t* status);
uint16_t WSIPMMOMODL(uint16_t instance, int16_t file, int32_t rec, uint16_t factor, const void* text,
                     int32_t length, int32_t* ref, uint16_t* status);

/* --- journal and transactions --- */

uint16_t WSIPJNLCRE(uint16_t instance, int16_t file, uint16_t* status); /* creates the journal */
uint16_t WSIPJNLDEM(uint16_t instance, int16_t file, uint16_t* status); /* starts journalling */
uint16_t WSIPJNLSTP(uint16_t instance, int16_t file, uint16_t* status); /* stops journalling */
/* Writes a text of at most 80 characters into the journal. */
uint16_t WSIPJNLINF(uint16_t instance, int16_t file, const char* text, uint16_t* status);
/* Starts a transaction whose list of before-images is `listFile`. */
uint16_t WSIPTRSCRE(uint16_t instance, const char* listFile, uint16_t* status);
uint16_t WSIPTRSFIN(uint16_t instance, uint16_t* status); /* commits */
uint16_t WSIPTRSANN(uint16_t instance, uint16_t* status); /* cancels */
/* Recovery after a crash: undoes the transaction whose list file remains
 * (33 when there is nothing to recover). */
uint16_t WSIPTRSREC(uint16_t instance, const char* listFile, uint16_t* status);

/* --- key images, texts and errors --- */

/* Key images of a value, by type: E int16, U uint16, C int8, V uint8,
 * G int32, R and D IEEE reals (8 bytes), P the 6-byte real, M a signed
 * 80-bit integer. The image's bytes compare in the values' order. */
void WSIPCONVE(void* image, const void* value);
void WSIPCONVU(void* image, const void* value);
void WSIPCONVC(void* image, const void* value);
void WSIPCONVV(void* image, const void* value);
void WSIPCONVG(void* image, const void* value);
void WSIPCONVR(void* image, const void* value);
void WSIPCONVD(void* image, const void* value);
void WSIPCONVP(void* image, const void* value);
void WSIPCONVM(void* image, const void* value);
/* The length of the key images of a key layout text. */
void WSIPLGCLE(const char* layout, uint16_t* length);
/* Converts texts between the ANSI and the OEM (code page 850) sets in place. */
void WSIPWIN2DOS(unsigned char* buffer, uint16_t count);
void WSIPDOS2WIN(unsigned char* buffer, uint16_t count);
/* Scrambles or unscrambles a record buffer with the key of a file. */
uint16_t WSIPANNSZE(uint8_t* buffer, uint16_t length, uint16_t key, uint16_t unused, uint16_t addend,
                    uint16_t direction);
/* The check word of a password. */
void WSIPBUFSZE(const char* password, uint16_t* word);
/* The text of a status for a file into `out` (the engine's error text size). */
int16_t WSIPERR(uint16_t code, const char* file, const char* extra, char* out);
/* *flag = 1 when the status is serious. */
void WSIPGRAVE(uint16_t code, int16_t* flag);

/* --- the analysis (.KVD) readers; out texts: prefix 3 bytes, logical name 9,
 * labels 31, paths 261, item and key names 11 --- */

int16_t NQFINITKVD(ANA_Reference* ref, int16_t* older, int16_t* count, int16_t* version,
                   const char* password);
int16_t BQFKVDNOMBREFICHIER(ANA_Reference* ref, int16_t* older, int16_t* count, int16_t* version);
int16_t BQFKVDOCTOBRE(ANA_Reference* ref, const char* password);
int16_t BQFKVDPREFIXE(ANA_Reference* ref, const char* name, char* prefix);
int16_t BQFKVDINFOFICHIER(ANA_Reference* ref, int16_t index, char* prefix, char* name, char* label,
                          char* path);
int16_t BQFKVDNOMBRERUBRIQUE(ANA_Reference* ref, const char* name, int16_t* count);
int16_t BQFKVDINFORUBRIQUE(ANA_Reference* ref, const char* name, int16_t index, ANA_InfoRubrique* out);
int16_t BQFKVDNOMBRECLE(ANA_Reference* ref, const char* name, int16_t* count);
int16_t BQFKVDINFOCLE(ANA_Reference* ref, const char* name, int16_t index, char* itemName, char* kind,
                      uint16_t* size, char* unique, char* label, char* keyName);
int16_t BQFKVDFICHIER(ANA_Reference* ref, QF_Fichier* file, uint16_t* language, char* ident,
                      uint16_t maskKind, uint16_t blockFlag);

#ifdef __cplusplus
}
#endif

#endif
