/* The application runtime (KVEXE416.so): the entry points of client
 * programs.
 *
 * Link with `pkg-config --libs korvan` (or the CMake target
 * Korvan::KVEXE416).
 *
 * A client program is known by its data segment: it registers with a
 * pointer into that segment (as a rule its command buffer), and every later
 * call passes a pointer into the same segment, or the segment's key (its
 * selector: KvSelectorOf in korvan/kvwin.h). On this platform a program's
 * data segment is a block of the platform layer: a program of its own gets
 * it from KvProgramData (korvan/kvwin.h) and keeps its command buffer there.
 *
 * Commands: the program writes a host command ("VERB,arguments", options
 * such as /CR after them) into its buffer and passes the buffer to KVCALLC.
 * The runtime trims the blanks around the command in place, runs it and
 * writes its result block (CMD_CompteRendu below) from the buffer's first
 * byte: the buffer must hold at least 253 bytes. KVCALLC answers 3 when the
 * command finished, 4 when it reported an error, 0 when the buffer's
 * segment is no registered program's. This build runs no command verb yet:
 * every command is refused as a syntax error (message 1057, shown in a
 * message box, which KV_MSGBOX_ANSWERS or its default button answers
 * without a display), KVCALLC answers 4, and the buffer keeps the trimmed
 * command, no result block being written:
 *
 *     char* buffer = (char*)KvProgramData(NULL);
 *     if (!KVINITINSTANCE(buffer)) return 1;
 *     strcpy(buffer, "  INFO,Hello  ");
 *     int16_t code = KVCALLC(buffer);   // 4; buffer: "INFO,Hello"
 *     FININSTANCE(buffer);
 *
 * A command that writes a result sets the kind byte, then the parts it
 * names:
 *
 *     CMD_CompteRendu* r = (CMD_CompteRendu*)buffer;
 *     if (r->cType & CMD_TEXTE) printf("%.*s\n", r->cLongueur, r->szTexte);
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

/* The result block of a command (253 bytes), written over the command
 * buffer from its first byte. The kind byte is cleared before the command
 * runs; the other bytes keep what was there unless the command writes
 * them, so read only the parts its kind names. No text is terminated. */
typedef struct CMD_CompteRendu {
  uint8_t cType;         /* kind: CMD_TOUCHE, CMD_CHAMP, CMD_TEXTE | text kind */
  uint8_t cLibre;        /* not written */
  char szTouche[3];      /* key: up to 3 characters, upper case, zero-filled */
  char szChamp[10];      /* field name, zero-filled (no terminator at 10);
                          * for a long text (text kind 5): the far pointer to
                          * the whole text (offset, then selector, 16 bits
                          * each) and its 16-bit length */
  int16_t nIndice;       /* field index, -1 for none */
  uint8_t cReserve[30];  /* not written */
  uint8_t cLongueur;     /* text length */
  char szTexte[205];     /* text (the first 205 characters of a long text) */
} CMD_CompteRendu;
#pragma pack(pop)
#endif

/* Kind bits of CMD_CompteRendu.cType, and the text's kind in its low four
 * bits (with CMD_TEXTE). An error of a command given the option /CR is key
 * "*E*" and its message number as a 16-bit integer text (kind 0x91). */
enum {
  CMD_TOUCHE = 0x80,       /* a key */
  CMD_CHAMP = 0x40,        /* a field and its index */
  CMD_TEXTE = 0x10,        /* a text, of the kind below */
  CMD_TEXTE_TEXTE = 0,     /* plain text */
  CMD_TEXTE_ENTIER = 1,    /* a 16-bit integer in decimal */
  CMD_TEXTE_LONG = 2,      /* a 32-bit integer in decimal */
  CMD_TEXTE_REEL4 = 3,     /* a 4-byte real */
  CMD_TEXTE_REEL8 = 4,     /* an 8-byte real */
  CMD_TEXTE_LONGUE = 5,    /* a long text (see szChamp) */
  CMD_TEXTE_CONTENU = 8    /* a number, then its contents after the number's terminator */
};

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

/* Runs a host command written in the buffer (at least 253 bytes) as a C
 * string; the result block (CMD_CompteRendu) is written back into the same
 * buffer. Returns the command's code: 3 done, 4 an error, 0 an unknown
 * program (see the top of this file). */
int16_t KVCALLC(char* command);
/* The same with a length-prefixed string (a length byte, then the text,
 * zero-terminated); the result block is written after the length byte. A
 * length byte of 0 runs nothing and answers 0. */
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
