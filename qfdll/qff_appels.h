// The exported calls of locks, memos, the journal, transactions, key
// search, browsing, filters and positions (arguments in order; "status" is
// the caller's status word).
#pragma once

#include <cstdint>

extern "C" {

// These entry points have C linkage and take the instance first, then mostly a file slot, whose
// place among the arguments varies from call to call. Calls with a status word report 14 there
// when the slot is not open. State carries over between calls: a journal stays stopped or running,
// a saved position is reached again through its handle, and a name kept by WSIPMEMC is compared by
// WSIPTSTC.
std::uint16_t WSIPBLKFIC(std::uint16_t instance, std::int16_t mode, std::int16_t file, std::uint16_t* status);
std::uint16_t WSIPLOCK2(std::uint16_t instance, std::int16_t file, std::int16_t mode, std::uint16_t* status);
// No status word: nothing tells the caller that the slot was not open.
std::uint16_t WSIPDBLKENR(std::uint16_t instance, std::int16_t file, std::int32_t rec);
std::uint16_t WSIPPOSTE(std::uint16_t instance, std::uint16_t word);

std::uint16_t WSIPJNLCRE(std::uint16_t instance, std::int16_t file, std::uint16_t* status);
// Gives 42 when the file has no journal, as do the next two calls.
std::uint16_t WSIPJNLDEM(std::uint16_t instance, std::int16_t file, std::uint16_t* status);
std::uint16_t WSIPJNLSTP(std::uint16_t instance, std::int16_t file, std::uint16_t* status);
// At most 80 characters of text are kept, and a stopped journal is resumed.
std::uint16_t WSIPJNLINF(std::uint16_t instance, std::int16_t file, const char* text, std::uint16_t* status);

std::uint16_t WSIPTRSCRE(std::uint16_t instance, const char* listFile, std::uint16_t* status);
std::uint16_t WSIPTRSFIN(std::uint16_t instance, std::uint16_t* status);
std::uint16_t WSIPTRSANN(std::uint16_t instance, std::uint16_t* status);
// Recovery after a crash: undoes the transaction whose list file remains
// (or tidies one that had ended); 33 when there is nothing to recover.
std::uint16_t WSIPTRSREC(std::uint16_t instance, const char* listFile, std::uint16_t* status);

// The size is the memo's length, 65,535 for longer memos; WSIPMMOLIT copies
// at most that many bytes. WSIPMMOLITL and WSIPMMOMODL take 32-bit lengths.
std::uint16_t WSIPMMOSIZ(std::uint16_t instance, std::int16_t file, std::uint16_t* size, std::int32_t ref,
                         std::uint16_t* status);
std::uint16_t WSIPMMOLIT(std::uint16_t instance, std::int16_t file, std::int32_t ref, void* buffer,
                         std::uint16_t* status);
// size is the room in buffer, and length receives the bytes copied; length may be null.
std::uint16_t WSIPMMOLITL(std::uint16_t instance, std::int16_t file, std::int32_t ref, void* buffer,
                          std::int32_t size, std::int32_t* length, std::uint16_t* status);
std::uint16_t WSIPMMOMOD(std::uint16_t instance, std::int16_t file, std::int32_t rec, std::uint16_t factor,
                         const void* text, std::uint16_t length, std::int32_t* ref, std::uint16_t* status);
// ref must not be null and length must not be negative, otherwise the error is 16.
std::uint16_t WSIPMMOMODL(std::uint16_t instance, std::int16_t file, std::int32_t rec, std::uint16_t factor,
                          const void* text, std::int32_t length, std::int32_t* ref, std::uint16_t* status);

std::uint16_t WSIPCLE(std::uint16_t instance, std::int16_t size, void* buffer, std::int16_t file,
                      std::uint16_t* status);
std::uint16_t WSIPRECH(std::uint16_t instance, const void* value, std::uint16_t key, std::int16_t file,
                       std::uint16_t* status, std::int32_t* rec, std::int16_t lockMode, std::int16_t read);
std::uint16_t WSIPSUITE(std::uint16_t instance, std::uint16_t code, std::uint16_t key, std::int16_t file,
                        std::uint16_t* status, std::int32_t* rec, std::int16_t lockMode, std::int16_t read);
std::uint16_t WSIPREPL(std::uint16_t instance, void* value, const void* search, std::uint16_t key,
                       std::int16_t file, std::uint16_t* status, std::int32_t* rec);
std::uint16_t WSIPFILTRE(std::uint16_t instance, std::int16_t file, std::int16_t key, const void* low,
                         const void* high, std::uint16_t* status);
// handle receives -1 when the file is not open, and may be null.
std::uint16_t WSIPSAVEPOSITION(std::uint16_t instance, const char* name, const char* text, std::int16_t file,
                               std::int16_t* handle, std::uint16_t* status);
// Pass -1 as file to restore without naming one.
std::uint16_t WSIPRESTOREPOSITION(std::uint16_t instance, std::int16_t handle, char* name, std::int16_t file,
                                  char* text, std::int32_t* rec, std::uint16_t* status);
// Only the first 10 characters of name are kept; the result is value itself.
std::uint16_t WSIPMEMC(std::uint16_t instance, const char* name, std::uint16_t value, std::int16_t file);
// Returns 0 on a match and 1 otherwise. outName is required and takes 11 bytes; outValue may be
// null and is written only on a match.
std::int16_t WSIPTSTC(std::uint16_t instance, const char* name, char* outName, std::uint16_t* outValue,
                      std::int16_t file);
}
