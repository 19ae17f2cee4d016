// Element stores of lists, combo boxes and tables: the texts of their
// elements kept by the runtime, not by the Windows controls.
//
// A store is up to 32 object spaces (blocks); every element is one object
// of a block:
//
//   | attribute part (kinds 1 and 3, fixed size > 0)      | text, 0-ended |
//   | fixed part: u16 n, ... | n colour entries, 12 bytes |               |
//
// A reference (LST_RefElement) is block << 16 | object handle; 0 means no
// element. The list box of a control keeps references as item data, so it
// keeps the order and the selection while the store keeps the texts. A
// text is replaced, or its attribute part rebuilt, under the same handle,
// so that the references held stay valid.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

using LST_RefElement = std::uint32_t;

constexpr std::int16_t LST_NB_BLOCS = 32;
constexpr std::uint16_t LST_MSG_SATURATION = 2336;  // the store is full

// Kinds of store.
enum : std::int16_t {
  LST_ANNEAU = 1,                // ring: additions go round the blocks, all made at once
  LST_REMPLISSAGE = 2,           // fill-first, no attribute part
  LST_REMPLISSAGE_ATTRIBUTS = 3, // fill-first with attributes
};

#pragma pack(push, 1)
struct LST_StockElements {
  std::int16_t nBlocs;           // blocks allocated
  std::int16_t nDernierBloc;     // block of the last addition (the ring cursor)
  std::int16_t nAlerte;          // 0 none, 2 this run of refusals reported
  std::int16_t nCapacite;        // maximum blocks x elements per block (8,000)
  std::int16_t nElements;        // elements held
  std::int16_t nGenre;           // LST_ANNEAU, LST_REMPLISSAGE, LST_REMPLISSAGE_ATTRIBUTS
  std::int16_t nBlocsMax;        // 32, or 16 for a client's seventh ring store and later
  std::int16_t nParBloc;         // 250, or 500 with 16 blocks
  std::int16_t nTailleFixe;      // fixed attribute part (2 lists and memory tables, 6 file tables)
  std::int16_t nCompte[LST_NB_BLOCS];   // elements of each block
  win::FARPTR lpBlocs[LST_NB_BLOCS];    // each block's object space (dwDynReference), 0 none
};
#pragma pack(pop)
static_assert(sizeof(LST_StockElements) == 210);

// 1, or 0 when a block cannot be made (the store is then empty).
std::int16_t bLST_InitStock(LST_StockElements* store, std::int16_t kind, std::int16_t fixedSize);
// The new element's reference, or 0 when refused: every refusal makes
// message 2336 the client's last error, and the first of a run of
// refusals shows its box.
LST_RefElement lLST_AjouteElement(LST_StockElements* store, const char* text);
// The same with `count` colour entries of 12 bytes at `entries` in its
// attribute part, in a store whose elements carry colours (they are
// dropped in any other).
LST_RefElement lLST_AjouteElement(LST_StockElements* store, const char* text, const void* entries,
                                  std::uint16_t count);
// 1, or 0 for a reference that names no element.
std::int16_t bLST_SupprimeElement(LST_StockElements* store, LST_RefElement ref);
// A new text under the same reference, the attribute part kept; the
// reference, or 0 when it names no element.
LST_RefElement lLST_RemplaceTexte(LST_StockElements* store, LST_RefElement ref, const char* text);
// Replaces the whole element (attribute part and text, `size` bytes) under
// the same reference; 1, or 0 when it names no element.
std::int16_t bLST_RemplaceElement(LST_StockElements* store, LST_RefElement ref, const void* bytes,
                                  std::uint16_t size);
// The element's bytes and size (attribute part then text), null when the
// reference names no element; valid until the next change of the store.
std::uint8_t* pLST_Element(const LST_StockElements* store, LST_RefElement ref, std::uint16_t* size = nullptr);
// The length of an element's attribute part.
std::uint16_t nLST_TailleAttributs(const LST_StockElements* store, const std::uint8_t* element);
// The element's text (behind its attribute part), null for no element.
const char* pszLST_TexteElement(const LST_StockElements* store, LST_RefElement ref);
// Copies the text into `buffer` (at most size - 1 characters); 0 when the
// reference names no element (the buffer is then empty), else 1.
std::int16_t lLST_CopieTexteElement(const LST_StockElements* store, LST_RefElement ref, char* buffer,
                                    std::uint16_t size);
// Frees every block; the store is then empty.
void vLST_LibereStock(LST_StockElements* store);
// The client's count of ring stores back to 0 (client start).
void vLST_RazNbStocks();

}  // namespace kv
