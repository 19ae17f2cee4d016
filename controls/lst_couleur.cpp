// Colour entries in the attribute parts of elements.
#include "controls/lst_couleur.h"

#include <cstring>
#include <string>

#include "vazovar/gdi_libelle.h"
#include "win/format.h"
#include "win/syscolor.h"

namespace kv {
namespace {

constexpr char ESC = 0x1B;

// A colour of the caption syntax at `p`: the text behind it, null when
// none is there (the code D is no colour of an element).
const char* LitCouleur(const char* p, std::uint32_t* colour) {
  // On a failed read `*colour` is left unwritten, so callers may use it only after a non-null
  // return. The two special colours become marker values above 0x00FFFFFF, which no 24-bit RGB
  // value can equal.
  std::int32_t c = 0;
  std::int16_t used = 0;
  if (nGDI_LitCouleur(p, &c, &used) != 1 || c == GDI_COUL_D) return nullptr;
  *colour = c == GDI_COUL_TRANSPARENT ? LST_COULEUR_T
            : c == GDI_COUL_SYSTEME   ? LST_COULEUR_S
                                      : static_cast<std::uint32_t>(c);
  return p + used;
}

// A style digit: '0' to '3' or a byte 1 to 3; -1 for any other.
int Style(char d) {
  // A zero byte gives -1 because it ends the text, so style 0 can only be written as the character
  // '0'.
  if (d >= '0' && d <= '3') return d - '0';
  if (d >= 1 && d <= 3) return d;
  return -1;
}

// The count and the entries of an element's attribute part.
struct Attributs {
  std::uint16_t n;
  std::uint8_t* entries;
};
Attributs Lit(const LST_StockElements* s, std::uint8_t* element) {
  // The words are copied out rather than read through a cast, since an element is plain bytes with
  // no promised alignment.
  std::uint16_t n;
  std::memcpy(&n, element, 2);
  return {n, element + s->nTailleFixe};
}
LST_Couleur Entree(const Attributs& a, std::uint16_t i) {
  LST_Couleur e;
  std::memcpy(&e, a.entries + 12 * i, 12);
  return e;
}

// Whether the store's elements carry colour entries at all.
bool AvecCouleurs(const LST_StockElements* s) { return s->nGenre != LST_REMPLISSAGE && s->nTailleFixe >= 2; }

// Rebuilds the element with entry `i` replaced by `e` (insert: a new
// entry at `i`; remove: entry `i` dropped, `e` ignored).
enum class Edition { REMPLACE, INSERE, RETIRE };
// Callers must have checked that the reference names an element, as `p` is used without a test.
// The edit is made on a copy, because the replacement changes the store and pointers into it then
// stop being valid.
std::int16_t Reconstruit(LST_StockElements* s, LST_RefElement ref, std::uint16_t i, const LST_Couleur* e, Edition how) {
  std::uint16_t size;
  std::uint8_t* p = pLST_Element(s, ref, &size);
  Attributs a = Lit(s, p);
  std::string bytes(reinterpret_cast<const char*>(p), size);
  // With a fixed part of 2 bytes, entry 1 starts at 2 + 12 = 14. Inserting at `i` equal to the
  // count lands just before the text.
  std::size_t at = static_cast<std::size_t>(s->nTailleFixe) + 12u * i;
  std::uint16_t n = a.n;
  if (how == Edition::REMPLACE) bytes.replace(at, 12, reinterpret_cast<const char*>(e), 12);
  if (how == Edition::INSERE) {
    bytes.insert(at, reinterpret_cast<const char*>(e), 12);
    ++n;
  }
  if (how == Edition::RETIRE) {
    bytes.erase(at, 12);
    --n;
  }
  // The count word lies in the fixed part, ahead of every edit position, so it can be written
  // last.
  std::memcpy(bytes.data(), &n, 2);
  return bLST_RemplaceElement(s, ref, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
}

// The codes at `p` read into the entry; the text behind them.
const char* Codes(const char* p, LST_Couleur* e, bool* out) {
  // Reading stops at the first ESC that forms no valid code, and that ESC stays in the text
  // returned. Codes read before it remain applied.
  bool read = false;
  while (p[0] == ESC) {
    std::uint32_t colour;
    const char* q;
    if ((p[1] == 'F' || p[1] == 'T') && (q = LitCouleur(p + 2, &colour))) {
      if (p[1] == 'F') {
        e->dwFond = colour;
        e->cFlags |= LST_COUL_FOND;
      } else {
        e->dwTexte = colour;
        e->cFlags |= LST_COUL_TEXTE;
      }
      p = q;
    } else if (p[1] == 'S' && (p[2] == 'B' || p[2] == 'R' || p[2] == 'D')) {
      int d = Style(p[3]);
      bool line = p[2] == 'B';
      std::uint8_t flag = line ? LST_COUL_LIGNE : LST_COUL_STYLE2;
      std::uint8_t keep = line ? 0x0F : 0xF0;
      // Only the nibble being set is cleared: with cStyles 0x01, ESC "S" "B" "2" gives 0x21 and
      // sets flag 0x08. An invalid digit clears the nibble and its flag, yet still counts as a
      // code read.
      e->cStyles = static_cast<std::uint8_t>(e->cStyles & keep);
      if (d < 0) {
        e->cFlags = static_cast<std::uint8_t>(e->cFlags & ~flag);
      } else {
        e->cStyles = static_cast<std::uint8_t>(e->cStyles | (line ? d << 4 : d));
        e->cFlags |= flag;
      }
      read = true;
      // The text ended where the digit was expected; stepping over four characters would pass the
      // terminator.
      if (!p[3]) {
        p += 3;
        break;
      }
      p += 4;
      continue;
    } else {
      break;
    }
    read = true;
  }
  *out = read;
  return p;
}

}  // namespace

bool bLST_ParseCouleurs(const char* p, LST_Couleur* e) {
  bool read = false;
  Codes(p, e, &read);
  return read;
}

const char* pszLST_ApresCouleurs(const char* text) {
  LST_Couleur e{};
  return pszLST_ApresCouleurs(text, &e);
}

const char* pszLST_ApresCouleurs(const char* text, LST_Couleur* e) {
  bool read = false;
  return Codes(text, e, &read);
}

std::int16_t nLST_FixeAttributLigne(LST_StockElements* s, LST_RefElement ref, std::int16_t column, const char* codes,
                                    bool byTable) {
  std::uint8_t* p = pLST_Element(s, ref);
  if (!p || !AvecCouleurs(s)) return 0;
  if (column == LST_TOUTES) return lLST_VideAttributs(s, ref);
  Attributs a = Lit(s, p);
  // The search stops at the first column not below the wanted one, which keeps the entries
  // ascending. With columns -1, 2 and 5, column 3 stops at index 2 and is inserted before 5.
  std::uint16_t i = 0;
  while (i < a.n && Entree(a, i).nColonne < column) ++i;
  bool exists = i < a.n && Entree(a, i).nColonne == column;
  // Starting from the existing entry preserves the fields that the codes don't mention. `byTable`
  // marks only a new entry; an existing one keeps its flag.
  LST_Couleur e = exists ? Entree(a, i) : LST_Couleur{byTable ? LST_COUL_TABLE : std::uint8_t{0}, 0, column, 0, 0};
  bool read = bLST_ParseCouleurs(codes, &e);
  if (exists) return Reconstruit(s, ref, i, &e, read ? Edition::REMPLACE : Edition::RETIRE);
  if (!read) return 0;
  return Reconstruit(s, ref, i, &e, Edition::INSERE);
}

bool bLST_AttributColonne(const LST_StockElements* s, LST_RefElement ref, std::int16_t column, LST_Couleur* out) {
  std::uint8_t* p = pLST_Element(s, ref);
  if (!p || !AvecCouleurs(s)) return false;
  Attributs a = Lit(s, p);
  bool found = false;
  for (std::uint16_t i = 0; i < a.n; ++i) {
    LST_Couleur e = Entree(a, i);
    // The row's entry is held provisionally while the search goes on for the column's own. Entries
    // aren't merged: a column entry giving only a text colour hides the row's background.
    if (e.nColonne == column || (e.nColonne == LST_LIGNE && !found)) {
      *out = e;
      found = true;
      if (e.nColonne == column) break;
    }
  }
  return found;
}

std::int16_t lLST_VideAttributs(LST_StockElements* s, LST_RefElement ref) {
  std::uint16_t size;
  std::uint8_t* p = pLST_Element(s, ref, &size);
  if (!p) return 0;
  if (!AvecCouleurs(s)) return 1;
  std::uint16_t attributes = nLST_TailleAttributs(s, p);
  // The fixed part is kept whole apart from its count, so bytes after the first word survive in
  // stores where it is longer than 2.
  std::string bytes(reinterpret_cast<const char*>(p), static_cast<std::size_t>(s->nTailleFixe));
  bytes.append(reinterpret_cast<const char*>(p) + attributes, size - attributes);
  bytes[0] = bytes[1] = 0;
  return bLST_RemplaceElement(s, ref, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
}

char* pszLST_CodeCouleur(char* out, std::int32_t value, bool text) {
  out[0] = ESC;
  out[1] = text ? 'T' : 'F';
  if (value >= -3 && value <= -1) {
    // The index maps -3 to D, -2 to S and -1 to T.
    out[2] = "DST"[value + 3];
    out[3] = 0;
  } else {
    auto v = static_cast<std::uint32_t>(value);
    // Red is the low byte, so 0x0000FF gives "RVB(255,0,0)". The limit of 22 is the 24-byte buffer
    // less the two characters already written.
    win::wsprintf(out + 2, 22, "RVB(%d,%d,%d)", {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                                             static_cast<int>((v >> 16) & 0xFF)});
  }
  return out;
}

std::int16_t nLST_StyleLigne(std::uint16_t tableFlags, const LST_Couleur* row) {
  // A row style of 0 falls through to the table's flags, where solid wins if both bits are set:
  // 0x000C gives 3.
  if (row && (row->cFlags & LST_COUL_LIGNE)) {
    int style = row->cStyles >> 4;
    if (style >= 1 && style <= 3) return static_cast<std::int16_t>(style);
  }
  return tableFlags & 0x0008 ? 3 : tableFlags & 0x0004 ? 2 : 1;
}

std::uint32_t dwLST_CouleurDessin(std::uint32_t value, bool background) {
  if (value == LST_COULEUR_T) return 0;
  if (value == LST_COULEUR_S) return win::GetSysColor(background ? win::COLOR_BTNFACE : win::COLOR_WINDOWTEXT);
  return value;
}

}  // namespace kv
