// The items of a window's lists and combo boxes: typed characters and order.
#include "vazovar/fen_elements.h"

#include "controls/chp_combo.h"
#include "controls/chp_desc.h"
#include "controls/chp_elements.h"
#include "controls/chp_objet.h"
#include "sb/decimal.h"

namespace kv {
namespace {

constexpr std::uint16_t TEXTE = 600;  // the longest item text read

// The element store of the window's list or combo box with that window.
bool Elements(FEN_Contexte* w, win::HWND control, CHP_Elements* out) {
  FEN_Objet* o = control ? pstFEN_ObjetDeHandle(control, w) : nullptr;
  if (!o || !o->hControle) return false;
  if (o->nType == O_LISTE) *out = {o->hControle, &pCHP_Description<CHP_DescListe>(o)->stStock, false};
  else if (o->nType == O_COMBO) *out = stCHP_ElementsCombo(o);
  else return false;
  // A false return, here or above, makes both callers answer FEN_ELEMENT_DEFAUT, so neither uses
  // an element store that is null.
  return out->pStock != nullptr;
}

unsigned char Majuscule(char c) { return chWrMajuscule(static_cast<unsigned char>(c)); }

// The cast matters where char is signed: 0xA0 would read as a negative number and never match. The
// terminator stops the loop.
const char* PasseBlancs(const char* t) {
  while (*t == ' ' || static_cast<unsigned char>(*t) == 0xA0) ++t;
  return t;
}

}  // namespace

win::LRESULT lFEN_CaractereElement(FEN_Contexte* w, win::HWND control, std::uint8_t character, std::int16_t current) {
  CHP_Elements e;
  if (!Elements(w, control, &e)) return FEN_ELEMENT_DEFAUT;
  std::int16_t n = nCHP_NombreElements(e);
  unsigned char wanted = chWrMajuscule(character);
  // With 5 items and current 4, start is 5 and the modulo below brings it to 0. The current item
  // is tried last, so a lone match is found again. An empty list skips the loop, and with it the
  // modulo by zero.
  std::int16_t start = current < 0 || current >= n ? 0 : static_cast<std::int16_t>(current + 1);
  for (std::int16_t k = 0; k < n; ++k) {
    auto i = static_cast<std::int16_t>((start + k) % n);
    char text[TEXTE];
    if (bCHP_TexteElement(e, i, text, sizeof text) && Majuscule(*PasseBlancs(text)) == wanted) return i;
  }
  return -1;
}

win::LRESULT lFEN_CompareElements(FEN_Contexte* w, const win::COMPAREITEMSTRUCT* items) {
  CHP_Elements e;
  if (!items || !Elements(w, items->hwndItem, &e)) return FEN_ELEMENT_DEFAUT;
  const char* a = pszLST_TexteElement(e.pStock, items->itemData1);
  const char* b = pszLST_TexteElement(e.pStock, items->itemData2);
  if (!a || !b) return FEN_ELEMENT_DEFAUT;
  for (;; ++a, ++b) {
    unsigned char x = Majuscule(*a), y = Majuscule(*b);
    // The bytes compare unsigned, and a terminator is 0, so "AB" comes before "abc": the first two
    // pairs are equal, then 0 < 'C' gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace kv
