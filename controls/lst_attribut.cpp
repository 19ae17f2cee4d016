// Colours given to table elements by code.
#include "controls/lst_attribut.h"

#include <cstdlib>

#include "controls/lst_couleur.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "controls/tab_fichier.h"
#include "vazovar/fen_couleurs.h"
#include "vazovar/fen_fonctions.h"

namespace kv {
namespace {

constexpr char ESC = 0x1B, US = 0x1F;
constexpr std::int32_t DEFAUT = -3;

// A memory table's rows, a file table's rows on its page.
std::int16_t NombreLignes(const FEN_Objet* table, const TAB_Tableau* t) {
  if (!bTAB_EstFichier(table)) return t->nLignes;
  const TAB_Parcours* p = pstTAB_Parcours(table);
  return p ? p->nRemplies : 0;
}

// Codes for one row (negative: the current one) through the table or a
// column; the row is drawn again.
std::int16_t CodesLigne(FEN_Objet* table, const FEN_Objet* o, std::int16_t row, const char* codes) {
  TAB_Tableau* t = pstTAB_Description(table);
  if (!t) return 0;
  if (row < 0) row = t->nLigneCourante;
  if (row < 0 || row >= NombreLignes(table, t)) return 0;
  LST_RefElement ref = lTAB_RefLigneTable(t, row);
  if (!ref) return 0;
  bool whole = o == table;
  std::int16_t r = nLST_FixeAttributLigne(pstTAB_Stock(t), ref, whole ? LST_LIGNE : o->nElement, codes, whole);
  vTAB_RedessineLigne(table, row);
  return r;
}

// The default colours back on every row of the table.
std::int16_t SansCouleurs(FEN_Objet* table) {
  TAB_Tableau* t = pstTAB_Description(table);
  if (!t) return 0;
  for (std::int16_t row = 0, n = NombreLignes(table, t); row < n; ++row)
    if (LST_RefElement ref = lTAB_RefLigneTable(t, row)) lLST_VideAttributs(pstTAB_Stock(t), ref);
  vTAB_InvalideTableau(table);
  return 1;
}

// A colour of the whole object: the default colours take every row's off
// a table; a text colour goes to the object's colours, a background through
// its caption's colour codes.
std::int16_t Couleur(FEN_Objet* table, FEN_Objet* o, std::int32_t value, bool textColour) {
  if (value == DEFAUT && table) return SansCouleurs(table);
  if (textColour) return bRUN_FixeCouleurs(o, value);
  char codes[26] = {US, 'C'};
  pszLST_CodeCouleur(codes + 2, value, false);
  return bRUN_FixeLibelle(o, codes);
}

}  // namespace

std::int16_t nLST_AttributElement(std::int16_t kind, FEN_Objet* o, std::int16_t row, const char* text,
                                  bool textColour) {
  if (!o || !text) return 0;
  FEN_Objet* table = pstTAB_TableDe(o);
  auto line = static_cast<std::int16_t>(row > 0 ? row - 1 : row);
  if (text[0] == ESC) return table ? CodesLigne(table, o, line, text) : 1;
  if (text[0] == US && text[1] == 'B') return bRUN_CouleursSelection(o, text + 2);
  if (text[0] == US) return text[1] == 'C' && table ? CodesLigne(table, o, line, text + 2) : 0;
  if (kind == LST_GROUPE || kind == LST_ONGLET) {
    std::int16_t done = 1;
    for (FEN_Objet* m = kind == LST_GROUPE ? o->pGroupeSuivant.get() : o->pMembreSuivant.get(); m && m != o;
         m = kind == LST_GROUPE ? m->pGroupeSuivant.get() : m->pMembreSuivant.get())
      done = static_cast<std::int16_t>(nLST_AttributElement(LST_OBJET, m, row, text, textColour) && done);
    return done;
  }
  auto value = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
  if (row < 0 || !table) return Couleur(table, o, value, textColour);
  char codes[24] = {};
  if (value != DEFAUT) pszLST_CodeCouleur(codes, value, textColour);
  return CodesLigne(table, o, line, codes);
}

}  // namespace kv
