// The exported calls of data files, records, the index and the page cache,
// as the library exports them (arguments in order; "status" is the
// caller's status word).
#pragma once

#include <cstdint>

extern "C" {

std::uint16_t WSIPOPEN(std::uint16_t instance, std::uint16_t callerNum, void* buffer, const char* name,
                       const char* dir, const char* ext, const char* desc, const char* keys,
                       std::uint16_t size, std::uint16_t kind, std::uint16_t generation,
                       std::uint16_t check, std::uint16_t options, std::uint16_t seed,
                       std::int16_t* file, std::uint16_t* status);
std::uint16_t WSIPCREE(std::uint16_t instance, std::uint16_t callerNum, void* buffer, const char* name,
                       const char* dir, const char* ext, const char* desc, const char* keys,
                       std::uint16_t size, std::uint16_t kind, std::uint16_t generation,
                       std::uint16_t check, std::uint16_t options, std::int16_t* file,
                       std::uint16_t* status);
std::uint16_t WSIPCLOSE(std::uint16_t instance, std::int16_t file, std::uint16_t* status);
std::uint16_t WSIPGET(std::uint16_t instance, std::int16_t* deleted, std::int16_t* live,
                      std::int16_t file, std::uint16_t* status, std::int32_t rec, std::int16_t lockMode);
std::uint16_t WSIPPUT(std::uint16_t instance, std::int16_t file, std::uint16_t* status, std::int32_t rec);
std::uint16_t WSIPINS(std::uint16_t instance, std::uint8_t* keys, std::int16_t file,
                      std::uint16_t* status, std::int32_t* rec, std::uint16_t option);
std::uint16_t WSIPSUP(std::uint16_t instance, std::uint16_t reuse, const std::uint8_t* keys,
                      std::int16_t file, std::uint16_t* status, std::int32_t rec);
std::uint16_t WSIPMODIF(std::uint16_t instance, std::uint8_t* oldKeys, const std::uint8_t* newKeys,
                        std::int16_t file, std::uint16_t* status, std::int32_t rec);
std::uint16_t WSIPFONC(std::uint16_t instance, std::uint16_t code, std::int16_t file,
                       std::uint16_t* status, std::int32_t* out);
std::uint16_t WSIPINIT(std::uint16_t instance, std::uint16_t bits, std::uint16_t* status);
std::int16_t WSIPOPTION(std::uint16_t instance, std::uint16_t option, std::int16_t value,
                        std::uint16_t* status);
std::uint16_t WSIPECHANGEBLOCRACINE(std::uint16_t instance, std::int16_t file, const char* text,
                                    std::uint16_t* status);
// The write lock of a file (taken by the updates and at open; released by
// WSIPUNLOCK, or at close).
std::uint16_t WSIPLOCK(std::uint16_t instance, std::int16_t file, std::uint16_t* status);
void WSIPUNLOCK(std::uint16_t instance, std::int16_t file);
void WSIPWIN2DOS(unsigned char* buffer, std::uint16_t count);
void WSIPDOS2WIN(unsigned char* buffer, std::uint16_t count);
std::uint16_t WSIPANNSZE(std::uint8_t* buffer, std::uint16_t length, std::uint16_t key, std::uint16_t unused,
                         std::uint16_t addend, std::uint16_t direction);
void WSIPBUFSZE(const char* password, std::uint16_t* word);

}
