// Exports of the message exchange library KVDE, under the names its callers
// bind (both spellings where callers use two).
#pragma once

#include <cstdint>

#include "kv/export.h"

// Registers the calling task: the handle word, the four fixed buffers
// (sender 9, own name 9, topic 31, data 101 bytes) and the four result
// variables (each null or a variable receiving a block with the whole text).
KV_EXPORT std::int16_t INITDDE(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                               char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                               char** vDonnees);
KV_EXPORT std::int16_t InitDDE(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                               char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                               char** vDonnees);
// Runs one command for the registration whose handle the word holds; with
// b1 not null the four buffers replace the registration's fixed buffers.
KV_EXPORT std::int16_t EXECCOMMANDEDDE(const char* commande, std::uint16_t* handle, char* b1,
                                       char* b2, char* b3, char* b4);
KV_EXPORT std::int16_t ExecCommandeDDE(const char* commande, std::uint16_t* handle, char* b1,
                                       char* b2, char* b3, char* b4);
// The entry of 32-bit callers: kind 0 runs INITDDE with the block's nine
// pointers, kind 1 EXECCOMMANDEDDE with its first six; any other kind
// returns 0. The 16-bit code comes back sign-extended.
KV_EXPORT std::int32_t ENTREE(void* const* bloc, std::uint32_t kind);
// " 4.00A".
KV_EXPORT const char* VERSIONDLL();
// The library's load entry (instance, data segment, heap size, command
// line): the shared lists are mapped on first use, so there is nothing to
// unlock; returns 1.
KV_EXPORT std::int16_t LIBMAIN(std::uint16_t instance, std::uint16_t segment, std::uint16_t tas,
                               char* ligne);
// The library's unload: drops every registration of this process.
KV_EXPORT std::int16_t WEP(std::int16_t);
