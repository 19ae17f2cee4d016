// The file primitives as the engine uses them: handles of the file layer,
// open modes in the file layer's bits (access in bits 0-1: bit 1 clear read,
// bits 1 and 0 read-write, bit 1 alone write; sharing in bits 2-3: both deny
// none, 4 deny write, 8 deny read, neither compatibility).
#pragma once

#include <cstdint>
#include <string>

namespace kv::qf::io {

constexpr std::uint16_t MODE_LECTURE_PARTAGEE = 13;   // read, deny none
constexpr std::uint16_t MODE_LECTURE_COMPAT = 33;     // read, compatibility
constexpr std::uint16_t MODE_ECRITURE_PARTAGEE = 15;  // read-write, deny none
constexpr std::uint16_t MODE_CREATION = 19;           // read-write, compatibility

// Start and end of the primitives for an instance (a use count).
bool bDebut(std::uint16_t handles);
void vFin();

bool bOuvre(const char* path, std::uint16_t mode, std::int16_t* handle);
bool bCree(const char* path, std::int16_t* handle);
void vFerme(std::int16_t handle);
// Reads exactly `count` bytes at `offset`; false on a short read.
bool bLitA(std::int16_t handle, std::uint32_t offset, void* buffer, std::uint32_t count);
bool bEcritA(std::int16_t handle, std::uint32_t offset, const void* buffer, std::uint32_t count);
// Size of an open file; 0 when unknown.
std::uint32_t dwTaille(std::int16_t handle);
// Packed DOS date and time of an open file.
bool bDateHeure(std::int16_t handle, std::uint16_t* date, std::uint16_t* time);
bool bCreeRepertoire(const char* path);
// Current drive letter; kind of a drive (0 unknown, 1 absent, 2 removable,
// 3 fixed, 4 remote, 5 CD-ROM).
char cLecteurCourant();
int nTypeLecteur(char letter);
// True when the path names an existing regular file.
bool bExiste(const char* path);
// Long file names are in use: Windows 95 or NT and the 32-bit file service.
bool bNomsLongs();
// The short (8.3) form of an existing path, empty when it has none.
std::string sCheminCourt(const char* path);
// Last error of the primitives (DOS code).
std::uint16_t wDerniereErreur();

}  // namespace kv::qf::io
