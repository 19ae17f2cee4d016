/* The message-exchange library (KVDE.so): running programs of one session
 * register and send each other commands and data.
 *
 * Link with `pkg-config --libs korvan-de` (or the CMake target Korvan::KVDE).
 */
#ifndef KORVAN_KVDE_H
#define KORVAN_KVDE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the calling program: the handle word, the four fixed buffers
 * (sender 9, own name 9, topic 31, data 101 bytes) and four result
 * variables (each null or a variable that receives a block with the whole
 * text). Both spellings are one entry. */
int16_t INITDDE(uint16_t* handle, char* emetteur, char* nom, char* sujet, char* donnees,
                char** vEmetteur, char** vNom, char** vSujet, char** vDonnees);
int16_t InitDDE(uint16_t* handle, char* emetteur, char* nom, char* sujet, char* donnees,
                char** vEmetteur, char** vNom, char** vSujet, char** vDonnees);
/* Runs one command (a four-letter verb and its arguments) for the
 * registration whose handle the word holds; with b1 not null the four
 * buffers replace the registration's fixed buffers. */
int16_t EXECCOMMANDEDDE(const char* commande, uint16_t* handle, char* b1, char* b2, char* b3,
                        char* b4);
int16_t ExecCommandeDDE(const char* commande, uint16_t* handle, char* b1, char* b2, char* b3,
                        char* b4);
/* The entry of 32-bit callers: kind 0 runs INITDDE with the block's nine
 * pointers, kind 1 EXECCOMMANDEDDE with its first six. */
int32_t ENTREE(void* const* bloc, uint32_t kind);
/* The library's version text. */
const char* VERSIONDLL(void);
/* The library's load and unload entries. */
int16_t LIBMAIN(uint16_t instance, uint16_t segment, uint16_t heap, char* commandLine);
int16_t WEP(int16_t code);

#ifdef __cplusplus
}
#endif

#endif
