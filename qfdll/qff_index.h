// The index file (.NDX) of a data file: one B-tree per key, the free-record
// lists and the free pages (layout in qff_cache.h).
//
// Tree entry: the stored key (the key value, L bytes, then the low byte of
// the record number) and a u32 pointer: the record number at level 0, the
// child page's offset above. An inner entry holds the greatest stored key of
// its child's subtree. Free-record list page: entries of 5 bytes, 'O'
// (reusable) or 'N' (kept) and the u32 record number, 202 per page.
#pragma once

#include <cstdint>

#include "qfdll/qff_cache.h"

namespace kv::qf {

constexpr int NDX_ENTREES_LISTE = 202;
constexpr int NDX_LG_CLE_MAX = 99;
constexpr std::uint32_t NDX_ENREG_MAX = 0x1FFFFFFFu;  // record numbers (the lock area)
constexpr std::uint32_t NDX_FIN_MAX = 0xFFFFF000u - NDX_TAILLE_PAGE;  // offsets stay 32-bit
// The status of a call that met a damaged index (a page or header field
// that cannot be trusted, an entry whose record is gone): the index does
// not match its data file; the reindex tool rebuilds it.
constexpr std::uint16_t NDX_ABIME = 21;

// Whether a header's own fields can be trusted (key count, lengths, depths
// and roots, the heads of the page chains, the inline list, the record
// numbers), whatever file it is read for.
bool bNDX_ChampsSains(const NDX_Entete& h);

// Logs the offset of the page (0: the header) found damaged; NDX_ABIME.
std::uint16_t wNDX_Abime(std::uint32_t offset);

// Each returns 0 or an internal error code. `numero` is the file slot + 1.

// Creates the index file: `keys` the key count, `lengths` the key lengths
// (negative = binary), `word` the page scramble word.
std::uint16_t wNDX_Cree(std::uint16_t numero, const char* path, std::uint16_t keys,
                        const std::int16_t* lengths, std::uint16_t word,
                        std::uint16_t generation);
// Opens and checks: 19 (cannot open, or another key count), 16 (header
// unreadable), 22 (not this format), 21 (another generation), 20 (no
// descriptor). `rebuild` is kind 3 with the registry flag.
std::uint16_t wNDX_Ouvre(std::uint16_t numero, const char* path, std::uint16_t keys,
                         std::uint16_t generation, bool rebuild, bool key1Ident);
// Writes its modified pages and header (the use counter made even when the
// header changed) and closes it.
std::uint16_t wNDX_Ferme(std::uint16_t numero);
// Re-reads the header when it is stale, or always when `shared` (another
// program may have changed the index): cached pages go when it changed.
std::uint16_t wNDX_Actualise(std::uint16_t numero, bool shared);
// Writes the header when it changed.
std::uint16_t wNDX_EcritEntete(std::uint16_t numero);

// Key k (0-based) of a key record, and the key area's length.
const std::uint8_t* pNDX_Cle(std::uint16_t numero, const std::uint8_t* keys, int k);

// Inserts the entries of a record (keys whose flag is 'X' skipped); on a
// failure those already inserted are removed again.
std::uint16_t wNDX_InsereCles(std::uint16_t numero, const std::uint8_t* keys, std::uint32_t rec,
                              const char* flags);
// Removes the entries of a record (2 when one is missing, before anything
// is removed).
std::uint16_t wNDX_SupprimeCles(std::uint16_t numero, const std::uint8_t* keys,
                                std::uint32_t rec);
// Moves key k of a record from one value to another (7 when the old entry
// is missing).
std::uint16_t wNDX_DeplaceCle(std::uint16_t numero, int k, const std::uint8_t* oldKey,
                              const std::uint8_t* newKey, std::uint32_t rec);
// True when a record other than `rec` has value `key` in key k.
bool bNDX_ValeurPrise(std::uint16_t numero, int k, const std::uint8_t* key, std::uint32_t rec);

// Record numbers: the number for a new record; whether `rec` may be taken
// (listed free, or the next number or above: else 4); taking it off the
// lists; listing a freed number (reusable or kept).
std::uint16_t wNDX_NumeroNouveau(std::uint16_t numero, std::uint32_t* rec);
std::uint16_t wNDX_NumeroPossible(std::uint16_t numero, std::uint32_t rec);
std::uint16_t wNDX_PrendNumero(std::uint16_t numero, std::uint32_t rec);
std::uint16_t wNDX_LibereNumero(std::uint16_t numero, std::uint32_t rec, bool reusable);
// Every kept ('N') number becomes reusable ('O').
std::uint16_t wNDX_RendReutilisables(std::uint16_t numero);
// True when `rec` is listed as kept ('N').
bool bNDX_EstGarde(std::uint16_t numero, std::uint32_t rec);
// Keeps at least 5 free pages.
std::uint16_t wNDX_Reserve(std::uint16_t numero);

// Search on key k with a compare length (`length` bytes of `value`, at most
// the key's length; binary keys always their full length): 0 found, 3 on
// the next greater entry, 11 past the end, 13 empty tree. The key's path
// becomes the position and *rec its record number. With `shared` (another
// program may change the index) the header is read first, so that pages
// another program changed are not used.
std::uint16_t wNDX_Cherche(std::uint16_t numero, int k, const std::uint8_t* value,
                           std::uint16_t length, std::uint32_t* rec, bool shared);
// Moves along key k: first, last, next and previous (11 past an end, 13
// empty); the key's path is the position.
std::uint16_t wNDX_Premier(std::uint16_t numero, int k, bool last, std::uint32_t* rec, bool shared);
std::uint16_t wNDX_Suivant(std::uint16_t numero, int k, bool previous, std::uint32_t* rec,
                           bool shared);
// Moves key k's position, which stands on an entry, `count` entries on
// (or back), a leaf's entries at a time: the index keeps no counts above
// its leaves, so each leaf passed is seen once, from its parent, for its
// number of entries. 11 (12 back) when fewer
// entries lie that way: the position is then unchanged.
std::uint16_t wNDX_Saute(std::uint16_t numero, int k, bool previous, std::uint32_t count, std::uint32_t* rec);
// Whether the entry (value, rec) of key k is the last of its leaf page.
bool bNDX_DerniereDeSaPage(std::uint16_t numero, int k, const std::uint8_t* value, std::uint32_t rec);
// After the removal of the entry (value, rec) on which key k's position
// stood: the position moves to the entry that followed it ('S'), or, when
// the entry was the last of its page (`last`, asked before the removal) or
// of the tree, to the one before it ('P'); 'N' when the tree is empty.
char cNDX_Repositionne(std::uint16_t numero, int k, const std::uint8_t* value, std::uint32_t rec,
                       bool last);
// The stored key of the entry at key k's position (L + 1 bytes).
std::uint16_t wNDX_CleCourante(std::uint16_t numero, int k, std::uint8_t* out);

// Rearranges the roots: items "a,b[,c]" separated by '/'.
std::uint16_t wNDX_EchangeRacines(std::uint16_t numero, const char* text);

}  // namespace kv::qf
