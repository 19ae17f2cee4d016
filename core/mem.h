// Memory blocks of the runtime and the small text helpers beside them.
//
// Every block the runtime takes for itself is a global block, locked once for
// its whole life; callers hold only its address. The reporting operations
// end the program on a shortage (messages 1067 and 1081 are fatal), so a
// caller may treat a null result as the end and return at once; the silent
// forms leave the shortage to the caller.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

constexpr std::uint16_t MEM_TAILLE_MAX = 65520;

// Zero-filled block of max(size, 16) bytes; 1081 above 65,520, 1067 when
// there is no memory (both fatal).
void* pMEM_Alloue(std::uint16_t size);
// Zero-filled block of any 32-bit size; 1067 (fatal) when there is none.
void* pMEM_AlloueGrand(std::uint32_t size);
std::uint16_t wMEM_TailleMax();
// Resizes to size + 2 bytes (modulo 65,536), growth zero-filled; the block
// may move. 1067 (fatal) on failure.
void* pMEM_Realloue(void* block, std::uint16_t size);
void* pMEM_RealloueGrand(void* block, std::uint32_t size);
// TRUE when freed; 1002 (null), 1417 (not a block), 1418 (locked more than
// once), 1004 (refused), FALSE in every such case.
std::int16_t bMEM_Libere(void* block);
// Block of exactly `size` bytes, not zero-filled; null without a message.
void* pMEM_AlloueSansErreur(std::uint16_t size);
void* pMEM_RealloueSansErreur(void* block, std::uint16_t size);

// In-place text helpers; each returns the text it was given.
char* pszCHN_SupprimeBlancsDebut(char* text);
char* pszCHN_SupprimeBlancsFin(char* text);
char* pszCHN_SupprimeBlancs(char* text);
char* pszCHN_CoupeBlancsFin(char* text, std::uint16_t size);
// A block holding the text converted to the window's character set (the
// caller's text converted in place); the old copy, when given, is freed.
// Null when no block could be had.
char* pszCHN_DupliqueFenetre(win::HWND hwnd, char* old, char* text);

}  // namespace kv
