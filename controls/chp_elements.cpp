// Elements of lists and combo boxes kept in their element stores.
#include "controls/chp_elements.h"

#include <cctype>
#include <cstring>
#include <string>

#include "vazovar/fen_forme.h"
#include "win/message.h"

namespace kv {
namespace {

constexpr std::uint16_t TEXTE = 252;   // an element's text, its end included
// Larger than TEXTE so that a long searched text is not cut down until it equals a stored one.
// Over 251 characters it can match only through its trailing blanks, which the second pass
// removes.
constexpr std::size_t CHERCHE = 600;   // a searched text

// The control's message for a list message or its combo twin.
fen::UINT Message(const CHP_Elements& e, win::UINT list, win::UINT combo) {
  return e.bCombo ? win::crack::ComboMessage(combo - win::WM_USER) : win::crack::ListMessage(list - win::WM_USER);
}

win::LRESULT Envoie(const CHP_Elements& e, win::UINT list, win::UINT combo, fen::WPARAM w, win::LPARAM l) {
  return fen::Envoie(e.hControle, Message(e, list, combo), w, l);
}

std::string Minuscules(const char* s, std::size_t max) {
  std::string out(s, strnlen(s, max));
  // The unsigned cast matters for accented letters: a negative value handed to tolower is
  // undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Texte(const CHP_Elements& e, std::int16_t i) {
  char t[TEXTE];
  return bCHP_TexteElement(e, i, t, sizeof t) ? std::string(t) : std::string();
}

}  // namespace

std::int16_t nCHP_NombreElements(const CHP_Elements& e) {
  // The control's error value is negative and counts as an empty list.
  auto n = static_cast<std::int16_t>(Envoie(e, win::LB_GETCOUNT, win::CB_GETCOUNT, 0, 0));
  return n < 0 ? std::int16_t{0} : n;
}

LST_RefElement lCHP_RefElement(const CHP_Elements& e, std::int16_t index) {
  // Checked here so that the control's own error value is not taken for a reference.
  if (index < 0 || index >= nCHP_NombreElements(e)) return 0;
  auto i = static_cast<fen::WPARAM>(index);
  return static_cast<LST_RefElement>(Envoie(e, win::LB_GETITEMDATA, win::CB_GETITEMDATA, i, 0));
}

std::int16_t nCHP_InsereElement(const CHP_Elements& e, std::int16_t index, const char* text, bool sorted) {
  std::int16_t n = nCHP_NombreElements(e);
  if (sorted) {
    std::string key = Minuscules(text, TEXTE - 1);
    // With <= a new text lands after its equals: "Beta" put into alpha, beta, gamma stops at index
    // 2.
    index = 0;
    while (index < n && Minuscules(Texte(e, index).c_str(), TEXTE - 1) <= key) ++index;
  }
  if (index < 0 || index > n) index = n;
  char copy[TEXTE];
  std::size_t len = strnlen(text, TEXTE - 1);
  std::memcpy(copy, text, len);
  copy[len] = 0;
  // The store comes first, because the control is handed the reference and not the characters. A
  // refusal here leaves the control untouched.
  LST_RefElement ref = lLST_AjouteElement(e.pStock, copy);
  if (!ref) return -1;
  auto i = static_cast<fen::WPARAM>(index);
  auto at = static_cast<std::int16_t>(
      Envoie(e, win::LB_INSERTSTRING, win::CB_INSERTSTRING, i, static_cast<win::LPARAM>(ref)));
  // Takes the text back out, so that the store keeps none without an element.
  if (at < 0) bLST_SupprimeElement(e.pStock, ref);
  return at < 0 ? std::int16_t{-1} : at;
}

std::int16_t bCHP_SupprimeElement(const CHP_Elements& e, std::int16_t index) {
  // Read before the deletion: afterwards the same index names the next element.
  LST_RefElement ref = lCHP_RefElement(e, index);
  if (!ref) return 0;
  Envoie(e, win::LB_DELETESTRING, win::CB_DELETESTRING, static_cast<fen::WPARAM>(index), 0);
  bLST_SupprimeElement(e.pStock, ref);
  return 1;
}

void vCHP_VideElements(const CHP_Elements& e) {
  Envoie(e, win::LB_RESETCONTENT, win::CB_RESETCONTENT, 0, 0);
  // Emptied, the store starts again as it was made.
  std::int16_t kind = e.pStock->nGenre, fixed = e.pStock->nTailleFixe;
  // Kind and fixed size were copied out beforehand, since the store is set up again from them
  // after its release.
  vLST_LibereStock(e.pStock);
  bLST_InitStock(e.pStock, kind, fixed);
}

// The control gets no message: its item data stays the same reference, so the element keeps its
// place even in a sorted list.
std::int16_t bCHP_RemplaceElement(const CHP_Elements& e, std::int16_t index, const char* text) {
  LST_RefElement ref = lCHP_RefElement(e, index);
  if (!ref) return 0;
  char copy[TEXTE];
  std::size_t len = strnlen(text, TEXTE - 1);
  std::memcpy(copy, text, len);
  copy[len] = 0;
  return lLST_RemplaceTexte(e.pStock, ref, copy) ? 1 : 0;
}

std::int16_t bCHP_TexteElement(const CHP_Elements& e, std::int16_t index, char* out, std::uint16_t size) {
  // The buffer holds a valid empty string even when there is no element, so size must be at least
  // 1.
  out[0] = 0;
  LST_RefElement ref = lCHP_RefElement(e, index);
  return ref ? lLST_CopieTexteElement(e.pStock, ref, out, size) : std::int16_t{0};
}

std::int16_t nCHP_ChercheElement(const CHP_Elements& e, const char* text, std::int16_t start, bool prefix) {
  std::string key = Minuscules(text, CHERCHE);
  std::int16_t n = nCHP_NombreElements(e);
  if (start < 0) start = 0;
  for (std::int16_t i = start; i < n; ++i) {
    std::string t = Minuscules(Texte(e, i).c_str(), TEXTE - 1);
    if (prefix ? t.compare(0, key.size(), key) == 0 : t == key) return i;
  }
  if (prefix) return -1;
  // "Paris  " becomes "paris", which then finds "paris" or "paris   " but not "paris x". A text of
  // blanks alone becomes empty and finds a blank element.
  std::size_t end = key.find_last_not_of(' ');
  key.resize(end == std::string::npos ? 0 : end + 1);
  // Starts again from the same place, so an exact match further down wins over a blank-padded one
  // before it.
  for (std::int16_t i = start; i < n; ++i) {
    std::string t = Minuscules(Texte(e, i).c_str(), TEXTE - 1);
    if (t.compare(0, key.size(), key) == 0 && t.find_first_not_of(' ', key.size()) == std::string::npos) return i;
  }
  return -1;
}

}  // namespace kv
