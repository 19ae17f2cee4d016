// The engine's exported C interface (as the library exports it; an outside
// program binds these names with GetProcAddress). Arguments in order; a far
// pointer is a native pointer; "status" is the caller's status word.
#pragma once

#include <cstdint>

#include "qfdll/etat.h"
#include "qfdll/kvd.h"
#include "win/types.h"

extern "C" {

// Instances and the frame.
std::int16_t LIBMAIN(win::HINSTANCE, win::WORD, win::WORD, win::LPSTR);
std::int16_t WEP(std::int16_t code);
std::uint16_t WDLLGUSI(std::uint16_t* number, std::uint16_t* status);
std::uint16_t WDLLINIT(std::uint16_t instance);
void WDLLQUIT(std::uint16_t instance);
void WDLLBUF(std::uint16_t instance, void* buffer);
#if KV_WIN32
std::int16_t ZO4RiziDavazuvi(std::uint16_t* number, void* versions);
#else
std::int16_t ZO4RIZIDAVAZUVI(std::uint16_t* number, void* versions);
#endif
void MEMCOPY(void* target, const void* source, std::uint16_t length);
void FARTOLONG(std::int32_t* out, const void* pointer);
std::uint16_t WSIPSETKVD(std::uint16_t instance, const kv::qf::ANA_Reference* reference,
                         std::uint16_t* status);

// Error texts: `out` holds kv::qf::QF_TAILLE_TEXTE_ERREUR bytes.
std::int16_t WSIPERR(std::uint16_t code, const char* file, const char* extra, char* out);
void WSIPGRAVE(std::uint16_t code, std::int16_t* flag);

// File location and open parameters.
std::uint16_t WSIPSUBSTR(std::uint16_t instance, const char* directory, const char* replacement);
std::uint16_t WSIPSUBSTN(std::uint16_t instance, const char* name, const char* replacement);
std::uint16_t WSIPPASSE(std::uint16_t instance, const char* password, const char* registryName,
                        std::uint16_t journalKind, const char* journalDirectory,
                        std::uint16_t memoFactor, const char* keyFlags, std::uint16_t registryFlag);

// The slot of an open file by its logical name (20 when none); `outName`
// receives the 8-character name and its zero.
std::int16_t WSIPTSTF(std::uint16_t instance, const char* name, char* outName,
                      std::uint16_t* callerNumber, std::int16_t* slot);

// Key images.
void WSIPCONVE(void* image, const void* value);
void WSIPCONVU(void* image, const void* value);
void WSIPCONVC(void* image, const void* value);
void WSIPCONVV(void* image, const void* value);
void WSIPCONVG(void* image, const void* value);
void WSIPCONVR(void* image, const void* value);
void WSIPCONVD(void* image, const void* value);
void WSIPCONVP(void* image, const void* value);
void WSIPCONVM(void* image, const void* value);
void WSIPLGCLE(const char* layout, std::uint16_t* length);

// The analysis readers. Out texts: prefix 3 bytes, logical name 9, labels
// 31, paths 261, item and key names 11, letters 2.
std::int16_t NQFINITKVD(kv::qf::ANA_Reference* ref, std::int16_t* older, std::int16_t* count,
                        std::int16_t* version, const char* password);
std::int16_t BQFKVDNOMBREFICHIER(kv::qf::ANA_Reference* ref, std::int16_t* older,
                                 std::int16_t* count, std::int16_t* version);
std::int16_t BQFKVDOCTOBRE(kv::qf::ANA_Reference* ref, const char* password);
std::int16_t BQFKVDPREFIXE(kv::qf::ANA_Reference* ref, const char* name, char* prefix);
std::int16_t BQFKVDINFOFICHIER(kv::qf::ANA_Reference* ref, std::int16_t index, char* prefix,
                               char* name, char* label, char* path);
std::int16_t BQFKVDNOMBRERUBRIQUE(kv::qf::ANA_Reference* ref, const char* name, std::int16_t* count);
std::int16_t BQFKVDINFORUBRIQUE(kv::qf::ANA_Reference* ref, const char* name, std::int16_t index,
                                kv::qf::ANA_InfoRubrique* out);
std::int16_t BQFKVDNOMBRECLE(kv::qf::ANA_Reference* ref, const char* name, std::int16_t* count);
std::int16_t BQFKVDINFOCLE(kv::qf::ANA_Reference* ref, const char* name, std::int16_t index,
                           char* itemName, char* kind, std::uint16_t* size, char* unique,
                           char* label, char* keyName);
std::int16_t BQFKVDFICHIER(kv::qf::ANA_Reference* ref, kv::qf::QF_Fichier* file,
                           std::uint16_t* language, char* ident, std::uint16_t maskKind,
                           std::uint16_t blockFlag);
}
