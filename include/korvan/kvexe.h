/* The application runtime (KVEXE416.so): the entry points of client
 * programs.
 *
 * Link with `pkg-config --libs korvan` (or the CMake target
 * Korvan::KVEXE416).
 *
 * A client program is known by its data segment: it registers with a
 * pointer into that segment (as a rule its command buffer), and every later
 * call passes a pointer into the same segment, or the segment's key (its
 * selector: KvSelectorOf in korvan/kvwin.h). On this platform a program's data segment is a block of the platform
 * layer: a program of its own gets it from KvProgramData (korvan/kvwin.h)
 * and keeps its command buffer there:
 *
 *     char* buffer = (char*)KvProgramData(NULL);
 *     if (!KVINITINSTANCE(buffer)) return 1;
 *     strcpy(buffer, "INFO,Hello");
 *     KVCALLC(buffer);               // the result replaces the command
 *     FININSTANCE(buffer);
 *
 * Texts are Windows ANSI (code page 1252). 16-bit results: 1 success, 0
 * failure, unless a call says otherwise.
 */
#ifndef KORVAN_KVEXE_H
#define KORVAN_KVEXE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KORVAN_INTERNAL_TYPES
#pragma pack(push, 1)
/* A program's table of library names and versions (10 bytes); its rows are
 * 22 bytes: the library's file name (13 bytes) and version text (9). */
typedef struct INS_TableVersions {
  uint32_t lpLignes; /* first row, as a far pointer (selector:offset) */
  int16_t nMax;      /* highest valid row index */
  uint16_t wMot1;
  uint16_t wMot2;
} INS_TableVersions;
#pragma pack(pop)
#endif

/* --- registration --- */

/* Registers the program whose data segment holds `clientData` (at most 20
 * programs at once); 0 when refused. The three names are one entry. */
int16_t KVINITINSTANCE(void* clientData);
int16_t INITINSTANCE(void* clientData);
int16_t KVINITKORVAN(void* clientData);
/* KVINITINSTANCE with the program's table of library names and versions
 * (may be null; the runtime writes its version into it). */
int16_t ZO4RIZIDAVAZUVI(void* clientData, INS_TableVersions* versionTable);
/* Ends the program's use of the runtime (its windows, memory and libraries). */
int16_t FININSTANCE(void* clientData);
/* Drops every registration of a task that has ended. */
int16_t BTERMINEINSTANCE(uint16_t task);
/* The data segment serving a registered key, 0 for an unknown key. */
uint16_t RETDSINSTANCE(uint16_t key, uint16_t unused);

/* --- commands --- */

/* Runs a host command written in the buffer as a C string; the result
 * block (kind byte, length, at most 205 characters) is written back into
 * the same buffer. Returns the command's code. */
int16_t KVCALLC(char* command);
/* The same with a length-prefixed string (a length byte, then the text). */
int16_t KVCALLP(char* command);
/* The same for callers that pass their strings as C strings. */
int16_t KVCALLVB(char* command);
/* Shows a long text in a field ("window.field"); C string and
 * length-prefixed forms. */
int16_t AFFTEXTELONGC(const char* field, const char* text, uint16_t word, void* clientData);
int16_t AFFTEXTELONGP(const char* field, const char* text, uint16_t word, void* clientData);
/* Forwards a database call of the client named by `key` to the engine
 * (eleven argument words); -1 for an unknown key. */
int16_t WSIPPARTAGE(uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4, uint16_t w5, uint16_t w6,
                    uint16_t w7, uint16_t w8, uint16_t w9, uint16_t w10, uint16_t w11, uint16_t key,
                    uint16_t unused);

/* --- names and handles --- */

/* The name ("window" or "window.object") of a window handle, into a buffer
 * of `length` bytes. */
int16_t BEXE_GETKORVANNAME(uint16_t key, uint16_t hwnd, char* out, int16_t length);
int16_t BEXE_GETKORVANNAME2(uint16_t hwnd, char* out, int16_t length);
/* The window handle of a name, 0 when none. */
uint16_t HEXE_GETHANDLEFROMKORVANNAME(uint16_t key, const char* name);

/* --- messages --- */

/* The raw text of a message id (behind its severity digit). */
const char* KVRECUPDIRECT(uint16_t id);
/* The last runtime message of a client, into a buffer of `length` bytes;
 * null for an unknown key. */
char* PSZEXE_GETMESSAGE(uint16_t key, char* out, int16_t length);
/* Sets a client's last message (a text, or the text of message `id`). */
uint16_t EXE_SETMESSAGE(uint16_t key, const char* text, uint16_t id);
/* The fault callback: ends the faulting task's client. */
int16_t ERREURGENERALE(uint16_t interrupt);

/* --- records and descriptions, for programs outside Sarbo (the caller's
 * block carries the arguments and receives every answer; nothing is shown).
 * Record exports: the block holds at 3688 the record size, 3690 the record
 * (far pointer), and receives h.NbEnr (3698), h.EnDehors (3706), h.NumEnr
 * (3712), h.Erreur (3716), h.Doublon (3722), h.Bloque (3747); 3777 is the
 * lock mode letter. --- */

/* Mode 0: a file's description (item count at 11, record size at 15,
 * exchange size at 27, current key at 33) for the file named at 0 (9
 * bytes); mode 1: the item whose index is at 9 (element size 17, text
 * length 19, value type 21, element count 25, key kind 29, component 31,
 * name 33). */
int16_t WGETINFOSKVD(int16_t mode, uint8_t* block);
/* Reads record `rec` of the file into the block's record. */
void WLIREENREG(const char* file, int32_t rec, uint8_t* block);
/* Writes the block's record as record `rec` of the file. */
void WECRIREENREG(const char* file, int32_t rec, uint8_t* block);
/* A file's counts into the block. */
int16_t WINFOGENE(const char* file, uint8_t* block);
/* Describes a file, an item or a key of a file to be created (kind `type`):
 * file name at 0 (9), text 9 (3), name 12 (11), key components 23 (254),
 * kind letter 277, length 278, key kind 280; answers a status at 282 and an
 * error text at 284 (512 bytes). */
void WDECRITFICHIER(int16_t type, uint8_t* block);

/* --- image files, for the outside image library: files and members of
 * the open libraries, by name --- */

int16_t BIMG_OUVREFICLECT(const char* name, int16_t* handle, int16_t container);
int16_t BIMG_FERMEFIC(int16_t handle);
uint16_t WIMG_LECTFIC(int16_t handle, void* buffer, uint16_t count);
int32_t LIMG_SEEKFIC(int16_t handle, int32_t offset, int16_t origin);
int16_t BIMG_EXISTEFIC(const char* name);
int32_t LIMG_TAILLEFIC(const char* name);

#ifdef __cplusplus
}
#endif

#endif
