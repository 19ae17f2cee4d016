// Table rows and their cells in the element store.
#include "controls/tab_ligne.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/chp_manip.h"
#include "win/controls.h"
#include "win/message.h"

namespace kv {
namespace {

// The field of `text` that starts at `p`: its length up to the TAB or end.
std::size_t Champ(const char* p) { return std::strcspn(p, "\t"); }

// A new row text: the rows are no longer in the order of the last sort.
std::int16_t Remplace(TAB_Tri* tri, LST_StockElements* store, LST_RefElement ref, const char* text) {
  if (!lLST_RemplaceTexte(store, ref, text)) return 0;
  if (tri) nTAB_RazClesTri(tri, true);
  return 1;
}

char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The cell at `p` against the value: equal up to the cell's end, or
// beginning with it.
bool Egale(const char* p, const char* value, bool prefix) {
  for (; *value; ++p, ++value)
    if (*p == 0 || *p == '\t' || Minuscule(*p) != Minuscule(*value)) return false;
  return prefix || *p == 0 || *p == '\t';
}

}  // namespace

LST_RefElement lTAB_RefLigne(win::HWND listBox, std::int16_t row) {
  win::LRESULT data = win::SendMessage(listBox, win::LB_GETITEMDATA, static_cast<win::WPARAM>(row), 0);
  return data == win::LB_ERR ? 0 : static_cast<LST_RefElement>(data);
}

char* pszTAB_TexteCellule(char* buffer, const char* row, std::int16_t cell) {
  const char* p = row;
  for (std::int16_t k = 0; k < cell && p; ++k) {
    p = std::strchr(p, '\t');
    if (p) ++p;
  }
  std::size_t n = p ? std::min<std::size_t>(Champ(p), TAB_CELLULE_MAX) : 0;
  if (n) std::memcpy(buffer, p, n);
  buffer[n] = 0;
  return buffer;
}

std::int32_t nTAB_ChercheLigne(const LST_StockElements* store, win::HWND listBox, std::int32_t start,
                               std::int16_t cell, const char* value, bool prefix) {
  auto n = static_cast<std::int32_t>(win::SendMessage(listBox, win::LB_GETCOUNT, 0, 0));
  for (std::int32_t row = std::max<std::int32_t>(start, 0); row < n; ++row) {
    const char* p = pszLST_TexteElement(store, lTAB_RefLigne(listBox, static_cast<std::int16_t>(row)));
    for (std::int16_t k = 0; p && k < cell; ++k) {
      p = std::strchr(p, '\t');
      if (p) ++p;
    }
    if (Egale(p ? p : "", value, prefix)) return row + 1;
  }
  return -1;
}

void vTAB_SansEspaceFin(char* text) {
  char* out = text;
  const char* field = text;
  for (;;) {
    std::size_t n = Champ(field);
    std::size_t kept = n;
    while (kept && field[kept - 1] == ' ') --kept;
    std::memmove(out, field, kept);
    out += kept;
    if (!field[n]) break;
    *out++ = '\t';
    field += n + 1;
  }
  *out = 0;
}

std::int16_t nTAB_ModifieCellule(TAB_Tri* tri, LST_StockElements* store, LST_RefElement ref, std::int16_t cell,
                                 std::int16_t cells, const char* value) {
  const char* old = pszLST_TexteElement(store, ref);
  if (!old) return 0;
  std::string row(old);
  if (cell < 0 || cell >= cells) return 1;  // no such cell: the text stays
  std::string v(value, std::min<std::size_t>(Champ(value), TAB_CELLULE_MAX));
  if (nCHP_SansEspace()) {
    vTAB_SansEspaceFin(v.data());
    v.resize(std::strlen(v.c_str()));
  }
  // The fields before the cell, each closed by a TAB (missing ones empty).
  std::string text;
  std::size_t at = 0;
  for (std::int16_t k = 0; k < cell; ++k) {
    std::size_t n = at < row.size() ? Champ(row.c_str() + at) : 0;
    text.append(row, std::min(at, row.size()), n).push_back('\t');
    at = at < row.size() ? at + n + 1 : at;
  }
  text += v;
  if (cell < cells - 1) {
    text.push_back('\t');
    if (at < row.size()) {
      std::size_t n = Champ(row.c_str() + at);
      if (at + n < row.size()) text.append(row, at + n + 1, std::string::npos);
    }
  }
  return Remplace(tri, store, ref, text.c_str());
}

std::int16_t nTAB_ModifieLigne(TAB_Tri* tri, LST_StockElements* store, LST_RefElement ref, const char* text) {
  std::string row(text);
  if (nCHP_SansEspace()) {
    vTAB_SansEspaceFin(row.data());
    row.resize(std::strlen(row.c_str()));
  }
  return Remplace(tri, store, ref, row.c_str());
}

}  // namespace kv
