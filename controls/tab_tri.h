// Sorting the rows of a memory table by up to ten keys.
//
// The sort record is the part of the table description from its sort mode
// to its key count (184 bytes at offset 361). Keys are kept in ascending
// column order, so that one pass over a row finds the cells of all of
// them, and compared in the order they were added (each key's order index
// names, after ordering, the position of the key of that rank).
#pragma once

#include <cstdint>

#include "controls/lst.h"
#include "win/types.h"

namespace kv {

constexpr std::int16_t TAB_NB_CLES = 10;

// Kinds of a key: the column's input type, or a combo column.
enum : std::int16_t {
  TAB_TRI_TEXTE = 8,
  TAB_TRI_NUMERIQUE = 9,
  TAB_TRI_DATE = 10,
  TAB_TRI_HEURE = 11,
  TAB_TRI_COMBO = 13,
  TAB_TRI_NUMERIQUE2 = 20,
};
// Sub-kinds of a numeric key: 5 and 6 real, 7 decimal, others integer.
enum : std::int16_t { TAB_TRI_REEL = 5, TAB_TRI_REEL2 = 6, TAB_TRI_DECIMAL = 7, TAB_TRI_SOUS_COMBO = 4 };

// Sort modes: the key takes the caller's direction, ascending, or a key on
// the column of the last sort reverses that sort's direction.
enum : std::int16_t { TAB_TRI_DONNE = 0, TAB_TRI_CROISSANT = 1, TAB_TRI_BASCULE = 2 };

#pragma pack(push, 1)
struct TAB_CleTri {
  std::int16_t nGenre;       // TAB_TRI_* kind
  std::int16_t nSousGenre;   // numeric kind, TAB_TRI_SOUS_COMBO, or 0
  std::int16_t nColonne;     // column number (the row's field)
  std::int16_t nSens;        // non-zero ascending
  std::int16_t nOrdre;       // rank when added; after ordering, the position of the key of this rank
  std::uint16_t wDebut[2];   // working: where the cell starts in the two rows compared
  win::FARPTR lpColonne;     // the column's control record
};
struct TAB_Tri {
  std::int16_t nMode;                 // TAB_TRI_DONNE, TAB_TRI_CROISSANT, TAB_TRI_BASCULE
  TAB_CleTri stCles[TAB_NB_CLES];
  std::int16_t nCles;                 // keys in use
};
#pragma pack(pop)
static_assert(sizeof(TAB_CleTri) == 18 && sizeof(TAB_Tri) == 184);

// The plain text of element `number` of a combo column's list into
// `buffer` (TAB_CELLULE_MAX + 1 bytes); null when there is none.
using TAB_TexteCombo = const char* (*)(void* context, win::FARPTR column, std::int32_t number, char* buffer);

// Count 0; with `reset` the mode becomes TAB_TRI_DONNE, else a header
// click follows (mode 0 becomes 1, 1 and 2 become 2). The previous mode.
std::int16_t nTAB_RazClesTri(TAB_Tri* tri, bool reset);
// 1, or 0 when ten keys exist.
std::int16_t bTAB_AjouteCleTri(TAB_Tri* tri, std::int16_t kind, std::int16_t subKind, std::int16_t column,
                               std::int16_t ascending, win::FARPTR columnObject);
void vTAB_OrdonneClesTri(TAB_Tri* tri);
// Negative, 0 or positive: row text `a` against row text `b` by the keys
// (ordered first).
std::int16_t nTAB_CompareLignes(const TAB_Tri* tri, const char* a, const char* b, TAB_TexteCombo combo = nullptr,
                                void* context = nullptr);
// Sorts the rows (element references in row order); `current` (may be
// null) follows its row. 1, or 0 when a reference names no element.
std::int16_t bTAB_TrieLignes(const TAB_Tri* tri, const LST_StockElements* store, LST_RefElement* rows, std::int32_t n,
                             std::int16_t* current, TAB_TexteCombo combo = nullptr, void* context = nullptr);
// The same on the rows of a table's hidden list box (its item data).
std::int16_t bTAB_TrieListe(const TAB_Tri* tri, const LST_StockElements* store, win::HWND listBox,
                            std::int16_t* current, TAB_TexteCombo combo = nullptr, void* context = nullptr);
// The row before which `text` belongs in rows sorted by the keys.
std::int32_t nTAB_PositionTriee(const TAB_Tri* tri, const LST_StockElements* store, const LST_RefElement* rows,
                                std::int32_t n, const char* text, TAB_TexteCombo combo = nullptr,
                                void* context = nullptr);

}  // namespace kv
