// Sort keys, the comparison of two rows and the sort of a table's rows.
#include "controls/tab_tri.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/tab_ligne.h"
#include "core/tri.h"
#include "sb/decimal.h"
#include "win/controls.h"
#include "win/message.h"

namespace kv {
namespace {

// The start of field `cell` of a row text, null when the row has fewer.
const char* Cellule(const char* row, std::int16_t cell) {
  // Each step passes one TAB, so cell 2 of "a\tb\tc" is reached in two. The result is not cut at
  // the cell's end: it runs on to the end of the row.
  for (std::int16_t k = 0; k < cell && row; ++k) {
    row = std::strchr(row, '\t');
    if (row) ++row;
  }
  return row;
}

std::int16_t Signe(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Byte-wise up to the end of the cells (TAB or end of text, which count
// as equal).
std::int16_t CompareTexte(const char* a, const char* b) {
  auto fin = [](char c) { return c == 0 || c == '\t'; };
  for (;; ++a, ++b) {
    // The end test precedes the byte test so that a last cell, ended by 0, equals the same text
    // ended by a TAB. A cell that is a prefix of the other sorts first: "ab" before "abc".
    if (fin(*a) || fin(*b)) return static_cast<std::int16_t>(fin(*a) && fin(*b) ? 0 : fin(*a) ? -1 : 1);
    // Bytes are compared unsigned so that characters above 0x7F sort after ASCII even where char
    // is signed.
    if (*a != *b) return static_cast<std::int16_t>(static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1);
  }
}

struct Comparaison {
  TAB_TexteCombo combo;
  void* context;
};

// Numbers are read in place: the readers stop at the TAB that ends a cell.
std::int16_t CompareCle(const TAB_CleTri& k, const char* a, const char* b, const Comparaison& c) {
  // A row with too few fields is compared as if this cell were empty.
  if (!a) a = "";
  if (!b) b = "";
  switch (k.nGenre) {
    case TAB_TRI_NUMERIQUE:
    case TAB_TRI_NUMERIQUE2:
      if (k.nSousGenre == TAB_TRI_REEL || k.nSousGenre == TAB_TRI_REEL2)
        return Signe(std::strtod(a, nullptr) - std::strtod(b, nullptr));
      if (k.nSousGenre == TAB_TRI_DECIMAL) {
        // The pointer already stands on the cell, hence field 0 in the two copies.
        char ca[TAB_CELLULE_MAX + 1], cb[TAB_CELLULE_MAX + 1];
        WR_Decimal da{}, db{};
        bWrTexteVersDecimal(pszTAB_TexteCellule(ca, a, 0), da);
        bWrTexteVersDecimal(pszTAB_TexteCellule(cb, b, 0), db);
        return nWrCompareDecimal(da, db);
      }
      {
        auto la = static_cast<std::int32_t>(std::strtol(a, nullptr, 10));
        auto lb = static_cast<std::int32_t>(std::strtol(b, nullptr, 10));
        // Compared, not subtracted: 2000000000 minus -2000000000 does not fit 32 bits.
        return static_cast<std::int16_t>(la < lb ? -1 : la > lb ? 1 : 0);
      }
    case TAB_TRI_COMBO:
      // A combo cell holds an element number, but the order follows that element's text. Without
      // the callback the digits themselves are compared as text, so "10" comes before "9".
      if (c.combo) {
        char ta[TAB_CELLULE_MAX + 1], tb[TAB_CELLULE_MAX + 1];
        const char* xa = c.combo(c.context, k.lpColonne, std::atol(a), ta);
        const char* xb = c.combo(c.context, k.lpColonne, std::atol(b), tb);
        return CompareTexte(xa ? xa : "", xb ? xb : "");
      }
      return CompareTexte(a, b);
    // Date and time kinds land here too, so they are ordered by their stored characters.
    default:
      return CompareTexte(a, b);
  }
}

std::int16_t Compare(const TAB_Tri* t, const char* a, const char* b, const Comparaison& c) {
  for (std::int16_t r = 0; r < t->nCles; ++r) {
    // The slots are in column order, so the key of rank r is reached through nOrdre. Before
    // ordering, nOrdre equals the slot number and the lookup gives the same slot.
    const TAB_CleTri& k = t->stCles[t->stCles[r].nOrdre];
    std::int16_t d = CompareCle(k, Cellule(a, k.nColonne), Cellule(b, k.nColonne), c);
    if (d) return static_cast<std::int16_t>(k.nSens ? d : -d);
  }
  return 0;
}

struct Rangement {
  const TAB_Tri* tri;
  const LST_StockElements* store;
  LST_RefElement* rows;
  std::int16_t* current;
  Comparaison c;
};

const void* Element(void* ctx, std::int32_t i) {
  auto* r = static_cast<Rangement*>(ctx);
  // Swaps move references, not texts, so a text handed to the sort keeps its content while rows
  // change place.
  return pszLST_TexteElement(r->store, r->rows[i]);
}
void Echange(void* ctx, std::int32_t i, std::int32_t j) {
  auto* r = static_cast<Rangement*>(ctx);
  std::swap(r->rows[i], r->rows[j]);
  // The second test must be an else: once current has moved from i to j, it would match j and be
  // moved back.
  if (r->current && *r->current == i) *r->current = static_cast<std::int16_t>(j);
  else if (r->current && *r->current == j) *r->current = static_cast<std::int16_t>(i);
}
std::int16_t CompareLigne(void* ctx, std::int32_t i, const void* p) {
  auto* r = static_cast<Rangement*>(ctx);
  return Compare(r->tri, pszLST_TexteElement(r->store, r->rows[i]), static_cast<const char*>(p), r->c);
}

}  // namespace

std::int16_t nTAB_RazClesTri(TAB_Tri* t, bool reset) {
  std::int16_t old = t->nMode;
  // Only the count is cleared. The old keys stay in their slots, where bTAB_AjouteCleTri reads
  // them to recognise a repeated column.
  t->nCles = 0;
  t->nMode = reset ? TAB_TRI_DONNE : old == TAB_TRI_DONNE ? TAB_TRI_CROISSANT : TAB_TRI_BASCULE;
  return old;
}

std::int16_t bTAB_AjouteCleTri(TAB_Tri* t, std::int16_t kind, std::int16_t subKind, std::int16_t column,
                               std::int16_t ascending, win::FARPTR columnObject) {
  if (t->nCles >= TAB_NB_CLES) return 0;
  TAB_CleTri& k = t->stCles[t->nCles];
  if (t->nMode == TAB_TRI_CROISSANT) {
    ascending = 1;
  } else if (t->nMode == TAB_TRI_BASCULE) {
    // The key left in this slot by the last sort tells a second click.
    if (k.nColonne == column) {
      ascending = k.nSens ? 0 : 1;
    } else {
      // Changing the mode also makes the keys added after this one ascending, so a sort with a new
      // column starts afresh.
      t->nMode = TAB_TRI_CROISSANT;
      ascending = 1;
    }
  }
  k = TAB_CleTri{kind, subKind, column, ascending ? std::int16_t{1} : std::int16_t{0}, t->nCles, {0, 0}, columnObject};
  ++t->nCles;
  return 1;
}

void vTAB_OrdonneClesTri(TAB_Tri* t) {
  TAB_CleTri* k = t->stCles;
  for (std::int16_t i = 1; i < t->nCles; ++i)
    for (std::int16_t j = i; j > 0 && k[j - 1].nColonne > k[j].nColonne; --j) std::swap(k[j - 1], k[j]);
  std::int16_t position[TAB_NB_CLES] = {};
  // Turns "rank of this slot" into "slot of this rank". Keys added on columns 5 then 2 end up as
  // slots 1 and 0, and nOrdre 1, 0 makes column 5 compare first. Call it once per set of keys,
  // after the last is added: a second call would invert the order again.
  for (std::int16_t p = 0; p < t->nCles; ++p) position[k[p].nOrdre] = p;
  for (std::int16_t r = 0; r < t->nCles; ++r) k[r].nOrdre = position[r];
}

std::int16_t nTAB_CompareLignes(const TAB_Tri* t, const char* a, const char* b, TAB_TexteCombo combo, void* context) {
  return Compare(t, a, b, {combo, context});
}

std::int16_t bTAB_TrieLignes(const TAB_Tri* t, const LST_StockElements* store, LST_RefElement* rows, std::int32_t n,
                             std::int16_t* current, TAB_TexteCombo combo, void* context) {
  // All references are checked before the first swap, so a return of 0 here leaves the rows and
  // current untouched.
  for (std::int32_t i = 0; i < n; ++i)
    if (!pszLST_TexteElement(store, rows[i])) return 0;
  Rangement r{t, store, rows, current, {combo, context}};
  return bTRI_TriIndirect(&r, n, CompareLigne, Echange, Element);
}

std::int16_t bTAB_TrieListe(const TAB_Tri* t, const LST_StockElements* store, win::HWND listBox, std::int16_t* current,
                            TAB_TexteCombo combo, void* context) {
  auto n = static_cast<std::int32_t>(win::SendMessage(listBox, win::LB_GETCOUNT, 0, 0));
  if (n < 0) return 0;
  std::vector<LST_RefElement> rows(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = lTAB_RefLigne(listBox, static_cast<std::int16_t>(i));
  // The sort works on a copy of the item data, so a failure leaves the list box as it was.
  // Afterwards only the item data is rewritten, not the strings.
  if (!bTAB_TrieLignes(t, store, rows.data(), n, current, combo, context)) return 0;
  for (std::int32_t i = 0; i < n; ++i)
    win::SendMessage(listBox, win::LB_SETITEMDATA, static_cast<win::WPARAM>(i), static_cast<win::LPARAM>(rows[static_cast<std::size_t>(i)]));
  return 1;
}

std::int32_t nTAB_PositionTriee(const TAB_Tri* t, const LST_StockElements* store, const LST_RefElement* rows,
                                std::int32_t n, const char* text, TAB_TexteCombo combo, void* context) {
  Comparaison c{combo, context};
  std::int32_t low = 0, high = n;
  while (low < high) {
    std::int32_t mid = low + (high - low) / 2;
    // Equal rows send the search to the right, so the text goes after them: for 3 among 1, 3, 3, 5
    // the result is 3.
    if (Compare(t, pszLST_TexteElement(store, rows[mid]), text, c) <= 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

}  // namespace kv
