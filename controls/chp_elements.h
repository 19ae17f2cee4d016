// The elements of a list or combo box that keeps their texts in its
// element store (controls/lst.h): the Windows control holds, as item data,
// each element's reference into the store, in display order. One set of
// routines for both kinds; they differ only in their messages.
#pragma once

#include <cstdint>

#include "controls/lst.h"
#include "win/types.h"

namespace kv {

struct CHP_Elements {
  win::HWND hControle;          // the LISTBOX or COMBOBOX
  LST_StockElements* pStock;    // its store
  bool bCombo;                  // CB_ messages, else LB_
};

std::int16_t nCHP_NombreElements(const CHP_Elements& e);
// The element's reference (0 none).
LST_RefElement lCHP_RefElement(const CHP_Elements& e, std::int16_t index);
// Adds the text at `index` (-1 or past the end: at the end; `sorted`: at
// its place in case-blind order); the new index, or -1 when the store or
// the control refused it.
std::int16_t nCHP_InsereElement(const CHP_Elements& e, std::int16_t index, const char* text, bool sorted);
// 1 done, 0 no such element.
std::int16_t bCHP_SupprimeElement(const CHP_Elements& e, std::int16_t index);
void vCHP_VideElements(const CHP_Elements& e);
// A new text under the same reference; 1 done, 0 no such element.
std::int16_t bCHP_RemplaceElement(const CHP_Elements& e, std::int16_t index, const char* text);
// The element's text (at most size - 1 characters); 0 no such element.
std::int16_t bCHP_TexteElement(const CHP_Elements& e, std::int16_t index, char* out, std::uint16_t size);
// The first element from `start` whose text equals the text, or begins
// with it with `prefix`, case-blind; without `prefix` a second pass takes
// an element equal to the text without its trailing blanks followed only
// by blanks. -1 none.
std::int16_t nCHP_ChercheElement(const CHP_Elements& e, const char* text, std::int16_t start, bool prefix);

}  // namespace kv
